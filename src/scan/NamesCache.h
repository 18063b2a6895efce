#pragma once
// A subscriber file's names (search/DirectoryNames.h) kept beside it in the
// user's cache folder, $XDG_CACHE_HOME/quorvale (else ~/.cache/quorvale), one
// file per subscriber file. The list holds names only: surnames, prefixes and
// first names with their record counts, no numbers and no addresses. It is
// keyed by the file's identity: its device, inode, size, modification time
// and a hash of its first and last 64 KB, so that a changed file is never
// answered from an old list. A list is written beside its place and renamed
// into it, so that a reader sees a whole list or none; one that is
// unreadable, cut short, changed or of another version is not used. A list
// holds the parts of the names (NameParts) that the scan which wrote it
// counted, in pieces that readers on several threads read side by side
// (NamesListPieces.h).

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "scan/FileIdentity.h"
#include "scan/NamesCacheFolder.h"
#include "scan/NamesListPieces.h"
#include "search/DirectoryNames.h"

namespace quorvale {

// The version of the list's format; a list of another is not read.
inline constexpr std::uint32_t namesCacheVersion = 3;

// Hands the names of the list kept at `cachePath` to `visitor` and returns
// true when the list is whole, of this version, of a file with `identity`
// and made with a window of at least `windowSize` (the records a smaller
// window leaves out are not in it), and holds every part the visitor wants
// (partsWanted). What the visitor took of a list that proves bad on the way
// is to be dropped: false says so. `held` is given the parts of a list that
// is good but lacks some (none otherwise), for the list that replaces it to
// keep them. The list is read through a window of a megabyte at a time,
// whatever its size. A visitor that wants no first names is given none, and
// the first names are then not read.
bool readNamesCache(const std::string& cachePath, const FileIdentity& identity, std::uint64_t windowSize,
                    NameVisitor& visitor, NameParts* held = nullptr);
// The same with the names shared out among several visitors, each on a
// thread of its own, every name to one of them: each visitor reads its
// pieces of the list, where the list's table of pieces says they are. The
// list is then mapped whole while they read, and the first names are read
// when any of them wants them.
bool readNamesCache(const std::string& cachePath, const FileIdentity& identity, std::uint64_t windowSize,
                    std::span<NameVisitor* const> visitors, NameParts* held = nullptr);

// Writes the names, the parts `names` counted, to `cachePath` (its folder
// made when missing): encoded on `threads` threads, each a share of the
// names in pieces of its own, into a file of its own beside the place, then
// renamed into it. The tests call `beforeRename` between the two, write
// lists of other versions, of smaller pieces, and with a table of pieces
// changed after the encoding. False when it could not be written.
struct NamesCacheWriting {
    std::function<void()> beforeRename;
    std::uint32_t version = namesCacheVersion;
    std::size_t entriesAPiece = quorvale::entriesAPiece;
    std::function<void(PieceTable&)> changePieces;
};
bool writeNamesCache(const std::string& cachePath, const FileIdentity& identity, std::uint64_t windowSize,
                     const NameCollector& names, unsigned threads = 1, const NamesCacheWriting& writing = {});

}  // namespace quorvale
