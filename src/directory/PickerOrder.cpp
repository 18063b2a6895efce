#include "directory/PickerOrder.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <locale.h>
#include <utility>

namespace quorvale {

namespace {

// Where simple case folding differs from the C library's lower case: letters
// whose fold is another letter's (micro sign, long s, final sigma, the Greek
// symbol forms), and the dotted capital I, which folds to itself.
constexpr std::array<std::pair<char16_t, char16_t>, 23> foldExceptions{{
    {0x00B5, 0x03BC}, {0x0130, 0x0130}, {0x017F, 0x0073}, {0x0345, 0x03B9}, {0x03C2, 0x03C3}, {0x03D0, 0x03B2},
    {0x03D1, 0x03B8}, {0x03D5, 0x03C6}, {0x03D6, 0x03C0}, {0x03F0, 0x03BA}, {0x03F1, 0x03C1}, {0x03F5, 0x03B5},
    {0x1C80, 0x0432}, {0x1C81, 0x0434}, {0x1C82, 0x043E}, {0x1C83, 0x0441}, {0x1C84, 0x0442}, {0x1C85, 0x0442},
    {0x1C86, 0x044A}, {0x1C87, 0x0463}, {0x1C88, 0xA64B}, {0x1E9B, 0x1E61}, {0x1FBE, 0x03B9},
}};

// The C library's Unicode lower case, independent of the user's locale.
locale_t unicodeLocale() {
    static const locale_t locale = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

bool isSurrogate(char16_t character) { return character >= 0xD800 && character < 0xE000; }

}  // namespace

char16_t foldCase(char16_t character) {
    // Cherokee folds to its capitals, the other way round from lower case.
    if (character >= 0x13A0 && character <= 0x13F5) {
        return character;
    }
    if (character >= 0x13F8 && character <= 0x13FD) {
        return static_cast<char16_t>(character - 8);
    }
    if (character >= 0xAB70 && character <= 0xABBF) {
        return static_cast<char16_t>(character - 0xAB70 + 0x13A0);
    }
    for (const auto& [from, to] : foldExceptions) {
        if (from == character) {
            return to;
        }
    }
    if (character < 0x80) {
        return character >= 'A' && character <= 'Z' ? static_cast<char16_t>(character + ('a' - 'A')) : character;
    }
    const locale_t locale = unicodeLocale();
    if (isSurrogate(character) || locale == static_cast<locale_t>(nullptr)) {
        return character;
    }
    const wint_t lower = ::towlower_l(character, locale);
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : character;
}

std::u16string foldedText(std::string_view bytes, const CodePage& codePage) {
    std::u16string folded;
    folded.reserve(bytes.size());
    for (const char byte : bytes) {
        folded += foldCase(codePage.toUnicode(static_cast<unsigned char>(byte)));
    }
    return folded;
}

void TownOffers::addTown(std::string_view name, int number) {
    offers_.push_back(TownOffer{std::string(name), number, {}});
    sorted_ = false;
}

const std::vector<TownOffer>& TownOffers::offers() const {
    if (!sorted_) {
        for (TownOffer& offer : offers_) {
            offer.key = foldedText(offer.name, codePage_);
        }
        // The picker places each name behind every entry that sorts before it
        // or equal to it: a stable sort of the names in the order offered.
        // Folded texts compare code unit by code unit, then by length.
        std::stable_sort(offers_.begin(), offers_.end(),
                         [](const TownOffer& left, const TownOffer& right) { return left.key < right.key; });
        sorted_ = true;
    }
    return offers_;
}

std::vector<int> townNumbersNamed(const TownTable& towns, std::string_view name, const CodePage& codePage) {
    std::string bytes;
    if (!codePage.fromUtf8(name, bytes) || bytes.empty()) {
        return {};
    }
    const std::u16string key = foldedText(bytes, codePage);
    std::vector<int> numbers;
    for (int number = 1; number < townTableSize; ++number) {
        const std::string& town = towns.record(number)->name;
        if (town.size() == bytes.size() && foldedText(town, codePage) == key) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

std::vector<int> streetIndexesNamed(const StringList& streets, std::string_view name, const CodePage& codePage) {
    std::string bytes;
    if (!codePage.fromUtf8(name, bytes)) {
        return {};
    }
    const std::u16string key = foldedText(bytes, codePage);
    std::vector<int> indexes;
    for (int index = 0; index < streets.count(); ++index) {
        if (foldedText(std::string_view(streets.itemAt(index), streets.lengthAt(index)), codePage) == key) {
            indexes.push_back(index);
        }
    }
    return indexes;
}

}  // namespace quorvale
