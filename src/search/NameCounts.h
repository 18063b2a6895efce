#pragma once
// The tables a NameCollector (DirectoryNames.h) counts a directory's names
// in: a table of every name, and in front of it a small one of the names
// most records carry.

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

namespace quorvale {

// Texts counted in an open-addressing table over one arena of bytes: a
// directory has some hundred thousand names. A slot holds a text's first
// eight bytes, so that a short one is told apart without the arena; the
// texts of a batch are hashed and their slots fetched before any is looked
// at, so that the misses of the cache overlap instead of following one
// another. A text added is copied: it need not stay readable.
class NameCountTable {
public:
    static constexpr std::size_t batch = 16;

    NameCountTable() : slots_(1024) {}
    NameCountTable(const NameCountTable&) = delete;
    NameCountTable& operator=(const NameCountTable&) = delete;

    // `text`, whose hash is `hash` (textHash).
    void add(std::string_view text, std::uint64_t count, std::uint64_t hash);
    // Counts what add put off.
    void flush();
    std::size_t size() const { return used_; }
    // Room for `names` texts without growing: the slots of a table are in
    // the order of their hashes, and a table merged in that order into a
    // smaller one would fill one end of it.
    void reserve(std::size_t names);
    void swap(NameCountTable& other) noexcept;

    template <typename Take>
    void forEach(Take take) const {
        for (const Slot& slot : slots_.all()) {
            if (slot.tag != 0) {
                take(std::string_view(arena_.data() + slot.offset, slot.length), slot.count);
            }
        }
    }

private:
    struct Slot {
        std::uint64_t head = 0;  // the text's first eight bytes, zero behind its end
        std::uint32_t tag = 0;   // the hash's top 32 bits, the lowest set; 0: free
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
        std::uint32_t count = 0;
    };
    struct Pending {
        std::uint32_t offset;  // in pendingBytes_
        std::uint32_t length;
        std::uint64_t count;
        std::uint64_t hash;
    };

    // A power of two of slots, each text placed by its hash's top bits.
    class Slots {
    public:
        explicit Slots(std::size_t count);
        void swap(Slots& other) noexcept;
        std::size_t size() const { return count_; }
        // Where a text of `hash` is looked for first: by the hash's top
        // bits, which the tag keeps (tables of up to 2^31 slots).
        std::size_t idealFor(std::uint64_t hash) const { return static_cast<std::size_t>(hash >> shift_); }
        Slot& operator[](std::size_t at) { return slots_[at]; }
        std::span<const Slot> all() const { return {slots_.get(), count_}; }

    private:
        std::unique_ptr<Slot[]> slots_;
        std::size_t count_;
        int shift_;
    };

    static constexpr std::size_t headLength = 8;
    void insert(std::string_view text, const Pending& pending);
    void grow();

    Slots slots_;
    std::size_t used_ = 0;
    std::string arena_;
    std::array<Pending, batch> pending_{};
    std::size_t pendingCount_ = 0;
    std::string pendingBytes_;
};

// A direct-mapped table of `size` short texts (a power of two), small
// enough to stay in a core's cache, in front of the tables of every name:
// most records carry one of a few thousand names, counted here without a
// miss of the cache. A text that takes another's place, and every text
// longer than the entry holds, is handed on with its count (`handOn(text,
// count)`); flush hands on all that it holds.
class NameCountFront {
public:
    static constexpr std::size_t longestHeld = 23;

    explicit NameCountFront(std::size_t size) : entries_(size), shift_(63 - std::countr_zero(size)) {}

    template <typename HandOn>
    void add(std::string_view text, HandOn handOn) {
        if (text.size() > longestHeld) {
            handOn(text, 1);
            return;
        }
        // The text and its length in three words, zero between them: two
        // texts are one when their words are.
        std::uint64_t key[3] = {0, 0, 0};
        std::memcpy(key, text.data(), text.size());
        key[2] |= std::uint64_t{text.size()} << 56;
        Entry& entry = entries_[indexOf(key)];
        if (entry.count != 0 && entry.key[0] == key[0] && entry.key[1] == key[1] && entry.key[2] == key[2] &&
            entry.count != mostCounted) {
            ++entry.count;
            entry.seenAgain = true;
            return;
        }
        // A text seen again since it came keeps its entry once: the text
        // that would take it is handed on instead.
        if (entry.count != 0 && entry.seenAgain) {
            entry.seenAgain = false;
            handOn(text, 1);
            return;
        }
        if (entry.count != 0) {
            handOn(textOf(entry), entry.count);
        }
        std::memcpy(entry.key, key, sizeof key);
        entry.count = 1;
    }

    template <typename HandOn>
    void flush(HandOn handOn) {
        for (Entry& entry : entries_) {
            if (entry.count != 0) {
                handOn(textOf(entry), entry.count);
                entry.count = 0;
                entry.seenAgain = false;
            }
        }
    }

private:
    static constexpr std::uint32_t mostCounted = ~std::uint32_t{0};
    struct Entry {
        std::uint64_t key[3];
        std::uint32_t count = 0;  // 0: free
        bool seenAgain = false;
    };

    std::size_t indexOf(const std::uint64_t (&key)[3]) const {
        const std::uint64_t mixed =
            key[0] * 0x9e3779b97f4a7c15ULL ^ key[1] * 0xc2b2ae3d27d4eb4fULL ^ key[2] * 0x165667b19e3779f9ULL;
        // The top bits, which every byte reaches (none for a table of one entry).
        return static_cast<std::size_t>(mixed >> 1 >> shift_);
    }
    static std::string_view textOf(const Entry& entry) {
        return {reinterpret_cast<const char*>(entry.key), static_cast<std::size_t>(entry.key[2] >> 56)};
    }

    std::vector<Entry> entries_;
    int shift_;
};

}  // namespace quorvale
