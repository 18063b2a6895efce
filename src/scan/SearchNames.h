#pragma once
// The directory's names for one search (scan/NamesCache.h):
// with a list of the subscriber file in the cache, the looser criteria (the
// surname's patterns, near spellings and sounds, first names and their
// patterns) take the names that can meet them from it, and the scan looks
// for those names alone. Without one, the names of the file are first
// counted in a pass of their own (collectFileNames), picked from what it
// counted as from a list, and the list is written on a thread of its own
// while the search goes on.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "directory/LineBlockReader.h"
#include "scan/NamesCache.h"
#include "scan/ParallelScan.h"
#include "search/BulkMatcher.h"
#include "search/DirectoryNames.h"
#include "search/SearchCriteria.h"

namespace quorvale {

// Whether a search without a list may count the names first: the window's
// own passes, on the window's thread, only read one.
enum class NamesCounting { countFirst, listOnly };

class SearchNames {
public:
    // Nothing is read or written without `useCache`, or without a cache
    // folder. The names are counted and picked on `threads` threads. A list
    // is of the records a scan with `windowSize` reads (longer ones are
    // skipped).
    SearchNames(const std::string& subscriberPath, unsigned threads, bool useCache,
                std::size_t windowSize = LineBlockReader::defaultWindowSize);
    // Waits until the list is written (finish).
    ~SearchNames();
    SearchNames(const SearchNames&) = delete;
    SearchNames& operator=(const SearchNames&) = delete;

    // Gives the looser criteria of `criteria` their names when the names are
    // few enough to pay: from the list when there is one; else, with
    // `countFirst`, from a pass that counts the names of the whole file, whose
    // list is then written (even when too many names are picked) if the file
    // did not change meanwhile. Without names the scan walks every record.
    void prepare(SearchCriteria& criteria, NamesCounting counting = NamesCounting::countFirst);
    // With the list at hand, the bulk search is given the surnames that sound
    // like one of its sets' names (CriteriaSetIndex::takeSoundingSurnames).
    // The bulk search writes no list.
    void prepare(CriteriaSetIndex& index);
    // From any thread: a count pass under way stops behind the blocks in
    // hand, and writes nothing; the search then walks.
    void stopCounting();
    bool countingStopped() const { return stopCounting_.load(); }

    // A test hook: called on a thread of the count pass once its first range
    // is opened, before any record of it is counted (ParallelScanOptions::pause).
    void setCountPause(std::function<void()> pause) { countPause_ = std::move(pause); }
    // What the last count pass saw, if one ran.
    const std::optional<ParallelScanResult>& countResult() const { return countResult_; }

private:
    // The names of the file counted into collector_; false when the pass did
    // not read the whole, unchanged file.
    bool countNames(NameParts parts);
    // Until the list counted by prepare() is written, if it writes one.
    void finish();

    std::string subscriberPath_;
    unsigned threads_;
    std::size_t windowSize_;
    std::optional<std::string> cacheFolder_;
    std::optional<std::string> cachePath_;
    std::optional<FileIdentity> identity_;
    std::unique_ptr<NameCollector> collector_;
    std::atomic<bool> stopCounting_{false};
    std::function<void()> countPause_;
    std::optional<ParallelScanResult> countResult_;
    std::thread writing_;
};

}  // namespace quorvale
