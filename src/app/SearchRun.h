#pragma once
// One search of the subscriber file on the GUI thread: the scan's host, the
// run's state and what the run measured. Between two blocks the run refreshes
// its display (at most once per refresh interval) and lets the pending window
// events be processed, so that Cancel, New search, Exit and the other
// commands run nested inside it and tell the run how to stop.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "directory/LineBlockReader.h"
#include "directory/TownTable.h"
#include "scan/SubscriberScan.h"
#include "search/SearchCriteria.h"

namespace quorvale {

class SearchNames;

using SearchClock = std::chrono::steady_clock;
// The time as the run reads it; tests put a clock of their own here.
using SearchClockCall = std::function<SearchClock::time_point()>;

// What a run shows and does between two blocks.
class SearchDisplay {
public:
    virtual ~SearchDisplay() = default;
    // The rows found so far, their count and the share of the file read.
    virtual void showSearchProgress(int percent) = 0;
    // One turn of the pending window events.
    virtual void processPendingEvents() = 0;
};

enum class RunState {
    idle,
    searching,
    stoppingAfterBlock,  // Cancel, Exit: the block in hand is still examined
    stoppingNow,         // New search: the block in hand is not examined
};

// What the last search run measured.
struct SearchRunStats {
    int passes = 0;
    int refreshes = 0;
    // The longest time between two turns of event processing, the run's start
    // and end counted as turns.
    std::chrono::nanoseconds longestEventGap{0};
};

class SearchRun : private ScanHost {
public:
    SearchRun(SearchDisplay& display, std::chrono::nanoseconds refreshInterval, SearchClockCall now);
    ~SearchRun();
    SearchRun(const SearchRun&) = delete;
    SearchRun& operator=(const SearchRun&) = delete;

    // Scans `path` block by block until the file ends or a command stops the
    // run; a file that cannot be opened is an empty one. Returns the state the
    // run ended in: `searching` when the file was read to its end.
    // With `ranges`, the file is examined by parallel ranges while the passes
    // stay those of one reader (SubscriberScan). The looser criteria take
    // their names from the directory's list in the cache folder when it is
    // there (SearchNames); without one, a run with ranges first counts the
    // names on their thread, the window going on, and writes the list while
    // it searches. Cancel and New search stop a count under way.
    RunState run(const std::string& path, const SearchCriteria& criteria, const TownTable& towns, RowSink& rows,
                 std::size_t windowSize = LineBlockReader::defaultWindowSize, ScanRanges ranges = {});

    RunState state() const { return state_; }
    bool isRunning() const { return state_ != RunState::idle; }
    // Cancel, Exit: acts on a run that is still searching.
    void stopAfterBlock();
    // New search: acts on any running run, one that stops after its block too.
    void stopNow();

    const SearchRunStats& lastStats() const { return stats_; }
    // Until the list that the last run counted is written, if it writes one.
    // The next run and the destructor wait for it too.
    void waitForNamesList();
    // A test hook: called on a thread of a run's count of the names before it
    // counts any (SearchNames::setCountPause).
    void setCountPause(std::function<void()> pause) { countPause_ = std::move(pause); }

private:
    HostAnswer betweenBlocks(const ScanProgress& progress) override;
    SearchClock::time_point markTurn();
    void stopCounting();

    SearchDisplay& display_;
    std::chrono::nanoseconds refreshInterval_;
    SearchClockCall now_;
    RunState state_ = RunState::idle;
    SearchClock::time_point lastTurn_;
    SearchClock::time_point lastRefresh_;
    SearchRunStats stats_;
    // The names of the run, or of the last one while its list is written.
    std::unique_ptr<SearchNames> names_;
    std::function<void()> countPause_;
};

}  // namespace quorvale
