#pragma once
// The blocks of the subscriber file as the scan examines them: the line-block
// reader plus the rule for records too long for the window. A record that
// fills a whole window without its end is skipped, with the rest of its line
// and, when that was its first line, a second line behind it; the blocks
// handed out then begin at the record behind it. The scan's pass is: next(),
// the host's turn, examine text()[start(), length()), consume() with where the
// first incomplete record begins.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "directory/LineBlockReader.h"

namespace quorvale {

class RecordBlocks {
public:
    explicit RecordBlocks(std::size_t windowSize = LineBlockReader::defaultWindowSize,
                          FileAccess access = FileAccess::read);

    // False when the file cannot be opened (openError() says why).
    bool open(const std::string& path);
    // The part [begin, end) of an open regular file, read or mapped as the
    // access says (LineBlockReader::openPart): blocks, atEnd() and the skip
    // rule as if that part were the whole file. False when it cannot be
    // opened so.
    bool openPart(int descriptor, std::uint64_t begin, std::uint64_t end);
    int openError() const { return reader_.openError(); }
    int descriptor() const { return reader_.descriptor(); }
    std::int64_t fileSize() const { return reader_.fileSize(); }
    bool hasMore() const { return reader_.hasMore(); }

    // Reads the next block; returns the bytes delivered.
    std::size_t next();
    const char* text() const { return reader_.blockText(); }
    std::size_t length() const { return reader_.blockLength(); }
    // The file offset of text()[0].
    std::uint64_t textOffset() const { return reader_.blockOffset(); }
    // Where the first record of the block begins: behind the second line of a
    // skipped record, or length() when the whole block belongs to one.
    std::size_t start() const { return start_; }
    // The block is the file's last: its end ends its last record.
    bool atEnd() const { return reader_.atEnd(); }

    // The records before `complete` (at least start()) are done with.
    void consume(std::size_t complete);
    void close() { reader_.close(); }

    std::size_t windowSize() const { return reader_.windowSize(); }
    std::uint64_t skippedRecords() const { return skippedRecords_; }
    int readError() const { return reader_.readError(); }
    bool changed() const { return reader_.changed(); }
    bool bytesLost() const { return reader_.bytesLost(); }
    FileAccess access() const { return reader_.access(); }
    void setReadCall(LineBlockReader::ReadCall call) { reader_.setReadCall(std::move(call)); }

private:
    void restart();

    LineBlockReader reader_;
    std::size_t start_ = 0;
    std::uint64_t skippedRecords_ = 0;
    // The first line of a record was skipped as too long: a line that does not
    // begin with a digit behind it is that record's second line.
    bool skipSecondLine_ = false;
    // This block lies wholly inside such a second line.
    bool insideSecondLine_ = false;
};

}  // namespace quorvale
