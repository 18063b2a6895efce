// Names and postal codes as people type them, through every criterion that
// reads them: each value goes the way a person's does (UTF-8, read as typed,
// into the data code page) and must find exactly the records the slow
// reference accepts, by every way of examining the blocks, at every window,
// on threads with ranges split anywhere, and in the bulk search as in the
// single one. The records are the awkward ones: prefixes of two words or
// with blanks around them, empty prefixes, a surname that is another
// record's "prefix surname", a first name over two lines, a postal code of
// letters only, blanks, tabs, CRs and LFs in names, a last record without
// its LF, upper and lower case of the eight-bit letters, names with and
// without their marks in two code pages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "base/TypedText.h"
#include "common/CollectedScans.h"
#include "common/NamedCriteria.h"
#include "common/ReferenceBulk.h"
#include "common/ReferenceLookups.h"
#include "common/ReferenceScan.h"
#include "common/ScanHelpers.h"
#include "common/TempFile.h"
#include "find/CriterionInput.h"
#include "scan/ParallelScan.h"
#include "scan/SearchRanges.h"
#include "scan/SubscriberScan.h"
#include "search/NameText.h"
#include "search/Needles.h"

namespace quorvale {
namespace {

using testing::CollectingRangeSink;
using testing::CollectingSink;
using testing::GoOnHost;
using testing::ReferenceRecord;
using testing::Row;
using testing::scanRows;
using testing::testTowns;

// Made at the first call and kept in a static, so the reference stays valid after the test that
// asked for it.
const CodePage& windows1252() {
    static const CodePage codePage = *CodePage::named("windows-1252");
    return codePage;
}

const CodePage& windows1251() {
    static const CodePage codePage = *CodePage::named("windows-1251");
    return codePage;
}

const CodePage& windows1250() {
    static const CodePage codePage = *CodePage::named("windows-1250");
    return codePage;
}

// windows-1252, but the last file, which is windows-1251.
const std::string nameFile =
    "010-1;7;0;;1;;3854VJ;Vries;Cornelis;de\n"
    "010-2;7;0;;2;;3854 VJ;Vries;Anna;\n"
    "010-3;7;0;;3;;1000AA;de Vries;Jan;\n"
    "010-4;7;0;;4;;1000AA;Berg;Pieter J.;van den\n"
    "010-5;7;0;;5;;1000AA;  Berg ;Wilhelmina;  van der \n"
    "010-6;7;0;;6;;ABCD;Bosch;Wilhelmina\n"
    "Anna;van  den\n"
    "010-7;7;0;;7;;2000BB;M\xFCller;J;\n"
    "010-8;7;0;;8;;2000BB;M\xDCLLER;M.I.L.;\n"
    "010-9;7;0;;9;;2000BB;Mueller;Jan;ter\n"
    "010-10;7;0;;10;;2000bb;\xD6zt\xFCrk;\xD6zlem;\n"
    "010-11;7;0;;11;;2000BB;Smit\r\n"
    "010-12;7;0;;12;; 2000 B B ;\x8Aimek;\xFF;\n"
    "010-13;7;0;;13;;2000BB;\tJansen;Anna\t;\n"
    "010-14;7;0;;14;;2000BB;Vries;Piet;  \n"
    "010-15;7;0;;15;;2000BB;;Jan;Vries\n"
    "010-16;7;0;;16;;2000BB;\x9Aimek;\x9F;\n"
    "010-17;7;0;;17;;2000BB;Vries de;Jan;\n"
    "010-18;7;0;;18;;2000BB;Jansen-Vries;Anna;\n"
    "010-19;7;0;;19;;2000BB;Pfeijffer;Sander Niels ;\n"
    "010-20;7;0;;20;;2000BB;Bakker;Jan Anna Cornelis;\n"
    "010-21;7;0;;21;;2000BB;Smit;J.P.;\n"
    "010-22;7;0;;22;;4000CC;Hanssen; \tAnnelies ;\n"
    "010-23;7;0;;23;;4000CC;Hanssen;\rAnneke;\n"
    "010-24;7;0;;24;;4000CC;Hanssen;  ANNEMARIE  Els;\n"
    "010-25;7;0;;25;;4000CC;Hanssen;Susanna Marianne;\n"
    "010-26;7;0;;26;;4000CC;\nJanssen;;\n"
    "010-27;7;0;;27;;4000CC;Hanssen;\nAnnika;\n"
    "010-28;7;0;;28;;4000CC;Visser";

// Cyrillic surnames, upper and lower case.
const std::string cyrillicFile =
    "020-1;7;0;;1;;1000AA;\xC8\xE2\xE0\xED\xEE\xE2;\xC0\xED\xED\xE0;\n"  // Иванов Анна
    "020-2;7;0;;2;;1000AA;\xC8\xC2\xC0\xCD\xCE\xC2;\xE0\xED\xED\xE0;\n"  // ИВАНОВ анна
    "020-3;7;0;;3;;1000AA;\xE8\xE2\xE0\xED\xEE\xE2;;\xE2\xEE\xED\n"      // иванов, prefix вон
    "020-4;7;0;;4;;1000AA;\xA8\xEB\xEA\xE8\xED;;\n"                      // Ёлкин
    "020-5;7;0;;5;;1000AA;\xB8\xEB\xEA\xE8\xED;;\n";                     // ёлкин

// Names spelt with and without their marks: umlauts, ß, æ, ø, œ, a prefix.
const std::string baseLetterFile =
    "030-1;7;0;;1;;4000CC;G\xFCnd\xFCz;;\n"  // Gündüz
    "030-2;7;0;;2;;4000CC;Gunduz;;\n"
    "030-3;7;0;;3;;4000CC;M\xFCller;;\n"  // Müller
    "030-4;7;0;;4;;4000CC;Mulder;;\n"
    "030-5;7;0;;5;;4000CC;Strau\xDF;;\n"  // Strauß
    "030-6;7;0;;6;;4000CC;STRAUSS;;\n"
    "030-7;7;0;;7;;4000CC;\xC6rb\xF8;;\n"  // Ærbø
    "030-8;7;0;;8;;4000CC;Erbo;;\n"
    "030-9;7;0;;9;;4000CC;G\xFCnd\xFCz;;van\n"  // van Gündüz
    "030-10;7;0;;10;;4000CC;\xD8stergaard;;\n"  // Østergaard
    "030-11;7;0;;11;;4000CC;Sch\xF6n;;\n"       // Schön
    "030-12;7;0;;12;;4000CC;Schoen;;\n"
    "030-13;7;0;;13;;4000CC;C\x9Cur;;\n";  // Cœur

// windows-1250: the bytes of Ø and ø there are Ř and ř; Ł has no mark to drop.
const std::string centralFile =
    "040-1;7;0;;1;;5000DD;\xD8"
    "eh\xE1k;;\n"  // Řehák
    "040-2;7;0;;2;;5000DD;Rehak;;\n"
    "040-3;7;0;;3;;5000DD;\xA3uk\xB9;;\n"  // Łuką
    "040-4;7;0;;4;;5000DD;Luka;;\n"
    "040-5;7;0;;5;;5000DD;Ko\xE8"
    "ak;;\n";  // Kočak

// Which file a case searches, each in its own code page.
enum class Sample { names, cyrillic, baseLetters, central };

// `typed` takes the way of the program and `value` that of the reference, so a mistake in reading
// or encoding what was typed cannot creep into both sides. `expected` is a third opinion, written
// by hand. The last two members have defaults, and a case that gives a distance must give its
// sample before it.
struct NameCase {
    const char* name;
    const char* criterion;  // a row of the criterion table
    std::string typed;      // as a person gives it, UTF-8
    std::string value;      // what the reference compares, in the file's code page
    std::size_t expected;   // rows of the reference
    Sample sample = Sample::names;
    int distance = 1;  // of surname-near
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << c.name; }

// The counts follow from the sample files. "Vries" finds 010-1, 010-2 and 010-14 by their surname
// and 010-15, whose surname is empty, by its prefix; "Vries de" and "Jansen-Vries" are other
// names. Some literals are split after an escape because a hex escape takes all hex digits that
// follow: the "E" of "EH" would become part of the byte before it.
std::vector<NameCase> nameCases() {
    return {
        {"surname_with_prefix", "surname", "de Vries", "de Vries", 2},
        {"surname_with_prefix_upper_case", "surname", "DE VRIES", "de Vries", 2},
        {"surname_with_prefix_and_blanks", "surname", "  de \xC2\xA0 vries\t", "de Vries", 2},
        {"surname_without_prefix_finds_every_one", "surname", "Vries", "Vries", 4},
        {"surname_after_a_prefix_of_two_words", "surname", "van den Berg", "van den Berg", 1},
        {"surname_after_a_prefix_with_blanks_around", "surname", "van der Berg", "van der Berg", 1},
        {"surname_with_blanks_around_in_the_record", "surname", "berg", "berg", 2},
        {"surname_two_lines_away_from_its_prefix", "surname", "van den Bosch", "van den Bosch", 1},
        {"surname_prefix_alone", "surname", "ter", "ter", 0},
        {"surname_prefix_and_no_surname", "surname", "vries", "vries", 4},
        {"surname_precomposed_lower_case", "surname", "m\xC3\xBCller", "m\xFCller", 2},
        {"surname_decomposed", "surname", "Mu\xCC\x88ller", "M\xFCller", 2},
        {"surname_upper_case_umlaut", "surname", "M\xC3\x9CLLER", "M\xFCller", 2},
        {"surname_accent_kept", "surname", "muller", "muller", 0},
        {"surname_spelt_out_is_another", "surname", "mueller", "mueller", 1},
        {"surname_s_caron_either_case", "surname", "\xC5\xA1imek", "\x9Aimek", 2},
        {"surname_tab_before", "surname", "jansen", "jansen", 1},
        {"surname_cr_behind", "surname", "SMIT", "SMIT", 2},
        {"surname_cyrillic_either_case", "surname", "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2",
         "\xE8\xE2\xE0\xED\xEE\xE2", 3, Sample::cyrillic},
        {"surname_cyrillic_with_prefix", "surname",
         "\xD0\x92\xD0\x9E\xD0\x9D \xD0\x98\xD0\x92\xD0\x90\xD0\x9D\xD0\x9E\xD0\x92",
         "\xE2\xEE\xED \xE8\xE2\xE0\xED\xEE\xE2", 1, Sample::cyrillic},
        {"surname_cyrillic_yo", "surname", "\xD0\x81\xD0\x9B\xD0\x9A\xD0\x98\xD0\x9D", "\xB8\xEB\xEA\xE8\xED", 2,
         Sample::cyrillic},
        {"surname_like_prefix_begun", "surname-like", "van d*", "van d*", 3},
        {"surname_like_either", "surname-like", "*vries", "*vries", 6},
        {"surname_like_eight_bit", "surname-like", "M\xC3\x9C?ler", "m\xFC?ler", 2},
        {"surname_like_suffix_behind_a_blank", "surname-like", "*ERG", "*erg", 2},
        {"surname_like_suffix_behind_a_cr", "surname-like", "*mit", "*mit", 2},
        {"surname_like_suffix_at_the_end_of_the_file", "surname-like", "*sser", "*sser", 1},
        {"surname_near_with_prefix", "surname-near", "de Vires", "de Vires", 2},
        {"surname_near_folded", "surname-near", "MULLER", "muller", 3},
        {"surname_near_without_marks", "surname-near", "Gunduz", "Gunduz", 3, Sample::baseLetters, 0},
        {"surname_near_with_marks_upper_case", "surname-near", "G\xC3\x9CND\xC3\x9CZ", "G\xFCnd\xFCz", 3,
         Sample::baseLetters, 0},
        {"surname_near_one_edit", "surname-near", "Muller", "Muller", 2, Sample::baseLetters},
        {"surname_near_decomposed", "surname-near", "Mu\xCC\x88ller", "M\xFCller", 1, Sample::baseLetters, 0},
        {"surname_near_sharp_s", "surname-near", "strauss", "strauss", 2, Sample::baseLetters, 0},
        {"surname_near_sharp_s_typed", "surname-near", "Strau\xC3\x9F", "Strau\xDF", 2, Sample::baseLetters, 0},
        {"surname_near_ae_and_o_slash", "surname-near", "AERBO", "aerbo", 1, Sample::baseLetters, 0},
        {"surname_near_ae_one_edit", "surname-near", "aerbo", "aerbo", 2, Sample::baseLetters},
        {"surname_near_o_slash_first", "surname-near", "Ostergaard", "Ostergaard", 1, Sample::baseLetters, 0},
        {"surname_near_oe", "surname-near", "Coeur", "Coeur", 1, Sample::baseLetters, 0},
        {"surname_near_of_no_name", "surname-near", "Qxzqxz", "Qxzqxz", 0, Sample::baseLetters},
        {"surname_near_umlaut_spelt_out", "surname-near", "Schon", "Schon", 2, Sample::baseLetters},
        {"surname_near_with_prefix_and_marks", "surname-near", "van Gunduz", "van Gunduz", 1, Sample::baseLetters, 0},
        {"surname_near_with_prefix_one_edit", "surname-near", "van Gundus", "van Gundus", 1, Sample::baseLetters},
        {"surname_near_other_code_page", "surname-near", "Rehak", "Rehak", 2, Sample::central, 0},
        {"surname_near_other_code_page_typed", "surname-near",
         "\xC5\x98"
         "EH\xC3\x81K",
         "\xD8"
         "eh\xE1k",
         2, Sample::central, 0},
        {"surname_near_stroke_is_no_mark", "surname-near", "Luka", "Luka", 1, Sample::central, 0},
        {"surname_near_stroke_one_edit", "surname-near", "Luka", "Luka", 2, Sample::central},
        {"surname_near_caron", "surname-near", "kocak", "kocak", 1, Sample::central, 0},
        {"sounds_like_with_prefix", "sounds-like", "de Vries", "de Vries", 2},
        {"sounds_like_alone", "sounds-like", "Fries", "Fries", 4},
        {"postal_typed_with_blank", "postal", "3854 vj", "3854VJ", 2},
        {"postal_as_written", "postal", "3854VJ", "3854VJ", 2},
        {"postal_letters_only", "postal", "abcd", "ABCD", 1},
        {"postal_blanks_everywhere", "postal", " 2000 b b", "2000BB", 15},
        {"first_name_over_two_lines", "first-name", "wilhelmina anna", "Wilhelmina Anna", 1},
        {"first_name_eight_bit", "first-name", "\xC3\xB6ZLEM", "\xF6zlem", 1},
        {"first_name_y_diaeresis", "first-name", "\xC5\xB8", "\xFF", 2},
        {"first_name_a_word_of_several", "first-name", "anna", "anna", 5},
        {"first_name_last_word", "first-name", "Niels", "Niels", 1},
        {"first_name_run_of_words", "first-name", "sander  niels", "Sander Niels", 1},
        {"first_name_run_in_the_middle", "first-name", "ANNA Cornelis", "Anna Cornelis", 1},
        {"first_name_words_out_of_order", "first-name", "Niels Sander", "Niels Sander", 0},
        {"first_name_first_of_two_lines", "first-name", "Wilhelmina", "Wilhelmina", 2},
        {"first_name_initial", "first-name", "J", "j", 8},
        {"first_name_initial_with_dot", "first-name", "j.", "j.", 8},
        {"first_name_initial_among_initials", "first-name", "I", "i", 1},
        {"first_name_initials_as_written", "first-name", "m.i.l.", "M.I.L.", 1},
        {"first_name_initials_with_blanks", "first-name", "M. I.", "M. I.", 1},
        {"first_name_initial_of_joined_initials", "first-name", "P.", "p.", 3},
        {"first_name_behind_a_cr", "first-name", "anneke", "Anneke", 1},
        {"first_name_behind_blanks_and_a_tab", "first-name", "ANNELIES", "Annelies", 1},
        {"first_name_behind_a_run_of_blanks", "first-name", "els", "els", 1},
        {"first_name_second_word", "first-name", "Marianne", "Marianne", 1},
        {"first_name_inside_other_words_is_none", "first-name", "anne", "anne", 0},
        {"first_name_initials_inside_joined_initials", "first-name", "I.L.", "I.L.", 1},
        {"first_name_like", "first-name-like", "wilhelmina*", "wilhelmina*", 2},
        {"first_name_like_behind_blanks_tabs_and_crs", "first-name-like", "ann*", "ann*", 7},
        {"first_name_like_behind_a_line_break", "first-name-like", "anni*", "anni*", 1},
        {"first_name_like_suffix_behind_a_tab", "first-name-like", "*nna", "*nna", 4},
        {"first_name_behind_a_line_break", "first-name", "annika", "Annika", 1},
        {"first_name_like_two_words", "first-name-like", "annemarie e*", "annemarie e*", 1},
        {"surname_like_behind_a_tab", "surname-like", "JAN*", "jan*", 3},
        {"surname_like_behind_a_line_break", "surname-like", "janss*", "janss*", 1},
    };
}

// The reference: whether the record's fields meet the case's criterion.
bool referenceAccepts(const NameCase& c, const SubscriberRecord& record, const CodePage& codePage) {
    const auto& f = record.fields;
    // The case's value is made plain and folded just as the fields are below, so a case may write
    // it in either letter case.
    const std::string value = testing::referenceFolded(testing::referencePlain(c.value), codePage);
    const std::string criterion = c.criterion;
    // A record offers its surname alone and behind its prefix, and one text that passes the test
    // is enough: 010-1 is found by "Vries" and by "de Vries".
    const std::vector<std::string> surnames =
        testing::referenceSurnameTexts(f[surnameField], f[prefixField], codePage);
    const auto anySurname = [&](auto test) { return std::any_of(surnames.begin(), surnames.end(), test); };
    const std::string firstName = testing::referenceFolded(testing::referencePlain(f[firstNameField]), codePage);
    if (criterion == "surname") {
        return anySurname([&](const std::string& text) { return text == value; });
    }
    if (criterion == "surname-like") {
        return anySurname([&](const std::string& text) { return testing::referenceGlob(value, text); });
    }
    // Both sides lose their marks before the distance is taken, so even a distance of 0 lets
    // "Gunduz" find the name with umlauts. Two neighbouring letters swapped count as one edit,
    // which is how "de Vires" comes within 1 of "de Vries". A stroke is no mark: "Luka" reaches
    // the surname of 040-3 at distance 1 and not at 0.
    if (criterion == "surname-near") {
        const std::string base = testing::referenceBaseLetters(value, codePage);
        return anySurname([&](const std::string& text) {
            return testing::referenceOsaDistance(base, testing::referenceBaseLetters(text, codePage)) <= c.distance;
        });
    }
    // Names sound alike when their whole codes are equal. F and V share a code, so "Fries" finds
    // the four records that "Vries" finds.
    if (criterion == "sounds-like") {
        const std::string code = testing::referenceCologne(value, codePage);
        return anySurname([&](const std::string& text) { return testing::referenceCologne(text, codePage) == code; });
    }
    // Takes the value as the case gives it, not the plain and folded one: the postal code has a
    // normal form of its own, applied to both sides. "3854 VJ" in a record and "3854VJ" in the
    // case become the same.
    if (criterion == "postal") {
        return testing::referencePostalCode(f[postalCodeField], codePage) ==
               testing::referencePostalCode(c.value, codePage);
    }
    if (criterion == "first-name") {
        // A blank stands in for an empty value, which has no first byte to read. The blank has no
        // upper and lower case, so it does not count as a letter below.
        const char16_t first = codePage.toUnicode(static_cast<unsigned char>(value.empty() ? ' ' : value[0]));
        const bool letter = std::towupper(first) != std::towlower(first);
        // One letter, with or without a dot, is an initial and is met by words that begin with it:
        // "p." finds Pieter, Piet and the second initial of "J.P.". Longer values such as "m.i.l."
        // are compared as they are written.
        const bool initial = letter && (value.size() == 1 || (value.size() == 2 && value[1] == '.'));
        return testing::referenceGivenName(value, firstName, initial);
    }
    if (criterion == "first-name-like") {
        return testing::referenceGlob(value, firstName);
    }
    // A criterion added to the cases without a branch here fails the test instead of passing for
    // one that no record meets.
    ADD_FAILURE() << "no reference for " << criterion;
    return false;
}

// The case's criterion as quorvale-find makes it of the typed value.
SearchCriteria criteriaOf(const NameCase& c, const CodePage& codePage) {
    // The typed text goes two ways. `encodeCriterionTexts` turns it into the data code page for
    // the exact criteria, while `addLooseCriteria` reads the text as typed and is given the code
    // page itself. Both add to the same `criteria` in the end, and an empty optional from either
    // means that it found no fault.
    CriterionTexts texts;
    texts[*criterionNamed(c.criterion)] = c.typed;
    CriterionTexts encoded;
    SearchCriteria criteria;
    // The distance goes in as text, as a person would give it, and is passed for every case, also
    // where the criterion has no use for it.
    const CriterionParameters parameters{std::to_string(c.distance), std::nullopt};
    EXPECT_EQ(encodeCriterionTexts(texts, codePage, "--", encoded), std::nullopt);
    EXPECT_EQ(addLooseCriteria(texts, parameters, codePage, "--", criteria), std::nullopt);
    // `collectCriteria` tells whether there was an exact criterion and says no for a case that has
    // a loose one alone, so either is accepted. It stands first because it must run in any case:
    // it fills `criteria`.
    EXPECT_TRUE(collectCriteria(encoded, criteria) || !criteria.loose.empty());
    return criteria;
}

// What a scan at this window should find, in file order. A record that needs a larger window than
// the one given is left out even if its fields meet the criterion.
std::vector<Row> referenceRows(const std::string& file, const NameCase& c, const CodePage& codePage,
                               std::size_t window) {
    std::vector<Row> rows;
    ResultRowBuilder builder(testTowns());
    for (const ReferenceRecord& record : testing::referenceRecords(file)) {
        SubscriberRecord fields;
        splitRecord(record.text, fields);
        if (record.window <= window && referenceAccepts(c, fields, codePage)) {
            // The row is copied before the builder composes the next one and before `fields`,
            // which is made anew for each record, goes out of scope.
            rows.push_back(testing::copyRow(builder.compose(fields)));
        }
    }
    return rows;
}

// Two samples share windows-1252 and leave the switch for the return behind it. There is no
// default label, so a compiler that warns of unhandled enumerators can point here when a sample is
// added.
const CodePage& codePageOf(Sample sample) {
    switch (sample) {
        case Sample::cyrillic:
            return windows1251();
        case Sample::central:
            return windows1250();
        case Sample::names:
        case Sample::baseLetters:
            break;
    }
    return windows1252();
}

// Must stay in step with `codePageOf`: the bytes of a file mean its letters only in the code page
// named there for the same sample.
const std::string& fileOf(Sample sample) {
    switch (sample) {
        case Sample::cyrillic:
            return cyrillicFile;
        case Sample::baseLetters:
            return baseLetterFile;
        case Sample::central:
            return centralFile;
        case Sample::names:
            break;
    }
    return nameFile;
}

// Each test writes its sample to a directory of its own. `dir` has to be declared before `path`,
// since members are initialised in that order and `path` is what `dir.write` returns.
class NameRules : public ::testing::TestWithParam<NameCase> {
protected:
    const CodePage& codePage() const { return codePageOf(GetParam().sample); }
    const std::string& file() const { return fileOf(GetParam().sample); }

    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", file());
};

TEST_P(NameRules, FindWhatTheReferenceFindsEveryWayTheFileIsExamined) {
    const NameCase& c = GetParam();
    const SearchCriteria criteria = criteriaOf(c, codePage());
    // The smallest window the sample's records allow is where the sweep below begins.
    const std::size_t smallest = testing::smallestWindow(testing::referenceRecords(file()));
    for (const ScanMethod method : {ScanMethod::automatic, ScanMethod::literalFirst, ScanMethod::recordWalk}) {
        // Forty sizes in a row, a byte apart, move the places where a block of the file ends, so
        // that records and fields are met at many positions in it. The expected rows are worked
        // out anew because a larger window may admit more records.
        for (std::size_t window = smallest; window < smallest + 40; ++window) {
            const std::vector<Row> expected = referenceRows(file(), c, codePage(), window);
            ASSERT_EQ(scanRows(path, criteria, window, method), expected)
                << "window " << window << ", method " << static_cast<int>(method);
            // Counting is asked separately from collecting rows and must come to the same number
            // at the same window.
            ASSERT_EQ(testing::scanCount(path, criteria, window, method), expected.size())
                << "counted, window " << window << ", method " << static_cast<int>(method);
        }
        const std::vector<Row> all = scanRows(path, criteria, LineBlockReader::defaultWindowSize, method);
        ASSERT_EQ(all, referenceRows(file(), c, codePage(), LineBlockReader::defaultWindowSize));
        // The comparison above shows that search and reference agree; the number written in the
        // case shows that they are not wrong together.
        EXPECT_EQ(all.size(), c.expected);
        EXPECT_EQ(testing::scanCount(path, criteria, LineBlockReader::defaultWindowSize, method), c.expected);
    }
}

// The block search looks for one needle of a choice, whichever is cheapest
// on the block: every record found must hold one of every choice.
TEST_P(NameRules, EveryRecordFoundHoldsANeedleOfEveryChoice) {
    // A needle is a promise that a record without it need not be looked at. If an accepted record
    // held none of a choice, a search that looks for that choice would lose it. Cases that accept
    // no record, such as the prefix alone, pass here without a check.
    const NameCase& c = GetParam();
    const SearchCriteria criteria = criteriaOf(c, codePage());
    const std::vector<NeedleChoice> choices = needlesOf(criteria);
    for (const ReferenceRecord& record : testing::referenceRecords(file())) {
        SubscriberRecord fields;
        splitRecord(record.text, fields);
        if (!referenceAccepts(c, fields, codePage())) {
            continue;
        }
        // The filters depend on how often each byte occurs. Here the counts are those of the one
        // record. The cast keeps bytes above 0x7F from becoming negative indexes where char is
        // signed.
        std::array<std::uint64_t, 256> counts{};
        for (const char byte : record.text) {
            ++counts[static_cast<unsigned char>(byte)];
        }
        for (std::size_t choice = 0; choice < choices.size(); ++choice) {
            // One needle of the choice at one place is enough, found through whichever of its
            // filters. Once it is found the innermost loop does nothing more, and the outer ones
            // run out without changing the verdict.
            bool standing = false;
            for (const Needle& needle : choices[choice]) {
                for (const RareByteFilter& filter : filtersOf(needle, counts)) {
                    for (std::size_t at = 0; at < record.text.size() && !standing; ++at) {
                        standing = needleAt(needle, filter, record.text.data(), at, record.text.size());
                    }
                }
            }
            EXPECT_TRUE(standing) << "choice " << choice << " in " << record.text;
        }
    }
}

TEST_P(NameRules, FindTheSameOnThreadsWithRangesSplitAnywhere) {
    const NameCase& c = GetParam();
    const SearchCriteria criteria = criteriaOf(c, codePage());
    const std::vector<Row> expected = referenceRows(file(), c, codePage(), LineBlockReader::defaultWindowSize);
    // A step of 7 asks for several splits within one record, the larger ones for splits about a
    // record apart and more. A range must neither lose a record that a split falls into nor report
    // it twice.
    for (std::uint64_t step : {std::uint64_t{7}, std::uint64_t{31}, std::uint64_t{100}}) {
        // The sinks that the workers make write into this list, so it is declared before the
        // workers and begins empty for each step.
        std::vector<Row> rows;
        SearchRangeWorkers workers(criteria, testTowns(),
                                   [&] { return std::make_unique<CollectingRangeSink>(rows); });
        ParallelScanOptions options;
        options.threads = 3;
        for (std::uint64_t near = step; near < file().size(); near += step) {
            options.splitNear.push_back(near);
        }
        const ParallelScanResult result = runParallelScan(
            path, workers, [](std::string_view) { return true; }, options);
        ASSERT_TRUE(result.opened);
        // Compared as lists, not as sets: three threads must still deliver the rows in the order
        // of the file.
        EXPECT_EQ(rows, expected) << "split every " << step;
    }
}

// The same with the file's names at hand: a criterion the list answers is
// searched for by its picked names alone.
TEST_P(NameRules, FindTheSameWithTheDirectorysNames) {
    // `given` receives the number of criteria that are now answered from the list of names, which
    // is checked below before the searches run.
    const NameCase& c = GetParam();
    int given = 0;
    const SearchCriteria criteria =
        testing::withPickedNames(criteriaOf(c, codePage()), testing::namesOfFile(path), given);
    // The names answer a looser criterion unless it meets a record whose
    // field is empty, which may be no field at all.
    const std::string criterion = c.criterion;
    // The test for position 0 takes in "first-name-like" too. What is left reads the surname,
    // apart from "postal", for which the expectation below does not depend on the field.
    const int field = criterion.find("first-name") == 0 ? firstNameField : surnameField;
    bool meetsAnEmptyField = false;
    for (const testing::ReferenceRecord& record : testing::referenceRecords(file())) {
        SubscriberRecord fields;
        splitRecord(record.text, fields);
        meetsAnEmptyField = meetsAnEmptyField || (fields.fields[static_cast<std::size_t>(field)].empty() &&
                                                  referenceAccepts(c, fields, codePage()));
    }
    // The conditional applies to the whole chain of "or": any of the three reasons makes it 0.
    // Record 010-15 is the one with an empty surname and the prefix Vries, so "*vries" and the
    // sound of "Fries" meet it and are not answered from the names, while "M\xC3\x9C?ler" is.
    EXPECT_EQ(given, criterion == "surname" || criterion == "postal" || meetsAnEmptyField ? 0 : 1);
    const std::size_t smallest = testing::smallestWindow(testing::referenceRecords(file()));
    for (const ScanMethod method : {ScanMethod::automatic, ScanMethod::literalFirst, ScanMethod::recordWalk}) {
        // Every fifth window is tried here, eight for each method, where the test without the
        // names tries all forty.
        for (std::size_t window = smallest; window < smallest + 40; window += 5) {
            ASSERT_EQ(scanRows(path, criteria, window, method), referenceRows(file(), c, codePage(), window))
                << "window " << window << ", method " << static_cast<int>(method);
        }
    }
    std::vector<Row> rows;
    SearchRangeWorkers workers(criteria, testTowns(), [&] { return std::make_unique<CollectingRangeSink>(rows); });
    ParallelScanOptions options;
    options.threads = 3;
    // A split is asked for every 11 bytes, so the picked names are looked for with ranges cut
    // inside fields as well.
    for (std::uint64_t near = 11; near < file().size(); near += 11) {
        options.splitNear.push_back(near);
    }
    ASSERT_TRUE(runParallelScan(
                    path, workers, [](std::string_view) { return true; }, options)
                    .opened);
    EXPECT_EQ(rows, referenceRows(file(), c, codePage(), LineBlockReader::defaultWindowSize));
}

// The case names become parts of the test names, so they must differ from one another and consist
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Criteria, NameRules, ::testing::ValuesIn(nameCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// The criteria that a queries file takes, all in one index: the bulk search
// must find for each set what the single search finds for it alone, on one
// range and on ranges split anywhere.
// The sets once with every case a queries file takes, once without the
// surnames of two words (the index then cuts no prefix for them).
TEST(NameRules, TheBulkSearchFindsWhatTheSingleSearchFinds) {
    // Selection 0 takes the cases of the first file, 1 the same without values of several words,
    // and 2 the Cyrillic ones. An index works in one code page here, so the samples are not mixed.
    for (const int selection : {0, 1, 2}) {
        const bool cyrillic = selection == 2;
        const Sample sample = cyrillic ? Sample::cyrillic : Sample::names;
        const CodePage& codePage = codePageOf(sample);
        const std::string& file = fileOf(sample);
        std::vector<SearchCriteria> sets;
        for (const NameCase& c : nameCases()) {
            // Asked of the text after it was read as typed, so other kinds of blanks have had
            // their treatment by then. It looks at the value and not at the criterion, so a postal
            // code with a blank left in it drops out as well.
            const bool twoWords = typedText(c.typed).find(' ') != std::string::npos;
            if (c.sample == sample && criterionTable[*criterionNamed(c.criterion)].inQueriesFile &&
                !(selection == 1 && twoWords)) {
                sets.push_back(criteriaOf(c, codePage));
            }
        }
        // Keeps the comparison from passing on next to nothing. Three is also the number of
        // Cyrillic cases there are.
        ASSERT_GE(sets.size(), 3u);
        CriteriaSetIndex index;
        // The sets go in in the order of `sets`, the same list the reference is given further
        // down.
        for (const SearchCriteria& set : sets) {
            index.add(set);
        }
        testing::TempDir dir;
        const std::string path = dir.write("subscriber.txt", file);
        // The second time round with the surnames that sound like a set's
        // name, picked from the file's names, as a queries file has them
        // with the list at hand.
        for (const bool sounding : {false, true}) {
            if (sounding && !index.coder()) {
                continue;  // no set tests a sound
            }
            // The picker needs the coder and the codes of the finished index, so it is made after
            // all sets were added. It is shown the file's names before it is asked what it picked,
            // and an empty pick fails, as the round would then prove nothing.
            if (sounding) {
                SoundPicker picker(*index.coder(), index.soundCodes());
                testing::namesOfFile(path).visit(picker);
                EXPECT_FALSE(picker.picked().empty());
                index.takeSoundingSurnames(std::make_shared<const NameSearch>(picker.picked()));
            }
            // The reference knows nothing of the picked surnames: both rounds must give the same
            // rows, since the list may change how a set is answered but not what it finds.
            const std::vector<testing::SetRow> expected = testing::referenceSetRows(
                testing::referenceRecords(file), sets, testTowns(), LineBlockReader::defaultWindowSize);
            EXPECT_FALSE(expected.empty());
            // Step 0 stands for one thread and no split.
            for (const std::uint64_t step : {std::uint64_t{0}, std::uint64_t{11}, std::uint64_t{37}}) {
                testing::BulkCollector collector(index, testTowns());
                ParallelScanOptions options;
                options.threads = step == 0 ? 1 : 3;
                // The test for 0 is needed: with a step of 0 `near` would stay where it is and the
                // loop would never end.
                for (std::uint64_t near = step; step != 0 && near < file.size(); near += step) {
                    options.splitNear.push_back(near);
                }
                ASSERT_TRUE(runParallelScan(
                                path, collector, [](std::string_view) { return true; }, options)
                                .opened);
                EXPECT_EQ(collector.rows, expected)
                    << (cyrillic ? "windows-1251" : "windows-1252") << ", split every " << step
                    << (sounding ? ", sounding surnames" : "");
            }
        }
    }
}

// A name picked as deciding its criterion alone meets it after every prefix
// the file holds (and after none, blanks or words of its own); every other
// picked name meets it after some prefix only. The record's check skips the
// criterion for a field that is a decisive name.
TEST(NameRules, ADecisiveNameMeetsItsCriterionAfterEveryPrefix) {
    std::size_t decisiveNames = 0;
    std::size_t otherNames = 0;
    for (const NameCase& c : nameCases()) {
        testing::TempDir dir;
        const DirectoryNames names = testing::namesOfFile(dir.write("subscriber.txt", fileOf(c.sample)));
        // No prefix, blanks alone and two made-up choices stand beside the prefixes of the file,
        // so that a decisive name is also tried behind a word the file need not hold.
        std::vector<std::string> prefixes{"", "  ", "xq", "van der"};
        for (const PrefixedName& name : names.prefixedNames) {
            prefixes.push_back(name.prefix);
        }
        const SearchCriteria criteria = criteriaOf(c, codePageOf(c.sample));
        for (const LooseCriterion& loose : criteria.loose) {
            // The picker collects while `visit` shows it the names, so `picked` is asked
            // afterwards. It may give nothing, and then the criterion is left out here.
            NamePicker picker(loose, criteria.letters);
            names.visit(picker);
            const std::optional<PickedNames> picked = picker.picked();
            if (!pickedFromNames(loose) || !picked) {
                continue;  // walked: not answered from the names
            }
            // Decisive names must be among the picked ones. `includes` here and `binary_search`
            // below both rely on the two lists being sorted, so a picker that gave up that order
            // would break these checks.
            EXPECT_TRUE(std::includes(picked->texts.begin(), picked->texts.end(), picked->decisive.begin(),
                                      picked->decisive.end()))
                << c.name;
            for (const std::string& text : picked->texts) {
                const bool decisive = std::binary_search(picked->decisive.begin(), picked->decisive.end(), text);
                // Without a prefix the criterion must pass for the decisive names and fail for the
                // others. For the sound of "de Vries" the surname "de Vries" meets it alone and is
                // decisive; "Vries" is picked too, but it needs "de" in front of it.
                EXPECT_EQ(loosePasses(loose, text, {}, criteria.letters), decisive) << c.name << ": " << text;
                (decisive ? decisiveNames : otherNames) += 1;
                // For a name that is not decisive the list is empty and nothing is tried: such a
                // name meets the criterion behind some prefixes and not behind others.
                for (const std::string& prefix : decisive ? prefixes : std::vector<std::string>{}) {
                    EXPECT_TRUE(loosePasses(loose, text, prefix, criteria.letters))
                        << c.name << ": " << prefix << " " << text;
                }
            }
        }
    }
    // Both kinds must have occurred somewhere in the cases, or one half of the check above has
    // never run.
    EXPECT_GT(decisiveNames, 0u);
    EXPECT_GT(otherNames, 0u);  // "de Vries" is picked for its prefix
}

// A value of blanks only is an empty one: no criterion, as an empty text.
TEST(NameRules, AValueOfBlanksOnlyIsNoCriterion) {
    for (const char* name : {"surname", "postal", "first-name"}) {
        CriterionTexts texts;
        // A blank, a no-break space, a tab and an em space. The code page has no em space, so that
        // encoding reports no fault shows that the blanks are gone before a character is looked up
        // in it.
        texts[*criterionNamed(name)] = " \xC2\xA0\t\xE2\x80\x83 ";
        CriterionTexts encoded;
        SearchCriteria criteria;
        EXPECT_EQ(encodeCriterionTexts(texts, windows1252(), "--", encoded), std::nullopt) << name;
        EXPECT_EQ(addLooseCriteria(texts, {}, windows1252(), "--", criteria), std::nullopt) << name;
        // No fault and yet no criterion: the caller has to tell a value of blanks from one that
        // was refused by this result, not by a message.
        EXPECT_FALSE(collectCriteria(encoded, criteria)) << name;
        EXPECT_TRUE(criteria.loose.empty()) << name;
    }
    // A loose criterion treats the same kind of value otherwise: blanks alone are refused with a
    // message rather than passed over.
    CriterionTexts near;
    near[*criterionNamed("surname-near")] = "\xC2\xA0 ";
    SearchCriteria criteria;
    EXPECT_EQ(addLooseCriteria(near, {}, windows1252(), "--", criteria),
              "--surname-near takes a name, not an empty text");
}

// A character the code page lacks is named by its number and itself.
TEST(NameRules, ACharacterTheCodePageLacksIsNamed) {
    // The "--" handed in goes in front of the criterion's name in the message, and the character
    // is shown in UTF-8 as it was typed, not in the code page that lacks it.
    CriterionTexts texts;
    texts[*criterionNamed("surname")] =
        "\xC5\x81"
        "ukasz";  // Łukasz
    CriterionTexts encoded;
    EXPECT_EQ(encodeCriterionTexts(texts, windows1252(), "--", encoded),
              "--surname: the value cannot be written in the code page windows-1252: it has no U+0141 (\xC5\x81)");
    // A letter and its combining mark are joined where a single character for both exists, as in
    // the decomposed "Mu\xCC\x88ller" of the cases. For q there is none, so the mark stays by
    // itself, and the message names the mark and not the q, which the code page has.
    texts[*criterionNamed("surname")] = "q\xCC\x88";  // q and a combining diaeresis: no such letter
    EXPECT_EQ(encodeCriterionTexts(texts, windows1252(), "--", encoded),
              "--surname: the value cannot be written in the code page windows-1252: it has no U+0308 (\xCC\x88)");
}

}  // namespace
}  // namespace quorvale
