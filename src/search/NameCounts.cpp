#include "search/NameCounts.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace quorvale {

NameCountTable::Slots::Slots(std::size_t count)
    : slots_(std::make_unique<Slot[]>(count)), count_(count), shift_(64 - std::countr_zero(count)) {}

void NameCountTable::Slots::swap(Slots& other) noexcept {
    std::swap(slots_, other.slots_);
    std::swap(count_, other.count_);
    std::swap(shift_, other.shift_);
}

void NameCountTable::add(std::string_view text, std::uint64_t count, std::uint64_t hash) {
    Pending& pending = pending_[pendingCount_++];
    pending.offset = static_cast<std::uint32_t>(pendingBytes_.size());
    pending.length = static_cast<std::uint32_t>(text.size());
    pending.count = count;
    pending.hash = hash;
    pendingBytes_.append(text);
    __builtin_prefetch(&slots_[slots_.idealFor(hash)]);
    if (pendingCount_ == batch) {
        flush();
    }
}

void NameCountTable::flush() {
    // The arena's bytes of a long text in its slot are fetched before any is compared.
    for (std::size_t i = 0; i < pendingCount_; ++i) {
        const Pending& pending = pending_[i];
        const Slot& slot = slots_[slots_.idealFor(pending.hash)];
        if (slot.length > headLength) {
            __builtin_prefetch(arena_.data() + slot.offset + headLength);
        }
    }
    for (std::size_t i = 0; i < pendingCount_; ++i) {
        const Pending& pending = pending_[i];
        insert(std::string_view(pendingBytes_).substr(pending.offset, pending.length), pending);
    }
    pendingCount_ = 0;
    pendingBytes_.clear();
}

void NameCountTable::reserve(std::size_t names) {
    while (names * 10 > slots_.size() * 7) {
        grow();
    }
}

void NameCountTable::swap(NameCountTable& other) noexcept {
    slots_.swap(other.slots_);
    std::swap(used_, other.used_);
    arena_.swap(other.arena_);
    std::swap(pending_, other.pending_);
    std::swap(pendingCount_, other.pendingCount_);
    pendingBytes_.swap(other.pendingBytes_);
}

namespace {

std::uint64_t headOf(std::string_view text, std::size_t length) {
    std::uint64_t head = 0;
    std::memcpy(&head, text.data(), std::min(text.size(), length));
    return head;
}

}  // namespace

void NameCountTable::insert(std::string_view text, const Pending& pending) {
    const auto tag = static_cast<std::uint32_t>(pending.hash >> 32) | 1u;
    const std::uint64_t head = headOf(text, headLength);
    std::size_t at = slots_.idealFor(pending.hash);
    while (true) {
        Slot& slot = slots_[at];
        if (slot.tag == 0) {
            slot = {head, tag, static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(text.size()),
                    static_cast<std::uint32_t>(pending.count)};
            arena_.append(text);
            if (++used_ * 10 > slots_.size() * 7) {
                grow();
            }
            return;
        }
        if (slot.tag == tag && slot.head == head && slot.length == text.size() &&
            (text.size() <= headLength || std::memcmp(arena_.data() + slot.offset + headLength,
                                                      text.data() + headLength, text.size() - headLength) == 0)) {
            slot.count += static_cast<std::uint32_t>(pending.count);
            return;
        }
        at = (at + 1) & (slots_.size() - 1);
    }
}

// The slots' order follows their hashes' top bits, which the tag holds:
// they are moved to their places in the grown table in the same order,
// without reading the arena.
void NameCountTable::grow() {
    Slots grown(slots_.size() * 2);
    for (const Slot& slot : slots_.all()) {
        if (slot.tag == 0) {
            continue;
        }
        std::size_t at = grown.idealFor(std::uint64_t{slot.tag} << 32);
        while (grown[at].tag != 0) {
            at = (at + 1) & (grown.size() - 1);
        }
        grown[at] = slot;
    }
    slots_.swap(grown);
}

}  // namespace quorvale
