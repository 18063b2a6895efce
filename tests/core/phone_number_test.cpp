/*
 * Checks how a written phone number becomes plain digits, how it is split into area code and
 * number, and how such digits are found in a record's field. An international number is turned
 * into its national form: the country code goes and a single 0 takes its place, so it compares
 * equal to the same number written nationally. The three steps are tied together: the parts of a
 * split must join up to what phoneDigits gives, and phoneFieldHolds is also run against a model.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/ReferenceLookups.h"
#include "search/PhoneNumber.h"

namespace quorvale {
namespace {

struct PhoneCase {
    const char* written;
    const char* countryCode;  // "" for none given
    const char* digits;       // "" when refused
    // Compared with starts_with, so a row may give just the first words, as "takes digits" does
    // for the underscore.
    const char* fault;        // the start of the fault when refused
};

TEST(PhoneDigits, TakesEveryWayANumberIsWrittenAndRefusesTheRest) {
    // Some literals are broken after a \x escape because the escape takes in each hex digit that
    // follows: \x93 with 123 right behind it would be read as one number too large for a char.
    const std::vector<PhoneCase> cases{
        {"020 1234567", "", "0201234567", ""},
        {"(020) 123 45 67", "", "0201234567", ""},
        {"020/1234567", "", "0201234567", ""},
        {"020-1234567", "", "0201234567", ""},
        {"020.123.45.67", "", "0201234567", ""},
        {"0201234567", "", "0201234567", ""},
        {"+31 20 1234567", "31", "0201234567", ""},
        {"+31 (0)20-1234567", "31", "0201234567", ""},
        {"0031201234567", "31", "0201234567", ""},
        {"0031 (0)20 1234567", "31", "0201234567", ""},
        {"+49 30 123456", "49", "030123456", ""},
        {"+1 212 5550100", "1", "02125550100", ""},
        {"+352 4711", "352", "04711", ""},
        {"+31 00 1", "31", "001", "" /* one trunk 0 only */},
        {"020 1234567", "31", "0201234567", "" /* a national number needs no country */},
        {"+31 20 1234567", "", "", "is international"},
        {"0031201234567", "", "", "is international"},
        {"+49 30 123456", "31", "", "is not a number of country 31: it should begin with +31 or 0031"},
        {"+31", "31", "", "holds no number after the country code 31"},
        {"+310", "31", "", "holds no number after the country code 31"},
        {"", "", "", "holds no digit"},
        {" -/.()", "", "", "holds no digit"},
        {"+", "31", "", "holds no digit"},
        {"020 123 x", "", "", "takes digits, blanks and - / . ( ) with one + first, not 'x'"},
        {"020+123", "", "", "takes a + only as its first character"},
        {"++31 20", "31", "", "takes a + only as its first character"},
        {"020\t123", "", "", "takes digits, blanks and - / . ( ) with one + first, not \\x09"},
        {"020_123", "", "", "takes digits"},
        {"020\xE2\x80\x93"
         "123 45 67",
         "", "0201234567", "" /* en dash */},
        {"020\xE2\x80\x94"
         "1234567",
         "", "0201234567", "" /* em dash */},
        {"020\xE2\x88\x92"
         "1234567",
         "", "0201234567", "" /* minus sign */},
        {"020\xC2\xA0"
         "1234567",
         "", "0201234567", "" /* no-break space */},
        {"97 29 13", "", "972913", "" /* a local number */},
        {"020\xE2\x80\x92"
         "1234567",
         "", "", "takes digits, blanks and - / . ( ) with one + first, not U+2012 (\xE2\x80\x92)"},
        {"020\xE2\x80", "", "", "takes digits, blanks and - / . ( ) with one + first, not \\xE2"},
    };
    for (const PhoneCase& c : cases) {
        std::string fault;
        const std::optional<std::string> digits = phoneDigits(c.written, c.countryCode, fault);
        // An empty digits column marks a row that must be refused, so a row cannot expect an
        // accepted number without digits. When a good number is refused, value_or puts the fault
        // into the failure message.
        if (*c.digits != '\0') {
            EXPECT_EQ(digits.value_or("(refused: " + fault + ")"), c.digits) << c.written;
        } else {
            EXPECT_FALSE(digits) << c.written << " gave " << digits.value_or("");
            EXPECT_TRUE(fault.starts_with(c.fault)) << c.written << ": " << fault;
        }
    }
}

// The code is bare digits without + or blank, does not begin with 0 and has at most three digits:
// 352 passes, while 031 and 1234 do not. The result tests true when there is a fault, hence
// EXPECT_FALSE for the good codes.
TEST(PhoneDigits, TakesCountryCodesOfOneToThreeDigits) {
    for (const char* good : {"1", "31", "49", "352"}) {
        EXPECT_FALSE(countryCodeFault(good)) << good;
    }
    for (const char* bad : {"", "0", "031", "1234", "3a", "+31", " 31"}) {
        EXPECT_TRUE(countryCodeFault(bad)) << bad;
    }
}

// When split is false the last two fields are not looked at.
struct SplitCase {
    const char* written;
    const char* countryCode;
    bool split;
    const char* areaCode;
    const char* number;
};

// The split follows the separator the writer put after the area code. In "+31 (0)186 996690" the
// country code goes, the bracketed 0 is the trunk 0, and the next blank ends the area code 0186.
// In "+31 186996690" the only blank stands before the area code, so there is nothing to split at.
// Separators further on are dropped: "020 123 45 67" gives 020 and 1234567.
TEST(SplitPhoneNumber, TakesTheAreaCodeAsItsWriterSeparatedIt) {
    const std::vector<SplitCase> cases{
        {"(0186) 996 690", "", true, "0186", "996690"},
        {"0186-996690", "", true, "0186", "996690"},
        {"0186/99 66 90", "", true, "0186", "996690"},
        {"020 123 45 67", "", true, "020", "1234567"},
        {"(0)20 1234567", "", true, "020", "1234567"},
        {"+31 186 996690", "31", true, "0186", "996690"},
        {"+31 (0)186 996690", "31", true, "0186", "996690"},
        {"0031 (0)186 996690", "31", true, "0186", "996690"},
        {"0031 186-996690", "31", true, "0186", "996690"},
        {"+3120 1234567", "31", true, "020", "1234567"},
        {"+352 47 11", "352", true, "047", "11"},
        {"020\xE2\x80\x93"
         "1234567",
         "", true, "020", "1234567"},
        {"97 29 13", "", true, "", "972913" /* a local number has no area code */},
        {"972913", "", true, "", "972913"},
        {"0186996690", "", false, "", "" /* no separator */},
        {"+31186996690", "31", false, "", ""},
        {"+31 186996690", "31", false, "", "" /* the only separator is before the area code */},
        {"0186 ", "", false, "", ""},
        {"+31 186 996690", "", false, "", "" /* international without a country code */},
        {"+49 30 123456", "31", false, "", ""},
        {"0186-99x", "", false, "", ""},
        {"( )", "", false, "", ""},
    };
    for (const SplitCase& c : cases) {
        const std::optional<PhoneParts> parts = splitPhoneNumber(c.written, c.countryCode);
        // An ASSERT, so the first row with the wrong outcome ends the test; the checks below then
        // run only on parts that were expected.
        ASSERT_EQ(parts.has_value(), c.split) << c.written;
        if (parts) {
            EXPECT_EQ(parts->areaCode, c.areaCode) << c.written;
            EXPECT_EQ(parts->number, c.number) << c.written;
            std::string fault;
            // Splitting must not lose or add a digit. phoneDigits returns an optional, and an
            // empty one equals no string, so a number that is split but refused by phoneDigits
            // fails here too.
            EXPECT_EQ(parts->areaCode + parts->number, phoneDigits(c.written, c.countryCode, fault)) << c.written;
        }
    }
}

// A field needs exactly one dash to hold digits, and the dash may stand anywhere: "0201-234567"
// holds 0201234567 just as "020-1234567" does. A local number such as 972913 is also found as the
// whole part behind the dash, so "0342-972913" holds it while "0342-9729130" does not.
TEST(PhoneFieldHolds, FindsTheDigitsWhereverTheRecordSplitsAreaCodeAndNumber) {
    struct FieldCase {
        const char* field;
        const char* digits;
        bool holds;
    };
    const std::vector<FieldCase> cases{
        {"020-1234567", "0201234567", true},
        {"0201-234567", "0201234567", true},
        {"-0201234567", "0201234567", true},
        {"0201234567-", "0201234567", true},
        {"0201234567", "0201234567", false},  // no "-": no area code and number
        {"020-123-4567", "0201234567", false},
        {"020-1234567", "020123456", false},
        {"020-12345678", "0201234567", false},
        {"020 1234567", "0201234567", false},
        {"-", "", true},
        {"", "", false},
        {"0342-972913", "972913", true},
        {"0342-9729130", "972913", false},
        {"972913", "972913", false},
        {"0342-97-2913", "972913", false},
        {"-972913", "972913", true},
        {"0342972913-", "972913", false},
    };
    for (const FieldCase& c : cases) {
        // The model is checked against the written answers first, since the larger comparison
        // below has nothing else to go by.
        ASSERT_EQ(testing::referencePhoneField(c.field, c.digits), c.holds) << "model: " << c.field;
        EXPECT_EQ(phoneFieldHolds(c.field, c.digits), c.holds) << c.field << " " << c.digits;
    }
    // Every field of a few digits and dashes against the model.
    std::vector<std::string> texts{""};
    // Texts shorter than 6 are extended by each of the three characters, up to length 6: 1093
    // fields in all. They include the ones with no dash, with several dashes and with a dash at
    // either end.
    for (std::size_t at = 0; at < texts.size(); ++at) {
        if (texts[at].size() < 6) {
            for (const char c : std::string("01-")) {
                texts.push_back(texts[at] + c);
            }
        }
    }
    for (const std::string& field : texts) {
        // The empty string is among the digits because the lone dash holds it and the empty field
        // does not.
        for (const std::string& digits : {std::string("01"), std::string("0110"), std::string("1"), std::string()}) {
            ASSERT_EQ(phoneFieldHolds(field, digits), testing::referencePhoneField(field, digits))
                << field << " " << digits;
        }
    }
}

}  // namespace
}  // namespace quorvale
