#pragma once
// A value as a person types it, made into the text a search compares: in
// Unicode's composed form (NFC), so that a letter typed as a base and a
// combining mark is the letter the code page holds; every Unicode white
// space (the no-break space and the other spaces included) a blank; blanks
// at either end dropped and a run of blanks one blank.

#include <optional>
#include <string>
#include <string_view>

#include "base/CodePage.h"

namespace quorvale {

// The typed UTF-8 text so made; text that is not well-formed UTF-8 is
// returned as it is.
std::string typedText(std::string_view utf8);

// The first character of well-formed UTF-8 text that `codePage` has no byte
// for, or nothing.
std::optional<char32_t> firstUnwritable(std::string_view utf8, const CodePage& codePage);

// A character as a message names it: "U+0141 (Ł)".
std::string describeCharacter(char32_t character);

}  // namespace quorvale
