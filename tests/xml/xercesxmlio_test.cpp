/*
 * Checks the XML writer and the reader against each other and against fixed text. Most tests build
 * a document in memory with Write, whose callback receives the open writer, search the resulting
 * bytes for exact pieces, then parse those bytes with Reader. The reader keeps a current element:
 * BeginElement goes down to a child, EndElement goes back up, and the getters look at that
 * element's own text, attributes or children, so a test enters the root before it asks for values.
 * Other tests feed hand-written or broken documents to the reader to fix how it scans numbers,
 * resolves namespaces, reports errors and treats outside entities.
 */
#include "xml/xercesxmlio.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/xml/xml_helpers.h"

using tavrel::IXMLInput;
using tavrel::IXMLOutput;
using xmltest::Name;
using xmltest::Reader;
using xmltest::Write;

namespace
{

// kU is the namespace given to the root of the written documents. kV is a second one that the root
// does not declare, so using it makes the writer add a declaration.
const char* const kU = "http://example.org/u";
const char* const kV = "http://example.org/v";

std::string Utf8(const ustring& s)
{
    return s.utf8();
}

// Every text form: what the writer puts in the document, and that the reader gives the value back.
TEST(XercesXMLIO, TypedValuesRoundTripThroughTheirTextForms)
{
    // Both ends of the byte range and the largest value a signed byte holds. The vector is written
    // as decimal numbers with commas between them, "0,127,255".
    std::vector<unsigned char> bytes = {0, 127, 255};
    std::string xml = Write("root", kU,
                            [&](IXMLOutput& out)
                            {
                                // 0.1 has no exact binary form. The writer must still give the
                                // short text "0.1" and not a tail such as 0.10000000000000001.
                                out.WriteElement(ustring("d1"), 0.1);
                                out.WriteElement(ustring("d3"), 1.0 / 3.0);
                                out.WriteElement(ustring("f3"), 1.0f / 3.0f);
                                out.WriteElement(ustring("i"), -123456);
                                out.WriteElement(ustring("l"), 2147483647L);
                                // 4000000000 is above 2147483647, the largest signed 32-bit value.
                                // Passed through a signed 32-bit int on either side it would come
                                // back as -294967296.
                                out.WriteElement(ustring("ul"), 4000000000UL);
                                out.WriteElement(ustring("ui"), 4000000000U);
                                // -32000 and 65000 lie near the ends of the two 16-bit ranges.
                                // Read as a signed short, 65000 would turn into -536.
                                out.WriteElement(ustring("s"), static_cast<short>(-32000));
                                out.WriteElement(ustring("us"), static_cast<unsigned short>(65000));
                                // A char is written as a number, not as a character. The -5
                                // expected below also needs a platform where plain char is signed.
                                out.WriteElement(ustring("c"), static_cast<char>(-5));
                                out.WriteElement(ustring("uc"), static_cast<unsigned char>(200));
                                out.WriteElement(ustring("bt"), true);
                                out.WriteElement(ustring("bf"), false);
                                out.WriteElement(ustring("bytes"), bytes);
                                out.WriteElement(ustring("nobytes"), std::vector<unsigned char>());
                                // From here to EndElement the current element is "attrs", so the
                                // attributes land on it and not on the root.
                                out.BeginElement(ustring("attrs"));
                                out.SetAttribute(ustring("d"), 2.5);
                                out.SetAttribute(ustring("f"), 0.25f);
                                out.SetAttribute(ustring("b"), true);
                                // An id attribute holds the number behind the letters "id": 42 is
                                // written as "id42", and GetIdAttribute takes the letters off
                                // again.
                                out.SetIdAttribute(ustring("ref"), 42UL);
                                // This overload takes a plain char string as UTF-8. The last two
                                // bytes are one accented letter, which would read back as two
                                // characters if the bytes were taken singly.
                                out.SetAttribute(ustring("cs"), "utf-8 \xc3\xa9");
                                out.EndElement(ustring("attrs"));
                            });
    // The angle brackets belong to the search so that the whole text of the element is matched. A
    // bare "0.1" would also be found in "0.10000000000000001".
    EXPECT_NE(xml.find(">0.1<"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">0.3333333333333<"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">0.3333333<"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">-5<"), std::string::npos) << xml;
    EXPECT_NE(xml.find(">0,127,255<"), std::string::npos) << xml;
    EXPECT_NE(xml.find("b=\"1\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("ref=\"id42\""), std::string::npos) << xml;

    Reader in(xml);
    ASSERT_NE(in.get(), nullptr);
    ASSERT_TRUE(in->BeginElement(Name(kU, "root")));
    // Each start value differs from the value expected first, so a getter that returned true
    // without storing anything would be noticed.
    double d = 0;
    float f = 0;
    int i = 0;
    long l = 0;
    unsigned long ul = 0;
    unsigned int ui = 0;
    short s = 0;
    unsigned short us = 0;
    char c = 0;
    unsigned char uc = 0;
    bool b = false;
    EXPECT_TRUE(in->GetElementValue(ustring("d1"), d));
    // Exact comparison is right here: the text "0.1" parses to the double nearest to it, which is
    // the value of the literal too.
    EXPECT_EQ(d, 0.1);
    EXPECT_TRUE(in->GetElementValue(ustring("d3"), d));
    // The written digits stop short of what a double needs, so a third comes back close to the
    // original but not equal to it.
    EXPECT_NEAR(d, 1.0 / 3.0, 1e-13);
    EXPECT_TRUE(in->GetElementValue(ustring("f3"), f));
    EXPECT_FLOAT_EQ(f, 1.0f / 3.0f); // seven digits come within one step of the float
    EXPECT_TRUE(in->GetElementValue(ustring("i"), i));
    EXPECT_EQ(i, -123456);
    EXPECT_TRUE(in->GetElementValue(ustring("l"), l));
    EXPECT_EQ(l, 2147483647L);
    EXPECT_TRUE(in->GetElementValue(ustring("ul"), ul));
    EXPECT_EQ(ul, 4000000000UL);
    EXPECT_TRUE(in->GetElementValue(ustring("ui"), ui));
    EXPECT_EQ(ui, 4000000000U);
    EXPECT_TRUE(in->GetElementValue(ustring("s"), s));
    EXPECT_EQ(s, -32000);
    EXPECT_TRUE(in->GetElementValue(ustring("us"), us));
    EXPECT_EQ(us, 65000);
    EXPECT_TRUE(in->GetElementValue(ustring("c"), c));
    EXPECT_EQ(c, -5);
    EXPECT_TRUE(in->GetElementValue(ustring("uc"), uc));
    EXPECT_EQ(uc, 200);
    EXPECT_TRUE(in->GetElementValue(ustring("bt"), b));
    EXPECT_TRUE(b);
    // b is still true from the read before, so finding false shows that the getter stored a value.
    EXPECT_TRUE(in->GetElementValue(ustring("bf"), b));
    EXPECT_FALSE(b);
    std::vector<unsigned char> readBytes;
    EXPECT_TRUE(in->GetElementValue(ustring("bytes"), readBytes));
    EXPECT_EQ(readBytes, bytes);
    readBytes.clear();
    // An element without text is a valid empty list: the call succeeds and adds no bytes.
    EXPECT_TRUE(in->GetElementValue(ustring("nobytes"), readBytes));
    EXPECT_TRUE(readBytes.empty());

    ASSERT_TRUE(in->BeginElement(ustring("attrs")));
    EXPECT_TRUE(in->GetAttribute(ustring("d"), d));
    EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(in->GetAttribute(ustring("f"), f));
    // 0.25, like 2.5 above, is a sum of powers of two, so neither the text nor the parse rounds it
    // and exact equality holds.
    EXPECT_EQ(f, 0.25f);
    EXPECT_TRUE(in->GetAttribute(ustring("b"), b));
    EXPECT_TRUE(b);
    unsigned long id = 0;
    EXPECT_TRUE(in->GetIdAttribute(ustring("ref"), id));
    EXPECT_EQ(id, 42UL);
    ustring text;
    EXPECT_TRUE(in->GetAttribute(ustring("cs"), text));
    EXPECT_EQ(Utf8(text), "utf-8 \xc3\xa9");
    EXPECT_TRUE(in->EndElement(ustring("attrs")));
}

TEST(XercesXMLIO, NumbersAreScannedAsTheReaderSays)
{
    // Written by hand, because the writer would not produce most of these texts. Each attribute or
    // child holds one edge case of number scanning.
    Reader in(std::string("<r b2=\"2\" bm=\"-1\" b0=\"0\" abc=\"abc\" empty=\"\" big=\"300\" neg=\"-200\" "
                          "badid=\"x7\"><t>12</t><five>1,12345,3,4,5</five><trail>1,2,</trail></r>"));
    ASSERT_TRUE(in->BeginElement(ustring("r")));
    bool b = false;
    // A boolean is read as a number, and a number other than zero counts as true: here 2, then -1.
    EXPECT_TRUE(in->GetAttribute(ustring("b2"), b));
    EXPECT_TRUE(b);
    // Reset, so that the second true has to come from "-1" and not from the read before.
    b = false;
    EXPECT_TRUE(in->GetAttribute(ustring("bm"), b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(in->GetAttribute(ustring("b0"), b));
    EXPECT_FALSE(b);

    int i = 7;
    EXPECT_TRUE(in->GetAttribute(ustring("abc"), i)); // no number: true, value kept
    EXPECT_EQ(i, 7);
    // An empty attribute counts as having no value, just like a missing one: both give false. That
    // differs from "abc", which is there but holds no number.
    EXPECT_FALSE(in->GetAttribute(ustring("empty"), i));
    EXPECT_FALSE(in->GetAttribute(ustring("missing"), i));
    EXPECT_EQ(i, 7);

    unsigned char uc = 0;
    EXPECT_TRUE(in->GetAttribute(ustring("big"), uc));
    EXPECT_EQ(uc, 44); // low 8 bits of 300
    EXPECT_TRUE(in->GetAttribute(ustring("neg"), uc));
    // A negative number is cut to its low 8 bits as well: -200 + 256 = 56.
    EXPECT_EQ(uc, 56);

    unsigned long id = 9;
    // "x7" does not have the "id" form. As with "abc", the attribute exists, so the call returns
    // true and id keeps its 9.
    EXPECT_TRUE(in->GetIdAttribute(ustring("badid"), id));
    EXPECT_EQ(id, 9UL);
    EXPECT_FALSE(in->GetIdAttribute(ustring("missing"), id));

    EXPECT_TRUE(in->GetElementValue(ustring("t"), i));
    EXPECT_EQ(i, 12);

    std::vector<unsigned char> bytes;
    // The list fails at 12345, which does not fit a byte. The 1 read before it stays in the vector
    // and the 3, 4 and 5 are not reached, so after false a caller may hold part of a list.
    EXPECT_FALSE(in->GetElementValue(ustring("five"), bytes));
    EXPECT_EQ(bytes, std::vector<unsigned char>({1}));
    bytes.clear();
    // A comma at the end is accepted and does not add a zero byte.
    EXPECT_TRUE(in->GetElementValue(ustring("trail"), bytes));
    EXPECT_EQ(bytes, std::vector<unsigned char>({1, 2}));
}

TEST(XercesXMLIO, DateTimesAreTakenOrMadeCanonical)
{
    // A text without an offset is kept as it is. One with an offset is moved to UTC and ends in
    // "Z": 12:34:56+01:00 loses an hour and gives 11:34:56Z, while 23:30:00-02:00 gains two and
    // passes midnight into March 6. Seconds of one digit are refused. The last text is longer than
    // a full date and time, so length alone cannot let a text through.
    struct Case
    {
        const char* text;
        bool ok;
        const char* expected;
    } cases[] = {
        {"2007-03-05T12:34:56", true, "2007-03-05T12:34:56"},
        {"2007-03-05T12:34:5", false, "unchanged"},
        {"2007-03-05T12:34:56+01:00", true, "2007-03-05T11:34:56Z"},
        {"2007-03-05T12:34:56Z", true, "2007-03-05T12:34:56Z"},
        {"2007-03-05T23:30:00-02:00", true, "2007-03-06T01:30:00Z"},
        {"not a date at all, long", false, "unchanged"},
    };
    for (const Case& c : cases)
    {
        std::string xml = Write("root", kU,
                                [&](IXMLOutput& out)
                                {
                                    // WriteElement opens and closes its own element, so the root
                                    // is current again afterwards and takes the attribute,
                                    // although it already has a child. The element and the
                                    // attribute can share the name "when".
                                    out.WriteElement(ustring("when"), ustring(c.text));
                                    out.SetAttribute(ustring("when"), ustring(c.text));
                                });
        Reader in(xml);
        ASSERT_TRUE(in->BeginElement(Name(kU, "root")));
        // The start text doubles as the expected value of the refused cases: a failed read must
        // leave the caller's string alone.
        ustring fromElement("unchanged"), fromAttribute("unchanged");
        EXPECT_EQ(in->GetElementDateTime(ustring("when"), fromElement), c.ok) << c.text;
        EXPECT_EQ(in->GetDateTimeAttribute(ustring("when"), fromAttribute), c.ok) << c.text;
        EXPECT_EQ(Utf8(fromElement), c.expected) << c.text;
        EXPECT_EQ(Utf8(fromAttribute), c.expected) << c.text;
    }
}

TEST(XercesXMLIO, WriterGivesProgramFormNamesTheirDeclaredPrefixes)
{
    // The child that declares its namespace again is closed by its name with no failed check, written
    // or read.
    testing::internal::CaptureStderr();
    std::string xml = Write("documentProperties", kU,
                            [&](IXMLOutput& out)
                            {
                                // DeclareNamespace returns the prefix that names in this namespace
                                // get from now on. The root was opened before the call and keeps
                                // its name without a prefix.
                                EXPECT_EQ(Utf8(out.DeclareNamespace(ustring(kU), ustring("dp"))), "dp");
                                out.WriteElement(Name(kU, "title"), ustring("A title"));
                                // With no declaration in reach, the writer makes up a prefix and
                                // declares it itself, counting up from n0.
                                out.WriteElement(Name(kV, "first"), 1);                      // undeclared: n0
                                out.WriteElement(Name("http://example.org/w", "second"), 2); // undeclared: n1
                                out.BeginElement(Name(kU, "inner"));
                                // A second prefix for the same namespace, declared on "inner". The
                                // element already has its name dp:inner, but its children take the
                                // nearest declaration and become x:deep.
                                out.DeclareNamespace(ustring(kU), ustring("x"));
                                out.WriteElement(Name(kU, "deep"), 3);
                                // Inside "inner" the namespace now maps to x, while the element
                                // was opened as dp:inner. The name has to match by namespace and
                                // local name, not by prefix.
                                out.EndElement(Name(kU, "inner"));
                                // Once "inner" is closed, x is out of scope and dp applies again.
                                out.WriteElement(Name(kU, "after"), 4);
                            });
    EXPECT_NE(xml.find("<documentProperties"), std::string::npos) << xml;
    EXPECT_NE(xml.find("xmlns:dp=\"http://example.org/u\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<dp:title>A title</dp:title>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("xmlns:n0=\"http://example.org/v\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<n0:first>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("xmlns:n1=\"http://example.org/w\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<n1:second>"), std::string::npos) << xml;
    // Matched as a whole tag, which shows that the second declaration sits on "inner" and that the
    // tag carries nothing else.
    EXPECT_NE(xml.find("<dp:inner xmlns:x=\"http://example.org/u\">"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<x:deep>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<dp:after>"), std::string::npos) << xml;
    // A failed check prints to stderr, so an empty capture means that none failed. The capture has
    // to end here because the test framework allows one at a time and another starts below.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // And every name reads back in the program form.
    Reader in(xml);
    ASSERT_TRUE(in->BeginElement(Name(kU, "documentProperties")));
    ustring text;
    EXPECT_TRUE(in->GetElementText(Name(kU, "title"), text));
    EXPECT_EQ(Utf8(text), "A title");
    int value = 0;
    // The lookup goes by namespace URI, so the reader's caller need not know that the writer chose
    // n0.
    EXPECT_TRUE(in->GetElementValue(Name(kV, "first"), value));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(in->GetElementValue(Name("http://example.org/w", "second"), value));
    EXPECT_EQ(value, 2);
    ASSERT_TRUE(in->BeginElement(Name(kU, "inner")));
    EXPECT_TRUE(in->GetElementValue(Name(kU, "deep"), value));
    EXPECT_EQ(value, 3);
    ustring name;
    EXPECT_TRUE(in->GetElementName(name));
    EXPECT_EQ(Utf8(name), std::string(kU) + ":inner");
    testing::internal::CaptureStderr();
    EXPECT_TRUE(in->EndElement(Name(kU, "inner")));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(in->GetElementValue(Name(kU, "after"), value));
    EXPECT_EQ(value, 4);
}

TEST(XercesXMLIO, ReaderResolvesPrefixesDefaultNamespacesAndConversions)
{
    // The root and Child get their namespace from the prefix a, "plain" from a default
    // declaration, and "leaf" inherits that default from "plain".
    const std::string xml = std::string("<a:root xmlns:a=\"") + kU +
                            "\" a:name=\"n\"><a:Child>c</a:Child>"
                            "<plain xmlns=\"" +
                            kV + "\"><leaf>l</leaf></plain></a:root>";
    {
        Reader in(xml);
        ASSERT_TRUE(in->BeginElement(Name(kU, "root")));
        ustring text;
        EXPECT_TRUE(in->GetAttribute(Name(kU, "name"), text));
        EXPECT_EQ(Utf8(text), "n");
        EXPECT_TRUE(in->GetElementText(Name(kU, "child"), text)); // case differs
        EXPECT_EQ(Utf8(text), "c");
        ASSERT_TRUE(in->BeginElement(Name(kV, "plain")));
        EXPECT_TRUE(in->GetElementText(Name(kV, "leaf"), text));
        EXPECT_EQ(Utf8(text), "l");
        // A name without a URI matches on the local name alone, so it finds "leaf" although that
        // element is in the namespace kV.
        EXPECT_TRUE(in->GetElementText(ustring("leaf"), text));
        EXPECT_TRUE(in->EndElement(Name(kV, "plain")));
        EXPECT_TRUE(in->BeginElement(ustring("plain")));
        // Given no name, EndElement leaves the current element whatever it is called.
        EXPECT_TRUE(in->EndElement(ustring()));
        // Once a URI is given it must match: "plain" exists under this root, but in another
        // namespace.
        EXPECT_FALSE(in->BeginElement(Name("http://example.org/other", "plain")));
    }
    {
        const char* const current = "http://example.org/current";
        Reader in(xml);
        // The document still says kU, so the name is not found. The failed call does not move the
        // reader, which lets the same call succeed below once the conversion is in place.
        EXPECT_FALSE(in->BeginElement(Name(current, "root")));
        // Maps the URI found in the document to the URI the program asks for. It is added after
        // parsing and still applies to elements, to attributes and to the names the reader
        // reports.
        std::map<ustring, ustring> conversions = {{ustring(kU), ustring(current)}};
        in->AddNamespaceConversions(conversions);
        ASSERT_TRUE(in->BeginElement(Name(current, "root")));
        ustring text;
        EXPECT_TRUE(in->GetAttribute(Name(current, "name"), text));
        EXPECT_EQ(Utf8(text), "n");
        ustring name;
        EXPECT_TRUE(in->GetElementName(name));
        EXPECT_EQ(Utf8(name), std::string(current) + ":root");
    }
}

TEST(XercesXMLIO, ChildrenAreWalkedInOrder)
{
    // The x and the comment stand between the i elements, so a walk by name has to step over both.
    Reader in(std::string("<r><i>1</i><x>9</x><i>2</i><!-- c --><i>3</i></r>"));
    ASSERT_TRUE(in->BeginElement(ustring("r")));
    std::vector<int> seen;
    // BeginElement goes down to the first match and NextElement moves sideways to the next one.
    // When there is no next, the reader stays on the last match, so the whole walk needs just one
    // EndElement.
    for (bool more = in->BeginElement(ustring("i")); more; more = in->NextElement(ustring("i")))
    {
        int v = 0;
        in->GetValue(v);
        seen.push_back(v);
    }
    EXPECT_TRUE(in->EndElement(ustring("i")));
    EXPECT_EQ(seen, std::vector<int>({1, 2, 3}));

    seen.clear();
    // Without a name the same walk visits every child element in document order. The comment is
    // not an element and is skipped, which gives 1, 9, 2, 3.
    for (bool more = in->BeginFirstElement(); more; more = in->NextElement())
    {
        int v = 0;
        in->GetValue(v);
        seen.push_back(v);
    }
    in->EndElement(ustring());
    EXPECT_EQ(seen, std::vector<int>({1, 9, 2, 3}));
    ustring name;
    // The current element is the parent again, so one EndElement was enough to leave the walk over
    // four children.
    EXPECT_TRUE(in->GetElementName(name));
    EXPECT_EQ(Utf8(name), "r");
    in->EndElement(ustring("r"));
    // With only the document left, leaving changes nothing.
    in->EndElement(ustring());
    EXPECT_TRUE(in->BeginElement(ustring("r")));
}

TEST(XercesXMLIO, MarkupCharactersRoundTripThroughEscapingWritersAndUnescapingReaders)
{
    // The writer turns "<" into "&lt;" itself, and the XML output then escapes the "&" once more.
    // GetText and the other text getters undo the first step, so a caller's own "&lt;" comes back
    // as "<". "&amp;lt;" does not contain "&lt;" and comes back unchanged.
    const char* const texts[] = {"<", "a<b>c", "&lt;", "x & y \"q\" 'a'", "<<>>", "&amp;lt;", ""};
    for (const char* t : texts)
    {
        std::string xml = Write("root", kU,
                                [&](IXMLOutput& out)
                                {
                                    // The same text goes in by three ways: as a whole element, as
                                    // the text of an open element, and as an attribute set after
                                    // that text. Each must escape alike.
                                    out.WriteElement(ustring("e"), ustring(t));
                                    out.BeginElement(ustring("w"));
                                    out.WriteText(ustring(t));
                                    out.SetAttribute(ustring("a"), ustring(t));
                                    out.EndElement(ustring("w"));
                                });
        Reader in(xml);
        ASSERT_TRUE(in->BeginElement(Name(kU, "root")));
        ustring text;
        EXPECT_TRUE(in->GetElementText(ustring("e"), text));
        // The reader undoes every "&lt;", also one the caller wrote.
        std::string expected = std::string(t) == "&lt;" ? "<" : t;
        EXPECT_EQ(Utf8(text), expected) << t;
        ASSERT_TRUE(in->BeginElement(ustring("w")));
        // An element without text reads as empty text, and the read succeeds.
        text = ustring("stale");
        EXPECT_TRUE(in->GetText(text)) << t;
        EXPECT_EQ(Utf8(text), expected) << t;
        // For the empty string only: the raw getter must also succeed and replace the stale text.
        if (!*t)
        {
            text = ustring("stale");
            EXPECT_TRUE(in->GetRawText(text));
            EXPECT_TRUE(text.empty());
        }
        EXPECT_TRUE(in->GetAttribute(ustring("a"), text));
        EXPECT_EQ(Utf8(text), expected) << t;
        in->EndElement(ustring("w"));
    }

    std::string xml = Write("root", kU,
                            [&](IXMLOutput& out)
                            {
                                out.SetAttribute(ustring("a"), ustring("a<b"));
                                out.WriteText(ustring("<"));
                            });
    // "a<b" first becomes "a&lt;b", and escaping its "&" for the document gives "a&amp;lt;b".
    EXPECT_NE(xml.find("a=\"a&amp;lt;b\""), std::string::npos) << xml;
    Reader in(xml);
    ASSERT_TRUE(in->BeginElement(Name(kU, "root")));
    ustring text;
    // Parsing has undone only the document's own escaping, so the raw text is still "&lt;".
    // GetText below takes the second step and gives "<".
    EXPECT_TRUE(in->GetRawText(text));
    EXPECT_EQ(Utf8(text), "&lt;");
    EXPECT_TRUE(in->GetText(text));
    EXPECT_EQ(Utf8(text), "<");
}

TEST(XercesXMLIO, WriterDetails)
{
    std::string xml =
        Write("root", kU,
              [&](IXMLOutput& out)
              {
                  out.WriteElement(ustring("empty"), ustring());
                  // An empty text is still a text: the element is opened and has to be ended like
                  // any other.
                  EXPECT_TRUE(out.BeginElement(ustring("notext"), ustring()));
                  out.EndElement(ustring("notext"));
                  // A null text opens nothing, so no EndElement may follow it. The search for
                  // "nul" after the write confirms that the element is absent.
                  EXPECT_FALSE(out.BeginElement(ustring("nul"), static_cast<const char*>(nullptr)));
                  EXPECT_FALSE(out.WriteObject(nullptr));
                  // The text can be asked for while elements are still open. Asking twice gives
                  // the same result, so the call neither ends nor changes the document.
                  ustring first = out.GetXMLText();
                  EXPECT_EQ(Utf8(first), Utf8(out.GetXMLText()));
                  EXPECT_NE(Utf8(first).find("<empty"), std::string::npos);

                  testing::internal::CaptureStderr();
                  out.BeginElement(ustring("open"));
                  // A wrong name is reported on stderr and the program goes on. The capture is
                  // kept to these two calls so that it holds this report alone.
                  out.EndElement(ustring("other"));
                  std::string printed = testing::internal::GetCapturedStderr();
                  EXPECT_NE(printed.find("common/xml/xercesxmlio:"), std::string::npos) << printed;
                  EXPECT_NE(printed.find("failed assertion `0'"), std::string::npos) << printed;
                  out.WriteElement(ustring("sibling"), 1); // the mismatching end still closed "open"
              });
    EXPECT_EQ(xml.find("nul"), std::string::npos);
    // "open" has no content, so "sibling" was written beside it and not inside it.
    EXPECT_NE(xml.find("<open/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<sibling>1</sibling>"), std::string::npos) << xml;

    // A writer whose elements are all ended writes nothing further.
    std::string closed = Write("root", kU,
                               [&](IXMLOutput& out)
                               {
                                   // Ends the root. From here BeginElement returns false, and the
                                   // calls without a result do nothing.
                                   out.EndElement(ustring());
                                   EXPECT_FALSE(out.BeginElement(ustring("x")));
                                   out.WriteElement(ustring("y"), 1);
                                   out.SetAttribute(ustring("z"), 1);
                               });
    EXPECT_EQ(closed.find("<x"), std::string::npos);
    EXPECT_EQ(closed.find("<y"), std::string::npos);
}

TEST(XercesXMLIO, WriterToAFileWritesAtDestruction)
{
    xmltest::TempFolder folder;
    std::string path = folder.file("out.xml");
    IXMLOutput* out = tavrel::CreateXMLOutput(ustring(path.c_str()), ustring("root"), ustring(kU), ustring());
    ASSERT_NE(out, nullptr);
    out->WriteElement(ustring("v"), 5);
    // Creating the writer and adding elements must not touch the disk yet; the file appears only
    // when the writer is destroyed.
    EXPECT_FALSE(std::ifstream(path).good());
    tavrel::DestroyXMLOutput(out);
    // DestroyXMLOutput also sets the caller's pointer to null, so the variable can be used for the
    // next writer.
    EXPECT_EQ(out, nullptr);

    Reader in(tavrel::CreateXMLInput(ustring(path.c_str())));
    ASSERT_TRUE(in->BeginElement(Name(kU, "root")));
    int v = 0;
    EXPECT_TRUE(in->GetElementValue(ustring("v"), v));
    EXPECT_EQ(v, 5);

    // Paths are UTF-8 on disk, whatever the process's locale.
    std::string accented = folder.file("d\xc3\xa9j\xc3\xa0 vu.xml");
    out = tavrel::CreateXMLOutput(ustring(accented.c_str()), ustring("root"), ustring(kU), ustring());
    out->WriteElement(ustring("v"), 6);
    tavrel::DestroyXMLOutput(out);
    // Opened by the raw bytes of the path, which shows that the file name on disk is exactly the
    // UTF-8 given.
    EXPECT_TRUE(std::ifstream(accented).good());
    {
        Reader again(tavrel::CreateXMLInput(ustring(accented.c_str())));
        ASSERT_TRUE(again->BeginElement(Name(kU, "root")));
        EXPECT_TRUE(again->GetElementValue(ustring("v"), v));
        EXPECT_EQ(v, 6);
    }

    // A file that cannot be created is reported, never thrown.
    out = tavrel::CreateXMLOutput(ustring((folder.path() + "/no/such/folder/x.xml").c_str()), ustring("root"),
                                  ustring(kU), ustring());
    // The folder in the path does not exist, yet that shows only when the writer is destroyed, so
    // only this call is captured.
    testing::internal::CaptureStderr();
    tavrel::DestroyXMLOutput(out);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("failed assertion `false'"), std::string::npos);
    EXPECT_NE(printed.find("Error: "), std::string::npos);
}

TEST(XercesXMLIO, BrokenOrMissingDocumentsGiveAReaderWithoutADocument)
{
    xmltest::TempFolder folder;
    std::vector<std::string> inputs;
    std::ifstream truncated(std::string(KV_TEST_DATA) + "/invalid/xml_truncated.xml", std::ios::binary);
    // Without this stop an unreadable test file would give an empty string, which is also an error
    // case, and the test would pass without trying the truncated document.
    ASSERT_TRUE(truncated.good());
    inputs.push_back(
        std::string(std::istreambuf_iterator<char>(truncated), std::istreambuf_iterator<char>()));
    // Next come a wrongly closed element, no bytes at all, and a UTF-16 byte order mark followed
    // by half a character.
    inputs.push_back("<a><b></a>");
    inputs.push_back("");
    inputs.push_back("\xff\xfe<");
    for (const std::string& bytes : inputs)
    {
        Reader in(bytes);
        // A failed parse does not give a null reader. The failure shows in the error list, while
        // each navigation call and getter returns false.
        ASSERT_NE(in.get(), nullptr);
        EXPECT_FALSE(in->BeginFirstElement());
        EXPECT_FALSE(in->BeginElement(ustring("a")));
        ustring text;
        EXPECT_FALSE(in->GetText(text));
        EXPECT_FALSE(in->GetElementName(text));
        // Only a minimum is checked, since one fault may lead the parser to report several
        // problems.
        EXPECT_GE(in.errors()->GetErrorCount(), 1u);
        ustring message;
        long line = -1, column = -1;
        in.errors()->GetError(0, &message, &line, &column);
        EXPECT_FALSE(message.empty());
        in.errors()->GetError(0, nullptr, &line, &column); // ignored
        // An index past the end is ignored, as the null message above is; neither call may crash.
        in.errors()->GetError(99, &message, &line, &column);
    }
    Reader missing(tavrel::CreateXMLInput(ustring(folder.file("missing.xml").c_str())));
    ASSERT_NE(missing.get(), nullptr);
    EXPECT_FALSE(missing->BeginFirstElement());
    int i = 0;
    EXPECT_FALSE(missing->GetValue(i));
}

TEST(XercesXMLIO, ValidatingReadersCollectTheProblemsOfTheirSchema)
{
    xmltest::TempFolder folder;
    const std::string ns = "http://example.org/schema-test";
    std::string xsd = folder.file("test.xsd");
    // The stream is a temporary, closed at the end of the statement, so the schema is complete on
    // disk before a reader opens it. It allows a root holding one "count" of type xs:int.
    std::ofstream(xsd)
        << "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"" << ns
        << "\" xmlns=\"" << ns << "\" elementFormDefault=\"qualified\">"
        << "<xs:element name=\"root\"><xs:complexType><xs:sequence>"
        << "<xs:element name=\"count\" type=\"xs:int\"/></xs:sequence></xs:complexType></xs:element>"
        << "</xs:schema>";
    std::string good = folder.file("good.xml"), bad = folder.file("bad.xml");
    std::ofstream(good) << "<root xmlns=\"" << ns << "\"><count>3</count></root>";
    // The document's own schema hint names another schema; only the program's own is loaded.
    std::ofstream(bad) << "<root xmlns=\"" << ns
                       << "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                       << "xsi:schemaLocation=\"" << ns << " file://" << folder.file("other.xsd") << "\">"
                       << "<count>many</count></root>";
    // The namespace and the schema's path with a space between them, the same pairing that
    // xsi:schemaLocation uses. Giving it to CreateXMLInput turns validation on.
    ustring location((ns + " " + xsd).c_str());
    {
        Reader in(tavrel::CreateXMLInput(ustring(good.c_str()), location));
        EXPECT_EQ(in.errors()->GetErrorCount(), 0u);
        ASSERT_TRUE(in->BeginElement(Name(ns.c_str(), "root")));
        int count = 0;
        EXPECT_TRUE(in->GetElementValue(Name(ns.c_str(), "count"), count));
        EXPECT_EQ(count, 3);
    }
    {
        Reader in(tavrel::CreateXMLInput(ustring(bad.c_str()), location));
        ASSERT_GE(in.errors()->GetErrorCount(), 1u);
        std::string all;
        // All messages are joined because the order and number of problems are not fixed; one of
        // them has to quote the bad value.
        for (unsigned int i = 0; i < in.errors()->GetErrorCount(); ++i)
        {
            ustring message;
            long line = 0, column = 0;
            in.errors()->GetError(i, &message, &line, &column);
            EXPECT_EQ(line, 1);
            EXPECT_GT(column, 0);
            all += message.utf8() + "\n";
        }
        EXPECT_NE(all.find("many"), std::string::npos) << all;   // checked against the program's schema
        EXPECT_TRUE(in->BeginElement(Name(ns.c_str(), "root"))); // the parse still left a document
    }
    {
        // With a schema given, a missing document still yields a reader that reports an error.
        Reader in(tavrel::CreateXMLInput(ustring(folder.file("missing.xml").c_str()), location));
        EXPECT_GE(in.errors()->GetErrorCount(), 1u);
    }
}

// Documents are untrusted: entities and DTDs they name outside themselves are never loaded.
TEST(XercesXMLIO, ExternalEntitiesAndDocumentTypesAreNeverLoaded)
{
    xmltest::TempFolder folder;
    // The file exists and can be read, so its text would show up if an entity were loaded.
    std::string secret = folder.file("secret.txt");
    std::ofstream(secret) << "TOPSECRET";
    std::string dtd = folder.file("evil.dtd");
    std::ofstream(dtd) << "<!ENTITY leak SYSTEM \"file://" << secret << "\">";

    // Four ways to pull in an outside file: a general entity, an outside DTD that declares the
    // entity, a parameter entity that loads that DTD, and an XInclude element.
    const std::string documents[] = {
        "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + secret + "\">]><r><t>&x;</t></r>",
        "<!DOCTYPE r SYSTEM \"file://" + dtd + "\"><r><t>&leak;</t></r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p;]><r><t>&leak;</t></r>",
        "<r xmlns:xi=\"http://www.w3.org/2001/XInclude\"><t><xi:include href=\"file://" + secret +
            "\" parse=\"text\"/></t></r>",
    };
    for (const std::string& xml : documents)
    {
        Reader in(xml);
        ASSERT_NE(in.get(), nullptr);
        // Refusing the document and reading it with the entity left out are both accepted. Only
        // the file's text must not appear.
        if (in->BeginElement(ustring("r")))
        {
            ustring text;
            in->GetElementText(ustring("t"), text);
            EXPECT_EQ(Utf8(text).find("TOPSECRET"), std::string::npos) << xml;
        }
        std::ostringstream written;
        IXMLOutput* out = tavrel::CreateXMLOutput(&written, ustring("copy"), ustring(), ustring());
        tavrel::DestroyXMLOutput(out);
        EXPECT_EQ(written.str().find("TOPSECRET"), std::string::npos);
    }
}

// A document type naming an outside DTD (as property lists do) is read without that DTD.
TEST(XercesXMLIO, ADocumentTypeWithAnOutsideDTDStillReads)
{
    // The host name uses the reserved ending .invalid, which never resolves, so a reader that
    // tried to fetch the DTD could not succeed.
    Reader in("<?xml version=\"1.0\"?><!DOCTYPE r PUBLIC \"-//X//DTD R 1.0//EN\" "
              "\"http://example.invalid/r.dtd\"><r><t>text</t></r>");
    ASSERT_NE(in.get(), nullptr);
    ASSERT_TRUE(in->BeginElement(ustring("r")));
    ustring text;
    EXPECT_TRUE(in->GetElementText(ustring("t"), text));
    EXPECT_EQ(Utf8(text), "text");
}

TEST(XercesXMLIO, EntityExpansionIsBounded)
{
    // "a" is ten characters and each later entity refers to the one before it ten times: b gives
    // 100, c gives 1000, and h gives 100,000,000 from a document of a few hundred bytes.
    std::string xml = "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
    const char* previous = "a";
    const char* names[] = {"b", "c", "d", "e", "f", "g", "h"};
    for (const char* name : names)
    {
        xml += std::string("<!ENTITY ") + name + " \"";
        for (int i = 0; i < 10; ++i)
            xml += std::string("&") + previous + ";";
        xml += "\">";
        // The next entity is built from this one, so the name moves on only after its ten
        // references are written.
        previous = name;
    }
    xml += "]><r>&h;</r>";
    Reader in(xml);
    ASSERT_NE(in.get(), nullptr);
    // The expansion must be stopped as an error that leaves no document, not cut short and passed
    // on as text.
    EXPECT_FALSE(in->BeginElement(ustring("r")));
    EXPECT_GE(in.errors()->GetErrorCount(), 1u);
}

} // namespace
