#pragma once

#include <string>

namespace quorvale {

// The directory of the running executable, without a trailing slash, in the
// file system's own bytes: "" for an executable at the root.
std::string executableDirectory();

// The directory part of an executable's path: everything before its last "/".
std::string directoryOfPath(const std::string& path);

}  // namespace quorvale
