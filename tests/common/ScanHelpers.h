#pragma once
// What the tests of the record test and the scan build their cases from:
// criteria from a few filled slots, a host that lets every pass go on, and a
// small town table with street lists.

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "directory/TownTable.h"
#include "scan/SubscriberScan.h"
#include "search/SearchCriteria.h"

namespace quorvale::testing {

// Criteria with the given slots filled, every other slot empty.
inline SearchCriteria criteriaOf(const std::map<int, std::string>& slots) {
    SearchCriteria criteria;
    for (const auto& [slot, text] : slots) {
        criteria.slots[static_cast<std::size_t>(slot)] = text;
    }
    return criteria;
}

class GoOnHost : public ScanHost {
public:
    HostAnswer betweenBlocks(const ScanProgress&) override { return HostAnswer::goOn; }
};

// Town 7 "Oslo" with the streets "Main Street" (0) and "Side Street" (1),
// town 12 "Bergen" with "Harbour", town 4999 "Last" without streets; every
// other number has neither name nor streets.
inline const TownTable& testTowns() {
    static const std::unique_ptr<TownTable> towns = [] {
        auto table = std::make_unique<TownTable>();
        table->record(7)->name = "Oslo";
        table->record(7)->streets.append("Main Street");
        table->record(7)->streets.append("Side Street");
        table->record(12)->name = "Bergen";
        table->record(12)->streets.append("Harbour");
        table->record(4999)->name = "Last";
        return table;
    }();
    return *towns;
}

}  // namespace quorvale::testing
