#pragma once
// The running program: its shared state, the start-up sequence, the main
// window's command table and the search run on the GUI thread.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "app/ControlIds.h"
#include "app/MainWindow.h"
#include "app/ProgramState.h"
#include "config/SettingsLocation.h"
#include "directory/LineBlockReader.h"
#include "results/ResultLimit.h"
#include "search/SearchCriteria.h"
#include "ui/DataText.h"

namespace quorvale {

class ProgressWindow;
class ResultList;
class UserDialogs;

struct ProgramOptions {
    // The read window of a search.
    std::size_t scanWindowSize = LineBlockReader::defaultWindowSize;
    // The message boxes and the file dialog; nullptr for the standard ones.
    UserDialogs* dialogs = nullptr;
    // How often a search at most refreshes the list, the status text and the
    // bar: repainting a growing list after each of thousands of blocks would
    // cost far more than the scan.
    std::chrono::nanoseconds refreshInterval = std::chrono::nanoseconds(std::chrono::seconds(1)) / 30;
    // How much the result list may hold; by default a share of the physical
    // memory, read at start-up.
    std::optional<ResultLimit> resultLimit = std::nullopt;
};

// What the last search run measured.
struct SearchRunStats {
    int passes = 0;
    int refreshes = 0;
    // The longest time between two turns of event processing, the run's start
    // and end counted as turns.
    std::chrono::nanoseconds longestEventGap{0};
    // The result list reached its limit: the run stopped there.
    bool stoppedAtResultLimit = false;
};

inline constexpr char notSearchingText[] = "Not searching";
inline constexpr char loadingText[] = "Loading Town and Street tables...";
inline constexpr char messageBoxCaption[] = "Quorvale";

// "%d records matching your search criteria".
QString matchStatusText(int matchCount);

class Program : private MainWindowHandler {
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
    ProgressWindow& progressWindow() { return *progressWindow_; }
    // True from the start of a search run until it has returned.
    bool isSearchRunning() const { return runInProgress_; }
    const SearchRunStats& lastRunStats() const { return lastRunStats_; }

private:
    friend class SearchHost;

    void command(int commandId, int notification) override;
    void closeRequested() override;

    void startSearch();
    void runSearch();
    // Between two blocks of a search: the list, the status text and the bar.
    void showSearchProgress(int percent);
    bool readSearchForm(SearchFormValues& form);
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
    std::unique_ptr<UserDialogs> standardDialogs_;
    std::unique_ptr<ResultList> resultList_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<ProgressWindow> progressWindow_;
    int handlerDepth_ = 0;
    bool eventLoopRunning_ = false;
    bool runInProgress_ = false;
    bool runStoppedAtOnce_ = false;
    SearchRunStats lastRunStats_;
};

}  // namespace quorvale
