/*
 * Encodes names into runs of whole entries, writes and checks the table that says where each run
 * begins, and parses a run back into calls on a visitor. An entry is a kind byte, its texts with
 * their lengths before them, and a count. The encoder notes the starts as entries arrive; on
 * reading, the table must be accepted before its offsets are used to cut the entries into pieces
 * for readPiece.
 */
#include "scan/NamesListPieces.h"

#include "search/KeyHashing.h"

namespace quorvale {

namespace {

// The kind of each entry, its first byte.
enum EntryKind : char { surnameEntry = 1, prefixedEntry = 2, firstNameEntry = 3 };

// Seven bits a byte, the lowest first, with the high bit set on every byte but the last: 300
// becomes 0xAC 0x02, and values below 128 take one byte.
void putVarint(std::string& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

void putText(std::string& out, std::string_view text) {
    putVarint(out, text.size());
    out.append(text);
}

// Reads entries from bytes, never past their end.
class EntryReader {
public:
    explicit EntryReader(std::string_view bytes) : bytes_(bytes) {}

    bool varint(std::uint64_t& value) {
        value = 0;
        // Stops after ten bytes, enough for 64 bits, or at the end of the bytes; a number without
        // its closing byte by then is refused.
        for (int shift = 0; shift < 64 && at_ < bytes_.size(); shift += 7) {
            const auto byte = static_cast<unsigned char>(bytes_[at_++]);
            value |= std::uint64_t{byte & 0x7fu} << shift;
            if ((byte & 0x80) == 0) {
                return true;
            }
        }
        return false;
    }
    bool text(std::string_view& value) {
        std::uint64_t size = 0;
        // Compared with the bytes left, not added to the position, so that a huge size cannot wrap
        // around and pass.
        if (!varint(size) || size > bytes_.size() - at_) {
            return false;
        }
        value = bytes_.substr(at_, static_cast<std::size_t>(size));
        at_ += static_cast<std::size_t>(size);
        return true;
    }
    // Does not check for the end: call it only after atEnd() has returned false.
    char kind() { return bytes_[at_++]; }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

}  // namespace

std::string& PieceEncoder::begin(EncodedPart& part, char kind) const {
    constexpr std::size_t chunkSize = std::size_t{1} << 20;
    // A chunk is measured only before an entry begins, so an entry is never split between chunks
    // and may run past the megabyte; the extra reserve leaves room for that.
    if (part.chunks.empty() || part.chunks.back().size() >= chunkSize) {
        part.size += part.chunks.empty() ? 0 : part.chunks.back().size();
        part.chunks.emplace_back().reserve(chunkSize + 4096);
    }
    std::string& chunk = part.chunks.back();
    // Starts count from the part's beginning, across its chunks: with three entries a piece,
    // entries 0, 3 and 6 each add one.
    if (part.entries++ % pieceEntries_ == 0) {
        part.starts.push_back(part.size + chunk.size());
    }
    chunk.push_back(kind);
    return chunk;
}

void PieceEncoder::surname(std::string_view text, std::uint64_t count) {
    std::string& chunk = begin(surnames_, surnameEntry);
    putText(chunk, text);
    putVarint(chunk, count);
}

void PieceEncoder::prefixed(std::string_view prefix, std::string_view surname, std::uint64_t count) {
    std::string& chunk = begin(surnames_, prefixedEntry);
    putText(chunk, prefix);
    putText(chunk, surname);
    putVarint(chunk, count);
}

void PieceEncoder::firstName(std::string_view text, std::uint64_t count) {
    std::string& chunk = begin(firstNames_, firstNameEntry);
    putText(chunk, text);
    putVarint(chunk, count);
}

// The table's words: every start, the first first-name piece, the count of
// pieces; the list's hash follows.
void putPieceTable(std::string& out, const PieceTable& table) {
    for (const std::uint64_t start : table.starts) {
        putWord(out, start);
    }
    putWord(out, table.firstNamePiece);
    putWord(out, table.pieces());
}

std::optional<PieceTable> pieceTableOf(std::string_view list, std::size_t entriesAt, std::string_view& entries) {
    // The hash, the count, the first first-name piece and at least one start.
    constexpr std::size_t fixedWords = 4;
    if (list.size() < entriesAt || list.size() - entriesAt < 8 * fixedWords) {
        return std::nullopt;
    }
    const std::uint64_t pieces = load64(list.data() + list.size() - 16);
    const std::size_t roomForStarts = (list.size() - entriesAt) / 8 - (fixedWords - 1);
    // There is one start more than there are pieces: 48 bytes after `entriesAt` leave room for
    // three starts, so at most two pieces. Checking this first keeps the multiplication below from
    // overflowing.
    if (pieces >= roomForStarts) {
        return std::nullopt;
    }
    const std::size_t tableAt = list.size() - 24 - 8 * (static_cast<std::size_t>(pieces) + 1);
    entries = list.substr(entriesAt, tableAt - entriesAt);
    PieceTable table;
    table.firstNamePiece = load64(list.data() + list.size() - 24);
    table.starts.reserve(static_cast<std::size_t>(pieces) + 1);
    for (std::size_t at = tableAt; at < list.size() - 24; at += 8) {
        const std::uint64_t start = load64(list.data() + at);
        if (start < (table.starts.empty() ? 0 : table.starts.back())) {
            return std::nullopt;
        }
        table.starts.push_back(start);
    }
    // With the order checked above, these ends keep every start within the entries.
    // `firstNamePiece` may equal the count of pieces, which means that there are no first names.
    if (table.starts.front() != 0 || table.starts.back() != entries.size() || table.firstNamePiece > pieces) {
        return std::nullopt;
    }
    return table;
}

bool firstNamesBeginAt(const PieceTable& table, std::string_view entries) {
    // Needs a table that pieceTableOf accepted, for the index to be in range; without first names
    // it finds the last start, the entries' end, and no byte is read.
    const std::uint64_t at = table.starts[table.firstNamePiece];
    return at == entries.size() || entries[at] == firstNameEntry;
}

// Entries reach the visitor as they are parsed, so some may have been handed over before a later
// one returns false. The texts are views into `piece`, not copies.
bool readPiece(std::string_view piece, bool ofFirstNames, NameVisitor& visitor) {
    EntryReader in(piece);
    std::string_view first;
    std::string_view second;
    std::uint64_t count = 0;
    while (!in.atEnd()) {
        switch (in.kind()) {
            case surnameEntry:
                if (ofFirstNames || !in.text(first) || !in.varint(count)) {
                    return false;
                }
                visitor.surname(first, count);
                break;
            case prefixedEntry:
                if (ofFirstNames || !in.text(first) || !in.text(second) || !in.varint(count)) {
                    return false;
                }
                visitor.prefixed(first, second, count);
                break;
            case firstNameEntry:
                if (!ofFirstNames || !in.text(first) || !in.varint(count)) {
                    return false;
                }
                visitor.firstName(first, count);
                break;
            default:
                return false;
        }
    }
    return true;
}

}  // namespace quorvale
