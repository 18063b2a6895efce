/*
 * Answers a window system that cannot be opened in two steps. First the arguments and variables
 * are gathered into a plain struct and judged without calling Qt. Then, while a guard lives,
 * holdOrFail takes Qt's messages, storing them until the guard replays them or a fatal one ends
 * the process. The stored state is global because a Qt handler is a plain function, so guards must
 * not overlap: a second would save holdOrFail as the previous handler.
 */
#include "app/WindowSystem.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>

namespace quorvale {

namespace {

// A variable set to an empty text counts as not set.
std::optional<std::string> variable(const char* name) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
        return std::string(value);
    }
    return std::nullopt;
}

// The platform's name without its options ("xcb:foo" is xcb).
std::string platformName(const std::string& platform) { return platform.substr(0, platform.find(':')); }

// Owns its category, since the context's pointer need not outlive the handler call.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

QtMessageHandler previousHandler = nullptr;

std::vector<HeldMessage>& heldMessages() {
    static std::vector<HeldMessage> held;
    return held;
}

void holdOrFail(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type != QtFatalMsg) {
        heldMessages().push_back({type, context.category != nullptr ? context.category : "", text});
        return;
    }
    // Qt's fatal text says what to reinstall; the first message before it
    // says what failed ("could not connect to display :1").
    const QString reason =
        heldMessages().empty() ? text.section(QLatin1Char('\n'), 0, 0) : heldMessages().front().text;
    std::fprintf(stderr, "quorvale: cannot open the window: %s\n", reason.toLocal8Bit().constData());
    std::fflush(stderr);
    // Skips exit handlers and static destructors, hence the flush before it.
    std::_Exit(1);
}

}  // namespace

WindowSystemEnvironment WindowSystemEnvironment::fromProcess(int argc, const char* const* argv) {
    WindowSystemEnvironment environment;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // The last -platform wins; one without a value after it is ignored.
        if ((argument == "-platform" || argument == "--platform") && i + 1 < argc) {
            environment.platformArgument = argv[++i];
        }
    }
    environment.qpaPlatform = variable("QT_QPA_PLATFORM");
    environment.display = variable("DISPLAY");
    environment.waylandDisplay = variable("WAYLAND_DISPLAY");
    return environment;
}

std::optional<std::string> missingDisplay(const WindowSystemEnvironment& environment) {
    const std::optional<std::string>& chosen =
        environment.platformArgument ? environment.platformArgument : environment.qpaPlatform;
    const std::string name = chosen ? platformName(*chosen) : std::string();
    const std::string none = "quorvale: no display to open the window on: ";
    if (name == "xcb" && !environment.display) {
        return none + "DISPLAY is not set";
    }
    // A prefix, so that names such as wayland-egl count too.
    if (name.starts_with("wayland") && !environment.waylandDisplay) {
        return none + "WAYLAND_DISPLAY is not set";
    }
    if (name.empty() && !environment.display && !environment.waylandDisplay) {
        return none + "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    return std::nullopt;
}

PlatformFailureGuard::PlatformFailureGuard() { previousHandler = qInstallMessageHandler(holdOrFail); }

PlatformFailureGuard::~PlatformFailureGuard() {
    // Restored before the replay: qt_message_output calls the installed handler, and holdOrFail
    // would only store the messages again.
    qInstallMessageHandler(previousHandler);
    const std::vector<HeldMessage> held = std::exchange(heldMessages(), {});
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
}

}  // namespace quorvale
