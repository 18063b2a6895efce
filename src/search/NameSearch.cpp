/*
 * Finds each ";" in a block of text whose following field equals, byte for byte, one of a set of
 * names. The constructor puts the names in an open-addressed hash table and derives looser tables
 * from them: which bytes may stand in the first places behind a ";", and which bits the names
 * share in each place. The scans started by find use the looser tables to drop most places cheaply
 * and confirm the rest through holdsFieldAt and the hash table, so a loose table costs time but
 * adds no false hit. filterFor turns the shared bits into a filter on the rarest bytes of a
 * sample, and decides answers for a single field.
 */
#include "search/NameSearch.h"

#include <algorithm>
#include <cstring>
#if defined(__x86_64__) || defined(__i386__)
#define QUORVALE_X86 1
#include <immintrin.h>
#endif

#include "search/KeyHashing.h"
#include "search/RareByteSearch.h"

namespace quorvale {

namespace {

// The places behind the ";" that filterFor weighs.
constexpr std::size_t mostSharedPlaces = 16;

std::uint64_t hashOf(std::string_view text) {
    return textHash(text) | 1;  // 0 marks a free slot
}

// A field ends at a ";" or at its record's end, which a line end (CR LF or LF) makes.
bool endsField(char c) { return c == ';' || c == '\n' || c == '\r'; }

// The bytes a name allows at `offset` behind its ";": its own, either end of
// a field right behind it, any further on.
template <typename Take>
void allowedBytes(std::string_view key, std::size_t offset, Take take) {
    // For the key "ab", offset 0 gives "a", offset 1 gives "b", offset 2 the three field ends and
    // offset 3 all 256 values. An empty key gives the field ends at offset 0.
    if (offset < key.size()) {
        take(static_cast<unsigned char>(key[offset]));
    } else if (offset == key.size()) {
        take(static_cast<unsigned char>(';'));
        take(static_cast<unsigned char>('\n'));
        take(static_cast<unsigned char>('\r'));
    } else {
        for (int byte = 0; byte < 256; ++byte) {
            take(static_cast<unsigned char>(byte));
        }
    }
}

}  // namespace

// The 65536 bits of pairs_ are one for each pair of byte values. The keys are views into the
// texts, cut at the first line end because a field never reaches past one; the table keeps its own
// copies.
NameSearch::NameSearch(const std::vector<std::string>& texts, const std::vector<std::string>& decisive)
    : pairs_(65536 / 64, 0) {
    std::vector<std::string_view> keys;
    for (const std::string& text : texts) {
        keys.push_back(std::string_view(text).substr(0, text.find_first_of("\r\n")));
    }
    std::size_t capacity = 16;
    // A power of two, so that a mask wraps the index, and at least twice the keys, so that a probe
    // always meets a free slot and ends: 8 keys get 16 slots, 9 get 32.
    while (capacity < 2 * keys.size()) {
        capacity *= 2;
    }
    slots_.assign(capacity, {});
    hashes_.assign(capacity, 0);
    decisive_.assign(capacity, 0);
    for (const std::string_view key : keys) {
        if (holds(key)) {
            continue;
        }
        const std::uint64_t hash = hashOf(key);
        std::size_t at = static_cast<std::size_t>(hash) & (capacity - 1);
        while (hashes_[at] != 0) {
            at = (at + 1) & (capacity - 1);
        }
        hashes_[at] = hash;
        slots_[at] = std::string(key);
        ++count_;
        // Names of one first three bytes share a bucket.
        const auto bucket = static_cast<std::uint8_t>(1u << (hashOf(key.substr(0, 3)) >> 61));
        // The hash's top three bits choose one of eight buckets, a bit in each table byte. A byte
        // passes for a bucket when the rows of its low and high nibble both have that bit: "J",
        // 0x4A, marks low entries 10 and 26, high entries 4 and 20. Rows are stored twice because
        // the AVX2 shuffle looks up each 16-byte half separately.
        for (std::size_t offset = 0; offset < 3; ++offset) {
            allowedBytes(key, offset, [&](unsigned char byte) {
                low_[offset][byte & 15] |= bucket;
                low_[offset][16 + (byte & 15)] |= bucket;
                high_[offset][byte >> 4] |= bucket;
                high_[offset][16 + (byte >> 4)] |= bucket;
            });
        }
        // The key "a" followed by ";" is 0x613B, or 24891: bit 59 of word 388.
        allowedBytes(key, 0, [&](unsigned char first) {
            allowedBytes(key, 1, [&](unsigned char second) {
                const std::size_t bit = std::size_t{first} << 8 | second;
                pairs_[bit / 64] |= std::uint64_t{1} << (bit % 64);
            });
        });
    }
    // The places every key reaches, each with the bits in which its keys' bytes differ.
    if (!keys.empty()) {
        // An empty key makes this 0, and shared_ then stays empty.
        const std::size_t shortest =
            std::min_element(keys.begin(), keys.end(), [](std::string_view a, std::string_view b) {
                return a.size() < b.size();
            })->size();
        for (std::size_t offset = 0; offset < std::min(shortest, mostSharedPlaces); ++offset) {
            const auto first = static_cast<std::uint8_t>(keys.front()[offset]);
            std::uint8_t fold = 0;
            for (const std::string_view key : keys) {
                // Keys with "a" (0x61) and "d" (0x64) here give fold 0x05 and value 0x65. A byte
                // passes when OR with the fold gives the value, so 0x60 and 0x65 pass too: every
                // key's byte does, and sometimes others.
                fold = static_cast<std::uint8_t>(fold | (static_cast<std::uint8_t>(key[offset]) ^ first));
            }
            shared_.push_back({static_cast<std::uint8_t>(first | fold), fold});
        }
    }
    // A text cut at a line end stands for more than one field: it decides none.
    for (const std::string& text : decisive) {
        std::size_t at = 0;
        if (text.find_first_of("\r\n") == std::string::npos && slotOf(text, at) != nullptr) {
            decisive_[at] = 1;
            anyDecisive_ = true;
        }
    }
    // This must follow the marking above: a text "Jansen" plus a line end and more takes the mark
    // back from the slot of "Jansen".
    for (const std::string& text : texts) {
        std::size_t at = 0;
        const std::size_t lineEnd = text.find_first_of("\r\n");
        if (lineEnd != std::string::npos && slotOf(std::string_view(text).substr(0, lineEnd), at) != nullptr) {
            decisive_[at] = 0;
        }
    }
}

// Leaves `at` on the key's slot; after a null result it is only the free slot where probing
// stopped.
const std::string* NameSearch::slotOf(std::string_view key, std::size_t& at) const {
    const std::uint64_t hash = hashOf(key);
    for (at = static_cast<std::size_t>(hash) & (slots_.size() - 1); hashes_[at] != 0;
         at = (at + 1) & (slots_.size() - 1)) {
        if (hashes_[at] == hash && slots_[at] == key) {
            return &slots_[at];
        }
    }
    return nullptr;
}

bool NameSearch::holds(std::string_view key) const {
    std::size_t at = 0;
    return slotOf(key, at) != nullptr;
}

bool NameSearch::decides(std::string_view field) const {
    std::size_t at = 0;
    // slotOf has to run before decisive_ is read, since it sets `at`.
    return anyDecisive_ && slotOf(field, at) != nullptr && decisive_[at] != 0;
}

RareByteFilter NameSearch::filterFor(const std::array<std::uint64_t, 256>& counts) const {
    // How often the bytes a place lets through stand in the sample.
    const auto passing = [&](const SharedByte& place) {
        std::uint64_t sum = 0;
        for (std::size_t byte = 0; byte < 256; ++byte) {
            sum += (static_cast<std::uint8_t>(byte) | place.fold) == place.value ? counts[byte] : 0;
        }
        return sum;
    };
    RareByteFilter filter;
    // Without a place shared by all names there is nothing to weigh, and the filter has a count of
    // 0.
    if (shared_.empty()) {
        filter.count = 0;
        return filter;
    }
    // The ";" is a place of every name too, at offset 0.
    std::vector<std::pair<std::uint64_t, std::size_t>> places{{counts[';'], 0}};
    for (std::size_t i = 0; i < shared_.size(); ++i) {
        places.emplace_back(passing(shared_[i]), i + 1);
    }
    // Rarest first, ties by the smaller offset. With counts of 900 for the ";" and 40, 300 and 10
    // for the three places behind it, offsets 3, 1 and 2 are taken and the ";" is left out.
    std::sort(places.begin(), places.end());
    filter.count = static_cast<int>(std::min<std::size_t>(places.size(), 3));
    for (std::size_t i = 0; i < static_cast<std::size_t>(filter.count); ++i) {
        const std::size_t offset = places[i].second;
        filter.offsets[i] = offset;
        filter.values[i] = offset == 0 ? static_cast<std::uint8_t>(';') : shared_[offset - 1].value;
        filter.folds[i] = offset == 0 ? 0 : shared_[offset - 1].fold;
    }
    return filter;
}

// Expects the ";" itself at `at`. One that is the text's last byte has an empty field behind it.
bool NameSearch::holdsFieldAt(const char* text, std::size_t at, std::size_t length) const {
    std::size_t end = at + 1;
    while (end < length && !endsField(text[end])) {
        ++end;
    }
    return holds({text + at + 1, end - at - 1});
}

// `to` bounds where a ";" may stand, `length` what may be read, so a field may run past `to`. Hits
// are appended in ascending order, and those already there are kept.
void NameSearch::findPortable(const char* text, std::size_t from, std::size_t to, std::size_t length,
                              std::vector<std::size_t>& hits) const {
    for (std::size_t at = from; at < to;) {
        const void* found = std::memchr(text + at, ';', to - at);
        if (found == nullptr) {
            return;
        }
        at = static_cast<std::size_t>(static_cast<const char*>(found) - text);
        // A byte behind the end stands for the field's end, as the ";" would.
        const auto first = static_cast<unsigned char>(at + 1 < length ? text[at + 1] : ';');
        const auto second = static_cast<unsigned char>(at + 2 < length ? text[at + 2] : ';');
        const std::size_t bit = std::size_t{first} << 8 | second;
        if (((pairs_[bit / 64] >> (bit % 64)) & 1) != 0 && holdsFieldAt(text, at, length)) {
            hits.push_back(at);
        }
        ++at;
    }
}

#ifdef QUORVALE_X86
__attribute__((target("avx2"))) void NameSearch::findAvx2(const char* text, std::size_t from, std::size_t to,
                                                          std::size_t length, std::vector<std::size_t>& hits) const {
    const __m256i separator = _mm256_set1_epi8(';');
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    __m256i low[3];
    __m256i high[3];
    for (std::size_t i = 0; i < 3; ++i) {
        low[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(low_[i].data()));
        high[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(high_[i].data()));
    }
    const auto buckets = [&](const char* at, std::size_t i) __attribute__((target("avx2"))) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i lowNibbles = _mm256_and_si256(bytes, nibble);
        // The shift works on 16-bit units and drags in bits of the neighbouring byte, which the
        // mask removes.
        const __m256i highNibbles = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
        return _mm256_and_si256(_mm256_shuffle_epi8(low[i], lowNibbles), _mm256_shuffle_epi8(high[i], highNibbles));
    };
    std::size_t at = from;
    // 32 places at a time while the three bytes behind the last are there.
    for (; at + 32 <= to && at + 35 < length; at += 32) {
        // The furthest load, from place + 3, reads up to at + 34, which the loop's condition keeps
        // inside the text.
        const char* const place = text + at;
        const __m256i semicolons =
            _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(place)), separator);
        const int semicolonMask = _mm256_movemask_epi8(semicolons);
        if (semicolonMask == 0) {
            continue;
        }
        // A place survives only if one and the same bucket bit is set for all three bytes. Names
        // sharing a bucket can still mix their bytes, hence the full lookup below.
        const __m256i passing = _mm256_and_si256(
            semicolons,
            _mm256_and_si256(buckets(place + 1, 0), _mm256_and_si256(buckets(place + 2, 1), buckets(place + 3, 2))));
        // The comparison marks the bytes that are zero, so its inverse has a bit for each
        // surviving place.
        auto mask =
            ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(passing, _mm256_setzero_si256())));
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t candidate = at + static_cast<std::size_t>(__builtin_ctz(mask));
            if (holdsFieldAt(text, candidate, length)) {
                hits.push_back(candidate);
            }
        }
    }
    // Continues exactly where the blocks stopped, so no place is skipped or reported twice.
    findPortable(text, at, to, length, hits);
}
#else
void NameSearch::findAvx2(const char* text, std::size_t from, std::size_t to, std::size_t length,
                          std::vector<std::size_t>& hits) const {
    findPortable(text, from, to, length, hits);
}
#endif

void NameSearch::find(const char* text, std::size_t from, std::size_t to, std::size_t length,
                      std::vector<std::size_t>& hits) const {
    // The AVX2 scan may run only on a processor that has those instructions, so the choice is made
    // at run time; both scans give the same hits.
    if (avx2Available()) {
        findAvx2(text, from, to, length, hits);
    } else {
        findPortable(text, from, to, length, hits);
    }
}

}  // namespace quorvale
