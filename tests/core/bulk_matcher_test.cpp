// The bulk matcher against the single search: on small awkward files (two-line
// records, 8-bit bytes, surnames in every case, phone numbers without or with
// several "-", CR LF and missing fields) and sets that share fields or repeat,
// through windows small and large, every set must find exactly the rows the
// single search finds for it alone, interleaved record by record in set order.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/ReferenceBulk.h"
#include "common/TempFile.h"
#include "scan/SubscriberScan.h"
#include "search/BulkMatcher.h"
#include "search/ColognePhonetics.h"

namespace quorvale {
namespace {

using testing::BulkCollector;
using testing::CollectingSink;
using testing::referenceRecords;
using testing::referenceSetRows;
using testing::Row;
using testing::SetRow;

using Slots = std::map<int, std::string>;
using namespace std::string_literals;

class GoOnHost : public ScanHost {
public:
    HostAnswer betweenBlocks(const ScanProgress&) override { return HostAnswer::goOn; }
};

const TownTable& bulkTowns() {
    static const std::unique_ptr<TownTable> towns = [] {
        auto table = std::make_unique<TownTable>();
        table->record(7)->name = "Oslo";
        table->record(7)->streets.append("Main Street");
        table->record(12)->name = "Bergen";
        table->record(12)->streets.append("Harbour");
        table->record(12)->streets.append("Quay");
        return table;
    }();
    return *towns;
}

struct BulkCase {
    const char* name;
    std::string subscribers;
    std::vector<Slots> sets;
    std::size_t expectedRows;  // how many rows the sets find together
};

void PrintTo(const BulkCase& c, std::ostream* out) { *out << c.name; }

// Beside the slots, the loose criteria a queries file takes.
constexpr int phoneDigitsKey = 100;  // the digits of a phone number
constexpr int firstNameKey = 101;    // a first name, A to Z folded
constexpr int soundsLikeKey = 102;   // a surname's sound, given as a name

std::vector<SearchCriteria> criteriaOf(const std::vector<Slots>& sets) {
    static const auto coder = std::make_shared<const PhoneticCoder>(*CodePage::named("windows-1252"));
    std::vector<SearchCriteria> all;
    for (const Slots& slots : sets) {
        SearchCriteria criteria;
        for (const auto& [slot, text] : slots) {
            LooseCriterion loose;
            loose.text = text;
            switch (slot) {
                case phoneDigitsKey:
                    loose.rule = LooseRule::samePhoneDigits;
                    loose.field = phoneField;
                    break;
                case firstNameKey:
                    loose.rule = LooseRule::givenNamesOrInitial;
                    loose.field = firstNameField;
                    break;
                case soundsLikeKey:
                    loose.rule = LooseRule::sameCologneCode;
                    loose.field = surnameField;
                    loose.coder = coder;
                    loose.key = coder->code(text);
                    break;
                default:
                    criteria.slots[static_cast<std::size_t>(slot)] = text;
                    continue;
            }
            criteria.addLoose(loose);
        }
        all.push_back(criteria);
    }
    return all;
}

const std::string twoLineRecords =
    "012-3456;12;0;;1;;1234AB;Berg;Anna;\n"
    "continued on a second line;\n"
    "012-3457;12;1;;2;;1234AB\n"
    ";Berg;second line holds the surname;\n"
    "\n"
    "012-3456;7;0;;3;;9999ZZ;Dahl;;\n"
    "012-3456;7;0;;3;;9999ZZ;Dahl;;";

const std::string eightBitBytes =
    "013-1;7;0;;;;5555XX;Caf\xE9;;\n"
    "013-2;7;0;;;;5555XX;CAF\xC9;;\n"
    "013-3;7;0;;;;5555XX;caf\xE9;;\n"
    "013-4;7;0;;;;5555\xD8X;\xC6sir\0x;;\n"s
    "013-5;7;0;;;;5555XX;Cafe;;\n";

const std::string surnameCases =
    "014-1;12;0;;;;1000AA;Smith;;\r\n"
    "014-2;12;0;;;;1000AA;SMITH;;\r\n"
    "014-3;12;1;;;;1000AA;smith;;\r\n"
    "014-4;12;1;;;;1000AA;Smith \r\n"
    "014-5;12;1;;;;1000AA;Smi[h;;\r\n"
    "014-6;12;1;;;;1000AA;sMiTh";

// The first record begins at the file's start, whatever its first byte.
const std::string oddPhones =
    "-45;7;0;;;;;Nilsen;;\n"
    "0123-45-67;7;0;;;;;Nilsen;;\n"
    "4567;7;0;;;;;Nilsen;;\n"
    "0123-;7;0;;;;;Nilsen;;\n"
    "0123-45;7\n"
    "0123-45\n";

// First names of several words, in any case, as views of the block and
// made; surnames after a prefix; a surname that no set names.
const std::string givenNameRuns =
    "015-1;7;0;;;;;Vries;Jan Anna Cornelis;de\n"
    "015-2;7;0;;;;;Vries;jan ANNA;\n"
    "015-3;7;0;;;;;Berg;Maria Maria;van den\n"
    "015-4;7;0;;;;;Jansen;Anna Cornelis;\n"
    "015-5;7;0;;;;;Vries;M.I.L.;\n"
    "015-6;7;0;;;;;Vries;Jan  Anna;\n"
    "015-7;7;0;;;;;Bakker;Pieter J.;de\n"
    "015-8;7;0;;;;;Berg;Ma\xEF"
    "a Anna;\n"
    "015-9;7;0;;;;;Smit;Anna Cornelis;";

std::vector<BulkCase> bulkCases() {
    return {
        {"two_line_records_sets_sharing_fields",
         twoLineRecords,
         {{{areaCodeSlot, "012"}},
          {{areaCodeSlot, "012"}, {numberSlot, "3456"}},
          {{numberSlot, "3456"}},
          {{surnameSlot, "berg"}},
          {{townSlot, "12"}, {streetSlot, "1"}},
          {{townSlot, "12"}},
          {{postalCodeSlot, "1234AB"}, {surnameSlot, "BERG"}},
          {{surnameSlot, "Dahl"}}},
         // sets 1 and 3 meet four records each, 2 three, 6 two, 8 two, 4 one, 5 one, 7 one
         4 + 3 + 4 + 1 + 1 + 2 + 1 + 2},
        {"eight_bit_bytes_keep_their_case",
         eightBitBytes,
         {{{surnameSlot, "caf\xE9"}},
          {{surnameSlot, "CAF\xC9"}},
          {{surnameSlot, "\xC6SIR\0x"s}},
          {{postalCodeSlot, "5555\xD8X"}},
          {{surnameSlot, "cafe"}}},
         2 + 1 + 1 + 1 + 1},
        {"surnames_in_every_case",
         surnameCases,
         {{{surnameSlot, "smith"}},
          {{surnameSlot, "SMITH"}, {townSlot, "12"}, {streetSlot, "1"}},
          {{surnameSlot, "smi[H"}},
          {{surnameSlot, "smi{h"}}},
         5 + 3 + 1 + 0},
        {"duplicate_sets_each_find_the_record",
         surnameCases,
         {{{numberSlot, "2"}}, {{numberSlot, "2"}}, {{areaCodeSlot, "014"}, {numberSlot, "2"}}, {{numberSlot, "2"}}},
         4},
        {"phones_without_or_with_several_dashes",
         oddPhones,
         {{{numberSlot, "45-67"}},
          {{numberSlot, "45"}},
          {{areaCodeSlot, "0123"}},
          {{numberSlot, ""}, {surnameSlot, "nilsen"}},
          {{townSlot, "7"}},
          {{numberSlot, "4567"}}},
         1 + 3 + 4 + 4 + 5 + 0},
        {"sets_that_find_nothing", oddPhones, {{{surnameSlot, "Nobody"}}, {{townSlot, "8"}}}, 0},
        {"phone_digits_wherever_the_record_splits",
         oddPhones,
         {{{phoneDigitsKey, "45"}},
          {{phoneDigitsKey, "012345"}},
          {{phoneDigitsKey, "0123"}},
          {{phoneDigitsKey, "01234567"}},
          {{phoneDigitsKey, "4567"}},
          {{phoneDigitsKey, "012345"}, {townSlot, "7"}}},
         // 45 and 4567 are local numbers: -45 and 0123-45 twice; 012345 0123-45 twice,
         // 0123-45;7 once, the dashless and the two-dash ones never
         3 + 2 + 1 + 0 + 0 + 1},
        {"first_name_runs_initials_and_prefix_surnames",
         givenNameRuns,
         {{{surnameSlot, "de Vries"}, {firstNameKey, "Anna Cornelis"}},
          {{surnameSlot, "Vries"}, {firstNameKey, "anna"}},
          {{surnameSlot, "Vries"}, {firstNameKey, "J"}},
          {{surnameSlot, "Vries"}, {firstNameKey, "I"}},
          {{surnameSlot, "van den Berg"}, {firstNameKey, "Maria Maria"}},
          {{surnameSlot, "Berg"}, {firstNameKey, "Maria"}},
          {{firstNameKey, "Anna Cornelis"}},
          {{surnameSlot, "Berg"}, {firstNameKey, "anna"}},
          {{surnameSlot, "Vries"}, {firstNameKey, "Jan Anna"}},
          {{surnameSlot, "de Vries"}, {firstNameKey, "J."}},
          {{surnameSlot, "Jansen"}, {firstNameKey, "Cornelis Anna"}},
          {{surnameSlot, "de Bakker"}, {firstNameKey, "p"}}},
         // "de Bakker" is named where "Bakker" is not; Smit by no set
         1 + 3 + 3 + 1 + 1 + 1 + 3 + 1 + 3 + 1 + 0 + 1},
        {"first_names_and_sounds",
         twoLineRecords + "\n012-9;7;0;;;;;Meyer;ANNA;\n013-9;7;0;;;;;Maier;anna;\n",
         {{{firstNameKey, "anna"}},
          {{soundsLikeKey, "Meier"}},
          {{soundsLikeKey, "Meier"}, {firstNameKey, "Anna"}},
          {{soundsLikeKey, "Barg"}},
          {{soundsLikeKey, "Dahl"}, {areaCodeSlot, "012"}},
          {{firstNameKey, "Ann"}}},
         3 + 2 + 2 + 2 + 2 + 0},
    };
}

class BulkAgreement : public ::testing::TestWithParam<BulkCase> {};

TEST_P(BulkAgreement, EverySetFindsWhatTheSingleSearchFindsForIt) {
    const BulkCase& c = GetParam();
    const std::vector<SearchCriteria> sets = criteriaOf(c.sets);
    CriteriaSetIndex index;
    for (const SearchCriteria& set : sets) {
        index.add(set);
    }
    ASSERT_EQ(index.setCount(), sets.size());
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", c.subscribers);
    const auto records = referenceRecords(c.subscribers);
    GoOnHost host;
    // Windows small and large; one range, and ranges split near every 23rd byte.
    for (const std::size_t window :
         {std::size_t{16}, std::size_t{40}, std::size_t{97}, LineBlockReader::defaultWindowSize}) {
        for (const bool split : {false, true}) {
            BulkCollector collector(index, bulkTowns());
            ParallelScanOptions options;
            options.threads = split ? 3 : 1;
            options.windowSize = window;
            for (std::uint64_t near = 23; split && near < c.subscribers.size(); near += 23) {
                options.splitNear.push_back(near);
            }
            const ParallelScanResult result = runParallelScan(
                path, collector, [](std::string_view) { return true; }, options);
            ASSERT_TRUE(result.opened);
            EXPECT_EQ(result.ranges > 1, split) << "window " << window;
            const std::vector<SetRow> expected = referenceSetRows(records, sets, bulkTowns(), window);
            EXPECT_EQ(collector.rows, expected) << "window " << window << (split ? ", split" : "");
            if (window == LineBlockReader::defaultWindowSize) {
                EXPECT_EQ(collector.rows.size(), c.expectedRows);
            }
            // Each set's rows are those of the single search for it alone.
            for (std::size_t set = 0; set < sets.size(); ++set) {
                CollectingSink single;
                ASSERT_TRUE(runScan(path, sets[set], bulkTowns(), single, host, window));
                std::vector<Row> ofSet;
                for (const SetRow& row : collector.rows) {
                    if (row.first == set + 1) {
                        ofSet.push_back(row.second);
                    }
                }
                EXPECT_EQ(ofSet, single.rows) << "window " << window << ", set " << set + 1;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, BulkAgreement, ::testing::ValuesIn(bulkCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A handler that only counts has the records found left as the look-ups cut
// them; each set still meets the records the reference finds for it.
TEST(BulkMatcher, AHandlerThatReadsNoFieldCountsTheSameSets) {
    class Counter : public BulkHandler {
    public:
        bool wantsFields() const override { return false; }
        void matched(const SubscriberRecord&, std::uint32_t setNumber) override { ++counts[setNumber]; }
        std::map<std::uint32_t, std::size_t> counts;
    };
    for (const BulkCase& c : bulkCases()) {
        const std::vector<SearchCriteria> sets = criteriaOf(c.sets);
        CriteriaSetIndex index;
        for (const SearchCriteria& set : sets) {
            index.add(set);
        }
        BulkMatcher matcher(index);
        Counter counter;
        EXPECT_EQ(matcher.examine(c.subscribers.data(), 0, c.subscribers.size(), true, counter), c.subscribers.size())
            << c.name;
        std::map<std::uint32_t, std::size_t> expected;
        for (const SetRow& row : referenceSetRows(referenceRecords(c.subscribers), sets, bulkTowns(),
                                                  LineBlockReader::defaultWindowSize)) {
            ++expected[static_cast<std::uint32_t>(row.first)];
        }
        EXPECT_EQ(counter.counts, expected) << c.name;
    }
}

TEST(CriteriaSetIndex, CostsTheSameLookUpsWhateverTheNumberOfSets) {
    // Ten thousand sets of one combination of criteria make one group: the
    // record is looked up once, and every set that shares its texts is found.
    CriteriaSetIndex index;
    for (int i = 0; i < 10000; ++i) {
        SearchCriteria set;
        // A char before the digits, not a literal: GCC 12 at -O3 sees an
        // overlapping copy in "0" + std::string (a false -Wrestrict).
        set.slots[areaCodeSlot] = '0' + std::to_string(10 + i % 90);
        set.slots[numberSlot] = std::to_string(100000 + i);
        index.add(set);
    }
    SearchCriteria repeated;
    repeated.slots[areaCodeSlot] = "055";
    repeated.slots[numberSlot] = "100045";
    index.add(repeated);
    EXPECT_EQ(index.setCount(), 10001u);
    EXPECT_EQ(index.fieldsNeeded(), 1);

    SubscriberRecord fields;
    std::vector<std::uint32_t> sets;
    CriteriaSetIndex::Scratch scratch;
    const std::string record = "055-100045;7;0";
    splitLeadingFields(record, index.fieldsNeeded(), fields);
    index.findSets(fields, record.data() + record.size(), sets, scratch);
    EXPECT_EQ(sets, (std::vector<std::uint32_t>{46, 10001}));
    const std::string other = "055-100046;7;0";
    splitLeadingFields(other, index.fieldsNeeded(), fields);
    index.findSets(fields, other.data() + other.size(), sets, scratch);
    EXPECT_TRUE(sets.empty());
}

TEST(CriteriaSetIndex, ReadsOnlyTheFieldsItsGroupsTest) {
    CriteriaSetIndex index;
    SearchCriteria town;
    town.slots[townSlot] = "7";
    index.add(town);
    EXPECT_EQ(index.fieldsNeeded(), 2);
    SearchCriteria surname;
    surname.slots[surnameSlot] = "berg";
    index.add(surname);
    EXPECT_EQ(index.fieldsNeeded(), 8) << "the prefix behind the surname is cut only when a set needs it";
}

}  // namespace
}  // namespace quorvale
