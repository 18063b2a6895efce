#pragma once
// The status panel as a screen reader sees it: the window's status bar, whose
// name is the text it shows (a reader's status-bar command reads it), and a
// notice inside it that a reader speaks when it is shown. The panel's text
// changes with every refresh of a running search; only what is announced,
// once, is spoken.

class QLabel;
class QString;

namespace quorvale {

// Makes `panel` the status bar for assistive technology.
void markAsStatusBar(QLabel& panel);

// Speaks `text` through the notice of `panel`, once; `panel` must have been
// marked. Nothing while no reader is active.
void announceInStatusBar(QLabel& panel, const QString& text);

}  // namespace quorvale
