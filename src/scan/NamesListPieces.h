#pragma once
// The entries of a names list (NamesCache.h) and the table of the pieces
// they are written in. A piece is a run of whole entries that a reader
// parses on its own: readers on several threads go straight to theirs. The
// surnames (with the prefix pairs) come first, the first names after them,
// and no piece holds both.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "search/DirectoryNames.h"

namespace quorvale {

// A word of a list, as it is kept: its eight bytes in the machine's order.
inline void putWord(std::string& out, std::uint64_t value) { out.append(reinterpret_cast<const char*>(&value), 8); }

// Entries a piece holds at most unless a writer asks for fewer.
inline constexpr std::size_t entriesAPiece = 8192;

// One part of a list's entries as an encoder makes it: its bytes, in
// chunks of about a megabyte (none copied as the part grows), and where
// each of its pieces begins in them.
struct EncodedPart {
    std::vector<std::string> chunks;
    std::size_t size = 0;  // of the chunks before the last
    std::vector<std::size_t> starts;
    std::size_t entries = 0;
};

// Encodes the names it is given into its surname part and its first-name
// part, kept apart, each cut into pieces of `pieceEntries` entries.
class PieceEncoder : public NameVisitor {
public:
    explicit PieceEncoder(std::size_t pieceEntries = entriesAPiece) : pieceEntries_(pieceEntries) {}

    void records(std::uint64_t count) override { records_ = count; }
    void surname(std::string_view text, std::uint64_t count) override;
    void prefixed(std::string_view prefix, std::string_view surname, std::uint64_t count) override;
    void firstName(std::string_view text, std::uint64_t count) override;

    std::uint64_t recordCount() const { return records_; }
    const EncodedPart& surnames() const { return surnames_; }
    const EncodedPart& firstNames() const { return firstNames_; }

private:
    // Begins an entry of `kind` in `part`, and a piece when the last is
    // full; the chunk the entry goes to.
    std::string& begin(EncodedPart& part, char kind) const;

    std::size_t pieceEntries_;
    std::uint64_t records_ = 0;
    EncodedPart surnames_;
    EncodedPart firstNames_;
};

// Where the pieces of a list begin, as offsets into its entries, and last
// where the entries end; the pieces from `firstNamePiece` on hold first
// names, those before it surnames and prefix pairs.
struct PieceTable {
    std::vector<std::uint64_t> starts;
    std::uint64_t firstNamePiece = 0;
    std::size_t pieces() const { return starts.empty() ? 0 : starts.size() - 1; }
};

// Appends the table, which ends the list before its hash.
void putPieceTable(std::string& out, const PieceTable& table);

// The table of `list`, whose entries begin at `entriesAt` and whose last 8
// bytes are its hash; `entries` is given the entries' bytes. Nothing when
// the table does not fit in the list, when its pieces are out of order or
// do not begin at the entries' start and end where the table begins.
std::optional<PieceTable> pieceTableOf(std::string_view list, std::size_t entriesAt, std::string_view& entries);

// Whether the entry where the table's first first-name piece begins is a
// first name, or the entries end there: a reader that wants no first names
// stops there.
bool firstNamesBeginAt(const PieceTable& table, std::string_view entries);

// Hands the entries of a piece, of first names or of surnames, to
// `visitor`. False unless the piece is whole entries of that kind up to its
// end exactly: a piece that ends in an entry's middle, or holds the other
// kind, is no piece of the list.
bool readPiece(std::string_view piece, bool ofFirstNames, NameVisitor& visitor);

}  // namespace quorvale
