#pragma once
// Strict readers of the output formats, for reading them back in tests: CSV
// as RFC 4180 defines it, tab-separated values with backslash escapes, and
// the saved lines of six cells. Anything the format does not allow makes the
// reader fail.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/CodePage.h"

namespace quorvale::testing {

using Table = std::vector<std::vector<std::string>>;

// RFC 4180: records end in CR LF (the last one too), fields are separated by
// commas, a field either holds no comma, quote, CR or LF, or is enclosed in
// double quotes with every quote inside doubled. Every record has as many
// fields as the first.
inline std::optional<Table> readCsv(std::string_view text) {
    Table table;
    std::size_t position = 0;
    while (position < text.size()) {
        std::vector<std::string> record;
        while (true) {
            std::string field;
            if (position < text.size() && text[position] == '"') {
                ++position;
                while (true) {
                    if (position >= text.size()) {
                        return std::nullopt;  // unclosed quote
                    }
                    const char c = text[position++];
                    if (c != '"') {
                        field += c;
                    } else if (position < text.size() && text[position] == '"') {
                        field += '"';
                        ++position;
                    } else {
                        break;
                    }
                }
            } else {
                while (position < text.size() && text[position] != ',' && text[position] != '\r') {
                    const char c = text[position++];
                    if (c == '"' || c == '\n') {
                        return std::nullopt;  // must have been quoted
                    }
                    field += c;
                }
            }
            record.push_back(std::move(field));
            if (position < text.size() && text[position] == ',') {
                ++position;
                continue;
            }
            if (text.substr(position, 2) != "\r\n") {
                return std::nullopt;  // neither a comma nor the record's end
            }
            position += 2;
            break;
        }
        if (!table.empty() && record.size() != table.front().size()) {
            return std::nullopt;
        }
        table.push_back(std::move(record));
    }
    return table;
}

// Lines end in LF (the last one too), cells are separated by tabs, and inside a
// cell only \t, \n, \r and \\ may follow a backslash.
inline std::optional<Table> readTsv(std::string_view text) {
    Table table;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        std::vector<std::string> record(1);
        for (std::size_t i = position; i < end; ++i) {
            const char c = text[i];
            if (c == '\t') {
                record.emplace_back();
            } else if (c == '\r') {
                return std::nullopt;
            } else if (c != '\\') {
                record.back() += c;
            } else if (i + 1 < end) {
                const char escaped = text[++i];
                if (escaped == 't') {
                    record.back() += '\t';
                } else if (escaped == 'n') {
                    record.back() += '\n';
                } else if (escaped == 'r') {
                    record.back() += '\r';
                } else if (escaped == '\\') {
                    record.back() += '\\';
                } else {
                    return std::nullopt;
                }
            } else {
                return std::nullopt;
            }
        }
        if (!table.empty() && record.size() != table.front().size()) {
            return std::nullopt;
        }
        table.push_back(std::move(record));
        position = end + 1;
    }
    return table;
}

// Saved lines of six cells joined by `separator`, a byte that no cell holds.
// A phone cell holds no line break, so the CR LF that ends a row is the last
// one before the next row's phone.
inline std::optional<Table> readSavedRows(std::string_view out, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = out.find(separator, start);
        pieces.emplace_back(out.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    Table rows(1);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::string& piece = pieces[i];
        if (rows.back().size() == 5) {
            const std::size_t lineEnd = piece.rfind("\r\n");
            if (lineEnd == std::string::npos) {
                return std::nullopt;  // a row without its line end
            }
            rows.back().push_back(piece.substr(0, lineEnd));
            if (lineEnd + 2 == piece.size()) {
                break;
            }
            rows.emplace_back();
            piece.erase(0, lineEnd + 2);
        }
        rows.back().push_back(piece);
    }
    return rows;
}

// Every cell of `saved` decoded from `codePage` to UTF-8.
inline Table decodedRows(const Table& saved, const CodePage& codePage) {
    Table decoded;
    for (const std::vector<std::string>& row : saved) {
        std::vector<std::string> cells;
        for (const std::string& cell : row) {
            cells.push_back(codePage.toUtf8(cell));
        }
        decoded.push_back(cells);
    }
    return decoded;
}

}  // namespace quorvale::testing
