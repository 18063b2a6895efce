/*
 * Builds a file's identity from one open descriptor: the status gives device, inode, size and
 * times, and reads at both ends give the hash. Anything but a regular file, or a failed read,
 * yields no identity.
 */
#include "scan/FileIdentity.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ReadableFile.h"

namespace quorvale {

namespace {

constexpr std::size_t hashedEdge = 64 * 1024;

// Fills `out` with exactly `size` bytes, going on after short reads and interruptions. Reaching
// the end of the file early counts as failure, as when the file was cut after its size was taken.
bool readAt(int descriptor, std::string& out, std::uint64_t offset, std::size_t size) {
    out.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(descriptor, out.data() + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

std::optional<FileIdentity> identityOf(const std::string& path) {
    // Opened as every file the program reads: a FIFO without a writer does not hold it up.
    struct stat status {};
    int error = 0;
    const int descriptor = openForReading(path, status, error);
    if (descriptor < 0) {
        return std::nullopt;
    }
    std::optional<FileIdentity> identity;
    if (S_ISREG(status.st_mode)) {
        FileIdentity made;
        made.device = static_cast<std::uint64_t>(status.st_dev);
        made.inode = static_cast<std::uint64_t>(status.st_ino);
        made.size = static_cast<std::uint64_t>(status.st_size);
        made.modifiedSeconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
        made.modifiedNanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
        const auto head = static_cast<std::size_t>(std::min<std::uint64_t>(made.size, hashedEdge));
        // The two ends may overlap: of 100 KB, the head is bytes 0 to 64 KB and the tail starts at
        // 36 KB. A file of at most 64 KB is hashed whole, twice, and an empty one needs no read.
        const std::uint64_t tailStart = made.size > hashedEdge ? made.size - hashedEdge : 0;
        std::string first;
        std::string last;
        if (readAt(descriptor, first, 0, head) &&
            readAt(descriptor, last, tailStart, static_cast<std::size_t>(made.size - tailStart))) {
            StreamHash hash;
            hash.add(first);
            hash.add(last);
            made.contentHash = hash.value();
            identity = made;
        }
    }
    ::close(descriptor);
    return identity;
}

}  // namespace quorvale
