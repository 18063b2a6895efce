/*
 * Holds nearDistance, an edit distance that gives up above a bound, to a table of known distances
 * and to the plain model referenceOsaDistance. The table checks the model as well, so the model
 * can then judge a full set of short pairs too large to write by hand. A distance above the bound
 * must come back as bound + 1, whatever its true size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ReferenceLookups.h"
#include "search/NearSpelling.h"

namespace quorvale {
namespace {

struct DistanceCase {
    const char* a;
    const char* b;
    int distance;  // the true distance
};

TEST(NearDistance, CountsEachEditOnceAndCutsAtTheBound) {
    const std::vector<DistanceCase> cases{
        {"Jansen", "Jansen", 0},
        {"Jansen", "JANSEN", 0},
        {"Jansen", "Jasnen", 1},  // two letters swapped
        {"Jansen", "Janssen", 1},
        {"Jansen", "Janse", 1},
        {"Jansen", "Hansen", 1},
        {"Meier", "Meyer", 1},
        {"Meier", "Maier", 1},
        {"ab", "ba", 1},
        {"ca", "abc", 3},  // no byte edited twice: not 2 as with free transpositions
        {"", "abc", 3},
        {"", "", 0},
        {"M\xFCller", "M\xDCller", 1},  // only A to Z folded
        {"Berg", "Berg\r\nx", 3},
        {"abcd", "badc", 2},
        {"Schmidt", "Schmitt", 1},
        {"Pfeijffer", "Pfeiffer", 1},
    };
    for (const DistanceCase& c : cases) {
        ASSERT_EQ(testing::referenceOsaDistance(c.a, c.b), c.distance) << "model: " << c.a << " " << c.b;
        for (int bound = 0; bound <= highestNearDistance; ++bound) {
            // "ca" and "abc" are 3 apart, so bound 0 must give 1, bound 1 must give 2 and bound 2
            // must give 3.
            const int expected = c.distance <= bound ? c.distance : bound + 1;
            EXPECT_EQ(nearDistance(c.a, c.b, bound), expected) << c.a << " " << c.b << " bound " << bound;
            EXPECT_EQ(nearDistance(c.b, c.a, bound), expected) << c.b << " " << c.a << " bound " << bound;
        }
    }
}

TEST(NearDistance, AgreesWithTheModelOnEveryShortPairAtEveryBound) {
    std::vector<std::string> texts{""};
    // Goes by index because push_back may move the strings while the list still grows. Texts
    // shorter than 5 get each of the three letters added, which makes 1 + 3 + 9 + 27 + 81 + 243 =
    // 364 texts. Having both a and A among them brings case folding into the pairs.
    for (std::size_t at = 0; at < texts.size(); ++at) {
        if (texts[at].size() < 5) {
            for (const char c : std::string("abA")) {
                texts.push_back(texts[at] + c);
            }
        }
    }
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            const int distance = testing::referenceOsaDistance(a, b);
            for (int bound = 0; bound <= highestNearDistance; ++bound) {
                ASSERT_EQ(nearDistance(a, b, bound), std::min(distance, bound + 1))
                    << a << " " << b << " bound " << bound;
            }
        }
    }
}

TEST(NearDistance, ComparesNamesLongerThanTheRowsOnTheStack) {
    const std::string longName(400, 'x');
    std::string swapped = longName;
    swapped[200] = 'y';
    swapped[201] = 'z';
    EXPECT_EQ(nearDistance(longName, swapped, 3), 2);
    // Four letters more is one past the bound of 3, so the 4 expected here is bound + 1.
    EXPECT_EQ(nearDistance(longName, longName + "abcd", 3), 4);
}

}  // namespace
}  // namespace quorvale
