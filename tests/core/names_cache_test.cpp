// The directory's names: the search for many names at once against its
// definition, the names counted from a file, and the list kept in the cache
// folder: read back as written, never used once the file or the list
// changed, written whole when two writers race.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/NamedCriteria.h"
#include "common/ReferenceScan.h"
#include "common/TempFile.h"
#include "directory/LineBlockReader.h"
#include "scan/NamesCache.h"
#include "search/NameCounts.h"
#include "search/NameSearch.h"
#include "search/RareByteSearch.h"
#include "search/SubscriberRecord.h"

namespace quorvale {
namespace {

// The file's bytes replaced in place: the same inode.
bool overwrite(const std::string& path, const std::string& bytes) {
    return testing::writeSparseFile(path, static_cast<std::int64_t>(bytes.size()), {{0, bytes}});
}

// Where a field begins with one of the names, by the definition: a ";",
// then the name, then a ";", CR, LF or the end of the text.
std::vector<std::size_t> namePlaces(std::string_view text, std::size_t from, std::size_t to,
                                    const std::vector<std::string>& names) {
    std::vector<std::size_t> places;
    for (std::size_t at = from; at < to; ++at) {
        if (text[at] != ';') {
            continue;
        }
        for (const std::string& name : names) {
            const std::string key = name.substr(0, name.find_first_of("\r\n"));
            const std::size_t end = at + 1 + key.size();
            if (text.substr(at + 1, key.size()) == key &&
                (end == text.size() || text[end] == ';' || text[end] == '\r' || text[end] == '\n')) {
                places.push_back(at);
                break;
            }
        }
    }
    return places;
}

struct NameSearchCase {
    const char* name;
    std::vector<std::string> names;
};

void PrintTo(const NameSearchCase& c, std::ostream* out) { *out << c.name; }

class NameSearchTest : public ::testing::TestWithParam<NameSearchCase> {};

// Random texts of the names' bytes, fields and line ends, searched whole and
// in every piece, up to their end, by both instruction sets.
// The third way, as the scan takes it when the names share rare bytes: the
// places the filter of their shared bytes passes, looked up.
TEST_P(NameSearchTest, FindsEveryFieldThatIsOneOfTheNames) {
    const NameSearchCase& c = GetParam();
    const NameSearch search(c.names);
    const bool sharePlaces =
        !c.names.empty() && std::none_of(c.names.begin(), c.names.end(), [](const std::string& name) {
            return name.empty() || name[0] == '\r' || name[0] == '\n';
        });
    std::mt19937 random(7);
    const std::vector<std::string> pieces{";", ";", "\n", "\r\n", "a", "b", "\xFC", "ab", ";;"};
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int parts = static_cast<int>(random() % 60);
        for (int i = 0; i < parts; ++i) {
            text += random() % 3 == 0 && !c.names.empty() ? ";" + c.names[random() % c.names.size()]
                                                          : pieces[random() % pieces.size()];
        }
        std::array<std::uint64_t, 256> counts{};
        for (const char byte : text) {
            ++counts[static_cast<unsigned char>(byte)];
        }
        const RareByteFilter filter = search.filterFor(counts);
        EXPECT_EQ(filter.count >= 2, sharePlaces);
        for (std::size_t from = 0; from <= text.size(); from += 1 + text.size() / 5) {
            const std::size_t to = std::min(text.size(), from + rareByteSpan);
            const std::vector<std::size_t> expected = namePlaces(text, from, to, c.names);
            if (filter.count >= 2) {
                std::array<std::uint16_t, rareByteSpan> candidates{};
                const std::size_t count = findRareBytes(reinterpret_cast<const unsigned char*>(text.data()), from, to,
                                                        text.size(), filter, candidates.data());
                std::vector<std::size_t> filtered;
                for (std::size_t i = 0; i < count; ++i) {
                    if (search.holdsFieldAt(text.data(), from + candidates[i], text.size())) {
                        filtered.push_back(from + candidates[i]);
                    }
                }
                EXPECT_EQ(filtered, expected) << "from " << from << " of " << ::testing::PrintToString(text);
            }
            std::vector<std::size_t> portable;
            search.findPortable(text.data(), from, to, text.size(), portable);
            EXPECT_EQ(portable, expected) << "from " << from << " of " << ::testing::PrintToString(text);
            if (avx2Available()) {
                std::vector<std::size_t> avx2;
                search.findAvx2(text.data(), from, to, text.size(), avx2);
                EXPECT_EQ(avx2, expected) << "from " << from << " of " << ::testing::PrintToString(text);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameSearchTest,
    ::testing::Values(NameSearchCase{"one", {"ab"}}, NameSearchCase{"one_byte", {"a"}},
                      NameSearchCase{"empty_field", {""}},
                      NameSearchCase{"eight_bit",
                                     {"\xFC"
                                      "b",
                                      "b\xFC"}},
                      NameSearchCase{"sharing_their_start", {"ab", "abab", "aba", "abb"}},
                      NameSearchCase{"spellings_of_one_name", {"Jansen", "Hansen", "Jensen", "Janssen", "Janzen"}},
                      NameSearchCase{"either_case", {"ab", "AB", "aB", "Ab"}},
                      NameSearchCase{"shortest_of_one_byte", {"ba", "b", "bab"}},
                      NameSearchCase{"over_two_lines", {"ab\nba"}}, NameSearchCase{"with_a_cr", {"ba\r"}},
                      NameSearchCase{"many",
                                     [] {
                                         std::vector<std::string> names;
                                         for (int i = 0; i < 300; ++i) {
                                             names.push_back(std::to_string(i * 7919) + "b");
                                         }
                                         names.push_back("ba");
                                         return names;
                                     }()},
                      NameSearchCase{"none", {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Whether a field, as a whole, is one of the names that decide their
// criterion alone: a name that is no decisive one, a field that merely
// begins with one, a name cut at a line end decide nothing.
TEST(NameSearch, ADecisiveNameDecidesItsWholeFieldAlone) {
    const NameSearch search({"Jansen", "Janssen", "Berg", "Smit\r", "Mol\nsen"},
                            {"Jansen", "Berg", "Smit\r", "Mol\nsen", "Kok"});
    EXPECT_TRUE(search.anyDecisive());
    const struct {
        const char* field;
        bool decides;
    } cases[] = {
        {"Jansen", true}, {"Berg", true},      {"Janssen", false}, {"Jansen ", false},
        {"Janse", false}, {"jansen", false},   {"Smit", false},    {"Smit\r", false},
        {"Mol", false},   {"Mol\nsen", false}, {"Kok", false},     {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search.decides(c.field), c.decides) << c.field;
    }
    const NameSearch undecided({"Jansen"});
    EXPECT_FALSE(undecided.anyDecisive());
    EXPECT_FALSE(undecided.decides("Jansen"));
}

// Records of several lines, blanks in names, a CR LF, a prefix of blanks only,
// a record without a first name, a surname repeated.
const std::string namesFile =
    "010-1;7;0;;1;;1000AA;Jansen;Anna;de\n"
    "010-2;7;0;;2;;1000AA;Jansen;Anna;\r\n"
    "010-3;7;0;;3;;1000AA; Berg ;Wilhelmina\n"
    "Anna;van  den\n"
    "010-4;7;0;;4;;1000AA;Jansen;Piet;  \n"
    "010-5;7;0;;5;;1000AA;Smit\r\n"
    "010-6;7;0;;6;;1000AA;M\xFCller;J.;de";

// The names of a file by the definition: every record's fields as the
// record test cuts them.
DirectoryNames referenceNames(const std::string& file) {
    std::map<std::string, std::uint64_t> surnames;
    std::map<std::pair<std::string, std::string>, std::uint64_t> prefixed;
    std::map<std::string, std::uint64_t> firstNames;
    DirectoryNames names;
    for (const testing::ReferenceRecord& record : testing::referenceRecords(file)) {
        SubscriberRecord fields;
        splitRecord(record.text, fields);
        const auto& f = fields.fields;
        ++names.recordCount;
        ++surnames[std::string(f[surnameField])];
        ++firstNames[std::string(f[firstNameField])];
        if (f[prefixField].find_first_not_of(" \t\r\n") != std::string_view::npos) {
            ++prefixed[{std::string(f[prefixField]), std::string(f[surnameField])}];
        }
    }
    for (const auto& [text, count] : surnames) {
        names.surnames.push_back({text, count});
    }
    for (const auto& [pair, count] : prefixed) {
        names.prefixedNames.push_back({pair.first, pair.second, count});
    }
    for (const auto& [text, count] : firstNames) {
        names.firstNames.push_back({text, count});
    }
    return names;
}

// The names that visitors on threads of their own were given, joined and sorted.
DirectoryNames joinedShares(const std::vector<DirectoryNames>& shares) {
    DirectoryNames joined = shares.front();
    for (std::size_t i = 1; i < shares.size(); ++i) {
        EXPECT_EQ(shares[i].recordCount, joined.recordCount);
        joined.surnames.insert(joined.surnames.end(), shares[i].surnames.begin(), shares[i].surnames.end());
        joined.prefixedNames.insert(joined.prefixedNames.end(), shares[i].prefixedNames.begin(),
                                    shares[i].prefixedNames.end());
        joined.firstNames.insert(joined.firstNames.end(), shares[i].firstNames.begin(), shares[i].firstNames.end());
    }
    joined.sort();
    return joined;
}

std::vector<NameVisitor*> visitorsOf(std::vector<DirectoryNames>& shares) {
    std::vector<NameVisitor*> visitors;
    for (DirectoryNames& share : shares) {
        visitors.push_back(&share);
    }
    return visitors;
}

// The names a scan of the file at `path` counts, sorted, as one visitor
// and as `visitors` on threads of their own are given them.
DirectoryNames collectedNames(const std::string& path, const ParallelScanOptions& options, std::size_t visitors = 3) {
    NameCollector collector;
    EXPECT_TRUE(collectFileNames(path, options, collector).opened);
    DirectoryNames names;
    collector.visit(names);
    names.sort();
    std::vector<DirectoryNames> shares(visitors);
    collector.visit(visitorsOf(shares));
    EXPECT_EQ(joinedShares(shares), names) << "shared among " << visitors;
    return names;
}

TEST(DirectoryNames, AreEveryRecordsNamesAsTheRecordTestCutsThem) {
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", namesFile);
    const DirectoryNames expected = referenceNames(namesFile);
    EXPECT_EQ(expected.recordCount, 6u);
    EXPECT_EQ(testing::namesOfFile(path), expected);
    for (const unsigned threads : {2u, 5u}) {
        ParallelScanOptions options;
        options.threads = threads;
        for (std::uint64_t near = 9; near < namesFile.size(); near += 9) {
            options.splitNear.push_back(near);
        }
        EXPECT_EQ(collectedNames(path, options, threads + 1), expected) << threads << " threads";
    }
}

// A file of more distinct names than the small tables in front of the
// counts hold, most records carrying a few of them, some names longer than
// those tables keep and some alike in their first sixteen bytes: counted
// as the record test cuts them, on one thread and on several.
TEST(DirectoryNames, CountsAFileOfMoreNamesThanTheFrontTablesHold) {
    std::mt19937 random(11);
    const auto skewed = [&](std::size_t distinct) {
        return static_cast<std::size_t>(random() % (1 + random() % distinct));
    };
    const std::vector<std::string> prefixes = {"", "", "", "de", "van den", "  ", "ter"};
    std::string file;
    for (int record = 0; record < 90000; ++record) {
        const std::size_t surname = skewed(80000);
        const std::size_t firstName = skewed(80000);
        file += "010-" + std::to_string(record) + ";7;0;;1;;1000AA;" +
                (surname % 4 == 0 ? "Vloedlier-Molgeling-" : "S") + std::to_string(surname) + ";" +
                (firstName % 5 == 0 ? "Wilhelmina Johanna Maria " : "F") + std::to_string(firstName) + ";" +
                prefixes[random() % prefixes.size()] + "\n";
    }
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", file);
    const DirectoryNames expected = referenceNames(file);
    // More than the front tables hold, of 16,384 entries at most.
    EXPECT_GT(expected.surnames.size(), 20000u);
    EXPECT_GT(expected.firstNames.size(), 20000u);
    for (const unsigned threads : {1u, 4u}) {
        ParallelScanOptions options;
        options.threads = threads;
        if (threads > 1) {
            options.splitNear = {file.size() / 5, file.size() / 2, file.size() * 4 / 5};
        }
        EXPECT_EQ(collectedNames(path, options), expected) << threads << " threads";
    }
}

// Surnames whose hashes put them all in one of the collector's shards.
std::vector<std::string> surnamesOfOneShard(std::size_t count) {
    std::vector<std::string> names;
    for (std::size_t i = 0; names.size() < count; ++i) {
        std::string name = (i % 3 == 0 ? "Vloedlier-Molgeling-van-Oosterhout-" : "S") + std::to_string(i);
        if (NameCountFront::nameHash(name) >> (64 - NameShards::shardBits) == 9) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::string recordsOf(const std::vector<std::string>& surnames, const std::vector<std::string>& firstNames,
                      std::size_t records) {
    std::string file;
    for (std::size_t i = 0; i < records; ++i) {
        file += "010-" + std::to_string(i) + ";7;0;;1;;1000AA;" + surnames[i * 7 % surnames.size()] + ";" +
                firstNames[i % firstNames.size()] + (i % 4 == 0 ? ";van der\n" : ";\n");
    }
    return file;
}

struct NamesFileCase {
    const char* name;
    std::string file;
};

void PrintTo(const NamesFileCase& c, std::ostream* out) { *out << c.name; }

class DirectoryNamesFiles : public ::testing::TestWithParam<NamesFileCase> {};

// Counted as the record test cuts them on one thread and on several, the
// file split anywhere, some threads given no record at all.
TEST_P(DirectoryNamesFiles, AreCountedAsTheRecordTestCutsThem) {
    const NamesFileCase& c = GetParam();
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", c.file);
    const DirectoryNames expected = referenceNames(c.file);
    for (const unsigned threads : {1u, 3u, 8u}) {
        ParallelScanOptions options;
        options.threads = threads;
        if (threads > 1) {
            options.splitNear = {c.file.size() / 3, c.file.size() / 2};
        }
        EXPECT_EQ(collectedNames(path, options), expected) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DirectoryNamesFiles,
    ::testing::Values(
        // One shard far fuller than the others, its names long and short.
        NamesFileCase{"one_shard", recordsOf(surnamesOfOneShard(3000), {"Anna", "Piet", ""}, 20000)},
        // Names alike in their first bytes, about the length the small
        // tables keep, with NUL bytes, and far longer than they keep.
        NamesFileCase{
            "alike_names",
            recordsOf({"Jansen", "Jansen-", "Jansen ", std::string("Jan\0sen", 7), std::string("Jansen\0", 7),
                       std::string(23, 'j'), std::string(24, 'j'), std::string(22, 'j') + "\0",
                       std::string(300, '\xFC'), std::string(299, '\xFC') + "u", ""},
                      {std::string(16, 'a'), std::string(16, 'a') + "b", std::string("\0", 1), "a"}, 500)},
        NamesFileCase{"one_record", "010-1;7;0;;1;;1000AA;Jansen;Anna;de\n"}, NamesFileCase{"empty", ""}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The list in a cache folder of the test's own.
class NamesCacheTest : public ::testing::Test {
protected:
    NamesCacheTest() : names(std::make_unique<NameCollector>()) {
        EXPECT_TRUE(collectFileNames(path, {}, *names).opened);
    }

    // The list as `readers` visitors read it on threads of their own, their shares joined.
    std::optional<DirectoryNames> readBack(const FileIdentity& identity,
                                           std::uint64_t window = LineBlockReader::defaultWindowSize,
                                           std::size_t readers = 1) const {
        std::vector<DirectoryNames> shares(readers);
        if (!readNamesCache(cachePath, identity, window, visitorsOf(shares))) {
            return std::nullopt;
        }
        return joinedShares(shares);
    }
    bool write(const NamesCacheWriting& writing = {}) const {
        return writeNamesCache(cachePath, *identityOf(path), LineBlockReader::defaultWindowSize, *names, 1, writing);
    }

    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", namesFile);
    const std::string cachePath = namesCachePath(dir.file("cache/quorvale"), path);
    std::unique_ptr<NameCollector> names;
};

TEST_F(NamesCacheTest, IsReadBackAsWrittenBesideItsPlace) {
    ASSERT_TRUE(write());
    EXPECT_EQ(readBack(*identityOf(path)), referenceNames(namesFile));
    EXPECT_EQ(readBack(*identityOf(path), LineBlockReader::defaultWindowSize, 3), referenceNames(namesFile));
    // Nothing but the list is left in its folder.
    EXPECT_EQ(testing::namesIn(dir.file("cache/quorvale")),
              std::vector<std::string>{std::filesystem::path(cachePath).filename().string()});
    // One subscriber file, one list, wherever it is named from.
    EXPECT_EQ(namesCachePath(dir.file("cache/quorvale"), dir.file("./subscriber.txt")), cachePath);
    EXPECT_NE(namesCachePath(dir.file("cache/quorvale"), dir.write("other.txt", namesFile)), cachePath);
}

TEST_F(NamesCacheTest, MadeWithASmallerWindowIsNotUsedForALargerOne) {
    ASSERT_TRUE(writeNamesCache(cachePath, *identityOf(path), 100, *names));
    EXPECT_TRUE(readBack(*identityOf(path), 100));
    EXPECT_TRUE(readBack(*identityOf(path), 99));
    EXPECT_FALSE(readBack(*identityOf(path), 101));
}

TEST_F(NamesCacheTest, CutShortFlippedInAByteOrOfAnotherVersionIsNotUsed) {
    ASSERT_TRUE(write());
    const std::string whole = testing::contentsOf(cachePath);
    const FileIdentity identity = *identityOf(path);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        std::filesystem::resize_file(cachePath, size);
        EXPECT_FALSE(readBack(identity)) << "cut to " << size << " of " << whole.size();
        EXPECT_FALSE(readBack(identity, LineBlockReader::defaultWindowSize, 3))
            << "cut to " << size << ", on threads";
        ASSERT_TRUE(overwrite(cachePath, whole));
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string flipped = whole;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
        ASSERT_TRUE(overwrite(cachePath, flipped));
        EXPECT_FALSE(readBack(identity)) << "byte " << at << " flipped";
        // On threads the hash is checked beside the reading.
        EXPECT_FALSE(readBack(identity, LineBlockReader::defaultWindowSize, 3)) << "byte " << at << ", on threads";
    }
    for (const std::uint32_t version : {namesCacheVersion - 1, namesCacheVersion + 1}) {
        NamesCacheWriting writing;
        writing.version = version;
        ASSERT_TRUE(write(writing));
        EXPECT_FALSE(readBack(identity)) << "version " << version;
        EXPECT_FALSE(readBack(identity, LineBlockReader::defaultWindowSize, 3)) << "version " << version;
    }
    ASSERT_TRUE(write());
    EXPECT_TRUE(readBack(identity));
    EXPECT_TRUE(readBack(identity, LineBlockReader::defaultWindowSize, 3));
}

// A list in memory that wants some parts of a list alone.
struct PartsRead : DirectoryNames {
    explicit PartsRead(NameParts parts) : wanted(parts) {}
    bool wantsSurnames() const override { return (wanted & surnamePart) != 0; }
    bool wantsFirstNames() const override { return (wanted & firstNamePart) != 0; }
    NameParts wanted;
};

// The list as `readers` visitors that want `wanted` read it, their shares
// joined; `held` as the reading gives it.
std::optional<DirectoryNames> readParts(const std::string& cachePath, const FileIdentity& identity, NameParts wanted,
                                        std::size_t readers, NameParts* held = nullptr) {
    std::vector<PartsRead> shares(readers, PartsRead(wanted));
    std::vector<NameVisitor*> visitors;
    for (PartsRead& share : shares) {
        visitors.push_back(&share);
    }
    if (!readNamesCache(cachePath, identity, LineBlockReader::defaultWindowSize, visitors, held)) {
        return std::nullopt;
    }
    return joinedShares(std::vector<DirectoryNames>(shares.begin(), shares.end()));
}

// Written on several threads in pieces of a few entries, so that a list of
// the small file has more pieces than some readers and fewer than others:
// each way read back as written, by one reader and by readers on threads.
TEST_F(NamesCacheTest, InPiecesOfAnySizeFromAnyWritersIsReadBackByAnyReaders) {
    const FileIdentity identity = *identityOf(path);
    const DirectoryNames reference = referenceNames(namesFile);
    std::set<std::pair<bool, bool>> seen;  // more pieces than readers, fewer
    for (const unsigned writers : {1u, 2u, 5u}) {
        for (const std::size_t entries : {std::size_t{1}, std::size_t{2}, entriesAPiece}) {
            std::size_t pieces = 0;
            NamesCacheWriting writing;
            writing.entriesAPiece = entries;
            writing.changePieces = [&](PieceTable& table) { pieces = table.pieces(); };
            ASSERT_TRUE(
                writeNamesCache(cachePath, identity, LineBlockReader::defaultWindowSize, *names, writers, writing));
            for (const std::size_t readers : {1u, 2u, 3u, 8u}) {
                EXPECT_EQ(readBack(identity, LineBlockReader::defaultWindowSize, readers), reference)
                    << writers << " writers, " << entries << " entries a piece, " << readers << " readers";
                seen.insert({pieces > readers, pieces < readers});
            }
        }
    }
    EXPECT_TRUE(seen.count({true, false}));
    EXPECT_TRUE(seen.count({false, true}));
}

struct PieceChange {
    const char* name;
    std::function<void(PieceTable&)> change;
};

void PrintTo(const PieceChange& c, std::ostream* out) { *out << c.name; }

class NamesCachePiecesTest : public NamesCacheTest, public ::testing::WithParamInterface<PieceChange> {};

// A list whose table of pieces disagrees with its entries, its hash right:
// not used, by one reader or several, however the list was written; each
// reader checks the bounds of its pieces (the suites run under ASan too).
TEST_P(NamesCachePiecesTest, ATableThatDisagreesWithTheEntriesIsNotUsed) {
    const FileIdentity identity = *identityOf(path);
    for (const unsigned writers : {1u, 3u}) {
        NamesCacheWriting writing;
        writing.entriesAPiece = 2;
        writing.changePieces = [&](PieceTable& table) {
            ASSERT_GE(table.firstNamePiece, 3u);
            ASSERT_GE(table.pieces() - table.firstNamePiece, 2u);
            GetParam().change(table);
        };
        ASSERT_TRUE(
            writeNamesCache(cachePath, identity, LineBlockReader::defaultWindowSize, *names, writers, writing));
        for (const std::size_t readers : {1u, 3u, 8u}) {
            for (const NameParts wanted : {surnamePart, firstNamePart, everyNamePart}) {
                EXPECT_FALSE(readParts(cachePath, identity, wanted, readers))
                    << writers << " writers, " << readers << " readers of " << wanted;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, NamesCachePiecesTest,
    ::testing::Values(
        PieceChange{"a_start_past_the_entries", [](PieceTable& table) { table.starts[1] = table.starts.back() + 9; }},
        PieceChange{"a_start_far_outside", [](PieceTable& table) { table.starts[2] = ~std::uint64_t{0}; }},
        PieceChange{"the_end_past_the_entries", [](PieceTable& table) { table.starts.back() += 1; }},
        PieceChange{"the_end_short_of_it", [](PieceTable& table) { table.starts.back() -= 1; }},
        PieceChange{"the_first_start_not_at_the_entries", [](PieceTable& table) { table.starts.front() = 1; }},
        PieceChange{"the_first_piece_left_out", [](PieceTable& table) { table.starts.front() = table.starts[1]; }},
        PieceChange{"a_first_name_start_far_outside",
                    [](PieceTable& table) { table.starts.end()[-2] = ~std::uint64_t{0}; }},
        PieceChange{"two_first_name_starts_swapped",
                    [](PieceTable& table) { std::swap(table.starts.end()[-2], table.starts.end()[-3]); }},
        PieceChange{"a_start_in_an_entrys_middle", [](PieceTable& table) { table.starts[1] += 1; }},
        PieceChange{"a_start_a_byte_early", [](PieceTable& table) { table.starts[2] -= 1; }},
        PieceChange{"two_starts_swapped", [](PieceTable& table) { std::swap(table.starts[1], table.starts[2]); }},
        PieceChange{"the_end_dropped", [](PieceTable& table) { table.starts.pop_back(); }},
        PieceChange{"no_starts", [](PieceTable& table) { table.starts.clear(); }},
        PieceChange{"first_names_a_piece_early", [](PieceTable& table) { --table.firstNamePiece; }},
        PieceChange{"first_names_a_piece_late", [](PieceTable& table) { ++table.firstNamePiece; }},
        PieceChange{"first_names_past_the_pieces",
                    [](PieceTable& table) { table.firstNamePiece = table.pieces() + 1; }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The table is the readers' guide to the entries, no more: pieces joined in
// it are still read whole. And a reader without a use for the first names
// does not read their pieces: a piece of them that is broken in the table
// spoils the list only for the readers of first names, a broken piece of
// the surnames for every reader.
TEST_F(NamesCacheTest, PiecesJoinedAreReadAndFirstNamesNotWantedAreNotRead) {
    const FileIdentity identity = *identityOf(path);
    const DirectoryNames reference = referenceNames(namesFile);
    NamesCacheWriting writing;
    writing.entriesAPiece = 1;
    writing.changePieces = [](PieceTable& table) {
        table.starts.erase(table.starts.begin() + 1);
        --table.firstNamePiece;
    };
    ASSERT_TRUE(write(writing));
    EXPECT_EQ(readBack(identity), reference);
    EXPECT_EQ(readBack(identity, LineBlockReader::defaultWindowSize, 3), reference);
    for (const NameParts broken : {surnamePart, firstNamePart}) {
        writing.changePieces = [&](PieceTable& table) {
            ASSERT_GE(table.firstNamePiece, 2u);
            ASSERT_GE(table.pieces() - table.firstNamePiece, 2u);
            table.starts[broken == surnamePart ? 1 : table.firstNamePiece + 1] += 1;
        };
        ASSERT_TRUE(write(writing));
        for (const std::size_t readers : {1u, 3u}) {
            for (const NameParts wanted : {surnamePart, firstNamePart, everyNamePart}) {
                const bool spoiled = broken == surnamePart || (wanted & firstNamePart) != 0;
                EXPECT_EQ(readParts(cachePath, identity, wanted, readers).has_value(), !spoiled)
                    << "broken " << broken << ", wanted " << wanted << ", " << readers << " readers";
            }
        }
    }
}

// A list of several megabytes, whose hash is of its windows of a megabyte
// each hashed on its own (by several readers, a share each): a byte flipped
// in any of its windows, or in the table of pieces at its end, and it is
// not used.
TEST(NamesCacheWindows, AListFlippedInAnyOfItsWindowsIsNotUsed) {
    testing::TempDir dir;
    const std::string path = dir.write("subscriber.txt", namesFile);
    const std::string cachePath = namesCachePath(dir.file("cache/quorvale"), path);
    NameCollector collector;
    for (int record = 0; record < 80000; ++record) {
        collector.add("010-1;7;0;;1;;1000AA;Surname-of-some-length-" + std::to_string(record) + ";First-" +
                      std::to_string(record * 7) + ";");
    }
    collector.flush();
    const FileIdentity identity = *identityOf(path);
    ASSERT_TRUE(writeNamesCache(cachePath, identity, LineBlockReader::defaultWindowSize, collector, 3));
    const std::string whole = testing::contentsOf(cachePath);
    constexpr std::size_t megabyte = std::size_t{1} << 20;
    ASSERT_GT(whole.size(), 3 * megabyte);
    DirectoryNames expected;
    collector.visit(expected);
    expected.sort();
    std::vector<std::size_t> flips;
    for (std::size_t at = 1000; at < whole.size(); at += megabyte) {
        flips.push_back(at);
    }
    flips.push_back(whole.size() - 20);  // the table's count of pieces
    flips.push_back(whole.size() - 9);   // the last byte before the hash
    for (const std::size_t readers : {1u, 2u, 8u}) {
        std::vector<DirectoryNames> shares(readers);
        ASSERT_TRUE(readNamesCache(cachePath, identity, LineBlockReader::defaultWindowSize, visitorsOf(shares)));
        EXPECT_EQ(joinedShares(shares), expected) << readers << " readers";
        for (const std::size_t at : flips) {
            std::string flipped = whole;
            flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
            ASSERT_TRUE(overwrite(cachePath, flipped));
            std::vector<DirectoryNames> bad(readers);
            EXPECT_FALSE(readNamesCache(cachePath, identity, LineBlockReader::defaultWindowSize, visitorsOf(bad)))
                << "byte " << at << " flipped, " << readers << " readers";
        }
        ASSERT_TRUE(overwrite(cachePath, whole));
    }
}

// A list of some parts, written by a scan that counted those alone, answers
// a reader that wants no other, and tells the one that wants more which
// parts it holds.
TEST_F(NamesCacheTest, OfSomePartsAnswersOnlyTheReadersOfThoseParts) {
    const FileIdentity identity = *identityOf(path);
    const DirectoryNames reference = referenceNames(namesFile);
    for (const NameParts written : {surnamePart, firstNamePart, everyNamePart}) {
        NameCollector collector(written);
        ASSERT_TRUE(collectFileNames(path, {}, collector).opened);
        EXPECT_EQ(collector.parts(), written);
        ASSERT_TRUE(writeNamesCache(cachePath, identity, LineBlockReader::defaultWindowSize, collector, 3));
        for (const NameParts wanted : {surnamePart, firstNamePart, everyNamePart}) {
            // A reader is given the parts it wants, and is spared the others.
            DirectoryNames expected = reference;
            if ((wanted & surnamePart) == 0) {
                expected.surnames.clear();
                expected.prefixedNames.clear();
            }
            if ((wanted & firstNamePart) == 0) {
                expected.firstNames.clear();
            }
            const bool holdsAll = (wanted & ~written) == 0;
            for (const std::size_t readers : {1u, 3u}) {
                NameParts held = 99;
                const std::optional<DirectoryNames> read = readParts(cachePath, identity, wanted, readers, &held);
                EXPECT_EQ(read.has_value(), holdsAll) << written << " read for " << wanted << " by " << readers;
                EXPECT_EQ(held, holdsAll ? 0 : written) << written << " read for " << wanted << " by " << readers;
                if (read) {
                    EXPECT_EQ(*read, expected) << written << " read for " << wanted << " by " << readers;
                }
            }
        }
    }
    // A list that is no good holds no parts to keep.
    std::filesystem::resize_file(cachePath, 40);
    PartsRead read(everyNamePart);
    NameParts held = 99;
    EXPECT_FALSE(readNamesCache(cachePath, identity, LineBlockReader::defaultWindowSize, read, &held));
    EXPECT_EQ(held, 0u);
}

// Sets the file's modification time back to `identity`'s.
void keepTime(const std::string& path, const FileIdentity& identity) {
    const timespec times[2] = {{0, UTIME_OMIT}, {identity.modifiedSeconds, identity.modifiedNanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(NamesCacheTest, IsNotUsedOnceTheFileChanged) {
    ASSERT_TRUE(write());
    const FileIdentity before = *identityOf(path);
    ASSERT_TRUE(readBack(before));
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const std::string sameSize = "020" + namesFile.substr(3);
    const std::vector<Change> changes{
        {"appended to", [&] { overwrite(path, namesFile + "\n010-7;7;0;;7;;1000AA;Vries;;\n"); }},
        {"truncated", [&] { std::filesystem::resize_file(path, namesFile.size() / 2); }},
        {"overwritten in place, the same size and time",
         [&] {
             overwrite(path, sameSize);
             keepTime(path, before);
         }},
        {"replaced by another file of the same size and time",
         [&] {
             const std::string other = dir.write("other.txt", sameSize);
             keepTime(other, before);
             std::filesystem::rename(other, path);
         }},
        {"touched",
         [&] {
             const timespec times[2] = {{0, UTIME_OMIT}, {before.modifiedSeconds + 1, before.modifiedNanoseconds}};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         }},
    };
    for (const Change& change : changes) {
        overwrite(path, namesFile);
        keepTime(path, before);
        change.make();
        const std::optional<FileIdentity> now = identityOf(path);
        ASSERT_TRUE(now) << change.name;
        EXPECT_NE(*now, before) << change.name;
        EXPECT_FALSE(readBack(*now)) << change.name;
    }
}

// A FIFO nobody writes to, as the subscriber file or in the list's place: no
// identity and no list, at once, not a wait for a writer.
TEST_F(NamesCacheTest, AFifoIsNoFileToKeyAndNoList) {
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(identityOf(fifo));
    DirectoryNames read;
    EXPECT_FALSE(readNamesCache(fifo, *identityOf(path), LineBlockReader::defaultWindowSize, read));
}

TEST_F(NamesCacheTest, AFolderThatCannotBeMadeIsNoList) {
    const std::string blocked = dir.write("a-file", "not a folder");
    EXPECT_FALSE(writeNamesCache(namesCachePath(blocked + "/quorvale", path), *identityOf(path),
                                 LineBlockReader::defaultWindowSize, *names));
    EXPECT_FALSE(writeNamesCache("no-folder", *identityOf(path), LineBlockReader::defaultWindowSize, *names));
}

// Two writers of the same list at once: the second writes its whole list
// while the first holds its own beside the place, then the first renames.
// Whichever comes last, the list in place is a whole one, and no writer's
// own file is left.
TEST_F(NamesCacheTest, TwoWritersAtOnceLeaveAWholeList) {
    const FileIdentity identity = *identityOf(path);
    NameCollector other;
    other.add("010-9;7;0;;9;;1000AA;Other;Name;");
    other.flush();
    for (const bool firstIsTheFile : {true, false}) {
        const NameCollector& first = firstIsTheFile ? *names : other;
        const NameCollector& second = firstIsTheFile ? other : *names;
        bool secondWritten = false;
        NamesCacheWriting racing;
        racing.beforeRename = [&] {
            EXPECT_EQ(testing::namesIn(dir.file("cache/quorvale")).size(), firstIsTheFile ? 1u : 2u);
            secondWritten = writeNamesCache(cachePath, identity, LineBlockReader::defaultWindowSize, second);
        };
        ASSERT_TRUE(writeNamesCache(cachePath, identity, LineBlockReader::defaultWindowSize, first, 1, racing));
        EXPECT_TRUE(secondWritten);
        DirectoryNames expected;
        first.visit(expected);
        expected.sort();
        EXPECT_EQ(readBack(identity), expected);
        EXPECT_EQ(testing::namesIn(dir.file("cache/quorvale")).size(), 1u);
    }
}

TEST(NamesCacheFolder, IsXdgCacheHomesElseTheHomesCache) {
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    const std::optional<std::string> savedCache = cacheHome ? std::optional<std::string>(cacheHome) : std::nullopt;
    const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::setenv("XDG_CACHE_HOME", "/some/cache", 1);
    EXPECT_EQ(namesCacheFolder(), "/some/cache/quorvale");
    ::setenv("XDG_CACHE_HOME", "relative/cache", 1);
    ::setenv("HOME", "/some/home", 1);
    EXPECT_EQ(namesCacheFolder(), "/some/home/.cache/quorvale");
    ::unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(namesCacheFolder(), "/some/home/.cache/quorvale");
    ::unsetenv("HOME");
    EXPECT_EQ(namesCacheFolder(), std::nullopt);
    ::setenv("HOME", savedHome.c_str(), 1);
    if (savedCache) {
        ::setenv("XDG_CACHE_HOME", savedCache->c_str(), 1);
    }
}

}  // namespace
}  // namespace quorvale
