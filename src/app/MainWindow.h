#pragma once
// The main dialog: the search form, the result list, the progress bar, the
// status text and the menu, built from mainDialog.ui. It reports commands by
// their numbers and close requests; what they do is the handler's.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>

class QAction;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace Ui {
class MainDialog;
}

namespace quorvale {

class AreaCodeField;
class DataText;
struct SurnameMatch;

// A control of the search form that gives a criterion: an edit, the town
// picker or the street picker.
struct CriterionControl {
    QWidget* widget;
    // Its row of the criterion table (search/CriterionTable.h) now: the
    // surname's follows its match choice, the area code's is the phone's
    // while it holds a number written whole.
    std::function<std::size_t()> row;
    const QLabel* label;  // the form's label that names it in a message
};

// The dialog font's size, in pixels (see MainWindow.cpp).
inline constexpr int dialogFontPixelSize = 10;

class MainWindowHandler {
public:
    virtual ~MainWindowHandler() = default;
    virtual void command(int commandId, int notification) = 0;
    virtual void closeRequested() = 0;
};

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The postal code's upper case keeps to what `dataText`'s code page holds;
    // a phone number written whole is split with `countryCode` (empty: none).
    MainWindow(MainWindowHandler& handler, const DataText& dataText, std::string countryCode = {});
    ~MainWindow() override;

    // Centred on the screen it opens on.
    void centreOnScreen();
    // Lets the next close go through: the program is ending.
    void acceptClose() { closeAccepted_ = true; }

    QPushButton& findButton() const;
    QComboBox& townPicker() const;
    QComboBox& streetPicker() const;
    QLineEdit& areaCodeEdit() const;
    QLineEdit& numberEdit() const;
    QLineEdit& postalCodeEdit() const;
    QLineEdit& surnameEdit() const;
    QComboBox& surnameMatchPicker() const;
    QLineEdit& firstNameEdit() const;
    QCheckBox& keepResultsBox() const;
    QTableView& resultView() const;
    QProgressBar& progressBar() const;
    QLabel& statusText() const;
    // The search form's criterion controls, in the order the form is read.
    const std::vector<CriterionControl>& criterionControls() const { return criterionControls_; }
    // How the surname is compared, as its match choice shows.
    const SurnameMatch& surnameMatch() const;
    // Splits a phone number typed whole into the area code, as a paste is.
    void settleAreaCode();

    // The Find button reads "Cancel" and cancels as soon as it is pressed,
    // or reads "Find" and acts when clicked.
    void showFindButtonCancels(bool cancels);

    // Shows `text` in the status panel: centred where it fits, otherwise from
    // its start, cut at its end.
    void setStatusText(const QString& text);
    // Says `text` once to a screen reader, through the status panel's notice:
    // the end of a search, what Select all and Copy did.
    void announce(const QString& text);

    // The widget with that control number, or nullptr.
    QWidget* control(int controlId) const;
    // The menu action with that command number, or nullptr.
    QAction* action(int commandId) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColours();
    void connectCommands();
    void setUpShortcuts();
    void setUpAccessibility();
    void setUpFields(const DataText& dataText, std::string countryCode);
    // The pickers, edits and the check box of the search form.
    std::vector<QWidget*> formFields() const;
    // Enter in a form field or on the Find button.
    bool pressesFind(const QObject* watched, const QKeyEvent& key) const;

    MainWindowHandler& handler_;
    std::unique_ptr<Ui::MainDialog> ui_;
    std::vector<CriterionControl> criterionControls_;
    AreaCodeField* areaCodeField_ = nullptr;
    bool closeAccepted_ = false;
    bool findButtonCancels_ = false;
    // The click that ends a press which has cancelled already.
    bool swallowNextFindClick_ = false;
};

}  // namespace quorvale
