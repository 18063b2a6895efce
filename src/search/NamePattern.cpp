#include "search/NamePattern.h"

#include <algorithm>

#include "base/AsciiCase.h"

namespace quorvale {

std::optional<NamePattern> NamePattern::parse(std::string_view pattern, std::string& fault) {
    if (pattern.empty()) {
        fault = "an empty pattern";
        return std::nullopt;
    }
    NamePattern parsed;
    Segment segment;
    std::string literalRun;
    bool starSeen = false;
    const auto endLiteralRun = [&] {
        if (literalRun.size() > parsed.longest_.size()) {
            parsed.longest_ = literalRun;
        }
        if (!starSeen && parsed.segments_.empty() && segment.bytes.size() == literalRun.size()) {
            parsed.prefix_ = literalRun;
        }
        literalRun.clear();
    };
    // Consecutive stars are one; segments between stars are never empty.
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '*') {
            endLiteralRun();
            if (i == 0) {
                parsed.leadingStar_ = true;
            }
            if (!segment.bytes.empty()) {
                parsed.segments_.push_back(std::move(segment));
                segment = Segment();
            }
            starSeen = true;
            parsed.trailingStar_ = true;
            continue;
        }
        parsed.trailingStar_ = false;
        if (c == '?') {
            endLiteralRun();
            segment.bytes.push_back('?');
            segment.anyByte.push_back(true);
            continue;
        }
        if (c == '\\') {
            if (++i == pattern.size()) {
                fault = "the pattern ends in a \\ with nothing to make literal (\\\\ stands for a \\)";
                return std::nullopt;
            }
            c = pattern[i];
        }
        c = asciiLower(c);
        segment.bytes.push_back(c);
        segment.anyByte.push_back(false);
        literalRun.push_back(c);
    }
    endLiteralRun();
    if (!segment.bytes.empty()) {
        parsed.segments_.push_back(std::move(segment));
    }
    const std::vector<Segment>& segments = parsed.segments_;
    if (!parsed.trailingStar_ && !segments.empty()) {
        const Segment& last = segments.back();
        const auto wildcard = std::find(last.anyByte.rbegin(), last.anyByte.rend(), true);
        parsed.suffix_ = last.bytes.substr(static_cast<std::size_t>(last.anyByte.rend() - wildcard));
    }
    parsed.literalRun_ =
        segments.empty() || (segments.size() == 1 && segments.front().bytes == parsed.longest_ &&
                             std::none_of(parsed.longest_.begin(), parsed.longest_.end(), isNameBlank));
    return parsed;
}

// Without a blank in the run, the bytes it is compared with lie in one word
// of the name, which is the same word in the plain name: only the blanks at
// either end need passing over.
bool NamePattern::fieldMatches(std::string_view field, const LetterCase& letters) const {
    if (segments_.empty()) {
        return true;
    }
    std::size_t first = 0;
    std::size_t last = field.size();
    while (first < last && isNameBlank(field[first])) {
        ++first;
    }
    while (last > first && isNameBlank(field[last - 1])) {
        --last;
    }
    const std::string& literal = longest_;
    const std::string_view name = field.substr(first, last - first);
    if (name.size() < literal.size()) {
        return false;
    }
    const auto runAt = [&](std::size_t at) {
        for (std::size_t i = 0; i < literal.size(); ++i) {
            if (asciiLower(letters.lower(name[at + i])) != literal[i]) {
                return false;
            }
        }
        return true;
    };
    if (!leadingStar_) {
        return (trailingStar_ || name.size() == literal.size()) && runAt(0);
    }
    if (!trailingStar_) {
        return runAt(name.size() - literal.size());
    }
    for (std::size_t at = 0; at + literal.size() <= name.size(); ++at) {
        if (runAt(at)) {
            return true;
        }
    }
    return false;
}

// "prefix surname" begins with the prefix's first word and ends with the
// surname's last: a run without a blank that ends the text is the
// surname's, unless the surname is empty and the text the prefix alone.
bool NamePattern::surnameMatches(std::string_view surname, std::string_view prefix, const LetterCase& letters) const {
    if (fieldMatches(surname, letters)) {
        return true;
    }
    if (!trailingStar_ && hasNameWord(surname)) {
        return false;
    }
    return fieldMatches(prefix, letters);
}

bool NamePattern::segmentAt(const Segment& segment, std::string_view field, std::size_t at) {
    if (at + segment.bytes.size() > field.size()) {
        return false;
    }
    for (std::size_t i = 0; i < segment.bytes.size(); ++i) {
        if (!segment.anyByte[i] && asciiLower(field[at + i]) != segment.bytes[i]) {
            return false;
        }
    }
    return true;
}

std::size_t NamePattern::findSegment(const Segment& segment, std::string_view field, std::size_t from) {
    for (std::size_t at = from; at + segment.bytes.size() <= field.size(); ++at) {
        if (segmentAt(segment, field, at)) {
            return at;
        }
    }
    return std::string_view::npos;
}

bool NamePattern::matches(std::string_view field) const {
    // Segments have fixed lengths: the first is anchored at the start unless a
    // "*" leads, the last at the end unless a "*" trails, and each one between
    // is best placed as early as it fits.
    if (segments_.empty()) {
        return true;  // the pattern is stars only
    }
    std::size_t first = 0;
    std::size_t last = segments_.size();
    std::size_t from = 0;
    std::size_t until = field.size();
    if (!leadingStar_) {
        const Segment& head = segments_.front();
        // Without any "*" the lengths must agree too, or "ann" would accept "Anna".
        if (segments_.size() == 1 && !trailingStar_) {
            return head.bytes.size() == field.size() && segmentAt(head, field, 0);
        }
        if (!segmentAt(head, field, 0)) {
            return false;
        }
        from = head.bytes.size();
        first = 1;
    }
    if (!trailingStar_ && last > first) {
        const Segment& tail = segments_.back();
        // The tail may not overlap the head: "a*a" rejects "a", as nothing is left after the head.
        // from never exceeds until here, so the subtraction cannot wrap.
        if (tail.bytes.size() > until - from || !segmentAt(tail, field, until - tail.bytes.size())) {
            return false;
        }
        until -= tail.bytes.size();
        --last;
    }
    // Cut before the tail so that no middle segment takes its bytes: "a*b*b" on "ab" fails because
    // the middle is just "a".
    const std::string_view middle = field.substr(0, until);
    for (std::size_t i = first; i < last; ++i) {
        const std::size_t at = findSegment(segments_[i], middle, from);
        if (at == std::string_view::npos) {
            return false;
        }
        from = at + segments_[i].bytes.size();
    }
    return true;
}

}  // namespace quorvale
