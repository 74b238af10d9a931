// CGuid: the 128-bit identifier of models, component definitions and styles. Stored in the byte order
// of a Windows GUID; shown in the 8-4-4-4-12 hexadecimal form.
#pragma once

#include "foundation/CString.h"
#include "foundation/datatypes.h"

class CArchive;

class CGuid
{
public:
    CGuid();

    bool IsNull() const;
    bool operator==(const CGuid& other) const;
    bool operator!=(const CGuid& other) const { return !(*this == other); }

    // A new identifier from the system's UUID service; unchanged when the service gives none.
    void Generate();
    void Serialize(CArchive& ar);
    // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", lower case, no braces.
    CString Format() const;
    // Accepts the form of Format, in either case, with or without braces; false leaves the value as it was.
    bool Parse(const CString& text);

    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
