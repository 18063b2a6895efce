#include "directory/StringList.h"

#include <cstring>
#include <utility>

namespace quorvale {

StringList::StringList() : capacity_(growthStep), items_(std::make_unique<Item[]>(growthStep)) {}

StringList::~StringList() = default;

void StringList::append(std::string_view text) {
    if (count_ == capacity_) {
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
