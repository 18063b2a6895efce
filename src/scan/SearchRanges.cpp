#include "scan/SearchRanges.h"

#include "scan/SubscriberScan.h"

namespace quorvale {

namespace {

class SearchRangeWorker : public RangeWorker {
public:
    SearchRangeWorker(const SearchCriteria& criteria, const TownTable& towns, std::unique_ptr<RangeRowSink> sink,
                      ScanMethod method, std::uint64_t& total)
        : matcher_(criteria, method), builder_(towns), sink_(std::move(sink)), total_(total) {}

    std::size_t examine(const char* text, std::size_t start, std::size_t length, bool atEnd,
                        std::string& out) override {
        sink_->writeTo(out);
        RowCollector collector(builder_, *sink_, count_);
        return matcher_.examine(text, start, length, atEnd, collector);
    }

    void finish() override { total_ += count_; }

private:
    BlockMatcher matcher_;
    ResultRowBuilder builder_;
    std::unique_ptr<RangeRowSink> sink_;
    std::uint64_t count_ = 0;
    std::uint64_t& total_;
};

}  // namespace

SearchRangeWorkers::SearchRangeWorkers(const SearchCriteria& criteria, const TownTable& towns,
                                       RangeRowSinkMaker makeSink, ScanMethod method)
    : criteria_(criteria), towns_(towns), makeSink_(std::move(makeSink)), method_(method) {}

std::unique_ptr<RangeWorker> SearchRangeWorkers::makeWorker() {
    return std::make_unique<SearchRangeWorker>(criteria_, towns_, makeSink_(), method_, matchCount_);
}

}  // namespace quorvale
