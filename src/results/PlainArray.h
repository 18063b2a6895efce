#pragma once
// A growing array of plain values for bulk storage. It grows with realloc, so
// that a large block is remapped rather than copied and the peak stays near
// the size in use.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace quorvale {

template <typename T>
class PlainArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    PlainArray() = default;
    ~PlainArray() { std::free(items_); }
    PlainArray(const PlainArray&) = delete;
    PlainArray& operator=(const PlainArray&) = delete;

    void append(const T* items, std::size_t count) {
        if (count == 0) {
            return;
        }
        if (size_ + count > capacity_) {
            grow(size_ + count);
        }
        std::memcpy(items_ + size_, items, count * sizeof(T));
        size_ += count;
    }
    void append(const T& item) { append(&item, 1); }
    // Frees the memory.
    void clear() {
        std::free(items_);
        items_ = nullptr;
        size_ = capacity_ = 0;
    }
    std::size_t size() const { return size_; }
    const T& operator[](std::size_t index) const { return items_[index]; }
    const T* data() const { return items_; }

private:
    void grow(std::size_t needed) {
        std::size_t capacity = capacity_ < 1024 ? 1024 : capacity_ + capacity_ / 2;
        while (capacity < needed) {
            capacity += capacity / 2;
        }
        void* grown = std::realloc(items_, capacity * sizeof(T));
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        items_ = static_cast<T*>(grown);
        capacity_ = capacity;
    }

    T* items_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace quorvale
