/*
 * Finds the running program's folder by cutting the file name off the executable's path, which
 * comes from the /proc link or, failing that, from argv[0].
 */
#include "config/ProgramDirectory.h"

#include <filesystem>
#include <system_error>

namespace quorvale {

std::string directoryOfPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string executableDirectory(const char* invokedAs) {
    std::error_code error;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error && invokedAs != nullptr) {
        // A bare name is resolved against the working directory; PATH is not searched.
        executable = std::filesystem::absolute(invokedAs, error);
    }
    return directoryOfPath(executable.string());
}

}  // namespace quorvale
