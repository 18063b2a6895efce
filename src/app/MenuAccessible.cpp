/*
 * Answers a screen reader's questions about menu items from the live QMenu and QAction, so later
 * changes of text, shortcut or enabled state show without an update here. describeMenuItems marks
 * a menu with a dynamic property and installs a factory. When Qt is asked for an action's
 * interface, the factory looks for a marked menu that holds the action and builds the item's
 * interface for that pair. Actions in unmarked menus are left to Qt's other factories.
 */
#include "app/MenuAccessible.h"

#include <QAccessible>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>
#include <QWindow>

namespace quorvale {

namespace {

const char describedMenuProperty[] = "quorvaleDescribedMenu";

// Turns "&Save && Close" into "Save & Close". The pairs are parked as \x01 first, because removing
// single ampersands straight away would take the shown one too.
QString withoutAmpersands(QString text) {
    // "&&" stands for a shown ampersand.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

class MenuItemInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemInterface(QMenu* menu, QAction* action) : menu_(menu), action_(action) {}

    // The cast picks the action base explicitly: a void pointer keeps no type, and the second base
    // lies at another address than the object's start.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    // Both pointers clear themselves when their object is destroyed, so a reader may still hold
    // this interface afterwards; the methods that need both objects check here first.
    bool isValid() const override { return !menu_.isNull() && !action_.isNull(); }
    QObject* object() const override { return action_.data(); }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(menu_.data()); }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text kind) const override {
        if (!isValid()) {
            return {};
        }
        switch (kind) {
            case QAccessible::Name:
                return withoutAmpersands(action_->text());
            case QAccessible::Accelerator:
                return action_->shortcut().toString(QKeySequence::NativeText);
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        // The geometry is in the menu's own coordinates; only the corner needs mapping to the
        // screen, as the size stays the same.
        const QRect inMenu = menu_->actionGeometry(action_);
        return QRect(menu_->mapToGlobal(inMenu.topLeft()), inMenu.size());
    }
    QAccessible::Role role() const override {
        return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State current;
        if (!isValid()) {
            current.invalid = true;
            return current;
        }
        current.disabled = !action_->isEnabled();
        // An item of a closed menu counts as invisible even if its action is visible.
        current.invisible = !action_->isVisible() || !menu_->isVisible();
        current.focusable = !action_->isSeparator();
        current.focused = menu_->isVisible() && menu_->activeAction() == action_;
        current.hotTracked = current.focused;
        return current;
    }

    QStringList actionNames() const override {
        return action_ && !action_->isSeparator() ? QStringList(pressAction()) : QStringList();
    }
    void doAction(const QString& name) override {
        // The action is also the context of the queued call, so Qt drops the call if the action is
        // destroyed before it runs.
        if (name == pressAction() && isValid() && action_->isEnabled()) {
            // Once the reader's call has returned, as a click would.
            QMetaObject::invokeMethod(
                action_, [action = action_] { action->trigger(); }, Qt::QueuedConnection);
        }
    }
    // The mnemonic, the path of keys from the menu bar (left out) and the shortcut.
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name != pressAction() || !isValid()) {
            return {};
        }
        // "&Open" yields Alt+O, of which "O" is kept. A text without a mnemonic yields an empty
        // string, so the list still has three places and the shortcut stays third.
        const QKeySequence mnemonic = QKeySequence::mnemonic(action_->text());
        return {mnemonic.toString(QKeySequence::NativeText).remove(QStringLiteral("Alt+")), QString(),
                action_->shortcut().toString(QKeySequence::NativeText)};
    }

private:
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

// An action can be added to several widgets; the first marked menu among them becomes the item's
// parent.
QMenu* describedMenuOf(const QAction& action) {
    for (QObject* owner : action.associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(owner);
        if (menu != nullptr && menu->property(describedMenuProperty).toBool()) {
            return menu;
        }
    }
    return nullptr;
}

// Qt asks with the object's class name and then with those of its base classes, so a subclass of
// QAction is still served when its turn as "QAction" comes. Null passes the request on.
QAccessibleInterface* menuItemFactory(const QString& className, QObject* object) {
    auto* action = qobject_cast<QAction*>(object);
    if (action == nullptr || className != QLatin1String("QAction")) {
        return nullptr;
    }
    QMenu* menu = describedMenuOf(*action);
    return menu != nullptr ? new MenuItemInterface(menu, action) : nullptr;
}

}  // namespace

// Call it once the title is set, since the name is copied from it now. Items added later are
// covered too, as the factory checks the menu's mark when asked.
void describeMenuItems(QMenu& menu) {
    static const bool installed = [] {
        QAccessible::installFactory(menuItemFactory);
        return true;
    }();
    (void)installed;
    menu.setProperty(describedMenuProperty, true);
    menu.setAccessibleName(withoutAmpersands(menu.title()));
    for (QAction* action : menu.actions()) {
        // Made before the menu was described: made anew on the next query.
        if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(action); made != nullptr) {
            // Qt keeps one interface per object and would go on handing out the old one.
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        }
    }
}

}  // namespace quorvale
