#pragma once
// quorvale-find's messages on standard error.

#include <string>
#include <string_view>

namespace quorvale {

// "quorvale-find: " and the message, on standard error.
void printError(std::string_view message);

// A fault of the command line: the message, the usage and the hint to --help
// on standard error; the exit status for it.
int usageError(std::string_view problem);

std::string describeError(int error);

}  // namespace quorvale
