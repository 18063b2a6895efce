#include "scan/SearchNames.h"

#include <algorithm>

#include <unistd.h>

#include "scan/NameIndex.h"
#include "search/Needles.h"

namespace quorvale {

namespace {

// Found records cost about what a walk's record does several times over:
// picked names carried by more than one record in this many are walked.
// A small file is quick either way, and searched for its names whatever their share.
constexpr std::uint64_t mostPickedShare = 8;
constexpr std::uint64_t fewestRecordsShared = 1024;
// The names searched for at once stay selective while their first bytes are
// few: past this many, most ";" of a file pass the byte test and are looked
// up (measured: 20,000 names ending in "sen" took 5 times the walk).
constexpr std::size_t mostSearchedNames = 1024;
// A criterion with three bytes or more of its own to search for (a
// pattern's literal, a first name's word) is as quick as the exact search
// with them (measured on 10 M records: --surname-like '*sen' 0.05 s, the
// list read and its names picked alone 0.05 s): the list is not read for it.
constexpr std::size_t fewestOwnBytes = 3;

bool hasOwnBytes(const LooseCriterion& loose, const LetterCase& letters) {
    SearchCriteria alone;
    alone.letters = letters;
    alone.addLoose(loose);
    const std::vector<NeedleChoice> needles = needlesOf(alone);
    return std::any_of(needles.begin(), needles.end(), [](const NeedleChoice& choice) {
        return std::all_of(choice.begin(), choice.end(),
                           [](const Needle& needle) { return needle.bytes.size() >= fewestOwnBytes; });
    });
}

}  // namespace

SearchNames::SearchNames(const std::string& subscriberPath, unsigned threads, bool useCache, std::size_t windowSize)
    : subscriberPath_(subscriberPath), threads_(std::max(threads, 1u)), windowSize_(windowSize) {
    if (useCache) {
        cacheFolder_ = namesCacheFolder();
        if (cacheFolder_) {
            cachePath_ = namesCachePath(*cacheFolder_, subscriberPath);
        }
    }
}

namespace {

// Hands each name of the list to every picker.
class Pickers : public NameVisitor {
public:
    void records(std::uint64_t count) override { records_ = count; }
    void surname(std::string_view text, std::uint64_t count) override {
        for (NamePicker& picker : pickers) {
            picker.surname(text, count);
        }
    }
    void prefixed(std::string_view prefix, std::string_view surname, std::uint64_t count) override {
        for (NamePicker& picker : pickers) {
            picker.prefixed(prefix, surname, count);
        }
    }
    void firstName(std::string_view text, std::uint64_t count) override {
        for (NamePicker& picker : pickers) {
            picker.firstName(text, count);
        }
    }
    bool wantsFirstNames() const override {
        return std::any_of(pickers.begin(), pickers.end(),
                           [](const NamePicker& picker) { return picker.forFirstNames(); });
    }
    bool wantsSurnames() const override {
        return std::any_of(pickers.begin(), pickers.end(),
                           [](const NamePicker& picker) { return !picker.forFirstNames(); });
    }
    std::uint64_t recordCount() const { return records_; }

    std::vector<NamePicker> pickers;

private:
    std::uint64_t records_ = 0;
};

}  // namespace

SearchNames::~SearchNames() { finish(); }

void SearchNames::prepare(SearchCriteria& criteria, NamesCounting counting) {
    if (!cachePath_ || std::none_of(criteria.loose.begin(), criteria.loose.end(), pickedFromNames)) {
        return;
    }
    std::vector<LooseCriterion*> picking;
    for (LooseCriterion& loose : criteria.loose) {
        if (pickedFromNames(loose) && !hasOwnBytes(loose, criteria.letters)) {
            picking.push_back(&loose);
        }
    }
    identity_ = picking.empty() ? std::nullopt : identityOf(subscriberPath_);
    if (!identity_) {
        // None to pick: each has bytes of its own, searched for, so the scan
        // does not walk and would gain nothing from the names.
        return;
    }
    // The names are tested on the search's threads, a share each.
    std::vector<Pickers> shares;
    std::vector<NameVisitor*> visitors;
    const auto makePickers = [&] {
        shares.clear();
        shares.resize(threads_);
        visitors.clear();
        for (Pickers& share : shares) {
            for (LooseCriterion* const loose : picking) {
                share.pickers.emplace_back(*loose, criteria.letters);
            }
            visitors.push_back(&share);
        }
    };
    makePickers();
    NameParts held = 0;
    if (!readNamesCache(*cachePath_, *identity_, windowSize_, visitors, &held)) {
        // The parts this search wants, and those a list that lacks them held.
        const NameParts parts = partsWanted(shares.front()) | held;
        if (counting == NamesCounting::listOnly || !countNames(parts)) {
            return;
        }
        makePickers();  // what they took of a bad list dropped
        collector_->visit(visitors);
    }
    Pickers& pickers = shares.front();
    for (std::size_t share = 1; share < shares.size(); ++share) {
        for (std::size_t i = 0; i < picking.size(); ++i) {
            pickers.pickers[i].merge(shares[share].pickers[i]);
        }
    }
    // The first criterion whose names are few enough; the others are tested on what it finds.
    for (std::size_t i = 0; i < picking.size(); ++i) {
        const NamePicker& picker = pickers.pickers[i];
        if (picker.pickedRecords() <= std::max(pickers.recordCount() / mostPickedShare, fewestRecordsShared)) {
            if (const std::optional<PickedNames> picked = picker.picked();
                picked && picked->texts.size() <= mostSearchedNames) {
                picking[i]->names = std::make_shared<const NameSearch>(picked->texts, picked->decisive);
                return;
            }
        }
    }
}

bool SearchNames::countNames(NameParts parts) {
    finish();  // a list of an earlier count, still being written from collector_
    // A folder that cannot keep the list would make every run count: it walks.
    if (!makeCacheFolders(*cacheFolder_) || ::access(cacheFolder_->c_str(), W_OK) != 0) {
        return false;
    }
    collector_ = std::make_unique<NameCollector>(parts);
    ParallelScanOptions options;
    options.threads = threads_;
    options.windowSize = windowSize_;
    options.stop = &stopCounting_;
    options.pause = countPause_;
    countResult_ = collectFileNames(subscriberPath_, options, *collector_);
    const bool whole = countResult_->opened && countResult_->readError == 0 && !countResult_->changed &&
                       !countResult_->stopped && identityOf(subscriberPath_) == identity_;
    if (!whole) {
        collector_.reset();
        return false;
    }
    // Counted from the whole, unchanged file: written however the search ends.
    // A folder that cannot be written costs the next search its speed, nothing more.
    writing_ = std::thread([this] { writeNamesCache(*cachePath_, *identity_, windowSize_, *collector_, threads_); });
    return true;
}

void SearchNames::prepare(CriteriaSetIndex& index) {
    if (!cachePath_ || !index.coder()) {
        return;
    }
    const std::optional<FileIdentity> identity = identityOf(subscriberPath_);
    SoundPicker picker(*index.coder(), index.soundCodes());
    if (identity && readNamesCache(*cachePath_, *identity, windowSize_, picker)) {
        index.takeSoundingSurnames(std::make_shared<const NameSearch>(picker.picked()));
    }
}

void SearchNames::stopCounting() { stopCounting_.store(true); }

void SearchNames::finish() {
    if (writing_.joinable()) {
        writing_.join();
    }
}

}  // namespace quorvale
