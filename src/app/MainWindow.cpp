#include "app/MainWindow.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegularExpressionValidator>
#include <QScreen>

#include "app/ControlIds.h"
#include "app/FormEdits.h"
#include "app/MenuAccessible.h"
#include "app/PickerAccessible.h"
#include "app/Pickers.h"
#include "app/Pictures.h"
#include "app/StatusAccessible.h"
#include "app/SurnameMatch.h"
#include "search/CriterionTable.h"
#include "ui/DataText.h"
#include "ui/FocusMark.h"
#include "ui/WindowColours.h"
#include "ui_mainDialog.h"

namespace quorvale {

namespace {

// The template's font is an 8-point sans serif whose dialog base units are
// 6 x 13 pixels at 96 dpi, the ×1.5 / ×1.625 the geometry was converted
// with. Liberation Sans at 10 pixels comes closest of the faces measured
// (average character width 5.83 against 6) among those on which every text
// of the template fits its control. A pixel size, because the geometry is in
// pixels whatever the screen's dots per inch.
QFont dialogFont(const QFont& base) {
    QFont font = base;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("Arial")});
    font.setPixelSize(dialogFontPixelSize);
    return font;
}

// The widgets that keep the platform's colours, not the dialog's green they
// would inherit from the dialog area.
void keepDefaultColours(QWidget& widget) {
    QPalette palette = QApplication::palette(&widget);
    palette.setResolveMask(~QPalette::ResolveMask(0));
    widget.setPalette(palette);
}

// Qt makes a widget's interface as the form is built, before the widget is
// given its own: dropped, the next query makes it anew.
void dropCachedInterface(QWidget& widget) {
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(&widget);
    if (made != nullptr) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

}  // namespace

MainWindow::MainWindow(MainWindowHandler& handler, const DataText& dataText, std::string countryCode)
    : handler_(handler), ui_(std::make_unique<Ui::MainDialog>()) {
    installPickerAccessible();
    ui_->setupUi(this);
    setFont(dialogFont(font()));
    // The menus are windows of their own, which take no font from the window.
    for (QMenu* menu : {ui_->fileMenu, ui_->editMenu}) {
        menu->setFont(font());
    }
    // A caption with a system menu, a minimise box and a close box; no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(programIcon());
    ui_->logo->setPixmap(logoPicture(devicePixelRatioF()));
    setUpFields(dataText, std::move(countryCode));

    ui_->resultView->installEventFilter(this);
    // Enter in a form field presses Find.
    for (QWidget* field : formFields()) {
        field->installEventFilter(this);
    }
    // The box is 13 pixels high, as the template's 8 dialog units: the
    // style's larger indicator would lose its lower edge.
    ui_->keepResultsBox->setStyleSheet(QStringLiteral("QCheckBox::indicator { width: 13px; height: 13px; }"));
    // A text too long for the status panel is cut at its end.
    ui_->statusText->setIndent(0);

    for (QComboBox* picker : {ui_->townPicker, ui_->streetPicker, ui_->surnameMatchPicker}) {
        setUpDropDown(*picker);
    }

    // Enter presses Find from a form field and on the button itself (the
    // event filter); as no default button, Find is not pressed from the list.
    ui_->findButton->setAutoDefault(false);
    ui_->findButton->setDefault(false);
    ui_->findButton->installEventFilter(this);

    setUpShortcuts();
    setUpAccessibility();

    applyColours();
    new FocusMark(*ui_->dialogArea);
    connectCommands();
    setFixedSize(sizeHint());
}

// Each control that gives a criterion, with its row and its label: the form
// is read, cleared and set up from this list.
void MainWindow::setUpFields(const DataText& dataText, std::string countryCode) {
    const auto row = [](std::string_view name) { return [at = *criterionNamed(name)] { return at; }; };
    listSurnameMatches(*ui_->surnameMatchPicker);
    areaCodeField_ = new AreaCodeField(*ui_->areaCodeEdit, *ui_->numberEdit, std::move(countryCode));
    criterionControls_ = {
        {ui_->surnameEdit, [this] { return *criterionNamed(surnameMatch().row); }, ui_->surnameLabel},
        {ui_->firstNameEdit, row("first-name"), ui_->firstNameLabel},
        {ui_->postalCodeEdit, row("postal"), ui_->postalCodeLabel},
        {ui_->areaCodeEdit, [this] { return *criterionNamed(areaCodeField_->holdsWholeNumber() ? "phone" : "area"); },
         ui_->phoneLabel},
        {ui_->numberEdit, row("number"), ui_->phoneLabel},
        {ui_->townPicker, row("town"), ui_->townLabel},
        {ui_->streetPicker, row("street"), ui_->streetLabel},
    };
    ui_->numberEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui_->numberEdit));
    ui_->postalCodeEdit->setValidator(new PostalCodeValidator(dataText, ui_->postalCodeEdit));
    ui_->postalCodeEdit->installEventFilter(this);
    // A label whose buddy is a field gives the field its text as the name a
    // screen reader says ("Phone", "Postalcode"), where the field's own
    // ("Phone area code", "Postal code") tells more: these two labels move
    // to their fields through the panels behind them.
    const std::pair<QLabel*, QWidget*> throughPanels[] = {{ui_->phonePanel, ui_->areaCodeEdit},
                                                          {ui_->postalCodePanel, ui_->postalCodeEdit}};
    for (const auto& [panel, field] : throughPanels) {
        panel->setFocusPolicy(Qt::ClickFocus);
        forwardFocus(*panel, *field);
    }
    ui_->phoneLabel->setBuddy(ui_->phonePanel);
    ui_->postalCodeLabel->setBuddy(ui_->postalCodePanel);
}

MainWindow::~MainWindow() = default;

void MainWindow::applyColours() {
    paintAsDialog(*ui_->dialogArea);
    for (QLabel* label : ui_->dialogArea->findChildren<QLabel*>()) {
        paintAsStatic(*label);
    }
    paintAsStatic(*ui_->keepResultsBox);
    // The style paints the room right of the indicator in the button colour.
    QPalette keepPalette = ui_->keepResultsBox->palette();
    keepPalette.setColor(QPalette::Button, staticColour);
    ui_->keepResultsBox->setPalette(keepPalette);
    styleProgressBar(*ui_->progressBar);
    for (const CriterionControl& control : criterionControls_) {
        keepDefaultColours(*control.widget);
    }
    for (QWidget* widget :
         std::initializer_list<QWidget*>{ui_->findButton, ui_->resultView, ui_->surnameMatchPicker}) {
        keepDefaultColours(*widget);
    }
}

void MainWindow::setUpShortcuts() {
    ui_->newSearchAction->setShortcut(Qt::CTRL | Qt::Key_N);
    ui_->saveSearchAction->setShortcut(Qt::CTRL | Qt::Key_S);
    ui_->printAction->setShortcut(Qt::CTRL | Qt::Key_P);
    ui_->exitAction->setShortcut(Qt::CTRL | Qt::Key_Q);
    // Copy and Select all act on the list only while it has the focus:
    // inside an edit the keys keep their meaning for the edit's text.
    for (QAction* listAction : {ui_->copySelectionAction, ui_->selectAllAction}) {
        listAction->setShortcutContext(Qt::WidgetShortcut);
        ui_->resultView->addAction(listAction);
    }
    ui_->copySelectionAction->setShortcut(Qt::CTRL | Qt::Key_C);
    ui_->selectAllAction->setShortcut(Qt::CTRL | Qt::Key_A);
}

void MainWindow::setUpAccessibility() {
    for (QComboBox* picker : {ui_->townPicker, ui_->streetPicker, ui_->surnameMatchPicker}) {
        announcePickedEntries(*picker);
    }
    // An edit reports the first position of its caret the first time it is
    // placed, which is inside its first focus-in, before the focus itself is
    // reported; a screen reader then moves to the edit without saying its
    // name. Placed now, before any reader listens, the caret is reported
    // only when it moves.
    for (const CriterionControl& control : criterionControls_) {
        if (auto* edit = qobject_cast<QLineEdit*>(control.widget)) {
            edit->setCursorPosition(0);
        }
    }
    markAsStatusBar(*ui_->statusText);
    for (QMenu* menu : {ui_->fileMenu, ui_->editMenu}) {
        describeMenuItems(*menu);
    }
    for (QWidget* widget : std::initializer_list<QWidget*>{ui_->townPicker, ui_->streetPicker,
                                                           ui_->surnameMatchPicker, ui_->statusText}) {
        dropCachedInterface(*widget);
    }
}

void MainWindow::announce(const QString& text) { announceInStatusBar(*ui_->statusText, text); }

std::vector<QWidget*> MainWindow::formFields() const {
    std::vector<QWidget*> fields;
    for (const CriterionControl& control : criterionControls_) {
        fields.push_back(control.widget);
    }
    fields.push_back(ui_->surnameMatchPicker);
    fields.push_back(ui_->keepResultsBox);
    return fields;
}

void MainWindow::showFindButtonCancels(bool cancels) {
    findButtonCancels_ = cancels;
    ui_->findButton->setText(cancels ? QStringLiteral("Cancel") : QStringLiteral("Find"));
}

void MainWindow::setStatusText(const QString& text) {
    QLabel& status = *ui_->statusText;
    // A label sends its new text to a screen reader as a name change.
    status.setText(text);
    const bool fits = status.fontMetrics().horizontalAdvance(text) <= status.contentsRect().width();
    status.setAlignment(fits ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
}

void MainWindow::connectCommands() {
    // Cancel acts on the press: a click needs its release too, which another
    // program's pointer grab or a focus change before it can take away, and
    // the run would go on to its end. The click that follows is then not a
    // second command.
    connect(ui_->findButton, &QPushButton::pressed, this, [this] {
        swallowNextFindClick_ = false;
        if (findButtonCancels_) {
            swallowNextFindClick_ = true;
            handler_.command(findButtonId, noNotification);
        }
    });
    connect(ui_->findButton, &QPushButton::clicked, this, [this] {
        if (std::exchange(swallowNextFindClick_, false)) {
            return;
        }
        handler_.command(findButtonId, noNotification);
    });
    // Only a selection the user makes notifies: the program changes it with
    // the picker's signals blocked.
    connect(ui_->townPicker, &QComboBox::currentIndexChanged, this,
            [this] { handler_.command(townPickerId, selectionChangeNotification); });
    for (QAction* menuAction : findChildren<QAction*>()) {
        const QVariant commandId = menuAction->property(commandIdProperty);
        if (commandId.isValid()) {
            connect(menuAction, &QAction::triggered, this,
                    [this, id = commandId.toInt()] { handler_.command(id, noNotification); });
        }
    }
}

void MainWindow::centreOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

bool MainWindow::event(QEvent* event) {
    // On a screen of another device pixel ratio the logo is drawn anew.
    if (event->type() == QEvent::ScreenChangeInternal) {
        ui_->logo->setPixmap(logoPicture(devicePixelRatioF()));
    }
    return QMainWindow::event(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!closeAccepted_) {
        handler_.closeRequested();
    }
    event->setAccepted(closeAccepted_);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return QMainWindow::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (pressesFind(watched, *key)) {
        // A held key presses once: its repeats would cancel the search it started.
        if (!key->isAutoRepeat()) {
            if (watched == ui_->findButton) {
                ui_->findButton->click();
            } else {
                handler_.command(findButtonId, noNotification);
            }
        }
        return true;
    }
    // A typed space never reaches the postal code; pasted text is not filtered.
    if (watched == ui_->postalCodeEdit && key->text() == QStringLiteral(" ")) {
        return true;
    }
    // Copying and selecting all rows are the Edit menu's (its shortcuts act
    // first): the list's own keys (one cell to the clipboard, the shown rows
    // only) stay off.
    if (watched == ui_->resultView && (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll))) {
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::pressesFind(const QObject* watched, const QKeyEvent& key) const {
    const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
    // The keypad's Enter comes with the keypad modifier.
    if (!enter || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || !watched->isWidgetType()) {
        return false;
    }
    // On the focused Find button Enter presses it, as Space does.
    if (watched == ui_->findButton) {
        return true;
    }
    const auto fields = formFields();
    return std::find(fields.begin(), fields.end(), static_cast<const QWidget*>(watched)) != fields.end();
}

QPushButton& MainWindow::findButton() const { return *ui_->findButton; }
QComboBox& MainWindow::townPicker() const { return *ui_->townPicker; }
QComboBox& MainWindow::streetPicker() const { return *ui_->streetPicker; }
QLineEdit& MainWindow::areaCodeEdit() const { return *ui_->areaCodeEdit; }
QLineEdit& MainWindow::numberEdit() const { return *ui_->numberEdit; }
QLineEdit& MainWindow::postalCodeEdit() const { return *ui_->postalCodeEdit; }
QLineEdit& MainWindow::surnameEdit() const { return *ui_->surnameEdit; }
QComboBox& MainWindow::surnameMatchPicker() const { return *ui_->surnameMatchPicker; }
QLineEdit& MainWindow::firstNameEdit() const { return *ui_->firstNameEdit; }
const SurnameMatch& MainWindow::surnameMatch() const { return pickedSurnameMatch(*ui_->surnameMatchPicker); }
void MainWindow::settleAreaCode() { areaCodeField_->settle(); }
QCheckBox& MainWindow::keepResultsBox() const { return *ui_->keepResultsBox; }
QTableView& MainWindow::resultView() const { return *ui_->resultView; }
QProgressBar& MainWindow::progressBar() const { return *ui_->progressBar; }
QLabel& MainWindow::statusText() const { return *ui_->statusText; }

QWidget* MainWindow::control(int controlId) const {
    for (QWidget* widget : findChildren<QWidget*>()) {
        const QVariant id = widget->property(controlIdProperty);
        if (id.isValid() && id.toInt() == controlId) {
            return widget;
        }
    }
    return nullptr;
}

QAction* MainWindow::action(int commandId) const {
    for (QAction* menuAction : findChildren<QAction*>()) {
        const QVariant id = menuAction->property(commandIdProperty);
        if (id.isValid() && id.toInt() == commandId) {
            return menuAction;
        }
    }
    return nullptr;
}

}  // namespace quorvale
