#pragma once
// What quorvale-find hands the scan of the subscriber file: the host of a
// scan in one pass, and the sinks of the ranges of a scan on threads.

#include <cstddef>
#include <memory>

#include "export/FormattedOutput.h"
#include "find/FindRun.h"
#include "find/TestAids.h"
#include "scan/SearchRanges.h"
#include "scan/SubscriberScan.h"

namespace quorvale {

// Goes on until the output fails: nothing written after that could arrive.
// Before pass `pause.at()` it pauses, when the test aid asks for it.
class BatchHost : public ScanHost {
public:
    BatchHost(const FormattedOutput& out, PauseForTest& pause) : out_(out), pause_(pause) {}
    HostAnswer betweenBlocks(const ScanProgress&) override {
        if (++passes_ == pause_.at() && pause_.wanted()) {
            pause_.pause();
        }
        return out_.error() == 0 ? HostAnswer::goOn : HostAnswer::stopNow;
    }

private:
    const FormattedOutput& out_;
    PauseForTest& pause_;
    std::size_t passes_ = 0;
};

// The sink of one range of a search on threads: its rows in the run's format
// (with `queryColumn`, the number of the set each meets, as makeRowSink has
// it), or with --count none, only counted.
std::unique_ptr<RangeRowSink> makeRangeSink(const FindRun& run, bool queryColumn);

}  // namespace quorvale
