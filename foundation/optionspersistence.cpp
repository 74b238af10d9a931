#include "foundation/optionspersistence.h"

#include "foundation/cexception.h"
#include "foundation/profile.h"

using tavrel::utils::CColor;
using tavrel::utils::CTypedValue;

CTypedValue ReadOptionPreference(LPCTSTR section, LPCTSTR name, const CTypedValue& current)
{
    CTypedValue value;
    switch (current.GetType())
    {
    case tavrel::utils::kVtByte:
        value.SetByte(static_cast<BYTE>(GetProfileInt(section, name, current.AsInt())));
        break;
    case tavrel::utils::kVtShort:
        value.SetShort(static_cast<SHORT>(GetProfileInt(section, name, current.AsInt())));
        break;
    case tavrel::utils::kVtInt:
        value = GetProfileInt(section, name, current.AsInt());
        break;
    case tavrel::utils::kVtFloat:
        value = static_cast<float>(GetProfileDouble(section, name, current.AsDouble()));
        break;
    case tavrel::utils::kVtDouble:
        value = GetProfileDouble(section, name, current.AsDouble());
        break;
    case tavrel::utils::kVtBool:
        value = GetProfileBool(section, name, current.AsBool()) != FALSE;
        break;
    case tavrel::utils::kVtColor:
    {
        CColor colour;
        current.GetColor(colour);
        colour.SetRGBA(
            static_cast<uint32_t>(GetProfileInt(section, name, static_cast<int>(colour.GetRGBA()))));
        value = colour;
        break;
    }
    case tavrel::utils::kVtString:
        value = GetProfileString(section, name, current.AsString());
        break;
    default:
        KV_ASSERT(0);
        value = current;
        break;
    }
    return value;
}

void WriteOptionPreference(LPCTSTR section, LPCTSTR name, const CTypedValue& value)
{
    switch (value.GetType())
    {
    case tavrel::utils::kVtByte:
    case tavrel::utils::kVtShort:
    case tavrel::utils::kVtInt:
        WriteProfileInt(section, name, value.AsInt());
        break;
    case tavrel::utils::kVtFloat:
    case tavrel::utils::kVtDouble:
        WriteProfileDouble(section, name, value.AsDouble());
        break;
    case tavrel::utils::kVtBool:
        WriteProfileBool(section, name, value.AsBool() ? TRUE : FALSE);
        break;
    case tavrel::utils::kVtColor:
    {
        CColor colour;
        value.GetColor(colour);
        WriteProfileInt(section, name, static_cast<int>(colour.GetRGBA()));
        break;
    }
    case tavrel::utils::kVtString:
        WriteProfileString(section, name, value.AsString());
        break;
    default:
        KV_ASSERT(0);
        break;
    }
}
