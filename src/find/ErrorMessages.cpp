/*
 * Writes the program's messages to standard error and turns a wrong command line into an exit
 * status.
 */
#include "find/ErrorMessages.h"

#include <cstdio>
#include <cstring>

#include "find/FindOptions.h"

namespace quorvale {

void printError(std::string_view message) {
    // The view need not end in a null byte, so its length is passed along.
    std::fprintf(stderr, "quorvale-find: %.*s\n", static_cast<int>(message.size()), message.data());
}

int usageError(std::string_view problem) {
    printError(problem);
    std::fputs(std::string(usageLine()).c_str(), stderr);
    std::fputs("Try 'quorvale-find --help' for more.\n", stderr);
    return exitTrouble;
}

std::string describeError(int error) { return std::strerror(error); }

}  // namespace quorvale
