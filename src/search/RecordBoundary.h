#pragma once
// The record boundary rule of the subscriber file, in one place: a record ends
// at the first LF followed by a digit, or else at the LF after that, whatever
// follows it; so a record is one line, or two when the second does not begin
// with a digit. Here are the cut of one record, where the complete records of
// a block end, the record that holds a given byte, and the places where a
// file may be split so that each part is cut exactly as the whole would be.
//
// Why a line that begins with a digit always starts a record, whatever came
// before: every LF is the first or the second LF of exactly one record (a
// record holds one or two). An LF followed by a digit ends its record in
// either role: as a first LF by the rule's first clause, as a second LF by its
// second. So the byte behind it begins a record. A run of lines that do not
// begin with a digit, behind a record start, alternates between second lines
// and first lines (the line parity that recordStartOf follows).

#include <cstddef>
#include <cstring>

namespace quorvale {

inline bool isDecimalDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

// One record cut from a block: its text is [start, textEnd), the next record
// begins at next.
struct RecordCut {
    std::size_t textEnd = 0;
    std::size_t next = 0;
};

// Finds LFs with memchr: next(from) is the first LF at or behind `from`, or
// length when there is none.
struct LineFeedSearch {
    const char* text;
    std::size_t length;
    std::size_t next(std::size_t from) const {
        if (from >= length) {
            return length;
        }
        const void* found = std::memchr(text + from, '\n', length - from);
        return found == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(found) - text);
    }
};

// The rule with LFs found by `lineFeeds` (anything with LineFeedSearch's
// next()). The record that begins at `start` ends at the first LF followed by
// a digit, or else at the LF after that. Its LF is dropped, and one CR before
// it when the record is not empty. False when the end is not in
// text[0, length): the record is incomplete, unless `atEnd` says the text is
// the file's last, in which case the end of the text ends it (a final LF
// dropped as any record end).
template <typename LineFeeds>
bool cutRecordWith(const LineFeeds& lineFeeds, const char* text, std::size_t length, std::size_t start, bool atEnd,
                   RecordCut& cut) {
    if (start >= length) {
        return false;
    }
    std::size_t end = lineFeeds.next(start);  // the ending LF, or length: the end of the text ends the record
    if (end == length) {
        if (!atEnd) {
            return false;
        }
    } else if (end + 1 >= length || !isDecimalDigit(text[end + 1])) {
        const std::size_t second = lineFeeds.next(end + 1);
        if (second < length) {
            end = second;
        } else if (!atEnd) {
            return false;
        } else if (end + 1 < length) {
            end = length;
        }
    }
    cut.next = end == length ? length : end + 1;
    cut.textEnd = end;
    if (end < length && end > start && text[end - 1] == '\r') {
        --cut.textEnd;
    }
    return true;
}

inline bool cutRecord(const char* text, std::size_t length, std::size_t start, bool atEnd, RecordCut& cut) {
    return cutRecordWith(LineFeedSearch{text, length}, text, length, start, atEnd, cut);
}

// Where the complete records of text[start, length) end, a record beginning
// at `start`, when the text is not the file's last: the start of the last line
// that begins with a digit is a record start, and the rule is followed from
// there.
std::size_t completeEnd(const char* text, std::size_t start, std::size_t length);

// Its two steps: the start of the last line of text[start, length) that
// begins with a digit behind an LF at or after `start` (`length` when there
// is none), and the rule followed from a record start to the first record
// whose end is not in text[0, length). Both look only at the bytes from
// where they start on.
std::size_t lastDigitLineStart(const char* text, std::size_t start, std::size_t length);
std::size_t completeEndFrom(const char* text, std::size_t recordStart, std::size_t length);

// The start of the record that holds the byte at `at`. `known` is a record
// start at or before it.
std::size_t recordStartOf(const char* text, std::size_t known, std::size_t at);

// The first record start in text(from, length) found by a line that begins
// with a digit: the offset behind the first LF at or after `from` that is
// followed by a digit; `length` when there is none. A file may be split
// there: the records on either side are cut as in the whole file.
std::size_t nextSplitPoint(const char* text, std::size_t from, std::size_t length);

}  // namespace quorvale
