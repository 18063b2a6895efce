/*
 * Drives the file through a fixed-size window, one block per runPass: read, ask the host, examine,
 * then tell the reader how many bytes are done with. The bytes behind the last complete record
 * stay for the next block. Both constructors lead to the same path through examiner_; the one that
 * takes criteria builds its own examiner, which feeds the sink. open must come first, as it resets
 * the state that passes share. A record too long for the window is skipped, and skipSecondLine_
 * carries an unfinished skip into the next pass.
 */
#include "search/SubscriberScan.h"

#include <algorithm>
#include <cstring>

namespace quorvale {

// Tests every record against one set of criteria, hands every match to the
// sink as a row and counts it.
class SubscriberScan::CriteriaExaminer : public RecordExaminer, private RecordHandler {
public:
    // The sink is asked once whether it wants rows; a later change of its answer has no effect.
    CriteriaExaminer(const SearchCriteria& criteria, const TownTable& towns, RowSink& sink)
        : matcher_(criteria, ScanMethod::automatic), rowBuilder_(towns), sink_(sink), wantsRows_(sink.wantsRows()) {}

    std::size_t examine(const char* text, std::size_t start, std::size_t length, bool atEnd) override {
        return matcher_.examine(text, start, length, atEnd, *this);
    }
    // open calls this, so the count covers the current file only.
    void restart() override {
        matcher_.restart();
        matchCount_ = 0;
    }

    BlockMatcher& matcher() { return matcher_; }
    std::uint64_t matchCount() const { return matchCount_; }

private:
    // The row lives in rowBuilder_ and is overwritten by the next match: a sink that keeps it must
    // copy the texts.
    void matched(const SubscriberRecord& fields) override {
        if (wantsRows_) {
            sink_.appendRow(rowBuilder_.compose(fields));
        }
        ++matchCount_;
    }

    BlockMatcher matcher_;
    ResultRowBuilder rowBuilder_;
    RowSink& sink_;
    bool wantsRows_;
    std::uint64_t matchCount_ = 0;
};

// examiner_ is bound to the object just made, so criteriaExaminer_ must stay declared before it in
// the class.
SubscriberScan::SubscriberScan(const SearchCriteria& criteria, const TownTable& towns, RowSink& sink,
                               std::size_t windowSize)
    : reader_(windowSize),
      criteriaExaminer_(std::make_unique<CriteriaExaminer>(criteria, towns, sink)),
      examiner_(*criteriaExaminer_) {}

// criteriaExaminer_ stays null here, which is how the accessors below tell the two kinds of scan
// apart.
SubscriberScan::SubscriberScan(RecordExaminer& examiner, std::size_t windowSize)
    : reader_(windowSize), examiner_(examiner) {}

// Defined here because unique_ptr needs the complete CriteriaExaminer to delete it.
SubscriberScan::~SubscriberScan() = default;

bool SubscriberScan::open(const std::string& path) {
    const bool opened = reader_.open(path);
    progress_ = ScanProgress{};
    progress_.fileSize = reader_.fileSize();
    skippedRecords_ = 0;
    skipSecondLine_ = false;
    examiner_.restart();
    ended_ = !opened;
    return opened;
}

int SubscriberScan::openError() const { return reader_.openError(); }

int SubscriberScan::readError() const { return reader_.readError(); }

std::uint64_t SubscriberScan::skippedRecords() const { return skippedRecords_; }

std::uint64_t SubscriberScan::matchCount() const {
    return criteriaExaminer_ ? criteriaExaminer_->matchCount() : 0;
}

void SubscriberScan::setMethod(ScanMethod method) {
    if (criteriaExaminer_) {
        criteriaExaminer_->matcher().setMethod(method);
    }
}

ScanMethod SubscriberScan::method() const {
    return criteriaExaminer_ ? criteriaExaminer_->matcher().method() : ScanMethod::recordWalk;
}

void SubscriberScan::end() {
    reader_.close();
    ended_ = true;
}

bool SubscriberScan::runPass(ScanHost& host) {
    if (ended_ || !reader_.hasMore()) {
        end();
        return false;
    }
    const std::size_t delivered = reader_.readBlock();
    progress_.delivered = delivered;
    progress_.totalDelivered += delivered;
    progress_.atEnd = reader_.atEnd();
    // An empty file would divide by zero; its percent stays 0. 1500 of 4000 bytes give 37.5,
    // stored as 37.
    if (progress_.fileSize > 0) {
        const double share = static_cast<double>(progress_.totalDelivered) /
                             static_cast<double>(progress_.fileSize) * 100.0;
        progress_.percent = static_cast<int>(std::min(100.0, share));  // truncated, never above 100
    }
    const HostAnswer answer = host.betweenBlocks(progress_);
    if (answer == HostAnswer::stopNow) {
        end();
        return false;
    }
    examineBlock();
    // The last block ends the scan in its own pass, so the host is not asked again with nothing
    // read.
    if (answer == HostAnswer::stopAfterBlock || !reader_.hasMore()) {
        end();
        return false;
    }
    return true;
}

void SubscriberScan::examineBlock() {
    char* text = reader_.blockText();
    const std::size_t length = reader_.blockLength();
    const bool atEnd = reader_.atEnd();

    std::size_t start = 0;
    if (skipSecondLine_ && length > 0) {
        // A digit starts a new record, so the skipped record had no second line and nothing is
        // dropped.
        if (isDecimalDigit(text[0])) {
            skipSecondLine_ = false;
        } else if (const void* lineFeed = std::memchr(text, '\n', length)) {
            start = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - text) + 1;
            skipSecondLine_ = false;
        } else {
            // The second line goes on behind this block: a full window is
            // dropped by the reader up to the line's end.
            if (!atEnd) {
                reader_.consume(0);
                // After a full window the reader drops the rest of the line itself, so the skip is
                // done. In a shorter block the line is still unfinished, and the next pass must
                // look again.
                skipSecondLine_ = length < reader_.windowSize();
            }
            return;
        }
    }

    // The result counts from the block's beginning, not from `start`, so a skipped second line is
    // consumed along with the records.
    const std::size_t complete = examiner_.examine(text, start, length, atEnd);
    if (atEnd) {
        return;
    }
    // In a block shorter than the window, 0 only means that more bytes are needed, and the consume
    // at the end handles it.
    if (complete == 0 && length == reader_.windowSize()) {
        // One record fills the whole window without its end and the byte
        // behind it in view: it is skipped. The reader drops the window and
        // the rest of the line it ends in; when that line is the record's
        // first, a second line behind it is skipped by the next pass.
        ++skippedRecords_;
        const void* lineFeed = std::memchr(text, '\n', length);
        if (lineFeed == nullptr) {
            reader_.consume(0);
            // The first line is still running; whether a second one follows shows only in the next
            // block.
            skipSecondLine_ = true;
        } else if (static_cast<const char*>(lineFeed) == text + length - 1) {
            // The window ends exactly with the first line, so there is no rest of a line to drop.
            // With a window of 8 and "1234567\n", a next byte "x" is skipped as a second line,
            // while "2" starts a record.
            reader_.consume(length);
            skipSecondLine_ = true;
        } else {
            // The LF lies inside the window, so the line being dropped is the second one and the
            // record ends with it.
            reader_.consume(0);
        }
        return;
    }
    reader_.consume(complete);
}

bool runScan(const std::string& path, const SearchCriteria& criteria, const TownTable& towns, RowSink& sink,
             ScanHost& host, std::size_t windowSize) {
    SubscriberScan scan(criteria, towns, sink, windowSize);
    if (!scan.open(path)) {
        return false;
    }
    // A scan stopped by the host also returns true. The counts and the read error go with the
    // local scan; only the sink and the host see results.
    while (scan.runPass(host)) {
    }
    return true;
}

}  // namespace quorvale
