#pragma once
// SIMD searches of a block: the positions where two or three chosen bytes of a
// criterion stand at their fixed distances (the filter that lets the scan look
// only at records holding a criterion's rarest bytes), and a bitmap of the
// line feeds for the walk over every record.

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorvale {

// Position k passes when (text[k + offsets[i]] | folds[i]) == values[i] for
// each of the first `count` bytes. A fold of 0x20 with a lower-case letter as
// value accepts either case.
struct RareByteFilter {
    int count = 2;
    std::array<std::size_t, 3> offsets{};
    std::array<std::uint8_t, 3> values{};
    std::array<std::uint8_t, 3> folds{};
};

// Most positions findRareBytes looks at in one call.
inline constexpr std::size_t rareByteSpan = 8192;

// Writes the passing positions k of [from, to), as offsets from `from`, to
// `out` in increasing order and returns their count. to - from must not
// exceed rareByteSpan; no byte at or behind text + readable is read.
std::size_t findRareBytes(const unsigned char* text, std::size_t from, std::size_t to, std::size_t readable,
                          const RareByteFilter& filter, std::uint16_t* out);

// Sets bit (i % 64) of words[i / 64] for every LF at offset i of
// text[0, length) and clears every other bit of the (length + 63) / 64 words.
void markLineFeeds(const unsigned char* text, std::size_t length, std::uint64_t* words);

// The same with the instruction set named, so that tests reach both: SSE2 is
// always there, AVX2 only where avx2Available() says so.
bool avx2Available();
std::size_t findRareBytesSse2(const unsigned char* text, std::size_t from, std::size_t to, std::size_t readable,
                              const RareByteFilter& filter, std::uint16_t* out);
std::size_t findRareBytesAvx2(const unsigned char* text, std::size_t from, std::size_t to, std::size_t readable,
                              const RareByteFilter& filter, std::uint16_t* out);
void markLineFeedsSse2(const unsigned char* text, std::size_t length, std::uint64_t* words);
void markLineFeedsAvx2(const unsigned char* text, std::size_t length, std::uint64_t* words);

}  // namespace quorvale
