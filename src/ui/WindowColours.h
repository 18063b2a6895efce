#pragma once
// The colours of the program's windows: the dialog background, the static
// controls (labels, panels, status text) and the progress bars.

#include <QColor>

class QProgressBar;
class QWidget;

namespace quorvale {

inline const QColor dialogColour(70, 184, 47);
inline const QColor staticColour(0, 168, 58);
inline const QColor dialogTextColour(255, 255, 255);
inline const QColor progressChunkColour(31, 90, 19);
inline const QColor progressBackgroundColour(0, 168, 58);
// The ring around the focused control: the progress bar's dark green, edged
// with the text colour next to the control.
inline const QColor focusMarkColour = progressChunkColour;
inline const QColor focusMarkEdgeColour = dialogTextColour;

// Background in the dialog colour, white text.
void paintAsDialog(QWidget& widget);
// Background in the static colour, white text.
void paintAsStatic(QWidget& widget);
// Range 0 to 100, the bar in the chunk colour on the progress background.
void styleProgressBar(QProgressBar& bar);

}  // namespace quorvale
