#include "scan/RangeRows.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "scan/SearchNames.h"

namespace quorvale {

namespace {

// The output of a range: entries one after the other, each a tag byte and
// its fields in the machine's byte order.
constexpr char rowTag = 'r';       // record offset (8), has street (1), six cells: length (4) and bytes
constexpr char examinedTag = 'e';  // offset where the block's complete records end (8)

template <typename Value>
void put(std::string& out, Value value) {
    char bytes[sizeof(Value)];
    std::memcpy(bytes, &value, sizeof(Value));
    out.append(bytes, sizeof(Value));
}

template <typename Value>
Value take(std::string_view in, std::size_t& at) {
    Value value;
    std::memcpy(&value, in.data() + at, sizeof(Value));
    at += sizeof(Value);
    return value;
}

class PlacedRowSink : public RangeRowSink {
public:
    bool wantsPlaces() const override { return true; }
    void recordAt(std::uint64_t fileOffset) override { place_ = fileOffset; }
    void examinedTo(std::uint64_t fileOffset) override {
        out().push_back(examinedTag);
        put(out(), fileOffset);
    }
    void appendRow(const ResultRow& row) override {
        std::string& out = this->out();
        out.push_back(rowTag);
        put(out, place_);
        out.push_back(row.hasStreet ? 1 : 0);
        for (const std::string_view cell : row.cells) {
            put(out, static_cast<std::uint32_t>(cell.size()));
            out.append(cell);
        }
    }

private:
    std::uint64_t place_ = 0;
};

}  // namespace

RangeRows::RangeRows(const SearchCriteria& criteria, const TownTable& towns, ScanMethod method)
    : criteria_(criteria),
      workers_(
          criteria_, towns, [] { return std::make_unique<PlacedRowSink>(); }, method) {}

RangeRows::~RangeRows() { stop(); }

void RangeRows::start(int descriptor, std::uint64_t size, std::size_t windowSize, const ScanRanges& ranges,
                      SearchNames* names) {
    ParallelScanOptions options;
    options.threads = std::max(ranges.threads, 1u);
    options.windowSize = windowSize;
    options.rangeSize = ranges.rangeSize;
    // The passes take the ranges in file order, and the threads begin them
    // together: the first ranges grow from a share of the range size to the
    // whole over two ranges a thread, so that each is done about when the
    // passes come to it, and no pass waits for much more than a range's
    // time divided among the threads.
    const std::uint64_t rampRanges = 2 * std::uint64_t{options.threads};
    std::uint64_t offset = 0;
    for (std::uint64_t range = 0; ranges.rangeSize != 0; ++range) {
        offset += ranges.rangeSize * std::min(range + 1, rampRanges) / rampRanges;
        if (offset >= size) {
            break;
        }
        options.splitNear.push_back(offset);
    }
    names_ = names;
    preparing_ = names != nullptr;
    runner_ = std::thread([this, descriptor, size, options] {
        if (names_ != nullptr) {
            names_->prepare(criteria_);
        }
        bool stopped = false;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            preparing_ = false;
            // A count stopped by the window's command, before the scan ends the ranges.
            stopped = stopping_ || (names_ != nullptr && names_->countingStopped());
            changedState_.notify_all();
        }
        ParallelScanResult result;
        result.stopped = stopped;  // during the count: no range is begun
        if (!stopped) {
            result = runParallelScanOf(
                descriptor, size, workers_, [this](std::string_view bytes) { return write(bytes); }, options);
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        result_ = result;
        finished_ = true;
        changedState_.notify_all();
    });
}

bool RangeRows::awaitSearch(std::chrono::milliseconds most) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changedState_.wait_for(lock, most, [this] { return !preparing_; });
}

void RangeRows::stopRunner() {
    bool counting = false;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        counting = preparing_;
        changedState_.notify_all();
    }
    if (counting) {
        names_->stopCounting();
    }
}

// The runner's thread: offers a range's output and waits until it is taken.
bool RangeRows::write(std::string_view bytes) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_) {
        return false;
    }
    offered_ = bytes;
    offering_ = true;
    changedState_.notify_all();
    changedState_.wait(lock, [this] { return !offering_ || stopping_; });
    return !stopping_;
}

// Gives back the output read to its end and waits for the next one; false
// once the ranges have ended.
bool RangeRows::nextOutput() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (holding_) {
        offering_ = false;
        holding_ = false;
        changedState_.notify_all();
    }
    output_ = {};
    read_ = 0;
    changedState_.wait(lock, [this] { return offering_ || finished_; });
    if (!offering_) {
        ended_ = true;
        return false;
    }
    output_ = offered_;
    holding_ = true;
    return true;
}

void RangeRows::handRow(RowSink& sink, std::uint64_t& count) {
    ++read_;  // the tag
    read_ += sizeof(std::uint64_t);
    row_.hasStreet = output_[read_++] != 0;
    for (std::string_view& cell : row_.cells) {
        const auto length = take<std::uint32_t>(output_, read_);
        cell = output_.substr(read_, length);
        read_ += length;
    }
    if (sink.wantsRows()) {
        sink.appendRow(row_);
    }
    ++count;
}

bool RangeRows::handRowsBefore(std::uint64_t offset, RowSink& sink, std::uint64_t& count) {
    while (examinedTo_ < offset) {
        if (read_ >= output_.size()) {
            if (ended_ || !nextOutput()) {
                // Every range written: all rows are in unless the ranges
                // stopped early.
                const std::lock_guard<std::mutex> lock(mutex_);
                return result_.readError == 0 && !result_.changed && !result_.stopped;
            }
            continue;
        }
        std::size_t at = read_ + 1;
        const auto place = take<std::uint64_t>(output_, at);
        if (output_[read_] == examinedTag) {
            examinedTo_ = std::max(examinedTo_, place);
            read_ = at;
        } else if (place >= offset) {
            return true;  // rows come in file order: those before `offset` are all in
        } else {
            handRow(sink, count);
        }
    }
    return true;
}

void RangeRows::endReading(bool whole) {
    if (!whole) {
        stopRunner();
    }
    // Each output given back; none is offered once stopping.
    while (!ended_ && nextOutput()) {
    }
}

void RangeRows::stop() {
    stopRunner();
    if (runner_.joinable()) {
        runner_.join();
    }
}

}  // namespace quorvale
