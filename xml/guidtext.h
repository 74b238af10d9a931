// Text forms of GUIDs for XML values: 36 lower-case hexadecimal characters and hyphens, the same
// texts the model's own GUID operations give and accept.
#pragma once

#include "foundation/guid.h"
#include "foundation/ustring.h"

namespace tavrel
{

// A new unique value from the system; unchanged when none can be had.
void CreateGuid(CGuid* guid);
ustring FormatGuid(const CGuid& guid);
// Accepts the plain and the braced form, digits in either case; false (guid unchanged) otherwise.
bool ParseGuid(const ustring& text, CGuid* guid);

} // namespace tavrel
