#include "scan/NamesCache.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "base/ReadableFile.h"
#include "scan/FileIdentity.h"
#include "search/KeyHashing.h"

namespace quorvale {

namespace {

constexpr std::string_view magic = "quorvale names\n";
constexpr std::size_t window = std::size_t{1} << 20;

bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void putWord(std::string& out, std::uint64_t value) { out.append(reinterpret_cast<const char*>(&value), 8); }

void putVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

void putText(std::string& out, std::string_view text) {
    putVarint(out, text.size());
    out.append(text);
}

// The head of a list: the format, the file it is of, the window it was made with.
std::string headOf(const FileIdentity& identity, std::uint64_t windowSize,
                   std::uint32_t version = namesCacheVersion) {
    std::string out(magic);
    out.append(reinterpret_cast<const char*>(&version), 4);
    for (const std::uint64_t word :
         {identity.device, identity.inode, identity.size, static_cast<std::uint64_t>(identity.modifiedSeconds),
          static_cast<std::uint64_t>(identity.modifiedNanoseconds), identity.contentHash}) {
        putWord(out, word);
    }
    putWord(out, windowSize);
    return out;
}

// The kind of each entry of a list, its first byte.
enum EntryKind : char { endOfList = 0, surnameEntry = 1, prefixedEntry = 2, firstNameEntry = 3 };

// Writes the list's bytes a megabyte at a time, hashed as they go.
class ListWriter : public NameVisitor {
public:
    ListWriter(int descriptor, std::string head) : descriptor_(descriptor), buffer_(std::move(head)) {}

    void records(std::uint64_t count) override { putWord(buffer_, count); }
    void surname(std::string_view text, std::uint64_t count) override {
        buffer_.push_back(surnameEntry);
        putText(buffer_, text);
        putVarint(buffer_, count);
        flushFull();
    }
    void prefixed(std::string_view prefix, std::string_view surname, std::uint64_t count) override {
        buffer_.push_back(prefixedEntry);
        putText(buffer_, prefix);
        putText(buffer_, surname);
        putVarint(buffer_, count);
        flushFull();
    }
    void firstName(std::string_view text, std::uint64_t count) override {
        buffer_.push_back(firstNameEntry);
        putText(buffer_, text);
        putVarint(buffer_, count);
        flushFull();
    }
    // The end and the hash; false when a write failed.
    bool finish() {
        buffer_.push_back(endOfList);
        hash_.add(buffer_);
        putWord(buffer_, hash_.value());
        return flush() && whole_;
    }

private:
    void flushFull() {
        if (buffer_.size() >= window) {
            hash_.add(buffer_);
            whole_ = flush() && whole_;
        }
    }
    bool flush() {
        const bool written = writeAll(descriptor_, buffer_);
        buffer_.clear();
        return written;
    }

    int descriptor_;
    std::string buffer_;
    StreamHash hash_;
    bool whole_ = true;
};

// Reads a list's entries from a mapping.
class ListReader {
public:
    explicit ListReader(std::string_view bytes) : bytes_(bytes) {}

    bool varint(std::uint64_t& value) {
        value = 0;
        for (int shift = 0; shift < 64 && at_ < bytes_.size(); shift += 7) {
            const auto byte = static_cast<unsigned char>(bytes_[at_++]);
            value |= std::uint64_t{byte & 0x7fu} << shift;
            if ((byte & 0x80) == 0) {
                return true;
            }
        }
        return false;
    }
    bool text(std::string_view& value) {
        std::uint64_t size = 0;
        if (!varint(size) || size > bytes_.size() - at_) {
            return false;
        }
        value = bytes_.substr(at_, static_cast<std::size_t>(size));
        at_ += static_cast<std::size_t>(size);
        return true;
    }
    bool kind(char& value) {
        if (at_ == bytes_.size()) {
            return false;
        }
        value = bytes_[at_++];
        return true;
    }
    bool word(std::uint64_t& value) {
        if (bytes_.size() - at_ < 8) {
            return false;
        }
        std::memcpy(&value, bytes_.data() + at_, 8);
        at_ += 8;
        return true;
    }
    bool atEnd() const { return at_ == bytes_.size(); }
    std::size_t at() const { return at_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// A mapping whose pages are handed back as the reading passes them, so
// that the list never takes more than a window of memory.
class PassedPages {
public:
    PassedPages(const char* mapping, std::size_t size) : mapping_(mapping), size_(size) {}
    // The pages before `end`, an offset in the mapping, are done with.
    void passed(std::size_t end) {
        const std::size_t upTo = std::min(end, size_) / window * window;
        if (upTo > released_) {
            ::madvise(const_cast<char*>(mapping_) + released_, upTo - released_, MADV_DONTNEED);
            released_ = upTo;
        }
    }

private:
    const char* mapping_;
    std::size_t size_;
    std::size_t released_ = 0;
};

bool hashMatches(std::string_view list, bool handBack) {
    PassedPages pages(list.data(), list.size());
    StreamHash hash;
    const std::string_view body = list.substr(0, list.size() - 8);
    for (std::size_t at = 0; at < body.size(); at += window) {
        hash.add(body.substr(at, window));
        pages.passed(handBack ? at + window : 0);  // not while others read them
    }
    std::uint64_t check = 0;
    std::memcpy(&check, list.data() + body.size(), 8);
    return check == hash.value();
}

// One entry of the kind already read; false when it is cut short.
bool visitEntry(ListReader& in, char kind, NameVisitor* visitor) {
    std::string_view first;
    std::string_view second;
    std::uint64_t count = 0;
    switch (kind) {
        case surnameEntry:
        case firstNameEntry:
            if (!in.text(first) || !in.varint(count)) {
                return false;
            }
            if (visitor != nullptr && kind == surnameEntry) {
                visitor->surname(first, count);
            } else if (visitor != nullptr) {
                visitor->firstName(first, count);
            }
            return true;
        case prefixedEntry:
            if (!in.text(first) || !in.text(second) || !in.varint(count)) {
                return false;
            }
            if (visitor != nullptr) {
                visitor->prefixed(first, second, count);
            }
            return true;
        default:
            return false;
    }
}

// The entries of `in` up to the list's end, or up to the first names when
// `withFirstNames` is false, to `visitor` (none: only checked); every
// `piece` entries where one begins is noted in `starts`, and where they end
// last. False when the list is malformed.
bool readEntries(ListReader& in, bool withFirstNames, NameVisitor* visitor, PassedPages* pages, std::size_t bodyAt,
                 std::size_t piece, std::vector<std::size_t>* starts) {
    char kind = endOfList;
    for (std::size_t entries = 0; in.kind(kind); ++entries) {
        if (kind == endOfList || (kind == firstNameEntry && !withFirstNames)) {
            if (starts != nullptr) {
                starts->push_back(in.at() - 1);
            }
            return true;
        }
        if (starts != nullptr && entries % piece == 0) {
            starts->push_back(in.at() - 1);
        }
        if (!visitEntry(in, kind, visitor)) {
            return false;
        }
        if (pages != nullptr) {
            pages->passed(bodyAt + in.at());
        }
    }
    return false;
}

// Entries handed to each of several visitors in pieces of this many.
constexpr std::size_t entriesAPiece = 8192;

}  // namespace

bool readNamesCache(const std::string& cachePath, const FileIdentity& identity, std::uint64_t windowSize,
                    NameVisitor& visitor, NameParts* held) {
    NameVisitor* const visitors[] = {&visitor};
    return readNamesCache(cachePath, identity, windowSize, visitors, held);
}

bool readNamesCache(const std::string& cachePath, const FileIdentity& identity, std::uint64_t windowSize,
                    std::span<NameVisitor* const> visitors, NameParts* held) {
    if (held != nullptr) {
        *held = 0;
    }
    struct stat status {};
    int error = 0;
    const int descriptor = openForReading(cachePath, status, error);
    if (descriptor < 0) {
        return false;
    }
    const std::string head = headOf(identity, windowSize);
    const std::size_t windowAt = head.size() - 8;
    const bool sized =
        S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) >= head.size() + 8 + 1 + 8;
    void* mapping =
        sized ? ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0)
              : MAP_FAILED;
    ::close(descriptor);
    if (mapping == MAP_FAILED) {
        return false;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    const std::string_view list(static_cast<const char*>(mapping), size);
    std::uint64_t madeWindow = 0;
    std::memcpy(&madeWindow, list.data() + windowAt, 8);
    const bool headed = list.compare(0, windowAt, head, 0, windowAt) == 0 && madeWindow >= windowSize;
    // With several visitors the hash is checked beside their reading: what they took of a bad list is dropped.
    std::future<bool> hashedBeside = headed && visitors.size() > 1
                                         ? std::async(std::launch::async, hashMatches, list, false)
                                         : std::future<bool>();
    bool whole = headed && (hashedBeside.valid() || hashMatches(list, true));
    const std::string_view body = list.substr(head.size(), size - head.size() - 8);
    ListReader in(body);
    std::uint64_t parts = 0;
    std::uint64_t records = 0;
    whole = whole && in.word(parts) && in.word(records);
    NameParts wanted = 0;
    for (const NameVisitor* const visitor : visitors) {
        wanted |= partsWanted(*visitor);
    }
    if (whole && (wanted & ~parts) != 0) {
        if (held != nullptr) {
            *held = static_cast<NameParts>(parts & everyNamePart);
        }
        whole = false;
    }
    const bool withFirstNames = (wanted & firstNamePart) != 0;
    if (whole) {
        for (NameVisitor* const visitor : visitors) {
            visitor->records(records);
        }
    }
    if (whole && visitors.size() == 1) {
        PassedPages pages(list.data(), size);
        whole = readEntries(in, withFirstNames, visitors[0], &pages, head.size(), entriesAPiece, nullptr);
    } else if (whole) {
        // The pieces found and checked first, then read on a thread per visitor.
        std::vector<std::size_t> starts;
        whole = readEntries(in, withFirstNames, nullptr, nullptr, head.size(), entriesAPiece, &starts);
        std::vector<std::thread> threads;
        for (std::size_t t = 0; whole && t < visitors.size(); ++t) {
            threads.emplace_back([&, t] {
                for (std::size_t piece = t; piece + 1 < starts.size(); piece += visitors.size()) {
                    ListReader part(body.substr(starts[piece], starts[piece + 1] - starts[piece]));
                    readEntries(part, true, visitors[t], nullptr, 0, entriesAPiece, nullptr);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    whole = (!hashedBeside.valid() || hashedBeside.get()) && whole;
    ::munmap(mapping, size);
    return whole;
}

bool writeNamesCache(const std::string& cachePath, const FileIdentity& identity, std::uint64_t windowSize,
                     const NameCollector& names, const NamesCacheWriting& writing) {
    const std::size_t slash = cachePath.rfind('/');
    if (slash == std::string::npos || slash == 0 || !makeCacheFolders(cachePath.substr(0, slash))) {
        return false;
    }
    // A name of this writer's own: two programs may write the same list at once.
    static std::atomic<unsigned> written{0};
    const std::string temporary = cachePath.substr(0, slash + 1) + "." + cachePath.substr(slash + 1) + "." +
                                  std::to_string(::getpid()) + "." + std::to_string(written++) + ".part";
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    std::string head = headOf(identity, windowSize, writing.version);
    putWord(head, names.parts());
    ListWriter writer(descriptor, std::move(head));
    names.visit(writer);
    const bool whole = writer.finish();
    const bool closed = ::close(descriptor) == 0;
    if (whole && closed && writing.beforeRename) {
        writing.beforeRename();
    }
    if (!whole || !closed || ::rename(temporary.c_str(), cachePath.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace quorvale
