#pragma once
// The search of a block for many names at once: the places where a field
// begins (behind a ";") with one of a set of texts, for the looser lookups
// once the names that can meet them are picked from the directory's list
// (DirectoryNames.h). Its cost does not grow with the number of names: the
// three bytes behind each ";" are tested against every name's first three at
// once, by nibble tables looked up with byte shuffles (as ripgrep's Teddy
// does), in eight buckets of names; a place that passes has its field looked
// up in a hash table of the texts. When the names share rare bytes at the
// same places behind the ";" (the spellings of one name mostly do), the
// scan may look for those instead (filterFor), as for a needle's rare bytes,
// and ask holdsFieldAt of each place found. Some texts may be decisive: a field that
// is one of them meets the criterion the names were picked for whatever the
// rest of its record holds, so that the record's check can skip it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/RareByteSearch.h"

namespace quorvale {

class NameSearch {
public:
    // Field texts as the records hold them. A text is taken up to its first
    // CR or LF: a field over two lines is found by its first, the last field
    // of a record whatever its line end. `decisive` are those of the texts
    // that decide the criterion alone (a text taken over a line end never does).
    explicit NameSearch(const std::vector<std::string>& texts, const std::vector<std::string>& decisive = {});

    // Appends to `hits`, in increasing order, every position p of [from, to)
    // where text[p] is ";" and the bytes behind it, up to the next ";", CR
    // or LF or to `length`, are one of the texts. No byte at or behind `length` is
    // read.
    void find(const char* text, std::size_t from, std::size_t to, std::size_t length,
              std::vector<std::size_t>& hits) const;

    // The same by one instruction set, for the tests: the byte shuffles of
    // AVX2 where avx2Available() says so, a pair table otherwise.
    void findAvx2(const char* text, std::size_t from, std::size_t to, std::size_t length,
                  std::vector<std::size_t>& hits) const;
    void findPortable(const char* text, std::size_t from, std::size_t to, std::size_t length,
                      std::vector<std::size_t>& hits) const;

    // The three bytes, of the ";" and those every text holds at the same
    // place behind it (a byte, or the bytes one fold of its bits allows),
    // that `counts` (a sample's bytes) make rarest: a filter every place
    // that holds a text passes. Of fewer than two bytes (no filter) when the
    // texts share no place.
    RareByteFilter filterFor(const std::array<std::uint64_t, 256>& counts) const;
    // Whether the bytes behind the ";" at text[at], up to the next ";", CR
    // or LF or to `length`, are one of the texts.
    bool holdsFieldAt(const char* text, std::size_t at, std::size_t length) const;

    std::size_t size() const { return count_; }
    // Whether a field, up to its first CR or LF, is one of the texts.
    bool holdsField(std::string_view field) const { return holds(field.substr(0, field.find_first_of("\r\n"))); }
    // Whether a field, as a whole, is one of the decisive texts.
    bool decides(std::string_view field) const;
    bool anyDecisive() const { return anyDecisive_; }

private:
    bool holds(std::string_view key) const;
    // The slot of a key, or none.
    const std::string* slotOf(std::string_view key, std::size_t& at) const;

    // Per tested byte behind the ";" (1 to 3), the buckets whose names allow
    // each low and each high nibble there, twice over for the two lanes.
    std::array<std::array<std::uint8_t, 32>, 3> low_{};
    std::array<std::array<std::uint8_t, 32>, 3> high_{};
    // Bit (b1 << 8 | b2): some name begins with the bytes b1, b2 (either a
    // field's end for a name shorter than two).
    std::vector<std::uint64_t> pairs_;
    // The texts, open addressing by hash.
    std::vector<std::string> slots_;
    std::vector<std::uint64_t> hashes_;
    std::vector<std::uint8_t> decisive_;  // per slot
    // Per place behind the ";" (from 1) that every text reaches, the value
    // and the fold (RareByteFilter's) that let through the bytes the texts
    // hold there.
    struct SharedByte {
        std::uint8_t value = 0;
        std::uint8_t fold = 0;
    };
    std::vector<SharedByte> shared_;
    bool anyDecisive_ = false;
    std::size_t count_ = 0;
};

}  // namespace quorvale
