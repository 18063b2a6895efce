/*
 * Finds the positions in a text where two or three chosen bytes all stand at their offsets, and
 * marks line feeds in a bitmap of 64 bytes a word. The entry points without an instruction set in
 * their name ask avx2Available and take the AVX2 or the SSE2 code. A search then picks a kernel by
 * the filter's byte count and by whether any byte is folded. The vector kernels work in whole
 * steps while their loads stay below `readable` and leave the rest to scalarTail, so the positions
 * come out in ascending order, counted from `from`.
 */
#include "search/RareByteSearch.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#define QUORVALE_X86 1
#include <immintrin.h>
#endif

namespace quorvale {

namespace {

// The fold is ORed into the text's byte alone, so a value must have its fold's bits set already or
// it never matches. With fold 0x20 and value 0x61, both "A" (0x41) and "a" (0x61) pass.
bool passesAt(const unsigned char* text, std::size_t k, const RareByteFilter& f) {
    for (int i = 0; i < f.count; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if ((text[k + f.offsets[at]] | f.folds[at]) != f.values[at]) {
            return false;
        }
    }
    return true;
}

// The largest offset among the bytes in use, which sets how far past a position the text is read.
std::size_t reachOf(const RareByteFilter& f) {
    return *std::max_element(f.offsets.begin(), f.offsets.begin() + f.count);
}

// Goes on from k with the `count` positions already in `out`. Positions are stored in 16 bits
// relative to `from`, so to - from must not exceed 65536, and `out` needs room for to - from
// entries in case all of them match.
std::size_t scalarTail(const unsigned char* text, std::size_t k, std::size_t from, std::size_t to,
                       std::size_t readable, const RareByteFilter& f, std::uint16_t* out, std::size_t count) {
    const std::size_t reach = reachOf(f);
    // A position whose farthest byte would lie at or behind `readable` is not tested and so not
    // reported, even when it is below `to`.
    for (; k < to && k + reach < readable; ++k) {
        if (passesAt(text, k, f)) {
            out[count++] = static_cast<std::uint16_t>(k - from);
        }
    }
    return count;
}

#ifdef QUORVALE_X86
// Appends the set bits of `mask`, below `limit`, as positions from `base`.
std::size_t appendPositions(std::uint64_t mask, std::size_t limit, std::size_t base, std::uint16_t* out,
                            std::size_t count) {
    // The vector steps may test positions at or behind `to`; their bits are cut off here. A shift
    // by 64 would be undefined, hence the condition. With mask 10100 in binary, limit 4 and base
    // 32, bit 4 is dropped and bit 2 gives position 34.
    if (limit < 64) {
        mask &= (std::uint64_t{1} << limit) - 1;
    }
    while (mask != 0) {
        out[count++] = static_cast<std::uint16_t>(base + static_cast<std::size_t>(__builtin_ctzll(mask)));
        // Clears the lowest set bit, so the loop runs once per hit and __builtin_ctzll is never
        // given 0, for which it is undefined.
        mask &= mask - 1;
    }
    return count;
}

// The kernels are written once per instruction set; `Count` bytes are tested,
// `Folded` says whether any of them is a letter of either case. The byte
// tests are spelled out so that the values stay in registers.
template <int Count, bool Folded>
std::size_t findSse2(const unsigned char* text, std::size_t from, std::size_t to, std::size_t readable,
                     const RareByteFilter& f, std::uint16_t* out) {
    const __m128i value0 = _mm_set1_epi8(static_cast<char>(f.values[0]));
    const __m128i value1 = _mm_set1_epi8(static_cast<char>(f.values[1]));
    // The third value, fold and offset are read for a Count of 2 as well, so the filter must have
    // that entry; text is loaded through base2 only when Count is 3.
    const __m128i value2 = _mm_set1_epi8(static_cast<char>(f.values[2]));
    const __m128i fold0 = _mm_set1_epi8(static_cast<char>(f.folds[0]));
    const __m128i fold1 = _mm_set1_epi8(static_cast<char>(f.folds[1]));
    const __m128i fold2 = _mm_set1_epi8(static_cast<char>(f.folds[2]));
    const unsigned char* base0 = text + f.offsets[0];
    const unsigned char* base1 = text + f.offsets[1];
    const unsigned char* base2 = text + f.offsets[2];
    auto test = [](const unsigned char* at, __m128i value, __m128i fold) {
        // Offsets and positions give addresses of any alignment, which rules out the aligned load.
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if constexpr (Folded) {
            bytes = _mm_or_si128(bytes, fold);
        }
        return _mm_cmpeq_epi8(bytes, value);
    };
    auto matches = [&](std::size_t at) {
        __m128i all = _mm_and_si128(test(base0 + at, value0, fold0), test(base1 + at, value1, fold1));
        if constexpr (Count == 3) {
            all = _mm_and_si128(all, test(base2 + at, value2, fold2));
        }
        return all;
    };
    // The farthest byte a step loads is k + largest offset + 31, so k + reach <= readable keeps it
    // below `readable`. The step may still pass `to`.
    const std::size_t reach = reachOf(f) + 32;
    std::size_t count = 0;
    std::size_t k = from;
    for (; k < to && k + reach <= readable; k += 32) {
        const __m128i low = matches(k);
        const __m128i high = matches(k + 16);
        if (_mm_movemask_epi8(_mm_or_si128(low, high)) != 0) {
            // Bit i of the mask stands for position k + i: the first 16 from low, the next 16 from
            // high.
            const std::uint64_t mask = static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
                                       (static_cast<std::uint64_t>(_mm_movemask_epi8(high)) << 16);
            count = appendPositions(mask, to - k, k - from, out, count);
        }
    }
    // k may already be at or past `to`, in which case this adds nothing.
    return scalarTail(text, k, from, to, readable, f, out, count);
}

// The target attribute lets this function use AVX2 while the rest is built for a plainer
// processor. Code that carries it must run only where avx2Available is true.
template <bool Folded>
__attribute__((target("avx2"))) inline __m256i testAvx2(const unsigned char* at, __m256i value, __m256i fold) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    if constexpr (Folded) {
        bytes = _mm256_or_si256(bytes, fold);
    }
    return _mm256_cmpeq_epi8(bytes, value);
}

template <int Count, bool Folded>
__attribute__((target("avx2"))) std::size_t findAvx2(const unsigned char* text, std::size_t from, std::size_t to,
                                                     std::size_t readable, const RareByteFilter& f,
                                                     std::uint16_t* out) {
    const __m256i value0 = _mm256_set1_epi8(static_cast<char>(f.values[0]));
    const __m256i value1 = _mm256_set1_epi8(static_cast<char>(f.values[1]));
    const __m256i value2 = _mm256_set1_epi8(static_cast<char>(f.values[2]));
    const __m256i fold0 = _mm256_set1_epi8(static_cast<char>(f.folds[0]));
    const __m256i fold1 = _mm256_set1_epi8(static_cast<char>(f.folds[1]));
    const __m256i fold2 = _mm256_set1_epi8(static_cast<char>(f.folds[2]));
    const unsigned char* base0 = text + f.offsets[0];
    const unsigned char* base1 = text + f.offsets[1];
    const unsigned char* base2 = text + f.offsets[2];
    // The lambda is a function of its own and so bears the target attribute itself.
    auto block = [&](std::size_t at) __attribute__((target("avx2"))) {
        __m256i all = _mm256_and_si256(testAvx2<Folded>(base0 + at, value0, fold0),
                                       testAvx2<Folded>(base1 + at, value1, fold1));
        if constexpr (Count == 3) {
            all = _mm256_and_si256(all, testAvx2<Folded>(base2 + at, value2, fold2));
        }
        return all;
    };
    // Takes 64 positions from `at`, which must not lie behind `to`: the limit to - at is unsigned
    // and would wrap to a huge number.
    auto positions = [&](std::size_t at, __m256i low, __m256i high, std::size_t found)
        __attribute__((target("avx2"))) {
        const std::uint64_t mask =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high))) << 32);
        return appendPositions(mask, to - at, at - from, out, found);
    };
    // Whole steps of 128 positions while every load stays in reach.
    const std::size_t reach = reachOf(f) + 128;
    // The first k at which a step would read too far, or `to` if that is sooner. With readable 200
    // and a largest offset of 5, reach is 133 and end at most 68: the step at 0 reads up to byte
    // 132, and the next one, at 128, is left to the tail. The comparison keeps the subtraction
    // from wrapping on a short text.
    const std::size_t end = readable >= reach ? std::min(to, readable - reach + 1) : from;
    std::size_t count = 0;
    std::size_t k = from;
    for (; k < end; k += 128) {
        const __m256i m0 = block(k);
        const __m256i m1 = block(k + 32);
        const __m256i m2 = block(k + 64);
        const __m256i m3 = block(k + 96);
        const __m256i any = _mm256_or_si256(_mm256_or_si256(m0, m1), _mm256_or_si256(m2, m3));
        // One test dismisses all 128 positions when none matches, which is the usual case for rare
        // bytes.
        if (!_mm256_testz_si256(any, any)) {
            count = positions(k, m0, m1, count);
            // Near the end the second half of the step can begin behind `to`, where the limit in
            // positions would wrap and let false positions through.
            if (k + 64 < to) {
                count = positions(k + 64, m2, m3, count);
            }
        }
    }
    return scalarTail(text, k, from, to, readable, f, out, count);
}

// Sets bit i % 64 of words[i / 64] for a line feed at text[i] and clears the others. It writes
// (length + 63) / 64 words, overwriting what they held, and none for a length of 0.
void markSse2(const unsigned char* text, std::size_t length, std::uint64_t* words) {
    const __m128i lineFeed = _mm_set1_epi8('\n');
    std::size_t k = 0;
    for (; k + 64 <= length; k += 64) {
        std::uint64_t word = 0;
        for (std::size_t part = 0; part < 4; ++part) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k + part * 16));
            // Widened to 64 bits before the shift, which goes up to 48 and would be undefined on a
            // 32-bit value.
            word |= static_cast<std::uint64_t>(
                        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeed))))
                    << (part * 16);
        }
        words[k / 64] = word;
    }
    // The last bytes are taken singly so that nothing behind `length` is read. With length 70 and
    // a line feed at 66, k is 64 and bit 2 of words[1] is set; bits from 6 up stay 0.
    if (k < length) {
        std::uint64_t word = 0;
        for (std::size_t i = k; i < length; ++i) {
            word |= static_cast<std::uint64_t>(text[i] == '\n') << (i - k);
        }
        words[k / 64] = word;
    }
}

// Fills the same words as markSse2, two loads of 32 bytes for each full one, so callers can use
// either result alike.
__attribute__((target("avx2"))) void markAvx2(const unsigned char* text, std::size_t length, std::uint64_t* words) {
    const __m256i lineFeed = _mm256_set1_epi8('\n');
    std::size_t k = 0;
    for (; k + 64 <= length; k += 64) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + k));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + k + 32));
        words[k / 64] = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, lineFeed))) |
                        (static_cast<std::uint64_t>(
                             static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, lineFeed))))
                         << 32);
    }
    if (k < length) {
        std::uint64_t word = 0;
        for (std::size_t i = k; i < length; ++i) {
            word |= static_cast<std::uint64_t>(text[i] == '\n') << (i - k);
        }
        words[k / 64] = word;
    }
}

#else
// Without x86 vector instructions both kernels are the plain loops.
template <int Count, bool Folded>
std::size_t findSse2(const unsigned char* text, std::size_t from, std::size_t to, std::size_t readable,
                     const RareByteFilter& f, std::uint16_t* out) {
    // The tail loop does the whole search here: it starts at `from` with no positions found yet.
    return scalarTail(text, from, from, to, readable, f, out, 0);
}

template <int Count, bool Folded>
std::size_t findAvx2(const unsigned char* text, std::size_t from, std::size_t to, std::size_t readable,
                     const RareByteFilter& f, std::uint16_t* out) {
    return scalarTail(text, from, from, to, readable, f, out, 0);
}

void markSse2(const unsigned char* text, std::size_t length, std::uint64_t* words) {
    // The words are cleared first because the loop below only ORs bits into them.
    for (std::size_t word = 0; word < (length + 63) / 64; ++word) {
        words[word] = 0;
    }
    for (std::size_t i = 0; i < length; ++i) {
        words[i / 64] |= static_cast<std::uint64_t>(text[i] == '\n') << (i % 64);
    }
}

void markAvx2(const unsigned char* text, std::size_t length, std::uint64_t* words) { markSse2(text, length, words); }

#endif

using FindFunction = std::size_t (*)(const unsigned char*, std::size_t, std::size_t, std::size_t,
                                     const RareByteFilter&, std::uint16_t*);

// Looks at the folds of the bytes in use only; a fold left in an unused third entry doesn't
// matter.
bool folded(const RareByteFilter& filter) {
    return std::any_of(filter.folds.begin(), filter.folds.begin() + filter.count,
                       [](std::uint8_t fold) { return fold != 0; });
}

// The kernel for the filter: [count - 2][folded].
constexpr FindFunction sse2Kernels[2][2] = {{findSse2<2, false>, findSse2<2, true>},
                                            {findSse2<3, false>, findSse2<3, true>}};
constexpr FindFunction avx2Kernels[2][2] = {{findAvx2<2, false>, findAvx2<2, true>},
                                            {findAvx2<3, false>, findAvx2<3, true>}};

std::size_t findWith(const FindFunction (&kernels)[2][2], const unsigned char* text, std::size_t from, std::size_t to,
                     std::size_t readable, const RareByteFilter& filter, std::uint16_t* out) {
    // The filter's count must be 2 or 3: any other value would run the two-byte kernel. Two bytes
    // with folds 0x20 and 0 take [0][1], where the fold of 0 changes nothing.
    return kernels[filter.count == 3 ? 1 : 0][folded(filter) ? 1 : 0](text, from, to, readable, filter, out);
}

}  // namespace

bool avx2Available() {
#ifdef QUORVALE_X86
    // The processor is asked once, at the first call; later calls read the stored answer, and C++
    // makes that initialisation safe between threads.
    static const bool available = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return available;
#else
    return false;
#endif
}

std::size_t findRareBytesSse2(const unsigned char* text, std::size_t from, std::size_t to, std::size_t readable,
                              const RareByteFilter& filter, std::uint16_t* out) {
    return findWith(sse2Kernels, text, from, to, readable, filter, out);
}

// On x86 the caller must have made sure of AVX2, as no check is made here; without it the
// processor stops at an illegal instruction.
std::size_t findRareBytesAvx2(const unsigned char* text, std::size_t from, std::size_t to, std::size_t readable,
                              const RareByteFilter& filter, std::uint16_t* out) {
    return findWith(avx2Kernels, text, from, to, readable, filter, out);
}

void markLineFeedsSse2(const unsigned char* text, std::size_t length, std::uint64_t* words) {
    markSse2(text, length, words);
}

void markLineFeedsAvx2(const unsigned char* text, std::size_t length, std::uint64_t* words) {
    markAvx2(text, length, words);
}

// Both branches report the same positions, so the choice affects speed alone.
std::size_t findRareBytes(const unsigned char* text, std::size_t from, std::size_t to, std::size_t readable,
                          const RareByteFilter& filter, std::uint16_t* out) {
    return avx2Available() ? findRareBytesAvx2(text, from, to, readable, filter, out)
                           : findRareBytesSse2(text, from, to, readable, filter, out);
}

void markLineFeeds(const unsigned char* text, std::size_t length, std::uint64_t* words) {
    if (avx2Available()) {
        markAvx2(text, length, words);
    } else {
        markSse2(text, length, words);
    }
}

}  // namespace quorvale
