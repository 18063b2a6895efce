#pragma once
// The tsv format: UTF-8, tab-separated values with a header line; tab, LF, CR
// and backslash in a cell as \t, \n, \r and \\.

#include <string>

#include "base/CodePage.h"
#include "export/DelimitedRowSink.h"

namespace quorvale {

class TsvSink : public DelimitedRowSink {
public:
    TsvSink(std::string& out, const CodePage& codePage, const RowColumns& columns);
};

}  // namespace quorvale
