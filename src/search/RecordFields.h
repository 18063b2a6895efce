#pragma once
// The fields of one record: the search for the ";" that ends a field, and
// the cutter that splits a record's fields one after the other, for the
// record's matching and its row (SubscriberRecord.cpp).

#include <cstddef>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quorvale {

#ifdef __SSE2__
// The ";" among the 16 bytes at `at`, a bit each, the first byte's lowest.
inline unsigned separatorBits(const char* at) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(';'))));
}
#endif

// The first ";" in [position, end), or end. Fields are short: a library
// call costs more than looking at 16 bytes at once.
inline const char* findSeparator(const char* position, const char* end) {
#ifdef __SSE2__
    for (; end - position >= 16; position += 16) {
        const unsigned mask = separatorBits(position);
        if (mask != 0) {
            return position + __builtin_ctz(mask);
        }
    }
#endif
    while (position < end && *position != ';') {
        ++position;
    }
    return position;
}

// The field `steps` fields behind `field` of a record that ends at `end`;
// empty, at the end, when the record has fewer fields.
inline std::string_view fieldAfter(std::string_view field, int steps, const char* end) {
    const char* position = field.data() + field.size();  // at the ";" behind it, or the record's end
    for (int i = 1; i < steps && position < end; ++i) {
        position = findSeparator(position + 1, end);
    }
    if (position >= end) {
        return {end, 0};
    }
    return {position + 1, static_cast<std::size_t>(findSeparator(position + 1, end) - (position + 1))};
}

// Cuts a record's fields one after the other; behind the last, every field
// is empty. The separators are found 16 bytes at a time and taken from the
// mask one per field, so that each byte is looked at once however short the
// fields: matching a record of the sample took about 650 instructions, 990
// with a search per field.
class FieldCutter {
public:
    explicit FieldCutter(std::string_view record)
        : begin_(record.data()), position_(begin_), scanned_(begin_), end_(begin_ + record.size()) {}
    std::string_view next() {
        if (!more_) {
            return {end_, 0};
        }
        const char* separator = nextSeparator();
        const std::string_view field(position_, static_cast<std::size_t>(separator - position_));
        more_ = separator != end_;
        position_ = separator + 1;
        return field;
    }

private:
    // The first ";" not yet taken, or end_.
    const char* nextSeparator() {
        while (separators_ == 0) {
            if (scanned_ == end_) {
                return end_;
            }
            scanNext();
        }
        const char* separator = chunk_ + __builtin_ctz(separators_);
        separators_ &= separators_ - 1;
        return separator;
    }

    // The separators of the next bytes behind scanned_, at most 16.
    void scanNext() {
        const auto left = static_cast<std::size_t>(end_ - scanned_);
        chunk_ = scanned_;
#ifdef __SSE2__
        if (left >= 16) {
            separators_ = separatorBits(scanned_);
            scanned_ += 16;
            return;
        }
        if (end_ - begin_ >= 16) {
            // The last 16 bytes of the record, of which those already scanned
            // are shifted out.
            separators_ = separatorBits(end_ - 16) >> (16 - left);
            scanned_ = end_;
            return;
        }
#endif
        const std::size_t count = left < 16 ? left : 16;
        unsigned found = 0;
        for (std::size_t i = 0; i < count; ++i) {
            found |= static_cast<unsigned>(scanned_[i] == ';') << i;
        }
        separators_ = found;
        scanned_ += count;
    }

    const char* begin_;     // the record's first byte
    const char* position_;  // where the next field begins
    const char* scanned_;   // the bytes before it have been scanned for separators
    const char* end_;
    const char* chunk_ = nullptr;  // bit i of separators_ stands for chunk_[i]
    unsigned separators_ = 0;      // the separators scanned and not yet taken
    bool more_ = true;             // false once the last field has been split off
};

}  // namespace quorvale
