#pragma once
// Where the lists of a subscriber file's names (scan/NamesCache.h) are kept.

#include <optional>
#include <string>

namespace quorvale {

// The folder of the lists: $XDG_CACHE_HOME/quorvale when that is an absolute
// path, else $HOME/.cache/quorvale; nothing without either.
std::optional<std::string> namesCacheFolder();

// Where the list of the subscriber file at `path` is kept in `folder`.
std::string namesCachePath(const std::string& folder, const std::string& path);

// Every folder of the path made, as mkdir -p does; false when one cannot be.
bool makeCacheFolders(const std::string& folder);

}  // namespace quorvale
