// The user's number conventions: the decimal separator of the user defaults and the locale-aware
// reading of numbers typed by the user.
#pragma once

#include "foundation/datatypes.h"
#include "platform/base/string.h"

// The first character of the user's decimal separator ("NSDecimalSeparator" in the user
// defaults), read once and kept for the rest of the process; '.' when missing or empty.
TCHAR GetDecimalSeparator();
// The whole separator, with the same cache and fallback.
NSString GetDecimalSeparatorString();

// Sets *value to 0, then reads the number at the start of text with the user's decimal separator:
// leading white space, an optional sign, digits with at most one separator, an optional exponent.
// Whatever follows the number is ignored. False when the text does not start with a number.
bool ScanLocalizedDouble(LPCTSTR text, double* value);
