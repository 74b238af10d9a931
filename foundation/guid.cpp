/*
 * Holds a GUID as four numeric fields and moves it between memory, archive and text. A
 * default-constructed value is all zero, which is also what IsNull compares against. Format and
 * Parse share one hexadecimal pattern, so formatted text can be read back; Parse tries a braced
 * variant as well.
 */
#include "foundation/guid.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <uuid/uuid.h>

#include "foundation/carchive.h"
#include "foundation/tchar.h"

namespace
{

const char kGuidFormat[] = "%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x";
const char kBracedGuidFormat[] = "{%08lx-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}";

} // namespace

CGuid::CGuid() : Data1(0), Data2(0), Data3(0), Data4{} {}

bool CGuid::IsNull() const
{
    static const CGuid null;
    return *this == null;
}

bool CGuid::operator==(const CGuid& other) const
{
    return Data1 == other.Data1 && Data2 == other.Data2 && Data3 == other.Data3 &&
           std::memcmp(Data4, other.Data4, sizeof(Data4)) == 0;
}

void CGuid::Generate()
{
    uuid_t bytes;
    uuid_generate(bytes);
    if (uuid_is_null(bytes))
        return;
    // The service's bytes are big-endian fields; the GUID keeps them as numbers.
    Data1 = (DWORD(bytes[0]) << 24) | (DWORD(bytes[1]) << 16) | (DWORD(bytes[2]) << 8) | DWORD(bytes[3]);
    // Shifting builds the number independently of the host's byte order: bytes 0x12 and 0x34 give
    // 0x1234.
    Data2 = WORD((bytes[4] << 8) | bytes[5]);
    Data3 = WORD((bytes[6] << 8) | bytes[7]);
    std::memcpy(Data4, bytes + 8, sizeof(Data4));
}

void CGuid::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // Field order and widths define the stored layout, so the loading branch must mirror this
        // one.
        ar << Data1 << Data2 << Data3;
        for (BYTE b : Data4)
            ar << b;
    }
    else
    {
        ar >> Data1 >> Data2 >> Data3;
        for (BYTE& b : Data4)
            ar >> b;
    }
}

CString CGuid::Format() const
{
    // The text takes 32 digits, 4 hyphens and the terminating NUL, 37 bytes.
    char buffer[40];
    std::snprintf(buffer, sizeof(buffer), kGuidFormat, static_cast<unsigned long>(Data1), unsigned(Data2),
                  unsigned(Data3), unsigned(Data4[0]), unsigned(Data4[1]), unsigned(Data4[2]),
                  unsigned(Data4[3]), unsigned(Data4[4]), unsigned(Data4[5]), unsigned(Data4[6]),
                  unsigned(Data4[7]));
    return CString(static_cast<LPCSTR>(buffer));
}

bool CGuid::Parse(const CString& text)
{
    // One zero-filled element beyond the count passed to T2AHelper leaves room for the NUL that
    // sscanf needs.
    std::vector<char> narrow(static_cast<size_t>(text.GetLength()) + 1);
    T2AHelper(text, narrow.data(), text.GetLength());
    unsigned long d1 = 0;
    unsigned int d2 = 0, d3 = 0, d4[8] = {};
    auto scan = [&](const char* format)
    {
        return std::sscanf(narrow.data(), format, &d1, &d2, &d3, &d4[0], &d4[1], &d4[2], &d4[3], &d4[4],
                           &d4[5], &d4[6], &d4[7]);
    };
    // Success means 11 converted fields. Text starting with a brace converts none in the first
    // scan, so the second pattern runs. Scanning into locals keeps a partial match out of the
    // members.
    if (scan(kGuidFormat) != 11 && scan(kBracedGuidFormat) != 11)
        return false;
    Data1 = static_cast<DWORD>(d1);
    Data2 = static_cast<WORD>(d2);
    Data3 = static_cast<WORD>(d3);
    for (int i = 0; i < 8; ++i)
        Data4[i] = static_cast<BYTE>(d4[i]);
    return true;
}
