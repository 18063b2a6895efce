#pragma once
// The program's pictures, drawn from the SVG files compiled in: the logo of
// the main window and the window icon.

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace quorvale {

// The logo's size in the window, in pixels of the dialog's geometry.
inline const QSize logoSize(87, 56);

// The logo drawn for a screen of that device pixel ratio: sharp at 2x too.
QPixmap logoPicture(qreal devicePixelRatio);

// The icon in the sizes a desktop asks for.
QIcon programIcon();

}  // namespace quorvale
