#include "foundation/olevariant.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include "foundation/tchar.h"
#include "platform/base/autorelease.h"

namespace
{

bool IsInterface(VARTYPE vt)
{
    return vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

void ClearValue(VARIANT* v)
{
    // The whole value, so that an 8-byte target never keeps half of an old value.
    v->llVal = 0;
    v->vt = VT_EMPTY;
}

// Truncation toward zero, saturating at the 32-bit limits (NaN gives 0).
LONG TruncToLong(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return INT32_MAX;
    if (d <= -2147483648.0)
        return INT32_MIN;
    return LONG(d);
}

UINT TruncToUInt(double d)
{
    if (std::isnan(d))
        return 0;
    if (d < 0)
        return UINT(TruncToLong(d));
    if (d >= 4294967295.0)
        return UINT_MAX;
    if (d >= 2147483648.0)
        return UINT(LONG(d - 2147483648.0)) | 0x80000000u;
    return UINT(LONG(d));
}

BSTR NewString(const NSString& text)
{
    return platform::autorelease(std::make_unique<NSString>(text));
}

BSTR FormatString(const char16_t* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    NSString text = FormatNSString(fmt, args);
    va_end(args);
    return NewString(text);
}

bool IsSignedInt(VARTYPE vt)
{
    return vt == VT_I2 || vt == VT_I4 || vt == VT_INT;
}
bool IsFloat(VARTYPE vt)
{
    return vt == VT_R4 || vt == VT_R8;
}

LONG SignedValue(const VARIANT* v)
{
    return v->vt == VT_I2 ? LONG(v->iVal) : v->lVal;
}
double FloatValue(const VARIANT* v)
{
    return v->vt == VT_R4 ? double(v->fltVal) : v->dblVal;
}

void Convert(VARIANT* dst, const VARIANT* src, VARTYPE vt)
{
    VARTYPE from = src->vt;
    const NSString empty;
    const NSString& text = (from == VT_BSTR && src->bstrVal) ? *src->bstrVal : empty;
    switch (vt)
    {
    case VT_BOOL:
        switch (from)
        {
        case VT_I2:
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_I1:
        case VT_UI1:
        case VT_UI2:
        {
            ULONG bits = from == VT_I2 || from == VT_UI2     ? src->uiVal
                         : (from == VT_I1 || from == VT_UI1) ? src->bVal
                                                             : src->ulVal;
            dst->boolVal = bits ? VARIANT_TRUE : VARIANT_FALSE;
            break;
        }
        case VT_R4:
        case VT_R8:
            dst->boolVal = FloatValue(src) == 0.0 ? VARIANT_FALSE : VARIANT_TRUE;
            break;
        default:
            break;
        }
        break;
    case VT_I2:
        if (from == VT_I2)
            dst->iVal = src->iVal;
        else if (from == VT_I4 || from == VT_INT || from == VT_UINT)
            dst->iVal = SHORT(src->ulVal & 0xFFFF);
        else if (IsFloat(from))
            dst->iVal = SHORT(ULONG(TruncToLong(FloatValue(src))) & 0xFFFF);
        else if (from == VT_BSTR)
            dst->iVal = SHORT(ULONG(text.intValue()) & 0xFFFF);
        break;
    case VT_I4:
    case VT_INT:
    case VT_UINT:
        if (from == VT_I2)
            dst->lVal = src->iVal;
        else if (from == VT_I4 || from == VT_INT || from == VT_UINT)
            dst->lVal = src->lVal;
        else if (IsFloat(from))
            dst->ulVal = vt == VT_UINT ? TruncToUInt(FloatValue(src)) : ULONG(TruncToLong(FloatValue(src)));
        else if (from == VT_BSTR)
            dst->lVal = text.intValue();
        break;
    case VT_R4:
        if (IsSignedInt(from))
            dst->fltVal = FLOAT(SignedValue(src));
        else if (from == VT_UINT)
            dst->fltVal = FLOAT(src->uintVal);
        else if (IsFloat(from))
            dst->fltVal = FLOAT(FloatValue(src));
        else if (from == VT_BSTR)
            dst->fltVal = FLOAT(text.doubleValue());
        break;
    case VT_R8:
        if (IsSignedInt(from))
            dst->dblVal = double(SignedValue(src));
        else if (from == VT_UINT)
            dst->dblVal = double(src->uintVal);
        else if (IsFloat(from))
            dst->dblVal = FloatValue(src);
        else if (from == VT_BSTR)
            dst->dblVal = text.doubleValue();
        break;
    case VT_BSTR:
        if (from == VT_I2)
            dst->bstrVal = FormatString(u"%d", int(src->iVal));
        else if (from == VT_I4 || from == VT_INT || from == VT_UINT)
            dst->bstrVal = FormatString(u"%ld", src->lVal);
        else if (IsFloat(from))
            dst->bstrVal = FormatString(u"%f", FloatValue(src));
        else if (from == VT_BSTR)
            dst->bstrVal = NewString(text);
        break;
    default:
        break;
    }
}

} // namespace

void VariantInit(VARIANT* v)
{
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v)
{
    if (IsInterface(v->vt) && v->punkVal)
        v->punkVal->Release();
    ClearValue(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dst, const VARIANT* src)
{
    if (dst == src)
        return S_OK;
    VariantClear(dst);
    if (IsInterface(src->vt))
    {
        dst->vt = src->vt;
        dst->punkVal = src->punkVal;
        if (dst->punkVal)
            dst->punkVal->AddRef();
    }
    else
    {
        std::memcpy(dst, src, sizeof *dst);
    }
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dst, const VARIANT* src, USHORT flags, VARTYPE vt)
{
    (void)flags;
    VARIANT source = *src; // dst may be src
    VariantClear(dst);
    try
    {
        Convert(dst, &source, vt);
    }
    catch (const std::exception&)
    {
        dst->vt = vt;
        return E_INVALIDARG;
    }
    dst->vt = vt;
    return S_OK;
}
