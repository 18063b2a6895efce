#include "app/SearchRun.h"

#include <algorithm>
#include <utility>

#include "scan/SearchNames.h"

namespace quorvale {

SearchRun::SearchRun(SearchDisplay& display, std::chrono::nanoseconds refreshInterval, SearchClockCall now)
    : display_(display), refreshInterval_(refreshInterval), now_(std::move(now)) {
    if (!now_) {
        now_ = [] { return SearchClock::now(); };
    }
}

RunState SearchRun::run(const std::string& path, const SearchCriteria& criteria, const TownTable& towns,
                        RowSink& rows, std::size_t windowSize, ScanRanges ranges) {
    stats_ = SearchRunStats();
    state_ = RunState::searching;
    lastTurn_ = now_();
    lastRefresh_ = lastTurn_;
    waitForNamesList();
    // The directory's names in the user's cache folder, as quorvale-find keeps them.
    names_ = std::make_unique<SearchNames>(path, ranges.threads, true, windowSize);
    names_->setCountPause(countPause_);
    {
        SubscriberScan scan(criteria, towns, rows, windowSize, FileAccess::mapped, ranges);
        scan.useNames(names_.get());
        if (scan.open(path)) {
            while (scan.runPass(*this)) {
            }
        }
    }
    // The run's end hands control back to the event loop: one more turn.
    markTurn();
    return std::exchange(state_, RunState::idle);
}

SearchRun::~SearchRun() { waitForNamesList(); }

void SearchRun::waitForNamesList() { names_.reset(); }

void SearchRun::stopAfterBlock() {
    if (state_ == RunState::searching) {
        state_ = RunState::stoppingAfterBlock;
        stopCounting();
    }
}

void SearchRun::stopNow() {
    if (state_ != RunState::idle) {
        state_ = RunState::stoppingNow;
        stopCounting();
    }
}

// A count of the names under way ends at the command, not at the next turn.
void SearchRun::stopCounting() {
    if (names_) {
        names_->stopCounting();
    }
}

HostAnswer SearchRun::betweenBlocks(const ScanProgress& progress) {
    // One clock reading a pass serves the event-gap figure and the refresh.
    const SearchClock::time_point now = markTurn();
    ++stats_.passes;
    if (now - lastRefresh_ >= refreshInterval_) {
        display_.showSearchProgress(progress.percent);
        ++stats_.refreshes;
        lastRefresh_ = now;
    }
    display_.processPendingEvents();
    switch (state_) {
        case RunState::stoppingNow:
            return HostAnswer::stopNow;
        case RunState::stoppingAfterBlock:
            return HostAnswer::stopAfterBlock;
        default:
            return HostAnswer::goOn;
    }
}

SearchClock::time_point SearchRun::markTurn() {
    const SearchClock::time_point now = now_();
    stats_.longestEventGap = std::max<std::chrono::nanoseconds>(stats_.longestEventGap, now - lastTurn_);
    lastTurn_ = now;
    return now;
}

}  // namespace quorvale
