/*
 * Turns a resource number into its decimal text and looks that up as a key in the main bundle's
 * string tables, with bounded 8-bit copies for char buffers.
 */
#include "foundation/strres.h"

#include <cstdio>
#include <cstring>

#include "platform/base/bundle.h"

namespace
{

NSString KeyOf(UINT nID)
{
    char key[16];
    std::snprintf(key, sizeof key, "%d", int(nID));
    return NSString::fromLatin1(key);
}

} // namespace

NSString LoadNSString(UINT nID)
{
    return platform::Bundle::main().localizedString(KeyOf(nID));
}

std::optional<NSString> FindStringResource(UINT nID)
{
    return platform::Bundle::main().findLocalizedString(KeyOf(nID));
}

size_t LoadStringLengthA(UINT nID)
{
    return LoadNSString(nID).lossyLatin1().size();
}

char* LoadStringA(UINT nID, char* buffer, size_t nBufferSize)
{
    if (!buffer || nBufferSize == 0)
        return buffer;
    std::string text = LoadNSString(nID).lossyLatin1();
    // One byte is kept for the terminator: a 5-byte text in a 4-byte buffer copies 3 bytes.
    size_t n = text.size() < nBufferSize - 1 ? text.size() : nBufferSize - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return buffer;
}
