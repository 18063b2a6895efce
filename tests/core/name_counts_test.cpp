// The tables a directory's names are counted in: the small table in front
// hands on every count it takes, whatever takes an entry's place, and the
// shards of every name count each text apart from the others however alike,
// also when their buffers are counted as they fill and when the shards of
// several collectors are counted together.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

// Each text as the record holds it: bytes behind it that the front may
// read and must not take for the text's.
struct HeldText {
    std::string bytes;
    std::string_view text() const { return std::string_view(bytes).substr(0, size); }
    std::size_t size;
};

HeldText heldText(const std::string& text) { return {text + std::string(32, 'Z'), text.size()}; }

TEST_P(NameCountsTest, FrontHandsOnEveryCountItTook) {
    const StreamCase& c = GetParam();
    NameCountFront front(c.frontSize);
    Counts handed;
    std::size_t longHanded = 0;
    std::size_t wrongHashes = 0;
    const auto handOn = [&](std::string_view text, std::uint64_t count, std::uint64_t hash) {
        handed[std::string(text)] += count;
        longHanded += text.size() > NameCountFront::longestHeld ? 1 : 0;
        wrongHashes += hash == NameCountFront::nameHash(text) ? 0 : 1;
    };
    for (std::size_t i = 0; i < c.stream.size(); ++i) {
        // Every other text readable far behind its end, every other to its end alone.
        const HeldText held = heldText(c.stream[i]);
        const std::string_view text = held.text();
        front.add(text, front.prepare(text, text.data() + (i % 2 == 0 ? held.bytes.size() : text.size())), handOn);
    }
    // A text longer than an entry holds is handed on as it comes.
    std::size_t longGiven = 0;
    for (const std::string& text : c.stream) {
        longGiven += text.size() > NameCountFront::longestHeld ? 1 : 0;
    }
    EXPECT_EQ(longHanded, longGiven);
    front.flush(handOn);
    EXPECT_EQ(handed, countedOnce(c.stream));
    EXPECT_EQ(wrongHashes, 0u);
    // Flushed, it holds nothing more.
    Counts again;
    front.flush(
        [&](std::string_view text, std::uint64_t count, std::uint64_t) { again[std::string(text)] += count; });
    EXPECT_TRUE(again.empty());
}

// Every shard's texts with their counts; a text counted twice fails.
Counts countedIn(const NameShards& shards) {
    Counts counted;
    for (std::size_t shard = 0; shard < NameShards::shardCount; ++shard) {
        shards.forEach(shard, [&](std::string_view text, std::uint64_t count) {
            EXPECT_TRUE(counted.emplace(std::string(text), count).second) << "twice: " << text;
        });
    }
    return counted;
}

void countEveryShard(NameShards& into, std::span<NameShards* const> others = {}) {
    for (std::size_t shard = 0; shard < NameShards::shardCount; ++shard) {
        into.countShard(shard, others);
    }
}

// Buffers counted once at the end, and buffers so small that they are
// counted many times on the way.
TEST_P(NameCountsTest, ShardsCountEachTextApart) {
    const StreamCase& c = GetParam();
    for (const std::size_t mostBuffered : {std::size_t{1} << 20, std::size_t{64}}) {
        NameShards shards(mostBuffered);
        for (const std::string& text : c.stream) {
            shards.add(text, 1, NameCountFront::nameHash(text));
        }
        countEveryShard(shards);
        EXPECT_EQ(countedIn(shards), countedOnce(c.stream)) << "buffers of " << mostBuffered;
    }
}

// The stream shared out among collectors, some of whose buffers were counted
// on the way and some not, one given nothing: counted together, each text
// once with the sum of its counts, the others left empty.
TEST_P(NameCountsTest, ShardsOfSeveralCollectorsAreCountedTogether) {
    const StreamCase& c = GetParam();
    constexpr std::size_t collectors = 4;
    std::vector<std::unique_ptr<NameShards>> made;
    for (std::size_t i = 0; i < collectors; ++i) {
        made.push_back(std::make_unique<NameShards>(i % 2 == 0 ? std::size_t{1} << 20 : std::size_t{128}));
    }
    for (std::size_t i = 0; i < c.stream.size(); ++i) {
        made[i % (collectors - 1)]->add(c.stream[i], 1, NameCountFront::nameHash(c.stream[i]));
    }
    std::vector<NameShards*> others;
    for (std::size_t i = 1; i < collectors; ++i) {
        others.push_back(made[i].get());
    }
    countEveryShard(*made[0], others);
    EXPECT_EQ(countedIn(*made[0]), countedOnce(c.stream));
    for (const NameShards* other : others) {
        EXPECT_TRUE(countedIn(*other).empty());
    }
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

// Texts whose hashes put them all in one shard, far more than in any other:
// its table grows many times; and counts that together pass what 32 bits
// hold.
TEST(NameShards, CountsAShardFullerThanTheOthersAndCountsPastThirtyTwoBits) {
    std::vector<std::string> oneShard;
    for (std::size_t i = 0; oneShard.size() < 6000; ++i) {
        std::string text("S");  // appended to: g++ 12 -O3 warns falsely of "S" + a temporary
        text += std::to_string(i);
        if (NameCountFront::nameHash(text) >> (64 - NameShards::shardBits) == 5) {
            oneShard.push_back(std::move(text));
        }
    }
    const std::vector<std::string> stream = skewedStream(oneShard, 30000, 5);
    NameShards shards(4096);
    for (const std::string& text : stream) {
        shards.add(text, 1, NameCountFront::nameHash(text));
    }
    const std::uint64_t most = ~std::uint32_t{0};
    const std::string large = oneShard.front();
    for (int i = 0; i < 3; ++i) {
        shards.add(large, most, NameCountFront::nameHash(large));
    }
    countEveryShard(shards);
    Counts expected = countedOnce(stream);
    expected[large] += 3 * most;
    EXPECT_EQ(countedIn(shards), expected);
    std::size_t inShard = 0;
    shards.forEach(5, [&](std::string_view, std::uint64_t) { ++inShard; });
    EXPECT_EQ(inShard, expected.size());
}

}  // namespace
}  // namespace quorvale
