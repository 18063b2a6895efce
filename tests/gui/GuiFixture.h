#pragma once
// What the GUI tests share: a program directory with its data files, answers
// to the message boxes and the file dialog, and a way to act between two
// blocks of a running search.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "app/Program.h"
#include "base/ResultCells.h"
#include "common/DataDirectory.h"
#include "common/TempFile.h"
#include "results/ProgressWindow.h"
#include "ui/UserDialogs.h"

namespace quorvale::testing {

struct ShownMessage {
    QWidget* owner;
    QString caption;
    QString text;
};

// Records every message box instead of showing it; answers the save dialog
// with a path (empty: cancelled) and a file type (empty: the first one
// offered), and records the folder it was opened in and the types offered.
class RecordingDialogs : public UserDialogs {
public:
    void showMessage(QWidget* owner, const QString& caption, const QString& text) override {
        messages.push_back({owner, caption, text});
    }
    SaveFileChoice chooseSaveFile(const QString& folder, const QStringList& nameFilters) override {
        ++saveDialogsShown;
        saveFolders.append(folder);
        offeredTypes = nameFilters;
        return {saveAnswer, saveType.isEmpty() ? nameFilters.value(0) : saveType};
    }
    // The preview painted once onto a PDF printer writing `printFile` (none:
    // the preview is only recorded); whether the paint went through.
    void showPrintPreview(QWidget* owner, const QString& caption,
                          const std::function<bool(QPrinter&)>& paint) override {
        previews.push_back({owner, caption, QString()});
        if (!printFile.isEmpty()) {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printFile);
            printed = paint(printer);
        }
    }

    std::vector<ShownMessage> messages;
    int saveDialogsShown = 0;
    QStringList saveFolders;
    QStringList offeredTypes;
    QString saveAnswer;
    QString saveType;
    std::vector<ShownMessage> previews;
    QString printFile;
    bool printed = false;
};

// Each message shown as "caption: text", marked when `owner` did not own it,
// so that one comparison covers the count, the owners and the texts.
inline QStringList shownMessages(const RecordingDialogs& dialogs, const QWidget* owner) {
    QStringList shown;
    for (const ShownMessage& message : dialogs.messages) {
        shown << (message.owner == owner ? QString() : QStringLiteral("(not owned by the window) ")) +
                     message.caption + QStringLiteral(": ") + message.text;
    }
    return shown;
}

inline std::string columnXml(int number, const std::string& name, const std::string& size, const std::string& index) {
    const std::string tag = "column" + std::to_string(number);
    return "<" + tag + "><name>" + name + "</name><size>" + size + "</size><index>" + index + "</index></" + tag +
           ">";
}

// The display order of the columns as given: column i at place i.
inline std::vector<std::string> columnsInCellOrder() {
    std::vector<std::string> indexes;
    for (const ResultColumn& column : resultColumns) {
        indexes.push_back(std::to_string(column.cell));
    }
    return indexes;
}

// The titles a config.xml written by configXml gives the columns, in cell order.
inline QStringList configuredTitles() {
    QStringList titles;
    for (const ResultColumn& column : resultColumns) {
        titles << QString::fromUtf8(column.title.data(), static_cast<qsizetype>(column.title.size()));
    }
    return titles;
}

// config.xml with every column titled, in the given display order.
inline std::string configXml(const std::vector<std::string>& indexes = columnsInCellOrder(),
                             const std::string& extraData = "") {
    std::string columnsXml;
    for (const ResultColumn& column : resultColumns) {
        columnsXml += columnXml(column.cell + 1, std::string(column.title), std::to_string(column.width),
                                indexes.at(static_cast<std::size_t>(column.cell)));
    }
    return "<?xml version=\"1.0\"?>\n<quorvale><export><file><seperator>;</seperator></file>"
           "<clipboard><seperator>|</seperator></clipboard></export><data>" +
           extraData + "</data><interface><listview>" + columnsXml + "</listview></interface></quorvale>\n";
}

// Seven header lines, then the towns.
inline const std::string fixtureTowns =
    "1;Hidden One\n2;Hidden Two\n3;Hidden Three\n4;Hidden Four\n5;Hidden Five\n6;Hidden Six\n7;Hidden Seven\n"
    "10;zeta\n11;Alpha\n12;beta\n13;Gamma\n14;delta\n";

// Town 10 has three streets, listed out of alphabetical order; town 11 has one.
inline const std::string fixtureStreets = "1;10;Station Road\n2;10;Abbey Lane\n3;10;Mill Street\n4;11;High Street\n";

// A subscriber line: phone, town, street, unused, house, hidden, postal code,
// surname, first name, second name.
inline std::string subscriberLine(int serial, const std::string& surname, int town = 10, int street = 0) {
    return "020-" + std::to_string(100000 + serial) + ";" + std::to_string(town) + ";" + std::to_string(street) +
           ";x;" + std::to_string(serial % 50) + ";h;" + std::to_string(1000 + serial % 9000) + "AB;" + surname +
           ";Anna;;\n";
}

// `count` subscribers whose surnames cycle through `surnames`.
inline std::string subscribers(int count, const std::vector<std::string>& surnames) {
    std::string text;
    for (int serial = 0; serial < count; ++serial) {
        text += subscriberLine(serial, surnames[static_cast<std::size_t>(serial) % surnames.size()]);
    }
    return text;
}

// A program directory holding config.xml (none when `config` is empty) and
// the three data files.
struct ProgramDirectory : DataDirectory {
    explicit ProgramDirectory(const std::string& subscriberText = subscribers(40, {"Smith", "Jones"}),
                              const std::string& config = configXml())
        : DataDirectory({fixtureTowns, fixtureStreets, subscriberText}, AsProgramDirectory{config}) {}
};

// The program a test works on, on a program directory of its own. A test
// class derives from it beside QObject, makes the directory and starts the
// program in init() or in the test itself, and calls endProgram() in cleanup().
class ProgramFixture {
protected:
    // A new program directory, made as ProgramDirectory makes it; the
    // program on the previous one ends first.
    template <typename... DirectoryArguments>
    void makeDirectory(DirectoryArguments&&... arguments) {
        program_.reset();
        directory_ = std::make_unique<ProgramDirectory>(std::forward<DirectoryArguments>(arguments)...);
    }

    // The program started on the directory and shown, its tables loaded; the
    // one running ends first, and dialogs_ starts with nothing recorded.
    void startProgram(const ProgramOptions& options = {}) {
        program_.reset();
        dialogs_ = RecordingDialogs();
        program_ = std::make_unique<Program>(directory_->path(), options);
        program_->startUp();
    }

    // The program, and its window with it, before the directory it runs on.
    void endProgram() {
        program_.reset();
        directory_.reset();
        dialogs_ = RecordingDialogs();
    }

    MainWindow& window() { return program_->window(); }

    std::unique_ptr<ProgramDirectory> directory_;
    RecordingDialogs dialogs_;
    std::unique_ptr<Program> program_;
};

// A progress window that records what an export asks of it; its Cancel is
// pressed at the given call of cancelRequested (0: never).
class CancellingProgress : public ProgressWindow {
public:
    using ProgressWindow::ProgressWindow;
    void openProgress(const QString& caption) override {
        events << QStringLiteral("open ") + caption;
        ProgressWindow::openProgress(caption);
    }
    void openCancellableProgress(const QString& caption) override {
        events << QStringLiteral("open with Cancel ") + caption;
        ProgressWindow::openCancellableProgress(caption);
    }
    bool cancelRequested() override {
        ++calls;
        return (cancelAt != 0 && calls >= cancelAt) || ProgressWindow::cancelRequested();
    }
    void closeProgress() override {
        events << QStringLiteral("close");
        ProgressWindow::closeProgress();
    }

    QStringList events;
    int calls = 0;
    int cancelAt = 0;
};

// Runs `action` at every turn of event processing while a search runs: each
// turn takes the call posted at the previous one.
class EveryTurn : public QObject {
public:
    EveryTurn(Program& program, std::function<void(int turn)> action)
        : program_(program), action_(std::move(action)) {
        post();
    }

private:
    void post() {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!program_.isSearchRunning()) {
                    post();  // the run has not started yet
                    return;
                }
                action_(++turn_);
                if (program_.isSearchRunning()) {
                    post();
                }
            },
            Qt::QueuedConnection);
    }

    Program& program_;
    std::function<void(int)> action_;
    int turn_ = 0;
};

}  // namespace quorvale::testing
