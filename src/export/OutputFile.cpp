/*
 * Replaces a file in one step, or writes straight to a target that exists and is no regular file.
 * open() chooses the way and keeps it in replacesTarget_; the caller then writes through
 * descriptor() and ends with commit(), or with discard(), which the destructor also runs. Both
 * leave descriptor_ at -1, so a later discard() does nothing.
 */
#include "export/OutputFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvale {

namespace {

// The permissions a file created now would get.
mode_t newFileMode() {
    // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
    // 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The target's folder and name, a symbolic link followed to the file it
// names (so that the link stays and the file behind it is replaced).
std::string resolvedTarget(const std::string& target) {
    char resolved[PATH_MAX];
    return ::realpath(target.c_str(), resolved) != nullptr ? std::string(resolved) : target;
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& target) {
    error_ = 0;
    struct stat status {};
    const bool exists = ::stat(target.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        target_ = target;
        writtenPath_ = target;
        replacesTarget_ = false;
        descriptor_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (descriptor_ < 0) {
            error_ = errno;
        }
        return descriptor_ >= 0;
    }
    target_ = exists ? resolvedTarget(target) : target;
    // "out/a.csv" gives the pattern "out/.a.csv.XXXXXX"; without a slash the folder is empty and
    // the file goes to the current directory.
    const std::size_t slash = target_.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    std::string pattern = folder + "." + name + ".XXXXXX";
    descriptor_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (descriptor_ < 0) {
        error_ = errno;
        return false;
    }
    // mkostemp has replaced the X's in place, so the pattern is now the real name.
    writtenPath_ = pattern;
    replacesTarget_ = true;
    // mkostemp creates the file as 0600, hence the explicit permissions; 07777 drops the file type
    // bits.
    if (::fchmod(descriptor_, exists ? status.st_mode & 07777 : newFileMode()) != 0) {
        error_ = errno;
        discard();
        return false;
    }
    return true;
}

void OutputFile::closeDescriptor() {
    // An earlier error is kept over one from close().
    if (descriptor_ >= 0 && ::close(descriptor_) != 0 && error_ == 0) {
        error_ = errno;
    }
    descriptor_ = -1;
}

bool OutputFile::commit() {
    if (descriptor_ < 0) {
        return false;
    }
    if (!replacesTarget_) {
        closeDescriptor();
        return error_ == 0;
    }
    // The data must be on the disk before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (::fsync(descriptor_) != 0) {
        error_ = errno;
    }
    closeDescriptor();
    if (error_ == 0 && ::rename(writtenPath_.c_str(), target_.c_str()) != 0) {
        error_ = errno;
    }
    if (error_ != 0) {
        ::unlink(writtenPath_.c_str());
    }
    replacesTarget_ = false;
    return error_ == 0;
}

void OutputFile::discard() {
    // Asked before closeDescriptor(), which resets descriptor_.
    const bool temporary = replacesTarget_ && descriptor_ >= 0;
    closeDescriptor();
    if (temporary) {
        ::unlink(writtenPath_.c_str());
    }
    replacesTarget_ = false;
}

bool isSameFile(const std::string& path, const std::string& other) {
    struct stat first {};
    struct stat second {};
    return ::stat(path.c_str(), &first) == 0 && ::stat(other.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace quorvale
