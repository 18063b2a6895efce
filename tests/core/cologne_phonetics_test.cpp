/*
 * Checks the Cologne phonetics coder, which turns a name in the bytes of a code page into a string
 * of digits. Written codes pin down each rule for both the coder and a reference model; the model
 * then serves as the yardstick for many short names that have no written code. The last test
 * covers another code page and the folding of single characters to the letters A to Z, on which
 * the digits depend.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ReferenceLookups.h"
#include "search/ColognePhonetics.h"
#include "search/FoldedLetters.h"

namespace quorvale {
namespace {

const CodePage& windows1252() {
    // Kept in a static so that the reference returned stays valid after the call and the table is
    // looked up once.
    static const CodePage codePage = *CodePage::named("windows-1252");
    return codePage;
}

// The name is a C string, so no case here can hold a NUL byte; the test over every byte value
// covers that one.
struct CodeCase {
    const char* name;  // windows-1252 bytes
    const char* code;
    const char* why;
};

TEST(ColognePhonetics, CodesEveryRuleAndItsException) {
    // The first case shows the order of steps. Its letters give 6 0 5 5 0 7 5 0 2 0 6 8 8 0 0 2 2,
    // with H giving nothing; joining equal neighbours leaves 6 0 5 0 7 5 0 2 0 6 8 0 2, and
    // dropping each 0 that is not first gives 65752682. Dropping the zeros before joining would
    // merge digits that a vowel keeps apart, as in "Bob".
    const std::vector<CodeCase> cases{
        {"M\xFCller-L\xFC"
         "denscheidt",
         "65752682", "the method's own example: hyphen left out, ü as U"},
        {"Wikipedia", "3412", "W 3, P before E is 1"},
        {"Meyer", "67", ""},
        {"Meier", "67", ""},
        {"Maier", "67", ""},
        {"Mayer", "67", ""},
        {"Meijer", "67", ""},
        {"Schmidt", "862", "C after S is 8"},
        {"Schmitt", "862", "TT one run"},
        {"Jansen", "0686", "a leading 0 stays"},
        {"Janssen", "0686", "SS one run"},
        {"Philipp", "351", "P before H is 3"},
        {"Bob", "11", "B 1 twice: the 0 between them is dropped after the runs are joined"},
        {"Dach", "24", "D before A is 2; C after A before H is 4"},
        {"Stadt", "822", "T before A is 2, D before T is 2, joined with T's 2"},
        {"Matz", "68", "T before Z is 8"},
        {"Tsar", "87", "T before S is 8"},
        {"Tcheco", "844", "T before C is 8"},
        {"Fvw", "3", "F V W 3"},
        {"Gkq", "4", "G K Q 4"},
        {"Cahn", "46", "C first before A is 4"},
        {"Claus", "458", "C first before L is 4"},
        {"Cent", "862", "C first before E is 8"},
        {"Czar", "87", "C first before Z is 8"},
        {"Sacha", "84", "C after A before H is 4"},
        {"Scholz", "858", "C after S is 8 even before H"},
        {"Zcarr", "87", "C after Z is 8"},
        {"Alice", "058", "C after I before E is 8"},
        {"Marc", "678", "C at the end is 8"},
        {"Xaver", "4837", "X first is 48"},
        {"Hexe", "048", "X after E is 48"},
        {"Dachs", "248", "C before H is 4, S 8"},
        {"Buxe", "148", "X after U is 48"},
        {"Bockx", "148", "C before K is 4, joined with K's 4; X after K is 8"},
        {"Lemmer", "567", "L 5, MM one run, R 7"},
        {"Hansen", "0686", "H has no code: the A's 0 is first"},
        {"Ahab", "01", "H between A and A: the two 0s are one run"},
        {"Aha", "0", "H between vowels joins them"},
        {"Ophelia", "035", "P before H is 3"},
        {"Gro\xDF", "478", "\xDF as SS"},
        {"\xC6sop", "081", "\xC6 as AE"},
        {"\xD8rsted", "07822", "\xD8 as O"},
        {"\x8C"
         "dipus",
         "0218", "\x8C (\xC5\x92) as OE"},
        {"\xC7"
         "a",
         "4", "\xC7 as C: first before A is 4"},
        {"O'Neil", "065", "the apostrophe is left out"},
        {"Van der Berg", "3627174", "blanks left out: one word"},
        {"12345", "", "no letters, no code"},
        {"", "", "empty"},
        {"H", "", "H alone has no code"},
        {"x1c", "48", "the digit is no neighbour: C after X is 8, joined with X's 8"},
        {"Ph\xF0", "3", "\xF0 is no letter of A to Z"},
    };
    const PhoneticCoder coder(windows1252());
    for (const CodeCase& c : cases) {
        EXPECT_EQ(coder.code(c.name), c.code) << c.name << ": " << c.why;
        EXPECT_EQ(testing::referenceCologne(c.name, windows1252()), c.code) << "model: " << c.name;
        EXPECT_TRUE(coder.hasCode(c.name, c.code)) << c.name;
        // One digit too many must fail, and so must a missing first digit below, so hasCode has to
        // compare the whole code and not just its start or end.
        EXPECT_FALSE(coder.hasCode(c.name, std::string(c.code) + "1")) << c.name;
        // An empty code has no first digit to take off, and substr(1) on an empty string throws.
        // For "Aha" the shortened code is empty, which must not match its "0".
        if (*c.code != '\0') {
            EXPECT_FALSE(coder.hasCode(c.name, std::string(c.code).substr(1))) << c.name;
        }
    }
}

TEST(ColognePhonetics, AgreesWithTheModelOnEveryByteBetweenLetters) {
    const PhoneticCoder coder(windows1252());
    for (int byte = 0; byte < 256; ++byte) {
        // Each frame puts the byte beside letters whose digit depends on their neighbours. In
        // "P?H" a hyphen is left out, so P still meets H and gives 3, while an "A" parts them and
        // P gives 1.
        for (const std::string& frame : std::vector<std::string>{"C?A", "S?C", "A?X", "D?S", "P?H", "?C", "X?"}) {
            std::string name = frame;
            name[name.find('?')] = static_cast<char>(byte);
            ASSERT_EQ(coder.code(name), testing::referenceCologne(name, windows1252())) << "byte " << byte;
        }
    }
}

TEST(ColognePhonetics, FoldsTheLettersOfOtherCodePagesByTheirDecomposition) {
    const std::optional<CodePage> latin2 = CodePage::named("ISO-8859-2");
    ASSERT_TRUE(latin2);
    const PhoneticCoder coder(*latin2);
    // The first letter drops out, the second counts as O and gives 0, D before Z is 8, and Z is 8
    // too, so the two join: 08.
    EXPECT_EQ(coder.code("\xA3"
                         "\xF3"
                         "d\xBC"),
              "08")
        << "\xC5\x81 has no decomposition: left out; \xC5\xBA as Z";
    // The first C stands before E and gives 8; the second, after E and before H, gives 4.
    EXPECT_EQ(coder.code("\xC8"
                         "ech"),
              "84")
        << "\xC4\x8C as C";
    // One character can fold to more than one letter, so the result is a string.
    EXPECT_EQ(foldedLetters(U'\u1E9E'), "SS");
    // Unicode gives the stroked O no decomposition of its own, so taking off the accent is not
    // enough: the stroked letter still has to be mapped to O.
    EXPECT_EQ(foldedLetters(U'\u01FE'), "O") << "\xC7\xBE decomposes to \xC3\x98, which is O";
    EXPECT_EQ(foldedLetters(U'\u0131'), "") << "dotless i has no decomposition";
    EXPECT_EQ(foldedLetters(U'\u212A'), "K") << "the Kelvin sign decomposes to K";
    EXPECT_EQ(foldedLetters(U'\u0416'), "") << "Cyrillic letters stand for none";
}

}  // namespace
}  // namespace quorvale
