#pragma once
// The town and street tables of a run, as the window loads them, with the
// towns the town picker offers.

#include <memory>
#include <string>

#include "base/CodePage.h"
#include "config/AppSettings.h"
#include "directory/PickerOrder.h"
#include "directory/TownTable.h"

namespace quorvale {

struct Tables {
    explicit Tables(const CodePage& codePage) : offers(codePage) {}
    std::unique_ptr<TownTable> towns = std::make_unique<TownTable>();
    TownOffers offers;
};

// Fills the tables from the town file and, unless `withStreets` is false, the
// street file; false when one of them could not be read whole. What could be
// read is kept either way.
bool loadTables(const AppSettings& settings, const std::string& dataDirectory, bool withStreets, Tables& tables);

}  // namespace quorvale
