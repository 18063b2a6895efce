#include "scan/SubscriberScan.h"

#include <algorithm>
#include <chrono>

#include <unistd.h>

#include "scan/SearchNames.h"
#include "search/RecordBoundary.h"

namespace quorvale {

namespace {

// Bytes read from a block's end to find where its complete records end: a
// few records' worth.
constexpr std::size_t tailProbeSize = 1024;
// While the ranges' thread counts the names, the host gets a turn this often.
constexpr std::chrono::milliseconds countingTurn{20};

}  // namespace

SubscriberScan::SubscriberScan(const SearchCriteria& criteria, const TownTable& towns, RowSink& sink,
                               std::size_t windowSize, FileAccess access, ScanRanges ranges)
    : blocks_(windowSize, ranges.threads > 0 && access == FileAccess::mapped ? FileAccess::mappedSparse : access),
      rangeOptions_(ranges),
      criteria_(criteria),
      towns_(towns),
      matcher_(criteria, ScanMethod::automatic),
      rowBuilder_(towns),
      sink_(sink) {}

SubscriberScan::~SubscriberScan() = default;

bool SubscriberScan::open(const std::string& path) {
    const bool opened = blocks_.open(path);
    progress_ = ScanProgress{};
    progress_.fileSize = blocks_.fileSize();
    matchCount_ = 0;
    matcher_.restart();
    ended_ = !opened;
    stoppedEarly_ = false;
    ranges_.reset();
    rangesSearching_ = false;
    rangesEnded_ = false;
    rangesChanged_ = false;
    rangesReadError_ = 0;
    if (opened && rangeOptions_.threads > 0 && blocks_.access() == FileAccess::mapped) {
        ranges_ = std::make_unique<RangeRows>(criteria_, towns_, method_);
        ranges_->start(blocks_.descriptor(), static_cast<std::uint64_t>(progress_.fileSize), blocks_.windowSize(),
                       rangeOptions_, searchNames_);
    } else if (opened && searchNames_ != nullptr) {
        // On the caller's thread, the window's: a count pass would stop it.
        searchNames_->prepare(criteria_, NamesCounting::listOnly);
        matcher_ = BlockMatcher(criteria_, method_);
    }
    return opened;
}

int SubscriberScan::openError() const { return blocks_.openError(); }

int SubscriberScan::readError() const { return blocks_.readError() != 0 ? blocks_.readError() : rangesReadError_; }

std::uint64_t SubscriberScan::skippedRecords() const { return blocks_.skippedRecords(); }

void SubscriberScan::setMethod(ScanMethod method) {
    method_ = method;
    matcher_.setMethod(method);
}

ScanMethod SubscriberScan::method() const { return matcher_.method(); }

void SubscriberScan::end() {
    const bool readWhole = !stoppedEarly_ && !blocks_.hasMore();
    if (ranges_) {
        ranges_->endReading(readWhole);
        rangesChanged_ = ranges_->changed();
        rangesReadError_ = ranges_->readError();
        ranges_.reset();
    }
    blocks_.close();
    ended_ = true;
}

// Where the block's complete records end depends on its last bytes only: they
// are read with pread, so that the pass touches no page of its mapping (each
// first touch costs a page fault) while the ranges examine the file. When no
// line of that tail begins with a digit, the block itself is looked at.
std::size_t SubscriberScan::completeOfBlock(std::size_t start) {
    const std::size_t length = blocks_.length();
    if (blocks_.atEnd()) {
        return length;
    }
    const std::size_t probe = std::min(tailProbeSize, length - start);
    tail_.resize(probe);
    const std::uint64_t tailOffset = blocks_.textOffset() + (length - probe);
    const ssize_t got = ::pread(blocks_.descriptor(), tail_.data(), probe, static_cast<off_t>(tailOffset));
    if (got == static_cast<ssize_t>(probe)) {
        const std::size_t lastStart = lastDigitLineStart(tail_.data(), 0, probe);
        if (lastStart < probe) {
            return length - probe + completeEndFrom(tail_.data(), lastStart, probe);
        }
    }
    return completeEnd(blocks_.text(), start, length);
}

std::size_t SubscriberScan::takeFromRanges(std::size_t start) {
    const std::size_t complete = completeOfBlock(start);
    // A block whose mapped bytes were found gone may hold NUL bytes in place
    // of its text: its rows are left out, and the next read ends the scan.
    if (!blocks_.bytesLost() && !ranges_->handRowsBefore(blocks_.textOffset() + complete, sink_, matchCount_)) {
        rangesEnded_ = true;
    }
    return complete;
}

bool SubscriberScan::runPass(ScanHost& host) {
    if (ended_ || !blocks_.hasMore()) {
        end();
        return false;
    }
    if (ranges_ && !rangesSearching_) {
        rangesSearching_ = ranges_->awaitSearch(countingTurn);
        if (!rangesSearching_) {
            // A turn without a block: the host may stop the count.
            if (host.betweenBlocks(progress_) != HostAnswer::goOn) {
                stoppedEarly_ = true;
                end();
                return false;
            }
            return true;
        }
    }
    const std::size_t delivered = blocks_.next();
    progress_.delivered = delivered;
    progress_.totalDelivered += delivered;
    progress_.atEnd = blocks_.atEnd();
    if (progress_.fileSize > 0) {
        const double share =
            static_cast<double>(progress_.totalDelivered) / static_cast<double>(progress_.fileSize) * 100.0;
        progress_.percent = static_cast<int>(std::min(100.0, share));  // truncated, never above 100
    }
    const HostAnswer answer = host.betweenBlocks(progress_);
    if (answer == HostAnswer::stopNow) {
        stoppedEarly_ = true;
        end();
        return false;
    }
    std::size_t complete = blocks_.start();
    if (complete < blocks_.length() && ranges_) {
        complete = takeFromRanges(complete);
    } else if (complete < blocks_.length()) {
        RowCollector collector(rowBuilder_, sink_, matchCount_,
                               blocks_.access() == FileAccess::mapped ? &blocks_ : nullptr);
        complete = matcher_.examine(blocks_.text(), complete, blocks_.length(), blocks_.atEnd(), collector);
    }
    blocks_.consume(complete);
    if (answer == HostAnswer::stopAfterBlock || !blocks_.hasMore() || rangesEnded_) {
        end();
        return false;
    }
    return true;
}

bool runScan(const std::string& path, const SearchCriteria& criteria, const TownTable& towns, RowSink& sink,
             ScanHost& host, std::size_t windowSize, ScanRanges ranges) {
    SubscriberScan scan(criteria, towns, sink, windowSize, FileAccess::mapped, ranges);
    if (!scan.open(path)) {
        return false;
    }
    while (scan.runPass(host)) {
    }
    return true;
}

}  // namespace quorvale
