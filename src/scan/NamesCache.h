#pragma once
// A subscriber file's names (search/DirectoryNames.h) kept beside it in the
// user's cache folder, $XDG_CACHE_HOME/quorvale (else ~/.cache/quorvale), one
// file per subscriber file. The list holds names only: surnames, prefixes and
// first names with their record counts, no numbers and no addresses. It is
// keyed by the file's identity: its device, inode, size, modification time
// and a hash of its first and last 64 KB, so that a changed file is never
// answered from an old list. A list is written beside its place and renamed
// into it, so that a reader sees a whole list or none; one that is
// unreadable, cut short, changed or of another version is not used.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "scan/FileIdentity.h"
#include "search/DirectoryNames.h"

namespace quorvale {

// The folder of the lists: $XDG_CACHE_HOME/quorvale when that is an absolute
// path, else $HOME/.cache/quorvale; nothing without either.
std::optional<std::string> namesCacheFolder();

// Where the list of the subscriber file at `path` is kept in `folder`.
std::string namesCachePath(const std::string& folder, const std::string& path);

// The version of the list's format; a list of another is not read.
inline constexpr std::uint32_t namesCacheVersion = 1;

// Hands the names of the list kept at `cachePath` to `visitor` and returns
// true when the list is whole, of this version, of a file with `identity`
// and made with a window of at least `windowSize` (the records a smaller
// window leaves out are not in it). What the visitor took of a list that
// proves bad on the way is to be dropped: false says so. The list is read
// through a window of a megabyte at a time, whatever its size.
// With several visitors the names are shared out among them, each on a
// thread of its own, every name to one of them.
bool readNamesCache(const std::string& cachePath, const FileIdentity& identity, std::uint64_t windowSize,
                    std::span<NameVisitor* const> visitors);
inline bool readNamesCache(const std::string& cachePath, const FileIdentity& identity, std::uint64_t windowSize,
                           NameVisitor& visitor) {
    NameVisitor* const visitors[] = {&visitor};
    return readNamesCache(cachePath, identity, windowSize, visitors);
}

// Writes the names to `cachePath` (its folder made when missing): into a
// file of its own beside it, then renamed into place. The tests call
// `beforeRename` between the two and write lists of other versions. False
// when it could not be written.
struct NamesCacheWriting {
    std::function<void()> beforeRename;
    std::uint32_t version = namesCacheVersion;
};
bool writeNamesCache(const std::string& cachePath, const FileIdentity& identity, std::uint64_t windowSize,
                     const NameCollector& names, const NamesCacheWriting& writing = {});

}  // namespace quorvale
