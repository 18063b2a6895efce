#pragma once
// What a run of quorvale-find is given: a search of the subscriber file as
// the command line and the settings ask for it, or a listing.

#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "config/AppSettings.h"
#include "export/RowFormatTable.h"
#include "find/FindOptions.h"
#include "find/TestAids.h"

namespace quorvale {

// Everything named must outlive the run.
struct FindRun {
    const FindOptions& options;
    const AppSettings& settings;
    const std::string& dataDirectory;
    const std::string& subscriberPath;
    const CodePage& codePage;
    RowFormat format;
    std::string_view separator;  // in the data code page
    unsigned threads = 1;
    const TestAids& testAids;
};

}  // namespace quorvale
