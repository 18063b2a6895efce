/*
 * Checks which settings file locateSettings chooses and which data folder goes with it. Each table
 * case builds its files in a temporary folder, makes that the working folder and turns its short
 * paths into the ones the call is given. The order held to is the file named on the command line,
 * then the user's file under XDG_CONFIG_HOME or else HOME, then the file in the program folder.
 * The remaining tests cover a named file that is missing, a bare file name, and the user's path
 * worked out from the environment alone.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/TempFile.h"
#include "config/SettingsLocation.h"

namespace quorvale {
namespace {

// Paths in a case are relative to the case's own temporary folder, which
// holds xdg/, home/ and program/; in the environment they are given as
// absolute paths, except where "/" starts one: that one stays relative.
struct LocationCase {
    const char* name;
    // Unset (nullopt) and set but empty ("") are separate inputs; the cases expect an empty one to
    // count as unset.
    std::optional<std::string> xdgConfigHome;
    std::optional<std::string> home;
    std::vector<std::string> existingFiles;
    std::vector<std::string> danglingLinks;
    std::optional<std::string> commandLine;
    SettingsSource source;
    std::string file;
    // In the table this is the folder of the chosen file: xdg/quorvale/config.xml goes with
    // xdg/quorvale.
    std::string dataDirectory;
};

// In a row, the three values after the two environment folders are the existing files, the
// dangling links and the command line, where {} means that no file was named.
std::vector<LocationCase> locationCases() {
    const std::string xdgFile = "xdg/quorvale/config.xml";
    const std::string homeFile = "home/.config/quorvale/config.xml";
    const std::string programFile = "program/config.xml";
    const auto program = SettingsSource::programDirectory;
    const auto user = SettingsSource::user;
    return {
        {"NoUserFileAnywhere", "xdg", "home", {programFile}, {}, {}, program, programFile, "program"},
        {"NothingSetAtAll", std::nullopt, std::nullopt, {xdgFile, homeFile}, {}, {}, program, programFile, "program"},
        {"XdgConfigHomeWithTheFile", "xdg", "home", {xdgFile, homeFile}, {}, {}, user, xdgFile, "xdg/quorvale"},
        // XDG_CONFIG_HOME replaces ~/.config: the file under HOME is not looked at.
        {"XdgConfigHomeWithoutTheFile", "xdg", "home", {homeFile}, {}, {}, program, programFile, "program"},
        {"HomeWithTheFile", std::nullopt, "home", {homeFile}, {}, {}, user, homeFile, "home/.config/quorvale"},
        {"HomeWithoutTheFile", std::nullopt, "home", {xdgFile}, {}, {}, program, programFile, "program"},
        {"EmptyXdgConfigHomeMeansHome", "", "home", {homeFile}, {}, {}, user, homeFile, "home/.config/quorvale"},
        {"RelativeXdgConfigHomeIsIgnored",
         "/relative/xdg",
         "home",
         {homeFile, "relative/xdg/quorvale/config.xml"},
         {},
         {},
         user,
         homeFile,
         "home/.config/quorvale"},
        {"RelativeHomeIsIgnored",
         std::nullopt,
         "/relative/home",
         {"relative/home/.config/quorvale/config.xml"},
         {},
         {},
         program,
         programFile,
         "program"},
        {"EmptyHome", std::nullopt, "", {homeFile}, {}, {}, program, programFile, "program"},
        {"DanglingLinkIsNoFile", "xdg", "home", {}, {xdgFile}, {}, program, programFile, "program"},
        {"CommandLineComesFirst",
         "xdg",
         "home",
         {xdgFile, "elsewhere/mine.xml"},
         {},
         "elsewhere/mine.xml",
         SettingsSource::commandLine,
         "elsewhere/mine.xml",
         "elsewhere"},
    };
}

// The process's working folder for the life of the object.
class WorkingFolder {
public:
    // The old folder is read in the initializer, before the body changes it; the other way round
    // there would be nothing to go back to.
    explicit WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~WorkingFolder() { std::filesystem::current_path(previous_); }
    // A copy would set the folder back a second time when it is destroyed.
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    std::filesystem::path previous_;
};

class Location : public ::testing::TestWithParam<LocationCase> {};

TEST_P(Location, ChoosesTheFirstFileThatApplies) {
    const LocationCase& testCase = GetParam();
    // Declared before the WorkingFolder, so destroyed after it: the process has left this folder
    // by the time it goes.
    testing::TempDir dir;
    const std::filesystem::path root = dir.path();
    // A leading "/" marks a path that is given as a relative one; the case's
    // folder is the working folder, so that it would be found if it were used.
    const WorkingFolder working(root);
    // Unset and empty values pass unchanged; "xdg" becomes the absolute path of xdg under root,
    // and "/relative/xdg" becomes "relative/xdg".
    const auto inCase = [&](const std::optional<std::string>& path) -> std::optional<std::string> {
        if (!path || path->empty()) {
            return path;
        }
        return path->front() == '/' ? path->substr(1) : (root / *path).string();
    };
    // Creates the parent folders, not the file itself. The argument must not start with "/", or
    // the path operator would drop root.
    const auto make = [&](const std::string& relative) {
        std::filesystem::create_directories((root / relative).parent_path());
        return (root / relative).string();
    };
    for (const std::string& file : testCase.existingFiles) {
        // make is called here for the folders it creates; its absolute path is then made relative
        // again, the form dir.write is given.
        dir.write(std::filesystem::path(make(file)).lexically_relative(root).string(), "<quorvale/>");
    }
    for (const std::string& link : testCase.danglingLinks) {
        // No case creates nothing-here.xml, so the link exists while its target does not.
        std::filesystem::create_symlink(root / "nothing-here.xml", make(link));
    }
    const SettingsEnvironment environment{inCase(testCase.xdgConfigHome), inCase(testCase.home)};
    const std::optional<std::string> commandLine =
        testCase.commandLine ? std::optional<std::string>((root / *testCase.commandLine).string()) : std::nullopt;

    const SettingsLocation location = locateSettings(commandLine, (root / "program").string(), environment);
    EXPECT_EQ(location.source, testCase.source);
    EXPECT_EQ(location.file, (root / testCase.file).string());
    EXPECT_EQ(location.dataDirectory, (root / testCase.dataDirectory).string());
    // Zero even where the program folder holds no file, as in HomeWithoutTheFile: falling back to
    // a missing program file is not reported as an error.
    EXPECT_EQ(location.readError, 0);
}

INSTANTIATE_TEST_SUITE_P(Environments, Location, ::testing::ValuesIn(locationCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// A file named by the user stays the choice even when it is missing: the source remains
// commandLine, and readError carries the errno value instead of another file being taken.
TEST(Location, ANamedFileThatCannotBeReadIsReported) {
    testing::TempDir dir;
    const SettingsEnvironment environment{std::nullopt, dir.path().string()};
    const SettingsLocation missing = locateSettings(dir.file("missing.xml"), dir.path().string(), environment);
    EXPECT_EQ(missing.source, SettingsSource::commandLine);
    EXPECT_EQ(missing.file, dir.file("missing.xml"));
    EXPECT_EQ(missing.readError, ENOENT);
}

// "config.xml" has no folder part; the data folder must then be "." and not an empty path.
TEST(Location, ABareFileNameHasItsDataInTheWorkingFolder) {
    const SettingsLocation location = locateSettings(std::string("config.xml"), "/nowhere", SettingsEnvironment{});
    EXPECT_EQ(location.dataDirectory, ".");
}

// Only absolute folders count. With "x" and "/h" the first is passed over and HOME gives
// /h/.config/quorvale/config.xml; with no absolute folder left the result is the empty string.
TEST(UserSettingsFile, FollowsTheBaseDirectoryRules) {
    struct Case {
        std::optional<std::string> xdgConfigHome;
        std::optional<std::string> home;
        std::string file;
    };
    const Case cases[] = {
        {"/x", "/h", "/x/quorvale/config.xml"},
        {std::nullopt, "/h", "/h/.config/quorvale/config.xml"},
        {"", "/h", "/h/.config/quorvale/config.xml"},
        {"x", "/h", "/h/.config/quorvale/config.xml"},
        {std::nullopt, "h", ""},
        {std::nullopt, std::nullopt, ""},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.xdgConfigHome.value_or("(unset)") + " " + testCase.home.value_or("(unset)"));
        EXPECT_EQ(userSettingsFile(SettingsEnvironment{testCase.xdgConfigHome, testCase.home}), testCase.file);
    }
}

}  // namespace
}  // namespace quorvale
