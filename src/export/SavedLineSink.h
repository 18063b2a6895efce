#pragma once
// The saved format: the line the window's Save search writes for the row,
// the cells joined by the file separator (in the data code page), CR LF.
// With a number column, the number and the separator come first.

#include <span>
#include <string>
#include <string_view>

#include "export/FormattedRowSink.h"

namespace quorvale {

class SavedLineSink : public FormattedRowSink {
public:
    SavedLineSink(std::string& out, std::string_view separator, const RowColumns& columns = resultRowColumns)
        : FormattedRowSink(out, columns), separator_(separator) {}
    void appendCells(std::span<const std::string_view> cells) override;

private:
    std::string separator_;
};

}  // namespace quorvale
