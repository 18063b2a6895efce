#include "scan/SubscriberScan.h"

#include <algorithm>

namespace quorvale {

SubscriberScan::SubscriberScan(const SearchCriteria& criteria, const TownTable& towns, RowSink& sink,
                               std::size_t windowSize, FileAccess access)
    : blocks_(windowSize, access),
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
    return opened;
}

int SubscriberScan::openError() const { return blocks_.openError(); }

int SubscriberScan::readError() const { return blocks_.readError(); }

std::uint64_t SubscriberScan::skippedRecords() const { return blocks_.skippedRecords(); }

void SubscriberScan::setMethod(ScanMethod method) { matcher_.setMethod(method); }

ScanMethod SubscriberScan::method() const { return matcher_.method(); }

void SubscriberScan::end() {
    blocks_.close();
    ended_ = true;
}

bool SubscriberScan::runPass(ScanHost& host) {
    if (ended_ || !blocks_.hasMore()) {
        end();
        return false;
    }
    const std::size_t delivered = blocks_.next();
    progress_.delivered = delivered;
    progress_.totalDelivered += delivered;
    progress_.atEnd = blocks_.atEnd();
    if (progress_.fileSize > 0) {
        const double share = static_cast<double>(progress_.totalDelivered) /
                             static_cast<double>(progress_.fileSize) * 100.0;
        progress_.percent = static_cast<int>(std::min(100.0, share));  // truncated, never above 100
    }
    const HostAnswer answer = host.betweenBlocks(progress_);
    if (answer == HostAnswer::stopNow) {
        end();
        return false;
    }
    std::size_t complete = blocks_.start();
    if (complete < blocks_.length()) {
        RowCollector collector(rowBuilder_, sink_, matchCount_,
                               blocks_.access() == FileAccess::mapped ? &blocks_ : nullptr);
        complete = matcher_.examine(blocks_.text(), complete, blocks_.length(), blocks_.atEnd(), collector);
    }
    blocks_.consume(complete);
    if (answer == HostAnswer::stopAfterBlock || !blocks_.hasMore()) {
        end();
        return false;
    }
    return true;
}

bool runScan(const std::string& path, const SearchCriteria& criteria, const TownTable& towns, RowSink& sink,
             ScanHost& host, std::size_t windowSize) {
    SubscriberScan scan(criteria, towns, sink, windowSize);
    if (!scan.open(path)) {
        return false;
    }
    while (scan.runPass(host)) {
    }
    return true;
}

}  // namespace quorvale
