/*
 * Holds one value of changeable kind as a type code and a small union: plain kinds sit in the
 * union itself, while strings, arrays and geometry live in reference-counted payloads that copies
 * share. Assignments drop the old content through Clear and then set code and union together, and
 * the converting constructors go through those assignments. The Get functions answer false for a
 * kind they cannot convert; the As functions build on the same conversions but throw
 * CConversionError. Write and Read store a code byte followed by a body for that kind, so their
 * two switches have to stay in step. A shared kind can lack its payload after an interrupted read,
 * so payload pointers are tested before use.
 */
#include "foundation/typedvalue.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/olevariant.h"
#include "foundation/tavreltime.h"
#include "foundation/utils.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "platform/base/autorelease.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace tavrel
{
namespace utils
{

namespace
{

// Toward zero into 32 bits, saturating at the ends; NaN gives the lowest value.
LONG Truncate(double d)
{
    // The range is tested before the cast, because converting a double that does not fit is
    // undefined in C++. 3e9 gives 2147483647, and -2.9 gives -2.
    if (std::isnan(d) || d <= -2147483648.0)
        return INT32_MIN;
    if (d >= 2147483647.0)
        return INT32_MAX;
    return static_cast<LONG>(d);
}

// A fraction in [0, 1] to a channel byte: 0 at or below 0, 255 at or above 1, else truncated.
BYTE FractionToByte(double v)
{
    // NaN needs its own test: it compares false with both limits and would reach the cast below. A
    // plain 0.5 gives 127.5 and is cut to 127.
    if (std::isnan(v) || v <= 0.0)
        return 0;
    if (v >= 1.0)
        return 255;
    return static_cast<BYTE>(v * 255.0);
}

CString TextOf(const TCHAR* text)
{
    if (text == nullptr)
        return CString();
    // Built with its length, so a short pointer value is never taken for a resource number.
    return CString(text, static_cast<int>(std::char_traits<char16_t>::length(text)));
}

// The archive bodies of the geometric kinds: doubles in the order of the geometry values' own form.
void WriteDoubles(CArchive& ar, const double* numbers, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        ar << numbers[i];
}

void ReadDoubles(CArchive& ar, double* numbers, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        ar >> numbers[i];
}

// The callers pass the 16 numbers of a kVtTransform payload, whose size NumbersData has checked.
CTransformation TransformFrom(const double* numbers)
{
    CTransformation t;
    t.Set(numbers);
    return t;
}

} // namespace

// ---- payloads

void CRefCountBase::Release()
{
    // The object deletes itself with its last reference, so it must come from new, and a caller
    // must not touch it after giving up its own reference.
    if (m_refCount <= 0 || --m_refCount == 0)
        delete this;
}

// Takes over a reference the caller has already counted, as AsArray does, and adds none itself.
// The pointer must not be null, since the other members use it untested.
CTypedValueArrayRef::CTypedValueArrayRef(CTypedValueArray* pArray) : m_pArray(pArray) {}

CTypedValueArrayRef::CTypedValueArrayRef(const CTypedValueArrayRef& other) : m_pArray(other.m_pArray)
{
    m_pArray->AddRef();
}

CTypedValueArrayRef& CTypedValueArrayRef::operator=(const CTypedValueArrayRef& other)
{
    // Counted up before the release, so that assigning a handle to itself, or to another handle on
    // the same array, cannot destroy the array in between.
    other.m_pArray->AddRef();
    m_pArray->Release();
    m_pArray = other.m_pArray;
    return *this;
}

CTypedValueArrayRef::~CTypedValueArrayRef()
{
    m_pArray->Release();
}

size_t CTypedValueArrayRef::size() const
{
    return m_pArray->m_array.size();
}

const CTypedValue& CTypedValueArrayRef::operator[](size_t i) const
{
    // The access is checked: an index past the end throws instead of reading beyond the elements.
    return m_pArray->m_array.at(i);
}

// ---- construction and assignment

bool CTypedValue::IsShared(int32_t type)
{
    // Decides whether the union holds a counted pointer. Copying and Clear depend on it, so a new
    // kind with a payload has to be covered here, or its references go uncounted. The range test
    // needs the codes of the geometric kinds to stay together.
    return type == kVtString || type == kVtArray || (type >= kVtPoint3d && type <= kVtTransform);
}

bool CTypedValue::IsDouble(int32_t type)
{
    // These codes all keep their number in m_value.d and differ only in the code itself.
    return type == kVtDouble || (type >= kVtDouble12 && type <= kVtDouble16);
}

CRefCountedString* CTypedValue::StringData() const
{
    // The cast rests on code and payload being set together. Null means either another kind or a
    // string without its payload.
    return m_type == kVtString ? static_cast<CRefCountedString*>(m_value.p) : nullptr;
}

CTypedValueArray* CTypedValue::ArrayData() const
{
    return m_type == kVtArray ? static_cast<CTypedValueArray*>(m_value.p) : nullptr;
}

CRefCountedArrayData<double>* CTypedValue::NumbersData() const
{
    if (m_type < kVtPoint3d || m_type > kVtTransform)
        return nullptr;
    auto* data = static_cast<CRefCountedArrayData<double>*>(m_value.p);
    size_t expected = m_type == kVtTransform ? 16 : 3;
    // The size is checked here so that callers can use 3 or 16 numbers without a test of their
    // own.
    return data && data->m_array.size() == expected ? data : nullptr;
}

CTypedValue::CTypedValue(const CTypedValue& other) : m_type(other.m_type), m_value(other.m_value)
{
    // The copy shares the payload, so copying a long array costs one count and no element copies.
    if (IsShared(m_type) && m_value.p)
        m_value.p->AddRef();
}

CTypedValue::CTypedValue(CTypedValue&& other) noexcept : m_type(other.m_type), m_value(other.m_value)
{
    // The source gives up its reference without a change of the count; left as it was, it would
    // release the payload a second time.
    other.m_type = kVtEmpty;
    other.m_value.u = 0;
}

// This and the following constructors run the default constructor first, because the assignment
// calls Clear, which must find a valid code and union.
CTypedValue::CTypedValue(bool b) : CTypedValue()
{
    *this = b;
}
CTypedValue::CTypedValue(int i) : CTypedValue()
{
    *this = i;
}
CTypedValue::CTypedValue(float f) : CTypedValue()
{
    *this = f;
}
CTypedValue::CTypedValue(double d) : CTypedValue()
{
    *this = d;
}
CTypedValue::CTypedValue(const CColor& c) : CTypedValue()
{
    *this = c;
}
CTypedValue::CTypedValue(const CString& text) : CTypedValue()
{
    *this = text;
}
CTypedValue::CTypedValue(const TCHAR* text) : CTypedValue()
{
    *this = text;
}
CTypedValue::CTypedValue(const char* text) : CTypedValue()
{
    *this = text;
}
CTypedValue::CTypedValue(const std::vector<CTypedValue>& values) : CTypedValue()
{
    *this = values;
}
CTypedValue::CTypedValue(const CPoint3d& p) : CTypedValue()
{
    *this = p;
}
CTypedValue::CTypedValue(const CVector3d& v) : CTypedValue()
{
    *this = v;
}
CTypedValue::CTypedValue(const CUnitVector3d& u) : CTypedValue()
{
    *this = u;
}
CTypedValue::CTypedValue(const CTransformation& t) : CTypedValue()
{
    *this = t;
}

CTypedValue& CTypedValue::operator=(const CTypedValue& other)
{
    // Taken before the old payload goes: the source may live inside that payload.
    int32_t type = other.m_type;
    Payload value = other.m_value;
    // On self-assignment a count of 1 rises to 2 here and falls back to 1 in Clear, so the payload
    // survives.
    if (IsShared(type) && value.p)
        value.p->AddRef();
    Clear();
    m_type = type;
    m_value = value;
    return *this;
}

CTypedValue& CTypedValue::operator=(CTypedValue&& other) noexcept
{
    if (this != &other)
    {
        int32_t type = other.m_type;
        Payload value = other.m_value;
        // Emptied before Clear, since other may be an element of the array held here. Clear can
        // destroy that element, which must then not be written to, nor release the payload taken
        // from it.
        other.m_type = kVtEmpty;
        other.m_value.u = 0;
        Clear();
        m_type = type;
        m_value = value;
    }
    return *this;
}

CTypedValue& CTypedValue::operator=(bool b)
{
    Clear();
    m_type = kVtBool;
    m_value.bo = b;
    return *this;
}

CTypedValue& CTypedValue::operator=(int i)
{
    Clear();
    m_type = kVtInt;
    m_value.i = i;
    return *this;
}

CTypedValue& CTypedValue::operator=(float f)
{
    Clear();
    m_type = kVtFloat;
    m_value.f = f;
    return *this;
}

CTypedValue& CTypedValue::operator=(double d)
{
    Clear();
    m_type = kVtDouble;
    m_value.d = d;
    return *this;
}

CTypedValue& CTypedValue::operator=(const CColor& c)
{
    Clear();
    m_type = kVtColor;
    // Kept as the packed number, the same form in which GetColorValue accepts an int.
    m_value.color = c.GetRGBA();
    return *this;
}

CTypedValue& CTypedValue::operator=(const CString& text)
{
    CString copy(text); // the text may belong to this value's own payload
    Clear();
    m_type = kVtString;
    m_value.p = new CRefCountedString(copy);
    return *this;
}

CTypedValue& CTypedValue::operator=(const TCHAR* text)
{
    // TextOf finishes its copy before the assignment clears anything, so text may point into this
    // value's own string. A null pointer gives an empty string, not an empty value.
    return *this = TextOf(text);
}

CTypedValue& CTypedValue::operator=(const char* text)
{
    return *this = text ? CString(text) : CString();
}

CTypedValue& CTypedValue::operator=(const std::vector<CTypedValue>& values)
{
    // Copied before Clear, because values may belong to this value's own payload; if the copy
    // throws, the old content is still in place.
    auto* data = new CTypedValueArray(values);
    Clear();
    m_type = kVtArray;
    m_value.p = data;
    return *this;
}

void CTypedValue::SetNumbers(int32_t type, const double* numbers, size_t count)
{
    // The old payload may be freed here, so numbers must not point into it; the callers pass local
    // arrays. If the allocation below throws, the kind is left with a null payload, which
    // NumbersData reports as missing.
    Clear();
    m_type = type;
    auto* data = new CRefCountedArrayData<double>(count);
    std::copy(numbers, numbers + count, data->m_array.begin());
    m_value.p = data;
}

void CTypedValue::SetTransformNumbers(const CTransformation& t)
{
    // A transformation is held as the flat 16 numbers that TransformFrom turns back into an
    // object; the archive form has other parts, see Write.
    double numbers[16];
    t.GetMatrix(numbers);
    SetNumbers(kVtTransform, numbers, 16);
}

CTypedValue& CTypedValue::operator=(const CPoint3d& p)
{
    const double numbers[3] = {p.m_x, p.m_y, p.m_z};
    SetNumbers(kVtPoint3d, numbers, 3);
    return *this;
}

CTypedValue& CTypedValue::operator=(const CVector3d& v)
{
    const double numbers[3] = {v.m_x, v.m_y, v.m_z};
    SetNumbers(kVtVector3d, numbers, 3);
    return *this;
}

CTypedValue& CTypedValue::operator=(const CUnitVector3d& u)
{
    const double numbers[3] = {u.m_x, u.m_y, u.m_z};
    SetNumbers(kVtUnitVector3d, numbers, 3);
    return *this;
}

CTypedValue& CTypedValue::operator=(const CTransformation& t)
{
    SetTransformNumbers(t);
    return *this;
}

void CTypedValue::SetByte(BYTE b)
{
    Clear();
    m_type = kVtByte;
    m_value.b = b;
}

void CTypedValue::SetShort(SHORT s)
{
    Clear();
    m_type = kVtShort;
    m_value.s = s;
}

void CTypedValue::SetTime(const time_t& t)
{
    Clear();
    m_type = kVtTime;
    m_value.t = t;
}

void CTypedValue::Clear()
{
    if (IsShared(m_type) && m_value.p)
        m_value.p->Release();
    m_type = kVtEmpty;
    // ReadAt sets the code before the payload arrives and relies on this zero to stand for a
    // missing one.
    m_value.u = 0;
}

// ---- conversions

bool CTypedValue::IntegerView(LONG& out) const
{
    // The common integer conversion behind GetWord, GetLong, AsByte and AsShort. When it answers
    // false, out is not written, so callers set their own default or ignore it. Colours are left
    // out here and handled by GetLong.
    switch (m_type)
    {
    case kVtByte:
        out = m_value.b;
        return true;
    case kVtShort:
        out = m_value.s;
        return true;
    case kVtInt:
        out = m_value.i;
        return true;
    case kVtFloat:
        out = Truncate(m_value.f);
        return true;
    case kVtBool:
        out = m_value.bo ? 1 : 0;
        return true;
    default:
        if (IsDouble(m_type))
        {
            out = Truncate(m_value.d);
            return true;
        }
        return false;
    }
}

bool CTypedValue::GetBool(bool& out) const
{
    // Compares each kind with zero directly instead of using IntegerView, which would cut 0.5 to 0
    // and make it false.
    out = false;
    switch (m_type)
    {
    case kVtByte:
        out = m_value.b != 0;
        return true;
    case kVtShort:
        out = m_value.s != 0;
        return true;
    case kVtInt:
        out = m_value.i != 0;
        return true;
    case kVtFloat:
        out = m_value.f != 0.0f;
        return true; // NaN is true
    case kVtBool:
        out = m_value.bo;
        return true;
    case kVtString:
        // Any text is true; a string that lost its payload has no truth.
        if (!StringData())
            return false;
        out = true;
        return true;
    default:
        if (IsDouble(m_type))
        {
            out = m_value.d != 0.0;
            return true;
        }
        return false;
    }
}

bool CTypedValue::GetWord(WORD& out) const
{
    out = 0;
    LONG value;
    if (!IntegerView(value))
        return false;
    // Keeps the low 16 bits without a range check: 65537 gives 1 and -1 gives 65535.
    out = static_cast<WORD>(value);
    return true;
}

bool CTypedValue::GetLong(LONG& out) const
{
    out = 0;
    if (m_type == kVtColor)
    {
        // The packed colour is passed on bit for bit, so an int made from it gives the same colour
        // again in GetColorValue.
        out = static_cast<LONG>(m_value.color);
        return true;
    }
    return IntegerView(out);
}

bool CTypedValue::GetInt(int& out) const
{
    LONG value;
    bool ok = GetLong(value);
    // Defined on failure too, because GetLong sets its result to 0 first.
    out = value;
    return ok;
}

bool CTypedValue::GetFloat(float& out) const
{
    out = 0.0f;
    switch (m_type)
    {
    case kVtByte:
        out = m_value.b;
        return true;
    case kVtShort:
        out = m_value.s;
        return true;
    case kVtInt:
        // A float holds whole numbers exactly only up to 2 to the power of 24: 16777217 becomes
        // 16777216.
        out = static_cast<float>(m_value.i);
        return true;
    case kVtFloat:
        out = m_value.f;
        return true;
    case kVtBool:
        out = m_value.bo ? 1.0f : 0.0f;
        return true;
    default:
        // Both limits are exclusive, so doubles equal to FLT_MAX or beyond it are refused, and so
        // are the infinities and NaN; out then stays 0. A value that is already a float is passed
        // on above without this test.
        if (IsDouble(m_type) && m_value.d > -static_cast<double>(FLT_MAX) &&
            m_value.d < static_cast<double>(FLT_MAX))
        {
            out = static_cast<float>(m_value.d);
            return true;
        }
        return false;
    }
}

bool CTypedValue::GetDouble(double& out) const
{
    out = 0.0;
    switch (m_type)
    {
    case kVtByte:
        out = m_value.b;
        return true;
    case kVtShort:
        out = m_value.s;
        return true;
    case kVtInt:
        out = m_value.i;
        return true;
    case kVtFloat:
        out = m_value.f;
        return true;
    case kVtBool:
        out = m_value.bo ? 1.0 : 0.0;
        return true;
    default:
        if (IsDouble(m_type))
        {
            out = m_value.d;
            return true;
        }
        return false;
    }
}

bool CTypedValue::GetTime(time_t& out) const
{
    // No other kind converts to a time, not even an int, and on failure out keeps what it had,
    // unlike in the number getters.
    if (m_type != kVtTime)
        return false;
    out = m_value.t;
    return true;
}

bool CTypedValue::GetColor(CColor& out) const
{
    // Strict counterpart of GetColorValue, which also builds colours from ints, strings and
    // arrays.
    if (m_type != kVtColor)
        return false;
    out.SetRGBA(m_value.color);
    return true;
}

bool CTypedValue::GetColorValue(CColor& out) const
{
    switch (m_type)
    {
    case kVtColor:
        out.SetRGBA(m_value.color);
        return true;
    case kVtInt:
        out.SetRGBA(static_cast<uint32_t>(m_value.i));
        return true;
    case kVtString:
    {
        CRefCountedString* data = StringData();
        // The text form is left to SetFromString; a string without its payload is refused before
        // that.
        return data && out.SetFromString(data->m_string.GetString());
    }
    case kVtArray:
    {
        CTypedValueArray* data = ArrayData();
        if (!data || (data->m_array.size() != 3 && data->m_array.size() != 4))
            return false;
        // With three elements the last entry stays 255 and becomes the fourth argument of SetRGBA.
        BYTE channels[4] = {0, 0, 0, 255};
        for (size_t i = 0; i < data->m_array.size(); ++i)
        {
            const CTypedValue& element = data->m_array[i];
            // The kind of each element sets its scale: integers count from 0 to 255,
            // floating-point numbers from 0 to 1. An int 1 thus gives channel 1, but a float 1.0
            // gives 255. An element of a kind not listed refuses the whole array before out is
            // written.
            switch (element.m_type)
            {
            case kVtByte:
                channels[i] = element.m_value.b;
                break;
            case kVtShort:
                channels[i] = static_cast<BYTE>(std::clamp<int>(element.m_value.s, 0, 255));
                break;
            case kVtInt:
                channels[i] = static_cast<BYTE>(std::clamp<LONG>(element.m_value.i, 0, 255));
                break;
            case kVtFloat:
                channels[i] = FractionToByte(element.m_value.f);
                break;
            case kVtDouble:
                channels[i] = FractionToByte(element.m_value.d);
                break;
            default:
                return false;
            }
        }
        out.SetRGBA(channels[0], channels[1], channels[2], channels[3]);
        return true;
    }
    default:
        return false;
    }
}

bool CTypedValue::GetString(CString& out) const
{
    switch (m_type)
    {
    case kVtByte:
        out.Format(_T("%d"), int(m_value.b));
        return true;
    case kVtShort:
        out.Format(_T("%d"), int(m_value.s));
        return true;
    case kVtInt:
        out.Format(_T("%d"), int(m_value.i));
        return true;
    case kVtFloat:
        // %g keeps six significant digits, so 1234567 reads 1.23457e+06 and the text does not
        // always give back the same number.
        out.Format(_T("%g"), double(m_value.f));
        return true;
    case kVtBool:
        out = m_value.bo ? _T("true") : _T("false");
        return true;
    case kVtTime:
    {
        char buffer[64];
        time_t t = m_value.t;
        // ctime_r writes the local time and ends its text with a line feed, which stays in the
        // result. It needs 26 bytes, fewer than the buffer has.
        if (ctime_r(&t, buffer) == nullptr)
            return false;
        out = CString(buffer);
        return true;
    }
    case kVtString:
    {
        CRefCountedString* data = StringData();
        // A string without its payload shows as the word NULL, whereas Write stores it as an empty
        // string.
        out = data ? data->m_string : CString(_T("NULL"));
        return true;
    }
    // Apart from the double kinds, what arrives here has no text: empty values, colours, arrays
    // and geometry.
    default:
        if (IsDouble(m_type))
        {
            out.Format(_T("%g"), m_value.d);
            return true;
        }
        return false;
    }
}

bool CTypedValue::GetPoint3d(CPoint3d& out) const
{
    // The kind is compared first because NumbersData serves all geometric kinds; without that a
    // vector would pass as a point.
    CRefCountedArrayData<double>* data = m_type == kVtPoint3d ? NumbersData() : nullptr;
    if (!data)
        return false;
    out.Set(data->m_array[0], data->m_array[1], data->m_array[2]);
    return true;
}

bool CTypedValue::GetVector3d(CVector3d& out) const
{
    CRefCountedArrayData<double>* data = m_type == kVtVector3d ? NumbersData() : nullptr;
    if (!data)
        return false;
    out.Set(data->m_array[0], data->m_array[1], data->m_array[2]);
    return true;
}

bool CTypedValue::GetUnitVector3d(CUnitVector3d& out) const
{
    CRefCountedArrayData<double>* data = m_type == kVtUnitVector3d ? NumbersData() : nullptr;
    if (!data)
        return false;
    out.Set(data->m_array[0], data->m_array[1], data->m_array[2]);
    return true;
}

bool CTypedValue::GetTransformation(CTransformation& out) const
{
    CRefCountedArrayData<double>* data = m_type == kVtTransform ? NumbersData() : nullptr;
    if (!data)
        return false;
    out.Set(data->m_array.data());
    return true;
}

bool CTypedValue::GetVariant(VARIANT& out) const
{
    // Cleared before the kind is known, so out loses its old content even when the answer is
    // false.
    VariantClear(&out);
    switch (m_type)
    {
    case kVtByte:
        out.vt = VT_I1;
        // The bits are kept: a byte 200 goes through the signed field and is 200 again after the
        // cast in SetVariant.
        out.cVal = static_cast<CHAR>(m_value.b);
        return true;
    case kVtShort:
        out.vt = VT_I2;
        out.iVal = m_value.s;
        return true;
    case kVtInt:
        out.vt = VT_I4;
        out.lVal = m_value.i;
        return true;
    case kVtColor:
        out.vt = VT_I4;
        // A variant has no colour type here, so the colour travels as an integer and SetVariant
        // brings it back as kVtInt.
        out.lVal = static_cast<LONG>(m_value.color);
        return true;
    case kVtFloat:
        out.vt = VT_R4;
        out.fltVal = m_value.f;
        return true;
    case kVtBool:
        out.vt = VT_BOOL;
        out.boolVal = m_value.bo ? 1 : 0;
        return true;
    case kVtTime:
    {
        double date = 0.0;
        TimeToVariantDate(m_value.t, &date);
        out.vt = VT_DATE;
        out.date = date;
        return true;
    }
    case kVtString:
    {
        CString text;
        // The answer needs no test, since GetString succeeds for every kVtString.
        GetString(text);
        out.bstrVal = platform::autorelease(std::make_unique<NSString>(text.GetNSString()));
        out.vt = VT_BSTR;
        return true;
    }
    default:
        if (IsDouble(m_type))
        {
            // All the double kinds share this type, so they come back from SetVariant as plain
            // kVtDouble.
            out.vt = VT_R8;
            out.dblVal = m_value.d;
            return true;
        }
        return false;
    }
}

bool CTypedValue::SetVariant(const VARIANT& v)
{
    // An unsupported variant type therefore leaves this value empty.
    Clear();
    switch (v.vt)
    {
    case VT_I1:
        SetByte(static_cast<BYTE>(v.cVal));
        return true;
    case VT_I2:
        SetShort(v.iVal);
        return true;
    case VT_I4:
        *this = static_cast<int>(v.lVal);
        return true;
    case VT_R4:
        *this = v.fltVal;
        return true;
    case VT_R8:
        *this = v.dblVal;
        return true;
    case VT_BOOL:
        *this = v.boolVal != 0;
        return true;
    case VT_DATE:
    {
        time_t t = 0;
        VariantDateToTime(v.date, &t);
        SetTime(t);
        return true;
    }
    // A null string pointer gives a value of string kind with empty text.
    case VT_BSTR:
        *this = v.bstrVal ? CString(*v.bstrVal) : CString();
        return true;
    default:
        return false;
    }
}

BYTE CTypedValue::AsByte() const
{
    LONG value;
    if (!IntegerView(value))
        throw CConversionError(kVtByte);
    // Only the low 8 bits remain: 300 gives 44 and -1 gives 255.
    return static_cast<BYTE>(value);
}

SHORT CTypedValue::AsShort() const
{
    LONG value;
    if (!IntegerView(value))
        throw CConversionError(kVtShort);
    // Takes the low 16 bits and reads them as signed, so 40000 gives -25536.
    return static_cast<SHORT>(static_cast<WORD>(value));
}

int CTypedValue::AsInt() const
{
    int value;
    // Going through GetInt lets a colour pass as its packed number, while AsByte and AsShort use
    // IntegerView and throw for one.
    if (!GetInt(value))
        throw CConversionError(kVtInt);
    return value;
}

float CTypedValue::AsFloat() const
{
    float value;
    if (!GetFloat(value))
        throw CConversionError(kVtFloat);
    return value;
}

double CTypedValue::AsDouble() const
{
    double value;
    if (!GetDouble(value))
        throw CConversionError(kVtDouble);
    return value;
}

bool CTypedValue::AsBool() const
{
    bool value;
    if (!GetBool(value))
        throw CConversionError(kVtBool);
    return value;
}

CColor CTypedValue::AsColor() const
{
    CColor value;
    // Uses the wide conversion, so ints, colour strings and arrays of channels are accepted as
    // well.
    if (!GetColorValue(value))
        throw CConversionError(kVtColor);
    return value;
}

CString CTypedValue::AsString() const
{
    CString value;
    if (!GetString(value))
        throw CConversionError(kVtString);
    return value;
}

CTypedValueArrayRef CTypedValue::AsArray() const
{
    CTypedValueArray* data = ArrayData();
    if (!data)
        throw CConversionError(kVtArray);
    // This reference belongs to the handle, whose destructor gives it back. The handle shares the
    // elements without copying them and keeps them alive even if this value is assigned something
    // else.
    data->AddRef();
    return CTypedValueArrayRef(data);
}

// ---- geometry

bool CTypedValue::ContainsGeometry() const
{
    // Judged by the code alone, so a geometric kind counts even without its payload. Arrays are
    // searched through all their levels, and an empty one contains none.
    if (m_type >= kVtPoint3d && m_type <= kVtTransform)
        return true;
    if (CTypedValueArray* data = ArrayData())
        return std::any_of(data->m_array.begin(), data->m_array.end(),
                           [](const CTypedValue& element) { return element.ContainsGeometry(); });
    return false;
}

bool CTypedValue::Transform(const CTransformation& xform)
{
    if (m_type == kVtArray)
    {
        CTypedValueArray* old = ArrayData();
        if (!old)
            return false;
        // A fresh copy, so values that share the old elements keep them as they are.
        auto* copy = new CTypedValueArray(old->m_array);
        // Released only after the copy is complete. The copied elements still share their own
        // payloads with the old ones, but the calls below replace those payloads instead of
        // changing them in place.
        old->Release();
        m_value.p = copy;
        bool moved = false;
        // The call stands left of the ||, so each element is transformed even after an earlier one
        // has answered true; the other way round the loop would skip the rest.
        for (CTypedValue& element : copy->m_array)
            moved = element.Transform(xform) || moved;
        return moved;
    }
    CRefCountedArrayData<double>* data = NumbersData();
    if (!data)
        return false;
    // n refers into the payload that the assignments below give up. Each case therefore builds a
    // local object first and must not use n after assigning.
    const std::vector<double>& n = data->m_array;
    // Each kind is rebuilt as its own class, so that the matching Transform overload is chosen and
    // the result keeps its kind.
    switch (m_type)
    {
    case kVtPoint3d:
    {
        CPoint3d p(n[0], n[1], n[2]);
        xform.Transform(p);
        *this = p;
        return true;
    }
    case kVtVector3d:
    {
        CVector3d v(n[0], n[1], n[2]);
        xform.Transform(v);
        *this = v;
        return true;
    }
    case kVtUnitVector3d:
    {
        CUnitVector3d u;
        u.Set(n[0], n[1], n[2]);
        xform.Transform(u);
        *this = u;
        return true;
    }
    default:
    {
        // The order matters, as such products do not commute: xform has to stay on the left.
        CTransformation composed = xform * TransformFrom(n.data());
        *this = composed;
        return true;
    }
    }
}

// ---- archive form

void CTypedValue::Write(CArchive& ar) const
{
    ar << static_cast<BYTE>(m_type & 0xFF);
    switch (m_type)
    {
    case kVtByte:
        ar << m_value.b;
        break;
    case kVtShort:
        // Written as its unsigned twin; ReadAt casts the same bits back to SHORT.
        ar << static_cast<WORD>(m_value.s);
        break;
    case kVtInt:
        ar << static_cast<LONG>(m_value.i);
        break;
    case kVtFloat:
        ar << m_value.f;
        break;
    case kVtBool:
        ar << m_value.bo;
        break;
    case kVtColor:
    {
        CColor c;
        c.SetRGBA(m_value.color);
        // The fourth byte is 255 whatever the alpha of the colour, so a colour is opaque after
        // reading.
        ar << c.GetRed() << c.GetGreen() << c.GetBlue() << static_cast<BYTE>(255);
        break;
    }
    case kVtTime:
        ar << static_cast<LONG>(ArchiveTime(m_value.t));
        break;
    case kVtString:
    {
        CRefCountedString* data = StringData();
        // The body is written even without a payload, because ReadAt expects a string after this
        // code.
        ar << (data ? data->m_string : CString());
        break;
    }
    case kVtArray:
    {
        CTypedValueArray* data = ArrayData();
        size_t count = data ? data->m_array.size() : 0;
        // The count comes first, then each element with its own code byte and body. A count of 0
        // reads back as an empty value, not as an empty array.
        ar << static_cast<LONG>(count);
        for (size_t i = 0; i < count; ++i)
            data->m_array[i].Write(ar);
        break;
    }
    case kVtPoint3d:
    case kVtVector3d:
    case kVtUnitVector3d:
    {
        CRefCountedArrayData<double>* data = NumbersData();
        // A value that lost its payload writes the zero point or vector, or the z axis.
        const double fallback[3] = {0.0, 0.0, m_type == kVtUnitVector3d ? 1.0 : 0.0};
        WriteDoubles(ar, data ? data->m_array.data() : fallback, 3);
        break;
    }
    case kVtTransform:
    {
        CRefCountedArrayData<double>* data = NumbersData();
        CTransformation t = data ? TransformFrom(data->m_array.data()) : CTransformation();
        // The stored form is 9 matrix numbers, 3 of translation and the scale, not the 16 held in
        // memory. ReadAt takes them in this order.
        WriteDoubles(ar, t.m_matrix, 9);
        WriteDoubles(ar, t.m_translation, 3);
        ar << t.m_scale;
        break;
    }
    default:
        if (IsDouble(m_type))
            ar << m_value.d;
        break;
    }
}

void CTypedValue::Read(CArchive& ar)
{
    // The outermost value is level 0; each array passes one level more to its elements.
    ReadAt(ar, 0);
}

void CTypedValue::ReadAt(CArchive& ar, int depth)
{
    Clear();
    BYTE code;
    ar >> code;
    // The code comes first: a body that fails to arrive leaves the kind without its payload.
    m_type = code;
    switch (m_type)
    {
    case kVtByte:
        ar >> m_value.b;
        break;
    case kVtShort:
    {
        WORD w;
        ar >> w;
        m_value.s = static_cast<SHORT>(w);
        break;
    }
    case kVtInt:
        ar >> m_value.i;
        break;
    case kVtFloat:
        ar >> m_value.f;
        break;
    case kVtBool:
        ar >> m_value.bo;
        break;
    case kVtColor:
    {
        BYTE r, g, b, a;
        // Four bytes in the order that Write uses; all four must be taken, or the next value would
        // start at the wrong place.
        ar >> r >> g >> b >> a;
        m_value.color = CColor(r, g, b, a).GetRGBA();
        break;
    }
    case kVtTime:
    {
        DWORD t;
        // Unsigned, so a stored number with its top bit set becomes a late time and not one before
        // 1970, where time_t is wider than 32 bits.
        ar >> t;
        m_value.t = static_cast<time_t>(t);
        break;
    }
    case kVtString:
    {
        CString text;
        // Read into a local first, so the payload is attached only when the whole text has
        // arrived.
        ar >> text;
        m_value.p = new CRefCountedString(text);
        break;
    }
    case kVtArray:
    {
        LONG count;
        ar >> count;
        // Covers negative counts as well as 0; Clear takes back the array code set above.
        if (count <= 0)
        {
            Clear();
            break;
        }
        // Each nested array is a further recursive call, so this limit bounds the stack that
        // deeply nested data can use.
        if (depth >= kMaxReadDepth)
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        // Every element takes at least its type byte: a count beyond the bytes left is a lie.
        ULONGLONG left = ar.GetBytesLeft();
        if (static_cast<ULONGLONG>(count) > left)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        std::vector<CTypedValue> elements;
        // An element takes far more room in memory than its single byte in the file, so the
        // advance reservation is capped at 65536 elements; beyond that the vector grows as
        // elements really arrive.
        elements.reserve(static_cast<size_t>(std::min<ULONGLONG>(static_cast<ULONGLONG>(count), 65536)));
        for (LONG i = 0; i < count; ++i)
        {
            CTypedValue element;
            // If this throws, the elements read so far are freed with the vector, and this value
            // keeps the array code without a payload.
            element.ReadAt(ar, depth + 1);
            elements.push_back(std::move(element));
        }
        m_value.p = new CTypedValueArray(std::move(elements));
        break;
    }
    case kVtPoint3d:
    case kVtVector3d:
    {
        double n[3];
        ReadDoubles(ar, n, 3);
        // The code from the archive is passed on, so points and vectors can share this branch and
        // keep their kinds.
        SetNumbers(code, n, 3);
        break;
    }
    case kVtUnitVector3d:
    {
        double n[3];
        ReadDoubles(ar, n, 3);
        // Rebuilt through the class instead of storing the raw numbers, so the value takes the
        // same path as an assigned unit vector.
        CUnitVector3d u;
        u.Set(n[0], n[1], n[2]);
        *this = u;
        break;
    }
    case kVtTransform:
    {
        double m9[9], t3[3], scale;
        ReadDoubles(ar, m9, 9);
        ReadDoubles(ar, t3, 3);
        ar >> scale;
        CTransformation t;
        // Joins the stored parts again; the assignment then turns them into the 16 numbers held in
        // memory.
        t.SetComponents(m9, t3, scale);
        *this = t;
        break;
    }
    default:
        if (IsDouble(m_type))
            ar >> m_value.d;
        // Codes 0 and 1 have no body; unknown codes keep their code and read nothing more.
        break;
    }
}

CArchive& operator>>(CArchive& ar, CTypedValue& value)
{
    // Exceptions from the archive pass through to the caller, and the value may then hold a kind
    // without its payload.
    value.Read(ar);
    return ar;
}

} // namespace utils
} // namespace tavrel
