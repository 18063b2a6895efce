// The file of criteria sets on arbitrary bytes: a file either gives its sets
// or one fault with a message, never both; read in pieces of any size it gives
// the same; and the sets printed back parse to the same sets.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/CodePage.h"
#include "find/CriteriaSetFile.h"
#include "FuzzSupport.h"

namespace {

using namespace quorvale;

// Parses the same bytes whole with parseCriteriaSets and in pieces with CriteriaSetParser, then
// compares the two results. A faulty input ends there; good sets are printed by formatCriteriaSets
// and parsed a third time. Every step uses this one code page, built on first use, so a difference
// cannot come from the encoding.
const CodePage& dataCodePage() {
    static const CodePage codePage = *CodePage::named("windows-1252");
    return codePage;
}

// Order counts, and only the slots are compared. The size test comes first because std::equal
// would otherwise read past the end of a shorter b.
QUORVALE_FUZZ_NO_COVERAGE bool sameSets(const std::vector<SearchCriteria>& a, const std::vector<SearchCriteria>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](const SearchCriteria& x, const SearchCriteria& y) { return x.slots == y.slots; });
}

QUORVALE_FUZZ_NO_COVERAGE void checkFault(const CriteriaSetParse& parse, std::string_view text) {
    if (!parse.fault) {
        return;
    }
    QUORVALE_FUZZ_CHECK(parse.sets.empty(), "a fault and sets");
    QUORVALE_FUZZ_CHECK(!parse.fault->message.empty(), "a fault without a message");
    const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    QUORVALE_FUZZ_CHECK(parse.fault->line >= 1 && parse.fault->line <= lines,
                        "fault at line " + std::to_string(parse.fault->line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // Taken off before either parse, so both see the same remaining bytes; byte 0 gives pieces of
    // 1, byte 63 pieces of 64.
    const std::size_t piece = fuzz::takeSmallNumber(input, 64);

    const CriteriaSetParse parse = parseCriteriaSets(input, dataCodePage());
    checkFault(parse, input);

    std::vector<SearchCriteria> pieceSets;
    CriteriaSetParser parser(dataCodePage(), [&](const SearchCriteria& set) { pieceSets.push_back(set); });
    for (std::size_t at = 0; at < input.size(); at += piece) {
        parser.takeBytes(input.substr(at, piece));
    }
    const bool good = parser.finish();
    QUORVALE_FUZZ_CHECK(good == !parse.fault, "pieces and whole disagree on a fault");
    if (!good) {
        // Both faults exist here, since the check above has matched them. Sets already collected
        // from the pieces are not compared.
        QUORVALE_FUZZ_CHECK(
            parser.fault()->line == parse.fault->line && parser.fault()->message == parse.fault->message,
            parser.fault()->message + " against " + parse.fault->message);
        return 0;
    }
    QUORVALE_FUZZ_CHECK(sameSets(pieceSets, parse.sets), "pieces give other sets");
    QUORVALE_FUZZ_CHECK(parser.setCount() == parse.sets.size(), "set count");

    const std::string printed = formatCriteriaSets(parse.sets, dataCodePage());
    const CriteriaSetParse again = parseCriteriaSets(printed, dataCodePage());
    QUORVALE_FUZZ_CHECK(!again.fault, again.fault ? again.fault->message + " in " + printed : std::string());
    QUORVALE_FUZZ_CHECK(sameSets(again.sets, parse.sets), "printed back to other sets: " + printed);
    return 0;
}
