#include "search/BulkMatcher.h"

// A record's first name as the bulk look-ups take it: its words, the runs of
// them and its initials, each with its hash, made once a record.

#include "search/KeyHashing.h"
#include "search/NameText.h"

namespace quorvale {

// Most first names are one word of ASCII, their own run; most others plain
// words, whose runs are views of the field, or of the field folded where it
// has letters of eight bits.
void CriteriaSetIndex::givenNameWords(std::string_view name, const char* readableEnd, Scratch& scratch) const {
    if ((scratch.madeFor & wordsMade) != 0) {
        return;
    }
    scratch.madeFor |= wordsMade;
    scratch.givenNameWords.clear();
    scratch.plainWords = true;
    scratch.wordsFolded = false;
    if (isPlainAscii(name, readableEnd) && !isInitialsWord(name)) {
        if (!name.empty()) {
            scratch.givenNameWords.push_back(name);
        }
        return;
    }
    bool ascii = true;
    scratch.plainWords = plainGivenNameWords(name, scratch.givenNameWords, ascii);
    if (scratch.plainWords && !ascii) {
        letters_.fold(name, scratch.foldedName);
        for (std::string_view& word : scratch.givenNameWords) {
            word = {scratch.foldedName.data() + (word.data() - name.data()), word.size()};
        }
        scratch.wordsFolded = true;
    }
}

void CriteriaSetIndex::givenNameRuns(std::string_view name, const char* readableEnd, Scratch& scratch) const {
    givenNameWords(name, readableEnd, scratch);
    scratch.givenNamesMade = !scratch.plainWords || scratch.wordsFolded;
    if (scratch.plainWords) {
        givenNameRunsOfWords(scratch.givenNameWords, scratch.givenNameRuns);
    } else {
        const std::size_t count = givenNameTexts(name, letters_, scratch.givenNames);
        scratch.givenNameRuns.assign(scratch.givenNames.begin(),
                                     scratch.givenNames.begin() + static_cast<std::ptrdiff_t>(count));
    }
    scratch.givenNameRunHashes.clear();
    for (const std::string_view run : scratch.givenNameRuns) {
        scratch.givenNameRunHashes.push_back(
            keyTextHash(run, true, scratch.givenNamesMade ? run.data() + run.size() : readableEnd));
    }
}

void CriteriaSetIndex::givenNameInitials(std::string_view name, const char* readableEnd, Scratch& scratch) const {
    givenNameWords(name, readableEnd, scratch);
    if (scratch.plainWords) {
        initialsOfWords(scratch.givenNameWords, letters_, scratch.initials);
    } else {
        quorvale::givenNameInitials(name, letters_, scratch.initials);
    }
    scratch.initialHashes.clear();
    for (std::size_t i = 0; i < scratch.initials.size(); ++i) {
        const std::string_view initial = std::string_view(scratch.initials).substr(i, 1);
        scratch.initialHashes.push_back(keyTextHash(initial, true, initial.data() + initial.size()));
    }
}

}  // namespace quorvale
