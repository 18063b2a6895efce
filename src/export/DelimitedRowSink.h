#pragma once
// The base of tsv and csv: cells joined by one delimiter, a header line of the
// column names first, a line end after every line; how a cell is written is
// the format's.

#include <span>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "export/StructuredRowSink.h"

namespace quorvale {

class DelimitedRowSink : public StructuredRowSink {
public:
    DelimitedRowSink(std::string& out, const CodePage& codePage, const RowColumns& columns, char delimiter,
                     std::string_view lineEnd)
        : StructuredRowSink(out, codePage, columns), delimiter_(delimiter), lineEnd_(lineEnd) {}
    void appendHeader() override;
    void appendCells(std::span<const std::string_view> cells) override;

protected:
    virtual void appendField(std::string_view cell) { appendCell(cell); }
    // A column's name, UTF-8 already.
    virtual void appendName(std::string_view name) { out_.append(name); }

private:
    char delimiter_;
    std::string_view lineEnd_;
};

}  // namespace quorvale
