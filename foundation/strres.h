// String resources: texts addressed by number, looked up by their decimal key in the
// application's localised string tables.
#pragma once

#include <optional>

#include "foundation/datatypes.h"
#include "platform/base/string.h"

// The text of string resource nID; a number without an entry answers its own decimal text.
NSString LoadNSString(UINT nID);
// The text of string resource nID, or nothing when the tables hold no entry for it.
std::optional<NSString> FindStringResource(UINT nID);
// Bytes of the lossy 8-bit form of string resource nID (terminator not counted).
size_t LoadStringLengthA(UINT nID);
// Copies the lossy 8-bit form into buffer, cut to nBufferSize bytes with the terminator; answers buffer.
char* LoadStringA(UINT nID, char* buffer, size_t nBufferSize);
