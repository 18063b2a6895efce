// The names of a search without a list: counted in a pass of their own
// before the search, which then looks for the picked names; the list written
// once that pass read the whole, unchanged file, and not when it changed or
// was stopped; the rows always those of the walk.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/CollectedScans.h"
#include "common/TempFile.h"
#include "core/LooseCriteria.h"
#include "core/ResultRows.h"
#include "scan/NamesCache.h"
#include "scan/SearchNames.h"

namespace quorvale {
namespace {

// Records of `distinct` surnames, every tenth one Meyer or Maier.
std::string subscribers(int records, int distinct) {
    std::string file;
    for (int i = 0; i < records; ++i) {
        const std::string surname =
            i % 10 == 0 ? (i % 20 == 0 ? "Meyer" : "Maier") : "Zyx" + std::to_string(i % distinct);
        file += "010-" + std::to_string(i) + ";7;0;;1;;1000AA;" + surname + ";Anna;\n";
    }
    return file;
}

using testing::soundsLike;

LooseCriterion surnameLike(const char* text) { return testing::pattern(surnameField, text); }

SearchCriteria criteriaWith(const LooseCriterion& loose) {
    SearchCriteria criteria;
    criteria.letters = LetterCase(testing::windows1252());
    criteria.addLoose(loose);
    return criteria;
}

// A subscriber file and a cache folder of the test's own.
class SearchNamesTest : public ::testing::Test {
protected:
    SearchNamesTest() { ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1); }
    ~SearchNamesTest() override { ::unsetenv("XDG_CACHE_HOME"); }

    bool listWritten() const {
        return std::filesystem::exists(namesCachePath(cache.path().string() + "/quorvale", path));
    }
    // The rows of the walk, the criteria without names.
    std::vector<testing::Row> walked(const LooseCriterion& loose) const {
        return testing::scanRows(path, criteriaWith(loose), LineBlockReader::defaultWindowSize,
                                 ScanMethod::automatic);
    }
    std::vector<testing::Row> rowsOf(const SearchCriteria& criteria) const {
        return testing::scanRows(path, criteria, LineBlockReader::defaultWindowSize, ScanMethod::automatic);
    }

    testing::TempDir dir;
    testing::TempDir cache;
    const std::string path = dir.write("subscriber.txt", subscribers(3000, 300));
};

// What the count pass meets, in the pause hook before it counts a name.
enum class DuringCount { nothing, appended, stopped };

struct CountCase {
    const char* name;
    DuringCount during;
    bool written;  // the list, and the criterion given its names from the count
};

class SearchNamesCount : public SearchNamesTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SearchNamesCount, WritesTheListOfAWholeUnchangedFileAndFindsTheWalksRows) {
    const CountCase& count = GetParam();
    for (const unsigned threads : {1u, 3u}) {
        SCOPED_TRACE(threads);
        std::filesystem::remove_all(cache.path() / "quorvale");
        SearchCriteria criteria = criteriaWith(soundsLike("Meier"));
        {
            SearchNames names(path, threads, true);
            names.setCountPause([&] {
                if (count.during == DuringCount::appended) {
                    std::ofstream(path, std::ios::app) << "010-9999;7;0;;1;;1000AA;Mayr;Kees;\n";
                } else if (count.during == DuringCount::stopped) {
                    names.stopCounting();
                }
            });
            names.prepare(criteria);
            ASSERT_TRUE(names.countResult().has_value());
            EXPECT_EQ(names.countResult()->stopped, count.during == DuringCount::stopped);
            EXPECT_EQ(criteria.loose[0].names != nullptr, count.written);
            // The search goes on while the list is written.
            EXPECT_EQ(rowsOf(criteria), walked(soundsLike("Meier")));
        }
        EXPECT_EQ(listWritten(), count.written);
        if (count.during == DuringCount::appended) {
            EXPECT_EQ(walked(soundsLike("Meier")).size(), 301u) << "the appended record is found";
            std::filesystem::resize_file(path, subscribers(3000, 300).size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchNamesCount,
                         ::testing::Values(CountCase{"nothing", DuringCount::nothing, true},
                                           CountCase{"appended", DuringCount::appended, false},
                                           CountCase{"stopped", DuringCount::stopped, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// Names too many to search for: the search walks, and the list counted
// for it is written all the same, for the lookups it does answer.
TEST_F(SearchNamesTest, TooManyNamesPickedWalkAndStillWriteTheList) {
    const std::string many = dir.write("subscriber.txt", subscribers(3000, 2000));
    ASSERT_EQ(many, path);
    SearchCriteria criteria = criteriaWith(surnameLike("*"));
    {
        SearchNames names(path, 2, true);
        names.prepare(criteria);
        EXPECT_EQ(criteria.loose[0].names, nullptr);
        EXPECT_EQ(rowsOf(criteria), walked(surnameLike("*")));
        EXPECT_EQ(rowsOf(criteria).size(), 3000u);
    }
    EXPECT_TRUE(listWritten());
    SearchCriteria fromList = criteriaWith(soundsLike("Meier"));
    SearchNames names(path, 2, true);
    names.prepare(fromList);
    EXPECT_FALSE(names.countResult().has_value()) << "counted again";
    EXPECT_NE(fromList.loose[0].names, nullptr);
    EXPECT_EQ(rowsOf(fromList), walked(soundsLike("Meier")));
}

// The window's own passes read a list and never count: without one they walk.
TEST_F(SearchNamesTest, OnlyReadingAListCountsNothing) {
    SearchCriteria criteria = criteriaWith(soundsLike("Meier"));
    {
        SearchNames names(path, 2, true);
        names.prepare(criteria, NamesCounting::listOnly);
        EXPECT_FALSE(names.countResult().has_value());
        EXPECT_EQ(criteria.loose[0].names, nullptr);
    }
    EXPECT_FALSE(listWritten());
    SearchNames(path, 2, true).prepare(criteria);
    ASSERT_TRUE(listWritten());
    SearchCriteria fromList = criteriaWith(soundsLike("Meier"));
    SearchNames names(path, 2, true);
    names.prepare(fromList, NamesCounting::listOnly);
    EXPECT_NE(fromList.loose[0].names, nullptr);
    EXPECT_EQ(rowsOf(fromList), walked(soundsLike("Meier")));
}

// A cache folder that cannot be made keeps no list: the search walks at
// once rather than count names for nothing on every run.
TEST_F(SearchNamesTest, AFolderThatCannotBeMadeCountsNothing) {
    ::setenv("XDG_CACHE_HOME", cache.write("not-a-folder", "").c_str(), 1);
    SearchCriteria criteria = criteriaWith(soundsLike("Meier"));
    SearchNames names(path, 2, true);
    names.prepare(criteria);
    EXPECT_FALSE(names.countResult().has_value());
    EXPECT_EQ(criteria.loose[0].names, nullptr);
    EXPECT_EQ(rowsOf(criteria), walked(soundsLike("Meier")));
}

}  // namespace
}  // namespace quorvale
