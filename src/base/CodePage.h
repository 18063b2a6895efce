#pragma once
// One 8-bit code page of the data files: bytes to Unicode through a table of
// 256 entries, and UTF-8 text back to bytes.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quorvale {

// True when `text` is well-formed UTF-8: shortest forms, no surrogates,
// nothing above U+10FFFF.
bool isValidUtf8(std::string_view text);
// Where the first sequence that is not well-formed UTF-8 begins (an offset
// into `text`), or nothing when all of `text` is.
std::optional<std::size_t> firstInvalidUtf8(std::string_view text);
// The characters of well-formed UTF-8 text; nothing when it is not.
std::optional<std::u32string> utf8Characters(std::string_view text);
// One character appended to `out` as UTF-8.
void appendUtf8Character(char32_t character, std::string& out);

class CodePage {
public:
    // A single-byte code page known to the system's iconv ("windows-1252",
    // "ISO-8859-15", ...), or nothing when it is unknown or not single-byte.
    static std::optional<CodePage> named(std::string_view name);

    const std::string& name() const { return name_; }

    // Every byte has a character: bytes the code page leaves undefined map to
    // the control character of the same value, so no byte is lost on display.
    char16_t toUnicode(unsigned char byte) const { return table_[byte]; }
    std::string toUtf8(std::string_view bytes) const;
    // The same, appended to `out`.
    void appendUtf8(std::string_view bytes, std::string& out) const;

    // False when a character has no byte in this code page (or the text is not
    // valid UTF-8); `out` then holds nothing useful.
    bool fromUtf8(std::string_view utf8, std::string& out) const;
    // Whether the code page has a byte for `character`.
    bool holds(char32_t character) const;

private:
    struct ReverseEntry {
        char16_t character;
        unsigned char byte;
    };

    std::string name_;
    std::array<char16_t, 256> table_{};
    // The table turned round, sorted by character, for fromUtf8.
    std::array<ReverseEntry, 256> reverse_{};
    std::size_t reverseCount_ = 0;
};

// A table of `codePage`'s made once a thread (a T built from the code page)
// and shared by every criterion of it, until another code page asks.
template <typename T>
std::shared_ptr<const T> sharedForCodePage(const CodePage& codePage) {
    thread_local std::string madeFor;
    thread_local std::shared_ptr<const T> made;
    if (!made || madeFor != codePage.name()) {
        made = std::make_shared<const T>(codePage);
        madeFor = codePage.name();
    }
    return made;
}

}  // namespace quorvale
