/*
 * Replaces Qt's interface for named combo boxes and reports a newly picked entry as a focus
 * change. A factory builds the interface when Qt is first asked about such a box. Each index
 * change of a connected picker then leads to announceCurrentEntry, which has the interface put the
 * current text into one of two child objects and reports focus on that child. Name, value and text
 * are read from the box at each request, while the child's name changes only with such a report.
 */
#include "app/PickerAccessible.h"

#include <array>

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

#include "app/LeafAccessible.h"
#include "ui/AccessibleReports.h"

namespace quorvale {

namespace {

class PickerInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PickerInterface(QComboBox* box)
        : QAccessibleWidget(box, QAccessible::ComboBox),
          entries_{makeLeaf(*box, QAccessible::ListItem, entryState()),
                   makeLeaf(*box, QAccessible::ListItem, entryState())},
          entryIds_{entries_[0]->id(), entries_[1]->id()} {}
    // The leaves are given up by the ids noted at construction, without going through the
    // pointers.
    ~PickerInterface() override {
        for (const QAccessible::Id id : entryIds_) {
            forgetLeaf(id);
        }
    }

    // Only the text interface is added; other requests, such as the one for actions, go to the
    // base class.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name:
                return box()->accessibleName();
            case QAccessible::Value:
                return box()->currentText();
            default:
                return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State current = QAccessibleWidget::state();
        current.expandable = true;
        current.expanded = box()->view()->isVisible();
        current.collapsed = !current.expanded;
        return current;
    }

    // The entry picked last, as the one child. Two objects take turns, so
    // that a reader sees each change as a move to another object.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? entries_[shown_] : nullptr; }
    // The leaf that is not shown is no child at the moment, even if it was reported before.
    int indexOfChild(const QAccessibleInterface* child) const override { return child == entries_[shown_] ? 0 : -1; }

    // The current entry, in the object not shown last.
    LeafInterface& nextEntry() {
        // Flips between 0 and 1. The name is set before the leaf is returned, so the report that
        // follows already carries the new entry.
        shown_ = 1 - shown_;
        entries_[shown_]->setName(box()->currentText());
        return *entries_[shown_];
    }

    QStringList actionNames() const override {
        return QStringList(showMenuAction()) << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Press opens the list just as showMenu does; other actions, such as setting the focus,
        // are the base class's.
        if (action == showMenuAction() || action == pressAction()) {
            box()->showPopup();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

    // The current entry as a read-only text without a caret or a selection.
    void selection(int, int* startOffset, int* endOffset) const override { *startOffset = *endOffset = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int startOffset, int endOffset) const override {
        const QString entry = box()->currentText();
        // A negative or too large end means the end of the text, and the start is then held
        // between 0 and that end. For the 12 characters of "Baker Street", 6 and -1 give "Street",
        // while 20 and 40 both become 12 and give an empty text.
        if (endOffset < 0 || endOffset > entry.size()) {
            endOffset = static_cast<int>(entry.size());
        }
        startOffset = qBound(0, startOffset, endOffset);
        return entry.mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(box()->currentText().size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    // The whole text is one run without attributes, whatever offset is asked for.
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    // Given to both leaves when they are made: a leaf is reported only as the current entry of a
    // focused picker, so it can be focused and selected from the start.
    static QAccessible::State entryState() {
        QAccessible::State state;
        state.focusable = true;
        state.focused = true;
        state.selectable = true;
        state.selected = true;
        return state;
    }
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

    // Must stay declared before entryIds_: members are initialised in this order, and the ids are
    // read from these pointers.
    std::array<LeafInterface*, 2> entries_;
    std::array<QAccessible::Id, 2> entryIds_;
    int shown_ = 0;
};

// A box without an accessible name is left to Qt's own interface. Set the name before the box is
// first queried, because Qt keeps the interface it made then.
QAccessibleInterface* pickerFactory(const QString& className, QObject* object) {
    auto* box = qobject_cast<QComboBox*>(object);
    if (box == nullptr || className != QLatin1String("QComboBox") || box->accessibleName().isEmpty()) {
        return nullptr;
    }
    return new PickerInterface(box);
}

// The drop-down list reports its own entries while it is open.
void announceCurrentEntry(QComboBox& picker) {
    // Without a listener there is nobody to tell, and a change in a picker without the focus would
    // pull the reader away from where the user is.
    if (!accessibleReportsListened() || !picker.hasFocus() || picker.view()->isVisible()) {
        return;
    }
    // The cast gives null if the picker has another interface, for example because it has no
    // accessible name; nothing is reported then.
    auto* iface = dynamic_cast<PickerInterface*>(QAccessible::queryAccessibleInterface(&picker));
    if (iface != nullptr) {
        reportOnLeaf(iface->nextEntry(), QAccessible::Focus);
    }
}

}  // namespace

void installPickerAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(pickerFactory);
        return true;
    }();
    (void)installed;
}

// Call it once for each picker, as a second call would connect again and report each change twice.
// The picker is also the connection's context, so the captured reference ends with it. Changes
// made while the picker's signals are blocked, as when listStreets refills it, are not announced.
void announcePickedEntries(QComboBox& picker) {
    QObject::connect(&picker, &QComboBox::currentIndexChanged, &picker, [&picker] { announceCurrentEntry(picker); });
}

}  // namespace quorvale
