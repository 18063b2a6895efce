#pragma once
// The letters A to Z that a character stands for when names are compared by
// their sound: a letter with diacritics as its base letter (é as E, Ü as U,
// ç as C, by its canonical decomposition with the combining marks dropped),
// ß and ẞ as SS, Æ and æ as AE, Œ and œ as OE, Ø and ø as O, a to z as A to Z.
// Every other character (digits, blanks, punctuation, letters of other
// scripts, control characters) stands for no letter.

#include <string_view>

namespace quorvale {

// Upper case, empty when the character stands for no letter.
std::string_view foldedLetters(char32_t character);

}  // namespace quorvale
