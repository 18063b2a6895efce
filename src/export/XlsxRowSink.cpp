/*
 * Appends a row to the buffer as one binary record that needs no separators or escapes.
 */
#include "export/XlsxRowSink.h"

#include <cstddef>
#include <cstdint>

#include "export/XlsxRecords.h"

namespace quorvale {

void XlsxRowSink::appendCells(std::span<const std::string_view> cells) {
    if (hasNumber()) {
        appendLittleEndian(out_, static_cast<std::uint64_t>(std::stoll(number())), xlsxNumberBytes);
    }
    for (const std::string_view cell : cells) {
        const std::size_t lengthAt = out_.size();
        // The length is known once the bytes are converted, so its place is reserved and filled in
        // afterwards: 300 (0x012C) becomes 2C 01.
        out_.append(xlsxLengthBytes, '\0');
        appendCell(cell);
        const std::size_t length = out_.size() - lengthAt - xlsxLengthBytes;
        for (std::size_t i = 0; i < xlsxLengthBytes; ++i) {
            out_[lengthAt + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        }
    }
}

}  // namespace quorvale
