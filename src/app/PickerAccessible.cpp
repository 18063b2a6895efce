#include "app/PickerAccessible.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>

namespace quorvale {

namespace {

class PickerInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PickerInterface(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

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

    // The drop-down list, whose entries a reader can walk.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override { return QStringList(showMenuAction()) << QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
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
    QString attributes(int, int* startOffset, int* endOffset) const override {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* pickerFactory(const QString& className, QObject* object) {
    auto* box = qobject_cast<QComboBox*>(object);
    if (box == nullptr || className != QLatin1String("QComboBox") || box->accessibleName().isEmpty()) {
        return nullptr;
    }
    return new PickerInterface(box);
}

void announceCurrentEntry(QComboBox& picker) {
    if (!QAccessible::isActive() || !picker.hasFocus() || picker.view()->isVisible()) {
        return;
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(picker.view());
    QAccessibleTableInterface* entries = list != nullptr ? list->tableInterface() : nullptr;
    QAccessibleInterface* entry = entries != nullptr ? entries->cellAt(picker.currentIndex(), 0) : nullptr;
    if (entry != nullptr) {
        QAccessibleEvent event(entry, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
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

void announcePickedEntries(QComboBox& picker) {
    QObject::connect(&picker, &QComboBox::currentIndexChanged, &picker, [&picker] { announceCurrentEntry(picker); });
}

}  // namespace quorvale
