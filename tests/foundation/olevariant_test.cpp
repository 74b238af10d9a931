/*
 * Checks how VARIANT values are converted, copied and cleared. A test fills a source, calls
 * VariantChangeType or VariantCopy, and reads the union member that belongs to the resulting type.
 * Ownership differs by kind: converted strings belong to the autorelease pool, while interface
 * pointers are counted by copy and clear.
 */
#include "foundation/olevariant.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/base/autorelease.h"

namespace
{

VARIANT MakeR8(double d)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}

VARIANT MakeI4(LONG l)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = l;
    return v;
}

struct CountedObject : IUnknown
{
    // The count starts at 1 for the creator's reference. Release just counts down and deletes
    // nothing, because the object lives on the stack.
    int refs = 1;
    HRESULT QueryInterface(const void*, void**) override { return E_FAIL; }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
};

TEST(VariantTest, NumericConversions)
{
    // Doubles are cut toward zero (-2.9 gives -2), and 1e12 stops at the largest LONG. Going to
    // VT_I2 keeps the low 16 bits: 70000 - 65536 = 4464. A nonzero number, and NaN too, becomes
    // -1, the value of VARIANT_TRUE.
    struct Case
    {
        VARIANT src;
        VARTYPE to;
        double expected;
    } cases[] = {
        {MakeR8(2.9), VT_I4, 2},           {MakeR8(-2.9), VT_I4, -2},
        {MakeR8(1e12), VT_I4, 2147483647}, {MakeR8(2.9), VT_BOOL, -1},
        {MakeR8(0.0), VT_BOOL, 0},         {MakeR8(NAN), VT_BOOL, -1},
        {MakeI4(70000), VT_I2, 4464},      {MakeI4(-3), VT_R8, -3},
        {MakeI4(5), VT_BOOL, -1},          {MakeR8(3000000000.0), VT_UINT, 3000000000.0},
        {MakeR8(1.5), VT_R4, 1.5},
    };
    for (const Case& c : cases)
    {
        VARIANT dst;
        VariantInit(&dst);
        EXPECT_EQ(VariantChangeType(&dst, &c.src, 0, c.to), S_OK);
        EXPECT_EQ(dst.vt, c.to);
        // Only the member matching the type is meaningful. A double holds the integer results
        // exactly, so they can be compared for equality.
        double got = c.to == VT_I4     ? dst.lVal
                     : c.to == VT_I2   ? dst.iVal
                     : c.to == VT_BOOL ? dst.boolVal
                     : c.to == VT_UINT ? double(dst.uintVal)
                     : c.to == VT_R4   ? dst.fltVal
                                       : dst.dblVal;
        EXPECT_EQ(got, c.expected) << "to " << c.to;
    }
}

TEST(VariantTest, UnsupportedPairsLeaveTheClearedValue)
{
    VARIANT src;
    VariantInit(&src);
    src.vt = VT_BOOL;
    src.boolVal = VARIANT_TRUE;
    // The old 1.25 shows that the target is cleared: an unsupported pair still returns S_OK and
    // sets the new type, with zero as its value.
    VARIANT dst = MakeR8(1.25);
    EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), S_OK);
    EXPECT_EQ(dst.vt, VT_I4);
    EXPECT_EQ(dst.lVal, 0);
    VARIANT r8 = MakeR8(7.0);
    EXPECT_EQ(VariantChangeType(&r8, &src, 0, VT_R8), S_OK);
    EXPECT_EQ(r8.dblVal, 0.0); // all eight bytes cleared
}

TEST(VariantTest, StringConversions)
{
    // Leading spaces are skipped and reading stops at the x, so both number types get 123456.
    NSString text(u"  123456xyz");
    VARIANT s;
    VariantInit(&s);
    s.vt = VT_BSTR;
    s.bstrVal = &text;
    VARIANT dst;
    VariantInit(&dst);
    VariantChangeType(&dst, &s, 0, VT_I4);
    EXPECT_EQ(dst.lVal, 123456);
    VariantChangeType(&dst, &s, 0, VT_R8);
    EXPECT_EQ(dst.dblVal, 123456.0);

    VARIANT r8 = MakeR8(2.5);
    VariantChangeType(&dst, &r8, 0, VT_BSTR);
    ASSERT_NE(dst.bstrVal, nullptr);
    EXPECT_EQ(dst.bstrVal->utf8(), "2.500000");
    VARIANT i4 = MakeI4(-12);
    VariantChangeType(&dst, &i4, 0, VT_BSTR);
    EXPECT_EQ(dst.bstrVal->utf8(), "-12");
    VariantChangeType(&dst, &s, 0, VT_BSTR);
    // Converting a string to a string makes a new object with equal text.
    EXPECT_NE(dst.bstrVal, &text);
    EXPECT_EQ(*dst.bstrVal, text);
    VariantClear(&dst); // does not release the string: the pool owns it
    // The variant was cleared first, so it holds no pointer into the pool when the strings go.
    platform::drainAutoreleasePool();
}

TEST(VariantTest, InterfacesAreCountedOnCopyAndClear)
{
    CountedObject object;
    VARIANT a;
    VariantInit(&a);
    a.vt = VT_UNKNOWN;
    a.punkVal = &object;
    VARIANT b;
    VariantInit(&b);
    VariantCopy(&b, &a);
    EXPECT_EQ(object.refs, 2);
    VariantClear(&b);
    EXPECT_EQ(object.refs, 1);
    EXPECT_EQ(b.vt, VT_EMPTY);
}

} // namespace
