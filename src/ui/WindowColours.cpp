/*
 * Applies the shared colours in two ways: plain widgets through their palette, progress bars
 * through a style sheet.
 */
#include "ui/WindowColours.h"

#include <QPalette>
#include <QProgressBar>
#include <QWidget>

namespace quorvale {

namespace {

void paintBackground(QWidget& widget, const QColor& background) {
    // Starts from the widget's current palette, so the colour roles not set here stay as they are.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, dialogTextColour);
    widget.setPalette(palette);
    // A child widget does not fill its own background by default, so the Window colour would
    // otherwise not show.
    widget.setAutoFillBackground(true);
}

// Style sheet notation of a colour, without its alpha: progressChunkColour becomes "rgb(31, 90,
// 19)".
QString rgb(const QColor& colour) {
    return QStringLiteral("rgb(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

}  // namespace

void paintAsDialog(QWidget& widget) { paintBackground(widget, dialogColour); }

void paintAsStatic(QWidget& widget) { paintBackground(widget, staticColour); }

void styleProgressBar(QProgressBar& bar) {
    bar.setRange(0, 100);
    bar.setTextVisible(false);
    bar.setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid black; background-color: %1; }"
                                     " QProgressBar::chunk { background-color: %2; }")
                          .arg(rgb(progressBackgroundColour), rgb(progressChunkColour)));
}

}  // namespace quorvale
