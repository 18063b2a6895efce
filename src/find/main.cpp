// quorvale-find: one search of the subscriber file from the command line.
// Matching rows go to standard output as the lines of a saved search; with
// --count only their number. Exit status: 0 when the scan ran (rows found or
// not, or the reader of the output went away), 1 when a file could not be
// read or the output could not be written, 2 for a wrong command line.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "config/AppSettings.h"
#include "config/CodePage.h"
#include "config/ProgramDirectory.h"
#include "config/SettingsLocation.h"
#include "directory/LineBlockReader.h"
#include "directory/TownTable.h"
#include "export/ExportLine.h"
#include "search/SearchCriteria.h"
#include "search/SubscriberRecord.h"
#include "search/SubscriberScan.h"

namespace quorvale {
namespace {

enum ExitStatus : int { exitSuccess = 0, exitFailure = 1, exitUsage = 2 };

constexpr std::string_view usageLine =
    "usage: quorvale-find [--config FILE] [--area CODE] [--number NUMBER] [--town NUMBER] [--street INDEX] "
    "[--postal CODE] [--surname NAME] [--count]\n";

constexpr std::string_view helpText =
    "\n"
    "Searches the subscriber file and writes every matching row as a line of a\n"
    "saved search: the six cells joined by the configured file separator, each\n"
    "line ended by CR LF, in the data files' code page.\n"
    "\n"
    "  --config FILE     settings from FILE instead of the user's or the\n"
    "                    program's config.xml\n"
    "  --area CODE       area code (the part of the phone number before \"-\")\n"
    "  --number NUMBER   subscriber number (the part after the first \"-\")\n"
    "  --town NUMBER     town number, 1 to 4999\n"
    "  --street INDEX    street index within the town given by --town, from 0\n"
    "  --postal CODE     postal code\n"
    "  --surname NAME    surname, ignoring the case of the letters A to Z\n"
    "  --count           print only the number of matching records\n"
    "  --read-only-pass  read the subscriber file through the search's window\n"
    "                    without examining it and print the bytes read (a\n"
    "                    measuring aid; takes no search option)\n"
    "  --help            print this text\n"
    "\n"
    "Texts are given in UTF-8. At least one search option is needed.\n"
    "A data file that cannot be read, and lines or records too long to be\n"
    "read, are reported on standard error; the rows found are written all\n"
    "the same.\n"
    "Exit status: 0 when the search ran (also when the reader of the output\n"
    "closed it early), 1 when a file could not be read or the output could\n"
    "not be written, 2 for a wrong command line.\n";

constexpr int highestTownNumber = townTableSize - 1;

struct Options {
    std::optional<std::string> configFile;
    std::optional<std::string> areaCode;
    std::optional<std::string> number;
    std::optional<std::string> town;
    std::optional<std::string> street;
    std::optional<std::string> postalCode;
    std::optional<std::string> surname;
    bool count = false;
    bool readOnlyPass = false;
    bool help = false;
};

struct ValueOption {
    std::string_view flag;
    std::optional<std::string> Options::*value;
};

constexpr std::array<ValueOption, 7> valueOptions{{
    {"--config", &Options::configFile},
    {"--area", &Options::areaCode},
    {"--number", &Options::number},
    {"--town", &Options::town},
    {"--street", &Options::street},
    {"--postal", &Options::postalCode},
    {"--surname", &Options::surname},
}};

void printError(std::string_view message) {
    std::fprintf(stderr, "quorvale-find: %.*s\n", static_cast<int>(message.size()), message.data());
}

int usageError(std::string_view problem) {
    printError(problem);
    std::fputs(std::string(usageLine).c_str(), stderr);
    return exitUsage;
}

std::string describeError(int error) { return std::strerror(error); }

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

// A decimal integer of digits only, from 0 to `highest`.
std::optional<int> parseNonNegative(std::string_view text, int highest) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > highest) {
        return std::nullopt;
    }
    return value;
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

// Goes on until the output fails: nothing written after that could arrive.
class BatchHost : public ScanHost {
public:
    explicit BatchHost(const ExportFile& out) : out_(out) {}
    HostAnswer betweenBlocks(const ScanProgress&) override {
        return out_.error() == 0 ? HostAnswer::goOn : HostAnswer::stopNow;
    }

private:
    const ExportFile& out_;
};

enum class OutputEnd { written, readerGone, failed };

// Flushes and closes standard output. A reader that went away (EPIPE) ends
// the run quietly; any other failure is reported.
OutputEnd finishOutput(ExportFile& out) {
    if (out.close()) {
        return OutputEnd::written;
    }
    if (out.error() == EPIPE) {
        return OutputEnd::readerGone;
    }
    printError("cannot write the output: " + describeError(out.error()));
    return OutputEnd::failed;
}

int writeAndFinish(ExportFile& out, std::string_view text) {
    out.write(text);
    return finishOutput(out) == OutputEnd::failed ? exitFailure : exitSuccess;
}

// Reads the file through the search's window and does nothing with its bytes:
// the floor under every search of the same file.
int readOnlyPass(const std::string& path, ExportFile& out) {
    LineBlockReader reader;
    if (!reader.open(path)) {
        printError("cannot open " + path + ": " + describeError(reader.openError()));
        return exitFailure;
    }
    std::uint64_t total = 0;
    while (reader.hasMore()) {
        total += reader.readBlock();
        if (reader.atEnd()) {
            break;
        }
        reader.consume(reader.blockLength());
    }
    const int readError = reader.readError();
    reader.close();
    if (readError != 0) {
        printError("error reading " + path + ": " + describeError(readError));
        return exitFailure;
    }
    return writeAndFinish(out, std::to_string(total) + "\n");
}

// The town and the street index into `form`; an empty result means success.
std::optional<std::string> takeTownAndStreet(const Options& options, SearchFormValues& form) {
    if (options.town) {
        const std::optional<int> town = parseNonNegative(*options.town, highestTownNumber);
        if (!town || *town == 0) {
            return "--town takes a town number from 1 to " + std::to_string(highestTownNumber);
        }
        form.townNumber = *town;
    }
    if (options.street) {
        if (!options.town) {
            return "--street needs --town";
        }
        const std::optional<int> index = parseNonNegative(*options.street, std::numeric_limits<int>::max() - 1);
        if (!index) {
            return "--street takes a street index of 0 or more";
        }
        form.streetPosition = *index + 1;
    }
    return std::nullopt;
}

// Reads the settings (--config FILE, the user's, the program directory's);
// false, with the reason reported, when they cannot be had.
bool takeSettings(const Options& options, const char* argv0, AppSettings& settings, std::string& dataDirectory) {
    const SettingsLocation location =
        locateSettings(options.configFile, executableDirectory(argv0), SettingsEnvironment::fromProcess());
    if (location.readError != 0) {
        printError("cannot read " + location.file + ": " + describeError(location.readError));
        return false;
    }
    // Settings that are there but cannot be decoded would send the search to
    // the default files: a mistake to mend, not an empty configuration.
    if (const std::string problem = readSettingsFile(location.file, settings); !problem.empty()) {
        printError(problem);
        return false;
    }
    dataDirectory = location.dataDirectory;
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
    struct CriterionText {
        std::string_view flag;
        const std::optional<std::string>& given;
        std::string& target;
    };
    const std::array<CriterionText, 4> texts{{
        {"--surname", options.surname, form.surname},
        {"--postal", options.postalCode, form.postalCode},
        {"--area", options.areaCode, form.areaCode},
        {"--number", options.number, form.number},
    }};
    for (const CriterionText& text : texts) {
        if (text.given && !codePage->fromUtf8(*text.given, text.target)) {
            printError(std::string(text.flag) + ": the value cannot be written in the code page " +
                       codePage->name());
            return false;
        }
    }
    if (!codePage->fromUtf8(settings.fileSeparator, separator)) {
        printError("the file separator cannot be written in the code page " + codePage->name());
        return false;
    }
    return true;
}

// Says what became of reading a data file: false, with the reason, when it
// could not be opened or read to its end. Lines or records too long for the
// window are lost to the search, so they are reported too, but the rest of
// the file was read.
bool reportReading(const std::string& path, bool opened, int openError, int readError, std::uint64_t skipped,
                   std::string_view skippedWhat) {
    // skippedWhat is singular: "line" or "record".
    if (!opened) {
        printError("cannot open " + path + ": " + describeError(openError));
        return false;
    }
    if (skipped != 0) {
        const std::string what = std::string(skippedWhat) + (skipped == 1 ? "" : "s");
        printError(path + ": " + std::to_string(skipped) + " " + what + " longer than " +
                   std::to_string(LineBlockReader::defaultWindowSize) + " bytes skipped");
    }
    if (readError != 0) {
        printError("error reading " + path + ": " + describeError(readError));
        return false;
    }
    return true;
}

// Fills the town table from the town and street files; false when one of them
// could not be read whole. What could be read is kept either way.
bool loadTables(const AppSettings& settings, const std::string& programDirectory, TownTable& towns) {
    TownPicker townPicker;
    StreetPicker streetPicker;
    const std::string townPath = townFilePath(settings, programDirectory);
    const std::string streetPath = streetFilePath(settings, programDirectory);
    LineBlockReader townReader;
    const bool townsOpened = loadTowns(townReader, townPath, towns, townPicker);
    const bool townsRead = reportReading(townPath, townsOpened, townReader.openError(), townReader.readError(),
                                         townReader.skippedLines(), "line");
    LineBlockReader streetReader;
    const bool streetsOpened = loadStreets(streetReader, streetPath, towns, streetPicker);
    const bool streetsRead = reportReading(streetPath, streetsOpened, streetReader.openError(),
                                           streetReader.readError(), streetReader.skippedLines(), "line");
    return townsRead && streetsRead;
}

int search(const SearchCriteria& criteria, const AppSettings& settings, const std::string& programDirectory,
           const std::string& subscriberPath, std::string_view separator, bool countOnly, ExportFile& out) {
    // The count needs no names, so it does without the town and street files.
    auto towns = std::make_unique<TownTable>();
    const bool tablesRead = countOnly || loadTables(settings, programDirectory, *towns);

    LineSink lineSink(out, separator);
    CountOnlySink countSink;
    BatchHost host(out);
    SubscriberScan scan(criteria, *towns, countOnly ? static_cast<RowSink&>(countSink) : lineSink);
    if (!scan.open(subscriberPath)) {
        printError("cannot open " + subscriberPath + ": " + describeError(scan.openError()));
        return exitFailure;
    }
    while (scan.runPass(host)) {
    }
    const int readError = scan.readError();

    // A count of part of the file would be wrong: none is printed then.
    if (countOnly && readError == 0) {
        out.write(std::to_string(scan.matchCount()) + "\n");
    }
    switch (finishOutput(out)) {
    case OutputEnd::failed:
        return exitFailure;
    case OutputEnd::readerGone:
        return exitSuccess;
    case OutputEnd::written:
        break;
    }
    const bool subscribersRead =
        reportReading(subscriberPath, true, 0, readError, scan.skippedRecords(), "record");
    return subscribersRead && tablesRead ? exitSuccess : exitFailure;
}

int run(int argc, char** argv) {
    Options options;
    if (const auto problem = parseArguments(argc, argv, options)) {
        return usageError(*problem);
    }
    if (options.help) {
        std::fputs(std::string(usageLine).c_str(), stdout);
        std::fputs(std::string(helpText).c_str(), stdout);
        std::fputs(std::string(settingsOrderHelp).c_str(), stdout);
        return std::fflush(stdout) == 0 ? exitSuccess : exitFailure;
    }
    SearchFormValues form;
    if (const auto problem = takeTownAndStreet(options, form)) {
        return usageError(*problem);
    }
    const bool anySearchOption =
        options.areaCode || options.number || options.town || options.postalCode || options.surname;
    if (options.readOnlyPass && (anySearchOption || options.count)) {
        return usageError("--read-only-pass takes no search option and no --count");
    }

    AppSettings settings;
    std::string programDirectory;
    if (!takeSettings(options, argv[0], settings, programDirectory)) {
        return exitFailure;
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
    SearchCriteria criteria;
    if (!collectCriteria(form, criteria)) {
        std::fprintf(stderr, "%s\n", std::string(noCriterionMessage).c_str());
        return exitUsage;
    }
    return search(criteria, settings, programDirectory, subscriberPath, separator, options.count, out);
}

}  // namespace
}  // namespace quorvale

int main(int argc, char** argv) {
    // A reader that closes the pipe early shows up as EPIPE on write.
    std::signal(SIGPIPE, SIG_IGN);
    return quorvale::run(argc, argv);
}
