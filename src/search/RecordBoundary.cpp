#include "search/RecordBoundary.h"

namespace quorvale {

namespace {

std::size_t offsetOf(const char* text, const char* at) { return static_cast<std::size_t>(at - text); }

const char* findLastByte(const char* text, std::size_t from, std::size_t to, char byte) {
    return from >= to ? nullptr : static_cast<const char*>(::memrchr(text + from, byte, to - from));
}

// The start of the line before the one that begins at lineStart, or `known`.
std::size_t previousLineStart(const char* text, std::size_t known, std::size_t lineStart) {
    const char* lineFeed = findLastByte(text, known, lineStart - 1, '\n');
    return lineFeed == nullptr ? known : offsetOf(text, lineFeed) + 1;
}

}  // namespace

std::size_t lastDigitLineStart(const char* text, std::size_t start, std::size_t length) {
    std::size_t searchEnd = length;
    while (const char* lineFeed = findLastByte(text, start, searchEnd, '\n')) {
        const std::size_t lineStart = offsetOf(text, lineFeed) + 1;
        if (lineStart < length && isDecimalDigit(text[lineStart])) {
            return lineStart;
        }
        searchEnd = lineStart - 1;
    }
    return length;
}

std::size_t completeEndFrom(const char* text, std::size_t recordStart, std::size_t length) {
    RecordCut cut;
    while (cutRecord(text, length, recordStart, false, cut)) {
        recordStart = cut.next;
    }
    return recordStart;
}

std::size_t completeEnd(const char* text, std::size_t start, std::size_t length) {
    const std::size_t lastStart = lastDigitLineStart(text, start, length);
    return completeEndFrom(text, lastStart < length ? lastStart : start, length);
}

// A line that begins with a digit starts a record; a run of other lines behind
// a record start alternates between second lines and first lines.
std::size_t recordStartOf(const char* text, std::size_t known, std::size_t at) {
    const char* lineFeed = findLastByte(text, known, at, '\n');
    if (lineFeed == nullptr) {
        return known;
    }
    const std::size_t lineStart = offsetOf(text, lineFeed) + 1;
    if (isDecimalDigit(text[lineStart])) {
        return lineStart;
    }
    const std::size_t lineBefore = previousLineStart(text, known, lineStart);
    bool secondLine = true;  // whether the line at lineStart is a record's second line
    for (std::size_t line = lineBefore; line != known && !isDecimalDigit(text[line]);
         line = previousLineStart(text, known, line)) {
        secondLine = !secondLine;
    }
    return secondLine ? lineBefore : lineStart;
}

std::size_t nextSplitPoint(const char* text, std::size_t from, std::size_t length) {
    const LineFeedSearch lineFeeds{text, length};
    for (std::size_t lineFeed = lineFeeds.next(from); lineFeed + 1 < length;
         lineFeed = lineFeeds.next(lineFeed + 1)) {
        if (isDecimalDigit(text[lineFeed + 1])) {
            return lineFeed + 1;
        }
    }
    return length;
}

}  // namespace quorvale
