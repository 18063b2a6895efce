/*
 * Makes accessible objects that follow their owner through a guarded pointer, so that queries
 * after the widget's end give null or an empty rectangle; Qt's cache holds them between makeLeaf
 * and forgetLeaf.
 */
#include "app/LeafAccessible.h"

#include <QWindow>

#include "ui/AccessibleReports.h"

namespace quorvale {

LeafInterface::LeafInterface(QWidget& owner, QAccessible::Role role, QAccessible::State state)
    : owner_(&owner), role_(role), state_(state) {}

QWindow* LeafInterface::window() const { return owner_ ? owner_->window()->windowHandle() : nullptr; }

QAccessibleInterface* LeafInterface::parent() const { return QAccessible::queryAccessibleInterface(owner_.data()); }

QRect LeafInterface::rect() const {
    // Screen coordinates, which the widget's own geometry, relative to its parent, would not give.
    return owner_ ? QRect(owner_->mapToGlobal(QPoint(0, 0)), owner_->size()) : QRect();
}

LeafInterface* makeLeaf(QWidget& owner, QAccessible::Role role, QAccessible::State state) {
    auto* leaf = new LeafInterface(owner, role, state);
    // From here the cache owns the leaf: callers must not delete it.
    leaf->id_ = QAccessible::registerAccessibleInterface(leaf);
    return leaf;
}

void forgetLeaf(QAccessible::Id id) { QAccessible::deleteAccessibleInterface(id); }

void reportOnLeaf(LeafInterface& leaf, QAccessible::Event event) {
    // Built from the interface, since a leaf has no QObject to name as the source.
    QAccessibleEvent report(&leaf, event);
    reportToAssistiveTechnology(report);
}

}  // namespace quorvale
