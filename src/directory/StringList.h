#pragma once
// A growable list of owned strings. Strings are only appended, so the index
// of a string never changes: a town's street index is its position here.

#include <cstddef>
#include <memory>
#include <string_view>

namespace quorvale {

class StringList {
public:
    static constexpr int growthStep = 100;

    StringList();
    virtual ~StringList();
    StringList(const StringList&) = delete;
    StringList& operator=(const StringList&) = delete;

    void append(std::string_view text);
    int count() const { return count_; }
    int capacity() const { return capacity_; }

    // The string at `index`, or nullptr outside 0 to count() - 1.
    const char* itemAt(int index) const;
    // Its length; 0 outside the list.
    std::size_t lengthAt(int index) const;

private:
    struct Item {
        std::unique_ptr<char[]> text;
        std::size_t length = 0;
    };
    int count_ = 0;
    int capacity_ = 0;
    std::unique_ptr<Item[]> items_;
};

}  // namespace quorvale
