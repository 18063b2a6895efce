#pragma once
// How a run of any length keeps little in memory: every row goes to a
// formatting sink, whose buffer is written to the output each time it holds
// `threshold` bytes or more. And, for a count, a sink that composes no row.

#include <cstddef>
#include <string>

#include "export/FormattedOutput.h"
#include "export/FormattedRowSink.h"
#include "search/RowSink.h"

namespace quorvale {

class WritingRowSink : public RowSink {
public:
    static constexpr std::size_t defaultThreshold = std::size_t{1} << 16;

    WritingRowSink(FormattedRowSink& format, std::string& buffer, FormattedOutput& output,
                   std::size_t threshold = defaultThreshold)
        : format_(format), buffer_(buffer), output_(output), threshold_(threshold) {}
    void appendRow(const ResultRow& row) override;
    // Writes what the buffer holds; false once the output has failed.
    bool writeOut();

private:
    FormattedRowSink& format_;
    std::string& buffer_;
    FormattedOutput& output_;
    std::size_t threshold_;
};

class CountOnlySink : public RowSink {
public:
    void appendRow(const ResultRow&) override {}
    bool wantsRows() const override { return false; }
};

}  // namespace quorvale
