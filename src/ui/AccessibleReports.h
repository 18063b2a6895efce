#pragma once
// The one way the window reports something of its own to assistive
// technology (a screen reader): a focus moved to an object Qt does not report
// by itself, a notice shown. The report goes to Qt's accessibility bridge
// while a reader listens, and to a recorder when a test has put one in place
// (the offscreen platform has no bridge, and Qt sends nothing without one).

#include <functional>

class QAccessibleEvent;

namespace quorvale {

using AccessibleReportRecorder = std::function<void(QAccessibleEvent& event)>;

// True while a reader listens or a recorder is in place: a report is made.
bool accessibleReportsListened();

void reportToAssistiveTechnology(QAccessibleEvent& event);

// Tests: every report from now on also goes to `recorder`; an empty one ends it.
void setAccessibleReportRecorder(AccessibleReportRecorder recorder);

}  // namespace quorvale
