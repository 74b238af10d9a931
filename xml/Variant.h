// The typed value of style items: one value of one of fourteen kinds, or nothing. It converts
// between its numeric kinds, compares, copies, and stores itself as an XML element ("variant" in
// the types namespace) whose "type" attribute holds the kind tag.
#pragma once

#include <cstdint>
#include <ctime>

#include "foundation/ustring.h"
#include "xml/xmlio.h"

namespace tavrel
{

namespace utils
{
class CColor;
} // namespace utils

namespace geometry
{
class CPoint3d;
class CVector3d;
class CUnitVector3d;
class CTransformation;
} // namespace geometry

class Variant : public XMLSerializableObjectBase
{
public:
    // The tags are written into XML as numbers: they never change.
    enum Type : uint32_t
    {
        kVTypeEmpty = 0,
        kVTypeBool = 1,
        kVTypeChar = 2,
        kVTypeShort = 3,
        kVTypeInt = 4,
        kVTypeLong = 5,
        kVTypeFloat = 6,
        kVTypeDouble = 7,
        kVTypeString = 8,
        kVTypePoint3d = 9,
        kVTypeVector3d = 10,
        kVTypeUnitVector3d = 11,
        kVTypeTransform = 12,
        kVTypeXMLObject = 13,
        kVTypeTime = 14,
    };

    // Text shared between copies; never changed after creation.
    struct SharedString
    {
        explicit SharedString(const ustring& s) : count(1), text(s) {}
        uint32_t count;
        ustring text;
    };

    static XMLClassInfo classInfo;
    static IXMLSerializableObject* Create();

    Variant();
    Variant(const Variant& other);
    Variant(bool value);
    Variant(char value);
    Variant(unsigned char value);
    Variant(short value);
    Variant(unsigned short value);
    Variant(int value);
    Variant(unsigned int value);
    Variant(long value);
    Variant(unsigned long value);
    Variant(float value);
    Variant(double value);
    Variant(const ustring& value);
    // The packed colour (red in the low byte) as a long.
    Variant(const utils::CColor& value);
    Variant(const geometry::CPoint3d& value);
    Variant(const geometry::CVector3d& value);
    Variant(const geometry::CUnitVector3d& value);
    Variant(const geometry::CTransformation& value);
    // Takes a reference on the object; a null pointer gives an empty value.
    Variant(IXMLSerializableObject* object);
    // A C string would otherwise silently become a boolean.
    Variant(const char*) = delete;
    ~Variant() override;

    Variant& operator=(const Variant& other);
    Variant& operator=(bool value);
    Variant& operator=(char value);
    Variant& operator=(unsigned char value);
    Variant& operator=(short value);
    Variant& operator=(unsigned short value);
    Variant& operator=(int value);
    Variant& operator=(unsigned int value);
    Variant& operator=(long value);
    Variant& operator=(unsigned long value);
    Variant& operator=(float value);
    Variant& operator=(double value);
    Variant& operator=(const ustring& value);
    Variant& operator=(const utils::CColor& value);
    Variant& operator=(const geometry::CPoint3d& value);
    Variant& operator=(const geometry::CVector3d& value);
    Variant& operator=(const geometry::CUnitVector3d& value);
    Variant& operator=(const geometry::CTransformation& value);
    Variant& operator=(IXMLSerializableObject* object);
    Variant& operator=(const char*) = delete;

    void Assign(const Variant& other);
    void SetBool(bool value);
    void SetChar(char value);
    void SetChar(unsigned char value);
    void SetShort(short value);
    void SetShort(unsigned short value);
    void SetInt(int value);
    void SetInt(unsigned int value);
    void SetLong(long value);
    void SetLong(unsigned long value);
    void SetFloat(float value);
    void SetDouble(double value);
    // time_t is a long here, so times have only this entry point.
    void SetTime(time_t value);
    void SetString(const ustring& value);
    // Shares an existing record; a null record gives an empty value.
    void SetString(SharedString* record);
    void SetColor(const utils::CColor& value);
    void SetPoint3d(const geometry::CPoint3d& value);
    void SetVector3d(const geometry::CVector3d& value);
    void SetUnitVector3d(const geometry::CUnitVector3d& value);
    void SetTransform(const geometry::CTransformation& value);
    void SetXMLObject(IXMLSerializableObject* object);

    uint32_t GetType() const { return m_type; }

    // Numeric conversions; a kind that does not convert reports an assertion and gives 0.
    bool GetBool() const;
    signed char GetChar() const;
    unsigned char GetUChar() const;
    short GetShort() const;
    unsigned short GetUShort() const;
    int GetInt() const;
    unsigned int GetUInt() const;
    long GetLong() const;
    unsigned long GetULong() const;
    float GetFloat() const;
    double GetDouble() const;

    // Typed getters report a wrong kind and then give null (0 for the time).
    IXMLSerializableObject* GetXMLObject() const;
    void GetValue(IXMLSerializableObject*& object) const;
    geometry::CPoint3d* GetPoint3d() const;
    geometry::CVector3d* GetVector3d() const;
    geometry::CUnitVector3d* GetUnitVector3d() const;
    geometry::CTransformation* GetTransform() const;
    time_t GetTime() const;
    // The colour held as a long, always opaque.
    utils::CColor GetColor() const;

    // False (and text unchanged) for a value that holds no text.
    bool GetString(ustring& text) const;
    const ustring& GetStringRef() const;
    SharedString* GetSharedString() const { return m_type == kVTypeString ? m_value.m_pString : nullptr; }

    // Same kind (never empty) and same value; see the comparison of each kind in the source.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

    const XMLClassInfo* GetXMLClassInfo() override;
    bool WriteXML(IXMLOutput& output) override;
    bool ReadXML(IXMLInput& input) override;

private:
    void Clear();
    void Assert(int line, const char* expression) const;
    template <class T> T GetNarrow(int limit) const;

    uint32_t m_type;
    union Value
    {
        uint32_t m_bool;
        signed char m_char;
        int16_t m_short;
        int32_t m_int;
        int32_t m_long;
        float m_float;
        double m_double;
        time_t m_time;
        SharedString* m_pString;
        geometry::CPoint3d* m_pPoint;
        geometry::CVector3d* m_pVector;
        geometry::CUnitVector3d* m_pUnitVector;
        geometry::CTransformation* m_pTransform;
        IXMLSerializableObject* m_pObject;
    } m_value;
};

} // namespace tavrel
