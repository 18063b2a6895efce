#include "find/FindOptions.h"

#include <algorithm>
#include <array>
#include <getopt.h>
#include <string>
#include <vector>

#include "base/DecimalText.h"
#include "config/SettingsLocation.h"
#include "search/NearSpelling.h"
#include "search/PhoneNumber.h"

#ifndef QUORVALE_VERSION
#error "QUORVALE_VERSION must be defined by the build"
#endif

namespace quorvale {

namespace {

constexpr std::string_view usageTail =
    "       quorvale-find [OPTION]... --queries FILE\n"
    "       quorvale-find [--config FILE] [--format FORMAT] (--list-towns | --list-streets TOWN)\n";

constexpr std::string_view help =
    "\n"
    "Searches the subscriber file and writes every matching row. The criteria\n"
    "are combined: a row meets all of them.\n"
    "\n"
    "Search:\n"
    "@criteria"
    "  --distance N        the most edits --surname-near allows: 0 to 3\n"
    "                      (default 1)\n"
    "  --country-code CC   the directory's country (1 to 3 digits, 31 or 49):\n"
    "                      --phone takes +CC and 00CC numbers with it\n"
    "  --queries FILE      many searches in one pass: FILE (- for standard\n"
    "                      input) is UTF-8 text, tab-separated; its first line\n"
    "                      names the columns it uses, of\n"
    "@columns"
    "                      (the town and the street by number or name, phone\n"
    "                      with --country-code); every further line is\n"
    "                      one search. Patterns and distances are for one\n"
    "                      search only, not for a queries file.\n"
    "                      Each row is written after the number of its search\n"
    "                      (the saved format: the number and the separator; the\n"
    "                      others: a first column query)\n"
    "\n"
    "Output:\n"
    "  --format FORMAT     saved: the line the window's Save search writes, in\n"
    "                      the data files' code page, CR LF (the default when\n"
    "                      the output is not a terminal; on a terminal the\n"
    "                      default is the same lines in UTF-8, LF, a line break\n"
    "                      inside a cell shown as a blank);\n"
    "                      tsv: tab-separated, \\t \\n \\r \\\\ escaped; csv: RFC 4180;\n"
    "                      jsonl: one JSON object a line; these three in UTF-8,\n"
    "                      with the columns phone name town street house_number\n"
    "                      postal_code. Every cell is cut to 255 bytes, as the\n"
    "                      window's exports cut it.\n"
    "  --count             print only the number of matching records (with\n"
    "                      --queries: per search, its number, a tab, its count)\n"
    "  --list-towns        print the towns the town picker offers, in its order,\n"
    "                      as NUMBER<TAB>NAME\n"
    "  --list-streets TOWN print the streets of TOWN as INDEX<TAB>NAME\n"
    "                      (names in UTF-8, or in the code page with --format saved)\n"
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
    optionFormat,
    optionCount,
    optionListTowns,
    optionListStreets,
    optionReadOnlyPass,
    optionQueries,
    optionThreads,
    optionDistance,
    optionCountryCode,
    // The criteria of the criterion table, by row.
    optionCriterion = 1000,
};

// --config first, then the criteria of the table, then the other options.
const std::vector<option>& longOptions() {
    static const std::vector<option> options = [] {
        std::vector<option> all{{"config", required_argument, nullptr, optionConfig}};
        for (std::size_t i = 0; i < criterionCount; ++i) {
            all.push_back({criterionTable[i].name.data(), required_argument, nullptr,
                           optionCriterion + static_cast<int>(i)});
        }
        const std::vector<option> others{
            {"format", required_argument, nullptr, optionFormat},
            {"count", no_argument, nullptr, optionCount},
            {"list-towns", no_argument, nullptr, optionListTowns},
            {"list-streets", required_argument, nullptr, optionListStreets},
            {"read-only-pass", no_argument, nullptr, optionReadOnlyPass},
            {"queries", required_argument, nullptr, optionQueries},
            {"threads", required_argument, nullptr, optionThreads},
            {"distance", required_argument, nullptr, optionDistance},
            {"country-code", required_argument, nullptr, optionCountryCode},
            {"help", no_argument, nullptr, optionHelp},
            {"version", no_argument, nullptr, optionVersion},
            {nullptr, 0, nullptr, 0},
        };
        all.insert(all.end(), others.begin(), others.end());
        return all;
    }();
    return options;
}

// "+": options end at the first operand; ":": a missing value is told apart.
constexpr const char* shortOptions = "+:hV";

std::optional<std::string> FindOptions::* valueField(int id);

// Where an option's value goes: a criterion's, or one of these.
std::optional<std::string>* valueOf(int id, FindOptions& options) {
    if (id >= optionCriterion && id < optionCriterion + static_cast<int>(criterionCount)) {
        return &options.criteria[static_cast<std::size_t>(id - optionCriterion)];
    }
    switch (id) {
    case optionDistance:
        return &options.parameters.distance;
    case optionCountryCode:
        return &options.parameters.countryCode;
    default:
        break;
    }
    const auto field = valueField(id);
    return field != nullptr ? &(options.*field) : nullptr;
}

std::optional<std::string> FindOptions::* valueField(int id) {
    switch (id) {
    case optionConfig:
        return &FindOptions::configFile;
    case optionListStreets:
        return &FindOptions::listStreetsOf;
    case optionQueries:
        return &FindOptions::queriesFile;
    default:
        return nullptr;
    }
}

std::string optionName(int id) {
    for (const option& entry : longOptions()) {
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
    for (const option& entry : longOptions()) {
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
    if (options.criterion("street") && !options.criterion("town")) {
        return "--street needs --town";
    }
    if (options.parameters.distance && !options.criterion("surname-near")) {
        return "--distance needs --surname-near";
    }
    if (options.parameters.countryCode && !options.criterion("phone") && !options.queriesFile) {
        return "--country-code needs --phone or --queries";
    }
    const CriterionParameters& parameters = options.parameters;
    if (parameters.distance && !parseNonNegative(*parameters.distance, highestNearDistance)) {
        return "--distance takes 0 to " + std::to_string(highestNearDistance) + ", not " + quoted(*parameters.distance);
    }
    if (parameters.countryCode) {
        if (auto fault = countryCodeFault(*parameters.countryCode)) {
            return "--country-code " + *fault + ", not " + quoted(*parameters.countryCode);
        }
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
        const int id = ::getopt_long(argc, arguments.data(), shortOptions, longOptions().data(), &index);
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
        if (std::optional<std::string>* value = valueOf(id, options)) {
            *value = optarg;
            continue;
        }
        switch (id) {
        case optionFormat:
            options.format = rowFormatNamed(optarg);
            if (!options.format) {
                return faultOf("--format takes saved, tsv, csv or jsonl, not " + quoted(optarg));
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

namespace {

// "  --NAME VALUE" and the description beside it from column 22, or below it
// when the option is too long; continued lines indented as far.
std::string helpEntry(std::string_view head, std::string_view description) {
    constexpr std::size_t column = 22;
    std::string text = "  " + std::string(head);
    text += text.size() < column ? std::string(column - text.size(), ' ') : "\n" + std::string(column, ' ');
    for (const char c : description) {
        text += c;
        if (c == '\n') {
            text += std::string(column, ' ');
        }
    }
    return text + "\n";
}

// Replaces the first "@name" in `text` by `by`.
std::string filledIn(std::string text, std::string_view name, std::string_view by) {
    const std::size_t at = text.find(name);
    return text.replace(at, name.size(), by);
}

// The help with the criteria's lines and the queries file's columns from the
// criterion table.
std::string searchHelp() {
    std::string criteria;
    std::string columns;
    std::string line;
    for (std::size_t i = 0; i < criterionCount; ++i) {
        const CriterionRow& row = criterionTable[i];
        criteria += helpEntry("--" + std::string(row.name) + " " + std::string(row.valueName), row.help);
        if (!row.inQueriesFile) {
            continue;
        }
        const std::string column = columnName(row) + ",";
        if (!line.empty() && 22 + line.size() + 1 + column.size() > 78) {
            columns += std::string(22, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + column;
    }
    line.pop_back();  // the last column's comma
    columns += std::string(22, ' ') + line + "\n";
    return filledIn(filledIn(std::string(help), "@criteria", criteria), "@columns", columns);
}

}  // namespace

bool FindOptions::anyCriterion() const {
    return std::any_of(criteria.begin(), criteria.end(), [](const auto& given) { return given.has_value(); });
}

std::string_view usageLine() {
    static const std::string text = [] {
        constexpr std::size_t width = 100;
        const std::string indent(21, ' ');
        std::string line = "usage: quorvale-find [OPTION]... (";
        std::string all;
        for (std::size_t i = 0; i < criterionCount; ++i) {
            const CriterionRow& row = criterionTable[i];
            std::string item = "--" + std::string(row.name) + " " + std::string(row.valueName);
            item += i + 1 == criterionCount ? ")...\n" : " |";
            if (line.size() + item.size() + 1 > width) {
                all += line + "\n";
                line = indent;
            }
            line += (line.back() == '(' || line == indent ? "" : " ") + item;
        }
        return all + line + std::string(usageTail);
    }();
    return text;
}

std::string_view helpText() {
    static const std::string text = searchHelp() + std::string(settingsOrderHelp) +
                                    "When there is no settings file, that is said on standard error and the\n"
                                    "defaults are used.\n";
    return text;
}

std::string versionLine() { return "quorvale-find " QUORVALE_VERSION; }

}  // namespace quorvale
