/*
 * Checks a growing list of strings that is read by index. The list keeps its own copy of each
 * string with its length, gives a null pointer for an index without an entry, and makes room in
 * steps of one hundred. The tests append, then read back the text, length, count and capacity.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "directory/StringList.h"

namespace quorvale {
namespace {

TEST(StringList, StartsEmptyWithRoomForOneHundred) {
    StringList list;
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.capacity(), 100);
    EXPECT_EQ(list.itemAt(0), nullptr);
}

TEST(StringList, KeepsAppendedStringsInOrderAsCopies) {
    StringList list;
    std::string text = "Main Street";
    list.append(text);
    // Changing the source after the append shows that the list does not share its buffer.
    text = "changed";
    list.append("");
    list.append("Main;Street");
    // The length is given because a plain literal would end at the NUL inside it.
    list.append(std::string("a\0b", 3));
    ASSERT_EQ(list.count(), 4);
    EXPECT_STREQ(list.itemAt(0), "Main Street");
    ASSERT_NE(list.itemAt(1), nullptr);  // an empty name is a string, not a missing one
    EXPECT_STREQ(list.itemAt(1), "");
    EXPECT_STREQ(list.itemAt(2), "Main;Street");
    EXPECT_EQ(list.lengthAt(3), 3u);
    EXPECT_EQ(std::string(list.itemAt(3), list.lengthAt(3)), std::string("a\0b", 3));
    // A closing NUL follows the three bytes, so a stored string can also be read as a C string.
    EXPECT_EQ(list.itemAt(3)[3], '\0');
}

TEST(StringList, GivesNoStringOutsideItsEntries) {
    StringList list;
    list.append("a");
    list.append("b");
    // Index 2 is just past the last entry, although there is room for it, and 100 is just past the
    // capacity.
    for (int index : {2, 3, 100, INT_MAX, -1, INT_MIN}) {
        EXPECT_EQ(list.itemAt(index), nullptr) << index;
        EXPECT_EQ(list.lengthAt(index), 0u) << index;
    }
}

TEST(StringList, GrowsInStepsOfOneHundredKeepingEveryString) {
    struct Case {
        int appended;
        int capacity;
    };
    // The capacity grows only when an append finds the list full: 100 strings still fit in 100,
    // and the 101st brings 200.
    for (const Case c : {Case{100, 100}, Case{101, 200}, Case{200, 200}, Case{201, 300}, Case{1000, 1000}}) {
        StringList list;
        std::vector<const char*> seen;
        for (int i = 0; i < c.appended; ++i) {
            list.append("street " + std::to_string(i));
            // The address is noted right after each append, to be compared once the list has
            // grown.
            seen.push_back(list.itemAt(i));
        }
        EXPECT_EQ(list.count(), c.appended);
        EXPECT_EQ(list.capacity(), c.capacity) << c.appended << " appended";
        for (int i = 0; i < c.appended; ++i) {
            ASSERT_STREQ(list.itemAt(i), ("street " + std::to_string(i)).c_str()) << c.appended << " appended";
            // Growing moves the entries, never the strings they point to.
            ASSERT_EQ(list.itemAt(i), seen[static_cast<std::size_t>(i)]) << c.appended << " appended";
        }
        EXPECT_EQ(list.itemAt(c.appended), nullptr);
    }
}

}  // namespace
}  // namespace quorvale
