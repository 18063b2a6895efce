#pragma once
// The bulk search checked against the single one: a collector of what the
// bulk matcher finds, and the slow reference, every set tested on every record
// with matchRecord, records in file order and sets in order within a record.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/ReferenceScan.h"
#include "scan/ParallelScan.h"
#include "search/BulkMatcher.h"

namespace quorvale::testing {

using SetRow = std::pair<std::uint32_t, Row>;  // the set's number, from 1, and the row

inline Row copyRow(const ResultRow& composed) {
    Row row;
    for (std::size_t i = 0; i < composed.cells.size(); ++i) {
        row.cells[i] = std::string(composed.cells[i]);
    }
    row.hasStreet = composed.hasStreet;
    return row;
}

// Range workers of the parallel scan that examine with a bulk matcher and keep
// every row found; the ranges' rows are joined in file order.
class BulkCollector : public RangeWorkerFactory {
public:
    BulkCollector(const CriteriaSetIndex& index, const TownTable& towns) : index_(index), towns_(towns) {}
    std::unique_ptr<RangeWorker> makeWorker() override { return std::make_unique<Worker>(*this); }
    std::vector<SetRow> rows;

private:
    class Worker : public RangeWorker, private BulkHandler {
    public:
        explicit Worker(BulkCollector& owner) : owner_(owner), matcher_(owner.index_), builder_(owner.towns_) {}
        std::size_t examine(const char* text, std::uint64_t, std::size_t start, std::size_t length, bool atEnd,
                            std::string&) override {
            return matcher_.examine(text, start, length, atEnd, *this);
        }
        void finish() override { owner_.rows.insert(owner_.rows.end(), rows_.begin(), rows_.end()); }

    private:
        void matched(const SubscriberRecord& fields, std::uint32_t setNumber) override {
            rows_.emplace_back(setNumber, copyRow(builder_.compose(fields)));
        }
        BulkCollector& owner_;
        BulkMatcher matcher_;
        ResultRowBuilder builder_;
        std::vector<SetRow> rows_;
    };

    const CriteriaSetIndex& index_;
    const TownTable& towns_;
};

inline std::vector<SetRow> referenceSetRows(const std::vector<ReferenceRecord>& records,
                                            const std::vector<SearchCriteria>& sets, const TownTable& towns,
                                            std::size_t window) {
    std::vector<SetRow> rows;
    ResultRowBuilder builder(towns);
    for (const ReferenceRecord& record : records) {
        if (record.window > window) {
            continue;
        }
        for (std::size_t set = 0; set < sets.size(); ++set) {
            SubscriberRecord fields;
            if (matchRecord(record.text, sets[set], fields)) {
                splitRecord(record.text, fields);
                rows.emplace_back(static_cast<std::uint32_t>(set + 1), copyRow(builder.compose(fields)));
            }
        }
    }
    return rows;
}

}  // namespace quorvale::testing
