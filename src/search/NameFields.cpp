// Where a record's name fields are: asked of every record when a file's
// names are counted, so found without a branch on each separator.

#include <cstdint>

#include "search/RecordFields.h"
#include "search/SubscriberRecord.h"

namespace quorvale {

namespace {

NameFields nameFieldsCut(std::string_view record) {
    NameFields names;
    names.surname = fieldAt(record, surnameField);
    const char* const end = record.data() + record.size();
    names.firstName = fieldAfter(names.surname, firstNameField - surnameField, end);
    names.prefix = fieldAfter(names.firstName, prefixField - firstNameField, end);
    return names;
}

#ifdef __SSE2__

// The offsets of a record's ";" as the bits of two words, the first 128 bytes.
struct SeparatorBits {
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    // The bits of 16 bytes from `at`, a multiple of 16, or a single bit:
    // none is split between the words.
    void add(std::uint64_t mask, std::size_t at) {
        low |= at < 64 ? mask << at : 0;
        high |= at >= 64 ? mask << (at - 64) : 0;
    }
    // The lowest bit's offset, taken away; 128 when none is left.
    std::size_t takeLowest() {
        const std::size_t at = low != 0    ? static_cast<std::size_t>(__builtin_ctzll(low))
                               : high != 0 ? 64 + static_cast<std::size_t>(__builtin_ctzll(high))
                                           : 128;
        const std::uint64_t lowLeft = low & (low - 1);
        high = low == 0 ? high & (high - 1) : high;
        low = lowLeft;
        return at;
    }
};

#endif

}  // namespace

// The fields read off the mask follow one another.
static_assert(firstNameField == surnameField + 1 && prefixField == firstNameField + 1);

NameFields nameFieldsOf(std::string_view record) {
#ifdef __SSE2__
    // A record of 16 to 127 bytes, as nearly all are: its separators as bits,
    // its end as one more, the 7th to the 10th of them read off in turn.
    const std::size_t size = record.size();
    if (size >= 16 && size < 128) {
        const char* const text = record.data();
        SeparatorBits bits;
        std::size_t at = 0;
        for (; at + 16 <= size; at += 16) {
            bits.add(separatorBits(text + at), at);
        }
        const std::size_t left = size - at;
        bits.add(separatorBits(text + size - 16) >> (16 - left), at);  // the last `left` bytes
        bits.add(1, size);
        for (int passed = 1; passed < surnameField; ++passed) {
            bits.takeLowest();
        }
        const std::size_t beforeSurname = bits.takeLowest();
        const std::size_t beforeFirstName = bits.takeLowest();
        const std::size_t beforePrefix = bits.takeLowest();
        const std::size_t afterPrefix = bits.takeLowest();
        if (beforePrefix < size) {
            return {{text + beforeSurname + 1, beforeFirstName - beforeSurname - 1},
                    {text + beforeFirstName + 1, beforePrefix - beforeFirstName - 1},
                    {text + beforePrefix + 1, afterPrefix - beforePrefix - 1}};
        }
    }
#endif
    return nameFieldsCut(record);
}

}  // namespace quorvale
