#pragma once
// A text file line by line, through the line-block reader: how the town and
// street files are read.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "directory/LineBlockReader.h"

namespace quorvale {

// The plain line rule: a line ends at LF; one CR before the LF is removed; the
// file's end ends its last line, which keeps a final CR, as no LF follows it.
// Opens `path`, hands every line to `handler` in file order and closes; false
// when the file cannot be opened.
// A line too long for the window is not handed over; `skippedLine`, when given,
// is called in its place, so that callers counting lines can count it.
bool forEachLine(const std::string& path, const std::function<void(std::string_view line)>& handler,
                 std::size_t windowSize = LineBlockReader::defaultWindowSize,
                 const std::function<void()>& skippedLine = {});

// The same through the caller's reader, with its window and its read call;
// afterwards the reader still tells openError(), readError() and
// skippedLines(), so that the caller can say whether the file was read whole.
bool forEachLine(LineBlockReader& reader, const std::string& path,
                 const std::function<void(std::string_view line)>& handler,
                 const std::function<void()>& skippedLine = {});

}  // namespace quorvale
