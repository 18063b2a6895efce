// The texts of quorvale-find --help and --version (declared in FindOptions.h);
// the formats' texts come from the table of format names:
// the criteria's lines and the queries file's columns come from the
// criterion table.

#include <algorithm>
#include <string>

#include "base/ResultCells.h"
#include "config/SettingsLocation.h"
#include "export/RowFormatTable.h"
#include "find/FindOptions.h"
#include "search/CriterionTable.h"

#ifndef QUORVALE_VERSION
#error "QUORVALE_VERSION must be defined by the build"
#endif

namespace quorvale {

namespace {

// Follows the generated criteria in usageLine. The seven blanks are the width of "usage: ", so the
// program's name lines up on each line.
constexpr std::string_view usageTail =
    "       quorvale-find [OPTION]... --queries FILE\n"
    "       quorvale-find [--config FILE] [--format FORMAT] (--list-towns | --list-streets TOWN)\n";

// "@criteria" and "@columns" are filled in by searchHelp. They have no line break of their own
// because the text put in their place ends with one. The limits and defaults written out here are
// plain text: a change to defaultNearDistance in CriterionInput.cpp, for example, has to be
// repeated by hand. The last line leads straight into the list that formatsHelp makes.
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
    "                      (default: phone/country-code in config.xml)\n"
    "  --queries FILE      many searches in one pass: FILE (- for standard\n"
    "                      input) is UTF-8 text, its cells separated by tabs,\n"
    "                      \";\" or \",\" as its first line has them, quoted or\n"
    "                      not (as a spreadsheet saves it); that line names\n"
    "                      the columns it uses, of\n"
    "@columns"
    "                      (the town and the street by number or name, phone\n"
    "                      with --country-code: digits without their\n"
    "                      leading 0 get it back); every further line is\n"
    "                      one search, a blank line none. Patterns and\n"
    "                      distances are for one search only, not for a\n"
    "                      queries file.\n"
    "                      Each row is written after the number of its search\n"
    "                      (text and saved: the number and the separator; the\n"
    "                      others: a first column query)\n"
    "\n"
    "Output:\n"
    "  --format FORMAT     how the rows are written:\n";

// Behind the formats, whose texts are the table of namedRowFormats: the
// columns, as resultColumns names them.
constexpr std::string_view helpAfterColumns =
    ". The phone is cut to 63 bytes, the name to 127 and every other cell to 255, as the window's exports cut "
    "them.";

// Comes directly after the text of formatsHelp, which ends with a line break, so the option list
// continues without a gap. As above, the numbers are plain text and do not follow the code.
constexpr std::string_view helpAfterFormats =
    "  -o, --output FILE   write to FILE instead of standard output: to a\n"
    "                      temporary file beside it, renamed over FILE when the\n"
    "                      run succeeds (FILE stays as it was when it fails);\n"
    "                      never one of the data files or the settings file.\n"
    "                      Without --format, FILE's name chooses the format:\n"
    "                      .xlsx xlsx, .csv csv, .tsv tsv, .jsonl and .ndjson\n"
    "                      jsonl, any other name text; a --format other than\n"
    "                      the one such a name says is refused\n"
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
    "  --index             write the names of the subscriber file to the cache\n"
    "                      and search nothing (takes no other option but\n"
    "                      --config and --threads)\n"
    "  --no-cache          neither read nor write the cached names\n"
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
    "The names cache: a search by --sounds-like, --surname-near, --first-name\n"
    "or a pattern that reads every record keeps the subscriber file's distinct\n"
    "surnames, prefixes and first names, with their record counts (names only:\n"
    "no numbers, no addresses) in $XDG_CACHE_HOME/quorvale (else\n"
    "~/.cache/quorvale), one file per subscriber file, used only while the\n"
    "file is unchanged; later such searches look for the names that can match\n"
    "alone. Remove the folder to remove the cache; it is made again.\n"
    "\n"
    "Exit status: 0 when at least one row was found (or one town or street\n"
    "listed), 1 when none was, 2 for every error: a wrong command line, a\n"
    "settings or data file that cannot be read, output that cannot be written.\n"
    "A reader that closes the output early is not an error.\n"
    "\n";

// "  --NAME VALUE" and the description beside it from column 22, or below it
// when the option is too long; continued lines indented as far.
std::string helpEntry(std::string_view head, std::string_view description) {
    constexpr std::size_t column = 22;
    std::string text = "  " + std::string(head);
    // "--town N" with its two leading blanks has 10 characters and gets 12 more. A head of 20
    // characters already reaches column 22, so its description starts on the next line; beside a
    // shorter head there is at least one blank.
    text += text.size() < column ? std::string(column - text.size(), ' ') : "\n" + std::string(column, ' ');
    for (const char c : description) {
        text += c;
        // Indents what follows a line break. A description should not end with a break itself,
        // since one is added below and a line of blanks would be left.
        if (c == '\n') {
            text += std::string(column, ' ');
        }
    }
    return text + "\n";
}

// Replaces the first "@name" in `text` by `by`.
std::string filledIn(std::string text, std::string_view name, std::string_view by) {
    // The name must occur in the text: with no match, find gives npos and replace throws
    // std::out_of_range. A placeholder taken out of the help therefore has to be taken out of
    // searchHelp as well.
    const std::size_t at = text.find(name);
    return text.replace(at, name.size(), by);
}

// `text` as lines of at most helpWidth characters, each indented by the
// width of the option column.
std::string wrappedDescription(std::string_view text) {
    // The width includes the indent, which leaves 56 characters for words on each line.
    constexpr std::size_t helpWidth = 78;
    const std::string indent(22, ' ');
    std::string lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        // For the last word find gives npos, and min turns that into the end of the text.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string_view word = text.substr(at, end - at);
        // The 1 is the blank that would go before the word. A word too long for any line is not
        // cut: it gets a line of its own, because the test is skipped while the line is empty.
        if (!line.empty() && indent.size() + line.size() + 1 + word.size() > helpWidth) {
            lines += indent + line + "\n";
            line.clear();
        }
        if (!line.empty()) {
            line += ' ';
        }
        line += word;
        // Steps over the blank. After the last word this passes the end of the text, which ends
        // the loop.
        at = end + 1;
    }
    // The last line is still in `line`, as the loop writes a line out only when the next word does
    // not fit.
    return lines + indent + line + "\n";
}

std::string formatsHelp() {
    std::string text;
    for (const NamedRowFormat& format : namedRowFormats()) {
        // Wrapped one by one so that each format starts on a new line; the semicolon joins them
        // into one sentence that the columns' text ends.
        text += wrappedDescription(std::string(format.name) + ": " + std::string(format.help) + ";");
    }
    std::string columns = "tsv, csv, jsonl and xlsx with the columns";
    for (const ResultColumn& column : resultColumns) {
        columns += ' ';
        columns += column.key;
    }
    // helpAfterColumns begins with a full stop that must touch the last column's key, so the two
    // are joined before the wrapping and not wrapped apart.
    return text + wrappedDescription(columns + std::string(helpAfterColumns));
}

// The help with the criteria's lines and the queries file's columns from the
// criterion table, the result columns from the column table.
std::string searchHelp() {
    std::string criteria;
    std::string columns;
    std::string line;
    for (std::size_t i = 0; i < criterionCount; ++i) {
        const CriterionRow& row = criterionTable[i];
        // Every criterion gets an option line, including those a queries file does not take; the
        // test below keeps the latter out of the column list only.
        criteria += helpEntry("--" + std::string(row.name) + " " + std::string(row.valueName), row.help);
        if (!row.inQueriesFile) {
            continue;
        }
        // The comma is part of the item so that it counts towards the width and cannot be parted
        // from its name.
        const std::string column = columnName(row) + ",";
        // The same layout as wrappedDescription, an indent of 22 within 78 characters. With 50
        // characters on the line, "postal," would make 22 + 50 + 1 + 7 = 80, so it starts a new
        // line.
        if (!line.empty() && 22 + line.size() + 1 + column.size() > 78) {
            columns += std::string(22, ' ') + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + column;
    }
    // The line is not empty here as long as the table has a row for queries files: whenever a full
    // line is written out, the name that did not fit begins the next.
    line.pop_back();  // the last column's comma
    columns += std::string(22, ' ') + line + "\n";
    // The criteria go in first. filledIn takes the first match and they stand ahead of "@columns",
    // so no criterion's help may contain that word, or the columns would land there.
    return filledIn(filledIn(std::string(help), "@criteria", criteria), "@columns", columns) + formatsHelp() +
           std::string(helpAfterFormats);
}

}  // namespace

std::string_view usageLine() {
    // Built on the first call and kept, so the view returned stays valid after the function ends
    // and later calls cost nothing.
    static const std::string text = [] {
        constexpr std::size_t width = 100;
        // The width of "usage: quorvale-find ", 7 + 13 + 1, so that continued lines start below
        // the first option.
        const std::string indent(21, ' ');
        std::string line = "usage: quorvale-find [OPTION]... (";
        std::string all;
        for (std::size_t i = 0; i < criterionCount; ++i) {
            const CriterionRow& row = criterionTable[i];
            std::string item = "--" + std::string(row.name) + " " + std::string(row.valueName);
            // The bar goes with the item before it, so a broken line ends with a bar and the next
            // one starts with an option.
            item += i + 1 == criterionCount ? ")...\n" : " |";
            // With 90 characters on the line, the 10 of "--town N |" and a blank make 101, so the
            // item moves to the next line. The last item's line break is counted as a character
            // too.
            if (line.size() + item.size() + 1 > width) {
                all += line + "\n";
                line = indent;
            }
            // No blank goes after the opening bracket or at the start of a continued line, where
            // the indent already separates.
            line += (line.back() == '(' || line == indent ? "" : " ") + item;
        }
        return all + line + std::string(usageTail);
    }();
    return text;
}

std::string_view helpText() {
    // Made once and kept, as in usageLine, so the view stays valid. The usage lines are not part
    // of this text; a caller that wants both writes them itself.
    static const std::string text = searchHelp() + std::string(settingsOrderHelp) +
                                    "When there is no settings file, that is said on standard error and the\n"
                                    "defaults are used.\n";
    return text;
}

// The two literals are joined by the compiler, so the build must define QUORVALE_VERSION as a
// quoted string; a bare number would not compile.
std::string versionLine() { return "quorvale-find " QUORVALE_VERSION; }

}  // namespace quorvale
