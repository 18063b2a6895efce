#pragma once
// The plain record rule applied to a whole subscriber file at once, record by
// record, without a window: the slow reference that the block scan is checked
// against by its tests, the bad-input table and the scan's fuzz target.

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "directory/TownTable.h"
#include "search/RowSink.h"
#include "search/SearchCriteria.h"
#include "search/SubscriberRecord.h"

namespace quorvale::testing {

// A result row, its cells copied.
struct Row {
    std::array<std::string, resultCellCount> cells;
    bool hasStreet = false;
    bool operator==(const Row&) const = default;
};

class CollectingSink : public RowSink {
public:
    void appendRow(const ResultRow& row) override {
        Row copy;
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            copy.cells[i] = std::string(row.cells[i]);
        }
        copy.hasStreet = row.hasStreet;
        rows.push_back(std::move(copy));
    }
    std::vector<Row> rows;
};

// The plain rule over the whole file text at once: a record ends at an LF
// followed by a digit, else at the next LF; the file's end ends the last one.
struct ReferenceRecord {
    std::string text;
    std::size_t span;    // its bytes in the file, line end included
    std::size_t window;  // the smallest window that shows it whole: with the
                         // byte behind it unless its second LF ends it
};

inline bool startsWithDigit(const std::string& file, std::size_t at) {
    return at < file.size() && file[at] >= '0' && file[at] <= '9';
}

inline std::vector<ReferenceRecord> referenceRecords(const std::string& file) {
    std::vector<ReferenceRecord> records;
    std::size_t start = 0;
    while (start < file.size()) {
        const std::size_t first = file.find('\n', start);
        if (first == std::string::npos) {
            records.push_back({file.substr(start), file.size() - start, file.size() - start + 1});
            break;
        }
        std::size_t end = first;
        bool endsAtSecondLineFeed = false;
        if (!startsWithDigit(file, first + 1)) {
            const std::size_t second = file.find('\n', first + 1);
            if (second != std::string::npos) {
                end = second;
                endsAtSecondLineFeed = true;
            } else if (first + 1 < file.size()) {
                records.push_back({file.substr(start), file.size() - start, file.size() - start + 1});
                break;
            }
        }
        std::string text = file.substr(start, end - start);
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        const std::size_t span = end + 1 - start;
        records.push_back({std::move(text), span, endsAtSecondLineFeed ? span : span + 1});
        start = end + 1;
    }
    return records;
}

// The rows of the records that meet the criteria, leaving out those that a
// window of `window` bytes cannot show whole: the scan skips them.
inline std::vector<Row> referenceRows(const std::vector<ReferenceRecord>& records, const SearchCriteria& criteria,
                                      const TownTable& towns, std::size_t window) {
    std::vector<Row> rows;
    ResultRowBuilder builder(towns);
    for (const ReferenceRecord& record : records) {
        SubscriberRecord fields;
        if (record.window > window || !matchRecord(record.text, criteria, fields)) {
            continue;
        }
        splitRecord(record.text, fields);
        const ResultRow& composed = builder.compose(fields);
        Row row;
        for (std::size_t i = 0; i < composed.cells.size(); ++i) {
            row.cells[i] = std::string(composed.cells[i]);
        }
        row.hasStreet = composed.hasStreet;
        rows.push_back(std::move(row));
    }
    return rows;
}

// The smallest window that shows every record whole.
inline std::size_t smallestWindow(const std::vector<ReferenceRecord>& records) {
    std::size_t smallest = 1;
    for (const ReferenceRecord& record : records) {
        smallest = std::max(smallest, record.window);
    }
    return smallest;
}

}  // namespace quorvale::testing
