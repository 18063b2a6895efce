/*
 * Turns the environment into a TestAids value and carries out the one pause that a search may be
 * told to make. A sheet row count or a pause that cannot be used leaves its field at the default.
 */
#include "find/TestAids.h"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "export/XlsxBook.h"

namespace quorvale {

TestAids TestAids::fromEnvironment() {
    TestAids aids;
    if (const char* rangeSize = std::getenv("QUORVALE_FIND_RANGE_SIZE")) {
        aids.rangeSize = std::strtoull(rangeSize, nullptr, 10);
    }
    if (const char* heldOutput = std::getenv("QUORVALE_FIND_HELD_OUTPUT")) {
        aids.heldOutput = std::strtoull(heldOutput, nullptr, 10);
    }
    const char* rows = std::getenv("QUORVALE_FIND_SHEET_ROWS");
    const unsigned long long asked = rows != nullptr ? std::strtoull(rows, nullptr, 10) : 0;
    if (asked > 0 && asked < XlsxBook::sheetRowLimit) {
        aids.sheetRows = static_cast<std::uint32_t>(asked);
    }
    const char* pauseAt = std::getenv("QUORVALE_FIND_PAUSE_AT");
    const char* colon = pauseAt != nullptr ? std::strchr(pauseAt, ':') : nullptr;
    // With 3:/tmp/f the number ends at the colon, giving 3, and the rest is the path; without a
    // colon or a path the pause stays off.
    if (colon != nullptr && colon[1] != '\0') {
        aids.pauseAt = std::strtoull(pauseAt, nullptr, 10);
        aids.pauseFifo = colon + 1;
    }
    return aids;
}

void PauseForTest::pause() {
    if (paused_ || fifo_.empty()) {
        return;
    }
    // Set before the open, so that a FIFO that cannot be opened is not tried again.
    paused_ = true;
    // The open returns once the test has opened the FIFO for writing; the
    // end of it comes when the test has closed it again.
    const int fifo = ::open(fifo_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fifo < 0) {
        return;
    }
    char buffer[64];
    while (::read(fifo, buffer, sizeof buffer) > 0) {
    }
    ::close(fifo);
}

}  // namespace quorvale
