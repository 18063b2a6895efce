// Start-up on a program directory of its own, the main window as it opens,
// the main loop and shutdown.

#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "app/ControlIds.h"
#include "app/WindowSystem.h"
#include "config/ProgramDirectory.h"
#include "config/SettingsLocation.h"
#include "GuiFixture.h"
#include "results/ResultList.h"
#include "results/ResultTableView.h"
#include "ui/WindowColours.h"

using namespace quorvale;
using namespace quorvale::testing;

namespace {

// More turns of the idle event loop than start-up and the exit take.
constexpr int idleTurnLimit = 50;

// Reads the titles through the model's header data, in column order, so a comparison covers their
// order and number as well as their text. A header without display text gives an empty string.
QStringList columnTitles(ResultList& list) {
    QStringList titles;
    for (int column = 0; column < list.columnCount(); ++column) {
        titles << list.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return titles;
}

}  // namespace

// Each slot that starts the program makes its own program directory and Program, calls startUp()
// and then reads the window, so no slot relies on what another left behind. Slots ending in _data
// fill the table of rows for the slot of the same name, which then runs once for each row.
class StartupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsWithSettingsAndTables() {
        ProgramDirectory directory;
        RecordingDialogs dialogs;
        // The options carry a plain pointer to the recording dialogs. They are declared before the
        // Program, so they are destroyed after it and the pointer holds for the whole life of the
        // program.
        Program program(directory.path(), {.dialogs = &dialogs});
        program.startUp();
        MainWindow& window = program.window();

        QCOMPARE(program.state().programDirectory, directory.path());
        QCOMPARE(window.windowTitle(), QStringLiteral("Quorvale v0.12b"));
        QVERIFY(window.isVisible());
        QCOMPARE(window.statusText().text(), QStringLiteral("Not searching"));
        // The count includes the entry for all towns, which is the one entry left when there are
        // no data files.
        QCOMPARE(window.townPicker().count(), 6);
        // No town is chosen yet, so the street picker has a single entry even though the tables
        // are loaded and town 10 alone has three streets.
        QCOMPARE(window.streetPicker().count(), 1);
        QCOMPARE(window.findButton().text(), QStringLiteral("Find"));
        QCOMPARE(window.progressBar().value(), 0);
        QCOMPARE(columnTitles(program.resultList()), configuredTitles());
        QCOMPARE(window.resultView().horizontalHeader()->sectionSize(1), 140);
        QCOMPARE(program.state().settings.fileSeparator, std::string(";"));
        QCOMPARE(program.state().towns->record(11)->name, std::string("Alpha"));
        QCOMPARE(program.state().towns->record(10)->streets.count(), 3);
        QVERIFY(dialogs.messages.empty());
    }

    // An 8-bit config.xml is read in the code page it declares; one whose
    // encoding cannot be decoded is named in one message box once the
    // window stands, and the program starts with every setting empty.
    void eightBitSettingsAreReadOrTheirEncodingNamedOnce_data() {
        // The three bytes put in for the town title are the same in each row. The two Latin code
        // pages agree on the first two bytes and part on the third: 0xBC is U+017A in ISO-8859-2
        // and U+013D in windows-1250. Reading with the wrong one of the two therefore fails a row.
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("refused");
        QTest::newRow("ISO-8859-2") << QByteArray("ISO-8859-2") << QStringLiteral("\u0141\u00F3\u017A") << false;
        QTest::newRow("windows-1250") << QByteArray("windows-1250") << QStringLiteral("\u0141\u00F3\u013D") << false;
        QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS") << QString() << true;
    }
    void eightBitSettingsAreReadOrTheirEncodingNamedOnce() {
        QFETCH(QByteArray, encoding);
        QFETCH(QString, title);
        QFETCH(bool, refused);
        std::string config = configXml();
        // The 21 is the length of the plain XML declaration, and the 17 below that of the Town
        // name element. Both texts must stand in configXml() exactly as written here: if find()
        // returns npos, replace() throws std::out_of_range and the test ends there.
        config.replace(config.find("<?xml version=\"1.0\"?>"), 21,
                       "<?xml version=\"1.0\" encoding=\"" + encoding.toStdString() + "\"?>");
        config.replace(config.find("<name>Town</name>"), 17, "<name>\xA3\xF3\xBC</name>");
        ProgramDirectory directory(subscribers(40, {"Smith", "Jones"}), config);
        RecordingDialogs dialogs;
        Program program(directory.path(), {.dialogs = &dialogs});
        program.startUp();

        const QString configPath = QString::fromStdString(directory.path() + "/config.xml");
        if (refused) {
            // A refused file still leaves the list its full number of columns, each with an empty
            // title; the separator is empty too, not the ";" that the file gives.
            QCOMPARE(columnTitles(program.resultList()), QStringList(resultCellCount, QString()));
            QCOMPARE(program.state().settings.fileSeparator, std::string());
            // The whole list of messages is compared, so a second message box fails the test as
            // surely as a missing one. The %1 in the text takes the full path of the file.
            QCOMPARE(
                shownMessages(dialogs, &program.window()),
                QStringList{QStringLiteral("Quorvale: The settings in %1 are not used: the encoding it declares, "
                                           "\"Shift_JIS\", is not a single-byte code page known here. Save the "
                                           "file as UTF-8 or declare such a code page (ISO-8859-2, windows-1250, "
                                           "...).")
                                .arg(configPath)});
        } else {
            QStringList titles = configuredTitles();
            // Just the town's title was changed in the file, so the other titles must come through
            // as configured.
            titles[townCell] = title;
            QCOMPARE(columnTitles(program.resultList()), titles);
            QCOMPARE(program.state().settings.fileSeparator, std::string(";"));
            QVERIFY(dialogs.messages.empty());
        }
        // The window is up and loaded whatever became of the settings.
        QCOMPARE(program.window().statusText().text(), QStringLiteral("Not searching"));
        QCOMPARE(program.window().townPicker().count(), 6);
    }

    // Through the same choice as the program's main(): the user's
    // config.xml, found through XDG_CONFIG_HOME, in place of the program
    // directory's, and the data files beside it.
    void startsWithTheUsersSettings() {
        // The program directory has a complete configuration and tables of its own. Titles or
        // towns taken from there by mistake would differ from the user's and show up below.
        ProgramDirectory directory;
        TempDir user;
        std::filesystem::create_directories(user.path() / "quorvale");
        std::string columns;
        QStringList titles;
        // The titles are gathered in the order of resultColumns and later compared in the order of
        // the list's columns, so the two orders have to agree.
        for (const ResultColumn& column : resultColumns) {
            const std::string title = "User's " + std::string(column.key);
            columns += columnXml(column.cell + 1, title, "50", std::to_string(column.cell));
            titles << QString::fromStdString(title);
        }
        user.write("quorvale/config.xml",
                   "<quorvale><interface><listview>" + columns + "</listview></interface></quorvale>");
        user.write("quorvale/town.txt", "1;a\n2;b\n3;c\n4;d\n5;e\n6;f\n7;g\n30;Userville\n");
        // qgetenv() returns an empty array both for an unset variable and for one set to nothing,
        // so whether it was set is kept separately. Without that, an unset variable would come
        // back as an empty one.
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        const bool wasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(user.path().string()));
        // The environment is read here, while the variable points to the user's directory. The
        // choice made is kept in location, so the variable can be put back before the program is
        // built.
        SettingsLocation location =
            locateSettings(std::nullopt, directory.path(), SettingsEnvironment::fromProcess());
        // Restored before the first QCOMPARE, because a failed comparison returns from the
        // function at once and would leave the changed variable to the tests that follow.
        if (wasSet) {
            qputenv("XDG_CONFIG_HOME", previous);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }

        Program program(directory.path(), std::move(location));
        program.startUp();
        QCOMPARE(program.state().settingsLocation.source, SettingsSource::user);
        QCOMPARE(columnTitles(program.resultList()), titles);
        // Of the eight lines in the user's town.txt just Userville, number 30, is offered, after
        // the entry for all towns; the lines numbered 1 to 7 do not appear in the picker.
        QCOMPARE(program.window().townPicker().count(), 2);
        QCOMPARE(program.window().townPicker().itemText(1), QStringLiteral("Userville"));
    }

    void startsWithoutConfigurationOrDataFiles_data() {
        QTest::addColumn<bool>("withConfig");
        QTest::newRow("no config.xml, no data files") << false;
        QTest::newRow("config.xml, no data files") << true;
    }
    // A bare temporary directory takes the place of the ProgramDirectory used elsewhere, so the
    // only file in it is the config.xml that the second row writes.
    void startsWithoutConfigurationOrDataFiles() {
        QFETCH(bool, withConfig);
        TempDir dir;
        if (withConfig) {
            dir.write("config.xml", configXml());
        }
        Program program(dir.path().string());
        program.startUp();
        MainWindow& window = program.window();

        QCOMPARE(window.statusText().text(), QStringLiteral("Not searching"));
        QCOMPARE(window.townPicker().count(), 1);
        QCOMPARE(window.townPicker().itemText(0), QStringLiteral("(Search in all towns)"));
        // The entry for all towns carries the number 0 as its item data, and it is there even when
        // no town could be loaded.
        QCOMPARE(window.townPicker().itemData(0).toInt(), 0);
        QCOMPARE(window.streetPicker().count(), 1);
        QCOMPARE(window.streetPicker().itemText(0), QStringLiteral("(Search in all streets)"));
        QCOMPARE(program.resultList().columnCount(), int(resultCellCount));
        // Without settings the columns exist but have no title and no width, so the list has its
        // full number of columns and shows none of them.
        if (!withConfig) {
            QCOMPARE(columnTitles(program.resultList()), QStringList(resultCellCount, QString()));
            for (int column = 0; column < resultCellCount; ++column) {
                QCOMPARE(window.resultView().horizontalHeader()->sectionSize(column), 0);
            }
        }
    }

    void mainWindowFollowsTheTemplate() {
        ProgramDirectory directory;
        Program program(directory.path());
        program.startUp();
        MainWindow& window = program.window();

        // 373 x 287 dialog units and a column of 100 pixels, fixed, the menu bar on top.
        QCOMPARE(window.centralWidget()->size(), QSize(660, 466));
        // Equal minimum and maximum sizes are how Qt holds a window at a fixed size.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        // The menu bar's height is added to the 466 pixels and not taken from them, so the
        // controls keep their places whatever height the style gives the bar.
        QCOMPARE(window.height(), 466 + window.menuBar()->height());
        QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!window.windowIcon().isNull());
        // The list moves and shows tooltips as a report list does.
        QVERIFY(qobject_cast<ResultTableView*>(&window.resultView()) != nullptr);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // The frame, not just the client area, is centred in the part of the screen that desktop
        // panels leave free.
        QCOMPARE(window.frameGeometry().center(), screen.center());

        struct Placement {
            int id;
            QRect geometry;
        };
        // QWidget::geometry() is relative to the parent, so these numbers need the fields and the
        // panels to share one origin. The area code edit, for example, is at y 44: as a child of
        // the phone panel, which is 23 pixels high, it would lie outside it.
        const Placement placements[] = {
            {findButtonId, {561, 72, 89, 21}},      {resultListId, {2, 102, 654, 335}},
            {townPanelId, {9, 16, 267, 23}},        {progressBarId, {3, 442, 420, 21}},
            {statusTextId, {429, 442, 228, 20}},    {phonePanelId, {9, 44, 267, 23}},
            {surnamePanelId, {281, 44, 272, 23}},   {postalCodePanelId, {281, 16, 173, 23}},
            {streetPanelId, {9, 70, 267, 23}},      {keepPanelId, {458, 70, 95, 23}},
            {townPickerId, {65, 16, 207, 21}},      {areaCodeEditId, {65, 44, 41, 20}},
            {numberEditId, {123, 44, 95, 20}},      {streetPickerId, {65, 70, 207, 21}},
            {postalCodeEditId, {345, 16, 66, 20}},  {surnameEditId, {345, 44, 105, 20}},
            {keepResultsBoxId, {530, 73, 15, 13}},  {surnameMatchPickerId, {454, 44, 96, 21}},
            {firstNamePanelId, {281, 70, 173, 23}}, {firstNameEditId, {345, 70, 105, 20}},
        };
        for (const Placement& placement : placements) {
            QWidget* control = window.control(placement.id);
            // Checked before the geometry is read, as the lookup may give null; the message names
            // the id, since the line number is the same for each placement.
            QVERIFY2(control != nullptr, qPrintable(QString::number(placement.id)));
            QCOMPARE(control->geometry(), placement.geometry);
        }
        QCOMPARE(window.control(findButtonId), &window.findButton());
        QCOMPARE(window.control(statusTextId), &window.statusText());

        const auto* logo = window.centralWidget()->findChild<QLabel*>(QStringLiteral("logo"));
        QVERIFY(logo != nullptr);
        // The size is measured in device-independent pixels so that it holds on scaled displays:
        // at a ratio of 2 the pixmap has 174 x 112 real pixels and still counts as 87 x 56. At y
        // 15 it ends at 71, just above the Find button at 72.
        QCOMPARE(logo->pixmap().deviceIndependentSize(), QSizeF(87, 56));
        QCOMPARE(logo->pixmap().devicePixelRatio(), window.devicePixelRatioF());
        QCOMPARE(logo->pos(), QPoint(561, 15));

        const QStringList labels = {"-",      "S&urname", "Postal&code",   "&Street",
                                    "&Phone", "&Town",    "&Keep results", "First &name"};
        for (const QString& text : labels) {
            bool found = false;
            // findChildren() searches the whole tree below the central widget, so a label is found
            // whether it sits there directly or inside a panel.
            for (const QLabel* label : window.centralWidget()->findChildren<QLabel*>()) {
                found = found || label->text() == text;
            }
            QVERIFY2(found, qPrintable(text));
        }
    }

    void menuCarriesItsCommands() {
        ProgramDirectory directory;
        Program program(directory.path());
        program.startUp();
        const QList<QAction*> menus = program.window().menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0]->text(), QStringLiteral("&File"));
        QCOMPARE(menus[1]->text(), QStringLiteral("&Edit"));

        // Turns a menu into one string for each entry, "text=commandId" or "-" for a separator, so
        // a single comparison covers the texts, the shortcut letters, the ids and the order.
        auto describe = [](QMenu* menu) {
            QStringList items;
            for (QAction* item : menu->actions()) {
                items << (item->isSeparator() ? QStringLiteral("-")
                                              : item->text() + "=" + item->property("commandId").toString());
            }
            return items;
        };
        QCOMPARE(describe(menus[0]->menu()),
                 QStringList({"&New search=40001", "&Save search=40002", "&Print...=40006", "-", "E&xit=40003"}));
        QCOMPARE(describe(menus[1]->menu()),
                 QStringList({"&Copy selection to clipboard=40004", "-", "Select &all=40005"}));
    }

    void coloursOfTheDialog() {
        ProgramDirectory directory;
        Program program(directory.path());
        program.startUp();
        MainWindow& window = program.window();
        QCOMPARE(window.centralWidget()->palette().color(QPalette::Window), QColor(70, 184, 47));
        for (const int id : {townPanelId, phonePanelId, surnamePanelId, postalCodePanelId, streetPanelId, keepPanelId,
                             statusTextId, keepResultsBoxId}) {
            QWidget* control = window.control(id);
            QCOMPARE(control->palette().color(QPalette::Window), QColor(0, 168, 58));
            QCOMPARE(control->palette().color(QPalette::WindowText), QColor(255, 255, 255));
            // A child widget does not fill its background from its palette unless this is set, so
            // the right palette colour alone would not show on the screen.
            QVERIFY(control->autoFillBackground());
        }
        const QString barStyle = window.progressBar().styleSheet();
        // The style sheet is matched as text, so a change of spacing or of the way a colour is
        // written fails here even if the bar looks the same.
        QVERIFY(barStyle.contains("QProgressBar::chunk { background-color: rgb(31, 90, 19)"));
        QVERIFY(barStyle.contains("background-color: rgb(0, 168, 58)"));
        QCOMPARE(window.progressBar().maximum(), 100);

        // The painted window shows the dialog green beside the panels.
        const QImage image = window.grab().toImage();
        // grab() takes in the menu bar, so points of the central widget are mapped to the window
        // first. The point (5, 5) lies above and left of the panels, the nearest of which starts
        // at (9, 16); (12, 30) lies inside that town panel, left of its picker at x 65.
        QCOMPARE(QColor(image.pixel(window.centralWidget()->mapTo(&window, QPoint(5, 5)))), QColor(70, 184, 47));
        QCOMPARE(QColor(image.pixel(window.centralWidget()->mapTo(&window, QPoint(12, 30)))), QColor(0, 168, 58));
    }

    void tabMovesThroughTheTabStops() {
        ProgramDirectory directory;
        Program program(directory.path());
        program.startUp();
        MainWindow& window = program.window();
        window.activateWindow();
        // QApplication::focusWidget() gives null while none of the program's windows is active, so
        // the key presses below must wait for this.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The focus starts on the town picker.
        QCOMPARE(QApplication::focusWidget(), &window.townPicker());

        // The list ends with the town picker, where the focus began, so the round is proved
        // closed. Tab on the result list has to leave it for the next stop and not step from cell
        // to cell.
        const QList<QWidget*> order = {
            &window.areaCodeEdit(), &window.numberEdit(),         &window.streetPicker(),  &window.postalCodeEdit(),
            &window.surnameEdit(),  &window.surnameMatchPicker(), &window.firstNameEdit(), &window.keepResultsBox(),
            &window.findButton(),   &window.resultView(),         &window.townPicker()};
        for (QWidget* next : order) {
            // Each key goes to whichever widget has the focus now, so every step starts from where
            // the one before it ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), &window.resultView());
    }

    // Every label's Alt shortcut moves to its field: a letter of its own,
    // none the menu bar's (File, Edit).
    void everyLabelsShortcutMovesToItsField() {
        ProgramDirectory directory;
        Program program(directory.path());
        program.startUp();
        MainWindow& window = program.window();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Starts with the letters of the menus, here f and e, and grows by one with each label, so
        // a letter used twice is caught at its second use.
        QString taken;
        for (const QAction* menu : window.menuBar()->actions()) {
            taken += menu->text().at(menu->text().indexOf(QLatin1Char('&')) + 1).toLower();
        }
        int labelled = 0;
        for (QLabel* label : window.centralWidget()->findChildren<QLabel*>()) {
            // QLabel treats an ampersand as a shortcut only when the label has a buddy; without
            // one it would be drawn as a plain character. Such labels, like the "-", must
            // therefore have none.
            if (label->buddy() == nullptr) {
                QVERIFY2(!label->text().contains(QLatin1Char('&')), qPrintable(label->text()));
                continue;
            }
            const qsizetype amp = label->text().indexOf(QLatin1Char('&'));
            QVERIFY2(amp >= 0, qPrintable(label->text()));
            const QChar letter = label->text().at(amp + 1).toLower();
            QVERIFY2(!taken.contains(letter), qPrintable(label->text()));
            taken += letter;
            // The focus is put on the list first, which is no label's field, so a shortcut that
            // does nothing cannot pass because the focus was already in place.
            window.resultView().setFocus();
            QTest::keyClick(QApplication::focusWidget(), letter.toLatin1(), Qt::AltModifier);
            // Through the panel behind it, for the phone and the postal code.
            const std::map<QWidget*, QWidget*> throughPanels = {
                {window.control(phonePanelId), &window.areaCodeEdit()},
                {window.control(postalCodePanelId), &window.postalCodeEdit()}};
            // For these two labels the buddy is the panel, and the focus must end in the edit
            // named in the map. For the others the buddy itself must have it.
            const auto panel = throughPanels.find(label->buddy());
            QCOMPARE(QApplication::focusWidget(), panel != throughPanels.end() ? panel->second : label->buddy());
            ++labelled;
        }
        // Guards against a loop that passes because it skipped labels: of the eight label texts in
        // the layout, all but the "-" have a shortcut.
        QCOMPARE(labelled, 7);
        // findChildren() does not count the widget it is called on, so this says that no label
        // lies beneath the keep panel.
        QCOMPARE(window.control(keepPanelId)->findChildren<QLabel*>().size(), 0);
    }

    // Enter presses Find in a form field and on the focused button (with an
    // empty form, Find shows its message); Esc presses nothing, nor does
    // Enter on the list. A held Enter presses once.
    void enterPressesFindFromTheFormAndTheButton() {
        ProgramDirectory directory;
        RecordingDialogs dialogs;
        Program program(directory.path(), {.dialogs = &dialogs});
        program.startUp();
        MainWindow& window = program.window();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The keys that must do nothing come first, while the message list is still empty; the
        // count in the loop below can then start from zero.
        window.findButton().setFocus();
        QTest::keyClick(&window.findButton(), Qt::Key_Escape);
        window.surnameEdit().setFocus();
        QTest::keyClick(&window.surnameEdit(), Qt::Key_Escape);
        window.resultView().setFocus();
        QTest::keyClick(&window.resultView(), Qt::Key_Return);
        QVERIFY(dialogs.messages.empty());
        QVERIFY(window.isVisible());
        QVERIFY(!program.state().quitRequested);

        const QList<QWidget*> fields = {
            &window.townPicker(),     &window.areaCodeEdit(), &window.numberEdit(),         &window.streetPicker(),
            &window.postalCodeEdit(), &window.surnameEdit(),  &window.surnameMatchPicker(), &window.firstNameEdit(),
            &window.keepResultsBox(), &window.findButton()};
        std::size_t pressed = 0;
        for (QWidget* field : fields) {
            // Key_Return is the main key and Key_Enter the one on the keypad. With ten fields and
            // two keys, the loop ends with 20 messages.
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                field->setFocus();
                // The keypad's Enter comes with the keypad modifier.
                QTest::keyClick(field, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                // The expected count goes up inside the comparison, once for each press; the check
                // after the repeat uses the same value and so fails on any further message.
                QCOMPARE(dialogs.messages.size(), ++pressed);
                QCOMPARE(dialogs.messages.back().text, QStringLiteral("You must enter at least 1 search argument"));
                // The key's repeats while it is held press nothing more.
                QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
                // sendEvent() delivers at once and does not take ownership, so the event can live
                // on the stack. Its last argument marks it as an automatic repeat.
                QApplication::sendEvent(field, &repeat);
                QCOMPARE(dialogs.messages.size(), pressed);
            }
        }

        // With a surname, Enter in its edit searches.
        window.surnameEdit().setText(QStringLiteral("Smith"));
        // The surname is filled in only after the loop, which needs an empty form to get the
        // message. A search that runs adds no message, so the count stays as it was.
        QTest::keyClick(&window.surnameEdit(), Qt::Key_Return);
        QCOMPARE(program.resultList().rowCount(), 20);
        QCOMPARE(dialogs.messages.size(), pressed);
    }

    void windowIsShownBeforeTheTablesLoad() {
        ProgramDirectory directory;
        Program program(directory.path());
        QString statusWhileShown;
        // The starting values are ones the checks below reject, so the test also fails if the
        // timer does not fire during startUp().
        int townsWhileShown = -1;
        bool visibleWhileShown = false;
        int columnsWhileShown = -1;
        QTimer::singleShot(0, [&] {
            statusWhileShown = program.window().statusText().text();
            townsWhileShown = program.window().townPicker().count();
            visibleWhileShown = program.window().isVisible();
            columnsWhileShown = program.window().resultView().horizontalHeader()->sectionSize(1);
        });
        // The timer is due at once but fires only when events are processed, which startUp() does
        // after showing the window and before loading the tables. The column already has its
        // configured width then, while the town picker lacks even its entry for all towns.
        program.startUp();
        QCOMPARE(statusWhileShown, QStringLiteral("Loading Town and Street tables..."));
        QCOMPARE(townsWhileShown, 0);
        QVERIFY(visibleWhileShown);
        QCOMPARE(columnsWhileShown, 140);
        QCOMPARE(program.window().statusText().text(), QStringLiteral("Not searching"));
    }

    void closeDuringStartUpStillLoadsThenEnds() {
        ProgramDirectory directory;
        Program program(directory.path());
        // The close arrives while start-up lets the window paint.
        QTimer::singleShot(0, [&program] { program.window().close(); });
        // The close is only noted: start-up goes on to load the tables and set the final status,
        // and leaves the window hidden.
        program.startUp();
        QVERIFY(program.state().quitRequested);
        QCOMPARE(program.window().townPicker().count(), 6);
        QCOMPARE(program.window().statusText().text(), QStringLiteral("Not searching"));
        QVERIFY(!program.window().isVisible());
        // The request to quit was made before the loop began, so run() has to notice it and
        // return; nothing else here would end it.
        QCOMPARE(program.run(), 0);
    }

    // The idle program waits for events: in the 400 ms before Exit its event
    // loop goes round only the few times that its own events ask for, where
    // a loop that polls goes round without end. Counted in the loop's turns
    // (the dispatcher's aboutToBlock), which do not grow on a slow or busy
    // machine, not in CPU or wall time, which do.
    void idleLoopWaitsUntilExit() {
        ProgramDirectory directory;
        Program program(directory.path());
        program.startUp();
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        QVERIFY(dispatcher != nullptr);
        int turns = 0;
        const QMetaObject::Connection counting =
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&turns] { ++turns; });
        // A precise timer is asked for because Qt's default coarse one may be off by some 5
        // percent. The window is its context object, so the call is dropped if the window is gone
        // first.
        QTimer::singleShot(400, Qt::PreciseTimer, &program.window(),
                           [&program] { program.window().action(exitCommand)->trigger(); });
        QCOMPARE(program.run(), 0);
        // The counter is a local captured by reference, while the dispatcher lives on after this
        // function, so the connection has to end here.
        QObject::disconnect(counting);
        // The lower bound rejects a loop that ended without once waiting; the upper one rejects a
        // loop that keeps turning while idle.
        QVERIFY2(turns >= 1 && turns <= idleTurnLimit, qPrintable(QString::number(turns)));
        QVERIFY(program.state().quitRequested);
    }

    void closeBoxEndsTheLoopAsExitDoes() {
        ProgramDirectory directory;
        Program program(directory.path());
        program.startUp();
        // Set after startUp() has finished, so the close arrives inside run(), unlike the close
        // during start-up tested above.
        QTimer::singleShot(0, [&program] { program.window().close(); });
        QCOMPARE(program.run(), 0);
        QVERIFY(program.state().quitRequested);
    }

    void programDirectoryIsTheExecutablesDirectory_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("directory");
        QTest::newRow("nested") << "/opt/tools/phone/quorvale"
                                << "/opt/tools/phone";
        // For a program in the root directory the result is empty, not "/". Callers append "/" and
        // a file name, which then gives "/config.xml" and not a doubled slash.
        QTest::newRow("root") << "/quorvale"
                              << "";
    }
    void programDirectoryIsTheExecutablesDirectory() {
        QFETCH(QString, path);
        QFETCH(QString, directory);
        QCOMPARE(QString::fromStdString(directoryOfPath(path.toStdString())), directory);
        // With no program path to go by, the result must match the directory that Qt itself
        // reports.
        QCOMPARE(QString::fromStdString(executableDirectory(nullptr)), QCoreApplication::applicationDirPath());
    }

    // Whether the window would find no display, from -platform and the
    // variables; an empty text is "there is one, or no display is needed".
    void noDisplayIsToldBeforeQtIsStarted_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("qpaPlatform");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QString>("told");
        // The rows hold only the reason; the test puts the common start of the message before it.
        const QString neither = QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set");
        QTest::newRow("nothing_set") << ""
                                     << ""
                                     << ""
                                     << "" << neither;
        QTest::newRow("x_display") << ""
                                   << ""
                                   << ":0"
                                   << ""
                                   << "";
        QTest::newRow("wayland_display") << ""
                                         << ""
                                         << ""
                                         << "wayland-0"
                                         << "";
        QTest::newRow("offscreen_needs_none") << ""
                                              << "offscreen"
                                              << ""
                                              << ""
                                              << "";
        // A platform chosen by name needs its own display: the Wayland display that is set here
        // does not help xcb, and in the next row an X display does not help wayland.
        QTest::newRow("xcb_without_display") << ""
                                             << "xcb"
                                             << ""
                                             << "wayland-0"
                                             << "DISPLAY is not set";
        QTest::newRow("wayland_without_display") << ""
                                                 << "wayland"
                                                 << ":0"
                                                 << ""
                                                 << "WAYLAND_DISPLAY is not set";
        QTest::newRow("xcb_with_options") << ""
                                          << "xcb:nograb"
                                          << ":0"
                                          << ""
                                          << "";
        // This row and the next show that the argument wins over the variable. By the variable
        // alone this one would be told that DISPLAY is not set, and the next one would be told
        // nothing.
        QTest::newRow("argument_before_variable") << "offscreen"
                                                  << "xcb"
                                                  << ""
                                                  << ""
                                                  << "";
        QTest::newRow("argument_xcb") << "xcb"
                                      << "offscreen"
                                      << ""
                                      << ""
                                      << "DISPLAY is not set";
    }
    void noDisplayIsToldBeforeQtIsStarted() {
        QFETCH(QString, argument);
        QFETCH(QString, qpaPlatform);
        QFETCH(QString, display);
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, told);
        // An empty cell in the table stands for a variable or argument that is not given at all,
        // so the rows do not cover one that is set to an empty text.
        const auto given = [](const QString& value) {
            return value.isEmpty() ? std::nullopt : std::optional<std::string>(value.toStdString());
        };
        const WindowSystemEnvironment environment{given(argument), given(qpaPlatform), given(display),
                                                  given(waylandDisplay)};
        const std::optional<std::string> missing = missingDisplay(environment);
        // No value and an empty text both compare equal to a null QString, so rows without a
        // message need no case of their own.
        QCOMPARE(QString::fromStdString(missing.value_or("")),
                 told.isEmpty() ? QString() : QStringLiteral("quorvale: no display to open the window on: ") + told);
    }

    void platformArgumentIsReadFromTheCommandLine() {
        // Laid out as main() receives it, with a null pointer after the last argument that the
        // count of 5 leaves out. The option is found behind others and their values.
        const char* const arguments[] = {"quorvale", "--config", "a.xml", "-platform", "minimal", nullptr};
        QCOMPARE(
            QString::fromStdString(WindowSystemEnvironment::fromProcess(5, arguments).platformArgument.value_or("")),
            QStringLiteral("minimal"));
        // Here -platform is the last argument and the null pointer follows it. The result must be
        // no value, not an attempt to read that pointer as text.
        const char* const without[] = {"quorvale", "-platform", nullptr};
        QVERIFY(!WindowSystemEnvironment::fromProcess(2, without).platformArgument.has_value());
    }
};

// QTEST_MAIN creates the application object before the first slot runs, so the display tests above
// call the check directly with made-up environments. The .moc file is included below because the
// class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(StartupTest)
#include "startup_test.moc"
