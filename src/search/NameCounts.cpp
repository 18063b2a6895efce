/*
 * Appended entries wait in their shard's buffer until drain, once the buffers pass their bound, or
 * countShard reads them into that shard's table. A table finds a text by open addressing: slots of
 * tag and place point into an arena of entries that holds the texts and counts. The tag stored
 * with each entry is used again at every step, so no text is hashed here.
 */
#include "search/NameCounts.h"

#include <stdexcept>
#include <utility>

namespace quorvale {

// Each buffer's room a share of the bound and a little more: they fill alike.
NameShards::NameShards(std::size_t mostBuffered) : mostBuffered_(mostBuffered) {
    // Sets only the first room, taken at the first append: a bound of 65536 gives each of the 64
    // buffers 1024 * 5 / 4 = 1280 bytes.
    for (Entries& buffer : buffers_) {
        buffer = Entries(mostBuffered / shardCount * 5 / 4);
    }
}

void NameShards::Entries::reserve(std::size_t more) {
    capacity_ = size_ + more;
    auto grown = std::make_unique_for_overwrite<char[]>(capacity_);
    if (size_ != 0) {
        std::memcpy(grown.get(), bytes_.get(), size_);
    }
    bytes_ = std::move(grown);
}

void NameShards::Entries::release() {
    bytes_.reset();
    size_ = 0;
    capacity_ = 0;
}

void NameShards::Table::clear() {
    slots_.reset();
    slotBits_ = 0;
    used_ = 0;
    arena_.release();
}

void NameShards::Table::count(std::uint32_t tag, std::string_view text, std::uint64_t count) {
    // Grown at four fifths full, so that a free slot always ends the probing: 256 slots take 204
    // texts, and the 205th (1025 > 1024) doubles them. In an empty table 5 > 4 makes the first
    // slots before placeOf would shift by 32.
    if ((used_ + 1) * 5 > (std::size_t{1} << slotBits_) * 4) {
        grow();
    }
    const std::size_t mask = (std::size_t{1} << slotBits_) - 1;
    for (std::size_t at = placeOf(tag);; at = (at + 1) & mask) {
        Slot& slot = slots_[at];
        if (slot.tag == 0) {
            // Places in units of four bytes: 16 GB of one shard's texts.
            if (arena_.size() / 4 > ~std::uint32_t{0}) {
                throw std::length_error("too many names in one shard");
            }
            slot = {tag, static_cast<std::uint32_t>(arena_.size() / 4)};
            arena_.append(tag, text, count);
            ++used_;
            return;
        }
        if (slot.tag != tag) {
            continue;
        }
        char* const entry = arena_.data() + std::size_t{slot.quad} * 4;
        std::uint32_t length;
        std::memcpy(&length, entry + 4, 4);
        // Different texts can share a tag, so the length and the bytes decide.
        if (length == text.size() && std::memcmp(entry + entryHead, text.data(), length) == 0) {
            std::uint64_t counted;
            std::memcpy(&counted, entry + 8, 8);
            counted += count;
            std::memcpy(entry + 8, &counted, 8);
            return;
        }
    }
}

void NameShards::Table::fetch() const {
    const auto fetchBytes = [](const char* from, std::size_t size) {
        for (std::size_t at = 0; at < size; at += 64) {
            __builtin_prefetch(from + at);
        }
    };
    fetchBytes(reinterpret_cast<const char*>(slots_.get()), sizeof(Slot) << slotBits_);
    fetchBytes(arena_.view().data(), arena_.size());
}

void NameShards::Table::countEntries(std::string_view entries) {
    forEachEntry(entries, [&](std::uint32_t tag, std::string_view text, std::uint64_t count) {
        this->count(tag, text, count);
    });
}

// The slots are placed by their tags' top bits: moved in their order into
// twice as many, without reading the arena.
void NameShards::Table::grow() {
    const int bits = slotBits_ == 0 ? 8 : slotBits_ + 1;
    auto grown = std::make_unique<Slot[]>(std::size_t{1} << bits);
    const std::size_t mask = (std::size_t{1} << bits) - 1;
    for (std::size_t i = 0; slotBits_ != 0 && i < (std::size_t{1} << slotBits_); ++i) {
        const Slot slot = slots_[i];
        if (slot.tag == 0) {
            continue;
        }
        // One more bit of the tag is used: 0x80000001 moves from slot 128 of 256 to slot 256 of
        // 512. The texts are already distinct, so none are compared.
        std::size_t at = slot.tag >> (32 - bits);
        while (grown[at].tag != 0) {
            at = (at + 1) & mask;
        }
        grown[at] = slot;
    }
    slots_ = std::move(grown);
    slotBits_ = bits;
}

// Touches only this shard's table and buffer in each object, so threads may count different shards
// at once.
void NameShards::countShard(std::size_t shard, std::span<NameShards* const> others) {
    Table& table = tables_[shard];
    // Into nothing yet, the first other's table is taken whole, not counted again.
    if (table.entries().size() == 0 && buffers_[shard].size() == 0 && !others.empty()) {
        // The other gets the empty table in exchange, so the loop below counts nothing twice.
        std::swap(table, others.front()->tables_[shard]);
    }
    table.fetch();
    table.countEntries(buffers_[shard].view());
    buffers_[shard].release();
    for (NameShards* const other : others) {
        table.countEntries(other->tables_[shard].entries().view());
        other->tables_[shard].clear();
        table.countEntries(other->buffers_[shard].view());
        other->buffers_[shard].release();
    }
}

// Goes shard by shard, so that only one table at a time needs the cache.
void NameShards::drain() {
    for (std::size_t shard = 0; shard < shardCount; ++shard) {
        tables_[shard].fetch();
        tables_[shard].countEntries(buffers_[shard].view());
        buffers_[shard].clear();
    }
    buffered_ = 0;
}

}  // namespace quorvale
