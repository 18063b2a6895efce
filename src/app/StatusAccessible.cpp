#include "app/StatusAccessible.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace quorvale {

namespace {

const char statusBarProperty[] = "quorvaleStatusBar";

// The notice: no widget of its own, never on the screen; its name is the
// last text announced. A reader presents a notification inside a status bar
// when it is shown.
class NoticeInterface : public QAccessibleInterface {
public:
    explicit NoticeInterface(QLabel* panel) : panel_(panel) {}

    void setText(const QString& text) { text_ = text; }

    bool isValid() const override { return !panel_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return panel_ ? panel_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(panel_.data()); }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override { return kind == QAccessible::Name ? text_ : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return panel_ ? QRect(panel_->mapToGlobal(QPoint(0, 0)), panel_->size()) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override {
        QAccessible::State current;
        current.invisible = true;
        current.readOnly = true;
        return current;
    }

private:
    QPointer<QLabel> panel_;
    QString text_;
};

class StatusBarInterface : public QAccessibleWidget {
public:
    explicit StatusBarInterface(QLabel* panel) : QAccessibleWidget(panel, QAccessible::StatusBar) {
        notice_ = new NoticeInterface(panel);
        noticeId_ = QAccessible::registerAccessibleInterface(notice_);
    }
    ~StatusBarInterface() override { QAccessible::deleteAccessibleInterface(noticeId_); }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name) {
            return panel()->text();
        }
        return QAccessibleWidget::text(kind);
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? notice_ : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override { return child == notice_ ? 0 : -1; }

    NoticeInterface& notice() const { return *notice_; }

private:
    QLabel* panel() const { return static_cast<QLabel*>(widget()); }

    NoticeInterface* notice_;
    QAccessible::Id noticeId_;
};

QAccessibleInterface* statusBarFactory(const QString&, QObject* object) {
    auto* panel = qobject_cast<QLabel*>(object);
    if (panel == nullptr || !panel->property(statusBarProperty).toBool()) {
        return nullptr;
    }
    return new StatusBarInterface(panel);
}

}  // namespace

void markAsStatusBar(QLabel& panel) {
    static const bool installed = [] {
        QAccessible::installFactory(statusBarFactory);
        return true;
    }();
    (void)installed;
    panel.setProperty(statusBarProperty, true);
}

void announceInStatusBar(QLabel& panel, const QString& text) {
    if (!QAccessible::isActive()) {
        return;
    }
    auto* statusBar = dynamic_cast<StatusBarInterface*>(QAccessible::queryAccessibleInterface(&panel));
    if (statusBar == nullptr) {
        return;
    }
    statusBar->notice().setText(text);
    QAccessibleEvent shown(&statusBar->notice(), QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

}  // namespace quorvale
