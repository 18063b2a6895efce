/*
 * Maps row formats to and from their names, picks one by a file name's extension, and makes the
 * sink that writes it. Names and help texts come from one table, extensions from another; each
 * lookup walks its table in order and returns the first match. A lookup that finds nothing returns
 * an empty result rather than a default format.
 */
#include "export/RowFormatTable.h"

#include <array>
#include <cstddef>

#include "base/AsciiCase.h"
#include "export/CsvSink.h"
#include "export/JsonLinesSink.h"
#include "export/SavedLineSink.h"
#include "export/TextRowSink.h"
#include "export/TsvSink.h"
#include "export/XlsxRowSink.h"

namespace quorvale {

namespace {

// The order here is also that of namedRowFormats() and of the name list. The array size must match
// the entries: a larger one would leave a last entry with an empty name, which rowFormatNamed
// would then find for an empty string.
constexpr std::array<NamedRowFormat, 6> namedFormats{{
    {"text", RowFormat::text,
     "the default, on a terminal and in a pipe alike: the saved line in UTF-8, one row a line ended by LF, the "
     "cells joined by the file separator, a line break inside a cell shown as a blank, and no control character "
     "written as it is: C0 controls but tab, DEL and C1 controls (the code page's undefined bytes among them) as "
     "\\xHH, a backslash as \\\\, and the separator's first character inside a cell as \\xHH too, so that a "
     "cell is always one field"},
    {"saved", RowFormat::saved,
     "the line the window's Save search writes, in the data files' code page, CR LF (a pipe received it by "
     "default before text became the default)"},
    {"tsv", RowFormat::tsv, "UTF-8, tab-separated, a header line; \\t \\n \\r \\\\ escaped"},
    {"csv", RowFormat::csv, "UTF-8, RFC 4180, a header line"},
    {"jsonl", RowFormat::jsonl, "UTF-8, one JSON object a line"},
    {"xlsx", RowFormat::xlsx,
     "a workbook, only to a file (--output, or a standard output that is a file): the header bold and frozen "
     "with a filter, every cell a string (never a number, a date or a formula), a further sheet after 1,048,575 "
     "rows"},
}};

// The extensions of the names that choose a format.
struct FormatExtension {
    std::string_view extension;
    RowFormat format;
};
constexpr std::array<FormatExtension, 5> formatExtensions{{
    {".xlsx", RowFormat::xlsx},
    {".csv", RowFormat::csv},
    {".tsv", RowFormat::tsv},
    {".jsonl", RowFormat::jsonl},
    {".ndjson", RowFormat::jsonl},
}};

}  // namespace

// Only the part after the last slash counts. Without a slash, rfind gives npos and adding 1 wraps
// to 0, which keeps the whole path. "out/Rows.CSV" gives csv.
std::optional<RowFormat> rowFormatOfFileName(std::string_view path) {
    const std::string_view name = path.substr(path.rfind('/') + 1);
    for (const FormatExtension& known : formatExtensions) {
        // Strictly longer, so a file named just ".csv" has no format; the test also keeps the
        // subtraction below from wrapping.
        if (name.size() > known.extension.size() &&
            equalIgnoringAsciiCase(name.substr(name.size() - known.extension.size()), known.extension)) {
            return known.format;
        }
    }
    return std::nullopt;
}

std::span<const NamedRowFormat> namedRowFormats() { return namedFormats; }

// Case matters here, unlike in a file's extension: "CSV" names no format.
std::optional<RowFormat> rowFormatNamed(std::string_view name) {
    for (const NamedRowFormat& named : namedFormats) {
        if (named.name == name) {
            return named.format;
        }
    }
    return std::nullopt;
}

std::string_view rowFormatName(RowFormat format) {
    for (const NamedRowFormat& named : namedFormats) {
        if (named.format == format) {
            return named.name;
        }
    }
    return {};
}

std::string rowFormatNameList(std::string_view lastJoin) {
    std::string list;
    for (std::size_t i = 0; i < namedFormats.size(); ++i) {
        // With " or " as lastJoin the list reads "text, saved, tsv, csv, jsonl or xlsx".
        list += i == 0 ? "" : i + 1 == namedFormats.size() ? std::string(lastJoin) : ", ";
        list += namedFormats[i].name;
    }
    return list;
}

// The sink keeps a reference to `out` and mere views of the column names, so both must outlive it.
std::unique_ptr<FormattedRowSink> makeRowSink(RowFormat format, std::string& out, const CodePage& codePage,
                                              std::string_view separator, const RowColumns& columns) {
    switch (format) {
        case RowFormat::saved:
            return std::make_unique<SavedLineSink>(out, separator, columns);
        case RowFormat::text:
            return std::make_unique<TextRowSink>(out, codePage, separator, columns);
        case RowFormat::tsv:
            return std::make_unique<TsvSink>(out, codePage, columns);
        case RowFormat::csv:
            return std::make_unique<CsvSink>(out, codePage, columns);
        case RowFormat::jsonl:
            return std::make_unique<JsonLinesSink>(out, codePage, columns);
        case RowFormat::xlsx:
            return std::make_unique<XlsxRowSink>(out, codePage, columns);
    }
    // Reached only by a value that is none of the enumerators, since each of them returns above.
    return nullptr;
}

std::unique_ptr<FormattedRowSink> makeRowSink(RowFormat format, std::string& out, const CodePage& codePage,
                                              std::string_view separator, bool queryColumn) {
    return makeRowSink(format, out, codePage, separator, queryColumn ? queryRowColumns : resultRowColumns);
}

}  // namespace quorvale
