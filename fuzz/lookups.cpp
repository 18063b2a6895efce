// The looser lookups' parsers on arbitrary bytes: a name pattern, a phone
// number with a country code and a name's phonetic code each parse or give
// one fault, never crash, and agree with the slow models of the tests (the
// pattern's matches, the phone digits' splits, the code and the bounded
// distance).
//
// Input: a first byte choosing the country code and the distance, then the
// text up to the first NUL, then a field to match it against.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/ReferenceLookups.h"
#include "FuzzSupport.h"
#include "search/ColognePhonetics.h"
#include "search/NamePattern.h"
#include "search/NearSpelling.h"
#include "search/PhoneNumber.h"

namespace {

using namespace quorvale;

const CodePage& dataCodePage() {
    static const CodePage codePage = *CodePage::named("windows-1252");
    return codePage;
}

QUORVALE_FUZZ_NO_COVERAGE bool lonelyBackslashAtTheEnd(std::string_view text) {
    std::size_t run = 0;
    while (run < text.size() && text[text.size() - 1 - run] == '\\') {
        ++run;
    }
    return run % 2 == 1;
}

void checkPattern(std::string_view text, std::string_view field) {
    std::string fault;
    const std::optional<NamePattern> pattern = NamePattern::parse(text, fault);
    QUORVALE_FUZZ_CHECK(pattern.has_value() == (!text.empty() && !lonelyBackslashAtTheEnd(text)), fault);
    if (!pattern) {
        QUORVALE_FUZZ_CHECK(!fault.empty(), "a refused pattern without a fault");
        return;
    }
    // The model tries every stretch of every star: keep it to short fields.
    if (field.size() <= 24 && text.size() <= 24) {
        QUORVALE_FUZZ_CHECK(pattern->matches(field) == testing::referenceGlob(text, field), std::string(text));
    }
    if (pattern->matches(field)) {
        // What the prefilter searches for must be in every matching field.
        std::string folded;
        for (const char c : field) {
            folded.push_back(testing::referenceLower(c));
        }
        QUORVALE_FUZZ_CHECK(folded.starts_with(pattern->literalPrefix()), "prefix not at the start");
        QUORVALE_FUZZ_CHECK(folded.find(pattern->longestLiteral()) != std::string::npos, "piece not in the field");
    }
}

void checkPhone(std::string_view text, std::string_view countryCode, std::string_view field) {
    std::string fault;
    const std::optional<std::string> digits = phoneDigits(text, countryCode, fault);
    QUORVALE_FUZZ_CHECK(digits.has_value() == fault.empty(), fault);
    if (!digits) {
        return;
    }
    QUORVALE_FUZZ_CHECK(!digits->empty() && digits->find_first_not_of("0123456789") == std::string::npos, *digits);
    // The digits written plainly are taken as they are.
    std::string again;
    QUORVALE_FUZZ_CHECK(phoneDigits(*digits, countryCode, again) == digits || digits->starts_with("00"), *digits);
    QUORVALE_FUZZ_CHECK(phoneFieldHolds(field, *digits) == testing::referencePhoneField(field, *digits),
                        std::string(field));
}

void checkSound(std::string_view text, std::string_view field, int distance) {
    static const PhoneticCoder coder(dataCodePage());
    const std::string code = coder.code(text);
    QUORVALE_FUZZ_CHECK(code == testing::referenceCologne(text, dataCodePage()), code);
    QUORVALE_FUZZ_CHECK(coder.hasCode(text, code), code);
    QUORVALE_FUZZ_CHECK(coder.hasCode(field, code) == (coder.code(field) == code), code);
    if (text.size() <= 64 && field.size() <= 64) {
        const int model = testing::referenceOsaDistance(text, field);
        QUORVALE_FUZZ_CHECK(nearDistance(text, field, distance) == std::min(model, distance + 1),
                            std::to_string(model));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t choice = fuzz::takeSmallNumber(input, 16);
    const std::string_view countryCodes[] = {"", "31", "49", "1"};
    const std::string_view countryCode = countryCodes[choice % 4];
    const int distance = static_cast<int>(choice / 4 % 4);
    const std::size_t split = input.find('\0');
    const std::string_view text = input.substr(0, split);
    const std::string_view field = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
    checkPattern(text, field);
    checkPhone(text, countryCode, field);
    checkSound(text, field, distance);
    return 0;
}
