#pragma once
// Town and street pickers that record what the loaders offer them.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "directory/TownTable.h"

namespace quorvale::testing {

using Towns = std::vector<std::pair<std::string, int>>;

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
    std::vector<std::string> events;
};

class RecordingStreetPicker : public StreetPicker {
public:
    void insertFirstEntry(std::string_view text) override { firstEntries.emplace_back(text); }
    std::vector<std::string> firstEntries;
};

}  // namespace quorvale::testing
