/*
 * Splits a file into lines and hands each one to a callback as a view into the reader's current
 * block, so a handler must copy what it wants to keep. Complete lines are handled first; an
 * unfinished rest goes back through consume() and is completed by the next block.
 */
#include "directory/ForEachLine.h"

#include <cstdint>
#include <cstring>

namespace quorvale {

bool forEachLine(const std::string& path, const std::function<void(std::string_view line)>& handler,
                 std::size_t windowSize, const std::function<void()>& skippedLine) {
    LineBlockReader reader(windowSize);
    return forEachLine(reader, path, handler, skippedLine);
}

bool forEachLine(LineBlockReader& reader, const std::string& path,
                 const std::function<void(std::string_view line)>& handler,
                 const std::function<void()>& skippedLine) {
    if (!reader.open(path)) {
        return false;
    }
    while (reader.hasMore()) {
        reader.readBlock();
        const char* text = reader.blockText();
        const std::size_t length = reader.blockLength();
        std::size_t position = 0;
        while (position < length) {
            const void* found = std::memchr(text + position, '\n', length - position);
            std::size_t end;
            if (found != nullptr) {
                // For "ab\r\ncd" the handler gets "ab" and position becomes 4; "cd" waits for the
                // next block unless this one is the last.
                end = static_cast<std::size_t>(static_cast<const char*>(found) - text);
            } else if (reader.atEnd()) {
                end = length;
            } else {
                break;
            }
            // Only a CR before an LF goes with it: the file's end takes none,
            // as the record boundary rule of the subscriber file does.
            std::size_t lineEnd = end;
            // The position check keeps an empty line from looking at the byte before its own
            // start.
            if (found != nullptr && lineEnd > position && text[lineEnd - 1] == '\r') {
                --lineEnd;
            }
            handler(std::string_view(text + position, lineEnd - position));
            position = end + 1;
        }
        if (reader.atEnd()) {
            break;
        }
        // Compared around consume(), so the callback comes after this block's lines, at most once
        // per block.
        const std::uint64_t skippedBefore = reader.skippedLines();
        reader.consume(position > length ? length : position);
        if (skippedLine && reader.skippedLines() != skippedBefore) {
            skippedLine();
        }
    }
    reader.close();
    return true;
}

}  // namespace quorvale
