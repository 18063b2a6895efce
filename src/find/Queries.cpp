#include "find/Queries.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

#include "config/CodePage.h"
#include "directory/TownTable.h"
#include "find/FindSupport.h"
#include "search/BulkMatcher.h"
#include "search/CriteriaSetFile.h"
#include "search/SubscriberScan.h"

namespace quorvale {

namespace {

// Output is handed to the file in pieces of about this size.
constexpr std::size_t outputChunk = 64 * 1024;

// Counts every set met and, unless only counting, writes its rows.
class QueryRowWriter : public RecordExaminer, private BulkHandler {
public:
    QueryRowWriter(const CriteriaSetIndex& index, const TownTable& towns, std::string_view separator,
                   bool countOnly, ExportFile& out)
        : matcher_(index), rowBuilder_(towns), separator_(separator), countOnly_(countOnly), out_(out),
          counts_(index.setCount(), 0) {}

    std::size_t examine(const char* text, std::size_t start, std::size_t length, bool atEnd) override {
        const std::size_t complete = matcher_.examine(text, start, length, atEnd, *this);
        if (buffer_.size() >= outputChunk) {
            flush();
        }
        return complete;
    }

    void flush() {
        out_.write(buffer_);
        buffer_.clear();
    }

    const std::vector<std::uint64_t>& counts() const { return counts_; }

private:
    void matched(const SubscriberRecord& fields, std::uint32_t setNumber) override {
        ++counts_[setNumber - 1];
        if (!countOnly_) {
            appendSavedQueryLine(buffer_, setNumber, rowBuilder_.compose(fields), separator_);
        }
    }

    BulkMatcher matcher_;
    ResultRowBuilder rowBuilder_;
    std::string_view separator_;
    bool countOnly_;
    ExportFile& out_;
    std::string buffer_;
    std::vector<std::uint64_t> counts_;
};

// Reads the set file into `index`; false, with the fault reported, when it
// cannot be read or has a fault.
bool readSets(const std::string& setFile, const CodePage& codePage, CriteriaSetIndex& index) {
    const bool standardInput = setFile == "-";
    const std::string name = standardInput ? "(standard input)" : setFile;
    const int descriptor = standardInput ? STDIN_FILENO : ::open(setFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        printError("cannot open " + name + ": " + describeError(errno));
        return false;
    }
    CriteriaSetParser parser(codePage, [&](const SearchCriteria& set) { index.add(set); });
    const bool read = readCriteriaSets(descriptor, parser);
    if (!standardInput) {
        ::close(descriptor);
    }
    if (!read) {
        printError(name + ":" + std::to_string(parser.fault()->line) + ": " + parser.fault()->message);
    }
    return read;
}

}  // namespace

void appendSavedQueryLine(std::string& out, std::uint32_t setNumber, const ResultRow& row,
                          std::string_view separator) {
    out += std::to_string(setNumber);
    out += separator;
    appendExportLine(out, row.cells, separator, fileLineEnd);
}

int runQueries(const QueriesRun& run, ExportFile& out) {
    const std::optional<CodePage> codePage = CodePage::named(dataCodepageName(run.settings));
    if (!codePage) {
        printError("unknown code page " + std::string(dataCodepageName(run.settings)));
        return queriesError;
    }
    auto index = std::make_unique<CriteriaSetIndex>();
    if (!readSets(run.setFile, *codePage, *index)) {
        return queriesError;
    }
    // The count needs no names, so it does without the town and street files.
    auto towns = std::make_unique<TownTable>();
    const bool tablesRead = run.countOnly || loadTables(run.settings, run.programDirectory, *towns);

    QueryRowWriter writer(*index, *towns, run.separator, run.countOnly, out);
    SubscriberScan scan(writer);
    if (!scan.open(run.subscriberPath)) {
        printError("cannot open " + run.subscriberPath + ": " + describeError(scan.openError()));
        return queriesError;
    }
    BatchHost host(out);
    while (scan.runPass(host)) {
    }
    writer.flush();
    const int readError = scan.readError();

    const std::vector<std::uint64_t>& counts = writer.counts();
    // Counts of part of the file would be wrong: none are printed then.
    if (run.countOnly && readError == 0) {
        std::string lines;
        for (std::size_t set = 0; set < counts.size(); ++set) {
            lines += std::to_string(set + 1) + "\t" + std::to_string(counts[set]) + "\n";
            if (lines.size() >= outputChunk) {
                out.write(lines);
                lines.clear();
            }
        }
        out.write(lines);
    }
    const bool found = std::any_of(counts.begin(), counts.end(), [](std::uint64_t count) { return count != 0; });
    switch (finishOutput(out)) {
        case OutputEnd::failed:
            return queriesError;
        case OutputEnd::readerGone:
            return found ? queriesFound : queriesNoneFound;
        case OutputEnd::written:
            break;
    }
    const bool subscribersRead =
        reportReading(run.subscriberPath, true, 0, readError, scan.skippedRecords(), "record");
    if (!subscribersRead || !tablesRead) {
        return queriesError;
    }
    return found ? queriesFound : queriesNoneFound;
}

}  // namespace quorvale
