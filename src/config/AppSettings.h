#pragma once
// The program's settings, read once from config.xml and read-only afterwards.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/ResultCells.h"

namespace quorvale {

// Limits in characters. Texts are held as UTF-8; a text longer than its
// limit keeps its first `limit` characters and never splits one.
inline constexpr std::size_t separatorLimit = 3;
inline constexpr std::size_t pathLimit = 255;
inline constexpr std::size_t columnNameLimit = 255;
inline constexpr std::size_t columnNumberLimit = 5;
inline constexpr std::size_t codepageLimit = 255;
inline constexpr std::size_t countryCodeLimit = 255;

inline constexpr std::string_view defaultDataCodepage = "windows-1252";

struct ColumnSettings {
    std::string name;   // column title
    std::string size;   // width in pixels, decimal text
    std::string index;  // entry of the column-order array, decimal text
};

struct AppSettings {
    std::string fileSeparator;
    std::string clipboardSeparator;
    std::string townFile;
    std::string streetFile;
    std::string subscriberFile;
    std::array<ColumnSettings, resultCellCount> columns;
    std::string dataCodepage;  // quorvale/data/codepage; empty means windows-1252
    // quorvale/phone/country-code: the directory's country, for a phone number
    // written with "+" or "00"; empty means none. Checked where it is used.
    std::string countryCode;
};

// The code page of the data files: the configured one, or windows-1252.
std::string_view dataCodepageName(const AppSettings& settings);

// The cells in the order the result list shows its columns: the columns'
// indexes when they name every column once, otherwise cell order.
std::array<ResultCell, resultCellCount> columnDisplayOrder(const AppSettings& settings);

// What reading a settings file found wrong with it, each an empty text when
// it was not so. In both cases every field stays empty.
struct SettingsProblems {
    // The file declares an encoding that cannot be decoded: a message for the
    // user, who must mend the file.
    std::string undecodable;
    // The file is there but not well-formed XML: one line
    // "FILE:LINE:COLUMN: ...", which the programs write on standard error
    // before they go on with the empty settings.
    std::string notWellFormed;
};

// Fills `settings` from "<programDirectory>/config.xml". A missing, unreadable
// or ill-formed file leaves every field empty.
SettingsProblems readSettings(const std::string& programDirectory, AppSettings& settings);

// The same from an explicit file.
SettingsProblems readSettingsFile(const std::string& configPath, AppSettings& settings);

class XmlConfig;
// The look-ups of both, on a document already loaded.
void readSettings(const XmlConfig& config, AppSettings& settings);

// The data files' paths: as configured, or else "town.txt", "street.txt" and
// "subscriber.txt" in `dataDirectory`, the folder the settings came from
// (SettingsLocation::dataDirectory; the program directory by default).
std::string townFilePath(const AppSettings& settings, const std::string& dataDirectory);
std::string streetFilePath(const AppSettings& settings, const std::string& dataDirectory);
std::string subscriberFilePath(const AppSettings& settings, const std::string& dataDirectory);

}  // namespace quorvale
