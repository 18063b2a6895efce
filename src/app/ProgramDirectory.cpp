/*
 * Finds the directory of the running executable from the kernel's /proc/self/exe link, and asks Qt
 * when that gives no usable path.
 */
#include "app/ProgramDirectory.h"

#include <array>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>

namespace quorvale {

std::string directoryOfPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string executableDirectory() {
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path without an error, so a result that fills all 4096 bytes may be
    // truncated and is not used.
    if (length > 0 && static_cast<std::size_t>(length) < buffer.size()) {
        return directoryOfPath(std::string(buffer.data(), static_cast<std::size_t>(length)));
    }
    return QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
}

}  // namespace quorvale
