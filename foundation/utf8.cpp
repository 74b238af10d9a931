/*
 * Converts zero-terminated text between UTF-8 and 16-bit units into a buffer the caller owns. The
 * shared converters advance the target pointer as they write, and both functions put the closing
 * zero where it stopped, so text converted before a stop is kept.
 */
#include "foundation/utf8.h"

#include <algorithm>
#include <cstring>

#include "foundation/cexception.h"
#include "foundation/ustring.h"

// Both are the shared codec's basic-plane rule over zero-terminated text and a fixed buffer; the
// assertions keep the texts they have always printed.

LPTSTR UTF8ToUnicode(const char* utf8, LPTSTR buffer, int bufferSize, bool* success)
{
    if (success)
        *success = true;
    if (!buffer)
        return buffer;
    if (bufferSize <= 0)
    {
        KV_ASSERT(bufferSize >= 0);
        return buffer;
    }
    const char* text = utf8 ? utf8 : "";
    const UTF8* source = reinterpret_cast<const UTF8*>(text);
    UTF16* target = buffer;
    // One unit is held back for the closing zero: a bufferSize of 4 takes three units at most.
    const ConversionResult result = ConvertUTF8toUTF16(source, source + std::strlen(text), target,
                                                       buffer + bufferSize - 1, basicPlaneConversion);
    if (result == targetExhausted)
        AfxAssertFailedLine(__FILE__, __LINE__, "n < bufferSize - 1");
    else if (result != conversionOK && success)
        *success = false;
    *target = 0;
    return buffer;
}

char* UnicodeToUTF8(LPCTSTR text, char* buffer, int maxBytes)
{
    if (!buffer)
        return buffer;
    const UTF16* source = text ? text : u"";
    UTF8* const start = reinterpret_cast<UTF8*>(buffer);
    UTF8* target = start;
    // A negative maxBytes counts as 0, and the zero byte lies outside the limit, so even then one
    // byte is written.
    const ConversionResult result =
        ConvertUTF16toUTF8(source, source + ustring_traits::length(source), target,
                           start + std::max(maxBytes, 0), basicPlaneConversion);
    if (result == targetExhausted)
        AfxAssertFailedLine(__FILE__, __LINE__, "n + length <= maxBytes");
    *target = 0;
    return buffer;
}
