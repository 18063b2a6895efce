#pragma once
// Cuts the records of one block by the record boundary rule and finds those
// that meet the criteria, either by walking every record or by searching the
// block for a criterion's bytes first and cutting records only around the hits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "search/NameSearch.h"
#include "search/Needles.h"
#include "search/RareByteSearch.h"
#include "search/RecordBoundary.h"
#include "search/SearchCriteria.h"
#include "search/SubscriberRecord.h"

namespace quorvale {

class RecordVisitor {
public:
    virtual ~RecordVisitor() = default;
    // The record whose text is [start, textEnd) of the block.
    virtual void visit(std::size_t start, std::size_t textEnd) = 0;
};

// Cuts the complete records of text[start, length) one after the other, a
// record beginning at `start`, and hands each to `visitor`. Returns where the
// first incomplete record begins, `length` when there is none. `lineFeeds` is
// scratch space for a bitmap of the block's LFs, kept between calls.
std::size_t walkRecords(const char* text, std::size_t start, std::size_t length, bool atEnd,
                        std::vector<std::uint64_t>& lineFeeds, RecordVisitor& visitor);

enum class ScanMethod {
    automatic,     // chosen from the first block
    literalFirst,  // search for a criterion's bytes first (walks when no criterion has bytes)
    recordWalk,    // cut and test every record
};

class RecordHandler {
public:
    virtual ~RecordHandler() = default;
    // `fields` holds all ten fields of the matching record; for a handler
    // that wants no fields, only those its criteria tested, or none
    // (splitCount 0) when they are all on one field.
    virtual void matched(const SubscriberRecord& fields) = 0;
    // False for a handler that only counts: the fields behind the last one
    // tested are then not split.
    virtual bool wantsFields() const { return true; }
};

class BlockMatcher {
public:
    BlockMatcher(const SearchCriteria& criteria, ScanMethod method);

    // Forgets what was learned from earlier blocks (a new file).
    void restart();
    void setMethod(ScanMethod method) {
        method_ = method;
        restart();
    }

    // Examines the complete records of text[start, length), a record beginning
    // at `start`, and hands each matching one to `handler`, in order. Returns
    // where the first incomplete record begins, `length` when there is none.
    std::size_t examine(const char* text, std::size_t start, std::size_t length, bool atEnd, RecordHandler& handler);

    // What examine does for the blocks seen so far (literalFirst or recordWalk).
    ScanMethod method() const {
        if (!planned_) {
            return method_;
        }
        return literal_ ? ScanMethod::literalFirst : ScanMethod::recordWalk;
    }

private:
    std::size_t walk(const char* text, std::size_t start, std::size_t length, bool atEnd, RecordHandler& handler);
    std::size_t searchLiteral(const char* text, std::size_t start, std::size_t length, bool atEnd,
                              RecordHandler& handler);
    void plan(const char* text, std::size_t start, std::size_t length);

    // Where a picked name stands in text[from, to) by the names' shared bytes, appended to hits_.
    void findNames(const char* text, std::size_t from, std::size_t to, std::size_t length);
    // Where a chosen needle stands in text[from, to), its positions appended to hits_.
    void findNeedle(const Needle& needle, const RareByteFilter& filter, const char* text, std::size_t from,
                    std::size_t to, std::size_t length);

    SearchCriteria criteria_;
    ScanMethod method_;
    // The first field with a criterion; when it lies behind the first two,
    // the walk tests it alone before it cuts a record into fields.
    int probedField_;
    // How many fields a match is split into for a handler that wants none.
    int testedEnd_;
    // Whether the first tested field alone tells a match: no criterion lies on another.
    bool probeDecides_;
    // How far a matching record is cut for this handler: a count needs only
    // the tested fields, none when the first tested field told.
    int splitFor(const RecordHandler& handler) const {
        if (handler.wantsFields()) {
            return subscriberFieldCount;
        }
        return probeDecides_ ? 0 : testedEnd_;
    }
    // Tests one record, by the walk or found by a needle, cut to `splitTo`
    // fields, and hands it on when it matches.
    void test(std::string_view record, bool walking, int splitTo, RecordHandler& handler);
    // Hands on a match that needs no field cut (splitCount 0).
    void handOnUncut(std::string_view record, RecordHandler& handler);
    std::vector<NeedleChoice> choices_;
    // A loose criterion's picked names, searched for instead of the needles;
    // the field they are of, and the criteria but that one, which are all a
    // record whose field is a decisive name is still tested on.
    std::shared_ptr<const NameSearch> nameSearch_;
    int namesField_ = 0;
    // The names' shared bytes, searched for instead of every ";" when they
    // are rare enough to pay (nameFilter_.count of 2 or 3).
    RareByteFilter nameFilter_;
    bool byNameFilter_ = false;
    SearchCriteria othersThanNames_;
    // Tests a record that a needle or a name found, as test() does; a field
    // that is a decisive name (NameSearch::decides) is not tested again.
    void testFound(std::string_view record, int splitTo, RecordHandler& handler);
    // Chosen on the first block: search for the needles through their
    // filters, or walk.
    bool planned_ = false;
    bool literal_ = false;
    NeedleChoice chosen_;
    std::vector<RareByteFilter> filters_;
    std::vector<std::size_t> hits_;
    SubscriberRecord fields_;
    std::array<std::uint16_t, rareByteSpan> candidates_{};
    std::vector<std::uint64_t> lineFeeds_;  // bitmap of the block's LFs, for the walk
};

}  // namespace quorvale
