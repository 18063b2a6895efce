#include "find/FindOutput.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "find/ErrorMessages.h"

namespace quorvale {

namespace {

// "/a/b" gives "/a", "/b" gives "/" and a bare "b" gives ".", so the result is never empty.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

std::string temporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the paths built from it would start at the root
    // folder.
    return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

bool copyAll(int from, int to) {
    std::array<char, 1 << 16> buffer;
    while (true) {
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the end of the input and means success; a negative result is an error.
        if (got <= 0) {
            return got == 0;
        }
        std::size_t written = 0;
        // write may take fewer bytes than offered: if 40000 of 65536 are taken, the next round
        // offers the other 25536.
        while (written < static_cast<std::size_t>(got)) {
            const ssize_t put = ::write(to, buffer.data() + written, static_cast<std::size_t>(got) - written);
            if (put < 0 && errno == EINTR) {
                continue;
            }
            if (put <= 0) {
                return false;
            }
            written += static_cast<std::size_t>(put);
        }
    }
}

}  // namespace

FindOutput::Opened FindOutput::open(const FindOptions& options, RowFormat format, const RowColumns& columns,
                                    const std::vector<ReadFile>& readFiles, std::string& fault) {
    const bool workbook = format == RowFormat::xlsx;
    if (!options.output) {
        outputName_ = "standard output";
        if (!workbook) {
            file_.adopt(STDOUT_FILENO);
            return Opened::yes;
        }
        struct stat status {};
        if (::fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) {
            fault = "--format xlsx writes only to a file: give --output FILE or send standard output to a file";
            return Opened::usageFault;
        }
        // The workbook is made beside the other temporary files, then copied.
        scratchPath_ = temporaryFolder() + "/quorvale-find-XXXXXX";
        const int scratch = ::mkostemp(scratchPath_.data(), O_CLOEXEC);
        if (scratch < 0) {
            printError("cannot make a temporary file in " + temporaryFolder() + ": " + describeError(errno));
            scratchPath_.clear();
            return Opened::failed;
        }
        ::close(scratch);
        book_ = std::make_unique<XlsxBook>(columns, rowsPerSheet_);
        if (!book_->open(scratchPath_, temporaryFolder())) {
            printError("cannot write the workbook: " + book_->errorText());
            return Opened::failed;
        }
        return Opened::yes;
    }

    const std::string& path = *options.output;
    outputName_ = path;
    for (const ReadFile& read : readFiles) {
        if (isSameFile(path, read.path)) {
            fault = "--output " + path + " is " + read.what + " (" + read.path + "), which is never overwritten";
            return Opened::usageFault;
        }
    }
    if (!target_.open(path)) {
        printError("cannot write " + path + ": " + describeError(target_.error()));
        return Opened::failed;
    }
    toTarget_ = true;
    if (!workbook) {
        file_.adopt(target_.descriptor());
        return Opened::yes;
    }
    if (!target_.replacesTarget()) {
        target_.discard();
        fault = "--format xlsx writes only to a regular file, not to " + path;
        return Opened::usageFault;
    }
    book_ = std::make_unique<XlsxBook>(columns, rowsPerSheet_);
    if (!book_->open(target_.writtenPath(), folderOf(target_.writtenPath()))) {
        printError("cannot write the workbook: " + book_->errorText());
        target_.discard();
        return Opened::failed;
    }
    return Opened::yes;
}

// At most one of the two parts applies, as open sets scratchPath_ only without --output and
// toTarget_ only with it. Each mark is cleared once handled, so a second call just returns its
// status. A good status becomes exitTrouble when the copy or the commit fails.
int FindOutput::finish(int status) {
    if (!scratchPath_.empty()) {
        // After a failure nothing is copied, so standard output gets no part of a broken workbook.
        if (status != exitTrouble) {
            const int scratch = ::open(scratchPath_.c_str(), O_RDONLY | O_CLOEXEC);
            const bool copied = scratch >= 0 && copyAll(scratch, STDOUT_FILENO);
            // Saved at once, because close may overwrite errno before the message is made.
            const int error = errno;
            if (scratch >= 0) {
                ::close(scratch);
            }
            if (!copied) {
                printError("cannot write the output: " + describeError(error));
                status = exitTrouble;
            }
        }
        ::unlink(scratchPath_.c_str());
        scratchPath_.clear();
    }
    if (toTarget_) {
        toTarget_ = false;
        // A run that found nothing (status 1) is committed too, so FILE is then replaced by an
        // output without matches.
        if (status == exitTrouble) {
            target_.discard();
        } else if (!target_.commit()) {
            printError("cannot write " + outputName_ + ": " + describeError(target_.error()));
            status = exitTrouble;
        }
    }
    return status;
}

}  // namespace quorvale
