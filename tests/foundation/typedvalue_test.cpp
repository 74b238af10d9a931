/*
 * Exercises CTypedValue, a value that carries a kind code and a payload: how it is built,
 * converted, copied, transformed and stored in an archive. Helpers turn a value into its archive
 * bytes and back through a memory file, which also lets the tests build kinds and damaged payloads
 * from hand-written bytes. Conversions are checked in two styles: the Get methods return false on
 * failure, while the As methods throw a CConversionError that names the wanted kind. Later tests
 * check that copies stay independent although payloads are shared, and that broken input ends in
 * an archive exception with the value still usable.
 */
#include "foundation/typedvalue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "foundation/olevariant.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"

using namespace tavrel::utils;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

using Bytes = std::vector<BYTE>;

// Runs the writer against an archive over a growing memory file and returns what was written. The
// archive buffers its output, so it is closed before the length is taken, and the file is rewound
// because writing left its position at the end.
Bytes Store(const std::function<void(CArchive&)>& write)
{
    CMemFile file(1024);
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    Bytes bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

Bytes Bytes_(const CTypedValue& value)
{
    return Store([&](CArchive& ar) { ar << value; });
}

// The bytes are taken by value because the memory file works directly on this buffer, which has to
// outlive the archive. Bytes left over after the value are not reported.
CTypedValue ReadBack(Bytes bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    CTypedValue value;
    ar >> value;
    return value;
}

// The archive exception cause that reading throws (-1 for none); value is what is left behind.
int ReadCause(Bytes bytes, CTypedValue& value)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    try
    {
        ar >> value;
    }
    catch (CArchiveException* e)
    {
        // The cause is copied out first, because Delete may free the exception object.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

// Copies the bytes as they lie in memory, so the result is little-endian only on a little-endian
// host, which the expected archive bytes assume.
template <typename T> Bytes Le(T v)
{
    Bytes out(sizeof(T));
    std::memcpy(out.data(), &v, sizeof(T));
    return out;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Uses the setter to get kVtByte; a plain integer argument to the constructor gives kVtInt. Short
// and Time below do the same for their kinds.
CTypedValue Byte(BYTE b)
{
    CTypedValue v;
    v.SetByte(b);
    return v;
}

CTypedValue Short(SHORT s)
{
    CTypedValue v;
    v.SetShort(s);
    return v;
}

CTypedValue Time(time_t t)
{
    CTypedValue v;
    v.SetTime(t);
    return v;
}

CTypedValue Array(std::vector<CTypedValue> elements)
{
    return CTypedValue(elements);
}

// A double value under one of the extra double codes, as a file would hold it.
CTypedValue ExtraDouble(int code, double d)
{
    return ReadBack(Cat({Bytes{BYTE(code)}, Le(d)}));
}

// Returns the kind that the failed conversion asked for, or -1 if nothing was thrown. Exceptions
// of other types pass through and fail the test.
int ErrorOf(const std::function<void()>& f)
{
    try
    {
        f();
    }
    catch (const CConversionError& e)
    {
        return e.m_type;
    }
    return -1;
}

std::string Text(const CString& s)
{
    return s.ToUTF8();
}

// The C library's text of a time in the local zone: 24 characters and a newline.
std::string LocalCtime(time_t t)
{
    // ctime_r needs room for at least 26 bytes: 24 characters, the newline and the closing zero.
    char buffer[64];
    std::string text = ctime_r(&t, buffer);
    EXPECT_EQ(text.size(), 25u);
    EXPECT_EQ(text.back(), '\n');
    return text;
}

} // namespace

TEST(TypedValueTest, KindsMadeByConstructionAndAssignment)
{
    EXPECT_EQ(CTypedValue().GetType(), kVtEmpty);
    EXPECT_EQ(CTypedValue(true).GetType(), kVtBool);
    EXPECT_EQ(CTypedValue(7).GetType(), kVtInt);
    EXPECT_EQ(CTypedValue(1.5f).GetType(), kVtFloat);
    EXPECT_EQ(CTypedValue(1.5).GetType(), kVtDouble);
    EXPECT_EQ(CTypedValue(CColor::kRed).GetType(), kVtColor);
    EXPECT_EQ(CTypedValue(CString(_T("x"))).GetType(), kVtString);
    EXPECT_EQ(CTypedValue(_T("x")).GetType(), kVtString);
    EXPECT_EQ(CTypedValue("x").GetType(), kVtString);
    EXPECT_EQ(CTypedValue(std::vector<CTypedValue>{}).GetType(), kVtArray);
    EXPECT_EQ(CTypedValue(CPoint3d(1, 2, 3)).GetType(), kVtPoint3d);
    EXPECT_EQ(CTypedValue(CVector3d(1, 2, 3)).GetType(), kVtVector3d);
    EXPECT_EQ(CTypedValue(CUnitVector3d(1, 0, 0)).GetType(), kVtUnitVector3d);
    EXPECT_EQ(CTypedValue(CTransformation()).GetType(), kVtTransform);
    EXPECT_EQ(Byte(1).GetType(), kVtByte);
    EXPECT_EQ(Short(1).GetType(), kVtShort);
    EXPECT_EQ(Time(1).GetType(), kVtTime);

    CTypedValue v(CString(_T("text")));
    // Assignment replaces the kind along with the content: the string value becomes an int.
    v = 3;
    EXPECT_EQ(v.AsInt(), 3);
    v.Clear();
    EXPECT_EQ(v.GetType(), kVtEmpty);

    // 8-bit text is Latin-1; a null text is the empty text.
    EXPECT_EQ(Text(CTypedValue("caf\xe9").AsString()), "caf\xc3\xa9");
    EXPECT_EQ(Text(CTypedValue(static_cast<const char*>(nullptr)).AsString()), "");
    EXPECT_EQ(Text(CTypedValue(static_cast<const TCHAR*>(nullptr)).AsString()), "");
}

TEST(TypedValueTest, NumericConversions)
{
    struct Case
    {
        const char* name;
        CTypedValue value;
        bool ok;         // the integer and float conversions succeed
        LONG asLong;     // GetLong
        WORD asWord;     // GetWord
        SHORT asShort;   // AsShort
        BYTE asByte;     // AsByte
        double asDouble; // GetDouble
    };
    // Converting NaN to an integer is expected to give INT32_MIN, the same as a value below the
    // range.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Doubles and floats are first cut towards zero and clamped to 32 bits, then the narrower
    // results take the low bits. So 70000, or 0x11170, gives the word 0x1170, which is 4464, and
    // the byte 0x70, which is 112. Likewise -2.7 gives -2, whose low word is 65534 and low byte
    // 254. 1e20 clamps to 0x7FFFFFFF, so its low word is 65535 and, read as a short, -1.
    const Case cases[] = {
        {"byte", Byte(200), true, 200, 200, 200, 200, 200},
        {"short -1", Short(-1), true, -1, 65535, -1, 255, -1},
        {"int 300", CTypedValue(300), true, 300, 300, 300, 44, 300},
        {"int 70000", CTypedValue(70000), true, 70000, 4464, 4464, 112, 70000},
        {"float -2.7", CTypedValue(-2.7f), true, -2, 65534, -2, 254, double(-2.7f)},
        {"double 1e20", CTypedValue(1e20), true, INT32_MAX, 65535, -1, 255, 1e20},
        {"double -1e20", CTypedValue(-1e20), true, INT32_MIN, 0, 0, 0, -1e20},
        {"double NaN", CTypedValue(nan), true, INT32_MIN, 0, 0, 0, nan},
        {"double 13", ExtraDouble(13, 65537.9), true, 65537, 1, 1, 1, 65537.9},
        {"bool", CTypedValue(true), true, 1, 1, 1, 1, 1.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The outputs start at 99, a number that no row expects, so a getter that reports success
        // without writing is caught.
        LONG l = 99;
        WORD w = 99;
        double d = 99;
        EXPECT_EQ(c.value.GetLong(l), c.ok);
        EXPECT_EQ(l, c.asLong);
        int i = 99;
        EXPECT_TRUE(c.value.GetInt(i));
        EXPECT_EQ(i, c.asLong);
        EXPECT_TRUE(c.value.GetWord(w));
        EXPECT_EQ(w, c.asWord);
        EXPECT_EQ(c.value.AsShort(), c.asShort);
        EXPECT_EQ(c.value.AsByte(), c.asByte);
        EXPECT_TRUE(c.value.GetDouble(d));
        // NaN is unequal to itself, so it needs its own check.
        if (std::isnan(c.asDouble))
            EXPECT_TRUE(std::isnan(d));
        else
            EXPECT_EQ(d, c.asDouble);
        bool b = false;
        EXPECT_TRUE(c.value.GetBool(b));
        // NaN also differs from 0.0, so it must read as true.
        EXPECT_EQ(b, c.asDouble != 0.0);
    }

    // Floats: the nearest float, and nothing outside the float range.
    float f = 5;
    // 16777217 is 2 to the power 24 plus 1, halfway between two floats. It rounds to the even one,
    // 16777216, and the loss of precision does not count as failure.
    EXPECT_TRUE(CTypedValue(16777217).GetFloat(f));
    EXPECT_EQ(f, 16777216.0f);
    // Out of range means failure with the output set to zero, not a clamp as in the integer
    // conversions.
    EXPECT_FALSE(CTypedValue(1e39).GetFloat(f));
    EXPECT_EQ(f, 0.0f);
    // This literal is the double equal to the largest finite float, and it is refused too, so the
    // accepted range ends just below it; 3.4e38 still passes.
    EXPECT_FALSE(CTypedValue(3.4028234663852886e38).GetFloat(f));
    EXPECT_FALSE(CTypedValue(nan).GetFloat(f));
    EXPECT_TRUE(CTypedValue(3.4e38).GetFloat(f));
    EXPECT_EQ(ErrorOf([] { CTypedValue(-1e39).AsFloat(); }), kVtFloat);
    // The float limit does not apply when the same value is read as a double.
    EXPECT_EQ(CTypedValue(1e39).AsDouble(), 1e39);
    EXPECT_EQ(CTypedValue(false).AsFloat(), 0.0f);

    // A colour is an int to GetInt and nothing else numeric.
    CTypedValue colour(CColor(1, 2, 3, 4));
    int i = 0;
    EXPECT_TRUE(colour.GetInt(i));
    // Red sits in the lowest byte and alpha in the highest: 1, 2, 3, 4 packs to 0x04030201.
    EXPECT_EQ(uint32_t(i), 0x04030201u);
    WORD w = 7;
    EXPECT_FALSE(colour.GetWord(w));
    // The failed read clears the 7 set before it.
    EXPECT_EQ(w, 0);
    EXPECT_EQ(ErrorOf([&] { colour.AsShort(); }), kVtShort);
    EXPECT_EQ(ErrorOf([&] { colour.AsByte(); }), kVtByte);
    EXPECT_EQ(ErrorOf([&] { colour.AsDouble(); }), kVtDouble);
    EXPECT_EQ(ErrorOf([&] { colour.AsBool(); }), kVtBool);

    // Any string is true; no string is a number.
    EXPECT_TRUE(CTypedValue(_T("false")).AsBool());
    // The text is not parsed, even when it consists of digits.
    EXPECT_EQ(ErrorOf([] { CTypedValue(_T("12")).AsInt(); }), kVtInt);

    // The kinds without a numeric reading fail every numeric conversion, zeroing the outputs.
    const CTypedValue none[] = {CTypedValue(),
                                ReadBack({1}),
                                Time(5),
                                Array({CTypedValue(1)}),
                                CTypedValue(CPoint3d(1, 2, 3)),
                                CTypedValue(CTransformation())};
    for (const CTypedValue& v : none)
    {
        SCOPED_TRACE(v.GetType());
        // The outputs start as true and 5 so that the checks below prove a failed getter resets
        // them.
        bool b = true;
        LONG l = 5;
        double d = 5;
        EXPECT_FALSE(v.GetBool(b));
        EXPECT_FALSE(b);
        EXPECT_FALSE(v.GetLong(l));
        EXPECT_EQ(l, 0);
        EXPECT_FALSE(v.GetDouble(d));
        EXPECT_EQ(d, 0.0);
        EXPECT_EQ(ErrorOf([&] { v.AsByte(); }), kVtByte);
        EXPECT_EQ(ErrorOf([&] { v.AsShort(); }), kVtShort);
        EXPECT_EQ(ErrorOf([&] { v.AsInt(); }), kVtInt);
        EXPECT_EQ(ErrorOf([&] { v.AsFloat(); }), kVtFloat);
        EXPECT_EQ(ErrorOf([&] { v.AsDouble(); }), kVtDouble);
        EXPECT_EQ(ErrorOf([&] { v.AsBool(); }), kVtBool);
        EXPECT_EQ(ErrorOf([&] { v.AsColor(); }), kVtColor);
    }
    // A single value is not treated as an array of one element.
    EXPECT_EQ(ErrorOf([] { CTypedValue(1).AsArray(); }), kVtArray);
}

TEST(TypedValueTest, TextForms)
{
    // Kept in a named string because the table stores its c_str pointer, which must remain valid
    // through the loop. The text depends on the local time zone, so it is computed instead of
    // written out.
    const std::string yearLater = LocalCtime(86400 * 365);
    struct Case
    {
        CTypedValue value;
        const char* text; // null: no text form
    };
    // Floats use the short form, so 0.1f prints as 0.1 and not with its full binary expansion. The
    // extra double codes print like an ordinary double. Colours, arrays and geometry have no text
    // form.
    const Case cases[] = {
        {Byte(255), "255"},
        {Short(-5), "-5"},
        {CTypedValue(-123456), "-123456"},
        {CTypedValue(0.1f), "0.1"},
        {CTypedValue(1e20), "1e+20"},
        {ExtraDouble(16, 2.5), "2.5"},
        {CTypedValue(true), "true"},
        {CTypedValue(false), "false"},
        {Time(86400 * 365), yearLater.c_str()},
        {CTypedValue(_T("words")), "words"},
        {CTypedValue(), nullptr},
        {ReadBack({1}), nullptr},
        {CTypedValue(CColor::kRed), nullptr},
        {Array({}), nullptr},
        {CTypedValue(CVector3d(1, 0, 0)), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value.GetType());
        // A failed GetString leaves its output as it was, unlike the numeric getters, which reset
        // theirs.
        CString text(_T("unchanged"));
        EXPECT_EQ(c.value.GetString(text), c.text != nullptr);
        EXPECT_EQ(Text(text), c.text ? c.text : "unchanged");
        if (c.text)
            EXPECT_EQ(Text(c.value.AsString()), c.text);
        else
            EXPECT_EQ(ErrorOf([&] { c.value.AsString(); }), kVtString);
    }
}

TEST(TypedValueTest, ColourValues)
{
    struct Case
    {
        const char* name;
        CTypedValue value;
        bool ok;
        uint32_t rgba;
    };
    // An int is taken as the packed colour, alpha included. An array needs three or four elements,
    // and each one is scaled by its own kind: float and double parts run from 0 to 1, integers
    // from 0 to 255, both clamped. So 1.0, 0.5 and the int 0 give 255, 127 and 0, with alpha 255
    // when the fourth element is absent. In the clamped row 300 becomes 255, -5 becomes 0 and 64
    // is the alpha. A bool element is refused although a bool converts to a number elsewhere.
    const Case cases[] = {
        {"colour", CTypedValue(CColor(1, 2, 3, 0)), true, 0x00030201u},
        {"int", CTypedValue(0x7F112233), true, 0x7F112233u},
        {"name", CTypedValue(_T("crimson")), true, 0xFF3C14DCu},
        {"hex", CTypedValue(_T("#0000ff")), true, 0xFFFF0000u},
        {"bad text", CTypedValue(_T("nocolour")), false, 0},
        {"floats", Array({CTypedValue(1.0), CTypedValue(0.5), CTypedValue(0)}), true, 0xFF007FFFu},
        {"clamped ints", Array({CTypedValue(300), Short(-5), CTypedValue(128), Byte(64)}), true, 0x408000FFu},
        {"float element", Array({CTypedValue(2.0f), CTypedValue(-1.0f), Byte(7)}), true, 0xFF0700FFu},
        {"bool element", Array({CTypedValue(true), CTypedValue(0), CTypedValue(0)}), false, 0},
        {"two elements", Array({CTypedValue(1), CTypedValue(2)}), false, 0},
        {"five elements", Array({Byte(1), Byte(1), Byte(1), Byte(1), Byte(1)}), false, 0},
        {"double", CTypedValue(0.5), false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts from a colour that no row produces, so the failing rows can show that the output
        // is left alone.
        CColor colour(9, 9, 9, 9);
        EXPECT_EQ(c.value.GetColorValue(colour), c.ok);
        EXPECT_EQ(colour.GetRGBA(), c.ok ? c.rgba : CColor(9, 9, 9, 9).GetRGBA());
        if (c.ok)
            EXPECT_EQ(c.value.AsColor().GetRGBA(), c.rgba);
        else
            EXPECT_EQ(ErrorOf([&] { c.value.AsColor(); }), kVtColor);
    }
    CColor exact;
    // GetColor accepts just the colour kind, whereas GetColorValue above also converts ints, texts
    // and arrays.
    EXPECT_TRUE(CTypedValue(CColor::kBlue).GetColor(exact));
    EXPECT_EQ(exact, CColor::kBlue);
    EXPECT_FALSE(CTypedValue(0x7F112233).GetColor(exact));
    EXPECT_EQ(exact, CColor::kBlue);
}

TEST(TypedValueTest, TimesAndGeometryComeOnlyFromTheirOwnKinds)
{
    time_t t = 5;
    EXPECT_TRUE(Time(1178020800).GetTime(t));
    EXPECT_EQ(t, 1178020800);
    // An int is not accepted as a time, and the earlier result survives the failed call.
    EXPECT_FALSE(CTypedValue(3).GetTime(t));
    EXPECT_EQ(t, 1178020800);

    CPoint3d p(9, 9, 9);
    EXPECT_TRUE(CTypedValue(CPoint3d(1, 2, 3)).GetPoint3d(p));
    EXPECT_EQ(p, CPoint3d(1, 2, 3));
    // A vector holds three doubles like a point, yet the kinds are not interchangeable, because a
    // transformation treats them differently.
    EXPECT_FALSE(CTypedValue(CVector3d(4, 5, 6)).GetPoint3d(p));
    EXPECT_EQ(p, CPoint3d(1, 2, 3));
    CVector3d v;
    EXPECT_TRUE(CTypedValue(CVector3d(4, 5, 6)).GetVector3d(v));
    EXPECT_EQ(v.m_y, 5);
    CUnitVector3d u;
    EXPECT_TRUE(CTypedValue(CUnitVector3d(0, 3, 4)).GetUnitVector3d(u));
    // The constructor normalises: the length of (0, 3, 4) is 5, so y becomes 3 / 5.
    EXPECT_DOUBLE_EQ(u.m_y, 0.6);
    EXPECT_FALSE(CTypedValue(CPoint3d()).GetUnitVector3d(u));

    CTransformation move = CTransformation::Translation(CVector3d(1, 2, 3));
    CTransformation back;
    EXPECT_TRUE(CTypedValue(move).GetTransformation(back));
    EXPECT_EQ(back, move);
    EXPECT_FALSE(CTypedValue(1).GetTransformation(back));
}

TEST(TypedValueTest, VariantsBothWays)
{
    const CTypedValue values[] = {Byte(200),          Short(-300),          CTypedValue(-70000),
                                  CTypedValue(1.25f), CTypedValue(2.5),     CTypedValue(true),
                                  Time(1178020800),   CTypedValue(_T("hi"))};
    // Runs parallel to values: entry i is the tag expected for value i, so the two lists must be
    // changed together.
    const VARTYPE tags[] = {VT_I1, VT_I2, VT_I4, VT_R4, VT_R8, VT_BOOL, VT_DATE, VT_BSTR};
    for (size_t i = 0; i < std::size(values); ++i)
    {
        SCOPED_TRACE(i);
        VARIANT var;
        VariantInit(&var);
        ASSERT_TRUE(values[i].GetVariant(var));
        EXPECT_EQ(var.vt, tags[i]);
        CTypedValue back;
        ASSERT_TRUE(back.SetVariant(var));
        EXPECT_EQ(back.GetType(), values[i].GetType());
        // Comparing the texts covers every kind in the list with one check. For the byte it also
        // shows that 200 survives the signed VT_I1 tag and does not come back as -56.
        EXPECT_EQ(Text(back.AsString()), Text(values[i].AsString()));
        // Releases the string that the VT_BSTR variant owns before the next round.
        VariantClear(&var);
    }

    VARIANT var;
    VariantInit(&var);
    ASSERT_TRUE(CTypedValue(true).GetVariant(var));
    // True is written as 1 and not as VARIANT_TRUE, which is -1. Reading has to accept both, as
    // the VARIANT_TRUE case further down checks.
    EXPECT_EQ(var.boolVal, 1);
    ASSERT_TRUE(CTypedValue(CColor(1, 2, 3, 4)).GetVariant(var));
    // A variant has no colour tag, so the packed colour travels as a plain integer and its kind is
    // lost.
    EXPECT_EQ(var.vt, VT_I4);
    EXPECT_EQ(uint32_t(var.lVal), 0x04030201u);
    ASSERT_TRUE(ExtraDouble(14, 0.5).GetVariant(var));
    EXPECT_EQ(var.vt, VT_R8);
    EXPECT_FALSE(Array({}).GetVariant(var));
    // A value without a variant form leaves the variant empty, not holding the double from the
    // call before.
    EXPECT_EQ(var.vt, VT_EMPTY);

    var.vt = VT_BOOL;
    var.boolVal = VARIANT_TRUE;
    CTypedValue v(5);
    ASSERT_TRUE(v.SetVariant(var));
    EXPECT_TRUE(v.AsBool());
    // VT_UI4 is not among the accepted tags. The failed call also drops what the value held, so it
    // ends up empty instead of keeping the old bool.
    var.vt = VT_UI4;
    var.ulVal = 7;
    EXPECT_FALSE(v.SetVariant(var));
    EXPECT_EQ(v.GetType(), kVtEmpty);
}

TEST(TypedValueTest, ArchiveFormByteForByte)
{
    // The string body comes from storing a CString directly, so this test requires that a value
    // writes its text exactly as CString does without fixing that layout itself.
    const Bytes text = Store([](CArchive& ar) { ar << CString(_T("ab")); });
    CTransformation move = CTransformation::Translation(CVector3d(1, 2, 3));
    Bytes transformBody;
    // The body is thirteen doubles: the nine of an identity matrix, the translation 1, 2, 3 and a
    // closing 1.0.
    for (double d : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, 1.0, 2.0, 3.0, 1.0})
        transformBody = Cat({transformBody, Le(d)});

    struct Case
    {
        const char* name;
        CTypedValue value;
        Bytes bytes;
    };
    // Each row begins with the kind code in one byte, followed by the body in little-endian order.
    // A time takes four bytes. An array writes a four-byte count and then its elements, each with
    // its own code: 11, then 2, 0, 0, 0, then 7, 1 for true and 2, 9 for the byte. Codes 12 and 16
    // are kept and not folded into 6, so such values are written back unchanged. For code 25
    // nothing after the code is read, hence the single byte written.
    const Case cases[] = {
        {"empty", CTypedValue(), {0}},
        {"null", ReadBack({1}), {1}},
        {"byte", Byte(0xAB), {2, 0xAB}},
        {"short", Short(-2), {3, 0xFE, 0xFF}},
        {"int", CTypedValue(0x01020304), {4, 4, 3, 2, 1}},
        {"float", CTypedValue(1.5f), Cat({{5}, Le(1.5f)})},
        {"double", CTypedValue(-2.25), Cat({{6}, Le(-2.25)})},
        {"bool", CTypedValue(true), {7, 1}},
        // Alpha is always written opaque.
        {"colour", CTypedValue(CColor(0x11, 0x22, 0x33, 0x00)), {8, 0x11, 0x22, 0x33, 0xFF}},
        {"time", Time(0x01020304), {9, 4, 3, 2, 1}},
        {"string", CTypedValue(_T("ab")), Cat({{10}, text})},
        {"array", Array({CTypedValue(true), Byte(9)}), {11, 2, 0, 0, 0, 7, 1, 2, 9}},
        {"double 12", ExtraDouble(12, 0.5), Cat({{12}, Le(0.5)})},
        {"double 16", ExtraDouble(16, 0.5), Cat({{16}, Le(0.5)})},
        {"point", CTypedValue(CPoint3d(1, 2, 3)), Cat({{17}, Le(1.0), Le(2.0), Le(3.0)})},
        {"vector", CTypedValue(CVector3d(-1, 0, 4)), Cat({{18}, Le(-1.0), Le(0.0), Le(4.0)})},
        {"unit vector", CTypedValue(CUnitVector3d(0, 0, 2)), Cat({{19}, Le(0.0), Le(0.0), Le(1.0)})},
        {"transformation", CTypedValue(move), Cat({{20}, transformBody})},
        {"unknown code", ReadBack({25, 1, 2, 3}), {25}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes written = Bytes_(c.value);
        EXPECT_EQ(written, c.bytes);
        // Every kind reads back to the same bytes and the same code.
        CTypedValue back = ReadBack(written);
        EXPECT_EQ(back.GetType(), c.value.GetType());
        EXPECT_EQ(Bytes_(back), written);
    }
}

TEST(TypedValueTest, ArchiveRoundTripsKeepTheContent)
{
    CTypedValue colour = ReadBack(Bytes_(CTypedValue(CColor(10, 20, 30, 0))));
    // The alpha of 0 comes back as 255, so a stored colour does not keep its transparency.
    EXPECT_EQ(colour.AsColor(), CColor(10, 20, 30, 255));

    CTypedValue time = ReadBack(Bytes_(Time(1178020800)));
    time_t t = 0;
    EXPECT_TRUE(time.GetTime(t));
    EXPECT_EQ(t, 1178020800);

    CTransformation rotate = CTransformation::Rotation(CPoint3d(1, 0, 0), CUnitVector3d(0, 0, 1), 0.5);
    CTransformation back;
    EXPECT_TRUE(ReadBack(Bytes_(CTypedValue(rotate))).GetTransformation(back));
    // Exact equality is a fair demand because the doubles are stored bit for bit.
    EXPECT_EQ(back, rotate);

    // A unit vector read is normalised.
    CUnitVector3d u;
    EXPECT_TRUE(ReadBack(Cat({{19}, Le(0.0), Le(3.0), Le(4.0)})).GetUnitVector3d(u));
    // The stored vector (0, 3, 4) has length 5, so z becomes 4 / 5.
    EXPECT_DOUBLE_EQ(u.m_z, 0.8);

    // Puts an array inside an array, so reading has to recurse and still keep the order and kind
    // of the elements.
    CTypedValue nested =
        Array({CTypedValue(_T("x")), Array({CTypedValue(CPoint3d(1, 2, 3)), CTypedValue(4)})});
    CTypedValue read = ReadBack(Bytes_(nested));
    CTypedValueArrayRef outer = read.AsArray();
    ASSERT_EQ(outer.size(), 2u);
    EXPECT_EQ(Text(outer[0].AsString()), "x");
    CTypedValueArrayRef inner = outer[1].AsArray();
    ASSERT_EQ(inner->size(), 2u);
    CPoint3d p;
    EXPECT_TRUE(inner[0].GetPoint3d(p));
    EXPECT_EQ(p, CPoint3d(1, 2, 3));
    EXPECT_EQ(inner[1].AsInt(), 4);

    // An empty array comes back empty-handed; an array of one empty array holds one empty value.
    EXPECT_EQ(ReadBack(Bytes_(Array({}))).GetType(), kVtEmpty);
    CTypedValue one = ReadBack(Bytes_(Array({Array({})})));
    ASSERT_EQ(one.GetType(), kVtArray);
    ASSERT_EQ(one.AsArray().size(), 1u);
    EXPECT_EQ(one.AsArray()[0].GetType(), kVtEmpty);
    // As a signed number this count is -1. It reads as an empty value with no exception, whereas
    // 0x7FFFFFFF in the test below is refused.
    EXPECT_EQ(ReadBack({11, 0xFF, 0xFF, 0xFF, 0xFF}).GetType(), kVtEmpty);

    // A code above the table converts to nothing.
    CTypedValue unknown = ReadBack({25});
    // The unknown code is still reported as the kind, so a value can be written again under the
    // code it came with.
    EXPECT_EQ(unknown.GetType(), 25);
    CString s(_T("kept"));
    EXPECT_FALSE(unknown.GetString(s));
    bool b;
    EXPECT_FALSE(unknown.GetBool(b));
}

TEST(TypedValueTest, DamagedArchivesFailWithTheArchiveException)
{
    // The same object serves all the reads below, so each one must also replace what the previous
    // one left.
    CTypedValue value(5);
    // A count far beyond the bytes that follow is refused before anything is reserved.
    EXPECT_EQ(ReadCause({11, 0xFF, 0xFF, 0xFF, 0x7F, 0}, value), CArchiveException::endOfFile);
    // The kind is set before the body is read and stays after the failure, but there is no
    // payload. AsArray therefore throws, and writing the value gives a well-formed array with a
    // count of 0.
    EXPECT_EQ(value.GetType(), kVtArray);
    EXPECT_EQ(ErrorOf([&] { value.AsArray(); }), kVtArray);
    EXPECT_EQ(Bytes_(value), (Bytes{11, 0, 0, 0, 0}));

    // Arrays nested past the limit.
    Bytes deep;
    // Each five-byte group opens an array with one element, which makes 100000 levels. Reading has
    // to stop at its depth limit with an exception instead of recursing through them all.
    for (int i = 0; i < 100000; ++i)
        deep.insert(deep.end(), {11, 1, 0, 0, 0});
    deep.push_back(0);
    EXPECT_EQ(ReadCause(deep, value), CArchiveException::generic);

    // Exactly at the limit is still read.
    Bytes limit;
    // The limit counts the arrays, not the value inside them: kMaxReadDepth arrays around one int
    // are still accepted.
    for (int i = 0; i < CTypedValue::kMaxReadDepth; ++i)
        limit.insert(limit.end(), {11, 1, 0, 0, 0});
    limit.push_back(4);
    limit.insert(limit.end(), {1, 0, 0, 0});
    EXPECT_EQ(ReadCause(limit, value), -1);
    EXPECT_EQ(value.GetType(), kVtArray);
    // One more array around the same bytes goes past the limit.
    limit.insert(limit.begin(), {11, 1, 0, 0, 0});
    EXPECT_EQ(ReadCause(limit, value), CArchiveException::generic);

    // A value whose body ran out keeps its code without a payload.
    EXPECT_EQ(ReadCause({10, 0xFF, 0xFE, 0xFF, 0x05, 'a', 0}, value), CArchiveException::endOfFile);
    EXPECT_EQ(value.GetType(), kVtString);
    // The body announced five characters and held one. A string kind without a payload gives the
    // text NULL, and it fails as a bool although a real string reads as true.
    EXPECT_EQ(Text(value.AsString()), "NULL");
    bool b = true;
    EXPECT_FALSE(value.GetBool(b));
    CColor c;
    EXPECT_FALSE(value.GetColorValue(c));

    EXPECT_EQ(ReadCause(Cat({{19}, Le(1.0)}), value), CArchiveException::endOfFile);
    EXPECT_EQ(value.GetType(), kVtUnitVector3d);
    CUnitVector3d u;
    EXPECT_FALSE(value.GetUnitVector3d(u));
    // The condition is false if the value reports no geometry or if the transformation does
    // nothing; either is accepted, as long as the missing payload is not touched.
    EXPECT_FALSE(value.ContainsGeometry() && value.Transform(CTransformation::Scaling(2.0)));
    // A unit vector without a payload is written as (0, 0, 1), so the output still has the full
    // length and can be read again.
    EXPECT_EQ(Bytes_(value), Cat({{19}, Le(0.0), Le(0.0), Le(1.0)}));

    EXPECT_EQ(ReadCause(Cat({{20}, Le(1.0)}), value), CArchiveException::endOfFile);
    // In the same way, a transformation without a payload writes the bytes of a default one.
    EXPECT_EQ(Bytes_(value), Bytes_(CTypedValue(CTransformation())));

    EXPECT_EQ(ReadCause({11, 2, 0, 0, 0, 4, 1, 0, 0, 0}, value), CArchiveException::endOfFile);
    EXPECT_EQ(value.GetType(), kVtArray);
}

TEST(TypedValueTest, CopiesSharePayloadsAndNeverChangeEachOther)
{
    CTypedValue first(_T("first"));
    CTypedValue copy(first);
    // The copy gets a new string of its own. Writing into the shared payload would change first as
    // well.
    copy = CString(_T("second"));
    EXPECT_EQ(Text(first.AsString()), "first");
    EXPECT_EQ(Text(copy.AsString()), "second");

    // Self-assignment and assignment from a value inside the target's own array keep the content.
    CTypedValue self(_T("me"));
    CTypedValue& alias = self;
    // Releasing the old payload before taking the new one would destroy the text being assigned.
    self = alias;
    EXPECT_EQ(Text(self.AsString()), "me");
    CTypedValue holder = Array({CTypedValue(_T("inner")), CTypedValue(2)});
    {
        // This handle shares ownership of the array, which keeps the element reference valid after
        // holder is given another value below.
        CTypedValueArrayRef elements = holder.AsArray();
        const CTypedValue& element = elements[0];
        CTypedValue fresh = Array({CTypedValue(_T("only"))});
        holder = fresh;
        EXPECT_EQ(Text(element.AsString()), "inner"); // the handle still holds the old array
    }
    CTypedValue lone = Array({CTypedValue(_T("alone"))});
    // The source lives inside the array that the assignment lets go, so its payload must be
    // secured before the old array is released. The box case below repeats this with an array as
    // the element.
    lone = *lone.AsArray()->begin();
    EXPECT_EQ(Text(lone.AsString()), "alone");
    CTypedValue box = Array({Array({CTypedValue(7)})});
    box = box.AsArray()[0];
    EXPECT_EQ(box.AsArray()[0].AsInt(), 7);

    CTypedValue text(_T("x"));
    text = text.AsString();
    EXPECT_EQ(Text(text.AsString()), "x");

    CTypedValue moved(std::move(copy));
    // Reading copy after the move is deliberate: a moved-from value is defined to be empty.
    EXPECT_EQ(copy.GetType(), kVtEmpty);
    EXPECT_EQ(Text(moved.AsString()), "second");
}

TEST(TypedValueTest, TransformMovesGeometryAndCopiesSharedArrays)
{
    CTransformation shift = CTransformation::Translation(CVector3d(10, 0, 0));
    CTypedValue point(CPoint3d(1, 2, 3));
    CTypedValue pointCopy(point);
    // Transform has to give point a payload of its own first, since pointCopy still shares the old
    // one and must keep (1, 2, 3).
    EXPECT_TRUE(point.Transform(shift));
    CPoint3d p;
    point.GetPoint3d(p);
    EXPECT_EQ(p, CPoint3d(11, 2, 3));
    pointCopy.GetPoint3d(p);
    EXPECT_EQ(p, CPoint3d(1, 2, 3));

    CTypedValue vector(CVector3d(1, 2, 3));
    EXPECT_TRUE(vector.Transform(shift));
    CVector3d v;
    vector.GetVector3d(v);
    // A vector is a direction, so the translation by 10 leaves it as it was.
    EXPECT_EQ(v.m_x, 1);

    CTypedValue unit(CUnitVector3d(1, 0, 0));
    // The right-hand factor acts first. The rotation turns (1, 0, 0) into about (0.71, 0.71, 0),
    // and the scaling stretches y to 2.12. Normalising then gives about (0.32, 0.95, 0), which has
    // length 1 and y greater than x. In the opposite order x and y would come out practically
    // equal.
    EXPECT_TRUE(unit.Transform(CTransformation::Scaling(1, 3, 1) *
                               CTransformation::Rotation(CPoint3d(), CUnitVector3d(0, 0, 1), M_PI / 4)));
    CUnitVector3d u;
    unit.GetUnitVector3d(u);
    EXPECT_NEAR(u.m_x * u.m_x + u.m_y * u.m_y + u.m_z * u.m_z, 1.0, 1e-12);
    EXPECT_GT(u.m_y, u.m_x);

    CTransformation base = CTransformation::Scaling(2.0);
    CTypedValue xform(base);
    EXPECT_TRUE(xform.Transform(shift));
    CTransformation result;
    xform.GetTransformation(result);
    // The new transformation is multiplied on the left, so it applies after the one already
    // stored.
    EXPECT_EQ(result, shift * base);

    CTypedValue array =
        Array({CTypedValue(CPoint3d(0, 0, 0)), CTypedValue(5), Array({CTypedValue(CPoint3d(1, 1, 1))})});
    // Shares the whole tree with array. The transformation must therefore copy the inner array as
    // well as the outer one, or the nested point would move in both.
    CTypedValue shared(array);
    EXPECT_TRUE(array.ContainsGeometry());
    EXPECT_TRUE(array.Transform(shift));
    array.AsArray()[0].GetPoint3d(p);
    EXPECT_EQ(p, CPoint3d(10, 0, 0));
    array.AsArray()[2].AsArray()[0].GetPoint3d(p);
    // The nested point moves too, from (1, 1, 1) to (11, 1, 1), while the int between the two
    // points is passed over.
    EXPECT_EQ(p, CPoint3d(11, 1, 1));
    shared.AsArray()[0].GetPoint3d(p);
    EXPECT_EQ(p, CPoint3d(0, 0, 0));
    shared.AsArray()[2].AsArray()[0].GetPoint3d(p);
    EXPECT_EQ(p, CPoint3d(1, 1, 1));

    // Without geometry at any level the array reports false, and Transform has nothing to change.
    CTypedValue plain = Array({CTypedValue(1), Array({})});
    EXPECT_FALSE(plain.ContainsGeometry());
    EXPECT_FALSE(plain.Transform(shift));
    EXPECT_FALSE(Array({}).ContainsGeometry());
    CTypedValue number(3);
    EXPECT_FALSE(number.Transform(shift));
    // A false result from Transform leaves the value as it was.
    EXPECT_EQ(number.AsInt(), 3);
}
