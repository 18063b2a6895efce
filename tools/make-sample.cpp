// quorvale-sample: writes a sample telephone directory to try the program on
// and to measure it with.
//
//   quorvale-sample --records N --out DIR [--seed S] [--busy-town PERCENT]
//
// DIR receives town.txt, street.txt and subscriber.txt (Windows-1252 bytes),
// config.xml pointing at them by absolute path, and sample-facts.txt with
// search values that are known to occur. The output depends only on N and S:
// the generator has its own random number generator and its own weighted
// picking, so no library version changes a byte.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "base/ResultCells.h"
#include "SampleNames.h"

namespace {

// Reports the message on stderr and ends the process with status 1. Because std::exit does not
// unwind the stack, local objects are not destroyed, so a BlockWriter's unflushed bytes are
// dropped.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "quorvale-sample: %s\n", message.c_str());
    std::exit(1);
}

// splitmix64: small, fast, and the same sequence everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    // Advances the state by a constant and returns a mixed copy of it. A run uses one generator
    // throughout, so an extra, missing or reordered draw anywhere changes every value drawn after
    // it.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, n) for 0 < n < 2^32.
    std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32); }

    // Both ends are included: between(3, 12) is 3 + below(10), so 3 to 12. high must not be less
    // than low, and the full 32-bit range would wrap the count to 0.
    std::uint32_t between(std::uint32_t low, std::uint32_t high) { return low + below(high - low + 1); }

    // The argument is in millionths, so chance(50000) is true for about 5 % of the draws.
    bool chance(std::uint32_t perMillion) { return below(1000000) < perMillion; }

    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state_;
};

// Fisher-Yates from the back: position i - 1 receives one of the first i items and is then left
// alone. Used instead of std::shuffle, whose result for a given seed is up to the library.
template <typename T>
void shuffle(std::vector<T>& items, Random& random) {
    for (std::size_t i = items.size(); i > 1; --i) {
        std::swap(items[i - 1], items[random.below(static_cast<std::uint32_t>(i))]);
    }
}

// Picks an index with probability proportional to its weight in constant
// time (Walker's alias method).
class WeightedPicker {
public:
    WeightedPicker() = default;

    // Scales the weights so that they average 1, then tops up each column that falls short with
    // the index of one that has too much. The weights must be non-negative with a sum above 0.
    // With {1, 3} the scaled weights are 0.5 and 1.5: column 0 keeps itself half the time and
    // otherwise yields 1, so index 0 comes up in 1/2 * 1/2 = 1/4 of the picks.
    explicit WeightedPicker(const std::vector<double>& weights) : columns_(weights.size()) {
        const std::size_t n = weights.size();
        const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
        std::vector<double> scaled(n);
        std::vector<std::uint32_t> small;
        std::vector<std::uint32_t> large;
        for (std::size_t i = 0; i < n; ++i) {
            scaled[i] = weights[i] * static_cast<double>(n) / total;
            // A column keeps its own index unless it is given an alias below.
            columns_[i] = {0, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i)};
            (scaled[i] < 1.0 ? small : large).push_back(static_cast<std::uint32_t>(i));
        }
        // When one list runs out, the columns left in the other stand at 1 except for rounding.
        // They keep the threshold 0 and alias equal to own set above, so either outcome of the
        // test in pick returns their own index.
        while (!small.empty() && !large.empty()) {
            const std::uint32_t low = small.back();
            small.pop_back();
            const std::uint32_t high = large.back();
            columns_[low] = {static_cast<std::uint32_t>(scaled[low] * 4294967295.0), high, low};
            // The large column gives away exactly what the small one lacks. If that takes it below
            // 1 it becomes a small column itself and needs an alias in turn.
            scaled[high] -= 1.0 - scaled[low];
            if (scaled[high] < 1.0) {
                large.pop_back();
                small.push_back(high);
            }
        }
    }

    // One draw serves both decisions: the high 32 bits choose the column, the low 32 bits are held
    // against its threshold. The picker must have been built from weights, since a
    // default-constructed one has no columns to index.
    std::uint32_t pick(Random& random) const {
        const std::uint64_t r = random.next();
        const Column& column = columns_[((r >> 32) * columns_.size()) >> 32];
        return static_cast<std::uint32_t>(r) < column.threshold ? column.own : column.alias;
    }

private:
    // One cache line holds all a pick needs.
    struct Column {
        std::uint32_t threshold = 0;  // out of 2^32: below it the column's own index
        std::uint32_t alias = 0;
        std::uint32_t own = 0;
    };
    std::vector<Column> columns_;
};

// Weights 1/(rank + offset): a gently skewed popularity over a ranked list.
WeightedPicker rankedPicker(std::size_t count, double offset) {
    // The offset must be above 0, or rank 0 would divide by zero. A larger one flattens the curve:
    // with 20, rank 0 weighs 1/20 and rank 20 weighs 1/40, half as much; with 8, the half is
    // already reached at rank 8.
    std::vector<double> weights(count);
    for (std::size_t rank = 0; rank < count; ++rank) {
        weights[rank] = 1.0 / (static_cast<double>(rank) + offset);
    }
    return WeightedPicker(weights);
}

// The name tables are written in UTF-8 to be legible; the data files carry
// Windows-1252, which equals Latin-1 for the accented letters used here.
std::string windows1252(std::string_view utf8) {
    std::string bytes;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            bytes += static_cast<char>(lead);
            ++i;
            continue;
        }
        if ((lead & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            // Joins five bits of the lead byte with six of the next: C3 A9 gives (0x03 << 6) |
            // 0x29 = 0xE9, the single byte for é.
            const unsigned codePoint = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            // Values 0x80 to 0x9F are refused because Windows-1252 has other characters there than
            // Latin-1.
            if (codePoint >= 0xA0 && codePoint <= 0xFF) {
                bytes += static_cast<char>(codePoint);
                i += 2;
                continue;
            }
        }
        // Reached for three- and four-byte sequences, a truncated pair and code points outside the
        // accepted range. Stopping here keeps a bad table entry from reaching the data files.
        fail("name table holds a character outside Latin-1: " + std::string(utf8));
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// The directory's tables

struct Street {
    std::string name;
    // Four digits and two letters with no terminating zero, so it must be read with an explicit
    // length of 6. It stays zeroed until assignPostalCodes runs.
    char postalCode[6];
    std::uint16_t houses;  // house numbers run from 1 to this
};

// Hands out subscriber numbers as first + (offset + issued * stride) % space. The sequence visits
// the whole range in a scattered order and starts over only after space numbers.
struct AreaCode {
    std::string digits;
    std::uint32_t first = 0;   // lowest subscriber number
    std::uint32_t space = 0;   // how many subscriber numbers there are
    std::uint32_t stride = 1;  // coprime with space: numbers are handed out without repeats
    std::uint32_t offset = 0;
    // How many numbers have been given out so far; writeRecord raises it by one per record. It is
    // 64 bits wide so that its product with stride is computed without wrapping.
    std::uint64_t issued = 0;
};

// The size decides how many streets a town gets, how high its house numbers run and how strongly
// it draws subscribers.
enum class TownSize { minor, city, town, village };

// Built in stages by makeDirectory: name, size and area code first, then the number, then the
// streets, then their postal codes. Records refer to a street by its index in streets, so that
// order must not change afterwards.
struct Town {
    std::string name;
    std::uint32_t number = 0;
    std::uint32_t areaCode = 0;  // index into the area-code list
    TownSize size = TownSize::village;
    std::vector<Street> streets;
    // Counted while the records are written and then used to find the busiest town.
    std::uint64_t subscribers = 0;
};

struct Surname {
    std::string text;
    // Points at a string literal or a name table entry and is not owned. It goes into the record's
    // last field, empty for a name without one.
    const char* particle;
};

struct Directory {
    std::vector<AreaCode> areaCodes;
    std::vector<Town> towns;                 // in town-file order
    std::vector<std::uint32_t> streetOrder;  // the town index of each street-file line
};

// Returns the index of the entry with these digits, adding one if there is none. Only a new entry
// draws random numbers, so the order in which towns are added affects the output. Callers keep the
// index rather than a reference, because the vector may move when it grows.
std::uint32_t areaCodeIndex(std::vector<AreaCode>& areaCodes, std::string_view digits, Random& random) {
    for (std::size_t i = 0; i < areaCodes.size(); ++i) {
        if (areaCodes[i].digits == digits) {
            return static_cast<std::uint32_t>(i);
        }
    }
    AreaCode code;
    code.digits = std::string(digits);
    // Area code and subscriber number together have ten digits.
    std::uint32_t first = 1;
    // A four-digit code leaves six digits: the loop runs five times, first becomes 100000 and
    // space 900000, so the numbers run from 100000 to 999999 and none begins with 0.
    for (std::size_t i = digits.size(); i + 1 < 10; ++i) {
        first *= 10;
    }
    code.first = first;
    code.space = first * 9;
    // Redraws until the stride shares no factor with space, which is what makes the sequence pass
    // through every number before repeating. The lower bound of a third of the space keeps
    // consecutive records from getting nearly equal numbers.
    do {
        code.stride = random.between(code.space / 3, code.space - 1);
    } while (std::gcd(code.stride, code.space) != 1);
    code.offset = random.below(code.space);
    areaCodes.push_back(code);
    return static_cast<std::uint32_t>(areaCodes.size() - 1);
}

// Joins a start and an end; about 10 % of the names then get a prefix, and 4 % of the others a
// suffix. Names may repeat, so the caller has to check for duplicates.
std::string makePlaceName(Random& random) {
    std::string name = kPlaceStarts[random.below(std::size(kPlaceStarts))];
    name += kPlaceEnds[random.below(std::size(kPlaceEnds))];
    if (random.chance(100000)) {
        name = kPlacePrefixes[random.below(std::size(kPlacePrefixes))] + name;
    } else if (random.chance(40000)) {
        name += kPlaceSuffixes[random.below(std::size(kPlaceSuffixes))];
    }
    return name;
}

std::uint32_t streetCount(TownSize size, Random& random) {
    switch (size) {
        case TownSize::minor:
            return random.between(3, 12);
        case TownSize::city:
            return random.between(200, 450);
        case TownSize::town:
            return random.between(15, 120);
        case TownSize::village:
            break;
    }
    // A village has 4 to 24 streets, and one in five gets up to 59 more, so the largest has 83.
    return random.between(4, 24) + (random.chance(200000) ? random.below(60) : 0);
}

// Draws names until the town has its count of distinct ones. The stem and kind tables must
// therefore offer well over 450 combinations, the most a city can ask for, or the loop would not
// end.
void addStreets(Town& town, Random& random, const WeightedPicker& kindPicker) {
    const std::uint32_t count = streetCount(town.size, random);
    // Covers one town only; the same street name may occur in several towns.
    std::unordered_set<std::string> taken;
    const std::uint16_t longest = town.size == TownSize::city ? 400 : 120;
    while (town.streets.size() < count) {
        std::string name;
        if (random.chance(50000)) {
            name = random.chance(500000) ? "Oude " : "Nieuwe ";
        }
        name += kStreetStems[random.below(std::size(kStreetStems))];
        name += kStreetKinds[kindPicker.pick(random)];
        name = windows1252(name);
        // A repeated name is dropped before a house count is drawn, and the loop tries again.
        if (!taken.insert(name).second) {
            continue;
        }
        Street street{};
        street.name = std::move(name);
        street.houses = static_cast<std::uint16_t>(random.between(5, longest));
        town.streets.push_back(std::move(street));
    }
}

// Postal codes: four digits from 1000 to 9999 for a neighbourhood of a town,
// two letters for the street. The letters F, I, O, Q, U and Y and the pairs
// SA, SD and SS are not used, which leaves 397 (a prime) pairs.
void assignPostalCodes(std::vector<Town>& towns, const std::vector<AreaCode>& areaCodes, Random& random) {
    // Needs the town numbers and the streets to be in place already: the numbers settle the order
    // among towns of one area code, and the streets are what receives the codes.
    std::vector<std::string> pairs;
    const std::string_view letters = "ABCDEGHJKLMNPRSTVWXZ";
    for (char a : letters) {
        for (char b : letters) {
            if (a == 'S' && (b == 'A' || b == 'D' || b == 'S')) {
                continue;
            }
            pairs.push_back({a, b});
        }
    }
    const auto pairCount = static_cast<std::uint32_t>(pairs.size());

    // Neighbouring area codes get neighbouring digits.
    std::vector<std::uint32_t> order(towns.size());
    std::iota(order.begin(), order.end(), 0u);
    // Town numbers are distinct, so no two towns compare equal and the result does not depend on
    // how the library's sort treats ties.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::string& codeA = areaCodes[towns[a].areaCode].digits;
        const std::string& codeB = areaCodes[towns[b].areaCode].digits;
        return codeA != codeB ? codeA < codeB : towns[a].number < towns[b].number;
    });

    const std::uint32_t digitCodes = 9000;
    std::uint32_t streetsPerCode = 15;
    // Counts the digit groups needed if each holds at most perCode streets, rounding up for each
    // town: 31 streets at 15 per code take (31 + 14) / 15 = 3.
    auto codesNeeded = [&](std::uint32_t perCode) {
        std::uint32_t needed = 0;
        for (const Town& town : towns) {
            needed += static_cast<std::uint32_t>((town.streets.size() + perCode - 1) / perCode);
        }
        return needed;
    };
    // Packs more streets into each group until the total fits. This ends because a town with
    // streets needs at least one group and there are far fewer towns than 9000.
    while (codesNeeded(streetsPerCode) > digitCodes) {
        ++streetsPerCode;
    }
    // Spreads the unused digits over the towns. Each town skips at most gap of them, so skipped
    // and used groups together stay within 9000 and the last one is at most 9999.
    const std::uint32_t gap = (digitCodes - codesNeeded(streetsPerCode)) / static_cast<std::uint32_t>(towns.size());

    std::uint32_t digits = 1000;
    for (std::uint32_t townIndex : order) {
        Town& town = towns[townIndex];
        digits += random.below(gap + 1);
        for (std::size_t first = 0; first < town.streets.size(); first += streetsPerCode) {
            const std::uint32_t start = random.below(pairCount);
            // Since pairCount is prime, any step from 1 to pairCount - 1 reaches every pair before
            // one repeats, so the streets of a group get different letters. With start 390 and
            // step 10 the pairs are 390, then 400 % 397 = 3, then 13.
            const std::uint32_t step = random.between(1, pairCount - 1);
            const std::size_t last = std::min(town.streets.size(), first + streetsPerCode);
            for (std::size_t i = first; i < last; ++i) {
                const std::string& pair = pairs[(start + static_cast<std::uint32_t>(i - first) * step) % pairCount];
                char* code = town.streets[i].postalCode;
                // Writes the four digits from the last to the first, taking the lowest digit of
                // rest each time.
                for (std::uint32_t place = 4, rest = digits; place > 0; --place, rest /= 10) {
                    code[place - 1] = static_cast<char>('0' + rest % 10);
                }
                std::memcpy(code + 4, pair.data(), 2);
            }
            // Moves on after every group, including a town's last and perhaps partly filled one,
            // so two towns do not share digits.
            ++digits;
        }
    }
}

// Runs its steps in a fixed order: towns, numbers, sorting, streets, postal codes, street order.
// Sorting has to come before streetOrder is filled, because that list holds positions in towns.
// The towns from the tables are added even if they exceed townCount.
Directory makeDirectory(std::size_t townCount, Random& random) {
    Directory directory;
    std::unordered_set<std::string> names;
    // Records the name but does not reject a duplicate; the loop for made-up villages checks
    // before it calls.
    auto addTown = [&](const std::string& name, std::string_view areaCode, TownSize size) {
        Town town;
        town.name = name;
        town.size = size;
        town.areaCode = areaCodeIndex(directory.areaCodes, areaCode, random);
        names.insert(name);
        directory.towns.push_back(std::move(town));
    };
    for (const PlaceEntry& entry : kMinorTowns)
        addTown(entry.name, entry.areaCode, TownSize::minor);
    for (const PlaceEntry& entry : kCities)
        addTown(entry.name, entry.areaCode, TownSize::city);
    for (const PlaceEntry& entry : kTowns)
        addTown(entry.name, entry.areaCode, TownSize::town);

    // Made-up villages share the four-digit area codes that the fixed towns brought in, so the
    // tables must supply at least one.
    std::vector<std::uint32_t> ruralCodes;
    for (std::size_t i = 0; i < directory.areaCodes.size(); ++i) {
        if (directory.areaCodes[i].digits.size() == 4) {
            ruralCodes.push_back(static_cast<std::uint32_t>(i));
        }
    }
    while (directory.towns.size() < townCount) {
        std::string name = makePlaceName(random);
        if (names.count(name) == 0) {
            const std::uint32_t code = ruralCodes[random.below(static_cast<std::uint32_t>(ruralCodes.size()))];
            // The code is already in the list, so areaCodeIndex finds it and neither adds an entry
            // nor draws a number.
            addTown(name, std::string(directory.areaCodes[code].digits), TownSize::village);
        }
    }

    // Town numbers from 1 to 4999, scattered.
    std::vector<std::uint32_t> numbers(4999);
    std::iota(numbers.begin(), numbers.end(), 1u);
    // Taking the front of a shuffled list gives distinct numbers without checking. The list must
    // be at least as long as the number of towns, which main holds to about 2000 at most.
    shuffle(numbers, random);
    for (std::size_t i = 0; i < directory.towns.size(); ++i) {
        directory.towns[i].number = numbers[i];
    }
    // After the seven minor places, the towns in the order of their numbers.
    std::sort(directory.towns.begin() + std::size(kMinorTowns), directory.towns.end(),
              [](const Town& a, const Town& b) { return a.number < b.number; });

    const WeightedPicker kindPicker(
        std::vector<double>(std::begin(kStreetKindWeights), std::end(kStreetKindWeights)));
    for (Town& town : directory.towns) {
        addStreets(town, random, kindPicker);
    }
    assignPostalCodes(directory.towns, directory.areaCodes, random);

    // The street file lists the towns' streets interleaved; each town's own
    // streets keep their order, which gives them their indexes.
    for (std::size_t i = 0; i < directory.towns.size(); ++i) {
        // Enters the town's index once for each of its streets. After the shuffle, the n-th
        // appearance of an index stands for that town's n-th street: with the order 1, 0, 1 the
        // lines are street 0 of town 1, street 0 of town 0 and street 1 of town 1.
        directory.streetOrder.insert(directory.streetOrder.end(), directory.towns[i].streets.size(),
                                     static_cast<std::uint32_t>(i));
    }
    shuffle(directory.streetOrder, random);
    return directory;
}

// ---------------------------------------------------------------------------
// Output

// Collects output in a large buffer and writes it with few big writes.
class BlockWriter {
public:
    // The caller reserves space with ensure, then uses the put functions, which do not check
    // bounds. finish must be called at the end: the destructor only closes the descriptor and does
    // not write what is still buffered.
    explicit BlockWriter(const std::filesystem::path& path, std::size_t capacity = std::size_t{8} << 20)
        : path_(path), buffer_(capacity) {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            fail("cannot create " + path.string() + ": " + std::strerror(errno));
        }
    }
    ~BlockWriter() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Makes sure that `room` more bytes can be put without a check.
    void ensure(std::size_t room) {
        // Flushing empties the whole buffer but does not enlarge it, so room must not exceed the
        // capacity.
        if (buffer_.size() - used_ < room) {
            flush();
        }
    }
    void put(char c) { buffer_[used_++] = c; }
    void append(std::string_view text) {
        std::memcpy(buffer_.data() + used_, text.data(), text.size());
        used_ += text.size();
    }
    void number(std::uint64_t value) {
        // Twenty digits are enough for the largest 64-bit value. They come out lowest first and
        // are copied in reverse; the do loop makes 0 print as one digit.
        char digits[20];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) {
            buffer_[used_++] = digits[--count];
        }
    }
    // `value` with leading zeros to `width` digits.
    void padded(std::uint64_t value, std::size_t width) {
        // Digits beyond width are lost from the left: 12345 at width 4 gives 2345. Callers must
        // choose a width that fits their largest value.
        for (std::size_t i = width; i > 0; --i) {
            buffer_[used_ + i - 1] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        used_ += width;
    }

    // Checks the result of close as well, since some write errors are only reported there.
    void finish() {
        flush();
        if (::close(fd_) != 0) {
            fail("cannot write " + path_.string() + ": " + std::strerror(errno));
        }
        // Tells the destructor that the descriptor is already closed. Closing it twice could hit
        // another file that has been given the same number since.
        fd_ = -1;
    }
    // Counts flushed and still buffered bytes, so it is right both before and after finish.
    std::uint64_t bytesWritten() const { return written_ + used_; }

private:
    void flush() {
        const char* data = buffer_.data();
        std::size_t left = used_;
        // write may accept only part of the data, so the loop continues from where it stopped. A
        // call interrupted by a signal before it wrote anything is repeated.
        while (left > 0) {
            const ssize_t count = ::write(fd_, data, left);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                fail("cannot write " + path_.string() + ": " + std::strerror(errno));
            }
            data += count;
            left -= static_cast<std::size_t>(count);
        }
        written_ += used_;
        used_ = 0;
    }

    std::filesystem::path path_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
    int fd_ = -1;
};

void writeTownFile(const Directory& directory, const std::filesystem::path& path) {
    BlockWriter out(path);
    for (const Town& town : directory.towns) {
        out.ensure(town.name.size() + 16);
        out.number(town.number);
        out.put(';');
        out.append(town.name);
        out.put('\n');
    }
    out.finish();
}

void writeStreetFile(const Directory& directory, const std::filesystem::path& path) {
    BlockWriter out(path);
    // A cursor per town. Walking streetOrder with it gives each town's streets in the order of
    // their indexes, which is how the street field in subscriber.txt can be matched to a line
    // here.
    std::vector<std::size_t> nextStreet(directory.towns.size(), 0);
    // Line ids count up from 100001 across all towns. They are separate from the per-town street
    // index that the subscriber records carry.
    std::uint64_t id = 100001;
    for (std::uint32_t townIndex : directory.streetOrder) {
        const Town& town = directory.towns[townIndex];
        const Street& street = town.streets[nextStreet[townIndex]++];
        out.ensure(street.name.size() + 32);
        out.number(id++);
        out.put(';');
        out.number(town.number);
        out.put(';');
        out.append(street.name);
        out.put('\n');
    }
    out.finish();
}

// ---------------------------------------------------------------------------
// Subscribers

struct Surnames {
    std::vector<Surname> common;  // ranked
    std::vector<Surname> accented;
    std::vector<Surname> rare;  // planted
    std::vector<Surname> tail;  // made up, from frequent to rare
    Surname jansen{"Jansen", ""};
};

// Collects the names already used in taken, so that a made-up single name cannot equal a listed
// one. That keeps the planted rare names and Jansen out of the tail, where they would upset the
// reported counts.
Surnames makeSurnames(std::size_t recordCount, Random& random) {
    Surnames surnames;
    std::unordered_set<std::string> taken{surnames.jansen.text};
    for (const SurnameEntry& entry : kCommonSurnames) {
        surnames.common.push_back({entry.surname, entry.particle});
        taken.insert(entry.surname);
    }
    for (const SurnameEntry& entry : kAccentedSurnames) {
        surnames.accented.push_back({windows1252(entry.surname), entry.particle});
        taken.insert(surnames.accented.back().text);
    }
    for (const char* name : kRareSurnames) {
        surnames.rare.push_back({name, ""});
        taken.insert(name);
    }
    // About one made-up name for every ten records: a long tail that grows with
    // the directory. Single names first; once they run short, double names
    // (joined by "-"), which come last and so are the rarest.
    const std::size_t tailSize = std::clamp<std::size_t>(recordCount / 10, 500, 400000);
    auto particle = [&]() {
        return random.chance(120000)
                   ? kParticles[random.between(1, static_cast<std::uint32_t>(std::size(kParticles) - 1))]
                   : "";
    };
    const std::size_t singleLimit = std::min<std::size_t>(tailSize, 20000);
    // The limit on attempts ends the loop if the name parts cannot form enough distinct
    // combinations. Whatever is then lacking is made up with double names.
    for (std::size_t attempts = 0; surnames.tail.size() < singleLimit && attempts < singleLimit * 20; ++attempts) {
        std::string name = kSurnameStarts[random.below(std::size(kSurnameStarts))];
        name += kSurnameMiddles[random.below(std::size(kSurnameMiddles))];
        name += kSurnameEnds[random.below(std::size(kSurnameEnds))];
        if (taken.insert(name).second) {
            surnames.tail.push_back({std::move(name), particle()});
        }
    }
    // Double name k joins single k mod S with the one (k div S) + 1 places
    // further on: distinct for every k below S * (S - 1), with no look-up.
    const std::size_t singles = surnames.tail.size();
    surnames.tail.reserve(tailSize);
    for (std::size_t k = 0; surnames.tail.size() < tailSize; ++k) {
        const std::size_t first = k % singles;
        // The added 1 keeps a name from being joined to itself. With 20000 singles, k = 0 joins
        // names 0 and 1, and k = 20001 joins names 1 and 3.
        const std::size_t second = (first + k / singles + 1) % singles;
        surnames.tail.push_back({surnames.tail[first].text + "-" + surnames.tail[second].text, particle()});
    }
    return surnames;
}

// One record's awkward traits, rare by design.
struct Awkwardness {
    bool twoLines = false;  // a line break inside the first-name field
    bool innerCarriageReturn = false;
    // A record with 7 fields ends after the postal code, one with 8 after the surname.
    std::uint8_t fields = 10;  // 7 or 8 for a short record
    bool carriageReturn = false;
    bool upperCase = false;
    bool lowerCase = false;
};

// One record that must carry a rare surname: position is the record's index, surname an index into
// the rare list.
struct Planted {
    std::uint64_t position;
    std::uint32_t surname;
};

// Search values for sample-facts.txt, gathered partly while the records are written and partly
// afterwards from the totals.
struct Facts {
    std::string rareSurname;
    std::uint64_t rareCount = 0;
    std::uint64_t jansenCount = 0;
    std::string areaCode;
    std::uint64_t number = 0;
    std::uint32_t town = 0;
    std::uint32_t street = 0;
    std::string postalCode;
    std::uint32_t busiestTown = 0;
};

// Construction fixes the weights, the surnames and the records that get rare ones; write then
// produces the records in order. It changes the Directory it refers to by counting subscribers and
// using up phone numbers, so write is meant to run once per object, and the Directory and Random
// must outlive it.
class SubscriberWriter {
public:
    // busyTownPercent > 0 gives the town of the largest weight that share of
    // the records, for measuring searches that find a great many rows.
    SubscriberWriter(Directory& directory, std::uint64_t recordCount, Random& random, unsigned busyTownPercent)
        : directory_(directory),
          recordCount_(recordCount),
          random_(random),
          surnames_(makeSurnames(recordCount, random)) {
        std::vector<double> townWeights;
        for (const Town& town : directory_.towns) {
            // Weights are kept in the order of towns, so an index drawn by townPicker_ can be used
            // directly on that list.
            const double density = town.size == TownSize::city ? 3.0 : town.size == TownSize::town ? 1.5 : 1.0;
            townWeights.push_back(static_cast<double>(town.streets.size()) * density);
        }
        if (busyTownPercent > 0) {
            const auto busiest = std::max_element(townWeights.begin(), townWeights.end());
            // Solves w / (w + others) = share for w. With others at 400 and 60 %, w is 400 * 0.6 /
            // 0.4 = 600, and 600 of 1000 is 60 %. The share must stay below 1, which main ensures
            // by accepting at most 90 %.
            const double others = std::accumulate(townWeights.begin(), townWeights.end(), 0.0) - *busiest;
            const double share = busyTownPercent / 100.0;
            *busiest = others * share / (1.0 - share);
        }
        townPicker_ = WeightedPicker(townWeights);
        commonPicker_ = rankedPicker(surnames_.common.size(), 20.0);
        // Carries on where the common names leave off, down to names that
        // occur once or twice.
        tailPicker_ = rankedPicker(surnames_.tail.size(), 50.0);
        for (const char* name : kFirstNames) {
            firstNames_.push_back(windows1252(name));
        }
        firstNamePicker_ = rankedPicker(firstNames_.size(), 8.0);
        // Has to come after surnames_ is filled, because it chooses among the rare names.
        planRareSurnames();
    }

    Facts write(const std::filesystem::path& path, std::uint64_t& bytes) {
        BlockWriter out(path);
        Facts facts;
        // The index must rise one by one from 0, because pickSurname walks the planted list with a
        // cursor.
        for (std::uint64_t i = 0; i < recordCount_; ++i) {
            writeRecord(out, i, facts);
        }
        out.finish();
        // Read after finish, when everything has been flushed and the count is the size of the
        // file.
        bytes = out.bytesWritten();

        // The fifth rare name, planted five times, or the last one in a small sample.
        const std::uint32_t reported = std::min<std::uint32_t>(rareNames_ - 1, 4);
        facts.rareSurname = surnames_.rare[reported].text;
        facts.rareCount =
            std::count_if(planted_.begin(), planted_.end(), [&](const Planted& p) { return p.surname == reported; });
        // Uses the subscribers actually written, not the weights. Among equal towns the first one
        // is taken.
        const auto busiest =
            std::max_element(directory_.towns.begin(), directory_.towns.end(),
                             [](const Town& a, const Town& b) { return a.subscribers < b.subscribers; });
        facts.busiestTown = busiest->number;
        return facts;
    }

private:
    // Fixed records: one of each awkward kind, so that every sample has them,
    // and the record the facts are taken from.
    std::uint64_t twoLinePosition() const { return recordCount_ / 8; }
    // The five fixed places differ from each other because main requires at least 100 records;
    // with exactly 100 they are 12, 25, 37, 50 and 62.
    std::uint64_t shortPosition() const { return recordCount_ * 2 / 8; }
    std::uint64_t carriageReturnPosition() const { return recordCount_ * 3 / 8; }
    std::uint64_t factPosition() const { return recordCount_ / 2; }
    std::uint64_t casePosition() const { return recordCount_ * 5 / 8; }

    // Each rare surname goes to a fixed number of records, 1 to 8 of them, at
    // places of their own.
    void planRareSurnames() {
        rareNames_ =
            static_cast<std::uint32_t>(std::clamp<std::size_t>(recordCount_ / 100, 1, surnames_.rare.size()));
        // Starting with the fixed places already taken keeps a rare name from landing on a record
        // that must show an awkward trait or supply the facts.
        std::set<std::uint64_t> taken{twoLinePosition(), shortPosition(), carriageReturnPosition(), factPosition(),
                                      casePosition()};
        for (std::uint32_t name = 0; name < rareNames_; ++name) {
            const std::uint32_t copies = 1 + name % 8;
            for (std::uint32_t copy = 0; copy < copies; ++copy) {
                std::uint64_t position;
                // Redraws until the place is free. Roughly one name per hundred records with at
                // most eight copies leaves most places open, so retries are few.
                do {
                    position = random_.next() % recordCount_;
                } while (!taken.insert(position).second);
                planted_.push_back({position, name});
            }
        }
        // pickSurname compares only the next entry with the current record, so the list must be in
        // order of position.
        std::sort(planted_.begin(), planted_.end(),
                  [](const Planted& a, const Planted& b) { return a.position < b.position; });
    }

    // Chances out of 2^21, tested against 21-bit slices of random draws.
    static constexpr std::uint64_t kTwoLines = 6300;         // 0.3 %
    static constexpr std::uint64_t kShort = 6300;            // 0.3 %
    static constexpr std::uint64_t kCarriageReturn = 10500;  // 0.5 %
    static constexpr std::uint64_t kCaseChange = 6300;       // 0.3 %
    static constexpr std::uint64_t kSlice = (1u << 21) - 1;

    // Decides a record's traits from two 64-bit draws cut into slices. Plain records and the fixed
    // ones return before drawing. Planted and fact records are plain, so their surname is present
    // in its original spelling and the reported values can be found.
    Awkwardness awkwardness(std::uint64_t index, bool plain) {
        Awkwardness traits;
        if (plain) {
            return traits;
        }
        if (index == twoLinePosition()) {
            traits.twoLines = true;
            return traits;
        }
        if (index == shortPosition()) {
            traits.fields = 7;
            return traits;
        }
        if (index == carriageReturnPosition()) {
            traits.carriageReturn = true;
            return traits;
        }
        if (index == casePosition()) {
            traits.upperCase = true;
            return traits;
        }
        const std::uint64_t kinds = random_.next();
        const std::uint64_t details = random_.next();
        // A record is either short or split over two lines, not both: a short one ends before the
        // first-name field that would hold the break.
        if ((kinds & kSlice) < kShort) {
            traits.fields = (details & 1) != 0 ? 8 : 7;
        } else if (((kinds >> 21) & kSlice) < kTwoLines) {
            traits.twoLines = true;
            traits.innerCarriageReturn = (details & 2) != 0;
        }
        traits.carriageReturn = ((kinds >> 42) & kSlice) < kCarriageReturn;
        // Uses bits 21 to 41 of details, while the yes-or-no choices use bits 0 to 2, so they do
        // not influence each other.
        if (((details >> 21) & kSlice) < kCaseChange) {
            traits.upperCase = (details & 4) != 0;
            traits.lowerCase = !traits.upperCase;
        }
        return traits;
    }

    // Sets a flag only when it applies, so the caller must pass both as false. Apart from planted
    // records, about 2 % are Jansen, 42 % common names, 1.5 % accented ones and 54.5 % from the
    // tail.
    const Surname& pickSurname(std::uint64_t index, bool& isJansen, bool& planted) {
        if (plantCursor_ < planted_.size() && planted_[plantCursor_].position == index) {
            planted = true;
            // Moving the cursor uses the entry up, so this must be called exactly once per record.
            return surnames_.rare[planted_[plantCursor_++].surname];
        }
        const std::uint32_t share = random_.below(1000000);
        if (share < 20000) {
            isJansen = true;
            return surnames_.jansen;
        }
        if (share < 440000) {
            return surnames_.common[commonPicker_.pick(random_)];
        }
        if (share < 455000) {
            return surnames_.accented[random_.below(static_cast<std::uint32_t>(surnames_.accented.size()))];
        }
        return surnames_.tail[tailPicker_.pick(random_)];
    }

    void writeSurname(BlockWriter& out, const std::string& text, const Awkwardness& traits) {
        if (!traits.upperCase && !traits.lowerCase) {
            out.append(text);
            return;
        }
        for (char c : text) {
            // Only the plain letters a to z and A to Z change. Accented letters keep their byte,
            // so an upper-case name may still hold a lower-case é.
            if (traits.upperCase && c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            } else if (traits.lowerCase && c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
            out.put(c);
        }
    }

    void writeInitials(BlockWriter& out) {
        const std::uint32_t count = random_.between(1, 3);
        for (std::uint32_t i = 0; i < count; ++i) {
            // Takes the first byte of a name, which is a whole letter because firstNames_ is
            // already in Windows-1252.
            out.put(firstNames_[firstNamePicker_.pick(random_)][0]);
            out.put('.');
        }
    }

    void writeFirstNames(BlockWriter& out, const Awkwardness& traits) {
        // Drawn before the style is known, so it uses up random numbers even if the field ends up
        // empty or holds initials.
        const std::string& first = firstNames_[firstNamePicker_.pick(random_)];
        // Returns before a style is chosen, so a record marked for two lines does get its break
        // and is not left empty.
        if (traits.twoLines) {
            // The second line starts with a letter, so it does not start a record.
            out.append(first);
            out.append(traits.innerCarriageReturn ? "\r\n" : "\n");
            out.append(firstNames_[firstNamePicker_.pick(random_)]);
            return;
        }
        const std::uint32_t style = random_.below(100);
        if (style < 3) {
            return;  // a business or an entry without a first name
        }
        if (style < 13) {
            writeInitials(out);
            return;
        }
        out.append(first);
        // Out of 100 records, 3 have no first name, 10 have initials, 57 one name, 25 two and 5
        // three.
        for (std::uint32_t more = style < 70 ? 0 : style < 95 ? 1 : 2; more > 0; --more) {
            out.put(' ');
            out.append(firstNames_[firstNamePicker_.pick(random_)]);
        }
    }

    void writeHouseNumber(BlockWriter& out, std::uint32_t houses) {
        // Out of 1000 records, 3 get the house number 0, 20 a leading zero (house 12 becomes 012),
        // 10 a capital letter A to C and 50 a small letter a to d. The rest are plain numbers.
        const std::uint32_t style = random_.below(1000);
        if (style < 3) {
            out.put('0');
            return;
        }
        const std::uint32_t house = 1 + random_.below(houses);
        if (style < 23) {
            out.put('0');  // written with a leading zero
            out.number(house);
            return;
        }
        out.number(house);
        if (style >= 950) {
            out.put(static_cast<char>('a' + random_.below(4)));
        } else if (style >= 940) {
            out.put(static_cast<char>('A' + random_.below(3)));
        }
    }

    // Days from 1985 to 2023 in a calendar of 28-day months, which is all a
    // plausible date needs.
    static constexpr std::uint32_t kDays = 39 * 12 * 28;

    // Writes eight digits, year, month and day. Day 400 is 1985 + 400 / 336 = 1986, month 1 + 14 %
    // 12 = 3 and day 1 + 8 = 9, so 19860309. The last day, 13103, gives 20231228.
    static void writeDate(BlockWriter& out, std::uint32_t day) {
        out.number(1985 + day / (12 * 28));
        out.padded(1 + day / 28 % 12, 2);
        out.padded(1 + day % 28, 2);
    }

    void writeRecord(BlockWriter& out, std::uint64_t index, Facts& facts) {
        // The one bounds check for the whole record: everything written below must fit in 4096
        // bytes together, so a longer field needs a larger figure here.
        out.ensure(4096);
        bool isJansen = false;
        bool planted = false;
        const Surname& surname = pickSurname(index, isJansen, planted);
        const bool isFact = index == factPosition();
        // Comes after pickSurname, which finds out whether the record is planted.
        const Awkwardness traits = awkwardness(index, planted || isFact);

        const std::uint32_t townIndex = townPicker_.pick(random_);
        Town& town = directory_.towns[townIndex];
        ++town.subscribers;
        const std::uint32_t streetIndex = random_.below(static_cast<std::uint32_t>(town.streets.size()));
        const Street& street = town.streets[streetIndex];
        AreaCode& area = directory_.areaCodes[town.areaCode];
        // issued goes up as the number is computed, so each record in an area code takes the next
        // place in its sequence.
        const std::uint64_t number = area.first + (area.offset + area.issued++ * area.stride) % area.space;

        // 0: phone number, 1: town, 2: street index
        out.append(area.digits);
        out.put('-');
        out.number(number);
        out.put(';');
        out.number(town.number);
        out.put(';');
        out.number(streetIndex);
        // 3: the address's id: municipality, object kind, serial number
        out.put(';');
        out.padded(town.number, 4);
        out.append("20");
        // Record i gets serial 2i or 2i + 1, so serials are unique and rise with gaps. The largest
        // record count main accepts gives 8589934591 at most, which fits the ten digits.
        out.padded(index * 2 + random_.below(2), 10);
        // 4: house number
        out.put(';');
        writeHouseNumber(out, street.houses);
        // 5: kind of entry (private, business, fax), the day it was listed and
        // the day it last changed
        out.put(';');
        const std::uint32_t kind = random_.below(100);
        out.put(kind < 88 ? 'P' : kind < 98 ? 'Z' : 'F');
        const std::uint32_t listed = random_.below(kDays);
        writeDate(out, listed);
        out.put('-');
        // The range left after the listing day is at least 1, so the last change is not before the
        // listing and not past the final day.
        writeDate(out, listed + random_.below(kDays - listed));
        // 6: postal code
        out.put(';');
        out.append(std::string_view(street.postalCode, 6));
        if (traits.fields > 7) {
            // 7: surname
            out.put(';');
            writeSurname(out, surname.text, traits);
            if (isJansen) {
                // Counted only where the surname is really written, so a Jansen in a 7-field
                // record is left out. Names in changed case do count.
                ++facts.jansenCount;
            }
        }
        if (traits.fields > 8) {
            // 8: first names, 9: second name part
            out.put(';');
            writeFirstNames(out, traits);
            out.put(';');
            // The particle is written as it is, even when the case of the surname was changed.
            out.append(surname.particle);
        }
        out.append(traits.carriageReturn ? "\r\n" : "\n");

        // This record is plain, so the noted phone number, address and postal code belong to a
        // complete record.
        if (isFact) {
            facts.areaCode = area.digits;
            facts.number = number;
            facts.town = town.number;
            facts.street = streetIndex;
            facts.postalCode.assign(street.postalCode, 6);
        }
    }

    Directory& directory_;
    std::uint64_t recordCount_;
    Random& random_;
    Surnames surnames_;
    WeightedPicker townPicker_;
    WeightedPicker commonPicker_;
    WeightedPicker tailPicker_;
    std::vector<std::string> firstNames_;
    WeightedPicker firstNamePicker_;
    std::uint32_t rareNames_ = 0;
    std::vector<Planted> planted_;
    std::size_t plantCursor_ = 0;
};

// ---------------------------------------------------------------------------
// config.xml and the facts

std::string xmlText(const std::string& text) {
    std::string escaped;
    // Escapes what matters in element text. Quotes are left alone, so the result is not suited to
    // attribute values.
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

void writeTextFile(const std::filesystem::path& path, const std::string& text) {
    // The buffer is sized to hold the whole text, which is why append needs no ensure. The extra
    // byte keeps it from being empty.
    BlockWriter out(path, text.size() + 1);
    out.append(text);
    out.finish();
}

std::string configXml(const std::filesystem::path& directory) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- Settings for the sample directory in this folder, written by quorvale-sample. -->\n"
        "<quorvale>\n"
        "  <export>\n"
        "    <file>\n"
        "      <seperator>|</seperator>\n"
        "    </file>\n"
        "    <clipboard>\n"
        "      <seperator>&#9;</seperator>\n"
        "    </clipboard>\n"
        "  </export>\n"
        "  <data>\n"
        "    <location>\n";
    for (const char* file : {"town.txt", "street.txt", "subscriber.txt"}) {
        xml += std::string("      <") + file + ">" + xmlText((directory / file).string()) + "</" + file + ">\n";
    }
    xml +=
        "    </location>\n"
        "    <codepage>windows-1252</codepage>\n"
        "  </data>\n"
        "  <interface>\n"
        "    <listview>\n";
    for (const quorvale::ResultColumn& column : quorvale::resultColumns) {
        // Element names count from 1 while the index inside counts from 0: cell 0 becomes column1
        // with index 0.
        const std::string element = "column" + std::to_string(column.cell + 1);
        xml += "      <" + element + ">\n";
        xml += "        <name>" + std::string(column.title) + "</name>\n";
        xml += "        <size>" + std::to_string(column.width) + "</size>\n";
        xml += "        <index>" + std::to_string(column.cell) + "</index>\n";
        xml += "      </" + element + ">\n";
    }
    xml +=
        "    </listview>\n"
        "  </interface>\n"
        "</quorvale>\n";
    return xml;
}

// Writes one key=value line per fact. It must run after the subscriber file is complete, since the
// counts and the busiest town are known only then.
std::string factsText(std::uint64_t records, std::uint64_t seed, const Directory& directory, const Facts& facts) {
    std::size_t streets = 0;
    for (const Town& town : directory.towns) {
        streets += town.streets.size();
    }
    std::string text;
    auto line = [&](const char* key, const std::string& value) { text += std::string(key) + "=" + value + "\n"; };
    line("records", std::to_string(records));
    line("seed", std::to_string(seed));
    line("towns", std::to_string(directory.towns.size()));
    line("streets", std::to_string(streets));
    line("rare_surname", facts.rareSurname);
    line("rare_surname_count", std::to_string(facts.rareCount));
    line("common_surname", "Jansen");
    line("common_surname_count", std::to_string(facts.jansenCount));
    line("postal_code", facts.postalCode);
    line("area_code", facts.areaCode);
    line("number", std::to_string(facts.number));
    line("town", std::to_string(facts.town));
    // The street's index within its town, as in the subscriber record, not the id from street.txt.
    line("street", std::to_string(facts.street));
    line("town_alone", std::to_string(facts.busiestTown));
    return text;
}

// ---------------------------------------------------------------------------

[[noreturn]] void usage() {
    // Exits with status 2, which tells a wrong command line apart from the status 1 of a failed
    // run.
    std::fprintf(stderr,
                 "usage: quorvale-sample --records N --out DIR [--seed S] [--busy-town PERCENT]\n"
                 "  N: number of subscriber records, at least 100\n"
                 "  PERCENT: share of the records given to one town (1 to 90), 0 for none\n");
    std::exit(2);
}

std::uint64_t parseNumber(const char* text) {
    // Requires a digit first, because strtoull would skip spaces and accept a sign, turning -1
    // into a huge value. A missing argument arrives here as null and ends in the usage text too.
    if (text == nullptr || *text < '0' || *text > '9') {
        usage();
    }
    char* end = nullptr;
    // strtoull reports overflow through errno but does not clear it on success, so an older error
    // must be removed first. The check of end rejects trailing characters, as in 12x.
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0') {
        usage();
    }
    return value;
}

}  // namespace

int main(int argc, char** argv) {
    std::uint64_t records = 0;
    std::uint64_t seed = 1;
    std::uint64_t busyTownPercent = 0;
    std::filesystem::path out;
    // Every option takes a value: options stand at every second argument.
    for (int i = 1; i < argc; i += 2) {
        const std::string_view option = argv[i];
        // Null when the last option has no value; parseNumber and the test for --out both lead
        // from there to the usage text.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--records") {
            records = parseNumber(value);
        } else if (option == "--seed") {
            seed = parseNumber(value);
        } else if (option == "--busy-town") {
            busyTownPercent = parseNumber(value);
        } else if (option == "--out" && value != nullptr) {
            out = value;
        } else {
            usage();
        }
    }
    // The later steps rely on these limits: 100 records keep the fixed places apart, and the upper
    // bound keeps record serials within ten digits.
    if (records < 100 || records > 0xFFFFFFFFull || out.empty() || busyTownPercent > 90) {
        usage();
    }

    const auto started = std::chrono::steady_clock::now();
    std::error_code error;
    std::filesystem::create_directories(out, error);
    const std::filesystem::path directoryPath = std::filesystem::canonical(out, error);
    // canonical needs an existing path and sets error anew, so this one check also catches a
    // directory that could not be created.
    if (error) {
        fail("cannot create " + out.string() + ": " + error.message());
    }

    Random random(seed);
    // One town per hundred records within limits: 100 records get 300 towns, 50,000 get 500, and
    // from 200,000 on it is 2000.
    Directory directory = makeDirectory(std::clamp<std::size_t>(records / 100, 300, 2000), random);
    writeTownFile(directory, directoryPath / "town.txt");
    writeStreetFile(directory, directoryPath / "street.txt");

    std::uint64_t bytes = 0;
    // Continues with the generator where makeDirectory left it, so a change in how towns or
    // streets are drawn changes the subscribers as well.
    SubscriberWriter subscribers(directory, records, random, static_cast<unsigned>(busyTownPercent));
    const Facts facts = subscribers.write(directoryPath / "subscriber.txt", bytes);

    writeTextFile(directoryPath / "config.xml", configXml(directoryPath));
    writeTextFile(directoryPath / "sample-facts.txt", factsText(records, seed, directory, facts));

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::fprintf(stderr, "quorvale-sample: %llu records, %llu bytes in %s/subscriber.txt, %zu towns, %.2f s\n",
                 static_cast<unsigned long long>(records), static_cast<unsigned long long>(bytes),
                 directoryPath.c_str(), directory.towns.size(), seconds);
    return 0;
}
