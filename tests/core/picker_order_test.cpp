// The town picker's order without a window, and names looked up in it.
// tests/gui/picker_order_test.cpp holds the same order against the window's.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/CodePage.h"
#include "directory/PickerOrder.h"

namespace quorvale {
namespace {

// Looked up on the first call and kept until the program ends, so the reference stays valid. The
// result of named() is dereferenced unchecked, so the name must be one it knows.
const CodePage& windows1252() {
    static const CodePage codePage = *CodePage::named("windows-1252");
    return codePage;
}

// Simple folding maps one character to one character. So U+00DF stays as it is instead of becoming
// ss, and U+0130 stays too, while the long s U+017F becomes a plain s and the final sigma U+03C2
// the ordinary one.
TEST(FoldCase, FoldsAsSimpleCaseFoldingDoes) {
    const std::vector<std::pair<char16_t, char16_t>> folds{
        {u'A', u'a'},           {u'z', u'z'},           {u'\u00C9', u'\u00E9'}, {u'\u00DF', u'\u00DF'},
        {u'\u00B5', u'\u03BC'}, {u'\u017F', u's'},      {u'\u03C2', u'\u03C3'}, {u'\u0130', u'\u0130'},
        {u'\u0414', u'\u0434'}, {u'\u0178', u'\u00FF'}, {u'1', u'1'},           {u'\u13A0', u'\u13A0'}};
    for (const auto& [character, folded] : folds) {
        EXPECT_EQ(foldCase(character), folded) << static_cast<int>(character);
    }
}

// The numbers give the order of adding. ede, EDE and Ede fold alike and must stay as 1, 4, 6,
// which a sort that is not stable could upset. The accented name comes last because U+00E9 is
// above e, and the empty name comes first.
TEST(TownOffers, SortsIgnoringCaseWithEqualNamesInTheOrderOffered) {
    TownOffers offers(windows1252());
    const std::vector<std::pair<std::string, int>> offered{{"ede", 1},
                                                           {"\xC9"
                                                            "de",
                                                            2},
                                                           {"Assen", 3},
                                                           {"EDE", 4},
                                                           {"ed", 5},
                                                           {"Ede", 6},
                                                           {"", 7}};
    for (const auto& [name, number] : offered) {
        offers.addTown(name, number);
    }
    std::vector<int> order;
    for (const TownOffer& offer : offers.offers()) {
        order.push_back(offer.number);
    }
    EXPECT_EQ(order, (std::vector<int>{7, 3, 5, 1, 4, 6, 2}));
}

// Names are added as code page bytes but looked up as UTF-8: the byte C9 is found by C3 A9, which
// is the same letter in lower case. The whole name must match, so "Ed" finds nothing.
TEST(TownOffers, FindsTheNumbersOfANameIgnoringCase) {
    TownOffers offers(windows1252());
    offers.addTown("Ede", 35);
    offers.addTown(
        "\xC9"
        "de",
        40);
    offers.addTown("ede", 36);
    EXPECT_EQ(offers.numbersNamed("EDE"), (std::vector<int>{35, 36}));
    EXPECT_EQ(offers.numbersNamed("\xC3\xA9"
                                  "DE"),
              std::vector<int>{40});
    EXPECT_EQ(offers.numbersNamed("Ed"), std::vector<int>{});
    // No byte of the code page can spell it.
    EXPECT_EQ(offers.numbersNamed("\xD0\x94"
                                  "de"),
              std::vector<int>{});
}

// Indexes count from 0 in list order. The list holds code page bytes and the name sought is UTF-8,
// as with the towns.
TEST(StreetIndexesNamed, GivesEveryIndexOfTheName) {
    StringList streets;
    for (const char* name : {"Main Street", "High Street", "MAIN STREET", "Caf\xE9"}) {
        streets.append(name);
    }
    EXPECT_EQ(streetIndexesNamed(streets, "main street", windows1252()), (std::vector<int>{0, 2}));
    EXPECT_EQ(streetIndexesNamed(streets, "CAF\xC3\x89", windows1252()), std::vector<int>{3});
    EXPECT_EQ(streetIndexesNamed(streets, "Main", windows1252()), std::vector<int>{});
}

}  // namespace
}  // namespace quorvale
