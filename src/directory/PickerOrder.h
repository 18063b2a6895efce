#pragma once
// The town and street pickers without a window: the towns the town loader
// offers, in the order the window's sorted town picker shows them (names
// compared ignoring case, a name placed behind those that sort equal to it),
// and the look-up of a town or a street by its name, as the pickers compare
// names.

#include <string>
#include <string_view>
#include <vector>

#include "base/CodePage.h"
#include "directory/StringList.h"
#include "directory/TownTable.h"

namespace quorvale {

// Unicode simple case folding of one UTF-16 code unit, as the window's
// pickers fold when they compare names.
char16_t foldCase(char16_t character);

// The text decoded from the code page with every character folded.
std::u16string foldedText(std::string_view bytes, const CodePage& codePage);

struct TownOffer {
    std::string name;  // in the data code page
    int number = 0;
    std::u16string key;  // the name folded, for comparing
};

class TownOffers : public TownPicker {
public:
    explicit TownOffers(const CodePage& codePage) : codePage_(codePage) {}
    void addTown(std::string_view name, int number) override;
    // The entry for all towns is not a town: it is left out.
    void insertFirstEntry(std::string_view) override {}

    // In the picker's order. Sorted when first asked for, so that loading the
    // towns costs nothing more when no name is looked up.
    const std::vector<TownOffer>& offers() const;

private:
    const CodePage& codePage_;
    mutable std::vector<TownOffer> offers_;
    mutable bool sorted_ = true;
};

// The numbers of the towns of the table named `name` (UTF-8) ignoring case,
// in number order: every town, those the picker leaves out included.
std::vector<int> townNumbersNamed(const TownTable& towns, std::string_view name, const CodePage& codePage);

// The indexes of the streets named `name` (UTF-8) ignoring case.
std::vector<int> streetIndexesNamed(const StringList& streets, std::string_view name, const CodePage& codePage);

}  // namespace quorvale
