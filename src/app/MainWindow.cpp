#include "app/MainWindow.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QSvgRenderer>
#include <QValidator>

#include "app/ControlIds.h"
#include "app/MenuAccessible.h"
#include "app/PickerAccessible.h"
#include "app/StatusAccessible.h"
#include "search/CriterionTable.h"
#include "ui/DataText.h"
#include "ui/FocusMark.h"
#include "ui/WindowColours.h"
#include "ui_mainDialog.h"

// The pictures are compiled into the static library: register them by hand.
static void registerPictures() { Q_INIT_RESOURCE(quorvale); }

namespace quorvale {

namespace {

const QSize logoSize(87, 56);

QPixmap renderPicture(const QString& resource, const QSize& size) {
    QPixmap picture(size);
    picture.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&picture);
    renderer.render(&painter);
    return picture;
}

QIcon programIcon() {
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64}) {
        icon.addPixmap(renderPicture(QStringLiteral(":/icon.svg"), QSize(side, side)));
    }
    return icon;
}

// Letters show in upper case as they are typed or pasted, where the data
// code page has the upper-case letter: "µ" stays "µ" in windows-1252, which
// has no Greek capital mu, so that a legal character stays searchable.
class UpperCaseValidator : public QValidator {
public:
    UpperCaseValidator(const DataText& dataText, QObject* parent) : QValidator(parent), dataText_(dataText) {}
    State validate(QString& input, int&) const override {
        for (QChar& character : input) {
            const QChar upper = character.toUpper();
            if (upper != character && dataText_.holds(upper)) {
                character = upper;
            }
        }
        return Acceptable;
    }

private:
    const DataText& dataText_;
};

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

// A picker and its drop-down list are 154 dialog units high in the template.
constexpr int pickerDropDownHeight = 250;

// The picker drops a list below it, down to the template's drop-down height,
// rather than a menu over the whole screen; a list holding more entries than
// fit shows a vertical scroll bar.
void setUpDropDown(QComboBox& picker) {
    picker.setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    // The list view kept the policy of the menu style it was made for.
    picker.view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An entry is as high as a line of its text, rounded up.
    const int rowHeight = std::max(1, static_cast<int>(std::ceil(QFontMetricsF(picker.font()).height())));
    picker.setMaxVisibleItems(std::max(1, (pickerDropDownHeight - picker.height()) / rowHeight));
}

}  // namespace

MainWindow::MainWindow(MainWindowHandler& handler, const DataText& dataText)
    : handler_(handler), ui_(std::make_unique<Ui::MainDialog>()) {
    registerPictures();
    installPickerAccessible();
    ui_->setupUi(this);
    // Each control that gives a criterion, with its row and its label: the
    // form is read, cleared and set up from this list.
    const auto row = [](std::string_view name) { return *criterionNamed(name); };
    criterionControls_ = {
        {ui_->surnameEdit, row("surname"), ui_->surnameLabel},
        {ui_->postalCodeEdit, row("postal"), ui_->postalCodeLabel},
        {ui_->areaCodeEdit, row("area"), ui_->phoneLabel},
        {ui_->numberEdit, row("number"), ui_->phoneLabel},
        {ui_->townPicker, row("town"), ui_->townLabel},
        {ui_->streetPicker, row("street"), ui_->streetLabel},
    };
    setFont(dialogFont(font()));
    // A caption with a system menu, a minimise box and a close box; no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(programIcon());
    ui_->logo->setPixmap(renderPicture(QStringLiteral(":/logo.svg"), logoSize));

    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    ui_->areaCodeEdit->setValidator(new QRegularExpressionValidator(digits, ui_->areaCodeEdit));
    ui_->numberEdit->setValidator(new QRegularExpressionValidator(digits, ui_->numberEdit));
    ui_->postalCodeEdit->setMaxLength(6);
    ui_->postalCodeEdit->setValidator(new UpperCaseValidator(dataText, ui_->postalCodeEdit));
    ui_->postalCodeEdit->installEventFilter(this);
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

    for (QComboBox* picker : {ui_->townPicker, ui_->streetPicker}) {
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
    for (QWidget* widget : std::initializer_list<QWidget*>{ui_->findButton, ui_->resultView}) {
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
    for (QComboBox* picker : {ui_->townPicker, ui_->streetPicker}) {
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
    for (QWidget* widget : std::initializer_list<QWidget*>{ui_->townPicker, ui_->streetPicker, ui_->statusText}) {
        dropCachedInterface(*widget);
    }
}

void MainWindow::announce(const QString& text) { announceInStatusBar(*ui_->statusText, text); }

std::vector<QWidget*> MainWindow::formFields() const {
    std::vector<QWidget*> fields;
    for (const CriterionControl& control : criterionControls_) {
        fields.push_back(control.widget);
    }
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
