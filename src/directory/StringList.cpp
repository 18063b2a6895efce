#include "directory/StringList.h"

#include <cstring>
#include <utility>

namespace quorvale {

// The entry array is allocated by the first append: the town table holds 5000
// lists, most of them empty, and zeroing room for 100 entries in each costs
// more than a search's other start-up work.
StringList::StringList() : capacity_(growthStep) {}

StringList::~StringList() = default;

void StringList::append(std::string_view text) {
    if (!items_) {
        items_ = std::make_unique<Item[]>(static_cast<std::size_t>(capacity_));
    } else if (count_ == capacity_) {
        auto grown = std::make_unique<Item[]>(static_cast<std::size_t>(capacity_) + growthStep);
        for (int i = 0; i < count_; ++i) {
            grown[i] = std::move(items_[i]);
        }
        items_ = std::move(grown);
        capacity_ += growthStep;
    }
    Item& item = items_[count_];
    item.text = std::make_unique<char[]>(text.size() + 1);
    if (!text.empty()) {
        std::memcpy(item.text.get(), text.data(), text.size());
    }
    item.length = text.size();
    ++count_;
}

const char* StringList::itemAt(int index) const {
    if (index < 0 || index >= count_) {
        return nullptr;
    }
    return items_[index].text.get();
}

std::size_t StringList::lengthAt(int index) const {
    if (index < 0 || index >= count_) {
        return 0;
    }
    return items_[index].length;
}

}  // namespace quorvale
