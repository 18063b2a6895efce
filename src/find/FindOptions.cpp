#include "find/FindOptions.h"

#include <algorithm>
#include <array>
#include <getopt.h>
#include <string>
#include <vector>

#include "base/ResultCells.h"
#include "config/SettingsLocation.h"

#ifndef QUORVALE_VERSION
#error "QUORVALE_VERSION must be defined by the build"
#endif

namespace quorvale {

namespace {

constexpr std::string_view usage =
    "usage: quorvale-find [OPTION]... (--area CODE | --number NUMBER | --town TOWN | --street STREET |\n"
    "                     --postal CODE | --surname NAME)...\n"
    "       quorvale-find [OPTION]... --queries FILE\n"
    "       quorvale-find [--config FILE] [--format FORMAT] (--list-towns | --list-streets TOWN)\n";

constexpr std::string_view help =
    "\n"
    "Searches the subscriber file and writes every matching row. The criteria\n"
    "are combined: a row meets all of them.\n"
    "\n"
    "Search:\n"
    "  --area CODE         area code (the part of the phone number before \"-\")\n"
    "  --number NUMBER     subscriber number (the part after the first \"-\")\n"
    "  --town TOWN         a town number (1 to 4999) or a town's name as the\n"
    "                      window's town picker shows it, ignoring case\n"
    "  --street STREET     a street index (from 0) or a street's name within\n"
    "                      the town of --town, ignoring case\n"
    "  --postal CODE       postal code\n"
    "  --surname NAME      surname, ignoring the case of the letters A to Z\n"
    "  --queries FILE      many searches in one pass: FILE (- for standard\n"
    "                      input) is UTF-8 text, tab-separated; its first line\n"
    "                      names the columns it uses (area, number, town,\n"
    "                      street, postal, surname; the town and the street by\n"
    "                      number and index), every further line is one search.\n"
    "                      Each row is written after the number of its search\n"
    "                      (text and saved: the number and the separator; the\n"
    "                      others: a first column query)\n"
    "\n"
    "Output:\n"
    "  --format FORMAT     how the rows are written:\n";

// Behind the formats, whose texts are the table of namedRowFormats: the
// columns, as resultColumns names them.
constexpr std::string_view helpAfterColumns = ". Every cell is cut to 255 bytes, as the window's exports cut it.";

constexpr std::string_view helpAfterFormats =
    "  -o, --output FILE   write to FILE instead of standard output: to a\n"
    "                      temporary file beside it, renamed over FILE when the\n"
    "                      run succeeds (FILE stays as it was when it fails);\n"
    "                      never one of the data files or the settings file\n"
    "  --count             print only the number of matching records (with\n"
    "                      --queries: per search, its number, a tab, its count)\n"
    "  --list-towns        print the towns the town picker offers, in its order,\n"
    "                      as NUMBER<TAB>NAME (text, saved) or in the columns\n"
    "                      number and name (tsv, csv, jsonl, xlsx)\n"
    "  --list-streets TOWN print the streets of TOWN as INDEX<TAB>NAME, or in\n"
    "                      the columns index and name\n"
    "  --threads N         examine the subscriber file on N threads (1 to 256;\n"
    "                      default: one per core, at most 8); the output is the\n"
    "                      same for every N, and 1 reads the file in one pass\n"
    "\n"
    "Other:\n"
    "  --config FILE       settings from FILE instead of the user's or the\n"
    "                      program's config.xml\n"
    "  --read-only-pass    read the subscriber file through the search's blocks,\n"
    "                      looking at every byte without examining a record,\n"
    "                      and print the bytes read (a measuring aid; takes no\n"
    "                      search option)\n"
    "  -h, --help          print this text\n"
    "  -V, --version       print the version\n"
    "\n"
    "Long options may be abbreviated where that is unambiguous, and take their\n"
    "value after \"=\" or as the next argument; each may be given once, and\n"
    "\"--\" ends the options. Texts are given in UTF-8.\n"
    "A data file that cannot be read is reported on standard error; so are\n"
    "lines or records too long to be read, which are skipped, and a subscriber\n"
    "file that changes during the search (an error; the rows written until\n"
    "then are whole rows of it).\n"
    "\n"
    "Exit status: 0 when at least one row was found (or one town or street\n"
    "listed), 1 when none was, 2 for every error: a wrong command line, a\n"
    "settings or data file that cannot be read, output that cannot be written.\n"
    "A reader that closes the output early is not an error.\n"
    "\n";

// Long-only options have values above every character.
enum OptionId : int {
    optionHelp = 'h',
    optionVersion = 'V',
    optionConfig = 256,
    optionArea,
    optionNumber,
    optionTown,
    optionStreet,
    optionPostal,
    optionSurname,
    optionFormat,
    optionCount,
    optionListTowns,
    optionListStreets,
    optionReadOnlyPass,
    optionQueries,
    optionThreads,
    optionOutput = 'o',
};

constexpr std::array<option, 18> longOptions{{
    {"config", required_argument, nullptr, optionConfig},
    {"area", required_argument, nullptr, optionArea},
    {"number", required_argument, nullptr, optionNumber},
    {"town", required_argument, nullptr, optionTown},
    {"street", required_argument, nullptr, optionStreet},
    {"postal", required_argument, nullptr, optionPostal},
    {"surname", required_argument, nullptr, optionSurname},
    {"format", required_argument, nullptr, optionFormat},
    {"count", no_argument, nullptr, optionCount},
    {"list-towns", no_argument, nullptr, optionListTowns},
    {"list-streets", required_argument, nullptr, optionListStreets},
    {"read-only-pass", no_argument, nullptr, optionReadOnlyPass},
    {"queries", required_argument, nullptr, optionQueries},
    {"threads", required_argument, nullptr, optionThreads},
    {"output", required_argument, nullptr, optionOutput},
    {"help", no_argument, nullptr, optionHelp},
    {"version", no_argument, nullptr, optionVersion},
    {nullptr, 0, nullptr, 0},
}};

// "+": options end at the first operand; ":": a missing value is told apart.
constexpr const char* shortOptions = "+:hVo:";

std::optional<std::string> FindOptions::* valueField(int id) {
    switch (id) {
    case optionConfig:
        return &FindOptions::configFile;
    case optionArea:
        return &FindOptions::areaCode;
    case optionNumber:
        return &FindOptions::number;
    case optionTown:
        return &FindOptions::town;
    case optionStreet:
        return &FindOptions::street;
    case optionPostal:
        return &FindOptions::postalCode;
    case optionSurname:
        return &FindOptions::surname;
    case optionListStreets:
        return &FindOptions::listStreetsOf;
    case optionQueries:
        return &FindOptions::queriesFile;
    case optionOutput:
        return &FindOptions::output;
    default:
        return nullptr;
    }
}

std::string optionName(int id) {
    for (const option& entry : longOptions) {
        if (entry.name != nullptr && entry.val == id) {
            return "--" + std::string(entry.name);
        }
    }
    // Built from its two characters: GCC 12 at -O3 sees an overlapping copy
    // in "-" + std::string(...) (a false -Wrestrict).
    return std::string{'-', static_cast<char>(id)};
}

// An argument in a message: quoted, with control bytes written as \xNN so that
// the message stays on one line.
std::string quoted(std::string_view text) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string out = "'";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out + "'";
}

// What getopt_long refused in `argument` (a long option): no such option, or
// more than one that it abbreviates.
std::string longOptionFault(std::string_view argument) {
    std::string_view name = argument.substr(2);
    name = name.substr(0, name.find('='));
    std::vector<std::string> candidates;
    for (const option& entry : longOptions) {
        if (entry.name != nullptr && std::string_view(entry.name).starts_with(name)) {
            candidates.push_back("--" + std::string(entry.name));
        }
    }
    if (candidates.size() < 2) {
        return "unknown option " + quoted(argument);
    }
    std::string fault = "option " + quoted(argument) + " is ambiguous: it may be";
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        fault += (i == 0 ? " " : i + 1 == candidates.size() ? " or " : ", ") + candidates[i];
    }
    return fault;
}

CommandLine faultOf(std::string fault) { return CommandLine{std::nullopt, std::move(fault)}; }

// Options that cannot go together; an empty result when none are.
std::string combinationFault(const FindOptions& options) {
    if (options.street && !options.town) {
        return "--street needs --town";
    }
    const bool listing = options.listTowns || options.listStreetsOf;
    if (options.listTowns && options.listStreetsOf) {
        return "--list-towns and --list-streets cannot go together";
    }
    if (listing && (options.anyCriterion() || options.count || options.readOnlyPass)) {
        return std::string(options.listTowns ? "--list-towns" : "--list-streets") +
               " takes no search option, no --count and no --read-only-pass";
    }
    if (options.queriesFile && (options.anyCriterion() || listing || options.readOnlyPass)) {
        return "--queries takes no other search option, no listing and no --read-only-pass";
    }
    if (options.count && options.format == RowFormat::xlsx) {
        return "--count writes counts, not rows: it takes no --format xlsx";
    }
    if (options.readOnlyPass && (options.anyCriterion() || options.count || options.format)) {
        return "--read-only-pass takes no search option, no --count and no --format";
    }
    return {};
}

// A count of threads, digits only, from 1 to highestThreadCount.
std::optional<unsigned> threadCountOf(std::string_view text) {
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const unsigned count = static_cast<unsigned>(std::stoul(std::string(text)));
    if (count == 0 || count > highestThreadCount) {
        return std::nullopt;
    }
    return count;
}

}  // namespace

CommandLine parseCommandLine(int argc, char* const* argv) {
    // getopt_long keeps its place in globals: start afresh, silently, on a copy
    // of the array.
    std::vector<char*> arguments(argv, argv + argc);
    arguments.push_back(nullptr);
    optind = 0;
    opterr = 0;
    FindOptions options;
    std::vector<int> seen;
    while (true) {
        int index = -1;
        const int id = ::getopt_long(argc, arguments.data(), shortOptions, longOptions.data(), &index);
        if (id == -1) {
            break;
        }
        // The argument getopt_long was looking at when it stopped.
        const std::string_view current =
            optind > 0 && optind <= argc ? std::string_view(arguments[static_cast<std::size_t>(optind - 1)])
                                         : std::string_view();
        if (id == '?') {
            // optopt is 0 for a long option that is unknown or ambiguous, the
            // option's value for one given a value it does not take, and the
            // character of an unknown short option (which may stand inside a
            // cluster, so `current` is not looked at then).
            if (optopt >= optionConfig || optopt == optionHelp || optopt == optionVersion) {
                return faultOf(optionName(optopt) + " takes no value");
            }
            if (optopt != 0) {
                return faultOf("unknown option " + quoted(std::string("-") + static_cast<char>(optopt)));
            }
            return faultOf(longOptionFault(current));
        }
        if (id == ':') {
            return faultOf(optionName(optopt) + " needs a value");
        }
        for (const int earlier : seen) {
            if (earlier == id) {
                return faultOf(optionName(id) + " is given more than once");
            }
        }
        seen.push_back(id);
        if (const auto field = valueField(id)) {
            options.*field = optarg;
            continue;
        }
        switch (id) {
        case optionFormat:
            options.format = rowFormatNamed(optarg);
            if (!options.format) {
                return faultOf("--format takes " + rowFormatNameList(" or ") + ", not " + quoted(optarg));
            }
            break;
        case optionCount:
            options.count = true;
            break;
        case optionThreads:
            options.threads = threadCountOf(optarg);
            if (!options.threads) {
                return faultOf("--threads takes a count from 1 to " + std::to_string(highestThreadCount) + ", not " +
                               quoted(optarg));
            }
            break;
        case optionListTowns:
            options.listTowns = true;
            break;
        case optionReadOnlyPass:
            options.readOnlyPass = true;
            break;
        case optionHelp:
            options.help = true;
            break;
        case optionVersion:
            options.version = true;
            break;
        default:
            return faultOf("unknown option " + quoted(current));
        }
    }
    if (optind < argc) {
        return faultOf("unexpected argument " + quoted(arguments[static_cast<std::size_t>(optind)]));
    }
    if (!options.help && !options.version) {
        if (std::string fault = combinationFault(options); !fault.empty()) {
            return faultOf(std::move(fault));
        }
    }
    return CommandLine{std::move(options), {}};
}

std::string_view usageLine() { return usage; }

namespace {

// `text` as lines of at most helpWidth characters, each indented by the
// width of the option column.
std::string wrappedDescription(std::string_view text) {
    constexpr std::size_t helpWidth = 78;
    const std::string indent(22, ' ');
    std::string lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > helpWidth) {
            lines += indent + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + std::string(word);
        at = end + 1;
    }
    return lines + indent + line + "\n";
}

// Each format's text, then the structured formats' columns.
std::string formatsHelp() {
    std::string text;
    for (const NamedRowFormat& format : namedRowFormats()) {
        text += wrappedDescription(std::string(format.name) + ": " + std::string(format.help) + ";");
    }
    std::string columns = "tsv, csv, jsonl and xlsx with the columns";
    for (const ResultColumn& column : resultColumns) {
        columns += ' ';
        columns += column.key;
    }
    return text + wrappedDescription(columns + std::string(helpAfterColumns));
}

}  // namespace

std::string_view helpText() {
    static const std::string text = std::string(help) + formatsHelp() + std::string(helpAfterFormats) +
                                    std::string(settingsOrderHelp) +
                                    "When there is no settings file, that is said on standard error and the\n"
                                    "defaults are used.\n";
    return text;
}

std::string versionLine() { return "quorvale-find " QUORVALE_VERSION; }

}  // namespace quorvale
