// quorvale-find: one search of the subscriber file from the command line
// (find/SingleSearch.h), or with --queries many in one pass (find/Queries.h).
// Matching rows go to standard output or --output FILE (find/FindOutput.h) in
// the chosen format, text unless told (FindOptions.h has
// the command line, export/RowFormatTable.h the formats); with --count only their
// number; with --list-towns or --list-streets the pickers' offers
// (find/Listings.h). The exit status is grep's: 0 rows found, 1 none, 2 for
// every error (a subscriber file that changed during the search among them).
// The subscriber file is examined on threads (scan/ParallelScan.h) unless
// --threads 1. The test aids (find/TestAids.h) are read from the environment
// once, here, and handed down with the run.

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/CodePage.h"
#include "config/AppSettings.h"
#include "export/ExportLine.h"
#include "export/RowFormatTable.h"
#include "find/CriterionInput.h"
#include "find/ErrorMessages.h"
#include "find/FindOptions.h"
#include "find/FindOutput.h"
#include "find/FindSettings.h"
#include "find/Listings.h"
#include "find/OutputEnd.h"
#include "find/Queries.h"
#include "find/SingleSearch.h"
#include "find/TestAids.h"
#include "scan/ParallelScan.h"
#include "search/SearchCriteria.h"

namespace quorvale {
namespace {

// The criterion texts, the loose criteria and the separator in the data code
// page; false, with the reason reported, when one of them is refused.
bool encodeTexts(const FindOptions& options, const AppSettings& settings, const CodePage& codePage,
                 CriterionTexts& encoded, SearchCriteria& loose, std::string& separator) {
    auto problem = encodeCriterionTexts(options.criteria, codePage, "--", encoded);
    if (!problem) {
        problem = addLooseCriteria(options.criteria, options.parameters, codePage, "--", loose);
    }
    if (problem) {
        printError(*problem);
        return false;
    }
    if (!codePage.fromUtf8(settings.fileSeparator, separator)) {
        printError("the file separator cannot be written in the code page " + codePage.name());
        return false;
    }
    return true;
}

// The files the run reads, which --output must not name.
std::vector<ReadFile> readFiles(const FindOptions& options, const AppSettings& settings,
                                const std::string& dataDirectory, const std::string& settingsFile) {
    std::vector<ReadFile> files{{"the town file", townFilePath(settings, dataDirectory)},
                                {"the street file", streetFilePath(settings, dataDirectory)},
                                {"the subscriber file", subscriberFilePath(settings, dataDirectory)},
                                {"the settings file", settingsFile}};
    if (options.queriesFile && *options.queriesFile != "-") {
        files.push_back({"the queries file", *options.queriesFile});
    }
    return files;
}

const RowColumns& columnsOf(const FindOptions& options) {
    if (options.listTowns || options.listStreetsOf) {
        return listingColumns(options);
    }
    return options.queriesFile ? queryRowColumns : resultRowColumns;
}

// Everything after the settings, writing to `out`.
int runWithSettings(const FindOptions& options, const AppSettings& settings, const std::string& dataDirectory,
                    RowFormat format, const TestAids& testAids, FormattedOutput& out) {
    const std::string subscriberPath = subscriberFilePath(settings, dataDirectory);
    if (options.readOnlyPass) {
        return readOnlyPass(subscriberPath, out);
    }
    const std::optional<CodePage> codePage = CodePage::named(dataCodepageName(settings));
    if (!codePage) {
        printError("unknown code page " + std::string(dataCodepageName(settings)));
        return exitTrouble;
    }
    if (options.index) {
        const FindRun index{options,
                            settings,
                            dataDirectory,
                            subscriberPath,
                            *codePage,
                            format,
                            {},
                            options.threads.value_or(defaultScanThreads()),
                            testAids};
        return writeNameIndex(index);
    }
    if (options.listTowns || options.listStreetsOf) {
        const FindRun listing{options, settings, dataDirectory, subscriberPath, *codePage, format, {}, 1, testAids};
        return listPickerEntries(listing, out);
    }

    CriterionTexts encoded;
    SearchCriteria criteria;
    std::string separator;
    if (!encodeTexts(options, settings, *codePage, encoded, criteria, separator)) {
        return exitTrouble;
    }
    const FindRun search{options,   settings, dataDirectory, subscriberPath,
                         *codePage, format,   separator,     options.threads.value_or(defaultScanThreads()),
                         testAids};
    return options.queriesFile ? runQueries(search, out)
                               : runSingleSearch(search, std::move(encoded), std::move(criteria), out);
}

int run(int argc, char** argv) {
    const TestAids testAids = TestAids::fromEnvironment();
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (!commandLine.options) {
        return usageError(commandLine.fault);
    }
    FindOptions options = *commandLine.options;
    if (options.help || options.version) {
        ExportFile out;
        out.adopt(STDOUT_FILENO);
        out.write(options.help ? std::string(usageLine()) + std::string(helpText()) : versionLine() + "\n");
        return finishOutput(out) == OutputEnd::failed ? exitTrouble : exitFound;
    }

    AppSettings settings;
    std::string dataDirectory;
    std::string settingsFile;
    if (!takeSettings(options, argv[0], settings, dataDirectory, settingsFile) ||
        !takeCountryCode(settings, settingsFile, options)) {
        return exitTrouble;
    }
    // The same text on a terminal and in a pipe: a program reading the output
    // gets what a person sees. A file named by what it holds gets that.
    const RowFormat format = options.rowFormat();
    FindOutput output(testAids);
    std::string fault;
    switch (output.open(options, format, columnsOf(options),
                        readFiles(options, settings, dataDirectory, settingsFile), fault)) {
        case FindOutput::Opened::usageFault:
            return usageError(fault);
        case FindOutput::Opened::failed:
            return exitTrouble;
        case FindOutput::Opened::yes:
            break;
    }
    return output.finish(runWithSettings(options, settings, dataDirectory, format, testAids, output.stream()));
}

}  // namespace
}  // namespace quorvale

int main(int argc, char** argv) {
    // A reader that closes the pipe early shows up as EPIPE on write, a file
    // past the size limit as EFBIG: failures to report, not to die of.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return quorvale::run(argc, argv);
}
