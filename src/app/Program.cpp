#include "app/Program.h"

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
#include "results/Exports.h"
#include "results/ProgressWindow.h"
#include "results/ResultList.h"
#include "ui/UserDialogs.h"

namespace quorvale {

QString matchStatusText(int matchCount) {
    return QStringLiteral("%1 records matching your search criteria").arg(matchCount);
}

Program::Program(std::string programDirectory, ProgramOptions options)
    : Program(programDirectory, locateSettings(std::nullopt, programDirectory, SettingsEnvironment{}), options) {}

Program::Program(std::string programDirectory, SettingsLocation settingsLocation, ProgramOptions options)
    : options_(options), resultLimit_(options.resultLimit.value_or(defaultResultLimit())),
      dataText_(defaultDataCodepage) {
    state_.programDirectory = std::move(programDirectory);
    state_.settingsLocation = std::move(settingsLocation);
}

Program::~Program() = default;

void Program::startUp() {
    const std::string settingsProblem = readSettingsFile(state_.settingsLocation.file, state_.settings);
    dataText_ = DataText(state_.settings);

    window_ = std::make_unique<MainWindow>(static_cast<MainWindowHandler&>(*this));
    progressWindow_ = std::make_unique<ProgressWindow>(*window_);
    resultList_ = std::make_unique<ResultList>(dataText_);
    resultList_->attachView(window_->resultView());
    resultList_->setUpColumns(state_.settings);

    window_->centreOnScreen();
    window_->show();
    // Now with its frame.
    window_->centreOnScreen();
    window_->findButton().setFocus();
    // Let the window paint while the tables load.
    QCoreApplication::processEvents();

    SortedTownPicker townPicker(window_->townPicker(), dataText_);
    loadTowns(townFilePath(state_.settings, state_.settingsLocation.dataDirectory), *state_.towns, townPicker);
    StreetPickerBox streetPicker(window_->streetPicker(), dataText_);
    loadStreets(streetFilePath(state_.settings, state_.settingsLocation.dataDirectory), *state_.towns, streetPicker);

    setStatusText(QString::fromLatin1(notSearchingText));
    if (!settingsProblem.empty()) {
        dialogs().showMessage(window_.get(), QString::fromLatin1(messageBoxCaption),
                              QString::fromStdString(settingsProblem));
    }
}

int Program::run() {
    if (!state_.quitRequested) {
        eventLoopRunning_ = true;
        QCoreApplication::exec();
        eventLoopRunning_ = false;
    }
    progressWindow_.reset();
    window_.reset();
    return 0;
}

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
    const ExportContext exportContext{*resultList_, state_.settings, dataText_, *progressWindow_, dialogs(), *window_};
    switch (commandId) {
    case townPickerId:
        if (notification == selectionChangeNotification) {
            showStreetsOfPickedTown();
        }
        break;
    case findButtonId:
        if (state_.searchActive != 0) {
            state_.searchActive = 0;
            window_->findButton().setText(QStringLiteral("Find"));
        } else if (!runInProgress_) {
            // A run that is stopping still examines its block; Find waits for its end.
            startSearch();
        }
        break;
    case newSearchCommand:
        newSearch();
        break;
    case saveSearchCommand:
        saveSearchToFile(exportContext);
        break;
    case exitCommand:
        requestQuit();
        break;
    case copySelectionCommand:
        copySelectionToClipboard(exportContext);
        break;
    case selectAllCommand:
        resultList_->selectAllRows();
        break;
    default:
        break;
    }
}

void Program::showStreetsOfPickedTown() {
    const TownRecord* town = state_.towns->record(pickedTownNumber(window_->townPicker()));
    static const StringList noStreets;
    listStreets(window_->streetPicker(), town != nullptr ? town->streets : noStreets, dataText_);
}

void Program::newSearch() {
    if (runInProgress_) {
        runStoppedAtOnce_ = true;
    }
    state_.searchActive = 0;
    state_.matchCount = 0;
    resultList_->clearRows();
    setStatusText(QString::fromLatin1(notSearchingText));
    window_->progressBar().setValue(0);
    resetSearchForm();
}

void Program::resetSearchForm() {
    clearCriteria(state_.criteria);
    window_->surnameEdit().clear();
    window_->postalCodeEdit().clear();
    window_->areaCodeEdit().clear();
    window_->numberEdit().clear();
    {
        const QSignalBlocker blocker(window_->townPicker());
        window_->townPicker().setCurrentIndex(0);
    }
    // The street picker follows "(Search in all towns)": a street left from
    // the town picked before would be searched for by its index in every town.
    showStreetsOfPickedTown();
}

void Program::requestQuit() {
    state_.searchActive = 0;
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
    if (eventLoopRunning_) {
        QCoreApplication::quit();
    }
}

void Program::setStatusText(const QString& text) {
    window_->statusText().setText(text);
}

UserDialogs& Program::dialogs() {
    if (options_.dialogs != nullptr) {
        return *options_.dialogs;
    }
    if (!standardDialogs_) {
        standardDialogs_ = std::make_unique<StandardDialogs>();
    }
    return *standardDialogs_;
}

}  // namespace quorvale
