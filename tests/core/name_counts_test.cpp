// The tables a directory's names are counted in: the small table in front
// hands on every count it takes, whatever takes an entry's place, and the
// table of every name counts each text apart from the others however alike.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "search/KeyHashing.h"
#include "search/NameCounts.h"

namespace quorvale {
namespace {

using Counts = std::map<std::string, std::uint64_t>;

Counts countedOnce(const std::vector<std::string>& texts) {
    Counts counts;
    for (const std::string& text : texts) {
        ++counts[text];
    }
    return counts;
}

// Texts that differ in their length alone, in a byte behind the front
// table's or the slot's share, or in a NUL; the empty text.
std::vector<std::string> alikeTexts() {
    const std::string held(NameCountFront::longestHeld, 'x');
    std::vector<std::string> texts = {"",
                                      std::string(1, '\0'),
                                      std::string(2, '\0'),
                                      "a",
                                      std::string("a\0", 2),
                                      "ab",
                                      held,
                                      held + "x",
                                      held + "y",
                                      held.substr(1),
                                      std::string(16, 'k'),
                                      std::string(16, 'k') + "l",
                                      std::string(16, 'k') + "m",
                                      std::string(300, '\xFC'),
                                      std::string(299, '\xFC') + "u"};
    return texts;
}

// A stream of `length` texts, drawn from `texts` with the first ones far
// more often than the last, as a directory's names are.
std::vector<std::string> skewedStream(const std::vector<std::string>& texts, std::size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> stream;
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t range = 1 + random() % texts.size();
        stream.push_back(texts[random() % range]);
    }
    return stream;
}

std::vector<std::string> manyTexts(std::size_t count) {
    std::vector<std::string> texts = alikeTexts();
    for (std::size_t i = 0; texts.size() < count; ++i) {
        texts.push_back((i % 3 == 0 ? "Long-double-barrelled-name-" : "N") + std::to_string(i * 7919));
    }
    return texts;
}

struct StreamCase {
    const char* name;
    std::size_t frontSize;
    std::vector<std::string> stream;
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.name; }

class NameCountsTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(NameCountsTest, FrontHandsOnEveryCountItTook) {
    const StreamCase& c = GetParam();
    NameCountFront front(c.frontSize);
    Counts handed;
    std::size_t longHanded = 0;
    const auto handOn = [&](std::string_view text, std::uint64_t count) {
        handed[std::string(text)] += count;
        longHanded += text.size() > NameCountFront::longestHeld ? 1 : 0;
    };
    for (const std::string& text : c.stream) {
        front.add(text, handOn);
    }
    // A text longer than an entry holds is handed on as it comes.
    std::size_t longGiven = 0;
    for (const std::string& text : c.stream) {
        longGiven += text.size() > NameCountFront::longestHeld ? 1 : 0;
    }
    EXPECT_EQ(longHanded, longGiven);
    front.flush(handOn);
    EXPECT_EQ(handed, countedOnce(c.stream));
    // Flushed, it holds nothing more.
    Counts again;
    front.flush([&](std::string_view text, std::uint64_t count) { again[std::string(text)] += count; });
    EXPECT_TRUE(again.empty());
}

TEST_P(NameCountsTest, TableCountsEachTextApart) {
    const StreamCase& c = GetParam();
    NameCountTable table;
    for (const std::string& text : c.stream) {
        table.add(text, 1, textHash(text));
    }
    table.flush();
    Counts counted;
    table.forEach([&](std::string_view text, std::uint64_t count) { counted[std::string(text)] += count; });
    const Counts expected = countedOnce(c.stream);
    EXPECT_EQ(counted, expected);
    EXPECT_EQ(table.size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Streams, NameCountsTest,
    ::testing::Values(StreamCase{"alike_texts_twice", 4,
                                 [] {
                                     std::vector<std::string> texts = alikeTexts();
                                     const std::vector<std::string> again = alikeTexts();
                                     texts.insert(texts.end(), again.rbegin(), again.rend());
                                     return texts;
                                 }()},
                      StreamCase{"one_entry", 1, skewedStream(alikeTexts(), 500, 1)},
                      StreamCase{"more_texts_than_entries", 64, skewedStream(manyTexts(5000), 40000, 2)},
                      StreamCase{"fewer_texts_than_entries", 4096, skewedStream(manyTexts(100), 5000, 3)},
                      StreamCase{"nothing", 16, {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A table reserved for more texts, or taking another's by swapping, keeps
// every count; one grown while it takes texts in its slots' order too.
TEST(NameCountTable, KeepsItsCountsWhenReservedSwappedAndFilledInItsOwnOrder) {
    const std::vector<std::string> stream = skewedStream(manyTexts(3000), 20000, 4);
    NameCountTable first;
    for (const std::string& text : stream) {
        first.add(text, 2, textHash(text));
    }
    first.flush();
    first.reserve(100000);
    NameCountTable second;
    second.swap(first);
    EXPECT_EQ(first.size(), 0u);
    NameCountTable ordered;  // small, filled in the order of a larger one's slots
    second.forEach([&](std::string_view text, std::uint64_t count) { ordered.add(text, count, textHash(text)); });
    ordered.flush();
    for (const NameCountTable* table : {&second, &ordered}) {
        Counts counted;
        table->forEach([&](std::string_view text, std::uint64_t count) { counted[std::string(text)] += count; });
        Counts expected = countedOnce(stream);
        for (auto& [text, count] : expected) {
            count *= 2;
        }
        EXPECT_EQ(counted, expected);
    }
}

}  // namespace
}  // namespace quorvale
