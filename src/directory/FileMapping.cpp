#include "directory/FileMapping.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

namespace quorvale {

namespace {

// Read-ahead and release happen in steps of the size of a huge page: the
// page cache may hold a file in folios that large, and splitting their
// mappings costs more than it saves (measured: 2 MiB steps about 6 % faster
// than 512 KiB ones, for about 2 MB more per reader).
constexpr std::uint64_t stepSize = std::uint64_t{2} << 20;

// The mappings the SIGBUS handler may repair. A slot is active while its
// begin is not 0; it is taken with `used` and given up by the thread that
// owns the mapping, which is also the only one that can fault in it.
struct GuardSlot {
    std::atomic<bool> used{false};
    std::atomic<std::uintptr_t> begin{0};
    std::atomic<std::uintptr_t> end{0};
    std::atomic<bool> faulted{false};
};

constexpr std::size_t guardSlotCount = 256;
std::array<GuardSlot, guardSlotCount> guardSlots;
struct sigaction previousBusAction {};
std::uintptr_t pageSize = 4096;

void onBusError(int signal, siginfo_t* info, void* context) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (GuardSlot& slot : guardSlots) {
        const std::uintptr_t begin = slot.begin.load(std::memory_order_acquire);
        const std::uintptr_t end = slot.end.load(std::memory_order_acquire);
        if (begin == 0 || address < begin || address >= end) {
            continue;
        }
        // From the faulting page to the mapping's end, pages of NUL bytes:
        // the access is retried and reads them.
        const std::uintptr_t page = address & ~(pageSize - 1);
        void* replaced = ::mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (replaced != MAP_FAILED) {
            slot.faulted.store(true, std::memory_order_release);
            return;
        }
        break;
    }
    // Not a fault of ours: what was there before handles it.
    if ((previousBusAction.sa_flags & SA_SIGINFO) != 0 && previousBusAction.sa_sigaction != nullptr) {
        previousBusAction.sa_sigaction(signal, info, context);
        return;
    }
    if (previousBusAction.sa_handler != SIG_DFL && previousBusAction.sa_handler != SIG_IGN &&
        previousBusAction.sa_handler != nullptr) {
        previousBusAction.sa_handler(signal);
        return;
    }
    // The default action: the faulting access is retried and ends the process.
    ::signal(SIGBUS, SIG_DFL);
}

bool installBusGuard() {
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        const long size = ::sysconf(_SC_PAGESIZE);
        pageSize = size > 0 ? static_cast<std::uintptr_t>(size) : 4096;
        struct sigaction action {};
        action.sa_sigaction = onBusError;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        installed = ::sigaction(SIGBUS, &action, &previousBusAction) == 0;
    });
    return installed;
}

int takeGuardSlot(std::uintptr_t begin, std::uintptr_t end) {
    for (std::size_t i = 0; i < guardSlots.size(); ++i) {
        bool expected = false;
        if (guardSlots[i].used.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
            guardSlots[i].faulted.store(false, std::memory_order_relaxed);
            guardSlots[i].end.store(end, std::memory_order_release);
            guardSlots[i].begin.store(begin, std::memory_order_release);
            return static_cast<int>(i);
        }
    }
    return -1;
}

void giveUpGuardSlot(int index) {
    GuardSlot& slot = guardSlots[static_cast<std::size_t>(index)];
    slot.begin.store(0, std::memory_order_release);
    slot.end.store(0, std::memory_order_release);
    slot.used.store(false, std::memory_order_release);
}

}  // namespace

FileMapping::~FileMapping() { unmap(); }

bool FileMapping::map(int descriptor, std::uint64_t offset, std::uint64_t length, bool sparse) {
    unmap();
    if (length == 0 || !installBusGuard()) {
        return false;
    }
    const std::uint64_t pageStart = offset & ~static_cast<std::uint64_t>(pageSize - 1);
    const std::uint64_t span = offset + length - pageStart;
    if (span > static_cast<std::uint64_t>(SIZE_MAX) - pageSize) {
        return false;
    }
    const std::size_t mappedLength = static_cast<std::size_t>((span + pageSize - 1) & ~(pageSize - 1));
    void* mapping = ::mmap(nullptr, mappedLength, PROT_READ, MAP_PRIVATE, descriptor, static_cast<off_t>(pageStart));
    if (mapping == MAP_FAILED) {
        return false;
    }
    base_ = static_cast<char*>(mapping);
    const auto begin = reinterpret_cast<std::uintptr_t>(base_);
    slot_ = takeGuardSlot(begin, begin + mappedLength);
    if (slot_ < 0) {
        ::munmap(base_, mappedLength);
        base_ = nullptr;
        return false;
    }
    mappedLength_ = mappedLength;
    bytes_ = base_ + (offset - pageStart);
    offset_ = offset;
    end_ = offset + length;
    aheadTo_ = offset;
    releasedTo_ = pageStart;
    populate_ = true;
    sparse_ = sparse;
    faulted_ = false;
    if (sparse_) {
        // No fault-around: a touched byte maps its one page.
        ::madvise(base_, mappedLength_, MADV_RANDOM);
    }
    return true;
}

void FileMapping::unmap() {
    if (base_ == nullptr) {
        return;
    }
    faulted_ = faulted();
    giveUpGuardSlot(slot_);
    ::munmap(base_, mappedLength_);
    base_ = nullptr;
    bytes_ = nullptr;
    slot_ = -1;
    mappedLength_ = 0;
}

bool FileMapping::readAhead(std::uint64_t offset) {
    if (base_ == nullptr || offset <= aheadTo_ || sparse_) {
        return true;
    }
    // Ahead of what is asked for by one step, so that the pages are in place
    // before the reader comes to them.
    const std::uint64_t from = aheadTo_ & ~static_cast<std::uint64_t>(pageSize - 1);
    const std::uint64_t to = std::min(end_, offset + stepSize);
    aheadTo_ = to;
    char* first = base_ + (from - (offset_ & ~static_cast<std::uint64_t>(pageSize - 1)));
    const std::size_t length = static_cast<std::size_t>(to - from);
    if (populate_) {
#ifdef MADV_POPULATE_READ
        // The page table filled in one call instead of a fault per page.
        if (::madvise(first, length, MADV_POPULATE_READ) == 0) {
            return true;
        }
        if (errno == EFAULT) {
            return false;  // a page with no file behind it: the file shrank
        }
#endif
        populate_ = false;
    }
    ::madvise(first, length, MADV_WILLNEED);
    return true;
}

bool FileMapping::mapsCheaply(double pageCostLimit) {
#ifdef MADV_POPULATE_READ
    // Three samples of a step each, spread evenly: a file's folios may differ
    // from one part of it to the next, and the median of three does not let
    // one sample in which the thread lost its core decide. The pages of a
    // sample are those the reader maps anyway when it keeps the mapping.
    constexpr std::size_t count = 3;
    const auto sampleLength = static_cast<std::size_t>(stepSize);
    if (base_ == nullptr || sparse_ || mappedLength_ < (count + 1) * sampleLength) {
        return true;
    }
    std::array<double, count> perPage{};
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = (mappedLength_ / (count + 1) * (i + 1)) & ~(pageSize - 1);
        timespec before{};
        timespec after{};
        ::clock_gettime(CLOCK_MONOTONIC, &before);
        const int populated = ::madvise(base_ + at, sampleLength, MADV_POPULATE_READ);
        ::clock_gettime(CLOCK_MONOTONIC, &after);
        if (populated != 0) {
            return true;  // not measured: a shrunk file is the mapped path's to find
        }
        const double nanoseconds = static_cast<double>(after.tv_sec - before.tv_sec) * 1e9 +
                                   static_cast<double>(after.tv_nsec - before.tv_nsec);
        perPage[i] = nanoseconds / static_cast<double>(sampleLength / pageSize);
    }
    std::sort(perPage.begin(), perPage.end());
    return perPage[count / 2] <= pageCostLimit;
#else
    static_cast<void>(pageCostLimit);
    return true;
#endif
}

void FileMapping::releaseBefore(std::uint64_t offset) {
    if (base_ == nullptr) {
        return;
    }
    const std::uint64_t pageStart = offset_ & ~static_cast<std::uint64_t>(pageSize - 1);
    const std::uint64_t to = offset & ~static_cast<std::uint64_t>(pageSize - 1);
    if (to < releasedTo_ + stepSize) {
        return;
    }
    ::madvise(base_ + (releasedTo_ - pageStart), static_cast<std::size_t>(to - releasedTo_), MADV_DONTNEED);
    releasedTo_ = to;
}

bool FileMapping::faulted() const {
    return faulted_ ||
           (slot_ >= 0 && guardSlots[static_cast<std::size_t>(slot_)].faulted.load(std::memory_order_acquire));
}

}  // namespace quorvale
