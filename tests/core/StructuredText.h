#pragma once
// Strict readers of the structured output formats, for reading them back in
// tests: CSV as RFC 4180 defines it and tab-separated values with backslash
// escapes. Anything the format does not allow makes the reader fail.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace quorvale::testing
