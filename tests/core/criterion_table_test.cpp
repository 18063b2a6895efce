// Every row of the criterion table reaches the matcher: for each row and each
// record, the record's own value finds that record alone and a value that no
// record holds finds none, through the paths of quorvale-find (the texts by
// row, the criteria, the scan): the program's options, the single search's
// functions, and a queries file's set in the bulk index. Rows made for the
// test show that a new slot row or loose row needs nothing but its row.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/CodePage.h"
#include "common/DataDirectory.h"
#include "common/ReferenceBulk.h"
#include "common/ScanHelpers.h"
#include "find/CriteriaSetFile.h"
#include "find/CriterionInput.h"
#include "RunProgram.h"
#include "search/CriterionTable.h"

namespace quorvale {
namespace {

using testing::CollectingSink;
using testing::Row;

// No field of a record equals the same field of another.
constexpr std::string_view subscribers =
    "020-1234567;7;0;;12;h1;1000AA;Jansen;Anna;Maria\n"
    "030-7654321;12;1;;34;h2;2000BB;Pietersen;Karel;Jan\n"
    "040-5550000;4999;2;;56;h3;3000CC;Visser;Emma;Sofie\n";

const CodePage& windows1252() {
    static const CodePage codePage = *CodePage::named("windows-1252");
    return codePage;
}

std::vector<SubscriberRecord> splitRecords(const std::vector<testing::ReferenceRecord>& records) {
    std::vector<SubscriberRecord> split(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        splitRecord(records[i].text, split[i]);
    }
    return split;
}

// What the record holds for the row, written as a person gives it.
std::string recordValue(const CriterionRow& row, const SubscriberRecord& record) {
    const std::string_view phone = record.fields[phoneField];
    const std::size_t dash = phone.find('-');
    if (row.target.fillsSlot) {
        switch (row.target.slot) {
            case areaCodeSlot:
                return std::string(phone.substr(0, dash));
            case numberSlot:
                return std::string(phone.substr(dash + 1));
            default:  // slot i is compared with field i
                return std::string(record.fields[static_cast<std::size_t>(row.target.slot)]);
        }
    }
    if (row.value == CriterionValue::phoneNumber) {
        return std::string(phone.substr(0, dash)) + std::string(phone.substr(dash + 1));
    }
    return std::string(record.fields[static_cast<std::size_t>(row.target.field)]);
}

// A value of that kind that no record of `subscribers` holds.
std::string absentValue(CriterionValue value) {
    switch (value) {
        case CriterionValue::text:
            return "Qxq";
        case CriterionValue::townNumber:
            return "100";
        case CriterionValue::streetIndex:
            return "99";
        case CriterionValue::pattern:
            return "Qx*";
        case CriterionValue::nearName:
            return "Qxqxqx";
        case CriterionValue::phoneticName:
            return "Lammerding";
        case CriterionValue::phoneNumber:
            return "0999999";
    }
    return {};
}

// The texts of one search by row of `rows`: `value` for `row`, and a street's
// town, that of `record`.
std::vector<std::optional<std::string>> textsFor(std::span<const CriterionRow> rows, std::size_t row,
                                                 std::string value, const SubscriberRecord& record) {
    std::vector<std::optional<std::string>> texts(rows.size());
    texts[row] = std::move(value);
    if (rows[row].value == CriterionValue::streetIndex) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].value == CriterionValue::townNumber) {
                texts[i] = recordValue(rows[i], record);
            }
        }
    }
    return texts;
}

// The single search's way: the texts encoded, the loose criteria, the town
// and street, collectCriteria, then the scan.
std::vector<Row> singleSearchRows(std::span<const CriterionRow> rows,
                                  const std::vector<std::optional<std::string>>& texts, const std::string& path) {
    std::vector<std::optional<std::string>> encoded(rows.size());
    SearchCriteria criteria;
    EXPECT_EQ(encodeCriterionTexts(rows, texts, windows1252(), "--", encoded), std::nullopt);
    EXPECT_EQ(addLooseCriteria(rows, texts, {}, windows1252(), "--", criteria), std::nullopt);
    EXPECT_EQ(takeTownAndStreet(rows, texts, "--", encoded), std::nullopt);
    const bool slotsFilled = collectCriteria(rows, encoded, criteria);
    EXPECT_TRUE(slotsFilled || !criteria.loose.empty()) << "no criterion";
    CollectingSink sink;
    testing::GoOnHost host;
    SubscriberScan scan(criteria, testing::testTowns(), sink);
    EXPECT_TRUE(scan.open(path));
    while (scan.runPass(host)) {
    }
    return sink.rows;
}

// The queries file's way: a file of one set, its set in the bulk index, the
// parallel scan.
std::vector<Row> queriesRows(const std::vector<std::optional<std::string>>& texts, const std::string& path) {
    std::string header;
    std::string line;
    for (std::size_t i = 0; i < criterionCount; ++i) {
        if (texts[i]) {
            header += (header.empty() ? "" : "\t") + columnName(criterionTable[i]);
            line += (line.empty() ? "" : "\t") + *texts[i];
        }
    }
    const CriteriaSetParse parse = parseCriteriaSets(header + "\n" + line + "\n", windows1252());
    EXPECT_FALSE(parse.fault) << parse.fault->message;
    CriteriaSetIndex index;
    for (const SearchCriteria& set : parse.sets) {
        index.add(set);
    }
    testing::BulkCollector collector(index, testing::testTowns());
    const ParallelScanResult result = runParallelScan(path, collector, [](std::string_view) { return true; }, {});
    EXPECT_TRUE(result.opened);
    std::vector<Row> rows;
    for (const testing::SetRow& found : collector.rows) {
        rows.push_back(found.second);
    }
    return rows;
}

class CriterionTableTest : public ::testing::Test {
protected:
    const testing::DataDirectory directory_{{"", "", subscribers}};
    const std::vector<testing::ReferenceRecord> records_ = testing::referenceRecords(std::string(subscribers));
    const std::vector<SubscriberRecord> split_ = splitRecords(records_);
    const std::vector<Row> everyRow_ =
        testing::referenceRows(records_, SearchCriteria{}, testing::testTowns(), LineBlockReader::defaultWindowSize);

    // Each record's value for row `row` finds that record, a value no record
    // holds finds none: `search` turns the texts into rows.
    template <typename Search>
    void expectEveryRowReachesTheMatcher(std::span<const CriterionRow> rows, std::size_t row, Search search) {
        SCOPED_TRACE("row " + std::string(rows[row].name));
        ASSERT_EQ(split_.size(), everyRow_.size());
        for (std::size_t record = 0; record < split_.size(); ++record) {
            const std::string value = recordValue(rows[row], split_[record]);
            EXPECT_EQ(search(textsFor(rows, row, value, split_[record])), std::vector<Row>{everyRow_[record]})
                << "the value " << value << " of record " << record;
        }
        const std::string absent = absentValue(rows[row].value);
        EXPECT_EQ(search(textsFor(rows, row, absent, split_.front())), std::vector<Row>{}) << "the value " << absent;
    }
};

TEST_F(CriterionTableTest, EveryRowReachesTheMatcherOfTheSingleSearch) {
    for (std::size_t row = 0; row < criterionCount; ++row) {
        expectEveryRowReachesTheMatcher(criterionTable, row, [&](const auto& texts) {
            return singleSearchRows(criterionTable, texts, directory_.subscriberPath);
        });
    }
}

TEST_F(CriterionTableTest, EveryRowAQueriesFileTakesReachesTheBulkIndex) {
    for (std::size_t row = 0; row < criterionCount; ++row) {
        if (criterionTable[row].inQueriesFile) {
            expectEveryRowReachesTheMatcher(criterionTable, row, [&](const auto& texts) {
                return queriesRows(texts, directory_.subscriberPath);
            });
        }
    }
}

// The rows of quorvale-find --count with the texts as its options.
std::vector<Row> programRows(const testing::DataDirectory& directory, const std::vector<Row>& everyRow,
                             const std::vector<std::optional<std::string>>& texts) {
    std::vector<std::string> arguments{"--format", "tsv"};
    for (std::size_t i = 0; i < criterionCount; ++i) {
        if (texts[i]) {
            arguments.insert(arguments.end(), {"--" + std::string(criterionTable[i].name), *texts[i]});
        }
    }
    const testing::Outcome outcome = testing::runProgram(QUORVALE_FIND_EXE, directory.withConfig(arguments));
    EXPECT_EQ(outcome.err, "");
    // One line per row: the line's phone cell names its record.
    std::vector<Row> rows;
    std::size_t line = outcome.out.find('\n');  // behind the header
    while (line != std::string::npos && line + 1 < outcome.out.size()) {
        const std::size_t next = outcome.out.find('\n', line + 1);
        const std::string phone = outcome.out.substr(line + 1, outcome.out.find('\t', line + 1) - line - 1);
        for (const Row& row : everyRow) {
            if (row.cells[phoneCell] == phone) {
                rows.push_back(row);
            }
        }
        line = next;
    }
    EXPECT_EQ(outcome.exitCode, rows.empty() ? 1 : 0);
    return rows;
}

TEST_F(CriterionTableTest, EveryRowReachesTheMatcherAsAnOptionOfTheProgram) {
    for (std::size_t row = 0; row < criterionCount; ++row) {
        expectEveryRowReachesTheMatcher(criterionTable, row,
                                        [&](const auto& texts) { return programRows(directory_, everyRow_, texts); });
    }
}

// The table with a slot row and a loose row of its own behind it.
std::array<CriterionRow, criterionCount + 2> extendedTable() {
    std::array<CriterionRow, criterionCount + 2> rows{};
    std::copy(criterionTable.begin(), criterionTable.end(), rows.begin());
    rows[criterionCount] = {"house-number", "NUMBER",      CriterionValue::text, slotTarget(houseNumberSlot),
                            true,           "house number"};
    rows[criterionCount + 1] = {"second-name",
                                "NAME",
                                CriterionValue::text,
                                fieldTarget(secondNameField, LooseRule::givenNamesOrInitial),
                                false,
                                "second name, case ignored"};
    return rows;
}

TEST_F(CriterionTableTest, ANewRowReachesTheMatcherByItselfAlone) {
    const auto rows = extendedTable();
    for (std::size_t row = criterionCount; row < rows.size(); ++row) {
        expectEveryRowReachesTheMatcher(
            rows, row, [&](const auto& texts) { return singleSearchRows(rows, texts, directory_.subscriberPath); });
    }
}

// A slot holds at most criterionLimit bytes, made as the criterion compares
// them: a cut that falls behind a blank leaves none at the end (the text
// written back to a queries file reads as the same set).
TEST(CollectCriteria, ACutValueHasNoBlankAtItsEnd) {
    struct Case {
        const char* name;
        const char* row;
        std::string text;
        std::string slot;
    };
    const std::string words = std::string(criterionLimit - 1, 'a') + " bc";
    for (const Case& c : std::vector<Case>{
             {"surname cut behind its blank", "surname", words, std::string(criterionLimit - 1, 'a')},
             {"postal code cut", "postal", std::string(criterionLimit + 9, 'B'), std::string(criterionLimit, 'B')},
             {"number cut", "number", std::string(criterionLimit + 1, '7'), std::string(criterionLimit, '7')},
         }) {
        CriterionTexts texts;
        texts[*criterionNamed(c.row)] = c.text;
        SearchCriteria criteria;
        ASSERT_TRUE(collectCriteria(texts, criteria)) << c.name;
        const CriterionSlot slot = criterionTable[*criterionNamed(c.row)].target.slot;
        EXPECT_EQ(criteria.slots[static_cast<std::size_t>(slot)], c.slot) << c.name;
    }
}

}  // namespace
}  // namespace quorvale
