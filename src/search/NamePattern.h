#pragma once
// A pattern over a whole name field, as a person writes a name they half
// know: "*" stands for any run of bytes (none included), "?" for exactly one
// byte, "\" makes the next byte literal ("\*", "\?", "\\"). The letters A to
// Z match either case, as the surname criterion compares them; every other
// byte stands for itself. The pattern is given in the data code page.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/NameText.h"

namespace quorvale {

class NamePattern {
public:
    // The pattern, or nothing with `fault` set: an empty pattern, or one that
    // ends in a "\" with nothing to make literal. The fault names no option.
    static std::optional<NamePattern> parse(std::string_view pattern, std::string& fault);

    // True when the whole field matches.
    bool matches(std::string_view field) const;

    // The literal bytes every matching field begins with (empty when the
    // pattern begins with a wildcard), A to Z as a to z.
    const std::string& literalPrefix() const { return prefix_; }
    // The literal bytes every matching field ends with (empty when the
    // pattern ends in a wildcard), A to Z as a to z.
    const std::string& literalSuffix() const { return suffix_; }
    // The longest run of literal bytes that every matching field contains,
    // A to Z as a to z.
    const std::string& longestLiteral() const { return longest_; }

    // Whether the pattern is stars, or one run of literal bytes without a
    // blank, a star at either end or not ("jan*", "*sen", "*ans*",
    // "jansen"): its verdict on a name made plain and folded is then told by
    // the name as the record has it, without making a text.
    bool isLiteralRun() const { return literalRun_; }
    // For a literal run: whether `field`, a record's name field with its
    // blanks and case, matches once made plain (NameText.h) and folded.
    bool fieldMatches(std::string_view field, const LetterCase& letters) const;
    // For a literal run: whether the surname field or "prefix surname"
    // (anySurnameText) matches.
    bool surnameMatches(std::string_view surname, std::string_view prefix, const LetterCase& letters) const;

    bool operator==(const NamePattern&) const = default;

private:
    // A run of the pattern between two "*": literal bytes (A to Z as a to z)
    // and "?" positions, each one byte of the field.
    struct Segment {
        std::string bytes;
        std::vector<bool> anyByte;
        bool operator==(const Segment&) const = default;
    };

    static bool segmentAt(const Segment& segment, std::string_view field, std::size_t at);
    static std::size_t findSegment(const Segment& segment, std::string_view field, std::size_t from);

    std::vector<Segment> segments_;
    bool leadingStar_ = false;
    bool trailingStar_ = false;
    bool literalRun_ = false;
    std::string prefix_;
    std::string suffix_;
    std::string longest_;
};

}  // namespace quorvale
