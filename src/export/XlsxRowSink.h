#pragma once
// The xlsx format's sink: it writes each row as a record
// (export/XlsxRecords.h) that the workbook (export/XlsxBook.h) turns into a
// row of its sheet.

#include <span>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "export/StructuredRowSink.h"

namespace quorvale {

class XlsxRowSink : public StructuredRowSink {
public:
    XlsxRowSink(std::string& out, const CodePage& codePage, const RowColumns& columns)
        : StructuredRowSink(out, codePage, columns) {}
    void appendCells(std::span<const std::string_view> cells) override;
};

}  // namespace quorvale
