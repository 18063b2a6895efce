#pragma once
// Where the program reads config.xml and, by default, the data files: the
// directory of the running executable.

#include <string>

namespace quorvale {

// The directory of the running executable, without a trailing slash, in the
// file system's own bytes: "" for an executable at the root. `invokedAs`
// (argv[0]) is used only when /proc/self/exe cannot be read.
std::string executableDirectory(const char* invokedAs);

// The directory part of an executable's path: everything before its last "/".
std::string directoryOfPath(const std::string& path);

}  // namespace quorvale
