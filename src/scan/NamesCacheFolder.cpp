/*
 * Picks the cache folder from the environment, names a subscriber file's list after a hash of its
 * resolved path, and makes the folder's missing levels. The functions share no state: the folder
 * the first returns is what the other two take.
 */
#include "scan/NamesCacheFolder.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <sys/stat.h>

#include "scan/FileIdentity.h"

namespace quorvale {

std::optional<std::string> namesCacheFolder() {
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    if (cacheHome != nullptr && cacheHome[0] == '/') {
        return std::string(cacheHome) + "/quorvale";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.cache/quorvale";
    }
    return std::nullopt;
}

std::string namesCachePath(const std::string& folder, const std::string& path) {
    char resolved[PATH_MAX];
    // Relative spellings and symbolic links of one file resolve to one name; a path that does not
    // resolve is hashed as given.
    const std::string absolute = ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
    static constexpr char digits[] = "0123456789abcdef";
    std::string name = "names-";
    StreamHash hashed;
    hashed.add(absolute);
    const std::uint64_t hash = hashed.value();
    for (int shift = 60; shift >= 0; shift -= 4) {
        name.push_back(digits[(hash >> shift) & 15]);
    }
    return folder + "/" + name;
}

bool makeCacheFolders(const std::string& folder) {
    // Searching from 1 passes over the leading slash: "/a/b" makes "/a", then "/a/b" when no slash
    // is left.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == std::string::npos) {
            return true;
        }
    }
}

}  // namespace quorvale
