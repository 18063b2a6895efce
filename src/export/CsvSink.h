#pragma once
// The csv format, as RFC 4180 has it: UTF-8, a header line, commas, a cell in
// double quotes when it holds a comma, a quote, CR or LF (a quote doubled
// inside), CR LF after every line.

#include <array>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "export/DelimitedRowSink.h"

namespace quorvale {

class CsvSink : public DelimitedRowSink {
public:
    CsvSink(std::string& out, const CodePage& codePage, const RowColumns& columns);

protected:
    void appendField(std::string_view cell) override;
    // A name holding a comma, a quote or a line break (a column title of the
    // window's) is quoted as a cell is.
    void appendName(std::string_view name) override;

private:
    std::array<bool, 256> needsQuotes_{};
};

}  // namespace quorvale
