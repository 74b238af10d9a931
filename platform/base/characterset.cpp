/*
 * Turns a code point's ICU general category into a one-bit mask and tests it against the
 * categories of the set asked for.
 */
#include "platform/base/characterset.h"

#include <unicode/uchar.h>

namespace platform
{

bool characterIsMember(CharacterSet set, char32_t character)
{
    if (character > 0x10FFFF)
        return set == CharacterSet::kIllegal;
    const UChar32 c = static_cast<UChar32>(character);
    const uint32_t category = U_MASK(u_charType(c));
    switch (set)
    {
    case CharacterSet::kWhitespaceAndNewline:
        // Tab, line feed and their like are control characters in no separator category, so they
        // are added by value.
        return (category & U_GC_Z_MASK) != 0 || (c >= 0x09 && c <= 0x0D) || c == 0x85;
    case CharacterSet::kIllegal:
        return (category & U_GC_CN_MASK) != 0;
    case CharacterSet::kSymbol:
        return (category & U_GC_S_MASK) != 0;
    case CharacterSet::kPunctuation:
        return (category & U_GC_P_MASK) != 0;
    }
    return false;
}

} // namespace platform
