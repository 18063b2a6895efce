/*
 * Runs the matchers over one range of the file, block by block, and turns what they find into rows
 * and counts. examine() points the sink at the output buffer, the matcher calls back for each
 * match, and the row goes from the builder to the sink within that call. The single search
 * receives matches through a collector made for each block, while the bulk worker is its own
 * handler. Each worker counts privately and adds to its factory's total in finish(), so a factory
 * must outlive its workers.
 */
#include "scan/SearchRanges.h"

#include <utility>

#include "scan/SubscriberScan.h"

namespace quorvale {

namespace {

// The shape both workers share: the sink around the examination of a block.
class SinkRangeWorker : public RangeWorker {
public:
    // The parameter is empty once moved from, so placed_ asks the member sink_, which is
    // initialised first because it is declared first.
    SinkRangeWorker(const TownTable& towns, std::unique_ptr<RangeRowSink> sink)
        : builder_(towns), sink_(std::move(sink)), placed_(sink_->wantsPlaces()) {}

    std::size_t examine(const char* text, std::uint64_t textOffset, std::size_t start, std::size_t length, bool atEnd,
                        std::string& out) final {
        sink_->writeTo(out);
        const std::size_t complete = examineBlock(text, textOffset, start, length, atEnd);
        sink_->blockDone();
        if (placed_) {
            // The matcher's result counts from the block's start, so the block's file offset is
            // added: 4096 and 900 give 4996. This comes after blockDone(), when rows kept back are
            // already out.
            sink_->examinedTo(textOffset + complete);
        }
        return complete;
    }

protected:
    virtual std::size_t examineBlock(const char* text, std::uint64_t textOffset, std::size_t start,
                                     std::size_t length, bool atEnd) = 0;

    ResultRowBuilder builder_;
    std::unique_ptr<RangeRowSink> sink_;
    bool placed_;
};

// Tells the sink where each matching record begins, then hands it on. A
// record's first field begins where the record does.
class PlacingHandler : public RecordHandler {
public:
    PlacingHandler(const char* text, std::uint64_t textOffset, RangeRowSink& sink, RecordHandler& next)
        : text_(text), textOffset_(textOffset), sink_(sink), next_(next) {}
    void matched(const SubscriberRecord& fields) override {
        // The subtraction needs the first field to point into this block's text, not into a copy:
        // 40 bytes into a block at 1000 gives 1040. The place is told first because next_ may
        // append the row at once.
        sink_.recordAt(textOffset_ + static_cast<std::uint64_t>(fields.fields[0].data() - text_));
        next_.matched(fields);
    }

private:
    const char* text_;
    std::uint64_t textOffset_;
    RangeRowSink& sink_;
    RecordHandler& next_;
};

class SearchRangeWorker : public SinkRangeWorker {
public:
    SearchRangeWorker(const SearchCriteria& criteria, const TownTable& towns, std::unique_ptr<RangeRowSink> sink,
                      ScanMethod method, std::uint64_t& total)
        : SinkRangeWorker(towns, std::move(sink)), matcher_(criteria, method), total_(total) {}

    // A plain addition without a lock: calls of finish() on workers of one factory must not
    // overlap.
    void finish() override { total_ += count_; }

private:
    std::size_t examineBlock(const char* text, std::uint64_t textOffset, std::size_t start, std::size_t length,
                             bool atEnd) override {
        // The collector lasts for one block, but count_ belongs to the worker and runs on over the
        // whole range.
        RowCollector collector(builder_, *sink_, count_);
        if (placed_) {
            PlacingHandler placing(text, textOffset, *sink_, collector);
            return matcher_.examine(text, start, length, atEnd, placing);
        }
        return matcher_.examine(text, start, length, atEnd, collector);
    }

    BlockMatcher matcher_;
    std::uint64_t count_ = 0;
    std::uint64_t& total_;
};

// The sets that one range's records met, as a list of set numbers while it is
// short, as a count per set once it would be longer than that: memory bounded
// by the sets, whatever the matches.
class RangeCounts {
public:
    explicit RangeCounts(std::uint32_t setCount) : setCount_(setCount) {}

    // Set numbers run from 1 to setCount_. With 3 sets, hits 2 and 2 stay in the list; a third
    // hit, 1, fills it, and the counts become 1, 2, 0.
    void count(std::uint32_t setNumber) {
        if (perSet_.empty()) {
            hits_.push_back(setNumber);
            if (hits_.size() < setCount_) {
                return;
            }
            perSet_.assign(setCount_, 0);
            for (const std::uint32_t hit : hits_) {
                ++perSet_[hit - 1];
            }
            // Swapping with an empty vector gives the memory back, which clear() would not, and
            // keeps addTo() from counting these hits twice.
            std::vector<std::uint32_t>().swap(hits_);
            return;
        }
        ++perSet_[setNumber - 1];
    }

    // Only one of the two forms holds hits at a time, so running both loops counts each hit once.
    // `totals` needs an entry for each set.
    void addTo(std::vector<std::uint64_t>& totals) const {
        for (const std::uint32_t hit : hits_) {
            ++totals[hit - 1];
        }
        for (std::size_t set = 0; set < perSet_.size(); ++set) {
            totals[set] += perSet_[set];
        }
    }

private:
    std::uint32_t setCount_;
    std::vector<std::uint32_t> hits_;
    std::vector<std::uint64_t> perSet_;
};

class QueryRangeWorker : public SinkRangeWorker, private BulkHandler {
public:
    QueryRangeWorker(const CriteriaSetIndex& index, const TownTable& towns, std::unique_ptr<RangeRowSink> sink,
                     std::vector<std::uint64_t>& totals)
        : SinkRangeWorker(towns, std::move(sink)),
          matcher_(index),
          wantsRows_(sink_->wantsRows()),
          counts_(index.setCount()),
          totals_(totals) {}

    void finish() override { counts_.addTo(totals_); }

private:
    std::size_t examineBlock(const char* text, std::uint64_t, std::size_t start, std::size_t length,
                             bool atEnd) override {
        return matcher_.examine(text, start, length, atEnd, *this);
    }

    // Without rows the fields are not asked for, and matched() then leaves them untouched.
    bool wantsFields() const override { return wantsRows_; }
    void matched(const SubscriberRecord& fields, std::uint32_t setNumber) override {
        counts_.count(setNumber);
        if (wantsRows_) {
            // The set number goes first, since it applies to the rows that follow.
            sink_->setQuery(setNumber);
            sink_->appendRow(builder_.compose(fields));
        }
    }

    BulkMatcher matcher_;
    bool wantsRows_;
    RangeCounts counts_;
    std::vector<std::uint64_t>& totals_;
};

}  // namespace

SearchRangeWorkers::SearchRangeWorkers(const SearchCriteria& criteria, const TownTable& towns,
                                       RangeRowSinkMaker makeSink, ScanMethod method)
    : criteria_(criteria), towns_(towns), makeSink_(std::move(makeSink)), method_(method) {}

std::unique_ptr<RangeWorker> SearchRangeWorkers::makeWorker() {
    return std::make_unique<SearchRangeWorker>(criteria_, towns_, makeSink_(), method_, matchCount_);
}

// One zero per set from the start: workers add by index and never resize it.
QueryRangeWorkers::QueryRangeWorkers(const CriteriaSetIndex& index, const TownTable& towns,
                                     RangeRowSinkMaker makeSink)
    : index_(index), towns_(towns), makeSink_(std::move(makeSink)), totals_(index.setCount(), 0) {}

std::unique_ptr<RangeWorker> QueryRangeWorkers::makeWorker() {
    return std::make_unique<QueryRangeWorker>(index_, towns_, makeSink_(), totals_);
}

}  // namespace quorvale
