/*
 * Holds one tagged value and moves it between C++ types, other Variants and XML. Constructors and
 * assignment operators forward to the setters, which release the old content through Clear and
 * then write the kind tag and the union member together; the remaining code trusts the tag to say
 * which member is live. Numbers sit in the union itself, geometry is owned on the heap, and text
 * and XML objects are shared by reference counts. Getters convert between numeric kinds or hand
 * out the stored pointer. WriteXML stores the tag beside the content, and ReadXML uses that tag to
 * choose the setter.
 */
#include "xml/Variant.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/cexception.h"
#include "foundation/color.h"
#include "geometry/point3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "xml/xmlhelpers.h"
#include "xml/xmlnamespaces.h"

namespace tavrel
{

using geometry::CPoint3d;
using geometry::CTransformation;
using geometry::CUnitVector3d;
using geometry::CVector3d;

namespace
{

// The name that assertion reports carry beside the line number. It is not this file's path,
// xml/Variant.cpp, so searching for a reported name by path does not lead here.
const char* const kSource = "common/model/Variant";

// Rounds toward zero into 32 bits; values beyond the range saturate and NaN gives 0, so that no
// stored number makes the conversion undefined.
int32_t Truncate(double value)
{
    if (std::isnan(value))
        return 0;
    // Both limits are exact as doubles, so a value such as 2147483647.5 is caught here and does
    // not reach the cast.
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Values of 2^31 and above are taken down by 2^31, truncated and taken up again.
uint32_t TruncateUnsigned(double value)
{
    if (value >= 2147483648.0)
    {
        if (value >= 4294967295.0)
            return UINT32_MAX;
        // 3000000000.7 becomes 852516352.7, truncates to 852516352 and comes back as 3000000000.
        // The signed conversion thus stays within its range.
        return static_cast<uint32_t>(Truncate(value - 2147483648.0)) + 2147483648u;
    }
    // Negative values wrap: -1.5 truncates to -1 and gives 4294967295. NaN fails the comparison
    // above and becomes 0 here.
    return static_cast<uint32_t>(Truncate(value));
}

// Builds the copy from the sixteen matrix values of the source. The caller owns the result; in
// SetTransform it becomes the value's own and Clear deletes it.
CTransformation* CopyTransform(const CTransformation& source)
{
    double matrix[16];
    source.GetMatrix(matrix);
    return new CTransformation(matrix);
}

} // namespace

// Ties the element name and namespace to the factory. Every Variant answers this one object from
// GetXMLClassInfo.
XMLClassInfo Variant::classInfo("Variant", "variant", kTypesNamespace, &Variant::Create);

// Gives an empty value on the heap, ready for ReadXML to fill.
IXMLSerializableObject* Variant::Create()
{
    return new Variant;
}

// ---- Construction and stores

Variant::Variant() : m_type(kVTypeEmpty)
{
    m_value.m_pObject = nullptr;
}

// Like the converting constructors below, this first delegates to the default constructor. The
// setters begin with Clear, which reads the tag to decide what to delete, so the tag must already
// say empty; an uninitialised one could make Clear free a garbage pointer.
Variant::Variant(const Variant& other) : Variant()
{
    Assign(other);
}
Variant::Variant(bool value) : Variant()
{
    SetBool(value);
}
Variant::Variant(char value) : Variant()
{
    SetChar(value);
}
Variant::Variant(unsigned char value) : Variant()
{
    SetChar(value);
}
Variant::Variant(short value) : Variant()
{
    SetShort(value);
}
Variant::Variant(unsigned short value) : Variant()
{
    SetShort(value);
}
Variant::Variant(int value) : Variant()
{
    SetInt(value);
}
Variant::Variant(unsigned int value) : Variant()
{
    SetInt(value);
}
Variant::Variant(long value) : Variant()
{
    SetLong(value);
}
Variant::Variant(unsigned long value) : Variant()
{
    SetLong(value);
}
Variant::Variant(float value) : Variant()
{
    SetFloat(value);
}
Variant::Variant(double value) : Variant()
{
    SetDouble(value);
}
Variant::Variant(const ustring& value) : Variant()
{
    SetString(value);
}
Variant::Variant(const utils::CColor& value) : Variant()
{
    SetColor(value);
}
Variant::Variant(const CPoint3d& value) : Variant()
{
    SetPoint3d(value);
}
Variant::Variant(const CVector3d& value) : Variant()
{
    SetVector3d(value);
}
Variant::Variant(const CUnitVector3d& value) : Variant()
{
    SetUnitVector3d(value);
}
Variant::Variant(const CTransformation& value) : Variant()
{
    SetTransform(value);
}
Variant::Variant(IXMLSerializableObject* object) : Variant()
{
    SetXMLObject(object);
}

Variant::~Variant()
{
    Clear();
}

Variant& Variant::operator=(const Variant& other)
{
    Assign(other);
    return *this;
}
// The assignments from a plain value replace the kind as well as the content: after assigning a
// bool to a value that held text, the kind is bool. The overload chosen by the argument's C++ type
// decides the new kind.
Variant& Variant::operator=(bool value)
{
    SetBool(value);
    return *this;
}
Variant& Variant::operator=(char value)
{
    SetChar(value);
    return *this;
}
Variant& Variant::operator=(unsigned char value)
{
    SetChar(value);
    return *this;
}
Variant& Variant::operator=(short value)
{
    SetShort(value);
    return *this;
}
Variant& Variant::operator=(unsigned short value)
{
    SetShort(value);
    return *this;
}
Variant& Variant::operator=(int value)
{
    SetInt(value);
    return *this;
}
Variant& Variant::operator=(unsigned int value)
{
    SetInt(value);
    return *this;
}
Variant& Variant::operator=(long value)
{
    SetLong(value);
    return *this;
}
Variant& Variant::operator=(unsigned long value)
{
    SetLong(value);
    return *this;
}
Variant& Variant::operator=(float value)
{
    SetFloat(value);
    return *this;
}
Variant& Variant::operator=(double value)
{
    SetDouble(value);
    return *this;
}
Variant& Variant::operator=(const ustring& value)
{
    SetString(value);
    return *this;
}
Variant& Variant::operator=(const utils::CColor& value)
{
    SetColor(value);
    return *this;
}
Variant& Variant::operator=(const CPoint3d& value)
{
    SetPoint3d(value);
    return *this;
}
Variant& Variant::operator=(const CVector3d& value)
{
    SetVector3d(value);
    return *this;
}
Variant& Variant::operator=(const CUnitVector3d& value)
{
    SetUnitVector3d(value);
    return *this;
}
Variant& Variant::operator=(const CTransformation& value)
{
    SetTransform(value);
    return *this;
}
Variant& Variant::operator=(IXMLSerializableObject* object)
{
    SetXMLObject(object);
    return *this;
}

// Releases what the current kind owns and leaves the value empty with a null pointer, so a second
// call does nothing. Each new heap-backed kind needs a case here, one in Assign, and one each in
// the comparison and the XML methods.
void Variant::Clear()
{
    switch (m_type)
    {
    case kVTypeString:
        if (SharedString* record = m_value.m_pString)
        {
            // The record goes away with its last holder. With two values sharing a text, the first
            // Clear takes the count from 2 to 1 and the second deletes the record.
            if (record->count > 0)
                --record->count;
            if (record->count == 0)
                delete record;
        }
        break;
    case kVTypePoint3d:
        delete m_value.m_pPoint;
        break;
    case kVTypeVector3d:
        delete m_value.m_pVector;
        break;
    case kVTypeUnitVector3d:
        delete m_value.m_pUnitVector;
        break;
    case kVTypeTransform:
        delete m_value.m_pTransform;
        break;
    // Gives back the reference that SetXMLObject took. The object is not deleted directly, since
    // other holders may still count on it.
    case kVTypeXMLObject:
        if (m_value.m_pObject)
            dynamic_cast<IRefCount*>(m_value.m_pObject)->Release();
        break;
    default:
        break;
    }
    m_type = kVTypeEmpty;
    m_value.m_pObject = nullptr;
}

// Copies by kind: text and XML objects are shared with the source, while geometry is duplicated,
// so changing a point through one value's pointer does not affect the other value.
void Variant::Assign(const Variant& other)
{
    // Without this test, assigning a number to itself would lose it: the default case clears this
    // value first and would then copy the emptied tag and union back.
    if (this == &other)
        return;
    switch (other.m_type)
    {
    case kVTypeString:
        SetString(other.m_value.m_pString);
        break;
    case kVTypePoint3d:
        SetPoint3d(*other.m_value.m_pPoint);
        break;
    case kVTypeVector3d:
        SetVector3d(*other.m_value.m_pVector);
        break;
    case kVTypeUnitVector3d:
        SetUnitVector3d(*other.m_value.m_pUnitVector);
        break;
    case kVTypeTransform:
        SetTransform(*other.m_value.m_pTransform);
        break;
    case kVTypeXMLObject:
        SetXMLObject(other.m_value.m_pObject);
        break;
    // The numeric kinds, time and empty own nothing, so the union can be copied whole. A kind that
    // holds a pointer must not fall through to here, or two values would delete the same object.
    default:
        Clear();
        m_type = other.m_type;
        m_value = other.m_value;
        break;
    }
}

void Variant::SetBool(bool value)
{
    Clear();
    m_type = kVTypeBool;
    m_value.m_bool = value ? 1 : 0;
}

void Variant::SetChar(char value)
{
    Clear();
    m_type = kVTypeChar;
    m_value.m_char = static_cast<signed char>(value);
}

// Unsigned values share the signed kind and keep their bits. 200 is stored as -56: GetUChar gives
// 200 again, but GetInt gives -56.
void Variant::SetChar(unsigned char value)
{
    SetChar(static_cast<char>(value));
}

void Variant::SetShort(short value)
{
    Clear();
    m_type = kVTypeShort;
    m_value.m_short = value;
}

// 40000 is stored as -25536. GetUShort restores 40000, because a stored short is not range-checked
// for two-byte results; GetInt gives -25536.
void Variant::SetShort(unsigned short value)
{
    SetShort(static_cast<short>(value));
}

void Variant::SetInt(int value)
{
    Clear();
    m_type = kVTypeInt;
    m_value.m_int = value;
}

void Variant::SetInt(unsigned int value)
{
    SetInt(static_cast<int>(value));
}

// The long kind holds 32 bits whatever the width of the platform's long; higher bits are dropped.
// Where long has 64 bits, 4294967301 is stored as 5.
void Variant::SetLong(long value)
{
    Clear();
    m_type = kVTypeLong;
    m_value.m_long = static_cast<int32_t>(value);
}

// Going through int32_t keeps the low 32 bits and makes the sign the same for either width of
// long: 4294967295 is stored as -1, and GetULong turns it back into 4294967295.
void Variant::SetLong(unsigned long value)
{
    SetLong(static_cast<long>(static_cast<int32_t>(value)));
}

void Variant::SetFloat(float value)
{
    Clear();
    m_type = kVTypeFloat;
    m_value.m_float = value;
}

void Variant::SetDouble(double value)
{
    Clear();
    m_type = kVTypeDouble;
    m_value.m_double = value;
}

void Variant::SetTime(time_t value)
{
    Clear();
    m_type = kVTypeTime;
    m_value.m_time = value;
}

void Variant::SetString(const ustring& value)
{
    Clear();
    m_type = kVTypeString;
    m_value.m_pString = new SharedString(value);
}

// Colours have no kind of their own. Afterwards GetType answers long, the value equals a plain
// long with the same bits, and XML stores it as a long.
void Variant::SetColor(const utils::CColor& value)
{
    Clear();
    m_type = kVTypeLong;
    m_value.m_long = static_cast<int32_t>(value.GetRGBA());
}

// Setting the record already held changes nothing, the count included.
void Variant::SetString(SharedString* record)
{
    if (m_type == kVTypeString && m_value.m_pString == record)
        return;
    // The new reference is taken before Clear, because clearing may release an XML object that
    // itself held the last other reference to this record.
    if (record)
        ++record->count;
    Clear();
    if (!record)
        return;
    m_type = kVTypeString;
    m_value.m_pString = record;
}

void Variant::SetPoint3d(const CPoint3d& value)
{
    // The copy is made before Clear because the argument may be this value's own point, obtained
    // from GetPoint3d; clearing first would delete it before it was read. The vector, unit vector
    // and transformation setters keep the same order for the same reason.
    CPoint3d* copy = new CPoint3d(value);
    Clear();
    m_type = kVTypePoint3d;
    m_value.m_pPoint = copy;
}

void Variant::SetVector3d(const CVector3d& value)
{
    CVector3d* copy = new CVector3d(value);
    Clear();
    m_type = kVTypeVector3d;
    m_value.m_pVector = copy;
}

void Variant::SetUnitVector3d(const CUnitVector3d& value)
{
    CUnitVector3d* copy = new CUnitVector3d(value.X(), value.Y(), value.Z());
    Clear();
    m_type = kVTypeUnitVector3d;
    m_value.m_pUnitVector = copy;
}

void Variant::SetTransform(const CTransformation& value)
{
    CTransformation* copy = CopyTransform(value);
    Clear();
    m_type = kVTypeTransform;
    m_value.m_pTransform = copy;
}

// Shares the object by taking a reference. A null pointer, or an object without IRefCount, leaves
// the value empty; such an object is neither kept nor deleted here.
void Variant::SetXMLObject(IXMLSerializableObject* object)
{
    if (m_type == kVTypeXMLObject && m_value.m_pObject == object)
        return;
    // Only reference-counted objects can be shared by values.
    IRefCount* counted = dynamic_cast<IRefCount*>(object);
    // Taken before Clear, since releasing the old object could otherwise drop the last reference
    // to the new one.
    if (counted)
        counted->AddRef();
    Clear();
    if (!counted)
        return;
    m_type = kVTypeXMLObject;
    m_value.m_pObject = object;
}

// ---- Conversions

void Variant::Assert(int line, const char* expression) const
{
    AfxAssertFailedLine(kSource, line, expression);
}

// A macro, so that the report carries the line of the getter that failed and the text of its
// condition. Execution goes on if Assert returns, which is why the getters test the kind again
// before touching the union.
#define KV_VARIANT_CHECK(condition) ((condition) ? static_cast<void>(0) : Assert(__LINE__, #condition))

// Compares with zero instead of truncating, so 0.4 is true although GetInt gives 0 for it. The
// conversion runs one way: the numeric getters do not accept the bool kind and report an
// assertion.
bool Variant::GetBool() const
{
    switch (m_type)
    {
    case kVTypeBool:
        return m_value.m_bool != 0;
    case kVTypeChar:
        return m_value.m_char != 0;
    case kVTypeShort:
        return m_value.m_short != 0;
    case kVTypeInt:
        return m_value.m_int != 0;
    case kVTypeLong:
        return m_value.m_long != 0;
    case kVTypeFloat:
        return m_value.m_float != 0.0f;
    case kVTypeDouble:
        return m_value.m_double != 0.0;
    default:
        Assert(__LINE__, "0");
        return false;
    }
}

// The narrow integer getters differ only in their type and range: a value at or beyond the range
// (by magnitude) reports an assertion naming the field it came from, then converts as a cast does.
template <class T> T Variant::GetNarrow(int limit) const
{
    // Holds the longest text formed below, "fabsf(m_value.m_float) < 65536.0f", with room to
    // spare; snprintf cuts off anything longer.
    char expression[48];
    auto check = [&](bool inRange, const char* form)
    {
        if (!inRange)
        {
            std::snprintf(expression, sizeof expression, form, limit);
            Assert(__LINE__, expression);
        }
    };
    switch (m_type)
    {
    // A stored char needs no check, but its sign still matters: -1 read as an unsigned char gives
    // 255.
    case kVTypeChar:
        return static_cast<T>(m_value.m_char);
    case kVTypeShort:
        // A short fits every type but the one-byte ones.
        if (sizeof(T) == 1)
            check(abs(m_value.m_short) < limit, "abs(m_value.m_short) < %d");
        return static_cast<T>(m_value.m_short);
    case kVTypeInt:
        // GetChar on an int of 300 reports "abs(m_value.m_int) < 128" and then returns 44, the low
        // byte. The test is on magnitude, so GetUChar accepts -5 without a report and gives 251.
        check(abs(m_value.m_int) < limit, "abs(m_value.m_int) < %d");
        return static_cast<T>(m_value.m_int);
    case kVTypeLong:
        check(abs(m_value.m_long) < limit, "abs(m_value.m_long) < %d");
        return static_cast<T>(m_value.m_long);
    case kVTypeFloat:
        // The check comes before truncation: with limit 128, 127.9 passes and gives 127. NaN fails
        // the comparison, is reported and gives 0.
        check(fabsf(m_value.m_float) < static_cast<float>(limit), "fabsf(m_value.m_float) < %d.0f");
        return static_cast<T>(Truncate(m_value.m_float));
    case kVTypeDouble:
        check(fabs(m_value.m_double) < limit, "fabs(m_value.m_double) < %d.0");
        return static_cast<T>(Truncate(m_value.m_double));
    default:
        Assert(__LINE__, "0");
        return 0;
    }
}

signed char Variant::GetChar() const
{
    return GetNarrow<signed char>(128);
}

unsigned char Variant::GetUChar() const
{
    return GetNarrow<unsigned char>(256);
}

short Variant::GetShort() const
{
    return GetNarrow<short>(32768);
}

unsigned short Variant::GetUShort() const
{
    return GetNarrow<unsigned short>(65536);
}

int Variant::GetInt() const
{
    switch (m_type)
    {
    case kVTypeChar:
        return m_value.m_char;
    case kVTypeShort:
        return m_value.m_short;
    case kVTypeInt:
        return m_value.m_int;
    case kVTypeLong:
        return m_value.m_long;
    case kVTypeFloat:
        return Truncate(m_value.m_float);
    case kVTypeDouble:
        return Truncate(m_value.m_double);
    default:
        Assert(__LINE__, "0");
        return 0;
    }
}

// Differs from GetInt for large floating-point values: a double of 3000000000 gives 3000000000
// here, while GetInt stops at 2147483647. Stored integers go through GetInt and keep their bits,
// so -1 gives 4294967295.
unsigned int Variant::GetUInt() const
{
    switch (m_type)
    {
    case kVTypeChar:
    case kVTypeShort:
    case kVTypeInt:
    case kVTypeLong:
        return static_cast<unsigned int>(GetInt());
    case kVTypeFloat:
        return TruncateUnsigned(m_value.m_float);
    case kVTypeDouble:
        return TruncateUnsigned(m_value.m_double);
    default:
        Assert(__LINE__, "0");
        return 0;
    }
}

// Loses nothing, because a stored long has only 32 bits.
long Variant::GetLong() const
{
    return GetInt();
}

unsigned long Variant::GetULong() const
{
    return GetUInt();
}

float Variant::GetFloat() const
{
    switch (m_type)
    {
    case kVTypeChar:
        return m_value.m_char;
    case kVTypeShort:
        return m_value.m_short;
    case kVTypeInt:
        // A float has 24 significant bits, so larger integers may be rounded: 16777217 becomes
        // 16777216. GetDouble keeps every 32-bit integer exactly.
        return static_cast<float>(m_value.m_int);
    case kVTypeLong:
        return static_cast<float>(m_value.m_long);
    case kVTypeFloat:
        return m_value.m_float;
    case kVTypeDouble:
        return static_cast<float>(m_value.m_double);
    default:
        Assert(__LINE__, "0");
        return 0.0f;
    }
}

double Variant::GetDouble() const
{
    switch (m_type)
    {
    case kVTypeChar:
        return m_value.m_char;
    case kVTypeShort:
        return m_value.m_short;
    case kVTypeInt:
        return m_value.m_int;
    case kVTypeLong:
        return m_value.m_long;
    case kVTypeFloat:
        return m_value.m_float;
    case kVTypeDouble:
        return m_value.m_double;
    default:
        Assert(__LINE__, "m_type == kVTypeDouble");
        return 0.0;
    }
}

// ---- Typed getters. A wrong kind answers null rather than the bits of another kind's value.

IXMLSerializableObject* Variant::GetXMLObject() const
{
    KV_VARIANT_CHECK(m_type == kVTypeXMLObject);
    return m_type == kVTypeXMLObject ? m_value.m_pObject : nullptr;
}

void Variant::GetValue(IXMLSerializableObject*& object) const
{
    object = GetXMLObject();
}

// Points at the value's own storage, as the other geometry getters do. The caller must not delete
// it, and it dangles once the value is set again, assigned or destroyed. Writing through it
// changes the stored value.
CPoint3d* Variant::GetPoint3d() const
{
    KV_VARIANT_CHECK(m_type == kVTypePoint3d);
    return m_type == kVTypePoint3d ? m_value.m_pPoint : nullptr;
}

CVector3d* Variant::GetVector3d() const
{
    KV_VARIANT_CHECK(m_type == kVTypeVector3d);
    return m_type == kVTypeVector3d ? m_value.m_pVector : nullptr;
}

CUnitVector3d* Variant::GetUnitVector3d() const
{
    KV_VARIANT_CHECK(m_type == kVTypeUnitVector3d);
    return m_type == kVTypeUnitVector3d ? m_value.m_pUnitVector : nullptr;
}

CTransformation* Variant::GetTransform() const
{
    KV_VARIANT_CHECK(m_type == kVTypeTransform);
    return m_type == kVTypeTransform ? m_value.m_pTransform : nullptr;
}

time_t Variant::GetTime() const
{
    KV_VARIANT_CHECK(m_type == kVTypeTime);
    return m_type == kVTypeTime ? m_value.m_time : 0;
}

// Takes the long kind only, from whichever setter it came; an int with the same bits is reported
// and gives a colour made from 0.
utils::CColor Variant::GetColor() const
{
    KV_VARIANT_CHECK(m_type == kVTypeLong);
    return utils::CColor(m_type == kVTypeLong ? static_cast<uint32_t>(m_value.m_long) : 0u);
}

bool Variant::GetString(ustring& text) const
{
    KV_VARIANT_CHECK(m_type == kVTypeString);
    if (m_type != kVTypeString)
        return false;
    text = m_value.m_pString->text;
    return true;
}

// Refers to the shared record without copying, so the reference lasts only while some value still
// holds that record.
const ustring& Variant::GetStringRef() const
{
    KV_VARIANT_CHECK(m_type == kVTypeString);
    if (m_type == kVTypeString)
        return m_value.m_pString->text;
    // Static, so that the reference given for a wrong kind stays valid after the call.
    static const ustring empty;
    return empty;
}

#undef KV_VARIANT_CHECK

// ---- Comparison

bool Variant::operator==(const Variant& other) const
{
    // Kinds must match exactly: an int of 5 and a long of 5 differ, though both convert to 5. Two
    // empty values are unequal too, so operator!= cannot be used to find out whether an empty
    // value changed.
    if (m_type != other.m_type || m_type == kVTypeEmpty || m_type > kVTypeTime)
        return false;
    switch (m_type)
    {
    case kVTypeBool:
        return m_value.m_bool == other.m_value.m_bool;
    case kVTypeChar:
        return m_value.m_char == other.m_value.m_char;
    case kVTypeShort:
        return m_value.m_short == other.m_value.m_short;
    case kVTypeInt:
        return m_value.m_int == other.m_value.m_int;
    case kVTypeLong:
        return m_value.m_long == other.m_value.m_long;
    case kVTypeTime:
        return m_value.m_time == other.m_value.m_time;
    // Floats and doubles compare exactly, so NaN differs even from itself.
    case kVTypeFloat:
        return m_value.m_float == other.m_value.m_float;
    case kVTypeDouble:
        return m_value.m_double == other.m_value.m_double;
    // Compares the characters, so equal texts in separate records match.
    case kVTypeString:
        return m_value.m_pString->text == other.m_value.m_pString->text;
    // Points match within the length tolerance. Equality is therefore not transitive: a may equal
    // b and b equal c while a and c lie too far apart.
    case kVTypePoint3d:
        return m_value.m_pPoint->IsEqual(*other.m_value.m_pPoint, geometry::g_lengthTolerance);
    case kVTypeVector3d:
        return *m_value.m_pVector == *other.m_value.m_pVector;
    case kVTypeUnitVector3d:
        return *m_value.m_pUnitVector == *other.m_value.m_pUnitVector;
    case kVTypeTransform:
        return *m_value.m_pTransform == *other.m_value.m_pTransform;
    // Compares identity, not content: two objects read from the same XML are different values.
    case kVTypeXMLObject:
        return m_value.m_pObject == other.m_value.m_pObject;
    default:
        return false;
    }
}

// ---- XML

const XMLClassInfo* Variant::GetXMLClassInfo()
{
    return &classInfo;
}

// Writes the tag for an empty value as well, which lets ReadXML tell an empty value from an
// element without a type. The child element names used here must stay the same as those in
// ReadXML.
bool Variant::WriteXML(IXMLOutput& output)
{
    output.SetAttribute(ustring("type"), static_cast<int>(m_type));
    switch (m_type)
    {
    case kVTypeBool:
        // The stored flag is an unsigned integer; the comparison makes it a bool, the type that
        // ReadXML asks for. The casts in the following cases likewise choose the overload by type.
        output.WriteText(m_value.m_bool != 0);
        break;
    case kVTypeChar:
        output.WriteText(static_cast<char>(m_value.m_char));
        break;
    case kVTypeShort:
        output.WriteText(static_cast<short>(m_value.m_short));
        break;
    case kVTypeInt:
        output.WriteText(static_cast<int>(m_value.m_int));
        break;
    case kVTypeLong:
        output.WriteText(static_cast<long>(m_value.m_long));
        break;
    case kVTypeTime:
        output.WriteText(static_cast<long>(m_value.m_time));
        break;
    case kVTypeFloat:
        output.WriteText(m_value.m_float);
        break;
    case kVTypeDouble:
        output.WriteText(m_value.m_double);
        break;
    case kVTypeString:
        output.WriteText(m_value.m_pString->text);
        break;
    case kVTypePoint3d:
        if (m_value.m_pPoint)
            WriteXMLElement(output, ustring("point3d"), *m_value.m_pPoint);
        break;
    case kVTypeVector3d:
        if (m_value.m_pVector)
            WriteXMLElement(output, ustring("vector3d"), *m_value.m_pVector);
        break;
    case kVTypeUnitVector3d:
        if (m_value.m_pUnitVector)
            WriteXMLElement(output, ustring("unitVector3d"), *m_value.m_pUnitVector);
        break;
    case kVTypeTransform:
        if (m_value.m_pTransform)
            WriteXMLElement(output, ustring("transform"), *m_value.m_pTransform);
        break;
    case kVTypeXMLObject:
        output.WriteObject(m_value.m_pObject);
        break;
    default:
        break;
    }
    return true;
}

// Clears first, so a failed read leaves the value empty rather than holding its earlier content.
bool Variant::ReadXML(IXMLInput& input)
{
    Clear();
    int tag = 0;
    // A missing or unreadable type attribute is a failure, unlike a tag outside the known kinds.
    if (!input.GetAttribute(ustring("type"), tag))
        return false;
    // Tag 0 is a stored empty value. A tag outside 1 to 14, such as 15, also reads as empty and
    // reports success, so an unknown kind does not make the caller's read fail.
    if (tag <= static_cast<int>(kVTypeEmpty) || tag > static_cast<int>(kVTypeTime))
        return true;

    bool ok = false;
    switch (tag)
    {
    case kVTypeBool:
    {
        bool value = false;
        // The assignment inside the condition is intended: ok records the outcome of the read, and
        // the setter runs only on success. The other cases follow the same pattern.
        if ((ok = input.GetValue(value)))
            SetBool(value);
        break;
    }
    case kVTypeChar:
    {
        char value = 0;
        if ((ok = input.GetValue(value)))
            SetChar(value);
        break;
    }
    case kVTypeShort:
    {
        short value = 0;
        if ((ok = input.GetValue(value)))
            SetShort(value);
        break;
    }
    case kVTypeInt:
    {
        int value = 0;
        if ((ok = input.GetValue(value)))
            SetInt(value);
        break;
    }
    case kVTypeLong:
    {
        long value = 0;
        if ((ok = input.GetValue(value)))
            SetLong(value);
        break;
    }
    case kVTypeTime:
    {
        long value = 0;
        if ((ok = input.GetValue(value)))
            SetTime(static_cast<time_t>(value));
        break;
    }
    case kVTypeFloat:
    {
        float value = 0.0f;
        if ((ok = input.GetValue(value)))
            SetFloat(value);
        break;
    }
    case kVTypeDouble:
    {
        double value = 0.0;
        if ((ok = input.GetValue(value)))
            SetDouble(value);
        break;
    }
    case kVTypeString:
    {
        ustring text;
        if ((ok = input.GetText(text)))
            SetString(text);
        break;
    }
    case kVTypePoint3d:
    {
        CPoint3d value(0.0, 0.0, 0.0);
        if ((ok = ReadXMLElement(input, ustring("point3d"), value)))
            SetPoint3d(value);
        break;
    }
    case kVTypeVector3d:
    {
        CVector3d value(0.0, 0.0, 0.0);
        if ((ok = ReadXMLElement(input, ustring("vector3d"), value)))
            SetVector3d(value);
        break;
    }
    case kVTypeUnitVector3d:
    {
        // Starts from a valid direction, since a unit vector cannot be zero. This start value is
        // not stored unless the read succeeds.
        CUnitVector3d value(0.0, 0.0, 1.0);
        if ((ok = ReadXMLElement(input, ustring("unitVector3d"), value)))
            SetUnitVector3d(value);
        break;
    }
    case kVTypeTransform:
    {
        CTransformation value;
        if ((ok = ReadXMLElement(input, ustring("transform"), value)))
            SetTransform(value);
        break;
    }
    case kVTypeXMLObject:
    {
        IXMLSerializableObject* object = nullptr;
        // Besides a successful read, the object must derive from XMLSerializableObjectBase.
        // Otherwise it is deleted below, which does nothing for a null pointer, and the whole read
        // fails.
        ok = input.ReadAnyObject(object) && dynamic_cast<XMLSerializableObjectBase*>(object) != nullptr;
        if (ok)
            SetXMLObject(object);
        else
            delete object;
        break;
    }
    default:
        break;
    }
    if (!ok)
        Clear();
    return ok;
}

} // namespace tavrel
