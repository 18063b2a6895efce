// The shell completions of quorvale-find offer exactly the options its --help
// lists, and the bash completion completes options, the values of --format
// and the file names of --config.

#ifdef QUORVALE_FIND_EXE

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/TempFile.h"
#include "RunProgram.h"

namespace quorvale {
namespace {

using testing::Outcome;
using testing::runProgram;

// Ends in a slash, so a script's bare file name can be appended directly.
const std::string completions = std::string(QUORVALE_SOURCE_DIR) + "/completions/";

// Returns the file's bytes unchanged. ASSERT_TRUE needs a function returning void, so a file that
// cannot be opened is recorded with EXPECT_TRUE and read as an empty string, and the caller goes
// on with that.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The options --help lists: the first word of each option line, and the
// second when the first ends in a comma ("-h, --help").
std::set<std::string> helpOptions() {
    const Outcome help = runProgram(QUORVALE_FIND_EXE, {"--help"});
    std::set<std::string> options;
    std::istringstream lines(help.out);
    std::string line;
    while (std::getline(lines, line)) {
        // rfind with position 0 tests only the start of the line, so it serves as a prefix test.
        // Usage text and descriptions that do not begin with two blanks and a dash are skipped.
        if (line.rfind("  -", 0) != 0) {
            continue;
        }
        std::istringstream words(line);
        std::string word;
        // For "  -h, --help  Show" the first word "-h," goes in as "-h" and the loop goes on;
        // "--help" has no comma, so it goes in and the loop stops before the description.
        // Extraction never yields an empty word, so back() is valid.
        while (words >> word) {
            const bool more = word.back() == ',';
            options.insert(more ? word.substr(0, word.size() - 1) : word);
            if (!more) {
                break;
            }
        }
    }
    return options;
}

// Collects the first capture group of every match, with the prefix put in front. The set drops
// repeats and the order in the script, so only the presence of an option counts.
std::set<std::string> matches(const std::string& text, const std::regex& pattern, const std::string& prefix) {
    std::set<std::string> found;
    for (auto match = std::sregex_iterator(text.begin(), text.end(), pattern); match != std::sregex_iterator();
         ++match) {
        found.insert(prefix + (*match)[1].str());
    }
    return found;
}

TEST(FindCompletions, EveryShellOffersTheOptionsOfTheHelp) {
    const std::set<std::string> options = helpOptions();
    // Guards the comparisons below: help that failed to run or was parsed wrongly stops the test
    // here, rather than being compared with the scripts.
    ASSERT_TRUE(options.count("--format") && options.count("-V") && options.count("--list-streets"));

    const std::string bash = readFile(completions + "quorvale-find.bash");
    const std::size_t list = bash.find("local options=\"");
    ASSERT_NE(list, std::string::npos);
    // 15 is the length of local options=" and so the search for the closing quote starts behind
    // the opening one. The substring keeps the opening quote, which the pattern needs in front of
    // the first option.
    const std::string bashList = bash.substr(list, bash.find('"', list + 15) - list);
    EXPECT_EQ(matches(bashList, std::regex(R"((?:^|[\s"])(-[-A-Za-z]+))"), ""), options);

    const std::string zsh = readFile(completions + "_quorvale-find");
    std::set<std::string> zshOptions = matches(zsh, std::regex(R"('(--[a-z-]+)[=\[])"), "");
    // {-h,--help} for a flag, {-o+,--output=} for an option with a value.
    for (std::string grouped : matches(zsh, std::regex(R"(\{(-[A-Za-z]\+?,--[a-z-]+)=?\})"), "")) {
        // From {-o+,--output=} the pattern captures "-o+,--output". Without the plus sign it is
        // "-o,--output", which the comma splits into the two names. The loop variable is a copy
        // because set elements cannot be changed.
        std::erase(grouped, '+');
        zshOptions.insert(grouped.substr(0, grouped.find(',')));
        zshOptions.insert(grouped.substr(grouped.find(',') + 1));
    }
    EXPECT_EQ(zshOptions, options);

    const std::string fish = readFile(completions + "quorvale-find.fish");
    // The fish script names options without dashes, so the prefix restores them: "-l format"
    // becomes "--format".
    std::set<std::string> fishOptions = matches(fish, std::regex(R"( -l ([a-z-]+))"), "--");
    fishOptions.merge(matches(fish, std::regex(R"( -s ([A-Za-z]))"), "-"));
    EXPECT_EQ(fishOptions, options);
}

// The words bash completion offers for the command line `line`, the last word
// being completed, one a line.
std::string bashCompletes(const std::string& line, const std::string& directory = ".") {
    // Sets the variables bash would set before calling a completion function. As "=" is a word
    // break, "--format=j" becomes the words "--format", "=" and "j". A line ending in a blank gets
    // an empty last word, the one being completed. The ";" after that test keeps its false result
    // from ending the chain.
    const std::string script = "cd '" + directory + "' && source '" + completions +
                               "quorvale-find.bash' && COMP_LINE='" + line +
                               "' && COMP_WORDBREAKS=$' \\t\\n\"\\'><=;|&(:' && "
                               "read -ra COMP_WORDS <<< \"${COMP_LINE//=/ = }\" && "
                               "[[ $COMP_LINE == *' ' ]] && COMP_WORDS+=('') ; "
                               "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 )) && _quorvale_find && "
                               "printf '%s\\n' \"${COMPREPLY[@]}\" | sort";
    const Outcome outcome = runProgram("/bin/bash", {"--norc", "-c", script});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    return outcome.out;
}

TEST(FindCompletions, BashCompletesOptionsFormatsAndFileNames) {
    EXPECT_EQ(bashCompletes("quorvale-find --fo"), "--format\n");
    EXPECT_EQ(bashCompletes("quorvale-find --list-"), "--list-streets\n--list-towns\n");
    EXPECT_EQ(bashCompletes("quorvale-find --format "), "csv\njsonl\nsaved\ntext\ntsv\nxlsx\n");
    EXPECT_EQ(bashCompletes("quorvale-find --format=j"), "jsonl\n");
    EXPECT_EQ(bashCompletes("quorvale-find --format="), "csv\njsonl\nsaved\ntext\ntsv\nxlsx\n");
    // Nothing is offered here: printf without arguments still prints its format once, which leaves
    // a lone newline.
    EXPECT_EQ(bashCompletes("quorvale-find --surname "), "\n");
    testing::TempDir dir;
    // The two names start with different letters, so a single result shows that the typed prefix
    // filters the files of the directory.
    dir.write("settings.xml", "");
    dir.write("other.txt", "");
    EXPECT_EQ(bashCompletes("quorvale-find --config se", dir.path().string()), "settings.xml\n");
    EXPECT_EQ(bashCompletes("quorvale-find --config=o", dir.path().string()), "other.txt\n");
    EXPECT_EQ(bashCompletes("quorvale-find -o o", dir.path().string()), "other.txt\n");
    EXPECT_EQ(bashCompletes("quorvale-find --output=s", dir.path().string()), "settings.xml\n");
}

}  // namespace
}  // namespace quorvale

#endif  // QUORVALE_FIND_EXE
