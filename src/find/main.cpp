// quorvale-find: one search of the subscriber file from the command line, or
// with --queries many in one pass (find/Queries.h).
// Matching rows go to standard output in the chosen format (FindOptions.h has
// the command line, export/RowFormats.h the formats); with --count only their
// number; with --list-towns or --list-streets the pickers' offers. The exit
// status is grep's: 0 rows found, 1 none, 2 for every error (a subscriber file
// that changed during the search among them). The subscriber file is examined
// on threads (search/ParallelScan.h) unless --threads 1; the
// QUORVALE_FIND_RANGE_SIZE environment variable, a test aid, sets the size of
// the ranges it is split into.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "config/AppSettings.h"
#include "config/CodePage.h"
#include "config/DecimalText.h"
#include "config/ProgramDirectory.h"
#include "config/ReadableFile.h"
#include "config/SettingsLocation.h"
#include "directory/LineBlockReader.h"
#include "directory/PickerOrder.h"
#include "directory/TownTable.h"
#include "export/RowFormats.h"
#include "find/FindOptions.h"
#include "find/FindSupport.h"
#include "find/Queries.h"
#include "export/ExportLine.h"
#include "search/CriterionInput.h"
#include "search/ParallelScan.h"
#include "search/RareByteSearch.h"
#include "search/RecordBlocks.h"
#include "search/SearchCriteria.h"
#include "search/SearchRanges.h"
#include "search/SubscriberRecord.h"
#include "search/SubscriberScan.h"

namespace quorvale {
namespace {

constexpr int highestTownNumber = townTableSize - 1;

int usageError(std::string_view problem) {
    printError(problem);
    std::fputs(std::string(usageLine()).c_str(), stderr);
    std::fputs("Try 'quorvale-find --help' for more.\n", stderr);
    return exitTrouble;
}

bool isDecimal(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string joinNumbers(const std::vector<int>& numbers) {
    std::string text;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(numbers[i]);
    }
    return text;
}

// Reads the file through the search's blocks and marks its line feeds, the
// cheapest full look at every byte that the scan has, examining nothing: the
// floor under every search of the same file.
int readOnlyPass(const std::string& path, ExportFile& out) {
    RecordBlocks blocks(LineBlockReader::defaultWindowSize, FileAccess::mapped);
    if (!blocks.open(path)) {
        printError("cannot open " + path + ": " + describeError(blocks.openError()));
        return exitTrouble;
    }
    std::uint64_t total = 0;
    std::uint64_t lineFeeds = 0;
    std::vector<std::uint64_t> marks;
    while (blocks.hasMore()) {
        total += blocks.next();
        const std::size_t length = blocks.length();
        marks.resize((length + 63) / 64);
        markLineFeeds(reinterpret_cast<const unsigned char*>(blocks.text()), length, marks.data());
        lineFeeds += marks.empty() ? 0 : static_cast<std::uint64_t>(__builtin_popcountll(marks.back()));
        blocks.consume(length);
    }
    const int readError = blocks.readError();
    blocks.close();
    if (readError != 0) {
        printError("error reading " + path + ": " + describeError(readError));
        return exitTrouble;
    }
    // The marks are used, so that the work that made them stays.
    asm volatile("" : : "r"(lineFeeds));
    out.write(std::to_string(total) + "\n");
    return finishOutput(out) == OutputEnd::failed ? exitTrouble : exitFound;
}

// 0 when the file can be opened for reading, otherwise the errno that says why
// not. A directory cannot be read as settings.
int unreadableReason(const std::string& path) {
    struct stat status {};
    int error = 0;
    const int descriptor = openForReading(path, status, error);
    if (descriptor < 0) {
        return error;
    }
    ::close(descriptor);
    return S_ISDIR(status.st_mode) ? EISDIR : 0;
}

// Reads the settings from the file chosen as SettingsLocation.h says; false,
// with the reason reported, when that file is there but cannot be read. When
// there is none, that is said and the defaults are used.
bool takeSettings(const FindOptions& options, const char* argv0, AppSettings& settings,
                  std::string& dataDirectory) {
    const SettingsEnvironment environment = SettingsEnvironment::fromProcess();
    const SettingsLocation location = locateSettings(options.configFile, executableDirectory(argv0), environment);
    dataDirectory = location.dataDirectory;
    // A folder can be opened but holds no settings.
    const int error = location.readError != 0 ? location.readError : unreadableReason(location.file);
    if (error == ENOENT && location.source == SettingsSource::programDirectory) {
        const std::string userFile = userSettingsFile(environment);
        printError("no settings file: " + (userFile.empty() ? "" : userFile + " and ") + location.file +
                   " do not exist and no --config was given; going on with the defaults");
        return true;
    }
    if (error != 0) {
        printError("cannot read the settings file " + location.file + ": " + describeError(error));
        return false;
    }
    // Settings that are there but cannot be decoded would send the search to
    // the default files: a mistake to mend, not an empty configuration.
    if (const std::string problem = readSettingsFile(location.file, settings); !problem.empty()) {
        printError(problem);
        return false;
    }
    return true;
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

// A town given as a number or as a name the town picker shows; the fault
// when it names no town or several.
struct TownChoice {
    int number = 0;
    std::string fault;
};

TownChoice chooseTown(std::string_view given, const TownOffers& offers) {
    if (isDecimal(given)) {
        const std::optional<int> number = parseNonNegative(given, highestTownNumber);
        if (!number || *number == 0) {
            return {0, "--town takes a town number from 1 to " + std::to_string(highestTownNumber) +
                           " or a town's name"};
        }
        return {*number, {}};
    }
    const std::vector<int> numbers = offers.numbersNamed(given);
    if (numbers.empty()) {
        return {0, "no town is named \"" + std::string(given) + "\" (--list-towns lists them)"};
    }
    if (numbers.size() > 1) {
        return {0, "the towns " + joinNumbers(numbers) + " are all named \"" + std::string(given) +
                       "\": give the number"};
    }
    return {numbers.front(), {}};
}

// The street index of `given` (an index or a name) within the town; the fault
// when the name is no street of the town or several.
std::optional<int> chooseStreet(std::string_view given, int townNumber, const TownTable& towns,
                                const CodePage& codePage, std::string& fault) {
    if (isDecimal(given)) {
        const std::optional<int> index = parseNonNegative(given, std::numeric_limits<int>::max() - 1);
        if (!index) {
            fault = "--street takes a street index of 0 or more or a street's name";
        }
        return index;
    }
    const TownRecord* record = towns.record(townNumber);
    const std::vector<int> indexes = streetIndexesNamed(record->streets, given, codePage);
    if (indexes.empty()) {
        fault = "town " + std::to_string(townNumber) + " has no street named \"" + std::string(given) +
                "\" (--list-streets lists them)";
        return std::nullopt;
    }
    if (indexes.size() > 1) {
        fault = "the streets " + joinNumbers(indexes) + " of town " + std::to_string(townNumber) +
                " are all named \"" + std::string(given) + "\": give the index";
        return std::nullopt;
    }
    return indexes.front();
}

// A name of a listing in the format's encoding: the code page's bytes for the
// saved format, UTF-8 otherwise.
void appendListedName(std::string& out, std::string_view name, RowFormat format, const CodePage& codePage) {
    if (format == RowFormat::saved) {
        out.append(name);
    } else {
        codePage.appendUtf8(name, out);
    }
}

// --list-towns and --list-streets: NUMBER<TAB>NAME lines.
int listPickerEntries(const FindOptions& options, const AppSettings& settings, const std::string& dataDirectory,
                      const CodePage& codePage, RowFormat format, ExportFile& out) {
    Tables tables(codePage);
    const bool tablesRead = loadTables(settings, dataDirectory, options.listStreetsOf.has_value(), tables);
    std::string text;
    bool listed = false;
    if (options.listTowns) {
        for (const TownOffer& offer : tables.offers.offers()) {
            text += std::to_string(offer.number) + '\t';
            appendListedName(text, offer.name, format, codePage);
            text += '\n';
            listed = true;
        }
    } else {
        const TownChoice town = chooseTown(*options.listStreetsOf, tables.offers);
        if (!town.fault.empty()) {
            printError(town.fault);
            return exitTrouble;
        }
        const StringList& streets = tables.towns->record(town.number)->streets;
        for (int index = 0; index < streets.count(); ++index) {
            text += std::to_string(index) + '\t';
            appendListedName(text, std::string_view(streets.itemAt(index), streets.lengthAt(index)), format,
                             codePage);
            text += '\n';
            listed = true;
        }
    }
    out.write(text);
    return finishWithStatus(out, listed, tablesRead);
}

// What a scan of the subscriber file came to, in one pass or on threads.
struct ScanOutcome {
    bool opened = false;
    int openError = 0;
    int readError = 0;
    bool changed = false;
    std::uint64_t skipped = 0;
    std::uint64_t matches = 0;
};

// How a search writes its rows: the format's sink over `buffer`, or only
// counting.
struct SearchOutput {
    bool countOnly;
    FormattedRowSink& format;
    std::string& buffer;
    ExportFile& out;
};

ScanOutcome scanInOnePass(const std::string& path, const SearchCriteria& criteria, const TownTable& towns,
                          const SearchOutput& output) {
    WritingRowSink writer(output.format, output.buffer, output.out);
    CountOnlySink countSink;
    BatchHost host(output.out);
    SubscriberScan scan(criteria, towns, output.countOnly ? static_cast<RowSink&>(countSink) : writer);
    ScanOutcome outcome;
    outcome.opened = scan.open(path);
    outcome.openError = scan.openError();
    while (scan.runPass(host)) {
    }
    writer.writeOut();
    outcome.readError = scan.readError();
    outcome.changed = scan.fileChanged();
    outcome.skipped = scan.skippedRecords();
    outcome.matches = scan.matchCount();
    return outcome;
}

// A range's rows in the chosen format: the format's sink writes into a buffer
// of its own, whose bytes go to the range's buffer row by row.
class FormattedRangeSink : public RangeRowSink {
public:
    FormattedRangeSink(RowFormat format, const CodePage& codePage, std::string_view separator)
        : format_(makeRowSink(format, rows_, codePage, separator)) {}
    void appendRow(const ResultRow& row) override {
        format_->appendRow(row);
        out().append(rows_);
        rows_.clear();
    }

private:
    std::string rows_;
    std::unique_ptr<FormattedRowSink> format_;
};

class CountOnlyRangeSink : public RangeRowSink {
public:
    void appendRow(const ResultRow&) override {}
    bool wantsRows() const override { return false; }
};

// The format of the rows on threads; the header, if any, is already in the
// search's buffer.
struct RangeFormat {
    RowFormat format;
    const CodePage& codePage;
    std::string_view separator;
};

ScanOutcome scanOnThreads(const std::string& path, const SearchCriteria& criteria, const TownTable& towns,
                          const SearchOutput& output, const RangeFormat& rows, unsigned threads) {
    SearchRangeWorkers workers(criteria, towns, [&]() -> std::unique_ptr<RangeRowSink> {
        if (output.countOnly) {
            return std::make_unique<CountOnlyRangeSink>();
        }
        return std::make_unique<FormattedRangeSink>(rows.format, rows.codePage, rows.separator);
    });
    ParallelScanOptions options;
    options.threads = threads;
    if (const char* rangeSize = std::getenv("QUORVALE_FIND_RANGE_SIZE")) {
        options.rangeSize = std::strtoull(rangeSize, nullptr, 10);
    }
    output.out.write(output.buffer);
    output.buffer.clear();
    const ParallelScanResult result =
        runParallelScan(path, workers, [&](std::string_view bytes) { return output.out.write(bytes); }, options);
    ScanOutcome outcome;
    outcome.opened = result.opened;
    outcome.openError = result.openError;
    outcome.readError = result.readError;
    outcome.changed = result.changed;
    outcome.skipped = result.skippedRecords;
    outcome.matches = workers.matchCount();
    return outcome;
}

int search(const SearchCriteria& criteria, const std::string& subscriberPath, Tables& tables, bool tablesRead,
           const SearchOutput& output, const RangeFormat& rows, unsigned threads) {
    const ScanOutcome scan = threads > 1
                                 ? scanOnThreads(subscriberPath, criteria, *tables.towns, output, rows, threads)
                                 : scanInOnePass(subscriberPath, criteria, *tables.towns, output);
    if (!scan.opened) {
        printError("cannot open " + subscriberPath + ": " + describeError(scan.openError));
        return exitTrouble;
    }
    // A count of part of the file would be wrong: none is printed then.
    if (output.countOnly && scan.readError == 0 && !scan.changed) {
        output.out.write(std::to_string(scan.matches) + "\n");
    }
    const bool subscribersRead = reportReading(subscriberPath, true, 0, scan.readError, scan.skipped, "record");
    if (scan.changed) {
        reportChanged(subscriberPath);
    }
    return finishWithStatus(output.out, scan.matches > 0, subscribersRead && tablesRead && !scan.changed);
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
        return listPickerEntries(options, settings, dataDirectory, *codePage, format, out);
    }

    SearchFormValues form;
    std::string separator;
    if (!encodeTexts(options, settings, *codePage, form, separator)) {
        return exitTrouble;
    }
    const unsigned threads = options.threads.value_or(defaultThreadCount());
    if (options.queriesFile) {
        return runQueries(
            {*options.queriesFile, settings, dataDirectory, subscriberPath, *codePage, format, separator, options.count,
             threads},
            out);
    }
    // The count needs no names, so it does without the town and street files
    // unless a town or a street is given by its name.
    const bool namesGiven = (options.town && !isDecimal(*options.town)) ||
                            (options.street && !isDecimal(*options.street));
    Tables tables(*codePage);
    const bool tablesRead = (options.count && !namesGiven) ||
                            loadTables(settings, dataDirectory, true, tables);
    if (options.town) {
        const TownChoice town = chooseTown(*options.town, tables.offers);
        if (!town.fault.empty()) {
            printError(town.fault);
            return exitTrouble;
        }
        form.townNumber = town.number;
        if (options.street) {
            std::string fault;
            const std::optional<int> street = chooseStreet(*options.street, town.number, *tables.towns, *codePage,
                                                           fault);
            if (!street) {
                printError(fault);
                return exitTrouble;
            }
            form.streetPosition = *street + 1;
        }
    }
    SearchCriteria criteria;
    if (!collectCriteria(form, criteria)) {
        std::fprintf(stderr, "%s\n", std::string(noCriterionMessage).c_str());
        return exitTrouble;
    }
    std::string buffer;
    const std::unique_ptr<FormattedRowSink> sink = makeRowSink(format, buffer, *codePage, separator);
    if (!options.count) {
        sink->appendHeader();
    }
    return search(criteria, subscriberPath, tables, tablesRead, {options.count, *sink, buffer, out},
                  {format, *codePage, separator}, threads);
}

}  // namespace
}  // namespace quorvale

int main(int argc, char** argv) {
    // A reader that closes the pipe early shows up as EPIPE on write.
    std::signal(SIGPIPE, SIG_IGN);
    return quorvale::run(argc, argv);
}
