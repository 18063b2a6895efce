/*
 * Checks the wildcard matcher for names against hand-written verdicts and against a slow model. A
 * pattern text is first parsed, which either gives a pattern or leaves a message in `fault`, and
 * the parsed pattern is then asked about fields. One group of tests takes single cases and the
 * literal pieces a pattern reports. Another builds all short texts of a small alphabet with
 * `allTextsOf` and compares matcher and model on them. The last does the same for the shortcut
 * that reads a name as the record holds it, where the pattern has to be folded in the code page
 * beforehand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/CodePage.h"
#include "common/ReferenceLookups.h"
#include "search/NamePattern.h"
#include "search/NameText.h"

namespace quorvale {
namespace {

// Pattern and field are given unfolded: the matcher itself has to ignore the case of ASCII
// letters, while eight-bit letters must be equal byte for byte.
struct PatternCase {
    const char* name;
    std::string pattern;
    std::string field;
    bool matches;
};

class NamePatternMatch : public ::testing::TestWithParam<PatternCase> {};

// The matcher and the model are both held against the written verdict, so a mistake in the table
// shows up as the model disagreeing. A pattern that does not parse ends the test before the empty
// optional is read.
TEST_P(NamePatternMatch, MatchesTheWholeField) {
    const PatternCase& c = GetParam();
    std::string fault;
    const std::optional<NamePattern> pattern = NamePattern::parse(c.pattern, fault);
    ASSERT_TRUE(pattern) << fault;
    EXPECT_EQ(pattern->matches(c.field), c.matches);
    EXPECT_EQ(testing::referenceGlob(c.pattern, c.field), c.matches) << "the model disagrees with the case";
}

// Two cases show how the pieces share the field. "ab*ba" needs two bytes in front and two at the
// end, so the three bytes of "aba" are too few although both pieces occur in it. "*ab*abc" on
// "ababc" must take the first "ab" at 0 to leave "abc" at 2.
INSTANTIATE_TEST_SUITE_P(Cases, NamePatternMatch,
                         ::testing::Values(PatternCase{"prefix_star", "Jans*", "Jansen", true},
                                           PatternCase{"prefix_star_takes_nothing", "Jans*", "Jans", true},
                                           PatternCase{"prefix_star_case_folded", "jans*", "JANSSEN", true},
                                           PatternCase{"prefix_star_other_name", "Jans*", "Janzen", false},
                                           PatternCase{"no_wildcard_is_whole_field", "Jansen", "Jansen ", false},
                                           PatternCase{"trailing_blank_kept", "Jansen ", "Jansen ", true},
                                           PatternCase{"star_alone_matches_empty", "*", "", true},
                                           PatternCase{"star_alone_matches_anything", "*", "Pfeijffer", true},
                                           PatternCase{"stars_in_a_row", "**", "x", true},
                                           PatternCase{"question_needs_one_byte", "?", "", false},
                                           PatternCase{"question_one_byte", "J?nsen", "Jensen", true},
                                           PatternCase{"question_not_two_bytes", "J?nsen", "Jeensen", false},
                                           PatternCase{"escaped_star_is_literal", "Jans\\*", "Jans*", true},
                                           PatternCase{"escaped_star_not_wildcard", "Jans\\*", "Jansen", false},
                                           PatternCase{"escaped_question", "A\\?", "A?", true},
                                           PatternCase{"escaped_question_not_wildcard", "A\\?", "Ab", false},
                                           PatternCase{"escaped_backslash", "a\\\\b", "a\\b", true},
                                           PatternCase{"escaped_letter_is_the_letter", "\\J*", "jansen", true},
                                           PatternCase{"pattern_longer_than_field", "Jansen*", "Jan", false},
                                           PatternCase{"suffix_star", "*sen", "Jansen", true},
                                           PatternCase{"suffix_and_prefix_do_not_overlap", "a*a", "a", false},
                                           PatternCase{"suffix_and_prefix_meet", "ab*ba", "aba", false},
                                           PatternCase{"suffix_and_prefix_touch", "ab*ba", "abba", true},
                                           PatternCase{"middle_segment_backtracks", "*ab*abc", "ababc", true},
                                           PatternCase{"middle_segments_in_order", "*b*a*", "ab", false},
                                           PatternCase{"inner_star", "M*er", "Meier", true},
                                           PatternCase{"inner_star_other_end", "M*er", "Meiers", false},
                                           PatternCase{"eight_bit_byte_by_question", "M?ller", "M\xFCller", true},
                                           PatternCase{"eight_bit_not_folded", "M\xFCller", "M\xDCller", false},
                                           PatternCase{"eight_bit_literal", "m\xFC*", "M\xFCLLER", true},
                                           PatternCase{"line_break_of_a_two_line_record", "Berg*", "Berg\r\nx", true},
                                           PatternCase{"digits_and_punctuation", "*-*", "Meyer-Lansky", true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(NamePattern, RefusesAnEmptyPatternAndALoneBackslashAtTheEnd) {
    for (const std::string& text : {std::string(), std::string("Jans\\"), std::string("\\")}) {
        // Made anew for each text, so that a message left by an earlier refusal cannot pass for
        // this one's.
        std::string fault;
        EXPECT_FALSE(NamePattern::parse(text, fault)) << text;
        EXPECT_FALSE(fault.empty()) << text;
    }
    std::string fault;
    EXPECT_TRUE(NamePattern::parse("Jans\\\\", fault)) << "an escaped backslash ends the pattern well";
}

struct LiteralCase {
    const char* pattern;
    const char* prefix;
    const char* longest;
    const char* suffix;
};

TEST(NamePattern, GivesItsLiteralPrefixLongestLiteralPieceAndSuffix) {
    // The expected pieces are folded and have their escapes resolved. In the pattern a\?bc?d the
    // escaped question mark is a literal, so the prefix runs on to "a?bc" and ends at the bare
    // one, which leaves "d" as the suffix. Without a wildcard the whole pattern is all three
    // pieces.
    const std::vector<LiteralCase> cases{
        {"Jans*", "jans", "jans", ""},
        {"*sen", "", "sen", "sen"},
        {"J?nsen", "j", "nsen", "nsen"},
        {"*", "", "", ""},
        {"??", "", "", ""},
        {"Ab*cdef*g", "ab", "cdef", "g"},
        {"\\*x*", "*x", "*x", ""},
        {"Jansen", "jansen", "jansen", "jansen"},
        {"a\\?bc?d", "a?bc", "a?bc", "d"},
        {"*m?\\?er", "", "?er", "?er"},
    };
    for (const LiteralCase& c : cases) {
        std::string fault;
        const std::optional<NamePattern> pattern = NamePattern::parse(c.pattern, fault);
        ASSERT_TRUE(pattern) << c.pattern;
        EXPECT_EQ(pattern->literalPrefix(), c.prefix) << c.pattern;
        EXPECT_EQ(pattern->longestLiteral(), c.longest) << c.pattern;
        EXPECT_EQ(pattern->literalSuffix(), c.suffix) << c.pattern;
    }
}

// All texts of up to `longest` bytes of `alphabet`.
std::vector<std::string> allTextsOf(const std::string& alphabet, std::size_t longest) {
    std::vector<std::string> texts{""};
    // The list is extended while it is walked, hence the index: an iterator would not survive
    // `push_back`. Texts of `longest` bytes are not extended, which ends the loop. Five letters
    // and a longest of 4 give 1 + 5 + 25 + 125 + 625 = 781 texts, the shorter ones first.
    for (std::size_t at = 0; at < texts.size(); ++at) {
        if (texts[at].size() < longest) {
            for (const char c : alphabet) {
                texts.push_back(texts[at] + c);
            }
        }
    }
    return texts;
}

// Every pattern and field over a small alphabet, against the model.
TEST(NamePattern, AgreesWithTheModelOnEveryShortPatternAndField) {
    const std::string patternBytes = "aB*?\\";
    const std::string fieldBytes = "abA*?";
    const std::vector<std::string> fields = allTextsOf(fieldBytes, 4);
    int compared = 0;
    for (const std::string& text : allTextsOf(patternBytes, 4)) {
        std::string fault;
        const std::optional<NamePattern> pattern = NamePattern::parse(text, fault);
        // An odd run of backslashes at the end leaves the last one with nothing to escape. In a
        // text of backslashes alone `find_last_not_of` gives npos, and the unsigned subtraction
        // wraps round to the text's size, which is the run's length as wanted.
        const bool loneBackslash =
            !text.empty() && text.back() == '\\' && (text.size() - text.find_last_not_of('\\') - 1) % 2 == 1;
        ASSERT_EQ(pattern.has_value(), !text.empty() && !loneBackslash) << text;
        if (!pattern) {
            continue;
        }
        for (const std::string& field : fields) {
            ASSERT_EQ(pattern->matches(field), testing::referenceGlob(text, field))
                << "pattern " << text << " field " << field;
            ++compared;
        }
    }
    // Guards against a parser that refuses nearly everything and so leaves little to compare. Of
    // the 781 patterns 650 are well formed, which makes 507650 comparisons.
    EXPECT_GT(compared, 100000);
}

// A pattern of stars and one literal run tells its verdict from a name as
// the record has it, without making it plain and folded: the model's verdict
// on the plain, folded name, for every short name of letters either case,
// blanks, tabs and LFs, and for every surname and prefix of a few bytes.
TEST(NamePattern, ALiteralRunTellsWhatTheModelTellsOfTheNameAsTheRecordHasIt) {
    const CodePage codePage = *CodePage::named("windows-1252");
    const LetterCase letters(codePage);
    const auto modelText = [&](std::string_view name) {
        return testing::referenceFolded(testing::referencePlain(name), codePage);
    };
    struct Shape {
        const char* pattern;
        bool literalRun;
    };
    const std::vector<Shape> shapes{
        {"An*", true},  {"*aN", true},   {"*an*", true},   {"an", true},     {"*", true},
        {"**", true},   {"\\**", true},  {"\xDC*", true},  {"*n\xFC", true}, {"A?*", false},
        {"a*n", false}, {"a n*", false}, {"*a*n*", false},
    };
    // Eight bytes up to length 4 give 4681 names; five bytes up to length 3 give 156 parts, and so
    // 24336 pairs of surname and prefix for a shape. The smaller alphabet keeps the pairs
    // affordable.
    const std::vector<std::string> names = allTextsOf("aNn \t\n\xFC\xDC", 4);
    const std::vector<std::string> parts = allTextsOf("an \t\xDC", 3);
    std::vector<std::string> plainNames;
    for (const std::string& name : names) {
        plainNames.push_back(modelText(name));
    }
    for (const Shape& shape : shapes) {
        std::string fault;
        // Parsing leaves eight-bit letters as they are, so the pattern is folded in the code page
        // first; "\xDC*" would otherwise miss the folded names.
        const std::string folded = letters.folded(shape.pattern);
        const std::optional<NamePattern> pattern = NamePattern::parse(folded, fault);
        ASSERT_TRUE(pattern) << shape.pattern;
        ASSERT_EQ(pattern->isLiteralRun(), shape.literalRun) << shape.pattern;
        // The shortcuts below are asked of literal runs alone. Two literals with a star between
        // them, a question mark or a blank inside the literal make a pattern none.
        if (!shape.literalRun) {
            continue;
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_EQ(pattern->fieldMatches(names[i], letters), testing::referenceGlob(folded, plainNames[i]))
                << shape.pattern << " on " << ::testing::PrintToString(names[i]);
        }
        for (const std::string& surname : parts) {
            for (const std::string& prefix : parts) {
                const std::vector<std::string> texts = testing::referenceSurnameTexts(surname, prefix, codePage);
                // One matching text is enough, be it the surname alone or behind its prefix.
                const bool expected = std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
                    return testing::referenceGlob(folded, text);
                });
                ASSERT_EQ(pattern->surnameMatches(surname, prefix, letters), expected)
                    << shape.pattern << " on surname " << ::testing::PrintToString(surname) << ", prefix "
                    << ::testing::PrintToString(prefix);
            }
        }
    }
}

}  // namespace
}  // namespace quorvale
