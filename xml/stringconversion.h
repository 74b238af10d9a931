// Conversions between the two string types that the XML code meets: ustring (the XML layer's)
// and CString (the model's). Both hold UTF-16 code units; the conversions copy them unchanged.
#pragma once

#include "foundation/CString.h"
#include "foundation/ustring.h"

// The code units of `s` up to its first NUL unit.
CString UStringToCString(const ustring& s);
// The code units of `s` up to its terminator; empty when `s` has no character data.
ustring CStringToUString(const CString& s);
// The string resource `id`.
ustring LoadUString(UINT id);

// `a` followed by UTF-8 text: program-form names are built as namespace URI + ":local".
ustring operator+(const ustring& a, const char* b);
