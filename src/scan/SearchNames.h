#pragma once
// The directory's names for one search (scan/NamesCache.h):
// with a list of the subscriber file in the cache, the looser criteria (the
// surname's patterns, near spellings and sounds, first names and their
// patterns) take the names that can meet them from it, and the scan looks
// for those names alone; without one, a scan that walks every record counts
// their names, and the list is written once the whole file was read.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "directory/LineBlockReader.h"
#include "scan/NamesCache.h"
#include "search/BulkMatcher.h"
#include "search/DirectoryNames.h"
#include "search/SearchCriteria.h"

namespace quorvale {

class SearchNames {
public:
    // Nothing is read or written without `useCache`, or without a cache
    // folder. The names are picked on `threads` threads. A list is of the
    // records a scan with `windowSize` reads (longer ones are skipped).
    SearchNames(const std::string& subscriberPath, unsigned threads, bool useCache,
                std::size_t windowSize = LineBlockReader::defaultWindowSize);

    // Gives the looser criteria of `criteria` their names from the list when
    // there is one and the names are few enough to pay; otherwise, when a
    // criterion could have used one, the scan is to count the names.
    void prepare(SearchCriteria& criteria);
    // With the list at hand, the bulk search is given the surnames that sound
    // like one of its sets' names (CriteriaSetIndex::takeSoundingSurnames).
    // The bulk search writes no list.
    void prepare(CriteriaSetIndex& index);
    // The names the scan is to count, or none.
    NameCollector* collector() { return collector_.get(); }
    // Writes the list counted by a scan that read the whole, unchanged file
    // to its end (`readWhole`): not one that stopped early, when its output
    // failed, or was stopped.
    void finish(bool readWhole);

private:
    std::string subscriberPath_;
    unsigned threads_;
    std::size_t windowSize_;
    std::optional<std::string> cachePath_;
    std::optional<FileIdentity> identity_;
    std::unique_ptr<NameCollector> collector_;
};

}  // namespace quorvale
