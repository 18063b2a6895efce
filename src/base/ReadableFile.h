#pragma once
// Opening a file for reading the same way wherever the program reads one.

#include <string>
#include <sys/stat.h>

namespace quorvale {

// Opens `path` read-only and fills `status` from fstat. The open does not
// wait for the writer of a FIFO; reads on the descriptor block as usual.
// The caller decides what kinds of file it takes and closes the descriptor.
// Returns -1 with the errno in `error` when the file cannot be opened or
// looked at.
int openForReading(const std::string& path, struct stat& status, int& error);

}  // namespace quorvale
