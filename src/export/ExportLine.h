#pragma once
// The delimited line of one result row, as both exports and the batch front
// end write it: the cells in their order (ResultCell) joined by a separator.

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/ResultCells.h"
#include "export/FormattedOutput.h"

namespace quorvale {

inline constexpr std::string_view fileLineEnd = "\r\n";
inline constexpr std::string_view clipboardLineEnd = "\n";

// The most an export writes of one cell, as the list reads a cell back.
inline constexpr std::size_t exportCellLimit = 255;

// A cell as the exports write it: its first 255 bytes.
constexpr std::string_view exportCell(std::string_view cell) { return cell.substr(0, exportCellLimit); }

void appendExportLine(std::string& out, const CellTexts& cells, std::string_view separator, std::string_view lineEnd);

// A delimited file being written, with every failure kept: open, write and
// close each report it, and error() tells the errno.
class ExportFile : public FormattedOutput {
public:
    ExportFile() = default;
    ~ExportFile() override;
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Creates the file, or empties it when it exists (without a question).
    bool open(const std::string& path);
    // Whether open() created the file rather than emptying one that was there.
    bool createdFile() const { return created_; }
    // Writes to an already open descriptor (standard output), which stays
    // the caller's: close() flushes but does not close it.
    void adopt(int descriptor);
    bool writeLine(const CellTexts& cells, std::string_view separator);
    bool write(std::string_view bytes) override;
    // Flushes and closes; false when any write or the close failed.
    bool close() override;
    int error() const override { return error_; }

private:
    bool flush();
    bool writeAll(std::string_view bytes);

    int descriptor_ = -1;
    bool owned_ = false;
    bool created_ = false;
    int error_ = 0;
    std::string buffer_;
};

}  // namespace quorvale
