/*
 * Drains the shared buffer between rows; a last writeOut() is needed for rows still below the
 * threshold.
 */
#include "export/WritingRowSink.h"

namespace quorvale {

void WritingRowSink::appendRow(const ResultRow& row) {
    format_.appendRow(row);
    if (buffer_.size() >= threshold_) {
        writeOut();
    }
}

bool WritingRowSink::writeOut() {
    const bool written = output_.write(buffer_);
    buffer_.clear();
    return written;
}

}  // namespace quorvale
