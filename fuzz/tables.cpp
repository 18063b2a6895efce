// The town and street loaders on arbitrary file contents, read through a
// small window picked from the input so that window ends fall everywhere.
// Both must give what the plain line rule applied to the whole text gives,
// leaving out the lines too long for the window.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/DecimalText.h"
#include "common/RecordingPickers.h"
#include "common/ReferenceLines.h"
#include "directory/TownTable.h"
#include "FuzzSupport.h"

namespace {

using namespace quorvale;

using Offers = testing::Towns;
using testing::RecordingStreetPicker;
using testing::RecordingTownPicker;

// The town file's rules line by line over the whole text.
struct ReferenceTowns {
    std::map<std::int64_t, std::string> names;
    Offers offers;
};

QUORVALE_FUZZ_NO_COVERAGE ReferenceTowns referenceTowns(const std::vector<testing::Line>& lines) {
    ReferenceTowns towns;
    for (std::size_t ordinal = 0; ordinal < lines.size(); ++ordinal) {
        const testing::Line& line = lines[ordinal];
        const std::size_t separator = line.text.find(';');
        if (!line.fits || separator == std::string::npos) {
            continue;
        }
        const std::int64_t number = readDecimal(std::string_view(line.text).substr(0, separator));
        const std::string name = line.text.substr(separator + 1);
        // Passed over when the first "(" comes before the first ")", a
        // missing one standing before the name.
        const auto position = [&name](char c) {
            const std::size_t found = name.find(c);
            return found == std::string::npos ? -1 : static_cast<long long>(found);
        };
        const bool passedOver = position('(') < position(')');
        if (number < 0 || number >= townTableSize || !towns.names[number].empty() || passedOver) {
            continue;
        }
        towns.names[number] = name.substr(0, townNameLimit);
        if (ordinal > 6) {
            towns.offers.emplace_back(towns.names[number], static_cast<int>(number));
        }
    }
    std::erase_if(towns.names, [](const auto& entry) { return entry.second.empty(); });
    return towns;
}

using ReferenceStreets = std::map<std::int64_t, std::vector<std::string>>;

QUORVALE_FUZZ_NO_COVERAGE ReferenceStreets referenceStreets(const std::vector<testing::Line>& lines) {
    ReferenceStreets streets;
    for (const testing::Line& line : lines) {
        const std::size_t first = line.text.find(';');
        if (!line.fits || first == std::string::npos) {
            continue;
        }
        const std::size_t second = line.text.find(';', first + 1);
        const std::int64_t number = readDecimal(std::string_view(line.text).substr(
            first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
        if (number > 0 && number < townTableSize) {
            streets[number].push_back(second == std::string::npos ? std::string() : line.text.substr(second + 1));
        }
    }
    return streets;
}

const fuzz::InputFile inputFile("tables.txt");

// Building 5000 records with room for 100 streets each costs far more than
// loading a small file, so one table serves every input and is put back to
// its state as built after each: empty names, empty lists of capacity 100.
QUORVALE_FUZZ_NO_COVERAGE TownTable& freshTable() {
    static const auto table = std::make_unique<TownTable>();
    for (int number = 0; number < townTableSize; ++number) {
        TownRecord& record = *table->record(number);
        record.name.clear();
        if (record.streets.count() != 0 || record.streets.capacity() != StringList::growthStep) {
            std::destroy_at(&record.streets);
            std::construct_at(&record.streets);
        }
    }
    return *table;
}

QUORVALE_FUZZ_NO_COVERAGE void checkTowns(const TownTable& table, const ReferenceTowns& expectedTowns,
                                          const Offers& offers) {
    QUORVALE_FUZZ_CHECK(offers == expectedTowns.offers, "offered towns");
    for (int number = 0; number < townTableSize; ++number) {
        const auto expected = expectedTowns.names.find(number);
        const std::string& name = table.record(number)->name;
        QUORVALE_FUZZ_CHECK(name.size() <= townNameLimit, name);
        QUORVALE_FUZZ_CHECK(expected == expectedTowns.names.end() ? name.empty() : name == expected->second, name);
    }
}

QUORVALE_FUZZ_NO_COVERAGE void checkStreets(const TownTable& table, const ReferenceStreets& expectedStreets) {
    for (int number = 0; number < townTableSize; ++number) {
        const StringList& streets = table.record(number)->streets;
        const auto expected = expectedStreets.find(number);
        const std::size_t expectedCount = expected == expectedStreets.end() ? 0 : expected->second.size();
        QUORVALE_FUZZ_CHECK(static_cast<std::size_t>(streets.count()) == expectedCount, std::to_string(number));
        QUORVALE_FUZZ_CHECK(streets.capacity() % StringList::growthStep == 0 && streets.count() <= streets.capacity(),
                            std::to_string(number));
        for (int index = 0; index < streets.count(); ++index) {
            const std::string_view street(streets.itemAt(index), streets.lengthAt(index));
            QUORVALE_FUZZ_CHECK(street == expected->second[static_cast<std::size_t>(index)], street);
        }
        QUORVALE_FUZZ_CHECK(streets.itemAt(streets.count()) == nullptr && streets.itemAt(-1) == nullptr, "");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t window = fuzz::takeSmallNumber(input, 96);
    const std::string& path = inputFile.write(input);
    const std::vector<testing::Line> lines = testing::plainLines(input, window);

    TownTable* const table = &freshTable();
    RecordingTownPicker townPicker;
    QUORVALE_FUZZ_CHECK(loadTowns(path, *table, townPicker, window), path);
    QUORVALE_FUZZ_CHECK(townPicker.firstEntries == std::vector<std::string>{std::string(allTownsEntry)}, "");
    // An empty name leaves its record empty, so a later line may fill it.
    for (const auto& [name, number] : townPicker.towns) {
        const TownRecord* record = table->record(number);
        QUORVALE_FUZZ_CHECK(record != nullptr && (record->name == name || name.empty()), name);
    }
    checkTowns(*table, referenceTowns(lines), townPicker.towns);

    RecordingStreetPicker streetPicker;
    QUORVALE_FUZZ_CHECK(loadStreets(path, *table, streetPicker, window), path);
    QUORVALE_FUZZ_CHECK(streetPicker.firstEntries == std::vector<std::string>{std::string(allStreetsEntry)}, "");
    checkStreets(*table, referenceStreets(lines));
    return 0;
}
