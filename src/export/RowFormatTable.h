#pragma once
// The ways the batch front end writes result rows, and the names --format
// takes for them: the saved-search line in the data code page
// (export/SavedLineSink.h), the text lines for a terminal or a program that
// reads lines (export/TextRowSink.h), three structured formats in UTF-8
// (tab-separated values, CSV as RFC 4180 has it, one JSON object a line:
// export/TsvSink.h, export/CsvSink.h, export/JsonLinesSink.h) and the records
// of a workbook (export/XlsxRowSink.h). makeRowSink makes the sink of a
// format; the same sinks write the listings of towns and streets, with
// columns of their own (export/RowColumns.h).

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/CodePage.h"
#include "export/FormattedRowSink.h"
#include "export/RowColumns.h"

namespace quorvale {

enum class RowFormat {
    saved,  // the Save search line: cells joined by the file separator, CR LF
    text,   // that line in UTF-8 for reading, LF, no control character raw
    tsv,
    csv,
    jsonl,
    xlsx,  // a workbook: only to a file
};

// A format as --format and --help name it: one entry per format, in the
// order --help gives them.
struct NamedRowFormat {
    std::string_view name;
    RowFormat format;
    std::string_view help;  // what it writes, for --help
};
std::span<const NamedRowFormat> namedRowFormats();

// The format --format NAME names.
std::optional<RowFormat> rowFormatNamed(std::string_view name);
// The name --format takes for `format`.
std::string_view rowFormatName(RowFormat format);
// The format a file's name says by its extension (in either case): .xlsx,
// .csv, .tsv, .jsonl or .ndjson; none for any other name.
std::optional<RowFormat> rowFormatOfFileName(std::string_view path);

// The names, in the order --help gives them: "text, saved, ... or xlsx".
std::string rowFormatNameList(std::string_view lastJoin);

// The sink of `format` over `out`. `separator` is the file separator in the
// data code page (used by the saved and text lines).
std::unique_ptr<FormattedRowSink> makeRowSink(RowFormat format, std::string& out, const CodePage& codePage,
                                              std::string_view separator, const RowColumns& columns);
// The same for result rows; `queryColumn` adds the query as their number.
std::unique_ptr<FormattedRowSink> makeRowSink(RowFormat format, std::string& out, const CodePage& codePage,
                                              std::string_view separator, bool queryColumn = false);

}  // namespace quorvale
