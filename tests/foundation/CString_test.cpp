/*
 * Pins down how CString shares its blocks, clamps positions, searches, edits, formats, loads
 * resource texts and lends out its buffer. Copies share one counted block until one side changes,
 * so many tests keep a second copy and check that an edit did not reach it. Failed checks throw a
 * CException pointer, and the tests that provoke one capture stderr meanwhile. The numbered texts
 * come from the test resource folder that the fixture sets.
 */
#include "foundation/CString.h"

#include <gtest/gtest.h>

#include <climits>

#include "foundation/cexception.h"
#include "platform/base/bundle.h"

namespace
{

class CStringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixes the language so that the loaded texts do not depend on the machine; the 1 replaces
        // a value that is already set.
        setenv("LANGUAGE", "en", 1);
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/platform/Resources");
    }
};

std::u16string U(const CString& s)
{
    // Uses the stored length, so embedded zeros take part in comparisons; the pointer alone would
    // stop at the first one.
    return std::u16string(static_cast<LPCTSTR>(s), size_t(s.GetLength()));
}

TEST_F(CStringTest, CopiesShareOneBlockUntilOneSideChanges)
{
    CString a(u"abc");
    CString b(a);
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetData()->nRefs, 2);

    b.SetAt(0, u'x');
    EXPECT_NE(a.GetData(), b.GetData());
    EXPECT_EQ(U(a), u"abc");
    EXPECT_EQ(U(b), u"xbc");
    // b took a block of its own when it changed, which brings the count from 2 back to 1.
    EXPECT_EQ(a.GetData()->nRefs, 1);

    CString c;
    c = a;
    c += u"d";
    EXPECT_EQ(U(a), u"abc");
    EXPECT_EQ(U(c), u"abcd");
    EXPECT_EQ(c.GetAllocLength(), 4); // grown to exactly the length
}

TEST_F(CStringTest, EmptyStringsShareTheStaticBlock)
{
    // Default, empty text, zero length, zero repeats and a null pointer must all end at the same
    // block.
    CString a, b(u""), c(u"abc", 0), d(u'x', 0), e(static_cast<LPCTSTR>(nullptr));
    EXPECT_EQ(a.GetData(), b.GetData());
    EXPECT_EQ(a.GetData(), c.GetData());
    EXPECT_EQ(a.GetData(), d.GetData());
    EXPECT_EQ(a.GetData(), e.GetData());
    CString f(u"abc");
    f.Empty();
    EXPECT_EQ(a.GetData(), f.GetData());
    EXPECT_TRUE(f.IsEmpty());
}

TEST_F(CStringTest, ConstructsFromEightBitTextAsLatin1)
{
    // Each byte becomes one unit, so E9 turns into U+00E9 and the length is 4; ToUTF8 below writes
    // that unit as two bytes, C3 A9.
    CString s("caf\xE9");
    ASSERT_EQ(s.GetLength(), 4);
    EXPECT_EQ(s[3], u'\u00E9');
    CString t("ab\0cd", 5);
    EXPECT_EQ(U(t), u"ab"); // the length stops at the first zero of the result
    CString u8;
    u8 = "xyz";
    EXPECT_EQ(U(u8), u"xyz");
    EXPECT_EQ(s.ToUTF8(), "caf\xC3\xA9");
}

TEST_F(CStringTest, IndexOutsideTheStringThrows)
{
    CString s(u"ab");
    EXPECT_EQ(s[1], u'b');
    EXPECT_EQ(s[size_t(0)], u'a');
    testing::internal::CaptureStderr();
    // Two units give the valid indexes 0 and 1, so the position of the closing zero already counts
    // as outside.
    EXPECT_THROW(s.GetAt(2), CException*);
    EXPECT_THROW(s[-1], CException*);
    EXPECT_THROW(s.SetAt(5, u'x'), CException*);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("failed assertion"), std::string::npos);
    EXPECT_EQ(U(s), u"ab");
}

TEST_F(CStringTest, ExtractionClampsAndSharesTheWholeString)
{
    CString s(u"abcdef");
    // The start is raised to 0 before the count applies, so three units come back, not the one
    // that would remain when counting from -2.
    EXPECT_EQ(U(s.Mid(-2, 3)), u"abc");
    EXPECT_EQ(U(s.Mid(4, 10)), u"ef");
    EXPECT_EQ(U(s.Mid(7, 1)), u"");
    EXPECT_EQ(U(s.Mid(2)), u"cdef");
    EXPECT_EQ(U(s.Left(2)), u"ab");
    EXPECT_EQ(U(s.Right(2)), u"ef");
    EXPECT_EQ(U(s.Left(-1)), u"");
    CString abc(u"abc");
    // When the result is the whole string, it shares the source's block instead of copying it,
    // even if the count exceeds the length.
    EXPECT_EQ(abc.Left(10).GetData(), abc.GetData());
    EXPECT_EQ(abc.Right(3).GetData(), abc.GetData());
    EXPECT_EQ(abc.Mid(0).GetData(), abc.GetData());
    EXPECT_EQ(U(CString(u"a1b2").SpanIncluding(u"a1")), u"a1");
    EXPECT_EQ(U(CString(u"name.ext").SpanExcluding(u".")), u"name");
}

TEST_F(CStringTest, Search)
{
    CString s(u"abcdcd");
    // Starting at 3 skips the match at 2. The result counts from the beginning of the string, not
    // from the start position.
    EXPECT_EQ(s.Find(u"cd", 3), 4);
    EXPECT_EQ(s.Find(u"cd", 7), -1);
    EXPECT_EQ(s.Find(u"cd"), 2);
    EXPECT_EQ(s.Find(u'd'), 3);
    EXPECT_EQ(s.Find(u'd', 4), 5);
    EXPECT_EQ(s.Find(u'd', 6), -1);
    // The closing zero is not part of the text, so the search does not report position 6.
    EXPECT_EQ(s.Find(u'\0'), -1);
    EXPECT_EQ(s.ReverseFind(u'c'), 4);
    EXPECT_EQ(s.ReverseFind(u'z'), -1);
    EXPECT_EQ(s.FindOneOf(u"xd"), 3);
    EXPECT_EQ(CString().Find(u'a'), -1);
}

TEST_F(CStringTest, TrimRemovesWhiteSpaceCharactersAndSets)
{
    CString s(u"  abc  \t");
    CString shared(s);
    s.TrimRight();
    EXPECT_EQ(U(s), u"  abc");
    s.TrimLeft();
    EXPECT_EQ(U(s), u"abc");
    EXPECT_EQ(U(shared), u"  abc  \t");

    CString x(u"xxaxx");
    x.TrimLeft(u'x');
    EXPECT_EQ(U(x), u"axx");
    x.TrimRight(u"x");
    EXPECT_EQ(U(x), u"a");
    CString y(u"--a--");
    // A null or empty set names no characters, so nothing is trimmed.
    y.TrimLeft(static_cast<LPCTSTR>(nullptr));
    y.TrimRight(u"");
    EXPECT_EQ(U(y), u"--a--");
}

TEST_F(CStringTest, ReplaceRemoveDeleteInsert)
{
    CString s(u"aaaa");
    // Matches do not overlap: those at 0 and 2 count, the one at 1 does not.
    EXPECT_EQ(s.Replace(u"aa", u"b"), 2);
    EXPECT_EQ(U(s), u"bb");
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
    // A null replacement acts as empty text, so both matches are removed.
    EXPECT_EQ(s.Replace(u"b", static_cast<LPCTSTR>(nullptr)), 2);
    EXPECT_EQ(U(s), u"");

    CString grow(u"a.b.c");
    CString before(grow);
    // Each replacement adds a unit, 5 to 7 in all, so the text outgrows its length while the
    // earlier copy must stay as it was.
    EXPECT_EQ(grow.Replace(u".", u"::"), 2);
    EXPECT_EQ(U(grow), u"a::b::c");
    EXPECT_EQ(U(before), u"a.b.c");

    CString chars(u"a-b-c");
    EXPECT_EQ(chars.Replace(u'-', u'+'), 2);
    // Replacing a character with itself reports 0, although two of them are present.
    EXPECT_EQ(chars.Replace(u'+', u'+'), 0);
    EXPECT_EQ(chars.Remove(u'+'), 2);
    EXPECT_EQ(U(chars), u"abc");

    CString d(u"abcd");
    // Delete returns the length before the cut, 4 here, whereas Insert below returns the length
    // after it.
    EXPECT_EQ(d.Delete(1, 2), 4);
    EXPECT_EQ(U(d), u"ad");
    EXPECT_EQ(d.Delete(1, 10), 2);
    EXPECT_EQ(U(d), u"a");

    CString ins(u"ab");
    // Positions are clamped to the string: 99 becomes the end, and -5 below becomes the beginning.
    EXPECT_EQ(ins.Insert(99, u'x'), 3);
    EXPECT_EQ(U(ins), u"abx");
    EXPECT_EQ(ins.Insert(-5, u"12"), 5);
    EXPECT_EQ(U(ins), u"12abx");
    EXPECT_EQ(ins.Insert(1, u""), 5);
}

TEST_F(CStringTest, ReplaceScansPastEmbeddedZeros)
{
    // With sixteen-bit text the given length keeps the zero, unlike the eight-bit constructor,
    // which stops there. Two replacements then make 2 + 1 + 2 = 5 units.
    CString s(u"a\0a", 3);
    EXPECT_EQ(s.Replace(u"a", u"bb"), 2);
    EXPECT_EQ(s.GetLength(), 5);
    EXPECT_EQ(U(s), std::u16string(u"bb\0bb", 5));
}

TEST_F(CStringTest, ConcatenationAndComparison)
{
    CString a(u"ab");
    CString b = a + u"cd" + CString(u"ef") + u'g';
    EXPECT_EQ(U(b), u"abcdefg");
    EXPECT_EQ(U(u'z' + a), u"zab");
    EXPECT_EQ(U(u"<" + a), u"<ab");
    // Source and target are the same string, so its text must still be readable while the result
    // is built.
    a += a;
    EXPECT_EQ(U(a), u"abab");
    a += "\xE9";
    EXPECT_EQ(U(a), u"abab\u00E9");
    EXPECT_TRUE(CString(u"abc") == u"abc");
    EXPECT_TRUE(u"abc" == CString(u"abc"));
    EXPECT_TRUE(CString(u"abc") == "abc");
    EXPECT_TRUE(CString(u"abc") < CString(u"abd"));
    EXPECT_EQ(CString(u"\u00C9t\u00E9").CompareNoCase(u"\u00E9T\u00C9"), 0);
    EXPECT_EQ(CString(u"a").Compare(u"b"), -1);
}

TEST_F(CStringTest, CaseMappingFollowsUnicode)
{
    CString s(u"\u00E9t\u00E9 Stra\u00DFe");
    CString shared(s);
    s.MakeUpper();
    // Sharp s would grow to SS: the mapping is refused and the text stays.
    testing::internal::CaptureStdout();
    // The refusal covers the whole text: the accented letters could be mapped alone, but they stay
    // small too.
    EXPECT_EQ(U(s), u"\u00E9t\u00E9 Stra\u00DFe");
    testing::internal::GetCapturedStdout();
    CString t(u"\u00E9t\u00E9");
    t.MakeUpper();
    EXPECT_EQ(U(t), u"\u00C9T\u00C9");
    t.MakeLower();
    EXPECT_EQ(U(t), u"\u00E9t\u00E9");
    EXPECT_EQ(U(shared), u"\u00E9t\u00E9 Stra\u00DFe");
}

TEST_F(CStringTest, FormatTakesSixteenAndEightBitStrings)
{
    CString s;
    s.Format(u"%s|%S|%d|%5.2f|%c|%%|%x", u"wide", "narrow", -42, 3.14159, u'\u00E9', 255u);
    EXPECT_EQ(U(s), u"wide|narrow|-42| 3.14|\u00E9|%|ff");
    s.Format(u"[%-4s][%4s]", u"ab", u"cd");
    EXPECT_EQ(U(s), u"[ab  ][  cd]");
    // The second value needs 41 bits, and the third exceeds the signed 32-bit range, so neither
    // may pass through an int.
    s.Format(u"%ld %lld %u", LONG(-7), (long long)1 << 40, DWORD(4000000000u));
    EXPECT_EQ(U(s), u"-7 1099511627776 4000000000");
    s.Format(u"%s", static_cast<LPCTSTR>(s)); // the argument may be the string itself
    EXPECT_EQ(U(s), u"-7 1099511627776 4000000000");
}

TEST_F(CStringTest, ResourcesLoadByNumberAndMissingOnesLeaveTheString)
{
    CString s(u"keep");
    EXPECT_FALSE(s.LoadString(99999));
    EXPECT_EQ(U(s), u"keep");
    EXPECT_TRUE(s.LoadString(1234));
    EXPECT_EQ(U(s), u"Resource text 1234");

    // The pointer carries a number instead of an address, so the constructor must recognise it and
    // load the resource rather than read text there.
    CString fromId(MAKEINTRESOURCE(1234));
    EXPECT_EQ(U(fromId), u"Resource text 1234");
    CString missing(MAKEINTRESOURCE(4321));
    EXPECT_TRUE(missing.IsEmpty());

    CString f(u"old");
    // The unsigned first argument selects the overload that takes its format from a resource.
    f.Format(2003u, 7, u"x");
    EXPECT_EQ(U(f), u"Value: 7 and x");
    f.Format(99998u, 1);
    EXPECT_EQ(U(f), u"Value: 7 and x");
    f.Format(2004u); // an empty format leaves the string
    EXPECT_EQ(U(f), u"Value: 7 and x");

    CString utf8;
    EXPECT_TRUE(utf8.LoadString(2005));
    EXPECT_EQ(U(utf8), u"Caf\u00E9 \u20AC");
}

TEST_F(CStringTest, FormatMessageFillsNumberedInsertsLiterally)
{
    CString s;
    s.FormatMessage(2001u, u"Walls", 12);
    EXPECT_EQ(U(s), u"Layer Walls has 12 faces");
    s.FormatMessage(2002u, u"x", u"y");
    EXPECT_EQ(U(s), u"y before x");
    s.FormatMessage(99997u, u"x");
    EXPECT_EQ(U(s), u"y before x");

    // With a format text: inserts by number, in order, nothing else read, no trace line.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    s.FormatMessage(u"%2 then %1 at 100%", u"first", u"second");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(U(s), u"second then first at 100%");
    // The part between exclamation marks gives the type of the insert. Inserted text is not
    // scanned again, so the argument %s appears as it is.
    s.FormatMessage(u"%1!d! of %2", 3, u"%s");
    EXPECT_EQ(U(s), u"3 of %s");
}

TEST_F(CStringTest, BufferAccess)
{
    CString s(u"abc");
    CString shared(s);
    LPTSTR p = s.GetBuffer(10);
    EXPECT_GE(s.GetAllocLength(), 10);
    // This overwrites the old closing zero, so a new one has to follow: ReleaseBuffer without a
    // length measures the text up to it.
    p[3] = u'd';
    p[4] = 0;
    s.ReleaseBuffer();
    EXPECT_EQ(U(s), u"abcd");
    EXPECT_EQ(U(shared), u"abc");
    s.FreeExtra();
    EXPECT_EQ(s.GetAllocLength(), 4);

    LPTSTR q = s.GetBufferSetLength(2);
    EXPECT_EQ(q[2], 0);
    EXPECT_EQ(U(s), u"ab");
    s.GetBuffer(5);
    s.ReleaseBuffer(1);
    EXPECT_EQ(U(s), u"a");
    testing::internal::CaptureStderr();
    EXPECT_THROW(s.ReleaseBuffer(100), CException*);
    EXPECT_THROW(s.GetBuffer(-1), CException*);
    testing::internal::GetCapturedStderr();
}

// A buffer too long to hold is refused with the string left sound: it used to keep the block it had
// let go, which the copy taken before freed.
TEST_F(CStringTest, ARefusedBufferLeavesASoundString)
{
    CString s(u"abc");
    testing::internal::CaptureStderr();
    try
    {
        s.GetBuffer(INT_MAX);
        ADD_FAILURE() << "a buffer of INT_MAX units was given";
    }
    catch (CException* e)
    {
        // The exception arrives as a pointer, so the handler has to dispose of it.
        e->Delete();
    }
    testing::internal::GetCapturedStderr();
    // The old text is not kept after the refusal; the append below shows that the empty string can
    // still grow.
    EXPECT_TRUE(s.IsEmpty());
    s += u"def";
    EXPECT_EQ(U(s), u"def");
}

TEST_F(CStringTest, SurrogatePairsCountAsTwoUnitsAndSurviveTheBridges)
{
    CString s(u"a\U0001F600b");
    EXPECT_EQ(s.GetLength(), 4);
    // The literal is split because b is a hex digit and would otherwise be read as part of the
    // last escape.
    EXPECT_EQ(s.ToUTF8(), "a\xF0\x9F\x98\x80"
                          "b");
    CString back(s.GetNSString());
    EXPECT_EQ(back, s);
    // The pair must keep its inner order; reversing unit by unit would put its second half first.
    s.MakeReverse();
    EXPECT_EQ(U(s), u"b\U0001F600a");
}

} // namespace
