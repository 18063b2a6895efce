/*
 * Loads the town file and then, if asked, the street file into one set of tables, and reports on
 * each reading as it ends. The towns come first because loading the streets takes the town table.
 */
#include "find/TownStreetTables.h"

#include "directory/LineBlockReader.h"
#include "find/ReadingReport.h"

namespace quorvale {

bool loadTables(const AppSettings& settings, const std::string& dataDirectory, bool withStreets, Tables& tables) {
    const std::string townPath = townFilePath(settings, dataDirectory);
    LineBlockReader townReader;
    const bool townsOpened = loadTowns(townReader, townPath, *tables.towns, tables.offers);
    const bool townsRead = reportReading(townPath, townsOpened, townReader.openError(), townReader.readError(),
                                         townReader.skippedLines(), "line");
    if (!withStreets) {
        return townsRead;
    }
    StreetPicker streetPicker;
    const std::string streetPath = streetFilePath(settings, dataDirectory);
    LineBlockReader streetReader;
    const bool streetsOpened = loadStreets(streetReader, streetPath, *tables.towns, streetPicker);
    const bool streetsRead = reportReading(streetPath, streetsOpened, streetReader.openError(),
                                           streetReader.readError(), streetReader.skippedLines(), "line");
    // A town file that failed does not keep the streets from being read and reported; the two
    // results are joined only here.
    return townsRead && streetsRead;
}

}  // namespace quorvale
