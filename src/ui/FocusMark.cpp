/*
 * Follows the application's focus changes and lays a masked child widget around the focused
 * control. The constructor also calls follow() once, since the signal tells only of later changes.
 * Painting fills whole rectangles and relies on the mask to leave the control uncovered.
 */
#include "ui/FocusMark.h"

#include <QApplication>
#include <QPainter>
#include <QRegion>

#include "ui/WindowColours.h"

namespace quorvale {

FocusMark::FocusMark(QWidget& area) : QWidget(&area), area_(area) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
    follow(QApplication::focusWidget());
}

void FocusMark::follow(QWidget* focused) {
    // The control of the area that holds the focused widget.
    QWidget* control = focused;
    // Ends at null when the focus is outside the area or on the area itself.
    while (control != nullptr && control->parentWidget() != &area_) {
        control = control->parentWidget();
    }
    marked_ = control;
    if (control == nullptr || control == this) {
        marked_ = nullptr;
        hide();
        return;
    }
    const QRect around = control->geometry().adjusted(-width, -width, width, width);
    setGeometry(around);
    // In the ring's own coordinates: a 100x30 control at (10, 20) gives a 106x36 ring at (7, 17)
    // with its hole at (3, 3).
    setMask(QRegion(rect()).subtracted(QRegion(control->geometry().translated(-around.topLeft()))));
    raise();
    show();
    update();
}

void FocusMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), focusMarkColour);
    painter.fillRect(rect().adjusted(width - 1, width - 1, 1 - width, 1 - width), focusMarkEdgeColour);
}

}  // namespace quorvale
