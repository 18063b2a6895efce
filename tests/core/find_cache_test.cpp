// quorvale-find with the directory's names in the cache folder: the looser
// lookups give the rows they give without it, on the run that writes the
// list and on those that read it, after every change of the file; --index
// writes the list alone; --no-cache and a folder that cannot be written
// cost nothing but the speed.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/DataDirectory.h"
#include "common/TempFile.h"
#include "core/RunProgram.h"

namespace quorvale {
namespace {

using testing::Outcome;

constexpr std::string_view towns = "7;Springfield\n";
constexpr std::string_view streets = "1;7;Main Street\n";
const std::string subscribers =
    "010-1;7;0;;1;;1000AA;Jansen;Anna;\n"
    "010-2;7;0;;2;;1000AA;Janssen;Jan;de\r\n"
    "010-3;7;0;;3;;1000AA;G\xFCnd\xFCz;Ay\xDF"
    "e;\n"
    "010-4;7;0;;4;;1000AA;Meyer;Piet;\n"
    "010-5;7;0;;5;;1000AA;Maier;J.;van\n"
    "010-6;7;0;;6;;1000AA;Vries;Anna Maria;de\n";

// A cache folder of the test's own, for every run of the program it makes.
class FindCache : public ::testing::Test {
protected:
    FindCache() { ::setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1); }
    ~FindCache() override { ::unsetenv("XDG_CACHE_HOME"); }

    Outcome find(std::vector<std::string> arguments) const {
        return testing::runProgram(QUORVALE_FIND_EXE, data.withConfig(std::move(arguments)));
    }
    std::vector<std::string> lists() const {
        std::error_code error;
        return std::filesystem::is_directory(cacheHome + "/quorvale", error)
                   ? testing::namesIn(cacheHome + "/quorvale")
                   : std::vector<std::string>{};
    }

    testing::DataDirectory data{{towns, streets, subscribers}};
    testing::TempDir cache;
    const std::string cacheHome = cache.path().string();
};

const std::vector<std::vector<std::string>> lookups{
    {"--sounds-like", "Meier"},    {"--surname-near", "Gunduz", "--distance", "0"},
    {"--surname-near", "Jansen"},  {"--surname-like", "*s?n"},
    {"--surname-like", "V*"},      {"--first-name", "J"},
    {"--first-name", "maria"},     {"--first-name-like", "*e"},
    {"--sounds-like", "de Fries"}, {"--surname-near", "de Jansen", "--threads", "1"},
    {"--sounds-like", "Nobody"},
};

std::vector<std::string> with(std::vector<std::string> arguments, std::initializer_list<std::string> more) {
    arguments.insert(arguments.end(), more);
    return arguments;
}

TEST_F(FindCache, TheLooserLookupsFindWhatTheyFindWithoutTheList) {
    find(with(lookups[0], {"--no-cache"}));
    EXPECT_TRUE(lists().empty()) << "--no-cache wrote a list";
    for (const std::vector<std::string>& lookup : lookups) {
        const Outcome without = find(with(lookup, {"--no-cache"}));
        for (const char* run : {"writing the list", "reading it", "reading it again"}) {
            const Outcome outcome = find(lookup);
            EXPECT_EQ(outcome.out, without.out) << lookup[0] << " " << lookup[1] << ", " << run;
            EXPECT_EQ(outcome.exitCode, without.exitCode) << lookup[1];
            EXPECT_EQ(outcome.err, without.err) << lookup[1];
        }
    }
    // The first lookup that picks names counted them and wrote the list.
    EXPECT_EQ(lists().size(), 1u);
}

// A surname lookup writes a list of the surnames alone; a first-name
// lookup then walks and writes the list again with the first names added
// and the surnames kept; from then on both are answered from it, which is
// then not written again.
TEST_F(FindCache, ALookupOfTheOtherPartAddsItToTheListAndKeepsTheFirst) {
    const auto listed = [&] {
        const std::vector<std::string> names = lists();
        EXPECT_EQ(names.size(), 1u);
        const std::string path = names.empty() ? "" : cacheHome + "/quorvale/" + names[0];
        struct stat status {};
        const bool present = ::stat(path.c_str(), &status) == 0;
        return std::pair<std::string, ino_t>(present ? testing::contentsOf(path) : "", status.st_ino);
    };
    const std::vector<std::string> surnameLookup{"--sounds-like", "Meier"};
    const std::vector<std::string> firstNameLookup{"--first-name-like", "????"};  // walks: no literal byte
    const Outcome surnames = find(with(surnameLookup, {"--no-cache"}));
    const Outcome firstNames = find(with(firstNameLookup, {"--no-cache"}));
    ASSERT_TRUE(lists().empty());

    EXPECT_EQ(find(surnameLookup).out, surnames.out);
    const auto [surnamesOnly, firstWritten] = listed();
    EXPECT_NE(surnamesOnly.find("Meyer"), std::string::npos);
    EXPECT_EQ(surnamesOnly.find("Piet"), std::string::npos) << "a first name in the surnames' list";

    EXPECT_EQ(find(firstNameLookup).out, firstNames.out);
    const auto [both, bothWritten] = listed();
    EXPECT_NE(bothWritten, firstWritten) << "the list was not written again";
    EXPECT_NE(both.find("Meyer"), std::string::npos);
    EXPECT_NE(both.find("Piet"), std::string::npos);

    for (const auto& [lookup, without] :
         {std::pair{surnameLookup, surnames}, std::pair{firstNameLookup, firstNames}}) {
        EXPECT_EQ(find(lookup).out, without.out) << lookup[0];
        EXPECT_EQ(listed().second, bothWritten) << lookup[0] << " wrote the list again";
    }
}

// A subscriber file that is a FIFO nobody writes to is refused as it is
// without the cache, not waited on while its identity is taken.
TEST_F(FindCache, AFifoForTheSubscriberFileIsRefusedAtOnce) {
    ASSERT_EQ(::unlink(data.subscriberPath.c_str()), 0);
    ASSERT_EQ(::mkfifo(data.subscriberPath.c_str(), 0600), 0);
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--sounds-like", "Meier"},
                                                    {"--surname-near", "Jansen", "--threads", "2"},
                                                    {"--index"}}) {
        EXPECT_EQ(find(options).exitCode, 2) << options[0];
    }
    EXPECT_TRUE(lists().empty());
}

TEST_F(FindCache, IndexWritesTheListAndNothingElse) {
    const Outcome outcome = find({"--index"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "");
    ASSERT_EQ(lists().size(), 1u);
    const std::string list = cacheHome + "/quorvale/" + lists()[0];
    // Names only: no number, no postal code, no address of the file is in it.
    const std::string bytes = testing::contentsOf(list);
    for (const char* absent : {"010-1", "1000AA", "Springfield", "Main Street"}) {
        EXPECT_EQ(bytes.find(absent), std::string::npos) << absent;
    }
    EXPECT_NE(bytes.find("Jansen"), std::string::npos);
    EXPECT_EQ(find({"--index", "--surname", "Jansen"}).exitCode, 2);
    EXPECT_EQ(find({"--index", "--no-cache"}).exitCode, 2);
}

TEST_F(FindCache, AChangedFileIsNeverAnsweredFromTheOldList) {
    struct Change {
        const char* name;
        std::string bytes;  // the file's new bytes
        bool sameTime;      // its modification time set back to the old one
    };
    std::string sameSize = subscribers;
    sameSize.replace(sameSize.find("Meyer"), 5, "Mayer");
    const std::vector<Change> changes{
        {"appended to", subscribers + "010-7;7;0;;7;;1000AA;Meier;Kees;\n", false},
        {"truncated", subscribers.substr(0, subscribers.find("010-4")), false},
        {"of the same size and time", sameSize, true},
        {"touched", subscribers, false},
    };
    for (const Change& change : changes) {
        ASSERT_EQ(find({"--index"}).exitCode, 0);
        struct stat before {};
        ::stat(data.subscriberPath.c_str(), &before);
        ASSERT_TRUE(testing::writeSparseFile(data.subscriberPath, static_cast<std::int64_t>(change.bytes.size()),
                                             {{0, change.bytes}}));
        if (change.sameTime) {
            const timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
            ::utimensat(AT_FDCWD, data.subscriberPath.c_str(), times, 0);
        } else {
            const timespec times[2] = {{0, UTIME_OMIT}, {before.st_mtim.tv_sec + 5, 0}};
            ::utimensat(AT_FDCWD, data.subscriberPath.c_str(), times, 0);
        }
        for (const std::vector<std::string>& lookup : lookups) {
            EXPECT_EQ(find(lookup).out, find(with(lookup, {"--no-cache"})).out)
                << lookup[0] << " " << lookup[1] << ", the file " << change.name;
        }
        ASSERT_TRUE(testing::writeSparseFile(data.subscriberPath, static_cast<std::int64_t>(subscribers.size()),
                                             {{0, subscribers}}));
    }
}

// A queries file's sound sets with the list at hand: the bulk search codes
// only the surnames the list says may sound like a set's name.
TEST_F(FindCache, AQueriesFileFindsWhatItFindsWithoutTheList) {
    const std::string queries = cache.write("queries.tsv",
                                            "sounds_like\tfirst_name\n"
                                            "Meier\t\n"
                                            "de Fries\t\n"
                                            "Jansen\tAnna\n"
                                            "Gunduz\t\n"
                                            "Nobody\t\n");
    const Outcome without = find({"--queries", queries, "--no-cache"});
    ASSERT_EQ(without.exitCode, 0) << without.err;
    ASSERT_EQ(find({"--index"}).exitCode, 0);
    const Outcome with = find({"--queries", queries});
    EXPECT_EQ(with.out, without.out);
    EXPECT_EQ(with.err, without.err);
    EXPECT_EQ(with.exitCode, without.exitCode);
}

// A search whose reader went away stops before the file's end; the names
// were counted from the whole file before it searched, and their list is
// written all the same: the next runs read it (and do not write it again)
// and find every row.
TEST(FindCacheStopped, ASearchStoppedAfterTheNamesWereCountedLeavesAWholeList) {
    std::string many;
    for (int i = 0; i < 30000; ++i) {
        many += "010-" + std::to_string(i) + ";7;0;;1;;1000AA;" +
                (i % 10 == 0 ? "Meyer" : "Zyx" + std::to_string(i)) + ";Anna;\n";
    }
    many += "010-99999;7;0;;1;;1000AA;Maier;Anna;\n";
    const testing::DataDirectory data{{towns, streets, many}};
    testing::TempDir cache;
    ::setenv("XDG_CACHE_HOME", cache.path().c_str(), 1);
    const std::string folder = cache.path().string() + "/quorvale";
    for (const char* threads : {"1", "3"}) {
        std::filesystem::remove_all(folder);
        testing::OutputTarget closing;
        closing.closeAfterFirstRead = true;
        const std::vector<std::string> lookup = data.withConfig({"--sounds-like", "Meier", "--threads", threads});
        testing::runProgram(QUORVALE_FIND_EXE, lookup, closing);
        ASSERT_EQ(testing::namesIn(folder).size(), 1u) << threads << " threads";
        const std::string list = folder + "/" + testing::namesIn(folder)[0];
        struct stat written {};
        ::stat(list.c_str(), &written);
        const std::vector<std::string> counted =
            data.withConfig({"--sounds-like", "Meier", "--count", "--threads", threads});
        EXPECT_EQ(testing::runProgram(QUORVALE_FIND_EXE, counted).out, "3001\n") << threads << " threads";
        struct stat read {};
        ::stat(list.c_str(), &read);
        EXPECT_EQ(read.st_ino, written.st_ino) << "written again: the first was no whole list";
    }
    ::unsetenv("XDG_CACHE_HOME");
}

TEST_F(FindCache, AFolderThatCannotBeWrittenCostsNothingButTheSpeed) {
    const std::string blocked = cache.write("not-a-folder", "");
    ::setenv("XDG_CACHE_HOME", blocked.c_str(), 1);
    for (const std::vector<std::string>& lookup : lookups) {
        const Outcome outcome = find(lookup);
        const Outcome without = find(with(lookup, {"--no-cache"}));
        EXPECT_EQ(outcome.out, without.out) << lookup[1];
        EXPECT_EQ(outcome.exitCode, without.exitCode) << lookup[1];
        EXPECT_EQ(outcome.err, "") << lookup[1];
    }
    // --index, whose one job is the list, says it could not write it.
    const Outcome index = find({"--index"});
    EXPECT_EQ(index.exitCode, 2);
    EXPECT_NE(index.err.find("cannot write"), std::string::npos) << index.err;
}

}  // namespace
}  // namespace quorvale
