#pragma once
// The records in which the xlsx format's rows reach the workbook, as any
// format's bytes (so that a scan on threads hands them on in file order):
// the number, when the columns have one, in 8 bytes, then for each cell its
// UTF-8 text, cut as the exports cut it, after its length in 2 bytes; every
// number little-endian. XlsxRowSink writes them, XlsxBook reads them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvale {

inline constexpr std::size_t xlsxNumberBytes = 8;
inline constexpr std::size_t xlsxLengthBytes = 2;

inline void appendLittleEndian(std::string& out, std::uint64_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

inline std::uint64_t readLittleEndian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    }
    return value;
}

}  // namespace quorvale
