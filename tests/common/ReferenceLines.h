#pragma once
// The plain line rule applied to a whole text at once, without a window: the
// slow reference that the block-wise readers and loaders are checked against
// by the tests and the fuzz targets.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvale::testing {

struct Line {
    std::string text;  // without its LF and without one CR before that LF
    bool fits = true;  // false: too long for the window, so the reader skips it
};

// Every line of `content` in file order. A line fits a window of `window`
// bytes when it fits there with its line feed; the file's end stands in for
// the last line's line feed, so the same holds for a last line without one.
inline std::vector<Line> plainLines(std::string_view content, std::size_t window) {
    std::vector<Line> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        const bool endsAtLineFeed = end != std::string_view::npos;
        if (!endsAtLineFeed) {
            end = content.size();
        }
        Line line;
        line.fits = end - start + 1 <= window;
        line.text.assign(content.substr(start, end - start));
        // The file's end is no LF: a last line keeps its final CR.
        if (endsAtLineFeed && !line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace quorvale::testing
