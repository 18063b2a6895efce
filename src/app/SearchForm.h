#pragma once
// The search form read into the criteria of a search, as quorvale-find takes
// its options: every criterion control's text by its row (the control knows
// it: MainWindow::criterionControls), the slot rows put into their slots by
// collectCriteria, the loose rows made by makeLooseCriterion
// (search/CriterionTable.h), so that the window compares as quorvale-find does.

#include <optional>
#include <string>

#include <QString>

#include "search/SearchCriteria.h"

namespace quorvale {

class DataText;
class MainWindow;

// Fills the empty `criteria` from the form; nothing when a search may start,
// otherwise the message to show, with `criteria` left empty: a form with
// nothing to search for, a character the data code page lacks, a value that
// cannot be searched for as its match asks (a pattern ending in a lone "\",
// a name without a letter to compare the sound of). A phone number typed
// whole is split first. `countryCode`: the directory's; empty: none.
std::optional<QString> readSearchForm(MainWindow& window, const DataText& dataText, const std::string& countryCode,
                                      SearchCriteria& criteria);

// The criteria the form holds, as a printed list names its search:
// "Surname: Smith; Town: zeta", each filled control by its label, the
// surname with its match when that is not "exactly".
QString formCriteriaText(const MainWindow& window);

}  // namespace quorvale
