#include "base/ReadableFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quorvale {

int openForReading(const std::string& path, struct stat& status, int& error) {
    // Non-blocking, so that opening a FIFO without a writer returns at once.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        error = errno;
        return -1;
    }
    if (::fstat(descriptor, &status) != 0) {
        error = errno;
        ::close(descriptor);
        return -1;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) {
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    }
    return descriptor;
}

}  // namespace quorvale
