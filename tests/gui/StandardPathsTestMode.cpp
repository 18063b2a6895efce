// Linked into every GUI test: before main, Qt's standard paths are put in
// their test mode, so that what Qt saves of its own (the file dialog's last
// folder and history in QtProject.conf among them) goes to ~/.qttest, never
// among the user's settings.

#include <QStandardPaths>

namespace {

const bool standardPathsInTestMode = [] {
    QStandardPaths::setTestModeEnabled(true);
    return true;
}();

}  // namespace
