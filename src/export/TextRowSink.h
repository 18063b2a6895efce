#pragma once
// The text format, quorvale-find's default on a terminal and in a pipe alike:
// the saved line's cells decoded to UTF-8, joined by the file separator, one
// row a line ended by LF. A line break inside a cell (CR LF, LF or CR alone)
// is one blank, so that a row is always one line. No control character is
// ever written as it is: C0 controls other than tab, DEL and the C1 controls
// (bytes the code page leaves undefined among them) become \xHH, the
// character's value in two upper-case hexadecimal digits, and a backslash
// becomes \\, so that the escapes read back without doubt. The separator's
// first character inside a cell becomes \xHH too (past U+00FF: its byte in
// the data code page), so that a cell is always one field. Nothing else is
// changed: a tab stays a tab unless it is the separator.

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "export/StructuredRowSink.h"

namespace quorvale {

class TextRowSink : public StructuredRowSink {
public:
    // `separator` is in the data code page; it is written as a cell would be.
    TextRowSink(std::string& out, const CodePage& codePage, std::string_view separator,
                const RowColumns& columns = resultRowColumns);
    void appendCells(std::span<const std::string_view> cells) override;
    // One data text as a cell of the row would be written, without a line end.
    void appendText(std::string_view bytes);

private:
    std::array<bool, 256> lineBreak_{};
    std::array<bool, 256> carriageReturn_{};
    std::array<bool, 256> lineFeed_{};
    std::string separator_;  // UTF-8, escaped
};

}  // namespace quorvale
