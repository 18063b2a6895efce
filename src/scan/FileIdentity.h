#pragma once
// What a file is, told apart from any other it could have become: its
// device, inode, size, modification time and a hash of its first and last
// 64 KB. A file appended to, cut, replaced or touched has another identity;
// the names cache (NamesCache.h) is keyed by it. And the hash it takes,
// which the cache's lists use too.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "search/KeyHashing.h"

namespace quorvale {

struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;
    std::uint64_t contentHash = 0;  // of the first and the last 64 KB
    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file at `path`, nothing when it cannot be read.
std::optional<FileIdentity> identityOf(const std::string& path);

// A hash of bytes given in pieces of any size, eight bytes at a time.
class StreamHash {
public:
    void add(std::string_view bytes) {
        if (pendingBytes_ == 0) {
            const std::size_t words = bytes.size() / 8;
            for (std::size_t i = 0; i < words; ++i) {
                hash_ = mixWord(hash_, load64(bytes.data() + 8 * i));
            }
            size_ += 8 * words;
            bytes.remove_prefix(8 * words);
        }
        for (const char c : bytes) {
            pending_ |= std::uint64_t{static_cast<unsigned char>(c)} << (8 * pendingBytes_);
            if (++pendingBytes_ == 8) {
                hash_ = mixWord(hash_, pending_);
                pending_ = 0;
                pendingBytes_ = 0;
            }
            ++size_;
        }
    }
    std::uint64_t value() const { return finalMix(mixWord(mixWord(hash_, pending_), size_)); }

private:
    std::uint64_t hash_ = 0;
    std::uint64_t pending_ = 0;
    std::uint64_t size_ = 0;
    int pendingBytes_ = 0;
};

}  // namespace quorvale
