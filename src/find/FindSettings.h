#pragma once
// Which settings quorvale-find reads: the file chosen as SettingsLocation.h
// says, the defaults when there is none (said on standard error), and a stop
// when the file is there but cannot be read or decoded.

#include <string>

#include "config/AppSettings.h"
#include "find/FindOptions.h"

namespace quorvale {

// Reads the settings into `settings`, the folder of the data files' default
// paths into `dataDirectory` and the settings file's path (there or not) into
// `settingsFile`; false, with the reason reported, when the settings file is
// there but cannot be read.
bool takeSettings(const FindOptions& options, const char* argv0, AppSettings& settings, std::string& dataDirectory,
                  std::string& settingsFile);

// --country-code, or else the settings' country code (quorvale/phone/
// country-code) when a phone number or a queries file may need it, into
// `options`; false, with the reason reported, when the settings' one is not a
// country code.
bool takeCountryCode(const AppSettings& settings, const std::string& settingsFile, FindOptions& options);

}  // namespace quorvale
