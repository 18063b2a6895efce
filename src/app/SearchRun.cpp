// The search run on the GUI thread: Find takes the criteria from the form and
// scans the subscriber file one block per pass; between two blocks the
// pending window events are processed, so that Cancel, New search, Exit and
// the other commands run nested inside the search.

#include <algorithm>
#include <array>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "app/Pickers.h"
#include "app/Program.h"
#include "results/ResultLimit.h"
#include "results/ResultList.h"
#include "search/SubscriberScan.h"
#include "ui/UserDialogs.h"

namespace quorvale {

namespace {

using Clock = std::chrono::steady_clock;

const QString captionText = QString::fromLatin1(messageBoxCaption);

// Appends each matching row at matchCount and counts it, until the list
// holds as much as it may; the rows behind are not added.
class ListedRows : public RowSink {
public:
    ListedRows(ResultList& list, int& matchCount, const ResultLimit& limit)
        : list_(list), matchCount_(matchCount), limit_(limit) {}
    void appendRow(const ResultRow& row) override {
        if (full_ || limit_.reachedBy(list_)) {
            full_ = true;
            return;
        }
        list_.appendRow(row);
        ++matchCount_;
    }
    bool full() const { return full_; }

private:
    ResultList& list_;
    int& matchCount_;
    const ResultLimit& limit_;
    bool full_ = false;
};

}  // namespace

class SearchHost : public ScanHost {
public:
    SearchHost(Program& program, const ListedRows& rows)
        : program_(program), rows_(rows), lastTurn_(Clock::now()), lastRefresh_(lastTurn_) {}

    HostAnswer betweenBlocks(const ScanProgress& progress) override {
        markTurn();
        ++stats_.passes;
        if (Clock::now() - lastRefresh_ >= program_.options_.refreshInterval) {
            program_.showSearchProgress(progress.percent);
            ++stats_.refreshes;
            lastRefresh_ = Clock::now();
        }
        QCoreApplication::processEvents();
        if (program_.runStoppedAtOnce_ || rows_.full()) {
            return HostAnswer::stopNow;
        }
        return program_.state_.searchActive != 0 ? HostAnswer::goOn : HostAnswer::stopAfterBlock;
    }

    // The run's end hands control back to the event loop: one more turn.
    const SearchRunStats& finish() {
        markTurn();
        return stats_;
    }

private:
    void markTurn() {
        const Clock::time_point now = Clock::now();
        stats_.longestEventGap = std::max<std::chrono::nanoseconds>(stats_.longestEventGap, now - lastTurn_);
        lastTurn_ = now;
    }

    Program& program_;
    const ListedRows& rows_;
    Clock::time_point lastTurn_;
    Clock::time_point lastRefresh_;
    SearchRunStats stats_;
};

bool Program::readSearchForm(SearchFormValues& form) {
    struct FormText {
        const QLineEdit& edit;
        std::string& value;
        const char* label;
    };
    const std::array<FormText, 4> texts{{
        {window_->surnameEdit(), form.surname, "Surname"},
        {window_->postalCodeEdit(), form.postalCode, "Postalcode"},
        {window_->areaCodeEdit(), form.areaCode, "Phone"},
        {window_->numberEdit(), form.number, "Phone"},
    }};
    for (const FormText& text : texts) {
        if (!dataText_.encode(text.edit.text(), text.value)) {
            // No record can hold such a character: searching for something
            // else instead would be a wrong result.
            dialogs().showMessage(window_.get(), captionText,
                                  QStringLiteral("The %1 field holds a character that the directory's code page "
                                                 "(%2) does not have, so no entry can match it.")
                                      .arg(QString::fromLatin1(text.label), dataText_.name()));
            return false;
        }
    }
    form.townNumber = pickedTownNumber(window_->townPicker());
    form.streetPosition = std::max(0, window_->streetPicker().currentIndex());
    return true;
}

void Program::startSearch() {
    SearchFormValues form;
    if (!readSearchForm(form)) {
        return;
    }
    if (!collectCriteria(form, state_.criteria)) {
        dialogs().showMessage(window_.get(), captionText, QString::fromLatin1(noCriterionMessage));
        return;
    }
    state_.searchActive = 1;
    setStatusText(matchStatusText(0));
    window_->findButton().setText(QStringLiteral("Cancel"));
    if (!window_->keepResultsBox().isChecked()) {
        state_.matchCount = 0;
        resultList_->clearRows();
    }
    runSearch();
    window_->findButton().setText(QStringLiteral("Find"));
    if (lastRunStats_.stoppedAtResultLimit && !state_.quitRequested) {
        dialogs().showMessage(window_.get(), captionText, resultLimitMessage(state_.matchCount));
    }
}

void Program::runSearch() {
    const std::string path = subscriberFilePath(state_.settings, state_.settingsLocation.dataDirectory);
    ListedRows rows(*resultList_, state_.matchCount, resultLimit_);
    SearchHost host(*this, rows);
    runInProgress_ = true;
    runStoppedAtOnce_ = false;
    {
        SubscriberScan scan(state_.criteria, *state_.towns, rows, options_.scanWindowSize);
        if (scan.open(path)) {
            while (scan.runPass(host)) {
            }
        }
    }
    resultList_->publishRows();
    if (!runStoppedAtOnce_) {
        // The final count: every row in the list.
        setStatusText(matchStatusText(state_.matchCount));
    }
    window_->progressBar().setValue(0);
    state_.searchActive = 0;
    clearCriteria(state_.criteria);
    runInProgress_ = false;
    runStoppedAtOnce_ = false;
    lastRunStats_ = host.finish();
    lastRunStats_.stoppedAtResultLimit = rows.full();
}

void Program::showSearchProgress(int percent) {
    resultList_->publishRows();
    setStatusText(matchStatusText(state_.matchCount));
    window_->progressBar().setValue(percent);
}

}  // namespace quorvale
