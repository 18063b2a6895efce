/*
 * Gives tests plain containers to compare: two pickers that note the calls made on them, and two
 * functions that copy a town table's contents into maps keyed by town number. The pickers copy
 * each text into a string of their own, so a record outlives the view it was passed as.
 */
#pragma once
// Town and street pickers that record what the loaders offer them.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "directory/TownTable.h"

namespace quorvale::testing {

using Towns = std::vector<std::pair<std::string, int>>;
using Names = std::map<int, std::string>;
using Streets = std::map<int, std::vector<std::string>>;

// Every stored (non-empty) name of the table by town number.
inline Names storedNames(const TownTable& table) {
    Names names;
    for (int number = 0; number < townTableSize; ++number) {
        if (!table.record(number)->name.empty()) {
            names[number] = table.record(number)->name;
        }
    }
    return names;
}

// Every non-empty street list of the table by town number.
inline Streets streetLists(const TownTable& table) {
    // A town gets its entry with its first street, so one without streets is missing from the map
    // rather than present with an empty list.
    Streets streets;
    for (int number = 0; number < townTableSize; ++number) {
        const StringList& list = table.record(number)->streets;
        for (int index = 0; index < list.count(); ++index) {
            // The string is built from the start and the stored length, so it does not depend on a
            // terminator.
            streets[number].emplace_back(list.itemAt(index), list.lengthAt(index));
        }
    }
    return streets;
}

class RecordingTownPicker : public TownPicker {
public:
    void addTown(std::string_view name, int number) override {
        towns.emplace_back(std::string(name), number);
        events.push_back("town " + std::string(name));
    }
    void insertFirstEntry(std::string_view text) override {
        firstEntries.emplace_back(text);
        events.push_back("first " + std::string(text));
    }
    Towns towns;
    std::vector<std::string> firstEntries;
    // Both kinds of call in one sequence, which the separate lists cannot show: a town "A" and
    // then a first entry "B" give "town A", "first B".
    std::vector<std::string> events;
};

class RecordingStreetPicker : public StreetPicker {
public:
    void insertFirstEntry(std::string_view text) override { firstEntries.emplace_back(text); }
    std::vector<std::string> firstEntries;
};

}  // namespace quorvale::testing
