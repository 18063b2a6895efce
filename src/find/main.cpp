// quorvale-find: one search of the subscriber file from the command line
// (find/SingleSearch.h), or with --queries many in one pass (find/Queries.h).
// Matching rows go to standard output in the chosen format (FindOptions.h has
// the command line, export/RowFormats.h the formats); with --count only their
// number; with --list-towns or --list-streets the pickers' offers
// (find/Listings.h). The exit status is grep's: 0 rows found, 1 none, 2 for
// every error (a subscriber file that changed during the search among them).
// The subscriber file is examined on threads (scan/ParallelScan.h) unless
// --threads 1; the QUORVALE_FIND_RANGE_SIZE environment variable, a test aid,
// sets the size of the ranges it is split into, and QUORVALE_FIND_PAUSE_AT
// another one stops a search at a chosen point (find/FindSupport.h).

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

#include "base/CodePage.h"
#include "config/AppSettings.h"
#include "export/ExportLine.h"
#include "export/RowFormats.h"
#include "find/CriterionInput.h"
#include "find/FindOptions.h"
#include "find/FindSettings.h"
#include "find/FindSupport.h"
#include "find/Listings.h"
#include "find/Queries.h"
#include "find/SingleSearch.h"
#include "search/SearchCriteria.h"

namespace quorvale {
namespace {

int usageError(std::string_view problem) {
    printError(problem);
    std::fputs(std::string(usageLine()).c_str(), stderr);
    std::fputs("Try 'quorvale-find --help' for more.\n", stderr);
    return exitTrouble;
}

// The criterion texts and the separator in the data code page; false, with
// the reason reported, when one of them cannot be written in it.
bool encodeTexts(const FindOptions& options, const AppSettings& settings, const CodePage& codePage,
                 SearchFormValues& form, std::string& separator) {
    CriterionTexts texts;
    texts[*criterionNamed("area")] = options.areaCode;
    texts[*criterionNamed("number")] = options.number;
    texts[*criterionNamed("postal")] = options.postalCode;
    texts[*criterionNamed("surname")] = options.surname;
    if (const auto problem = encodeCriterionTexts(texts, codePage, "--", form)) {
        printError(*problem);
        return false;
    }
    if (!codePage.fromUtf8(settings.fileSeparator, separator)) {
        printError("the file separator cannot be written in the code page " + codePage.name());
        return false;
    }
    return true;
}

// Threads that pay off: on a 15-core machine the searches of the benchmark
// stop getting faster at about 8, where one core's share of the memory bus
// is used up.
constexpr unsigned mostUsefulThreads = 8;

unsigned defaultThreadCount() {
    return std::clamp(std::thread::hardware_concurrency(), 1u, mostUsefulThreads);
}

int run(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (!commandLine.options) {
        return usageError(commandLine.fault);
    }
    const FindOptions& options = *commandLine.options;
    ExportFile out;
    out.adopt(STDOUT_FILENO);
    if (options.help || options.version) {
        out.write(options.help ? std::string(usageLine()) + std::string(helpText()) : versionLine() + "\n");
        return finishOutput(out) == OutputEnd::failed ? exitTrouble : exitFound;
    }

    AppSettings settings;
    std::string dataDirectory;
    if (!takeSettings(options, argv[0], settings, dataDirectory)) {
        return exitTrouble;
    }
    const std::string subscriberPath = subscriberFilePath(settings, dataDirectory);
    if (options.readOnlyPass) {
        return readOnlyPass(subscriberPath, out);
    }
    const std::optional<CodePage> codePage = CodePage::named(dataCodepageName(settings));
    if (!codePage) {
        printError("unknown code page " + std::string(dataCodepageName(settings)));
        return exitTrouble;
    }
    const RowFormat format =
        options.format.value_or(::isatty(STDOUT_FILENO) == 1 ? RowFormat::readable : RowFormat::saved);
    if (options.listTowns || options.listStreetsOf) {
        return listPickerEntries({options, settings, dataDirectory, subscriberPath, *codePage, format, {}, 1}, out);
    }

    SearchFormValues form;
    std::string separator;
    if (!encodeTexts(options, settings, *codePage, form, separator)) {
        return exitTrouble;
    }
    const FindRun search{options,   settings, dataDirectory, subscriberPath, *codePage,
                         format,    separator, options.threads.value_or(defaultThreadCount())};
    return options.queriesFile ? runQueries(search, out) : runSingleSearch(search, form, out);
}

}  // namespace
}  // namespace quorvale

int main(int argc, char** argv) {
    // A reader that closes the pipe early shows up as EPIPE on write.
    std::signal(SIGPIPE, SIG_IGN);
    return quorvale::run(argc, argv);
}
