/*
 * Runs each version of two byte scanners over the same dense text and compares them with simple
 * loops. The find kernels report where a filter's bytes stand at their offsets; the mark kernels
 * set one bit per line feed. Fixed seeds make the text the same on each run, so a failure can be
 * repeated.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/RareByteSearch.h"

namespace quorvale {
namespace {

using FindKernel = std::size_t (*)(const unsigned char*, std::size_t, std::size_t, std::size_t, const RareByteFilter&,
                                   std::uint16_t*);
using MarkKernel = void (*)(const unsigned char*, std::size_t, std::uint64_t*);

// The AVX2 kernel joins only where the processor has it, since its instructions would otherwise
// end the test program.
std::vector<FindKernel> findKernels() {
    std::vector<FindKernel> kernels{findRareBytesSse2, findRareBytes};
    if (avx2Available()) {
        kernels.push_back(findRareBytesAvx2);
    }
    return kernels;
}

std::vector<MarkKernel> markKernels() {
    std::vector<MarkKernel> kernels{markLineFeedsSse2, markLineFeeds};
    if (avx2Available()) {
        kernels.push_back(markLineFeedsAvx2);
    }
    return kernels;
}

// The plain answer: a position passes when each filter byte lies below readable and, after OR with
// its fold, equals its value. With fold 0x20, 'A' (0x41) becomes 0x61 and matches 'a'. Positions
// count from the start of the range, not of the text.
std::vector<std::size_t> expectedPositions(const std::string& text, std::size_t from, std::size_t to,
                                           std::size_t readable, const RareByteFilter& f) {
    std::vector<std::size_t> positions;
    for (std::size_t k = from; k < to; ++k) {
        bool passes = true;
        for (int i = 0; i < f.count; ++i) {
            const std::size_t at = k + f.offsets[static_cast<std::size_t>(i)];
            // The range test comes first so that text[at] is not read past readable.
            passes = passes && at < readable &&
                     (static_cast<unsigned char>(text[at]) | f.folds[static_cast<std::size_t>(i)]) ==
                         f.values[static_cast<std::size_t>(i)];
        }
        if (passes) {
            positions.push_back(k - from);
        }
    }
    return positions;
}

// A text of few distinct bytes, so that every filter passes often.
std::string denseText(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    const std::string alphabet = "aAbB;\n0";
    std::string text(size, ' ');
    for (char& c : text) {
        c = alphabet[random() % alphabet.size()];
    }
    return text;
}

TEST(FindRareBytes, FindsEveryPassingPositionInOrder) {
    const std::string text = denseText(1200, 5);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::vector<RareByteFilter> filters;
    RareByteFilter pair;
    pair.offsets = {0, 1, 0};
    pair.values = {'a', 'b', 0};
    filters.push_back(pair);
    RareByteFilter folded = pair;
    folded.folds = {0x20, 0, 0};
    filters.push_back(folded);
    RareByteFilter triple;
    triple.count = 3;
    triple.offsets = {5, 0, 2};
    triple.values = {'b', ';', '0'};
    triple.folds = {0x20, 0, 0};
    filters.push_back(triple);
    // Both entries ask for the same byte at the same offset, so this passes wherever a line feed
    // stands three bytes on.
    RareByteFilter sameByteTwice;
    sameByteTwice.offsets = {3, 3, 0};
    sameByteTwice.values = {'\n', '\n', 0};
    filters.push_back(sameByteTwice);

    std::vector<std::uint16_t> out(rareByteSpan);
    for (const FindKernel find : findKernels()) {
        for (const RareByteFilter& filter : filters) {
            // The ranges pick out the edges: one that runs past the readable bytes, one of a
            // single position, one at the end of the text, an empty one, and one of 389 positions,
            // which leaves 5 over after three blocks of 128.
            for (const auto& [from, to, readable] :
                 std::vector<std::array<std::size_t, 3>>{{0, 1200, 1200},
                                                         {3, 1000, 1200},
                                                         {0, 1200, 700},
                                                         {17, 18, 1200},
                                                         {1190, 1200, 1200},
                                                         {100, 100, 1200},
                                                         {64, 64 + 128 * 3 + 5, 1200}}) {
                const std::size_t count = find(bytes, from, to, readable, filter, out.data());
                // The buffer is used again for each call, so entries past count are left over from
                // before and must not be compared.
                const std::vector<std::size_t> found(out.begin(), out.begin() + static_cast<long>(count));
                EXPECT_EQ(found, expectedPositions(text, from, to, readable, filter))
                    << "from " << from << " to " << to << " readable " << readable;
            }
        }
    }
}

TEST(MarkLineFeeds, SetsOneBitPerLineFeed) {
    const std::string text = denseText(700, 9);
    for (const MarkKernel mark : markKernels()) {
        for (std::size_t length : {0u, 1u, 63u, 64u, 65u, 500u, 700u}) {
            // Filled with ones so that a kernel which only sets bits, without clearing the others,
            // is caught. The extra word keeps the buffer from being empty at length 0.
            std::vector<std::uint64_t> words((length + 63) / 64 + 1, ~std::uint64_t{0});
            mark(reinterpret_cast<const unsigned char*>(text.data()), length, words.data());
            // Goes on to the end of the last word: at length 65 it checks 128 bits, and the 63
            // past the length must be 0 even though the text has line feeds there.
            for (std::size_t i = 0; i < (length + 63) / 64 * 64; ++i) {
                const bool bit = (words[i / 64] >> (i % 64)) & 1;
                EXPECT_EQ(bit, i < length && text[i] == '\n') << "length " << length << " offset " << i;
            }
        }
    }
}

}  // namespace
}  // namespace quorvale
