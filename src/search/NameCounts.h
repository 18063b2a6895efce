#pragma once
// The tables a NameCollector (DirectoryNames.h) counts a directory's names
// in: the shards of every name, and in front of them a small table of the
// names most records carry.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/KeyHashing.h"

namespace quorvale {

// The texts of one kind of name, counted in shards by their hash's top
// bits, each shard small enough to stay in a core's cache while it is
// counted. A text is first appended to its shard's buffer, with its hash and
// its bytes (it need not stay readable): sequential writes, no look-up. A
// shard is counted when asked (countShard), its buffer read in one pass into
// its table, the buffers and tables of other collectors' shards with it, so
// that the texts of many threads are counted once, a shard on each thread.
class NameShards {
public:
    static constexpr int shardBits = 6;
    static constexpr std::size_t shardCount = std::size_t{1} << shardBits;

    // Buffers of about `mostBuffered` bytes in all: when they hold more,
    // they are counted into their shards' tables, their room kept.
    explicit NameShards(std::size_t mostBuffered);

    // `text`, whose hash is `hash` (NameCountFront::nameHash).
    void add(std::string_view text, std::uint64_t count, std::uint64_t hash) {
        const auto shard = static_cast<std::size_t>(hash >> (64 - shardBits));
        buffered_ += buffers_[shard].append(tagOf(hash), text, count);
        if (buffered_ > mostBuffered_) {
            drain();
        }
    }
    // Counts shard `shard` of this and of `others`, which are left without
    // it, and frees the buffers read.
    void countShard(std::size_t shard, std::span<NameShards* const> others = {});
    // The texts counted in `shard` with their counts, in no order.
    template <typename Take>
    void forEach(std::size_t shard, Take take) const {
        forEachEntry(tables_[shard].entries().view(),
                     [&](std::uint32_t, std::string_view text, std::uint64_t count) { take(text, count); });
    }

private:
    // An entry of a buffer or of a table's arena: the tag, the length, the
    // count and the text, padded to a multiple of four bytes.
    static constexpr std::size_t entryHead = 16;
    static std::uint32_t tagOf(std::uint64_t hash) {
        return static_cast<std::uint32_t>(hash << shardBits >> 32) | 1u;  // 0 marks a free slot
    }
    // Entries one after the other, in bytes of their own.
    class Entries {
    public:
        // Room for `firstRoom` bytes first, then half as much again each time.
        explicit Entries(std::size_t firstRoom = 1024) : firstRoom_(firstRoom) {}
        // The bytes the entry took.
        std::size_t append(std::uint32_t tag, std::string_view text, std::uint64_t count) {
            const std::size_t length = entryHead + ((text.size() + 3) & ~std::size_t{3});
            if (capacity_ - size_ < length) {
                reserve(std::max({length, capacity_ / 2, firstRoom_}));
            }
            char* const at = bytes_.get() + size_;
            const auto textLength = static_cast<std::uint32_t>(text.size());
            std::memcpy(at, &tag, 4);
            std::memcpy(at + 4, &textLength, 4);
            std::memcpy(at + 8, &count, 8);
            std::memcpy(at + entryHead, text.data(), text.size());
            size_ += length;
            return length;
        }
        std::string_view view() const { return {bytes_.get(), size_}; }
        char* data() { return bytes_.get(); }
        std::size_t size() const { return size_; }
        // Empty, its room kept.
        void clear() { size_ = 0; }
        // Empty, its room given back.
        void release();

    private:
        void reserve(std::size_t more);

        std::unique_ptr<char[]> bytes_;
        std::size_t size_ = 0;
        std::size_t capacity_ = 0;
        std::size_t firstRoom_;
    };
    template <typename Take>
    static void forEachEntry(std::string_view entries, Take take) {
        for (std::size_t at = 0; at < entries.size();) {
            std::uint32_t tag;
            std::uint32_t length;
            std::uint64_t count;
            std::memcpy(&tag, entries.data() + at, 4);
            std::memcpy(&length, entries.data() + at + 4, 4);
            std::memcpy(&count, entries.data() + at + 8, 8);
            take(tag, entries.substr(at + entryHead, length), count);
            at += entryHead + ((length + 3) & ~std::size_t{3});
        }
    }

    // A shard's distinct texts: an arena of entries, and slots of the tag
    // (whose top bits place it) and the entry's place in the arena, in
    // units of four bytes.
    class Table {
    public:
        void count(std::uint32_t tag, std::string_view text, std::uint64_t count);
        void countEntries(std::string_view entries);
        const Entries& entries() const { return arena_; }
        // Fetches the table into the cache, in the order of its bytes, before it is counted in.
        void fetch() const;
        void clear();

    private:
        struct Slot {
            std::uint32_t tag = 0;
            std::uint32_t quad = 0;
        };
        void grow();
        std::size_t placeOf(std::uint32_t tag) const { return tag >> (32 - slotBits_); }

        std::unique_ptr<Slot[]> slots_;
        int slotBits_ = 0;
        std::size_t used_ = 0;
        Entries arena_;
    };

    void drain();

    std::array<Entries, shardCount> buffers_;
    std::array<Table, shardCount> tables_;
    std::size_t buffered_ = 0;
    std::size_t mostBuffered_;
};

// A direct-mapped table of `size` short texts (a power of two), small
// enough to stay in a core's cache, in front of the shards of every name:
// most records carry one of a few thousand names, counted here without a
// miss of the cache. A text that takes another's place, and every text
// longer than the entry holds, is handed on with its count and its hash
// (`handOn(text, count, hash)`, the hash nameHash's); flush hands on all
// that it holds.
class NameCountFront {
public:
    static constexpr std::size_t longestHeld = 23;

    explicit NameCountFront(std::size_t size) : entries_(size), shift_(64 - std::countr_zero(size)) {}

    // A text's key and hash, its entry fetched meanwhile: the names of a
    // record are prepared before any is added, so that their misses of the
    // cache overlap.
    struct Prepared {
        std::uint64_t words[3];
        std::uint64_t hash;
    };
    // Bytes up to `readableEnd` may be read behind the text.
    Prepared prepare(std::string_view text, const char* readableEnd) const {
        if (text.size() > longestHeld) {
            return {{}, textHash(text)};
        }
        const Key key = keyOf(text, readableEnd);
        const std::uint64_t hash = hashOf(key);
        __builtin_prefetch(&entries_[indexOf(hash)]);
        return {{key.words[0], key.words[1], key.words[2]}, hash};
    }

    // `text`, as `prepare` gave it.
    template <typename HandOn>
    void add(std::string_view text, const Prepared& prepared, HandOn handOn) {
        const std::uint64_t hash = prepared.hash;
        if (text.size() > longestHeld) {
            handOn(text, 1, hash);
            return;
        }
        const Key key{{prepared.words[0], prepared.words[1], prepared.words[2]}};
        Entry& entry = entries_[indexOf(hash)];
        if (entry.count != 0 && entry.key.words[0] == key.words[0] && entry.key.words[1] == key.words[1] &&
            entry.key.words[2] == key.words[2] && entry.count != mostCounted) {
            ++entry.count;
            entry.seenAgain = true;
            return;
        }
        // A text seen again since it came keeps its entry once: the text
        // that would take it is handed on instead.
        if (entry.count != 0 && entry.seenAgain) {
            entry.seenAgain = false;
            handOn(text, 1, hash);
            return;
        }
        if (entry.count != 0) {
            handOn(textOf(entry.key), entry.count, hashOf(entry.key));
        }
        entry.key = key;
        entry.count = 1;
    }

    template <typename HandOn>
    void flush(HandOn handOn) {
        for (Entry& entry : entries_) {
            if (entry.count != 0) {
                handOn(textOf(entry.key), entry.count, hashOf(entry.key));
                entry.count = 0;
                entry.seenAgain = false;
            }
        }
    }

    // The hash the front hands a text on with: of its words for a text it
    // holds, textHash's for a longer one.
    static std::uint64_t nameHash(std::string_view text) {
        return text.size() > longestHeld ? textHash(text) : hashOf(keyOf(text, text.data() + text.size()));
    }

private:
    static constexpr std::uint32_t mostCounted = ~std::uint32_t{0};
    // The text and its length in three words, zero between them: two texts
    // are one when their words are.
    struct Key {
        std::uint64_t words[3];
    };
    struct Entry {
        Key key;
        std::uint32_t count = 0;  // 0: free
        bool seenAgain = false;
    };

    static Key keyOf(std::string_view text, const char* readableEnd) {
        Key key{};
        if (readableEnd - text.data() >= static_cast<std::ptrdiff_t>(sizeof key)) {
            // Three loads and a mask of the bytes behind the text, no call.
            std::memcpy(key.words, text.data(), sizeof key);
            for (std::size_t i = 0; i < 3; ++i) {
                const std::size_t held = text.size() > 8 * i ? text.size() - 8 * i : 0;
                key.words[i] &= held >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * held)) - 1;
            }
        } else {
            std::memcpy(key.words, text.data(), text.size());
        }
        key.words[2] |= std::uint64_t{text.size()} << 56;
        return key;
    }
    static std::uint64_t hashOf(const Key& key) {
        return finalMix(key.words[0] * 0x9e3779b97f4a7c15ULL ^ key.words[1] * 0xc2b2ae3d27d4eb4fULL ^
                        key.words[2] * 0x165667b19e3779f9ULL);
    }
    // The top bits, which every byte reaches (none for a table of one entry).
    std::size_t indexOf(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> 1 >> (shift_ - 1)); }
    static std::string_view textOf(const Key& key) {
        return {reinterpret_cast<const char*>(key.words), static_cast<std::size_t>(key.words[2] >> 56)};
    }

    std::vector<Entry> entries_;
    int shift_;
};

}  // namespace quorvale
