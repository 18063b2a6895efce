#include "find/FindOptions.h"

#include <algorithm>
#include <array>
#include <getopt.h>
#include <string>
#include <vector>

#include "base/DecimalText.h"
#include "base/HexByte.h"
#include "search/NearSpelling.h"
#include "search/PhoneNumber.h"

namespace quorvale {

namespace {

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
    optionIndex,
    optionNoCache,
    // An enumerator added directly after this one without a value would become 112, the letter p.
    // New long-only options belong before it.
    optionOutput = 'o',
    // The criteria of the criterion table, by row.
    optionCriterion = 1000,
};

// --config first, then the criteria of the table, then the other options.
const std::vector<option>& longOptions() {
    static const std::vector<option> options = [] {
        std::vector<option> all{{"config", required_argument, nullptr, optionConfig}};
        for (std::size_t i = 0; i < criterionCount; ++i) {
            all.push_back(
                {criterionTable[i].name.data(), required_argument, nullptr, optionCriterion + static_cast<int>(i)});
        }
        const std::vector<option> others{
            {"format", required_argument, nullptr, optionFormat},
            {"count", no_argument, nullptr, optionCount},
            {"list-towns", no_argument, nullptr, optionListTowns},
            {"list-streets", required_argument, nullptr, optionListStreets},
            {"read-only-pass", no_argument, nullptr, optionReadOnlyPass},
            {"queries", required_argument, nullptr, optionQueries},
            {"threads", required_argument, nullptr, optionThreads},
            {"output", required_argument, nullptr, optionOutput},
            {"distance", required_argument, nullptr, optionDistance},
            {"country-code", required_argument, nullptr, optionCountryCode},
            {"index", no_argument, nullptr, optionIndex},
            {"no-cache", no_argument, nullptr, optionNoCache},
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
constexpr const char* shortOptions = "+:hVo:";

std::optional<std::string> FindOptions::*valueField(int id);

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

std::optional<std::string> FindOptions::*valueField(int id) {
    switch (id) {
        case optionConfig:
            return &FindOptions::configFile;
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

// Gives the long name even when the short one was typed, so a fault about -o speaks of --output.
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
    std::string out = "'";
    for (const char c : text) {
        // Where char is signed, the bytes of a UTF-8 letter are negative and would pass for
        // control bytes. As unsigned values they are 0x80 or more and are copied unchanged; a tab
        // becomes \x09.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            appendHexByte(out, byte);
        } else {
            out += c;
        }
    }
    return out + "'";
}

// The long option an unknown name was most likely meant as, for the fault:
// the longest that it begins with (--postal-code: --postal), else the one
// at the fewest edits from it, two at most.
std::string nearestOption(std::string_view name) {
    constexpr int mostEdits = 2;
    std::string_view nearest;
    int fewest = mostEdits + 1;
    for (const option& entry : longOptions()) {
        if (entry.name == nullptr) {
            continue;
        }
        const std::string_view known = entry.name;
        const int edits =
            name.starts_with(known) ? -static_cast<int>(known.size()) : nearDistance(name, known, mostEdits);
        if (edits < fewest) {
            fewest = edits;
            nearest = known;
        }
    }
    return nearest.empty() ? std::string() : " (did you mean --" + std::string(nearest) + "?)";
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
        return "unknown option " + quoted(argument) + nearestOption(name);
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
        return "--distance takes 0 to " + std::to_string(highestNearDistance) + ", not " +
               quoted(*parameters.distance);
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
    if (const auto named = options.output ? rowFormatOfFileName(*options.output) : std::nullopt;
        named && options.format && *options.format != *named) {
        return "--format " + std::string(rowFormatName(*options.format)) + " contradicts the name of --output " +
               quoted(*options.output) + ", which says " + std::string(rowFormatName(*named));
    }
    if (options.count && options.rowFormat() == RowFormat::xlsx) {
        return options.format
                   ? "--count writes counts, not rows: it takes no --format xlsx"
                   : "--count writes counts, not rows: it writes no workbook to " + quoted(*options.output);
    }
    if (options.index && (options.anyCriterion() || listing || options.queriesFile || options.count ||
                          options.readOnlyPass || options.format || options.output || options.noCache)) {
        return "--index writes the names to the cache and nothing else: it takes no other option but --config "
               "and --threads";
    }
    if (options.readOnlyPass && (options.anyCriterion() || options.count || options.format)) {
        return "--read-only-pass takes no search option, no --count and no --format";
    }
    if (options.readOnlyPass && options.rowFormat() == RowFormat::xlsx) {
        return "--read-only-pass writes a count, not rows: it writes no workbook to " + quoted(*options.output);
    }
    return {};
}

// A count of threads, digits only, from 1 to highestThreadCount.
std::optional<unsigned> threadCountOf(std::string_view text) {
    // stoul would accept a sign or leading spaces and would throw on a number too large for it;
    // digits only, and at most three, rule out both. "007" gives 7, while "0256" is refused for
    // its length.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    const unsigned count = static_cast<unsigned>(std::stoul(std::string(text)));
    // Three digits still reach 999, so the upper limit needs its own test.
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
        const std::string_view current = optind > 0 && optind <= argc
                                             ? std::string_view(arguments[static_cast<std::size_t>(optind - 1)])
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
                    return faultOf("--format takes " + rowFormatNameList(" or ") + ", not " + quoted(optarg));
                }
                break;
            case optionCount:
                options.count = true;
                break;
            case optionThreads:
                options.threads = threadCountOf(optarg);
                if (!options.threads) {
                    return faultOf("--threads takes a count from 1 to " + std::to_string(highestThreadCount) +
                                   ", not " + quoted(optarg));
                }
                break;
            case optionListTowns:
                options.listTowns = true;
                break;
            case optionReadOnlyPass:
                options.readOnlyPass = true;
                break;
            case optionIndex:
                options.index = true;
                break;
            case optionNoCache:
                options.noCache = true;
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

bool FindOptions::anyCriterion() const {
    // A criterion given with an empty value counts as given, since only the presence of the value
    // is tested.
    return std::any_of(criteria.begin(), criteria.end(), [](const auto& given) { return given.has_value(); });
}

RowFormat FindOptions::rowFormat() const {
    if (format) {
        return *format;
    }
    return output ? rowFormatOfFileName(*output).value_or(RowFormat::text) : RowFormat::text;
}

}  // namespace quorvale
