// Linked into every GUI test: before main, the cache folder the searches keep
// the directory's names in (XDG_CACHE_HOME) is one of the test's own, made in
// the temporary folder and removed at exit, so that no test reads or writes
// the user's cache, nor one that another test left.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class OwnCacheFolder {
public:
    OwnCacheFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorvale-gui-cache.XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder_ = pattern;
        }
        // Without a folder of its own, one that cannot be made: the searches then keep no list.
        ::setenv("XDG_CACHE_HOME", folder_.empty() ? "/dev/null" : folder_.c_str(), 1);
    }
    ~OwnCacheFolder() {
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    OwnCacheFolder(const OwnCacheFolder&) = delete;
    OwnCacheFolder& operator=(const OwnCacheFolder&) = delete;

private:
    std::string folder_;
};

const OwnCacheFolder ownCacheFolder;

}  // namespace
