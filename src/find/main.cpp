// quorvale-find: one search of the subscriber file from the command line, or
// with --queries many in one pass (find/Queries.h).
// Matching rows go to standard output in the chosen format (FindOptions.h has
// the command line, export/RowFormats.h the formats); with --count only their
// number; with --list-towns or --list-streets the pickers' offers. The exit
// status is grep's: 0 rows found, 1 none, 2 for every error.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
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

// Reads the file through the search's blocks, touching every byte and
// examining nothing: the floor under every search of the same file.
int readOnlyPass(const std::string& path, ExportFile& out) {
    RecordBlocks blocks(LineBlockReader::defaultWindowSize, FileAccess::mapped);
    if (!blocks.open(path)) {
        printError("cannot open " + path + ": " + describeError(blocks.openError()));
        return exitTrouble;
    }
    std::uint64_t total = 0;
    std::uint64_t touched = 0;
    while (blocks.hasMore()) {
        total += blocks.next();
        const char* bytes = blocks.text();
        const std::size_t length = blocks.length();
        std::size_t i = 0;
        for (; i + sizeof touched <= length; i += sizeof touched) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, sizeof word);
            touched |= word;
        }
        for (; i < length; ++i) {
            touched |= static_cast<unsigned char>(bytes[i]);
        }
        blocks.consume(blocks.length());
    }
    const int readError = blocks.readError();
    blocks.close();
    if (readError != 0) {
        printError("error reading " + path + ": " + describeError(readError));
        return exitTrouble;
    }
    // The bytes are used, so that the loop that touches them stays.
    asm volatile("" : : "r"(touched));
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
    readSettingsFile(location.file, settings);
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

ScanOutcome scanInOnePass(const std::string& path, const SearchCriteria& criteria, const TownTable& towns,
                          bool countOnly, FormattedRowSink& format, std::string& buffer, ExportFile& out) {
    WritingRowSink writer(format, buffer, out);
    CountOnlySink countSink;
    BatchHost host(out);
    SubscriberScan scan(criteria, towns, countOnly ? static_cast<RowSink&>(countSink) : writer);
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

// Rows in the chosen format, into the buffer of their range.
class FormattingRangeSink : public RangeRowSink {
public:
    explicit FormattingRangeSink(const std::function<std::unique_ptr<FormattedRowSink>(std::string&)>& make)
        : format_(make(formatted_)) {}
    void appendRow(const ResultRow& row) override {
        format_->appendRow(row);
        out().append(formatted_);
        formatted_.clear();
    }

private:
    std::string formatted_;
    std::unique_ptr<FormattedRowSink> format_;
};

class CountOnlyRangeSink : public RangeRowSink {
public:
    void appendRow(const ResultRow&) override {}
    bool wantsRows() const override { return false; }
};

ScanOutcome scanOnThreads(const std::string& path, const SearchCriteria& criteria, const TownTable& towns,
                          bool countOnly, const std::function<std::unique_ptr<FormattedRowSink>(std::string&)>& make,
                          unsigned threads, ExportFile& out) {
    SearchRangeWorkers workers(criteria, towns, [&]() -> std::unique_ptr<RangeRowSink> {
        if (countOnly) {
            return std::make_unique<CountOnlyRangeSink>();
        }
        return std::make_unique<FormattingRangeSink>(make);
    });
    ParallelScanOptions options;
    options.threads = threads;
    const ParallelScanResult result =
        runParallelScan(path, workers, [&](std::string_view bytes) { return out.write(bytes); }, options);
    ScanOutcome outcome;
    outcome.opened = result.opened;
    outcome.openError = result.openError;
    outcome.readError = result.readError;
    outcome.changed = result.changed;
    outcome.skipped = result.skippedRecords;
    outcome.matches = workers.matchCount();
    return outcome;
}

int search(const SearchCriteria& criteria, const std::string& subscriberPath, bool countOnly, unsigned threads,
           Tables& tables, bool tablesRead, const std::function<std::unique_ptr<FormattedRowSink>(std::string&)>& make,
           ExportFile& out) {
    std::string buffer;
    const std::unique_ptr<FormattedRowSink> format = make(buffer);
    if (!countOnly) {
        format->appendHeader();
        out.write(buffer);
        buffer.clear();
    }
    const ScanOutcome scan =
        threads > 1 ? scanOnThreads(subscriberPath, criteria, *tables.towns, countOnly, make, threads, out)
                    : scanInOnePass(subscriberPath, criteria, *tables.towns, countOnly, *format, buffer, out);
    if (!scan.opened) {
        printError("cannot open " + subscriberPath + ": " + describeError(scan.openError));
        return exitTrouble;
    }

    // A count of part of the file would be wrong: none is printed then.
    if (countOnly && scan.readError == 0 && !scan.changed) {
        out.write(std::to_string(scan.matches) + "\n");
    }
    const bool subscribersRead = reportReading(subscriberPath, true, 0, scan.readError, scan.skipped, "record");
    if (scan.changed) {
        reportChanged(subscriberPath);
    }
    return finishWithStatus(out, scan.matches > 0, subscribersRead && tablesRead && !scan.changed);
}

// Threads that pay off: measured on a 15-core machine, the searches of the
// benchmark stop getting faster at about 8, where the memory bus is busy.
constexpr unsigned mostUsefulThreads = 8;
constexpr unsigned highestThreadCount = 256;

unsigned defaultThreadCount() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1u, mostUsefulThreads);
}

// --threads, or the default; nothing when the value is not a count.
std::optional<unsigned> takeThreads(const FindOptions& options) {
    if (!options.threads) {
        return defaultThreadCount();
    }
    const std::optional<int> count = parseNonNegative(*options.threads, static_cast<int>(highestThreadCount));
    if (!count || *count == 0) {
        return std::nullopt;
    }
    return static_cast<unsigned>(*count);
}

int run(int argc, char** argv) {
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (!commandLine.options) {
        return usageError(commandLine.fault);
    }
    const FindOptions& options = *commandLine.options;
    const std::optional<unsigned> threads = takeThreads(options);
    if (!threads) {
        return usageError("--threads takes a count from 1 to " + std::to_string(highestThreadCount));
    }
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
    if (options.queriesFile) {
        return runQueries({*options.queriesFile, settings, dataDirectory, subscriberPath, *codePage, format, separator,
                           options.count, *threads},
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
    const auto makeSink = [&](std::string& into) { return makeRowSink(format, into, *codePage, separator); };
    return search(criteria, subscriberPath, options.count, *threads, tables, tablesRead, makeSink, out);
}

}  // namespace
}  // namespace quorvale

int main(int argc, char** argv) {
    // A reader that closes the pipe early shows up as EPIPE on write.
    std::signal(SIGPIPE, SIG_IGN);
    return quorvale::run(argc, argv);
}
