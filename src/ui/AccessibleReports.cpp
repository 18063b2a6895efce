/*
 * Keeps one process-wide recorder, created empty on first use, and passes each report to it before
 * Qt, which gets the event whether or not a recorder is set.
 */
#include "ui/AccessibleReports.h"

#include <utility>

#include <QAccessible>

namespace quorvale {

namespace {

AccessibleReportRecorder& recorder() {
    static AccessibleReportRecorder installed;
    return installed;
}

}  // namespace

bool accessibleReportsListened() { return QAccessible::isActive() || static_cast<bool>(recorder()); }

void reportToAssistiveTechnology(QAccessibleEvent& event) {
    if (recorder()) {
        recorder()(event);
    }
    QAccessible::updateAccessibility(&event);
}

void setAccessibleReportRecorder(AccessibleReportRecorder newRecorder) { recorder() = std::move(newRecorder); }

}  // namespace quorvale
