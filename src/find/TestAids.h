#pragma once
// The test aids of quorvale-find: environment variables that only the tests
// set, read once at start-up (main) and handed down with the run, so that no
// search looks at the environment itself.
//
//   QUORVALE_FIND_RANGE_SIZE=BYTES  the size of the ranges a search on threads
//                                   is split into (the scan's own unless set)
//   QUORVALE_FIND_HELD_OUTPUT=BYTES the output that the ranges of a search on
//                                   threads hold waiting for the writer (the
//                                   scan's own bound unless set)
//   QUORVALE_FIND_SHEET_ROWS=ROWS   the rows of an xlsx sheet, fewer than the
//                                   1,048,575 a sheet holds
//   QUORVALE_FIND_PAUSE_AT=N:FIFO   the search stops once, before it examines
//                                   its pass N (from 1) or, on threads, its
//                                   range N (from 0, once opened), until FIFO
//                                   has been opened for writing and closed
//                                   again: the test changes the file in
//                                   between. A search that ends sooner stops at
//                                   its end instead, so that the test never
//                                   waits in vain.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace quorvale {

struct TestAids {
    std::optional<std::size_t> rangeSize;
    std::optional<std::size_t> heldOutput;
    std::optional<std::uint32_t> sheetRows;
    std::size_t pauseAt = 0;
    std::string pauseFifo;  // empty: no pause

    static TestAids fromEnvironment();
};

// The pause of QUORVALE_FIND_PAUSE_AT for one search.
class PauseForTest {
public:
    explicit PauseForTest(const TestAids& aids) : at_(aids.pauseAt), fifo_(aids.pauseFifo) {}
    bool wanted() const { return !fifo_.empty(); }
    std::size_t at() const { return at_; }
    // Waits, the first time only.
    void pause();

private:
    std::size_t at_;
    std::string fifo_;
    bool paused_ = false;
};

}  // namespace quorvale
