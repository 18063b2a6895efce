// quorvale-find: one search of the subscriber file from the command line.
// Matching rows go to standard output as the lines of a saved search; with
// --count only their number. Exit status: 0 when the scan ran (rows found or
// not, or the reader of the output went away), 1 when a file could not be
// read or the output could not be written, 2 for a wrong command line.
// --queries FILE runs many searches in one pass (find/Queries.h), with grep's
// exit statuses.

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>

#include "config/AppSettings.h"
#include "config/CodePage.h"
#include "config/DecimalText.h"
#include "config/ProgramDirectory.h"
#include "find/FindSupport.h"
#include "find/Queries.h"
#include "directory/LineBlockReader.h"
#include "directory/TownTable.h"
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

enum ExitStatus : int { exitSuccess = 0, exitFailure = 1, exitUsage = 2 };

constexpr std::string_view usageLine =
    "usage: quorvale-find [--config FILE] [--area CODE] [--number NUMBER] [--town NUMBER] [--street INDEX] "
    "[--postal CODE] [--surname NAME] [--queries FILE] [--count] [--threads N]\n";

constexpr std::string_view helpText =
    "\n"
    "Searches the subscriber file and writes every matching row as a line of a\n"
    "saved search: the six cells joined by the configured file separator, each\n"
    "line ended by CR LF, in the data files' code page.\n"
    "\n"
    "  --config FILE     settings from FILE instead of config.xml beside the\n"
    "                    program; data files that the settings do not name are\n"
    "                    looked for in FILE's folder\n"
    "  --area CODE       area code (the part of the phone number before \"-\")\n"
    "  --number NUMBER   subscriber number (the part after the first \"-\")\n"
    "  --town NUMBER     town number, 1 to 4999\n"
    "  --street INDEX    street index within the town given by --town, from 0\n"
    "  --postal CODE     postal code\n"
    "  --surname NAME    surname, ignoring the case of the letters A to Z\n"
    "  --queries FILE    many searches in one pass: FILE (- for standard input)\n"
    "                    is UTF-8 text, tab-separated; its first line names\n"
    "                    the columns it uses (area, number, town, street,\n"
    "                    postal, surname), every further line is one search;\n"
    "                    each row is written after the number of its search\n"
    "                    and the separator. Exit status: 0 when a search\n"
    "                    found a row, 1 when none did, 2 for errors\n"
    "  --count           print only the number of matching records (with\n"
    "                    --queries: per search, its number, a tab, its count)\n"
    "  --threads N       examine the file on N threads (default: one per core,\n"
    "                    at most 8); the output is the same for every N\n"
    "  --read-only-pass  read the subscriber file through the search's window\n"
    "                    without examining it and print the bytes read (a\n"
    "                    measuring aid; takes no search option)\n"
    "  --help            print this text\n"
    "\n"
    "Texts are given in UTF-8. At least one search option is needed.\n"
    "A data file that cannot be read, and lines or records too long to be\n"
    "read, are reported on standard error; the rows found are written all\n"
    "the same. A subscriber file that changes during the search is reported\n"
    "too; the rows written until then are whole rows of it.\n"
    "Exit status: 0 when the search ran (also when the reader of the output\n"
    "closed it early), 1 when a file could not be read or the output could\n"
    "not be written, 2 for a wrong command line.\n";

struct Options {
    std::optional<std::string> configFile;
    std::optional<std::string> areaCode;
    std::optional<std::string> number;
    std::optional<std::string> town;
    std::optional<std::string> street;
    std::optional<std::string> postalCode;
    std::optional<std::string> surname;
    std::optional<std::string> queriesFile;
    std::optional<std::string> threads;
    bool count = false;
    bool readOnlyPass = false;
    bool help = false;
};

struct ValueOption {
    std::string_view flag;
    std::optional<std::string> Options::*value;
};

constexpr std::array<ValueOption, 9> valueOptions{{
    {"--config", &Options::configFile},
    {"--area", &Options::areaCode},
    {"--number", &Options::number},
    {"--town", &Options::town},
    {"--street", &Options::street},
    {"--postal", &Options::postalCode},
    {"--surname", &Options::surname},
    {"--queries", &Options::queriesFile},
    {"--threads", &Options::threads},
}};

int usageError(std::string_view problem) {
    printError(problem);
    std::fputs(std::string(usageLine).c_str(), stderr);
    return exitUsage;
}

// Parses the arguments into `options`; an empty result means success,
// otherwise it holds what was wrong.
std::optional<std::string> parseArguments(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--count") {
            options.count = true;
            continue;
        }
        if (argument == "--read-only-pass") {
            options.readOnlyPass = true;
            continue;
        }
        if (argument == "--help") {
            options.help = true;
            continue;
        }
        const ValueOption* match = nullptr;
        for (const ValueOption& option : valueOptions) {
            if (option.flag == argument) {
                match = &option;
            }
        }
        if (match == nullptr) {
            return "unknown option " + std::string(argument);
        }
        if (i + 1 >= argc) {
            return std::string(argument) + " needs a value";
        }
        options.*(match->value) = argv[++i];
    }
    return std::nullopt;
}

// Writes each row as a line of a saved search.
class LineSink : public RowSink {
public:
    LineSink(ExportFile& out, std::string_view separator) : out_(out), separator_(separator) {}
    void appendRow(const ResultRow& row) override { out_.writeLine(row.cells, separator_); }

private:
    ExportFile& out_;
    std::string_view separator_;
};

class CountOnlySink : public RowSink {
public:
    void appendRow(const ResultRow&) override {}
    bool wantsRows() const override { return false; }
};

int writeAndFinish(ExportFile& out, std::string_view text) {
    out.write(text);
    return finishOutput(out) == OutputEnd::failed ? exitFailure : exitSuccess;
}

// Reads the file through the search's blocks, touching every byte and
// examining nothing: the floor under every search of the same file.
int readOnlyPass(const std::string& path, ExportFile& out) {
    RecordBlocks blocks(LineBlockReader::defaultWindowSize, FileAccess::mapped);
    if (!blocks.open(path)) {
        printError("cannot open " + path + ": " + describeError(blocks.openError()));
        return exitFailure;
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
        return exitFailure;
    }
    // The bytes are used, so that the loop that touches them stays.
    asm volatile("" : : "r"(touched));
    return writeAndFinish(out, std::to_string(total) + "\n");
}

// The criteria given as options, by position in criterionRules.
CriterionTexts criterionTexts(const Options& options) {
    CriterionTexts texts;
    for (const ValueOption& option : valueOptions) {
        if (const auto criterion = criterionNamed(option.flag.substr(2))) {
            texts[*criterion] = options.*(option.value);
        }
    }
    return texts;
}

// Reads the settings; false, with the reason reported, when they cannot be had.
bool takeSettings(const Options& options, const char* argv0, AppSettings& settings, std::string& programDirectory) {
    if (!options.configFile) {
        programDirectory = executableDirectory(argv0);
        readSettings(programDirectory, settings);
        return true;
    }
    const std::string& configFile = *options.configFile;
    // Named explicitly, a missing file is a mistake, not an empty configuration.
    if (::access(configFile.c_str(), R_OK) != 0) {
        printError("cannot read " + configFile + ": " + describeError(errno));
        return false;
    }
    readSettingsFile(configFile, settings);
    programDirectory = std::filesystem::path(configFile).parent_path().string();
    if (programDirectory.empty()) {
        programDirectory = ".";
    }
    return true;
}

// The criterion texts and the separator in the data code page; false, with
// the reason reported, when one of them cannot be written in it.
bool encodeTexts(const Options& options, const AppSettings& settings, SearchFormValues& form,
                 std::string& separator) {
    const std::optional<CodePage> codePage = CodePage::named(dataCodepageName(settings));
    if (!codePage) {
        printError("unknown code page " + std::string(dataCodepageName(settings)));
        return false;
    }
    if (const auto problem = encodeCriterionTexts(criterionTexts(options), *codePage, "--", form)) {
        printError(*problem);
        return false;
    }
    if (!codePage->fromUtf8(settings.fileSeparator, separator)) {
        printError("the file separator cannot be written in the code page " + codePage->name());
        return false;
    }
    return true;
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
                          std::string_view separator, bool countOnly, ExportFile& out) {
    LineSink lineSink(out, separator);
    CountOnlySink countSink;
    BatchHost host(out);
    SubscriberScan scan(criteria, towns, countOnly ? static_cast<RowSink&>(countSink) : lineSink);
    ScanOutcome outcome;
    outcome.opened = scan.open(path);
    outcome.openError = scan.openError();
    while (scan.runPass(host)) {
    }
    outcome.readError = scan.readError();
    outcome.changed = scan.fileChanged();
    outcome.skipped = scan.skippedRecords();
    outcome.matches = scan.matchCount();
    return outcome;
}

// Rows as saved-search lines, into the buffer of their range.
class LineBufferSink : public RangeRowSink {
public:
    explicit LineBufferSink(std::string_view separator) : separator_(separator) {}
    void appendRow(const ResultRow& row) override { appendExportLine(out(), row.cells, separator_, fileLineEnd); }

private:
    std::string_view separator_;
};

class CountOnlyRangeSink : public RangeRowSink {
public:
    void appendRow(const ResultRow&) override {}
    bool wantsRows() const override { return false; }
};

ScanOutcome scanOnThreads(const std::string& path, const SearchCriteria& criteria, const TownTable& towns,
                          std::string_view separator, bool countOnly, unsigned threads, ExportFile& out) {
    SearchRangeWorkers workers(criteria, towns, [&]() -> std::unique_ptr<RangeRowSink> {
        if (countOnly) {
            return std::make_unique<CountOnlyRangeSink>();
        }
        return std::make_unique<LineBufferSink>(separator);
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

int search(const SearchCriteria& criteria, const AppSettings& settings, const std::string& programDirectory,
           const std::string& subscriberPath, std::string_view separator, bool countOnly, unsigned threads,
           ExportFile& out) {
    // The count needs no names, so it does without the town and street files.
    auto towns = std::make_unique<TownTable>();
    const bool tablesRead = countOnly || loadTables(settings, programDirectory, *towns);

    const ScanOutcome scan =
        threads > 1 ? scanOnThreads(subscriberPath, criteria, *towns, separator, countOnly, threads, out)
                    : scanInOnePass(subscriberPath, criteria, *towns, separator, countOnly, out);
    if (!scan.opened) {
        printError("cannot open " + subscriberPath + ": " + describeError(scan.openError));
        return exitFailure;
    }

    // A count of part of the file would be wrong: none is printed then.
    if (countOnly && scan.readError == 0 && !scan.changed) {
        out.write(std::to_string(scan.matches) + "\n");
    }
    switch (finishOutput(out)) {
    case OutputEnd::failed:
        return exitFailure;
    case OutputEnd::readerGone:
        return exitSuccess;
    case OutputEnd::written:
        break;
    }
    const bool subscribersRead = reportReading(subscriberPath, true, 0, scan.readError, scan.skipped, "record");
    if (scan.changed) {
        reportChanged(subscriberPath);
    }
    return subscribersRead && tablesRead && !scan.changed ? exitSuccess : exitFailure;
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
std::optional<unsigned> takeThreads(const Options& options) {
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
    Options options;
    if (const auto problem = parseArguments(argc, argv, options)) {
        return usageError(*problem);
    }
    if (options.help) {
        std::fputs(std::string(usageLine).c_str(), stdout);
        std::fputs(std::string(helpText).c_str(), stdout);
        return std::fflush(stdout) == 0 ? exitSuccess : exitFailure;
    }
    SearchFormValues form;
    if (const auto problem = takeTownAndStreet(criterionTexts(options), "--", form)) {
        return usageError(*problem);
    }
    const std::optional<unsigned> threads = takeThreads(options);
    if (!threads) {
        return usageError("--threads takes a count from 1 to " + std::to_string(highestThreadCount));
    }
    const bool anySearchOption =
        options.areaCode || options.number || options.town || options.postalCode || options.surname;
    if (options.readOnlyPass && (anySearchOption || options.count)) {
        return usageError("--read-only-pass takes no search option and no --count");
    }
    if (options.queriesFile && (anySearchOption || options.readOnlyPass)) {
        return usageError("--queries takes no other search option");
    }

    AppSettings settings;
    std::string programDirectory;
    if (!takeSettings(options, argv[0], settings, programDirectory)) {
        // A bulk search keeps exit status 1 for "nothing found".
        return options.queriesFile ? int{queriesError} : int{exitFailure};
    }
    const std::string subscriberPath = subscriberFilePath(settings, programDirectory);
    ExportFile out;
    out.adopt(STDOUT_FILENO);
    if (options.readOnlyPass) {
        return readOnlyPass(subscriberPath, out);
    }

    std::string separator;
    if (!encodeTexts(options, settings, form, separator)) {
        return exitUsage;
    }
    if (options.queriesFile) {
        return runQueries(
            {*options.queriesFile, settings, programDirectory, subscriberPath, separator, options.count, *threads}, out);
    }
    SearchCriteria criteria;
    if (!collectCriteria(form, criteria)) {
        std::fprintf(stderr, "%s\n", std::string(noCriterionMessage).c_str());
        return exitUsage;
    }
    return search(criteria, settings, programDirectory, subscriberPath, separator, options.count, *threads, out);
}

}  // namespace
}  // namespace quorvale

int main(int argc, char** argv) {
    // A reader that closes the pipe early shows up as EPIPE on write.
    std::signal(SIGPIPE, SIG_IGN);
    return quorvale::run(argc, argv);
}
