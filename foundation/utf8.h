// UTF-8 to and from 16-bit text, one unit per sequence (the text-file reader's decoder), with the
// shared codec's basic-plane rule (foundation/ustring.h).
#pragma once

#include "foundation/datatypes.h"

// Decodes zero-terminated UTF-8 (sequences of up to three bytes) into at most bufferSize - 1 units
// and terminates the result. A malformed sequence ends the text there and sets *success to false.
LPTSTR UTF8ToUnicode(const char* utf8, LPTSTR buffer, int bufferSize, bool* success = nullptr);
// Encodes zero-terminated 16-bit text, each unit by itself, into at most maxBytes bytes followed by
// a zero byte (so the buffer holds maxBytes + 1 bytes); a unit that does not fit ends the text.
char* UnicodeToUTF8(LPCTSTR text, char* buffer, int maxBytes);
