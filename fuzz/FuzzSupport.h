#pragma once
// What the fuzz targets share: a broken invariant ends the run with a message
// (libFuzzer keeps the input), and a data file that holds the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace quorvale::fuzz {

[[noreturn]] inline void fail(const char* what, std::string_view detail = {}) {
    std::fprintf(stderr, "invariant broken: %s %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// For the target's own references and checks: their branches say nothing
// about the code under test, and left out of the coverage they neither steer
// the fuzzer nor slow it down.
#define QUORVALE_FUZZ_NO_COVERAGE __attribute__((no_sanitize("coverage")))

#define QUORVALE_FUZZ_CHECK(condition, detail)          \
    do {                                                \
        if (!(condition)) {                             \
            ::quorvale::fuzz::fail(#condition, detail); \
        }                                               \
    } while (false)

// A file of this process, rewritten for every input: in memory when
// /dev/shm is there, so that the loaders read a real file at little cost.
class InputFile {
public:
    explicit InputFile(std::string_view name) {
        const char* directory = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        path_ = std::string(directory) + "/quorvale-fuzz-" + std::to_string(::getpid()) + "-" + std::string(name);
    }
    ~InputFile() { ::unlink(path_.c_str()); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& write(std::string_view bytes) const {
        const int descriptor = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (descriptor < 0) {
            fail("cannot create", path_);
        }
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t got = ::write(descriptor, bytes.data() + written, bytes.size() - written);
            if (got <= 0) {
                fail("cannot write", path_);
            }
            written += static_cast<std::size_t>(got);
        }
        ::close(descriptor);
        return path_;
    }

private:
    std::string path_;
};

// Takes the first byte of the input as a small number (1 to `highest`), the
// rest stays the input; an empty input gives 1.
inline std::size_t takeSmallNumber(std::string_view& input, std::size_t highest) {
    if (input.empty()) {
        return 1;
    }
    const auto byte = static_cast<unsigned char>(input.front());
    input.remove_prefix(1);
    return 1 + byte % highest;
}

}  // namespace quorvale::fuzz
