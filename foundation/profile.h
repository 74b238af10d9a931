// Preferences by section and entry: text values in the user defaults under the key
// "Korvanta.<section>.<entry>". Integers are stored as decimal text, doubles with 15 significant
// digits, booleans as "YES" or "NO", strings as they are. A missing entry reads as the default.
// When the store cannot be reached every read gives its default and every write fails, and the
// integer read and write put "User defaults not found" in the diagnostics log. Integers
// beyond 32 bits saturate.
#pragma once

#include "foundation/CString.h"
#include "foundation/datatypes.h"

int GetProfileInt(LPCTSTR section, LPCTSTR entry, int nDefault);
BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int nValue);
double GetProfileDouble(LPCTSTR section, LPCTSTR entry, double dDefault);
BOOL WriteProfileDouble(LPCTSTR section, LPCTSTR entry, double dValue);
// A copy of the default when nothing is stored; an empty stored text is the empty string.
CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszDefault);
BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR lpszValue);
// "YES" and "NO" in any case; any other text is true when its leading integer is not 0.
BOOL GetProfileBool(LPCTSTR section, LPCTSTR entry, BOOL bDefault);
BOOL WriteProfileBool(LPCTSTR section, LPCTSTR entry, BOOL bValue);
