/*
 * Builds a two-way table between the bytes of an 8-bit code page and Unicode, and decodes UTF-8
 * strictly. iconv is needed only while CodePage::named builds a page: it converts each of the 256
 * byte values on its own, then turns the result round into a list sorted by character. Later
 * conversions use these tables alone, bytes to text by index and text to bytes by binary search.
 * Validation, splitting into characters and fromUtf8 share one decoder, so they agree on what is
 * well-formed.
 */
#include "base/CodePage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <iconv.h>

namespace quorvale {

namespace {

// Owns one iconv descriptor and closes it on every way out of CodePage::named; a copy would close
// it twice.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : handle_(::iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) {
            ::iconv_close(handle_);
        }
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;

    // iconv_open reports failure as (iconv_t)-1, not as null.
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

enum class ByteResult { character, undefined, notSingleByte };

// Converts one byte on its own. A single-byte code page turns it into exactly
// one character or rejects it (EILSEQ); a byte that starts a longer sequence
// (EINVAL), or any other outcome, shows that the code page is not single-byte.
ByteResult convertByte(iconv_t converter, unsigned char byte, char32_t& character) {
    ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char input[1] = {static_cast<char>(byte)};
    // Room for four UTF-32 characters, so that a byte giving two or more is seen by its output
    // length.
    unsigned char output[16] = {};
    char* in = input;
    std::size_t inLeft = sizeof input;
    char* out = reinterpret_cast<char*>(output);
    std::size_t outLeft = sizeof output;
    if (::iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        return errno == EILSEQ ? ByteResult::undefined : ByteResult::notSingleByte;
    }
    // A call without input makes iconv write out a character it has held back to see whether a
    // combining one follows; without it such a byte would seem to give nothing.
    if (::iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
        return ByteResult::notSingleByte;
    }
    // One UTF-32 character is four bytes: 0 means that none came out, 8 that there were two.
    if (sizeof output - outLeft != 4) {
        return ByteResult::notSingleByte;
    }
    // Put together by value, so the machine's own byte order does not matter: E9 00 00 00 gives
    // U+00E9.
    character = static_cast<char32_t>(output[0]) | static_cast<char32_t>(output[1]) << 8 |
                static_cast<char32_t>(output[2]) << 16 | static_cast<char32_t>(output[3]) << 24;
    return ByteResult::character;
}

// Reads one strictly valid UTF-8 character at `position` and moves past it.
bool nextUtf8(std::string_view text, std::size_t& position, char32_t& character) {
    // The caller makes sure that `position` is before the end.
    const auto lead = static_cast<unsigned char>(text[position]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        character = lead;
        ++position;
        return true;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        // The leads C0 and C1 are left out above, as they could only begin overlong forms of
        // ASCII.
        length = 2;
        minimum = 0x80;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        character = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        character = lead & 0x07;
    } else {
        return false;
    }
    // Checked before the loop reads on, so a sequence cut off by the end of the text is refused.
    if (text.size() - position < length) {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[position + i]);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        character = character << 6 | (next & 0x3F);
    }
    // The minimum refuses overlong forms: E0 80 80 decodes to 0, below 0x800.
    if (character < minimum || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
        return false;
    }
    // Moved only on success, so after a failure `position` is still at the start of the bad
    // sequence, which firstInvalidUtf8 returns.
    position += length;
    return true;
}

}  // namespace

std::optional<std::size_t> firstInvalidUtf8(std::string_view text) {
    std::size_t position = 0;
    char32_t character = 0;
    while (position < text.size()) {
        if (!nextUtf8(text, position, character)) {
            return position;
        }
    }
    return std::nullopt;
}

bool isValidUtf8(std::string_view text) { return !firstInvalidUtf8(text); }

// All or nothing: one bad sequence drops the characters already read.
std::optional<std::u32string> utf8Characters(std::string_view text) {
    std::u32string characters;
    std::size_t position = 0;
    char32_t character = 0;
    while (position < text.size()) {
        if (!nextUtf8(text, position, character)) {
            return std::nullopt;
        }
        characters.push_back(character);
    }
    return characters;
}

void appendUtf8Character(char32_t character, std::string& out) {
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        out += static_cast<char>(0xE0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (character >> 18));
        out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

std::optional<CodePage> CodePage::named(std::string_view name) {
    // An empty name would mean the locale's charset to iconv, and a "//" suffix
    // changes how it converts: neither names a code page.
    if (name.empty() || name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    const std::string fromCode(name);
    // Naming the byte order keeps iconv from writing a byte order mark, which would count as a
    // second character in convertByte.
    IconvHandle converter("UTF-32LE", fromCode.c_str());
    if (!converter.valid()) {
        return std::nullopt;
    }
    CodePage codePage;
    codePage.name_ = fromCode;
    std::array<bool, 256> defined{};
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<unsigned char>(value);
        char32_t character = 0;
        switch (convertByte(converter.get(), byte, character)) {
            case ByteResult::character:
                // The table holds 16-bit characters, so one beyond them rules out the whole code
                // page.
                if (character > 0xFFFF) {
                    return std::nullopt;
                }
                codePage.table_[byte] = static_cast<char16_t>(character);
                defined[byte] = true;
                break;
            case ByteResult::undefined:
                codePage.table_[byte] = static_cast<char16_t>(byte);
                break;
            case ByteResult::notSingleByte:
                return std::nullopt;
        }
    }
    // Where two bytes share a character, the byte the code page defines wins
    // over one that only stands for itself; among equals the lower byte wins.
    std::size_t count = 0;
    // Defined bytes go first. If 0x81 is undefined and stands for U+0081 while 0x90 is defined as
    // U+0081, the first pass enters 0x90 and the second finds the character taken. Both bytes
    // still display as U+0081, but the way back gives 0x90.
    for (const bool definedPass : {true, false}) {
        for (int value = 0; value < 256; ++value) {
            const auto byte = static_cast<unsigned char>(value);
            if (defined[byte] != definedPass) {
                continue;
            }
            const char16_t character = codePage.table_[byte];
            // A linear search, because the entries are not sorted until both passes are done.
            const auto taken = std::find_if(codePage.reverse_.begin(), codePage.reverse_.begin() + count,
                                            [&](const ReverseEntry& entry) { return entry.character == character; });
            if (taken == codePage.reverse_.begin() + count) {
                codePage.reverse_[count++] = ReverseEntry{character, byte};
            }
        }
    }
    // Less than 256 when bytes share a character. The entries past it are unused zeros, so
    // searches must end here.
    codePage.reverseCount_ = count;
    // fromUtf8 and holds search by halves and need this order.
    std::sort(codePage.reverse_.begin(), codePage.reverse_.begin() + count,
              [](const ReverseEntry& a, const ReverseEntry& b) { return a.character < b.character; });
    return codePage;
}

std::string CodePage::toUtf8(std::string_view bytes) const {
    std::string out;
    appendUtf8(bytes, out);
    return out;
}

// `bytes` must not point into `out`, whose memory may move here. The reserve is a lower bound: a
// byte can become up to three.
void CodePage::appendUtf8(std::string_view bytes, std::string& out) const {
    out.reserve(out.size() + bytes.size());
    for (const char byte : bytes) {
        appendUtf8Character(toUnicode(static_cast<unsigned char>(byte)), out);
    }
}

// `utf8` must not view `out`, which is emptied first. Empty text succeeds with an empty result.
bool CodePage::fromUtf8(std::string_view utf8, std::string& out) const {
    out.clear();
    out.reserve(utf8.size());
    const auto end = reverse_.begin() + reverseCount_;
    std::size_t position = 0;
    while (position < utf8.size()) {
        char32_t character = 0;
        // The range is tested before the cast below, which would cut U+10041 to U+0041 and find
        // the byte for "A".
        if (!nextUtf8(utf8, position, character) || character > 0xFFFF) {
            return false;
        }
        const auto found =
            std::lower_bound(reverse_.begin(), end, static_cast<char16_t>(character),
                             [](const ReverseEntry& entry, char16_t wanted) { return entry.character < wanted; });
        // lower_bound stops at the first entry not below the wanted one, which may be a different
        // character.
        if (found == end || found->character != character) {
            return false;
        }
        out += static_cast<char>(found->byte);
    }
    return true;
}

// Compares in 32 bits, so a character above U+FFFF is simply not found and needs no test of its
// own.
bool CodePage::holds(char32_t character) const {
    const auto end = reverse_.begin() + reverseCount_;
    const auto found =
        std::lower_bound(reverse_.begin(), end, character,
                         [](const ReverseEntry& entry, char32_t wanted) { return entry.character < wanted; });
    return found != end && found->character == character;
}

}  // namespace quorvale
