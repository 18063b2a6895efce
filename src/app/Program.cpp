/*
 * Carries the program from start-up through its commands to its end, all on the GUI thread. The
 * window's commands arrive through command() and closeRequested(), which count how deeply handlers
 * are nested. A search runs inside the handler of its Find command and handles events between
 * passes, so further commands arrive while it is still on the call stack. Stopping and quitting
 * therefore only set flags and ask the run to end, and the window closes once the outermost
 * handler is back. startUp() has to come before run() and before any command, as it makes the
 * window and the list.
 */
#include "app/Program.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <utility>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

#include "app/ControlIds.h"
#include "app/Pickers.h"
#include "app/SearchForm.h"
#include "results/Exports.h"
#include "results/PrintSearch.h"
#include "results/ProgressWindow.h"
#include "results/ResultLimit.h"
#include "results/ResultList.h"
#include "results/ResultListView.h"
#include "scan/SubscriberScan.h"
#include "search/PhoneNumber.h"
#include "ui/UserDialogs.h"
#include "ui/WindowExposure.h"

namespace quorvale {

namespace {

const QString captionText = QStringLiteral("Quorvale");

// How long start-up waits for the window to be exposed before it loads the
// tables anyway (a window started minimised is not exposed at all).
constexpr std::chrono::milliseconds exposeWaitLimit(1000);

}  // namespace

QString matchStatusText(int matchCount) {
    return QStringLiteral("%1 records matching your search criteria").arg(matchCount);
}

// Only 1 takes the singular, so an empty selection reads "0 rows".
QString rowsDoneText(int rows, const char* done) {
    const QString unit = rows == 1 ? QStringLiteral("row") : QStringLiteral("rows");
    return QStringLiteral("%1 %2 %3").arg(rows).arg(unit, QLatin1String(done));
}

// The directory is copied rather than moved into the first argument: locateSettings reads it in
// the same argument list, whose order of evaluation is not fixed.
Program::Program(std::string programDirectory, ProgramOptions options)
    : Program(programDirectory, locateSettings(std::nullopt, programDirectory, SettingsEnvironment{}),
              std::move(options)) {}

Program::Program(std::string programDirectory, SettingsLocation settingsLocation, ProgramOptions options)
    : options_(std::move(options)),
      resultLimit_(options_.resultLimit.value_or(defaultResultLimit())),
      dataText_(defaultDataCodepage),
      searchRun_(static_cast<SearchDisplay&>(*this), options_.refreshInterval, options_.clock) {
    state_.programDirectory = std::move(programDirectory);
    state_.settingsLocation = std::move(settingsLocation);
    searchRun_.setCountPause(options_.namesCountPause);
}

Program::~Program() = default;

void Program::startUp() {
    const SettingsProblems settingsProblems = readSettingsFile(state_.settingsLocation.file, state_.settings);
    // No message box for this one (the settings say none), but a line for
    // whoever started the program from a terminal.
    if (!settingsProblems.notWellFormed.empty()) {
        std::fprintf(stderr, "quorvale: %s\n", settingsProblems.notWellFormed.c_str());
    }
    // Replaces the default code page set by the constructor. The pickers below keep a reference to
    // this member, so it has to be settled before they are filled.
    dataText_ = DataText(state_.settings);
    const std::optional<std::string> countryCodeProblem =
        state_.settings.countryCode.empty() ? std::nullopt : countryCodeFault(state_.settings.countryCode);
    // A faulty code counts as none in every search. The settings keep it as written, for the
    // message at the end of start-up.
    countryCode_ = countryCodeProblem ? std::string() : state_.settings.countryCode;

    // The order counts: the progress window is built on the main window, and the list view on the
    // main window's view and the list.
    window_ = std::make_unique<MainWindow>(static_cast<MainWindowHandler&>(*this), dataText_, countryCode_);
    progressWindow_ = std::make_unique<ProgressWindow>(*window_);
    resultList_ = std::make_unique<ResultList>(dataText_);
    resultListView_ = std::make_unique<ResultListView>(window_->resultView(), *resultList_);
    resultListView_->setUpColumns(state_.settings);

    window_->centreOnScreen();
    window_->show();
    // Now with its frame.
    window_->centreOnScreen();
    window_->townPicker().setFocus();
    // The window reads "Loading Town and Street tables..." while they load,
    // which handles no events: under a window manager it is exposed only
    // some time after show().
    paintOnceExposed(*window_, exposeWaitLimit);
    if (options_.beforeTablesLoad) {
        options_.beforeTablesLoad();
    }

    SortedTownPicker townPicker(window_->townPicker(), dataText_);
    // Towns load before streets, because loadStreets works on the same town table and the streets
    // of a town are later read from its record.
    loadTowns(townFilePath(state_.settings, state_.settingsLocation.dataDirectory), *state_.towns, townPicker);
    StreetPickerBox streetPicker(window_->streetPicker(), dataText_);
    loadStreets(streetFilePath(state_.settings, state_.settingsLocation.dataDirectory), *state_.towns, streetPicker);

    setStatusText(QString::fromLatin1(notSearchingText));
    if (!settingsProblems.undecodable.empty()) {
        dialogs().showMessage(window_.get(), captionText, QString::fromStdString(settingsProblems.undecodable));
    }
    if (countryCodeProblem) {
        dialogs().showMessage(window_.get(), captionText,
                              QStringLiteral("The country code \"%1\" in %2 (phone/country-code) is not used: it %3.")
                                  .arg(QString::fromStdString(state_.settings.countryCode),
                                       QString::fromStdString(state_.settingsLocation.file),
                                       QString::fromStdString(*countryCodeProblem)));
    }
}

// A quit requested before this call skips the event loop altogether; quit() has no effect on a
// loop that has not started, so the flag has to be checked here.
int Program::run() {
    if (!state_.quitRequested) {
        eventLoopRunning_ = true;
        QCoreApplication::exec();
        eventLoopRunning_ = false;
    }
    // Goes first, as it was built on the main window.
    progressWindow_.reset();
    window_.reset();
    return 0;
}

// An Exit picked during a search comes in at depth 2 and goes back to 1, which ends nothing. When
// the Find command below it returns, the depth is 0 and the program ends.
void Program::command(int commandId, int notification) {
    ++handlerDepth_;
    dispatchCommand(commandId, notification);
    --handlerDepth_;
    endProgramIfQuitting();
}

void Program::closeRequested() {
    ++handlerDepth_;
    requestQuit();
    --handlerDepth_;
    endProgramIfQuitting();
}

void Program::dispatchCommand(int commandId, int notification) {
    // Dereferences the objects made by startUp(), so no command may be dispatched before it.
    const ExportContext exportContext{*resultList_,     *resultListView_, state_.settings, dataText_,
                                      *progressWindow_, dialogs(),        *window_,        &saveFolder_};
    switch (commandId) {
        case townPickerId:
            if (notification == selectionChangeNotification) {
                showStreetsOfPickedTown();
            }
            break;
        case findButtonId:
            findCommand();
            break;
        case newSearchCommand:
            newSearch();
            break;
        case saveSearchCommand:
            saveSearchToFile(exportContext);
            break;
        case printCommand:
            printSearch(exportContext, listedCriteria_);
            break;
        case exitCommand:
            requestQuit();
            break;
        case copySelectionCommand:
            window_->announce(rowsDoneText(copySelectionToClipboard(exportContext), "copied to the clipboard"));
            break;
        case selectAllCommand:
            resultListView_->selectAllRows();
            window_->announce(rowsDoneText(resultListView_->selectedCount(), "selected"));
            break;
        default:
            break;
    }
}

void Program::showStreetsOfPickedTown() {
    // The first entry gives number 0. Without a record for the number, the empty list below leaves
    // the street picker with its first entry alone.
    const TownRecord* town = state_.towns->record(pickedTownNumber(window_->townPicker()));
    static const StringList noStreets;
    listStreets(window_->streetPicker(), town != nullptr ? town->streets : noStreets, dataText_);
}

// The button serves as Find and as Cancel, told apart by searchActive. A cancel clears it at once,
// while the run may still be finishing its block; a further click then finds the flag at 0 but the
// run not yet over, and is kept for later.
void Program::findCommand() {
    if (state_.searchActive != 0) {
        state_.searchActive = 0;
        searchRun_.stopAfterBlock();
        window_->showFindButtonCancels(false);
        return;
    }
    if (searchRun_.isRunning()) {
        // The run is stopping and still examines its block: this Find waits
        // for its end, as a click waits in the queue.
        findAfterRun_ = true;
        return;
    }
    // The exchange clears the request before the next round, so several clicks during one stopping
    // run start one new search, not several. A quit in the meantime drops the request.
    do {
        startSearch();
    } while (std::exchange(findAfterRun_, false) && !state_.quitRequested);
}

void Program::newSearch() {
    // Ends a run as stoppingNow, which runSearch() takes as the sign to leave the status text
    // alone. After a stop of the other kind its final count would replace the "Not searching" set
    // below.
    searchRun_.stopNow();
    state_.searchActive = 0;
    resultList_->clearRows();
    listedCriteria_.clear();
    setStatusText(QString::fromLatin1(notSearchingText));
    window_->progressBar().setValue(0);
    resetSearchForm();
    // What is typed next goes to the form's first field.
    window_->townPicker().setFocus();
}

void Program::resetSearchForm() {
    clearCriteria(state_.criteria);
    for (const CriterionControl& control : window_->criterionControls()) {
        if (auto* edit = qobject_cast<QLineEdit*>(control.widget)) {
            edit->clear();
        }
    }
    window_->surnameMatchPicker().setCurrentIndex(0);
    {
        // Blocked so that the streets are listed once, by the call below. That call is needed in
        // any case: a picker already on its first entry signals no change.
        const QSignalBlocker blocker(window_->townPicker());
        window_->townPicker().setCurrentIndex(0);
    }
    // The street picker follows "(Search in all towns)": a street left from
    // the town picked before would be searched for by its index in every town.
    showStreetsOfPickedTown();
}

// Closes nothing itself, since a search further up the call stack may still be using the window
// and the list.
void Program::requestQuit() {
    state_.searchActive = 0;
    searchRun_.stopAfterBlock();
    state_.quitRequested = true;
}

void Program::endProgramIfQuitting() {
    // Once the outermost handler has returned, that is after a running search
    // has ended.
    if (handlerDepth_ > 0 || !state_.quitRequested || !window_) {
        return;
    }
    window_->acceptClose();
    window_->close();
    // Before run() has entered the loop there is nothing to quit; run() sees quitRequested
    // instead.
    if (eventLoopRunning_) {
        QCoreApplication::quit();
    }
}

// The list does not exist before startUp(), and the count is 0 until then.
int Program::matchCount() const { return resultList_ ? resultList_->storedRowCount() : 0; }

void Program::setStatusText(const QString& text) { window_->setStatusText(text); }

// Dialogs passed in the options stay their owner's. The standard ones are made at first use and
// kept for later calls.
UserDialogs& Program::dialogs() {
    if (options_.dialogs != nullptr) {
        return *options_.dialogs;
    }
    if (!standardDialogs_) {
        standardDialogs_ = std::make_unique<StandardDialogs>();
    }
    return *standardDialogs_;
}

void Program::startSearch() {
    // Read before anything else changes, so a refused form leaves the listed rows, their criteria
    // and the status text as they were.
    if (const std::optional<QString> refusal = readSearchForm(*window_, dataText_, countryCode_, state_.criteria)) {
        dialogs().showMessage(window_.get(), captionText, *refusal);
        return;
    }
    // Set before the run starts: a Find click handled during the run has to be taken as Cancel.
    state_.searchActive = 1;
    setStatusText(matchStatusText(0));
    window_->showFindButtonCancels(true);
    if (!window_->keepResultsBox().isChecked()) {
        resultList_->clearRows();
        listedCriteria_.clear();
    }
    // Kept results add up: a search for Smith and then one for the town zeta are named "Surname:
    // Smith / Town: zeta". If the list was cleared above, the new criteria stand alone.
    listedCriteria_ += (listedCriteria_.isEmpty() ? QString() : QStringLiteral(" / ")) + formCriteriaText(*window_);
    const bool listFull = runSearch();
    window_->showFindButtonCancels(false);
    // Shown only after the run has ended and the button reads Find again, and not at all when the
    // program is about to end.
    if (listFull && !state_.quitRequested) {
        dialogs().showMessage(window_.get(), captionText, resultLimitMessage(matchCount()));
    }
}

bool Program::runSearch() {
    const std::string path = subscriberFilePath(state_.settings, state_.settingsLocation.dataDirectory);
    // A full list stops the run as Cancel does.
    LimitedRows rows(*resultList_, resultLimit_, [this] {
        state_.searchActive = 0;
        searchRun_.stopAfterBlock();
    });
    const RunState ending =
        searchRun_.run(path, state_.criteria, *state_.towns, rows, options_.scanWindowSize, options_.scanRanges);
    // Refreshes during the run are spaced by an interval, so the rows found since the last one are
    // still unpublished here.
    resultList_->publishRows();
    if (ending != RunState::stoppingNow) {
        // The final count: every row in the list, said once to a screen reader.
        setStatusText(matchStatusText(matchCount()));
        window_->announce(matchStatusText(matchCount()));
    }
    window_->progressBar().setValue(0);
    // A run that reached the end of the file leaves the flag at 1; the next Find would then be
    // taken as Cancel.
    state_.searchActive = 0;
    // readSearchForm() expects empty criteria and adds to them, so leftovers would narrow the next
    // search.
    clearCriteria(state_.criteria);
    return rows.limitReached();
}

// Called by the search run between passes, at most once per refresh interval. The rows are
// published before the text that counts them.
void Program::showSearchProgress(int percent) {
    resultList_->publishRows();
    setStatusText(matchStatusText(matchCount()));
    window_->progressBar().setValue(percent);
}

// Clicks made during a search are handled in here, nested in the Find command. The run looks at
// its state right after this call, so a stop takes effect before the next pass.
void Program::processPendingEvents() { QCoreApplication::processEvents(); }

}  // namespace quorvale
