#pragma once
// The jsonl format: UTF-8, one JSON object a line, its keys in column order,
// the number as a number; and the JSON escaping of a string that it writes
// with.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/CodePage.h"
#include "export/StructuredRowSink.h"

namespace quorvale {

class JsonLinesSink : public StructuredRowSink {
public:
    JsonLinesSink(std::string& out, const CodePage& codePage, const RowColumns& columns);
    void appendCells(std::span<const std::string_view> cells) override;

private:
    std::string numberKey_;          // "number": when the columns have one, made once, not for every row
    std::vector<std::string> keys_;  // "phone":" and the like, a comma before all but the first
};

// Appends `text` as a JSON string, quotes included. `text` is UTF-8.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace quorvale
