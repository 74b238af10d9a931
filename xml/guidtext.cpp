/*
 * Creates GUIDs from system UUIDs and converts them to and from text. Creation fills the fields
 * most significant byte first, the order in which formatting prints them and parsing reads them
 * back.
 */
#include "xml/guidtext.h"

#include <cstdio>

#include <uuid/uuid.h>

namespace tavrel
{

void CreateGuid(CGuid* guid)
{
    uuid_t bytes;
    uuid_generate(bytes);
    // The null UUID counts as failure and leaves the caller's value alone.
    if (!guid || uuid_is_null(bytes))
        return;
    // The UUID's bytes in order, each field most significant byte first, so that the text form is
    // the UUID's canonical text.
    guid->Data1 =
        (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | DWORD(bytes[3]);
    // Shifting keeps the result independent of the machine's byte order: bytes 0x12 and 0x34 give
    // 0x1234, printed as "1234".
    guid->Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    guid->Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        guid->Data4[i] = bytes[8 + i];
}

ustring FormatGuid(const CGuid& guid)
{
    // The text takes 36 characters and a terminator, so it fits with room to spare.
    char text[64];
    snprintf(text, sizeof text, "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
             static_cast<unsigned long>(guid.Data1), static_cast<unsigned>(guid.Data2),
             static_cast<unsigned>(guid.Data3), guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
             guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return ustring(text);
}

bool ParseGuid(const ustring& text, CGuid* guid)
{
    if (!guid)
        return false;
    const std::string utf8 = text.utf8();
    unsigned long data1 = 0;
    // sscanf stores whole unsigned ints for %x, so the values land in locals first and are
    // narrowed afterwards. This also keeps guid untouched when a scan stops halfway.
    unsigned int data2 = 0, data3 = 0, data4[8] = {};
    auto scan = [&](const char* format)
    {
        // All 11 fields must convert: three leading groups and eight single bytes.
        return sscanf(utf8.c_str(), format, &data1, &data2, &data3, &data4[0], &data4[1], &data4[2],
                      &data4[3], &data4[4], &data4[5], &data4[6], &data4[7]) == 11;
    };
    // For a braced text the first format fails at the brace with nothing converted, and the second
    // one is tried.
    if (!scan("%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x") &&
        !scan("{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}"))
        return false;
    guid->Data1 = static_cast<decltype(guid->Data1)>(data1);
    guid->Data2 = static_cast<decltype(guid->Data2)>(data2);
    guid->Data3 = static_cast<decltype(guid->Data3)>(data3);
    for (int i = 0; i < 8; ++i)
        guid->Data4[i] = static_cast<unsigned char>(data4[i]);
    return true;
}

} // namespace tavrel
