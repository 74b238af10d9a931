// Reading what the user types into the measurements box: the same text means the same value whatever
// the C library's locale, and text that holds no number changes nothing.
#pragma once

#include <string>

#include "macwin/CString.h"

// The text as 8-bit characters; anything beyond ASCII (which no number or unit holds) becomes '?'.
std::string AsciiOf(const CString& text);
// The number at the start of the text (blanks and a '+' before it allowed, anything after it ignored);
// false when there is none or it is not finite.
bool ReadTypedNumber(const CString& text, double& value);
