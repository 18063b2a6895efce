#pragma once
// The byte strings that a record meeting the criteria must contain, for the
// scan's search of a block before any record is cut: an exact criterion's
// bytes with the ";" before its field (those of neighbouring fields joined),
// the longest word of a surname or a pattern's longest literal piece, a
// first name's longest word at a word's start, a pattern's literal
// beginning at a field's start, letters either
// case, a postal code whole or up to a blank, a phone number's two
// overlapping halves. And the filters of two or three rare bytes that find a
// needle's candidates.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/RareByteSearch.h"
#include "search/SearchCriteria.h"

namespace quorvale {

// Where a needle's word stands in a matching record: anywhere, at a word's
// start or at its field's start. The needle of the last two begins with a
// byte that stands for every byte below 0x40, of which it must be one that
// ends what stands before: a ";", a blank, tab, CR or LF, or the "." of an
// initial; the ";" and any blanks before the field.
enum class NeedleStart : std::uint8_t { anywhere, wordStart, fieldStart };

// A byte string that a matching record contains: the record's byte b
// stands for the needle's byte when (b | fold) is it, so that a letter
// stands for itself in either case (LetterCase::caseBits), and a byte of
// many bits folded for a class of bytes.
// A spaced needle stands in the record with any blanks between its bytes.
struct Needle {
    std::string bytes;  // with the fold's bits set
    std::string fold;   // per byte
    bool folded = false;
    bool spaced = false;
    NeedleStart start = NeedleStart::anywhere;
    // Whether the needle ends its field: only blanks, tabs and CRs stand
    // behind it before the ";", an LF or the text's end.
    bool endsField = false;
};

// Needles of which every matching record contains at least one: one for an
// exact criterion, several for some loose ones.
using NeedleChoice = std::vector<Needle>;

// Every choice the criteria give; none when no criterion fixes a byte.
std::vector<NeedleChoice> needlesOf(const SearchCriteria& criteria);

// Filters worth trying for a needle, from the byte counts of a block. A
// spaced needle's filters test two neighbouring bytes, the second or a
// blank, from the first one's offset.
std::vector<RareByteFilter> filtersOf(const Needle& needle, const std::array<std::uint64_t, 256>& counts);

// Whether the needle stands at text[at], not reading at or behind `length`:
// found there by `filter`, which fixes where a spaced needle stands; a
// needle at a field's start reads back over the blanks before it.
bool needleAt(const Needle& needle, const RareByteFilter& filter, const char* text, std::size_t at,
              std::size_t length);

// The text a field is compared with by its slot, empty when it has none; of
// the phone number's two parts, either.
std::string_view fieldCriterion(const SearchCriteria& criteria, std::size_t field);

}  // namespace quorvale
