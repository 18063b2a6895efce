#pragma once
// Where the bytes of a row format go: a file or standard output
// (ExportFile), or the workbook that turns the xlsx format's records into
// sheets (XlsxBook). Every failure is kept: once write() has failed, nothing
// more is written, and close() and error() tell it.

#include <cstring>
#include <string>
#include <string_view>

namespace quorvale {

class FormattedOutput {
public:
    virtual ~FormattedOutput() = default;
    virtual bool write(std::string_view bytes) = 0;
    // Writes what is held back and ends the output; false when anything failed.
    virtual bool close() = 0;
    // The errno of the first failure, 0 while there is none.
    virtual int error() const = 0;
    // The first failure in words.
    virtual std::string errorText() const { return std::strerror(error()); }
};

}  // namespace quorvale
