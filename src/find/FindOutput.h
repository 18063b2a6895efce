#pragma once
// Where quorvale-find writes: standard output, or with --output FILE a
// temporary file beside FILE that is renamed over it once the run has
// succeeded (export/OutputFile.h), so that a failed run leaves FILE as it
// was. FILE is refused when it is one of the files the run reads (the data
// files, the settings file, the queries file), compared by device and inode.
// The xlsx format goes only to a file: FILE, or a standard output that is a
// regular file (the workbook is made in a temporary file, then copied into
// it); never to a terminal or a pipe.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/ExportLine.h"
#include "export/FormattedOutput.h"
#include "export/OutputFile.h"
#include "export/RowFormatTable.h"
#include "export/XlsxBook.h"
#include "find/FindOptions.h"
#include "find/TestAids.h"

namespace quorvale {

// A file the run reads, by what it is ("the subscriber file") and its path.
struct ReadFile {
    std::string what;
    std::string path;
};

class FindOutput {
public:
    enum class Opened { yes, usageFault, failed };

    // A workbook's sheets hold all a sheet holds, unless the test aids ask
    // for fewer rows.
    explicit FindOutput(const TestAids& testAids)
        : rowsPerSheet_(testAids.sheetRows.value_or(XlsxBook::sheetRowLimit)) {}

    // Opens the output the options ask for, in `format` with `columns`. A
    // usage fault and a failure are reported (the fault's hint is the
    // caller's).
    Opened open(const FindOptions& options, RowFormat format, const RowColumns& columns,
                const std::vector<ReadFile>& readFiles, std::string& fault);
    FormattedOutput& stream() { return book_ ? static_cast<FormattedOutput&>(*book_) : file_; }
    // The run's exit status once its output is finished (closed): the output
    // kept when the run succeeded (0 or 1), dropped after a failure (2).
    int finish(int status);

private:
    ExportFile file_;
    OutputFile target_;
    std::unique_ptr<XlsxBook> book_;
    std::uint32_t rowsPerSheet_;
    bool toTarget_ = false;
    std::string outputName_;   // FILE, or "standard output"
    std::string scratchPath_;  // the workbook for a standard output that is a file
};

}  // namespace quorvale
