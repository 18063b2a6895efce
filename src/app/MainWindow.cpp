#include "app/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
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
#include "ui/WindowColours.h"
#include "ui_mainDialog.h"

// The pictures are compiled into the static library: register them by hand.
static void registerPictures() {
    Q_INIT_RESOURCE(quorvale);
}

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

// Letters show in upper case as they are typed or pasted.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        for (QChar& character : input) {
            character = character.toUpper();
        }
        return Acceptable;
    }
};

}  // namespace

MainWindow::MainWindow(MainWindowHandler& handler) : handler_(handler), ui_(std::make_unique<Ui::MainDialog>()) {
    registerPictures();
    ui_->setupUi(this);
    // The dialog-unit geometry assumes a narrow 8-point sans-serif face.
    QFont dialogFont = font();
    dialogFont.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Nimbus Sans"),
                            QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    setFont(dialogFont);
    // A caption with a system menu, a minimise box and a close box; no maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowIcon(programIcon());
    ui_->logo->setPixmap(renderPicture(QStringLiteral(":/logo.svg"), logoSize));

    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    ui_->areaCodeEdit->setValidator(new QRegularExpressionValidator(digits, ui_->areaCodeEdit));
    ui_->numberEdit->setValidator(new QRegularExpressionValidator(digits, ui_->numberEdit));
    ui_->postalCodeEdit->setMaxLength(6);
    ui_->postalCodeEdit->setValidator(new UpperCaseValidator(ui_->postalCodeEdit));
    ui_->postalCodeEdit->installEventFilter(this);
    ui_->resultView->installEventFilter(this);

    // The pickers drop a list of 14 entries below them, as high as the
    // template's drop-down, rather than a menu over the whole screen.
    for (QComboBox* picker : {ui_->townPicker, ui_->streetPicker}) {
        picker->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    }

    // Enter presses no button.
    ui_->findButton->setAutoDefault(false);
    ui_->findButton->setDefault(false);

    applyColours();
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
    styleProgressBar(*ui_->progressBar);
}

void MainWindow::connectCommands() {
    connect(ui_->findButton, &QPushButton::clicked, this, [this] { handler_.command(findButtonId, noNotification); });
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
    // A typed space never reaches the postal code; pasted text is not filtered.
    if (watched == ui_->postalCodeEdit && key->text() == QStringLiteral(" ")) {
        return true;
    }
    // Copying and selecting all rows are the Edit menu's: the list's own
    // shortcuts (one cell to the clipboard, the shown rows only) stay off.
    if (watched == ui_->resultView && (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::SelectAll))) {
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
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
