#pragma once
// What became of reading a data file, said on standard error.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorvale {

// False, with the reason, when the file could not be opened or read to its
// end. Lines or records too long for the window are lost to the search, so
// they are reported too, but the rest of the file was read. `skippedWhat` is
// singular: "line" or "record".
bool reportReading(const std::string& path, bool opened, int openError, int readError, std::uint64_t skipped,
                   std::string_view skippedWhat);

// The subscriber file changed while it was searched.
void reportChanged(const std::string& path);

}  // namespace quorvale
