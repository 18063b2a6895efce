/*
 * Configures the delimited base for tabs; escaping backslash too keeps a cell's literal \t apart
 * from an escaped tab.
 */
#include "export/TsvSink.h"

namespace quorvale {

TsvSink::TsvSink(std::string& out, const CodePage& codePage, const RowColumns& columns)
    : DelimitedRowSink(out, codePage, columns, '\t', structuredLineEnd) {
    escapeCharacter(u'\t', "\\t");
    escapeCharacter(u'\n', "\\n");
    escapeCharacter(u'\r', "\\r");
    escapeCharacter(u'\\', "\\\\");
}

}  // namespace quorvale
