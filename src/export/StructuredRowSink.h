#pragma once
// The base of the structured formats (tsv, csv, jsonl), of the text lines and
// of the workbook's records: every byte of a cell becomes the UTF-8 text of
// its character in the data code page, or the format's escape for that
// character, through a table made once for the sink.

#include <array>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "export/FormattedRowSink.h"

namespace quorvale {

class StructuredRowSink : public FormattedRowSink {
public:
    StructuredRowSink(std::string& out, const CodePage& codePage, const RowColumns& columns);

protected:
    // Writes `replacement` for every byte that stands for `character`.
    void escapeCharacter(char16_t character, std::string_view replacement);
    // The cell cut as the exports cut it, each byte through the table.
    void appendCell(std::string_view cell);
    const CodePage& codePage() const { return codePage_; }

private:
    const CodePage& codePage_;
    std::array<std::string, 256> text_;
    std::array<bool, 256> asItIs_{};  // the byte is its own text: runs of them are copied at once
};

// What the structured formats end a line with; csv has its own.
inline constexpr std::string_view structuredLineEnd = "\n";

}  // namespace quorvale
