// The scan on arbitrary subscriber contents with criteria taken from them,
// through windows of every size from 1 byte up, so that block ends fall
// everywhere: the rows must be those of the plain rule applied record by
// record to the whole text at once, leaving out the records too long for the
// window, whichever way the blocks are examined. The same search on threads,
// the file split near offsets that the input chooses, must give the single
// pass's rows, count and skipped records.

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/ReferenceBulk.h"
#include "common/ReferenceScan.h"
#include "FuzzSupport.h"
#include "scan/ParallelScan.h"
#include "scan/SearchRanges.h"
#include "scan/SubscriberScan.h"
#include "search/NameText.h"

namespace {

using namespace quorvale;

const fuzz::InputFile inputFile("subscriber.txt");

const TownTable& fuzzTowns() {
    static const std::unique_ptr<TownTable> towns = [] {
        auto table = std::make_unique<TownTable>();
        for (int number = 0; number < 10; ++number) {
            table->record(number)->name = "Town " + std::to_string(number);
            for (int street = 0; street < number; ++street) {
                table->record(number)->streets.append("Street " + std::to_string(street));
            }
        }
        table->record(4999)->name = "Last";
        return table;
    }();
    return *towns;
}

// Progress as the host sees it, pass by pass.
class CheckingHost : public ScanHost {
public:
    HostAnswer betweenBlocks(const ScanProgress& progress) override {
        QUORVALE_FUZZ_CHECK(progress.percent >= lastPercent && progress.percent <= 100, "progress");
        lastPercent = progress.percent;
        ++passes;
        return HostAnswer::goOn;
    }
    int lastPercent = 0;
    int passes = 0;
};

// The criteria: the fields of one record of the text, those the mask picks,
// so that matches are common; a flag turns the surname to upper case and one
// lengthens the area code, which is compared with the area-code part in full.
QUORVALE_FUZZ_NO_COVERAGE SearchCriteria pickCriteria(const std::vector<testing::ReferenceRecord>& records,
                                                      unsigned mask, std::size_t pick, unsigned flags) {
    SearchCriteria criteria;
    if (records.empty()) {
        criteria.slots[areaCodeSlot] = "0";
        return criteria;
    }
    SubscriberRecord fields;
    splitRecord(records[pick % records.size()].text, fields);
    const std::string_view phone = fields.fields[phoneField];
    const std::size_t dash = phone.find('-');
    const auto take = [&](CriterionSlot slot, std::string_view text, unsigned bit) {
        if ((mask & bit) != 0) {
            criteria.slots[static_cast<std::size_t>(slot)] = std::string(text.substr(0, criterionLimit));
        }
    };
    take(areaCodeSlot, dash == std::string_view::npos ? phone : phone.substr(0, dash), 0x01);
    take(numberSlot, dash == std::string_view::npos ? std::string_view() : phone.substr(dash + 1), 0x02);
    take(townSlot, fields.fields[townField], 0x04);
    take(streetSlot, fields.fields[streetField], 0x08);
    take(postalCodeSlot, fields.fields[postalCodeField], 0x10);
    take(surnameSlot, fields.fields[surnameField], 0x20);
    take(houseNumberSlot, fields.fields[houseNumberField], 0x40);
    take(firstNameSlot, fields.fields[firstNameField], 0x80);
    std::string& surname = criteria.slots[surnameSlot];
    if ((flags & 0x04) != 0) {
        std::transform(surname.begin(), surname.end(), surname.begin(),
                       [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
    }
    // The texts as collectCriteria makes them for every search: the surname
    // plain, the postal code without blanks.
    std::string scratch;
    surname = std::string(plainName(surname, scratch));
    criteria.slots[postalCodeSlot] = postalCodeOf(criteria.slots[postalCodeSlot]);
    if ((flags & 0x08) != 0 && !criteria.slots[areaCodeSlot].empty()) {
        criteria.slots[areaCodeSlot] += '9';
    }
    return criteria;
}

QUORVALE_FUZZ_NO_COVERAGE void checkRows(const std::vector<testing::Row>& rows,
                                         const std::vector<testing::Row>& expected) {
    QUORVALE_FUZZ_CHECK(rows.size() == expected.size(),
                        std::to_string(rows.size()) + " rows, expected " + std::to_string(expected.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QUORVALE_FUZZ_CHECK(rows[i] == expected[i], "row " + std::to_string(i) + ": " + rows[i].cells[0] +
                                                        " expected " + expected[i].cells[0]);
    }
}

QUORVALE_FUZZ_NO_COVERAGE void checkSetRows(const std::vector<testing::SetRow>& rows,
                                            const std::vector<testing::SetRow>& expected) {
    QUORVALE_FUZZ_CHECK(rows.size() == expected.size(),
                        std::to_string(rows.size()) + " bulk rows, expected " + std::to_string(expected.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        QUORVALE_FUZZ_CHECK(rows[i] == expected[i],
                            "bulk row " + std::to_string(i) + ": set " + std::to_string(rows[i].first) + " " +
                                rows[i].second.cells[0] + " expected set " + std::to_string(expected[i].first) + " " +
                                expected[i].second.cells[0]);
    }
}

// Rows as text, one field separator and one row separator that the fuzz
// contents may hold too: the comparison is of the whole sequence, cells and
// row count checked on the single pass's side.
void appendRowText(std::string& out, const ResultRow& row) {
    for (const std::string_view cell : row.cells) {
        out += cell;
        out += '\x1f';
    }
    out += row.hasStreet ? "s\x1e" : "-\x1e";
}

class TextRangeSink : public RangeRowSink {
public:
    void appendRow(const ResultRow& row) override { appendRowText(out(), row); }
};

QUORVALE_FUZZ_NO_COVERAGE std::string rowsText(const std::vector<testing::Row>& rows) {
    std::string text;
    for (const testing::Row& row : rows) {
        ResultRow view;
        for (std::size_t i = 0; i < row.cells.size(); ++i) {
            view.cells[i] = row.cells[i];
        }
        view.hasStreet = row.hasStreet;
        appendRowText(text, view);
    }
    return text;
}

// Up to four split offsets and the thread count, from the header bytes and
// the last bytes of the input.
ParallelScanOptions splitOptions(const std::uint8_t* data, std::size_t size, std::size_t contentSize, unsigned flags,
                                 std::size_t window) {
    ParallelScanOptions options;
    options.windowSize = window;
    options.threads = 1 + ((flags >> 7) & 1) + 1;
    std::uint64_t choice = std::uint64_t{data[0]} << 8 | data[2];
    for (std::size_t i = 0; i < 6 && i + 4 < size; ++i) {
        choice = choice << 8 | data[size - 1 - i];
    }
    const unsigned count = 1 + ((flags >> 5) & 3);
    for (unsigned i = 0; i < count && contentSize > 0; ++i) {
        options.splitNear.push_back((choice >> (i * 13)) % (contentSize + 1));
    }
    return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    const std::size_t windowPick = data[0];
    const unsigned mask = data[1];
    const std::size_t recordPick = data[2];
    const unsigned flags = data[3];
    const std::string_view content(reinterpret_cast<const char*>(data) + 4, size - 4);

    const std::vector<testing::ReferenceRecord> records = testing::referenceRecords(std::string(content));
    const std::size_t smallest = testing::smallestWindow(records);
    // Half the inputs get a window that holds every record, the others one
    // that may be too small for some.
    const std::size_t window = (flags & 0x10) != 0 ? smallest + windowPick % 64 : 1 + windowPick % (smallest + 8);
    const ScanMethod methods[] = {ScanMethod::automatic, ScanMethod::literalFirst, ScanMethod::recordWalk};
    const ScanMethod method = methods[(flags & 0x03) % 3];
    const SearchCriteria criteria = pickCriteria(records, mask, recordPick, flags);

    const std::string& path = inputFile.write(content);
    testing::CollectingSink sink;
    CheckingHost host;
    SubscriberScan scan(criteria, fuzzTowns(), sink, window);
    scan.setMethod(method);
    QUORVALE_FUZZ_CHECK(scan.open(path), path);
    while (scan.runPass(host)) {
        QUORVALE_FUZZ_CHECK(host.passes <= 2 * static_cast<int>(content.size()) + 4, "the scan does not end");
    }
    QUORVALE_FUZZ_CHECK(scan.matchCount() == sink.rows.size(), "match count");
    QUORVALE_FUZZ_CHECK(scan.readError() == 0, "read error");
    QUORVALE_FUZZ_CHECK(content.empty() || host.lastPercent == 100, "progress ends short of 100");
    checkRows(sink.rows, testing::referenceRows(records, criteria, fuzzTowns(), window));

    SearchRangeWorkers workers(
        criteria, fuzzTowns(), [] { return std::make_unique<TextRangeSink>(); }, method);
    std::string written;
    const ParallelScanResult parallel = runParallelScan(
        path, workers,
        [&](std::string_view bytes) {
            written += bytes;
            return true;
        },
        splitOptions(data, size, content.size(), flags, window));
    QUORVALE_FUZZ_CHECK(parallel.opened && !parallel.changed && parallel.readError == 0, "parallel run");
    QUORVALE_FUZZ_CHECK(workers.matchCount() == scan.matchCount(), "parallel match count");
    QUORVALE_FUZZ_CHECK(parallel.skippedRecords == scan.skippedRecords(), "parallel skipped records");
    QUORVALE_FUZZ_CHECK(written == rowsText(sink.rows), "parallel rows");

    // The bulk matcher with these criteria, others of another record and the
    // first again: each set's rows, record by record in set order.
    const std::vector<SearchCriteria> sets = {
        criteria, pickCriteria(records, mask ^ 0x35, recordPick + 1, flags >> 2), criteria};
    CriteriaSetIndex index;
    for (const SearchCriteria& set : sets) {
        index.add(set);
    }
    testing::BulkCollector bulk(index, fuzzTowns());
    const ParallelScanResult bulkRun = runParallelScan(
        path, bulk, [](std::string_view) { return true; }, splitOptions(data, size, content.size(), flags, window));
    QUORVALE_FUZZ_CHECK(bulkRun.opened && bulkRun.readError == 0, "bulk run");
    checkSetRows(bulk.rows, testing::referenceSetRows(records, sets, fuzzTowns(), window));
    return 0;
}
