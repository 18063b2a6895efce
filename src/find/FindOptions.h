#pragma once
// The command line of quorvale-find: what it may hold, its parsing into
// options (getopt_long: "--opt=value" and "--opt value", "--", unambiguous
// abbreviations of long options), and the texts of --help and --version.
// Parsing never prints and never exits: it returns the options or the fault.

#include <optional>
#include <string>
#include <string_view>

#include "export/RowFormatTable.h"
#include "find/CriterionInput.h"
#include "search/CriterionTable.h"

namespace quorvale {

// The exit status, as grep has it.
enum FindExitStatus : int {
    exitFound = 0,     // at least one row (or one town or street listed)
    exitNotFound = 1,  // none
    exitTrouble = 2,   // every error: the command line, a file, the output
};

// The most threads --threads takes.
inline constexpr unsigned highestThreadCount = 256;

struct FindOptions {
    std::optional<std::string> configFile;
    // By row of the criterion table; the town and the street a number (an
    // index) or a name, as given.
    CriterionTexts criteria;
    CriterionParameters parameters;            // --distance, --country-code
    std::optional<RowFormat> format;           // none given: as --output's name says (rowFormat)
    std::optional<std::string> output;         // -o, --output FILE: instead of standard output
    std::optional<std::string> listStreetsOf;  // --list-streets TOWN
    std::optional<std::string> queriesFile;    // --queries FILE: many searches in one pass
    std::optional<unsigned> threads;           // --threads N, 1 to highestThreadCount
    bool listTowns = false;
    bool count = false;
    bool readOnlyPass = false;
    bool index = false;    // --index: the names of the subscriber file written to the cache, nothing searched
    bool noCache = false;  // --no-cache: the cached names neither read nor written
    bool help = false;
    bool version = false;

    bool anyCriterion() const;
    // The format written: --format, else the one --output's name says
    // (rowFormatOfFileName), else text.
    RowFormat rowFormat() const;
    // The value given for the criterion of that name in the criterion table.
    const std::optional<std::string>& criterion(std::string_view name) const {
        return criteria[*criterionNamed(name)];
    }
    bool operator==(const FindOptions&) const = default;
};

// Either the options or what is wrong with the command line, never both.
struct CommandLine {
    std::optional<FindOptions> options;
    std::string fault;  // one line, empty when options are there
};

// argv[0] is the program's name and is not parsed. argv is not changed.
CommandLine parseCommandLine(int argc, char* const* argv);

std::string_view usageLine();
std::string_view helpText();
// "quorvale-find VERSION", without a line end.
std::string versionLine();

}  // namespace quorvale
