#pragma once
// An accessible object with no widget of its own, inside the interface of the
// widget that owns it: a notice of the status bar, the entry a picker has
// just changed to. It has a role, a name and a state, lies where its owner
// lies, has no children, and lives in Qt's accessibility cache from its
// making to its owner interface's end.

#include <QAccessible>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace quorvale {

class LeafInterface : public QAccessibleInterface {
public:
    LeafInterface(QWidget& owner, QAccessible::Role role, QAccessible::State state);

    void setName(const QString& name) { name_ = name; }
    // Its number in the accessibility cache.
    QAccessible::Id id() const { return id_; }

    bool isValid() const override { return !owner_.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override { return kind == QAccessible::Name ? name_ : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return role_; }
    QAccessible::State state() const override { return state_; }

private:
    QPointer<QWidget> owner_;
    QAccessible::Role role_;
    QAccessible::State state_;
    QString name_;
    QAccessible::Id id_ = 0;

    friend LeafInterface* makeLeaf(QWidget&, QAccessible::Role, QAccessible::State);
};

// Makes a leaf of `owner` in the accessibility cache; forgetLeaf with its id
// removes it, or nothing once the cache has let it go (at the program's end).
LeafInterface* makeLeaf(QWidget& owner, QAccessible::Role role, QAccessible::State state);
void forgetLeaf(QAccessible::Id id);

// Reports `event` (Focus, ObjectShow) on `leaf` to assistive technology.
void reportOnLeaf(LeafInterface& leaf, QAccessible::Event event);

}  // namespace quorvale
