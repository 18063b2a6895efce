#pragma once
// The running program: its shared state, the start-up sequence, the main
// window's command table and the search run on the GUI thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "app/ControlIds.h"
#include "app/MainWindow.h"
#include "app/ProgramState.h"
#include "app/SearchRun.h"
#include "config/SettingsLocation.h"
#include "directory/LineBlockReader.h"
#include "results/ResultLimit.h"
#include "search/CriterionTable.h"
#include "search/SearchCriteria.h"
#include "ui/DataText.h"

namespace quorvale {

class ProgressWindow;
class ResultList;
class ResultListView;
class UserDialogs;

struct ProgramOptions {
    // The read window of a search.
    std::size_t scanWindowSize = LineBlockReader::defaultWindowSize;
    // The threads and ranges that examine the subscriber file during a
    // search; threads 0: the search's own passes examine it. Ranges of 8 MB
    // (the first ones smaller): a pass may have to wait for its range, and
    // the event loop with it; smaller ones cost more to set up than they save.
    ScanRanges scanRanges = {defaultScanThreads(), std::uint64_t{8} << 20};
    // The message boxes and the file dialog; nullptr for the standard ones.
    UserDialogs* dialogs = nullptr;
    // How often a search at most refreshes the list, the status text and the
    // bar: repainting a growing list after each of thousands of blocks would
    // cost far more than the scan.
    std::chrono::nanoseconds refreshInterval = std::chrono::nanoseconds(std::chrono::seconds(1)) / 30;
    // The clock the refresh interval is measured with; empty for the steady clock.
    SearchClockCall clock = {};
    // How much the result list may hold; by default a share of the physical
    // memory, read at start-up.
    std::optional<ResultLimit> resultLimit = std::nullopt;
    // Called at start-up once the window is painted, just before the town
    // and street tables load: lets a test look at the window then.
    std::function<void()> beforeTablesLoad = {};
    // Called on a thread of a search's count of the names, before it counts
    // any (SearchRun::setCountPause): lets a test act while it runs.
    std::function<void()> namesCountPause = {};
};

inline constexpr char notSearchingText[] = "Not searching";
inline constexpr char loadingText[] = "Loading Town and Street tables...";

// "%d records matching your search criteria".
QString matchStatusText(int matchCount);
// What Select all and Copy say to a screen reader: "1 row selected",
// "12 rows copied to the clipboard".
QString rowsDoneText(int rows, const char* done);

class Program : private MainWindowHandler, private SearchDisplay {
public:
    // The settings of the program directory.
    explicit Program(std::string programDirectory, ProgramOptions options = {});
    // The settings that `settingsLocation` names (see locateSettings).
    Program(std::string programDirectory, SettingsLocation settingsLocation, ProgramOptions options = {});
    ~Program() override;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Reads the settings, creates and shows the main window, sets up the
    // result columns, lets the window paint, loads the town and street
    // tables, and shows "Not searching".
    void startUp();
    // The event loop, until the program is to end; then shutdown. Returns the
    // process's exit code.
    int run();

    // The command table: what each control and menu command does.
    void dispatchCommand(int commandId, int notification = noNotification);

    ProgramState& state() { return state_; }
    const DataText& dataText() const { return dataText_; }
    MainWindow& window() { return *window_; }
    ResultList& resultList() { return *resultList_; }
    ResultListView& resultListView() { return *resultListView_; }
    ProgressWindow& progressWindow() { return *progressWindow_; }
    // The rows in the result list, and the index of the next one.
    int matchCount() const;
    // True from the start of a search run until it has returned.
    bool isSearchRunning() const { return searchRun_.isRunning(); }
    const SearchRunStats& lastRunStats() const { return searchRun_.lastStats(); }
    // Until the directory's names that the last search counted are written
    // to the cache folder, if it writes them (SearchRun::waitForNamesList).
    void waitForNamesList() { searchRun_.waitForNamesList(); }

private:
    void command(int commandId, int notification) override;
    void closeRequested() override;
    void showSearchProgress(int percent) override;
    void processPendingEvents() override;

    void findCommand();
    void startSearch();
    // True when the run stopped because the result list reached its limit.
    bool runSearch();
    void newSearch();
    void resetSearchForm();
    void showStreetsOfPickedTown();
    void requestQuit();
    void endProgramIfQuitting();
    void setStatusText(const QString& text);
    UserDialogs& dialogs();

    ProgramState state_;
    ProgramOptions options_;
    ResultLimit resultLimit_;
    DataText dataText_;
    // The settings' country code when it is one; empty otherwise.
    std::string countryCode_;
    std::unique_ptr<UserDialogs> standardDialogs_;
    std::unique_ptr<ResultList> resultList_;
    std::unique_ptr<ResultListView> resultListView_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<ProgressWindow> progressWindow_;
    int handlerDepth_ = 0;
    bool eventLoopRunning_ = false;
    SearchRun searchRun_;
    // Find was clicked while a run was stopping: it is handled once the run has ended.
    bool findAfterRun_ = false;
    // The folder of the last file saved in this run; nothing keeps it after the program ends.
    QString saveFolder_;
    // The criteria of the searches whose rows the list holds, as a print names them.
    QString listedCriteria_;
};

}  // namespace quorvale
