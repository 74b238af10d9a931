// CTypedValue: the one value type of the key-value stores (attribute dictionaries, property
// dictionaries, option managers). A type code and a small payload; text, arrays and geometric values
// live in shared, reference-counted payloads, so copying a value never copies them.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include "foundation/CString.h"
#include "foundation/color.h"
#include "foundation/datatypes.h"

class CArchive;
struct VARIANT;

namespace tavrel
{
namespace geometry
{
class CPoint3d;
class CVector3d;
class CUnitVector3d;
class CTransformation;
} // namespace geometry

namespace utils
{

enum
{
    kVtEmpty = 0,
    kVtNull = 1,
    kVtByte = 2,
    kVtShort = 3,
    kVtInt = 4,
    kVtFloat = 5,
    kVtDouble = 6,
    kVtBool = 7,
    kVtColor = 8,
    kVtTime = 9,
    kVtString = 10,
    kVtArray = 11,
    kVtDouble12 = 12,
    kVtDouble13 = 13,
    kVtDouble14 = 14,
    kVtDouble15 = 15,
    kVtDouble16 = 16,
    kVtPoint3d = 17,
    kVtVector3d = 18,
    kVtUnitVector3d = 19,
    kVtTransform = 20
};

// A shared payload: made with one reference, held by the value that made it.
class CRefCountBase
{
public:
    CRefCountBase() : m_refCount(1) {}
    CRefCountBase(const CRefCountBase&) = delete;
    CRefCountBase& operator=(const CRefCountBase&) = delete;
    virtual ~CRefCountBase() = default;

    void AddRef() { ++m_refCount; }
    // Deletes the payload when the count reaches zero (or was zero already).
    void Release();

    int32_t m_refCount;
};

class CRefCountedString : public CRefCountBase
{
public:
    explicit CRefCountedString(const CString& text) : m_string(text) {}

    CString m_string;
};

template <typename T> class CRefCountedArrayData : public CRefCountBase
{
public:
    // count elements, value-initialised (zeros for numbers).
    explicit CRefCountedArrayData(size_t count) : m_array(count) {}
    explicit CRefCountedArrayData(const std::vector<T>& values) : m_array(values) {}
    explicit CRefCountedArrayData(std::vector<T>&& values) : m_array(std::move(values)) {}

    std::vector<T> m_array;
};

// Thrown by value by the As conversions: the type code that was asked for.
struct CConversionError
{
    explicit CConversionError(int32_t type) : m_type(type) {}
    int32_t m_type;
};

class CTypedValue;
typedef CRefCountedArrayData<CTypedValue> CTypedValueArray;

class CTypedValueArrayRef;

class CTypedValue
{
public:
    CTypedValue() : m_type(kVtEmpty) { m_value.u = 0; }
    CTypedValue(const CTypedValue& other);
    CTypedValue(CTypedValue&& other) noexcept;
    ~CTypedValue() { Clear(); }

    CTypedValue(bool b);
    CTypedValue(int i);
    CTypedValue(float f);
    CTypedValue(double d);
    CTypedValue(const CColor& c);
    CTypedValue(const CString& text);
    CTypedValue(const TCHAR* text); // 16-bit text; null is the empty text
    CTypedValue(const char* text);  // 8-bit (Latin-1) text; null is the empty text
    CTypedValue(const std::vector<CTypedValue>& values);
    CTypedValue(const tavrel::geometry::CPoint3d& p);
    CTypedValue(const tavrel::geometry::CVector3d& v);
    CTypedValue(const tavrel::geometry::CUnitVector3d& u);
    CTypedValue(const tavrel::geometry::CTransformation& t);

    CTypedValue& operator=(const CTypedValue& other);
    CTypedValue& operator=(CTypedValue&& other) noexcept;
    CTypedValue& operator=(bool b);
    CTypedValue& operator=(int i);
    CTypedValue& operator=(float f);
    CTypedValue& operator=(double d);
    CTypedValue& operator=(const CColor& c);
    CTypedValue& operator=(const CString& text);
    CTypedValue& operator=(const TCHAR* text);
    CTypedValue& operator=(const char* text);
    CTypedValue& operator=(const std::vector<CTypedValue>& values);
    CTypedValue& operator=(const tavrel::geometry::CPoint3d& p);
    CTypedValue& operator=(const tavrel::geometry::CVector3d& v);
    CTypedValue& operator=(const tavrel::geometry::CUnitVector3d& u);
    CTypedValue& operator=(const tavrel::geometry::CTransformation& t);

    // The small kinds that have no constructor of their own.
    void SetByte(BYTE b);
    void SetShort(SHORT s);
    void SetTime(const time_t& t);
    // False, leaving the value empty, for a variant kind without a typed-value form.
    bool SetVariant(const VARIANT& v);

    void Clear();
    int32_t GetType() const { return m_type; }

    // Get family: true when the value converts. The numeric ones and GetBool zero their output
    // first; the others leave it untouched on failure; GetVariant clears its variant first.
    bool GetBool(bool& out) const;
    bool GetWord(WORD& out) const;
    bool GetLong(LONG& out) const;
    bool GetInt(int& out) const;
    bool GetFloat(float& out) const;
    bool GetDouble(double& out) const;
    bool GetTime(time_t& out) const;
    bool GetColor(CColor& out) const;
    // Also a colour's name or hexadecimal text, an int as a packed colour, or an array of 3 or 4 numbers.
    bool GetColorValue(CColor& out) const;
    bool GetString(CString& out) const;
    bool GetPoint3d(tavrel::geometry::CPoint3d& out) const;
    bool GetVector3d(tavrel::geometry::CVector3d& out) const;
    bool GetUnitVector3d(tavrel::geometry::CUnitVector3d& out) const;
    bool GetTransformation(tavrel::geometry::CTransformation& out) const;
    bool GetVariant(VARIANT& out) const;

    // As family: the converted value, or CConversionError with the code asked for.
    BYTE AsByte() const;
    SHORT AsShort() const;
    int AsInt() const;
    float AsFloat() const;
    double AsDouble() const;
    bool AsBool() const;
    CColor AsColor() const;
    CString AsString() const;
    CTypedValueArrayRef AsArray() const;

    // A point, vector, unit vector or transformation, here or in an array at any depth.
    bool ContainsGeometry() const;
    // Moves the geometric content (arrays element by element); true when anything was moved.
    bool Transform(const tavrel::geometry::CTransformation& xform);

    // The archive form: the type byte, then the body of the kind.
    void Write(CArchive& ar) const;
    void Read(CArchive& ar);

    // Arrays nested deeper than this are refused when read.
    static constexpr int kMaxReadDepth = 64;

private:
    union Payload
    {
        uint64_t u;
        BYTE b;
        SHORT s;
        LONG i;
        float f;
        double d;
        bool bo;
        uint32_t color;
        time_t t;
        CRefCountBase* p;
    };

    static bool IsShared(int32_t type);
    static bool IsDouble(int32_t type);
    CRefCountedString* StringData() const;
    CTypedValueArray* ArrayData() const;
    CRefCountedArrayData<double>* NumbersData() const;
    // The 32-bit integer reading shared by the integer conversions; false when there is none.
    bool IntegerView(LONG& out) const;
    void SetNumbers(int32_t type, const double* numbers, size_t count);
    void SetTransformNumbers(const tavrel::geometry::CTransformation& t);
    void ReadAt(CArchive& ar, int depth);

    int32_t m_type;
    Payload m_value;
};

// One counted reference to the elements of an array value.
class CTypedValueArrayRef
{
public:
    explicit CTypedValueArrayRef(CTypedValueArray* pArray); // takes over one reference
    CTypedValueArrayRef(const CTypedValueArrayRef& other);
    CTypedValueArrayRef& operator=(const CTypedValueArrayRef& other);
    ~CTypedValueArrayRef();

    const std::vector<CTypedValue>& operator*() const { return m_pArray->m_array; }
    const std::vector<CTypedValue>* operator->() const { return &m_pArray->m_array; }
    size_t size() const;
    const CTypedValue& operator[](size_t i) const;

private:
    CTypedValueArray* m_pArray;
};

// Only a CTypedValue itself is written this way: a colour or a point never turns into a typed value
// (and its type byte) on its way into an archive.
template <std::same_as<CTypedValue> T> CArchive& operator<<(CArchive& ar, const T& value)
{
    value.Write(ar);
    return ar;
}
CArchive& operator>>(CArchive& ar, CTypedValue& value);

} // namespace utils
} // namespace tavrel
