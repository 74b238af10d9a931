// Reading what the user types into the measurements box: the same text means the same value whatever
// the C library's locale, and text that holds no number changes nothing.
#pragma once

#include <string>

#include "foundation/CString.h"

// The text as 8-bit characters; anything beyond ASCII (which no number or unit holds) becomes '?'.
std::string AsciiOf(const CString& text);
// The number at the start of the text (blanks and a '+' before it allowed, anything after it ignored);
// false when there is none or it is not finite.
bool ReadTypedNumber(const CString& text, double& value);
// A point typed in brackets: "[x,y,z]" (absolute) or "<dx,dy,dz>" (relative), the closing bracket
// optional, three lengths in the current units separated by the user's list separator. False for any
// other text, or for other than three finite lengths.
bool ReadTypedCoordinates(const CString& text, double values[3], bool& bRelative);
