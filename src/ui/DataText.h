#pragma once
// The data files' code page on the GUI side: their bytes decoded for display,
// typed text encoded to compare with them.

#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "base/CodePage.h"
#include "config/AppSettings.h"

namespace quorvale {

class DataText {
public:
    // The code page named in the settings; windows-1252 when that name is unknown.
    explicit DataText(const AppSettings& settings);
    explicit DataText(std::string_view codePageName);

    QString decode(std::string_view bytes) const;
    // The same text as UTF-8.
    std::string decodeToUtf8(std::string_view bytes) const;
    // False when the text holds a character the code page has no byte for.
    bool encode(const QString& text, std::string& bytes) const;

    // Whether the code page has a byte for `character`.
    bool holds(QChar character) const;
    // The first character of UTF-8 text that the code page has no byte for.
    std::optional<char32_t> firstLacking(std::string_view utf8) const;
    // The name of the code page in use.
    QString name() const;
    // The code page in use; none when no table of one could be loaded.
    const CodePage* codePage() const { return codePage_ ? &*codePage_ : nullptr; }

private:
    std::optional<CodePage> codePage_;
};

}  // namespace quorvale
