#include "find/BatchScan.h"

#include <cstdint>
#include <string>

#include "export/RowFormatTable.h"

namespace quorvale {

namespace {

// The format's sink writes into a buffer of its own, whose bytes go to the
// range's buffer once a block is examined.
class FormattedRangeSink : public RangeRowSink {
public:
    FormattedRangeSink(const FindRun& run, bool queryColumn)
        : format_(makeRowSink(run.format, rows_, run.codePage, run.separator, queryColumn)) {}
    void appendRow(const ResultRow& row) override { format_->appendRow(row); }
    void setQuery(std::uint32_t setNumber) override { format_->setNumber(setNumber); }
    void blockDone() override {
        out().append(rows_);
        rows_.clear();
    }

private:
    std::string rows_;
    std::unique_ptr<FormattedRowSink> format_;
};

class CountOnlyRangeSink : public RangeRowSink {
public:
    void appendRow(const ResultRow&) override {}
    bool wantsRows() const override { return false; }
};

}  // namespace

std::unique_ptr<RangeRowSink> makeRangeSink(const FindRun& run, bool queryColumn) {
    if (run.options.count) {
        return std::make_unique<CountOnlyRangeSink>();
    }
    return std::make_unique<FormattedRangeSink>(run, queryColumn);
}

}  // namespace quorvale
