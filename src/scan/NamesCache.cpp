#include "scan/NamesCache.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "base/ReadableFile.h"
#include "scan/FileIdentity.h"
#include "scan/NamesListPieces.h"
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

// The hash of a list is of the hashes of its windows of a megabyte (the
// hash itself left out), so that readers on several threads each hash a
// share of the windows.
std::uint64_t windowHash(std::string_view bytes) {
    StreamHash hash;
    hash.add(bytes);
    return hash.value();
}

std::uint64_t hashOfWindows(const std::vector<std::uint64_t>& hashes) {
    StreamHash hash;
    hash.add({reinterpret_cast<const char*>(hashes.data()), 8 * hashes.size()});
    return hash.value();
}

// Writes a list's bytes a megabyte at a time, hashed as they go.
class HashedOutput {
public:
    explicit HashedOutput(int descriptor) : descriptor_(descriptor) { buffer_.reserve(window); }

    void add(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t taken = std::min(bytes.size(), window - buffer_.size());
            buffer_.append(bytes.substr(0, taken));
            bytes.remove_prefix(taken);
            if (buffer_.size() == window) {
                flush();
            }
        }
    }
    // The hash after the rest; false when a write failed.
    bool finish() {
        if (!buffer_.empty()) {
            windowHashes_.push_back(windowHash(buffer_));
        }
        putWord(buffer_, hashOfWindows(windowHashes_));
        whole_ = writeAll(descriptor_, buffer_) && whole_;
        return whole_;
    }

private:
    void flush() {
        windowHashes_.push_back(windowHash(buffer_));
        whole_ = writeAll(descriptor_, buffer_) && whole_;
        buffer_.clear();
    }

    int descriptor_;
    std::string buffer_;
    std::vector<std::uint64_t> windowHashes_;
    bool whole_ = true;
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

// Takes the surnames that no visitor wants.
struct UnwantedNames : NameVisitor {
    void records(std::uint64_t) override {}
    void surname(std::string_view, std::uint64_t) override {}
    void prefixed(std::string_view, std::string_view, std::uint64_t) override {}
    void firstName(std::string_view, std::uint64_t) override {}
};

// The hashes of the windows of a list, every `stride`-th from `first`.
struct WindowHashes {
    explicit WindowHashes(std::string_view list)
        : body(list.substr(0, list.size() - 8)), hashes((body.size() + window - 1) / window) {}
    void hash(std::size_t first, std::size_t stride, PassedPages* pages) {
        for (std::size_t at = first; at < hashes.size(); at += stride) {
            hashes[at] = windowHash(body.substr(at * window, window));
            if (pages != nullptr) {
                pages->passed((at + 1) * window);
            }
        }
    }
    bool match(std::string_view list) const { return load64(list.data() + body.size()) == hashOfWindows(hashes); }

    std::string_view body;
    std::vector<std::uint64_t> hashes;
};

// The list's bytes after its head, encoded on `threads` threads: every
// encoder's surname part, then every encoder's first-name part, each
// encoder's pieces those of the list, then the table of the pieces.
void writeEntries(HashedOutput& out, const NameCollector& names, unsigned threads, const NamesCacheWriting& writing) {
    std::vector<PieceEncoder> encoders(std::max(threads, 1u), PieceEncoder(writing.entriesAPiece));
    std::vector<NameVisitor*> visitors;
    for (PieceEncoder& encoder : encoders) {
        visitors.push_back(&encoder);
    }
    names.visit(visitors);
    std::string words;
    putWord(words, names.parts());
    putWord(words, encoders.front().recordCount());
    out.add(words);
    PieceTable table;
    std::uint64_t at = 0;
    const auto addPart = [&](const EncodedPart& part) {
        for (const std::size_t start : part.starts) {
            table.starts.push_back(at + start);
        }
        for (const std::string& chunk : part.chunks) {
            out.add(chunk);
            at += chunk.size();
        }
    };
    for (const PieceEncoder& encoder : encoders) {
        addPart(encoder.surnames());
    }
    table.firstNamePiece = table.starts.size();
    for (const PieceEncoder& encoder : encoders) {
        addPart(encoder.firstNames());
    }
    table.starts.push_back(at);
    if (writing.changePieces) {
        writing.changePieces(table);
    }
    std::string tail;
    putPieceTable(tail, table);
    out.add(tail);
}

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
    const bool sized = S_ISREG(status.st_mode) && static_cast<std::uint64_t>(status.st_size) >= head.size() + 16;
    void* mapping =
        sized ? ::mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, descriptor, 0)
              : MAP_FAILED;
    ::close(descriptor);
    if (mapping == MAP_FAILED) {
        return false;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    const std::string_view list(static_cast<const char*>(mapping), size);
    const std::uint64_t madeWindow = load64(list.data() + windowAt);
    const bool headed = list.compare(0, windowAt, head, 0, windowAt) == 0 && madeWindow >= windowSize;
    // One visitor reads a list whose hash was checked first; several check it
    // beside their reading, and what they took of a bad list is dropped.
    WindowHashes hashes(list);
    PassedPages pages(list.data(), size);
    if (headed && visitors.size() == 1) {
        hashes.hash(0, 1, &pages);
    }
    bool whole = headed && (visitors.size() > 1 || hashes.match(list));
    // The parts the list holds and the records they were taken from, then the entries.
    const std::uint64_t parts = load64(list.data() + head.size());
    const std::uint64_t records = load64(list.data() + head.size() + 8);
    const std::size_t entriesAt = head.size() + 16;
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
    if (whole) {
        for (NameVisitor* const visitor : visitors) {
            visitor->records(records);
        }
    }
    std::string_view entries;
    const std::optional<PieceTable> table = whole ? pieceTableOf(list, entriesAt, entries) : std::nullopt;
    whole = whole && table;
    // Readers that want no first names stop where they begin, once the
    // entry there is a first name (or there is none): the surnames before
    // it, each piece ending where the next begins, are then all there are.
    // Surnames no reader wants are read all the same, for the first names
    // to begin where the surnames end, and dropped.
    const bool withFirstNames = (wanted & firstNamePart) != 0;
    const std::size_t pieces = !whole ? 0 : withFirstNames ? table->pieces() : table->firstNamePiece;
    whole = whole && (withFirstNames || firstNamesBeginAt(*table, entries));
    const auto pieceAt = [&](std::size_t piece) {
        return entries.substr(table->starts[piece], table->starts[piece + 1] - table->starts[piece]);
    };
    UnwantedNames unwanted;
    const auto visitorOf = [&](std::size_t piece, NameVisitor* visitor) -> NameVisitor& {
        return piece >= table->firstNamePiece || (wanted & surnamePart) != 0 ? *visitor : unwanted;
    };
    if (visitors.size() == 1) {
        pages = PassedPages(list.data(), size);
        for (std::size_t piece = 0; whole && piece < pieces; ++piece) {
            whole = readPiece(pieceAt(piece), piece >= table->firstNamePiece, visitorOf(piece, visitors[0]));
            pages.passed(entriesAt + table->starts[piece + 1]);
        }
    } else if (whole) {
        // Each visitor goes straight to its pieces, every visitors.size()-th,
        // then hashes its share of the windows.
        std::atomic<bool> piecesWhole{true};
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < visitors.size(); ++t) {
            threads.emplace_back([&, t] {
                for (std::size_t piece = t; piece < pieces && piecesWhole.load(std::memory_order_relaxed);
                     piece += visitors.size()) {
                    if (!readPiece(pieceAt(piece), piece >= table->firstNamePiece, visitorOf(piece, visitors[t]))) {
                        piecesWhole = false;
                    }
                }
                hashes.hash(t, visitors.size(), nullptr);
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        whole = piecesWhole && hashes.match(list);
    }
    ::munmap(mapping, size);
    return whole;
}

bool writeNamesCache(const std::string& cachePath, const FileIdentity& identity, std::uint64_t windowSize,
                     const NameCollector& names, unsigned threads, const NamesCacheWriting& writing) {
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
    HashedOutput out(descriptor);
    out.add(headOf(identity, windowSize, writing.version));
    writeEntries(out, names, threads, writing);
    const bool whole = out.finish();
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
