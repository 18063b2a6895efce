#pragma once
// The state the whole program shares, owned once by the running Program.

#include <memory>
#include <string>

#include "config/AppSettings.h"
#include "config/SettingsLocation.h"
#include "directory/TownTable.h"
#include "search/SearchCriteria.h"

namespace quorvale {

struct ProgramState {
    // The directory of the running executable, without a trailing slash.
    std::string programDirectory;
    // The config.xml read at start-up; data files that it does not name are
    // looked for in its dataDirectory.
    SettingsLocation settingsLocation;
    // 1 while a search runs; clearing it asks the run to stop.
    int searchActive = 0;
    // Set once the program is to end; never cleared.
    bool quitRequested = false;
    AppSettings settings;
    std::unique_ptr<TownTable> towns = std::make_unique<TownTable>();
    SearchCriteria criteria;
};

}  // namespace quorvale
