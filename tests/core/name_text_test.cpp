// The case of every letter of a code page, and names and postal codes as a
// search compares them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/NameText.h"

namespace quorvale {
namespace {

// The bytes of one letter in each case, as a code page's tables give them.
std::vector<std::pair<int, int>> casePairs(const LetterCase& letters) {
    // Both loops run upward with b above a, so each pair is listed once, smaller byte first, and
    // the result is already in ascending order.
    std::vector<std::pair<int, int>> pairs;
    for (int a = 0; a < 256; ++a) {
        for (int b = a + 1; b < 256; ++b) {
            // The strings are built from a count and a char, so byte 0 also makes a text of length
            // one instead of ending it.
            if (letters.equal(std::string(1, static_cast<char>(a)), std::string(1, static_cast<char>(b)))) {
                pairs.emplace_back(a, b);
            }
        }
    }
    return pairs;
}

TEST(LetterCase, OfWindows1252AreTheLettersAToZAndThoseOfTheUpperHalf) {
    const LetterCase letters(*CodePage::named("windows-1252"));
    std::vector<std::pair<int, int>> expected;
    for (int c = 'A'; c <= 'Z'; ++c) {
        expected.emplace_back(c, c + 0x20);
    }
    expected.emplace_back(0x8A, 0x9A);  // Š š
    expected.emplace_back(0x8C, 0x9C);  // Œ œ
    expected.emplace_back(0x8E, 0x9E);  // Ž ž
    expected.emplace_back(0x9F, 0xFF);  // Ÿ ÿ
    // The range stops before 0xDF: adding 0x20 there gives 0xFF, which is already paired with 0x9F
    // above. Within the range, 0xD7 is skipped, as 0xD7 + 0x20 = 0xF7 is the division sign.
    for (int c = 0xC0; c <= 0xDE; ++c) {
        if (c != 0xD7) {  // × has no small letter
            expected.emplace_back(c, c + 0x20);
        }
    }
    // The vectors are compared element by element, so the expected pairs must be in the ascending
    // order casePairs gives, however they are listed above.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(casePairs(letters), expected);
}

TEST(LetterCase, OfAnotherCodePageAreItsOwnLetters) {
    const LetterCase letters(*CodePage::named("windows-1251"));
    // The first letter goes from capital to small and the rest from small to capital, so both
    // directions are covered.
    EXPECT_TRUE(letters.equal("\xC8\xE2\xE0\xED\xEE\xE2", "\xE8\xC2\xC0\xCD\xCE\xC2"));  // Иванов ИВАНОВ
    // These two bytes lie 0x10 apart, not 0x20, and are no letters in windows-1252, so the answer
    // has to come from the tables of this code page.
    EXPECT_TRUE(letters.equal("\xA8", "\xB8"));                                          // Ё ё
    EXPECT_FALSE(letters.equal("\xC0", "\xE1")) << "А is not б";
    const LetterCase ascii;
    EXPECT_FALSE(ascii.equal("\xC8", "\xE8")) << "without a code page only A to Z";
    EXPECT_TRUE(ascii.equal("Jansen", "jANSEN"));
}

TEST(LetterCase, CaseBitsLetEveryByteOfACaseThroughAndNoOtherLetter) {
    const LetterCase letters(*CodePage::named("windows-1252"));
    for (int a = 0; a < 256; ++a) {
        const char byte = static_cast<char>(a);
        const unsigned char bits = letters.caseBits(byte);
        // A char may be signed, so the small letter is made unsigned before the bits are set. For
        // 0x9F and 0xFF, which differ in 0x60, both bits must be in the mask: 0x9F | 0x60 = 0xFF,
        // the same as 0xFF | 0x60.
        const auto standing = static_cast<unsigned char>(static_cast<unsigned char>(letters.lower(byte)) | bits);
        for (int b = 0; b < 256; ++b) {
            const char other = static_cast<char>(b);
            if (letters.lower(other) == letters.lower(byte)) {
                EXPECT_EQ(static_cast<unsigned char>(b | bits), standing) << a << " and " << b;
            }
        }
    }
}

TEST(NameText, PlainNamesHaveOneBlankBetweenWordsAndNoneAround) {
    std::string scratch;
    EXPECT_EQ(plainName("de Vries", scratch), "de Vries");
    EXPECT_EQ(plainName(" \tde \r\n Vries\r", scratch), "de Vries");
    EXPECT_EQ(plainName("  ", scratch), "");
    EXPECT_EQ(plainName("", scratch), "");
    const std::string_view untouched = "Jansen";
    // The addresses are compared because a copy in scratch would have equal text and go unnoticed.
    EXPECT_EQ(plainName(untouched, scratch).data(), untouched.data()) << "a plain name is not copied";
}

struct SurnameCase {
    const char* name;
    const char* value;  // a plain name
    // This and the prefix are given as a record's fields may hold them, with stray blanks and line
    // ends, unlike the value.
    const char* surname;
    const char* prefix;
    bool matches;
};

// GoogleTest finds this by the namespace of its argument, so it must stay beside SurnameCase; a
// failure then shows the case's name.
void PrintTo(const SurnameCase& c, std::ostream* out) { *out << c.name; }

class Surname : public ::testing::TestWithParam<SurnameCase> {};

TEST_P(Surname, IsTheSurnameOrThePrefixAndTheSurname) {
    const SurnameCase& c = GetParam();
    const LetterCase letters(*CodePage::named("windows-1252"));
    EXPECT_EQ(isSurname(c.value, c.surname, c.prefix, letters), c.matches);
    // The surname field alone never rules out a record that matches.
    if (c.matches) {
        // surnameFit is not given the prefix, so it must leave room for one. With "vries" against
        // an empty surname and the prefix "Vries", it may not answer none, though the surname
        // field holds nothing of the value.
        EXPECT_NE(surnameFit(c.value, c.surname, letters), SurnameFit::none);
    }
}

// The name of each case becomes part of a test name, so it must be unique and hold only ASCII
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Surname,
    ::testing::Values(SurnameCase{"surname_alone", "vries", "Vries", "de", true},
                      SurnameCase{"prefix_and_surname", "de vries", "Vries", "de", true},
                      SurnameCase{"prefix_of_two_words", "van den berg", "Berg", "van  den", true},
                      SurnameCase{"prefix_with_blanks_around", "van der berg", " Berg\r", " van der ", true},
                      SurnameCase{"prefix_without_surname_field", "vries", "", "Vries", true},
                      SurnameCase{"no_prefix", "de vries", "Vries", "", false},
                      SurnameCase{"prefix_of_blanks", "de vries", "Vries", " \t", false},
                      SurnameCase{"surname_holding_the_prefix", "de vries", "de Vries", "", true},
                      SurnameCase{"other_prefix", "van vries", "Vries", "de", false},
                      SurnameCase{"prefix_alone", "de", "Vries", "de", false},
                      SurnameCase{"eight_bit_case", "m\xFCller", "M\xDCLLER", "", true},
                      SurnameCase{"accent_kept", "muller", "M\xFCller", "", false},
                      SurnameCase{"surname_longer", "vries", "Vriesen", "", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Eight bytes at a time: every byte at every place of texts longer and
// shorter than a word, with the bytes behind the text readable or not.
TEST(NameText, PlainAsciiIsPrintableAsciiWithoutBlanksWhereverTheOddByteStands) {
    // The plain reference for the answer: bytes 0x21 to 0x7E pass, and an empty text is plain.
    const auto bytewise = [](std::string_view text) {
        for (const char c : text) {
            if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
                return false;
            }
        }
        return true;
    };
    // Up to 17 bytes gives texts shorter than a word, exactly one or two words, and two words with
    // one byte over.
    for (std::size_t size = 0; size <= 17; ++size) {
        // The maximum lets size 0 run once, with no odd byte placed.
        for (std::size_t at = 0; at < std::max<std::size_t>(size, 1); ++at) {
            // The values stand on both sides of each border, 0x20 and 0x21, 0x7E and 0x7F, and
            // 0xA0 is a blank with its high bit set.
            for (const int odd : {0x00, 0x09, 0x1F, 0x20, 0x21, 0x41, 0x7E, 0x7F, 0x80, 0xA0, 0xDC, 0xFF}) {
                // Behind the text: a blank, which must not be taken for one of it.
                std::string buffer(size + 8, ' ');
                std::fill_n(buffer.begin(), size, 'k');
                if (size > 0) {
                    buffer[at] = static_cast<char>(odd);
                }
                const std::string_view text(buffer.data(), size);
                const bool expected = bytewise(text);
                // The second argument is the end of the readable bytes. Here eight more follow the
                // text, so a whole word may be read at its tail, but the blanks in it must not
                // count.
                EXPECT_EQ(isPlainAscii(text, buffer.data() + buffer.size()), expected)
                    << "size " << size << ", byte " << odd << " at " << at << ", readable behind";
                // Now nothing behind the text may be read, and the answer must be the same.
                EXPECT_EQ(isPlainAscii(text, text.data() + text.size()), expected)
                    << "size " << size << ", byte " << odd << " at " << at;
            }
        }
    }
}

// The runs of a plain first name's words taken as views of the field are
// those givenNameTexts makes, their case aside; any other field is left to it.
TEST(NameText, PlainFirstNamesGiveTheirRunsAsViewsOfTheField) {
    const LetterCase letters(*CodePage::named("windows-1252"));
    const struct {
        const char* field;
        bool asViews;
    } cases[] = {
        {"Jan", true},
        {"Jan Anna Cornelis", true},
        {"jan ANNA", true},
        {"Maria Maria", true},
        {"Anna jan ANNA", true},
        {"Pieter J.", true},
        {"J. P.", true},
        {"H.C.", false},  // a word of initials is split into them
        {"Jan M.I.L.", false},
        {"Jan  Anna", false},
        {" Jan", false},
        {"Jan ", false},
        {"Jan\tAnna", false},
        {"Jan\nAnna", false},
        {"Ma\xEF"
         "a Anna",
         true},  // folded by the caller
        {"Jan\x7F \xC9lise", true},
        {"", false},
        {" ", false},
    };
    for (const auto& c : cases) {
        std::vector<std::string_view> words;
        bool ascii = false;
        // The checks below use the words, so a wrong answer ends the test here.
        ASSERT_EQ(plainGivenNameWords(c.field, words, ascii), c.asViews) << c.field;
        if (!c.asViews) {
            continue;
        }
        // 0xC9 and 0xEF are the only bytes above 0x7F in the table; a new case with another one
        // must add it here.
        EXPECT_EQ(ascii, std::string_view(c.field).find_first_of("\xC9\xEF") == std::string_view::npos) << c.field;
        std::vector<std::string_view> runs;
        givenNameRunsOfWords(words, runs);
        std::vector<std::string> folded;
        for (const std::string_view run : runs) {
            const std::string_view field(c.field);
            // A run can be a view only because single blanks part the words: the field then
            // already holds the run as it must read.
            EXPECT_TRUE(run.data() >= field.data() && run.data() + run.size() <= field.data() + field.size())
                << c.field << ": " << run;
            folded.push_back(letters.folded(run));
        }
        std::vector<std::string> made;
        // The returned count is the number of texts made, and the vector is cut to it.
        made.resize(givenNameTexts(c.field, letters, made));
        // Sorting takes the order out of the comparison but keeps duplicates, so "Maria Maria"
        // must give each text equally often on both sides.
        std::sort(folded.begin(), folded.end());
        std::sort(made.begin(), made.end());
        EXPECT_EQ(folded, made) << c.field;
    }
}

TEST(NameText, PostalCodesAreComparedWithoutBlanksAndCase) {
    const LetterCase letters(*CodePage::named("windows-1252"));
    // Blanks inside the code go too, while the case is kept; isPostalCode sets case aside through
    // the letters.
    EXPECT_EQ(postalCodeOf(" 3854 vj "), "3854vj");
    EXPECT_TRUE(isPostalCode("3854 VJ", "3854vj", letters));
    EXPECT_TRUE(isPostalCode(" 3 8 5 4VJ ", "3854VJ", letters));
    EXPECT_FALSE(isPostalCode("3854VK", "3854VJ", letters));
    // One character too many or too few is no match, so a common beginning is not enough.
    EXPECT_FALSE(isPostalCode("3854VJ1", "3854VJ", letters));
    EXPECT_FALSE(isPostalCode("3854V", "3854VJ", letters));
    EXPECT_TRUE(isPostalCode("", "", letters));
}

TEST(NameText, TheLongestWordStandsForTheNameInTheScan) {
    // The word keeps its case, and a text of blanks alone has no word and gives an empty one.
    EXPECT_EQ(longestWord("van den Berg"), "Berg");
    EXPECT_EQ(longestWord("de Vries"), "Vries");
    EXPECT_EQ(longestWord("Jansen"), "Jansen");
    EXPECT_EQ(longestWord(" "), "");
}

}  // namespace
}  // namespace quorvale
