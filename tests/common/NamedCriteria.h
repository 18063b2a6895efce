#pragma once
// Criteria as a search has them once the directory's names are at hand:
// each looser criterion given the names of the file's list that it picks,
// so that the scan looks for those names alone.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scan/NameIndex.h"
#include "search/DirectoryNames.h"
#include "search/NameSearch.h"
#include "search/SearchCriteria.h"

namespace quorvale::testing {

// The names of every record of the file at `path`, as --index collects them.
inline DirectoryNames namesOfFile(const std::string& path) {
    NameCollector collector;
    const ParallelScanResult result = collectFileNames(path, {}, collector);
    EXPECT_TRUE(result.opened);
    DirectoryNames names;
    collector.visit(names);
    names.sort();
    return names;
}

// `criteria` with every looser criterion given its picked names; how many
// were given them in `given`.
inline SearchCriteria withPickedNames(SearchCriteria criteria, const DirectoryNames& names, int& given) {
    given = 0;
    for (LooseCriterion& loose : criteria.loose) {
        if (!pickedFromNames(loose)) {
            continue;
        }
        NamePicker picker(loose, criteria.letters);
        names.visit(picker);
        if (const auto picked = picker.picked()) {
            loose.names = std::make_shared<const NameSearch>(picked->texts, picked->decisive);
            ++given;
        }
    }
    return criteria;
}

}  // namespace quorvale::testing
