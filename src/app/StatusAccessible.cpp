/*
 * Gives a marked label the accessible role of a status bar with one invisible child that carries
 * announcements. markAsStatusBar installs a factory and sets a property on the label; the factory
 * makes the interface only for labels with that property. announceInStatusBar fetches that
 * interface, renames the child and reports it as shown.
 */
#include "app/StatusAccessible.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QString>
#include <QVariant>

#include "app/LeafAccessible.h"
#include "ui/AccessibleReports.h"

namespace quorvale {

namespace {

const char statusBarProperty[] = "quorvaleStatusBar";

class StatusBarInterface : public QAccessibleWidget {
public:
    // The notice is never on the screen; its name is the last text announced.
    explicit StatusBarInterface(QLabel* panel)
        : QAccessibleWidget(panel, QAccessible::StatusBar),
          notice_(makeLeaf(*panel, QAccessible::Notification, noticeState())),
          noticeId_(notice_->id()) {}
    // Uses the stored id, so that notice_ is not dereferenced here.
    ~StatusBarInterface() override { forgetLeaf(noticeId_); }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return panel()->text();
        }
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? notice_ : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override { return child == notice_ ? 0 : -1; }

    LeafInterface& notice() const { return *notice_; }

private:
    static QAccessible::State noticeState() {
        QAccessible::State state;
        state.invisible = true;
        state.readOnly = true;
        return state;
    }
    QLabel* panel() const { return static_cast<QLabel*>(widget()); }

    // Declared before noticeId_, whose initialiser reads it: members are initialised in the order
    // of declaration.
    LeafInterface* notice_;
    QAccessible::Id noticeId_;
};

QAccessibleInterface* statusBarFactory(const QString&, QObject* object) {
    auto* panel = qobject_cast<QLabel*>(object);
    if (panel == nullptr || !panel->property(statusBarProperty).toBool()) {
        // A null result lets Qt go on to its other factories for this object.
        return nullptr;
    }
    return new StatusBarInterface(panel);
}

}  // namespace

void markAsStatusBar(QLabel& panel) {
    // The static makes the installation happen once, however many panels are marked.
    static const bool installed = [] {
        QAccessible::installFactory(statusBarFactory);
        return true;
    }();
    (void)installed;
    // Qt keeps the interface it has made for an object, so the mark has to be set before the
    // label's interface is first asked for.
    panel.setProperty(statusBarProperty, true);
}

void announceInStatusBar(QLabel& panel, const QString& text) {
    if (!accessibleReportsListened()) {
        return;
    }
    auto* statusBar = dynamic_cast<StatusBarInterface*>(QAccessible::queryAccessibleInterface(&panel));
    if (statusBar == nullptr) {
        return;
    }
    // The name is set before the event, because a reader that gets the event asks for the name.
    statusBar->notice().setName(text);
    reportOnLeaf(statusBar->notice(), QAccessible::ObjectShow);
}

}  // namespace quorvale
