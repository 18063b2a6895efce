// The command line of quorvale-find on arbitrary arguments (the input split
// at NUL bytes, which no argument can hold): it either parses or names its
// fault, never both; a fault is one printable line; parsing again gives the
// same; and parsed options written out as a canonical command line parse
// back to the same options.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/CommandLineArguments.h"
#include "find/FindOptions.h"
#include "FuzzSupport.h"

namespace {

using quorvale::CommandLine;
using quorvale::FindOptions;
using quorvale::RowFormat;
using quorvale::testing::parseArguments;

// Cuts the fuzz input into arguments and puts them through parseArguments twice, so that a result
// depending on an earlier call shows up. A fault ends the run once its text is checked. Parsed
// options go on to canonical, which spells them as a fresh argument list with formatName's help,
// and a third parse of that list must give equal options.
QUORVALE_FUZZ_NO_COVERAGE std::string formatName(RowFormat format) {
    const std::string_view name = quorvale::rowFormatName(format);
    if (name.empty()) {
        quorvale::fuzz::fail("a format without a name was parsed");
    }
    return std::string(name);
}

// Every option the parse found, as --name=value.
QUORVALE_FUZZ_NO_COVERAGE std::vector<std::string> canonical(const FindOptions& options) {
    std::vector<std::string> arguments;
    // An option given with an empty value is still written, as its name and a bare equals sign, so
    // that given but empty stays apart from not given when the options are compared.
    const auto value = [&](std::string_view name, const std::optional<std::string>& given) {
        if (given) {
            arguments.push_back("--" + std::string(name) + "=" + *given);
        }
    };
    const auto flag = [&](const char* name, bool given) {
        if (given) {
            arguments.push_back(std::string("--") + name);
        }
    };
    value("config", options.configFile);
    // Entry i of the table must name the criterion at index i of options.criteria.
    for (std::size_t i = 0; i < quorvale::criterionCount; ++i) {
        value(quorvale::criterionTable[i].name, options.criteria[i]);
    }
    value("distance", options.parameters.distance);
    value("country-code", options.parameters.countryCode);
    value("list-streets", options.listStreetsOf);
    value("queries", options.queriesFile);
    value("output", options.output);
    if (options.format) {
        arguments.push_back("--format=" + formatName(*options.format));
    }
    if (options.threads) {
        arguments.push_back("--threads=" + std::to_string(*options.threads));
    }
    flag("list-towns", options.listTowns);
    flag("count", options.count);
    flag("read-only-pass", options.readOnlyPass);
    flag("index", options.index);
    flag("no-cache", options.noCache);
    flag("help", options.help);
    flag("version", options.version);
    return arguments;
}

// Refuses bytes below 0x20, line feed and tab among them, and 0x7F; bytes from 0x80 up pass, so
// UTF-8 text is accepted. Without the cast, 0xC3 would be negative where char is signed and be
// refused.
QUORVALE_FUZZ_NO_COVERAGE bool isOnePrintableLine(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    // The <= keeps an empty last argument: for "a" and a NUL, size is 2, and start 2 still adds
    // "". The size test makes an empty input give no arguments instead of one empty one.
    while (start <= input.size() && size > 0) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        arguments.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }

    const CommandLine line = parseArguments(arguments);
    QUORVALE_FUZZ_CHECK(line.options.has_value() != !line.fault.empty(), line.fault);
    const CommandLine again = parseArguments(arguments);
    QUORVALE_FUZZ_CHECK(again.options == line.options && again.fault == line.fault, again.fault);
    if (!line.options) {
        QUORVALE_FUZZ_CHECK(isOnePrintableLine(line.fault), line.fault);
        return 0;
    }
    const FindOptions& options = *line.options;
    // The rules between options are required only when neither help nor version was asked for.
    if (!options.help && !options.version) {
        QUORVALE_FUZZ_CHECK(!options.criterion("street") || options.criterion("town"), "--street without --town");
        QUORVALE_FUZZ_CHECK(!(options.listTowns && options.listStreetsOf), "both listings");
    }
    const CommandLine written = parseArguments(canonical(options));
    QUORVALE_FUZZ_CHECK(written.options.has_value(), written.fault);
    QUORVALE_FUZZ_CHECK(*written.options == options, "the canonical command line parses otherwise");
    return 0;
}
