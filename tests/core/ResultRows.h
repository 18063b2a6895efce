#pragma once
// Result rows and the code page the row-format tests build them with.

#include <string_view>

#include "base/CodePage.h"
#include "search/SubscriberRecord.h"

namespace quorvale::testing {

inline const CodePage& windows1252() {
    static const CodePage codePage = *CodePage::named("windows-1252");
    return codePage;
}

// The row holds views: every text must outlive it.
inline ResultRow rowOf(std::string_view phone, std::string_view name = "", std::string_view town = "",
                       std::string_view street = "", std::string_view house = "", std::string_view postal = "") {
    ResultRow row;
    row.cells = {phone, name, town, street, house, postal};
    return row;
}

}  // namespace quorvale::testing
