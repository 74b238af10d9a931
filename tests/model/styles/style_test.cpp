/*
 * Exercises a style, a set of values keyed by numeric id plus a name, a description and a
 * thumbnail, in memory and through its package file. The thousands digit of an id is its group,
 * which clearing, merging and replacing take as a number, with 0 meaning all groups. Two ids hold
 * objects instead of plain values: 1013 the edge settings and 5001 the list of screen images, in
 * which a null entry divides the background images from the overlays. Item 5000 is the flag that
 * shows or hides that list. Tests that save write to one path set up by the fixture and read the
 * result back into a fresh style.
 */
#include "model/styles/style.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/color.h"
#include "model/materials/dib.h"
#include "model/styles/npredge.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarklist.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/xmlpart_helpers.h"
#include "tests/support/zippackage_helpers.h"
#include "xml/xmlnamespaces.h"

using tavrel::NPREdge;
using tavrel::Style;
using tavrel::Variant;

namespace
{

// Builds a 32-bit picture whose red byte tells one test picture from another of the same size. The
// second byte follows the byte offset and wraps at 256, so neighbouring pixels differ and a
// shifted or swapped image would not compare equal.
CDib* StylePicture(int w, int h, unsigned char red)
{
    std::vector<unsigned char> bytes(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        bytes[i] = red;
        bytes[i + 1] = static_cast<unsigned char>(i);
        bytes[i + 2] = 90;
        bytes[i + 3] = 255;
    }
    auto* pDib = new CDib;
    pDib->Create(w, h, 32, bytes.data(), 1.0);
    return pDib;
}

// Returns a mark that nobody holds yet: no reference is taken here, so a test that uses one mark
// in several lists has to add its own.
CWatermark* StyleMark(const char16_t* name, bool bBackground, unsigned char red)
{
    auto* pMark = new CWatermark(name);
    pMark->SetDib(StylePicture(4, 4, red));
    pMark->SetFileName(u"/pictures/mark.png");
    pMark->SetBackground(bBackground);
    return pMark;
}

NPREdge* Edges(int width)
{
    auto* pEdge = new NPREdge;
    pEdge->SetWidth(width);
    pEdge->SetLengths({64, 256});
    pEdge->SetNumProtos(1);
    pEdge->SetDropoutLength(0.2);
    return pEdge;
}

// The ids of the style in order.
std::vector<int> Ids(const Style& style)
{
    std::vector<int> ids;
    for (const auto& item : style.GetItems())
        ids.push_back(item.first);
    return ids;
}

// A style with an item of every group.
void FillStyle(Style& style)
{
    // Each value equals its id. Groups 3, 6 and 8 get no item, which lets a test clear a group
    // that is not there.
    for (int id : {1000, 1014, 2001, 2003, 2008, 4000, 4006, 5000, 7000, 7014, 9000})
        style.SetItem(id, Variant(id));
}

class StyleTest : public UnrecordedModelTest
{
protected:
    void SetUp() override
    {
        UnrecordedModelTest::SetUp();
        m_path = (m_prefsDir / "look.style").string();
    }

    // A list of the given screen images, held by the style item it goes into.
    static Variant ListOf(std::vector<CWatermark*> entries) { return Variant(new CWatermarkList(entries)); }

    std::string m_path;
};

} // namespace

// The thumbnail shows the style as it was, so a change to the items has to drop it, while a call
// that changes nothing has to keep it.
TEST_F(StyleTest, ItemChangesDropTheThumbnailButEmptyValuesChangeNothing)
{
    Style style;
    EXPECT_EQ(style.GetProperties().generatorName, ustring("Style"));
    EXPECT_EQ(style.GetProperties().generatorVersion, 1.0f);
    style.SetItem(5000, Variant(false));
    style.SetThumbnail(StylePicture(8, 8, 1));

    // An empty value is ignored. It neither erases item 5000, which stays false, nor counts as a
    // change; taking an item out needs RemoveItem.
    style.SetItem(5000, Variant());
    EXPECT_NE(style.GetThumbnail(), nullptr);
    EXPECT_EQ(style.GetItem(5000), Variant(false));
    // Reading an id that was never set gives an empty value, not an error.
    EXPECT_EQ(style.GetItem(5001).GetType(), Variant::kVTypeEmpty);

    style.SetItem(5000, Variant(true));
    EXPECT_EQ(style.GetThumbnail(), nullptr);
    EXPECT_EQ(style.GetItem(5000), Variant(true));

    style.SetThumbnail(StylePicture(8, 8, 1));
    // Removing an absent id returns false and leaves the thumbnail alone; the successful removal
    // of 5000 below drops it.
    EXPECT_FALSE(style.RemoveItem(1000));
    EXPECT_NE(style.GetThumbnail(), nullptr);
    EXPECT_TRUE(style.RemoveItem(5000));
    EXPECT_EQ(style.GetThumbnail(), nullptr);
    EXPECT_FALSE(style.HasItem(5000));
}

TEST_F(StyleTest, ClearItemsTakesOneGroupOrAll)
{
    struct Case
    {
        int group;
        std::vector<int> left;
    };
    // Group 2 takes out 2001, 2003 and 2008 and leaves the other eight. Group 3 matches no id, so
    // all eleven stay. Group 0 empties the style.
    const Case cases[] = {
        {2, {1000, 1014, 4000, 4006, 5000, 7000, 7014, 9000}},
        {7, {1000, 1014, 2001, 2003, 2008, 4000, 4006, 5000, 9000}},
        {3, {1000, 1014, 2001, 2003, 2008, 4000, 4006, 5000, 7000, 7014, 9000}},
        {0, {}},
    };
    for (const Case& c : cases)
    {
        Style style;
        FillStyle(style);
        style.SetThumbnail(StylePicture(2, 2, 1));
        style.ClearItems(c.group);
        EXPECT_EQ(Ids(style), c.left) << c.group;
        // The thumbnail goes even for group 3, where no item was removed: unlike RemoveItem,
        // ClearItems drops it without a match.
        EXPECT_EQ(style.GetThumbnail(), nullptr) << c.group;
    }
}

TEST_F(StyleTest, MergingAddsScreenImagesAndKeepsTheDisplayFlag)
{
    CWatermark* pA = StyleMark(u"A", true, 1);
    CWatermark* pB = StyleMark(u"B", false, 2);
    CWatermark* pC = StyleMark(u"C", false, 3);
    Style source;
    source.SetItem(5000, Variant(true));
    // A stands before the divider and B after it, so A is a background image and B an overlay.
    source.SetItem(5001, ListOf({pA, nullptr, pB}));
    source.SetItem(1000, Variant(2));

    Style target;
    target.SetItem(5000, Variant(false));
    target.SetItem(5001, ListOf({nullptr, pC}));
    // The pointer is taken before the merge to show that the target's list object is extended in
    // place and not exchanged for another.
    CWatermarkList* pOwn = tavrel::GetStyleWatermarkList(&target);
    target.CopyItems(source, 5, true);
    EXPECT_EQ(tavrel::GetStyleWatermarkList(&target), pOwn);
    // {A, null, B} merged into {null, C} gives {A, null, C, B}. Each mark joins its own side of
    // the one divider, behind those already there. The marks themselves are shared, as the pointer
    // comparisons show.
    ASSERT_EQ(pOwn->GetCount(), 4);
    EXPECT_EQ(pOwn->GetAt(0), pA);
    EXPECT_EQ(pOwn->GetAt(2), pC);
    EXPECT_EQ(pOwn->GetAt(3), pB);
    EXPECT_EQ(target.GetItem(5000), Variant(false));
    // Only group 5 was asked for, so item 1000 of the source stays behind.
    EXPECT_FALSE(target.HasItem(1000));

    // Merging into a style without a list gives it a list of its own.
    Style bare;
    bare.CopyItems(source, 0, true);
    CWatermarkList* pNew = tavrel::GetStyleWatermarkList(&bare);
    ASSERT_NE(pNew, nullptr);
    EXPECT_NE(pNew, tavrel::GetStyleWatermarkList(&source));
    EXPECT_TRUE(pNew->IsEqual(*tavrel::GetStyleWatermarkList(&source)));
    // A merge leaves out the display flag even where the target has none, while plain items such
    // as 1000 do come across.
    EXPECT_FALSE(bare.HasItem(5000));
    EXPECT_EQ(bare.GetItem(1000), Variant(2));

    // Replacing a group copies the list, and the display flag with it.
    bare.ReplaceItems(target, 5);
    EXPECT_EQ(tavrel::GetStyleWatermarkList(&bare)->GetCount(), 4);
    EXPECT_EQ(bare.GetItem(5000), Variant(false));
    // Item 1000 belongs to group 1, so replacing group 5 does not touch it.
    EXPECT_EQ(bare.GetItem(1000), Variant(2));
}

TEST_F(StyleTest, CopiesOwnTheirEdgeSettingsAndLists)
{
    Style source;
    source.SetName(ustring("Sketchy"));
    source.SetDescription(ustring("Pencil lines"));
    source.SetItem(1013, Variant(Edges(9)));
    source.SetItem(5001, ListOf({nullptr, StyleMark(u"M", false, 4)}));
    source.SetItem(4000, Variant(tavrel::utils::CColor(10, 20, 30, 255)));
    source.SetThumbnail(StylePicture(4, 4, 9));

    Style copy(source);
    Style assigned;
    // This item exists only in the target. The id comparison below proves that assignment discards
    // old items and does not merge.
    assigned.SetItem(7000, Variant(1));
    assigned = source;
    for (Style* pCopy : {&copy, &assigned})
    {
        EXPECT_TRUE(*pCopy == source);
        EXPECT_EQ(Ids(*pCopy), Ids(source));
        EXPECT_NE(tavrel::GetStyleNPREdge(pCopy), tavrel::GetStyleNPREdge(&source));
        EXPECT_NE(tavrel::GetStyleWatermarkList(pCopy), tavrel::GetStyleWatermarkList(&source));
        ASSERT_NE(pCopy->GetThumbnail(), nullptr);
        EXPECT_NE(pCopy->GetThumbnail(), source.GetThumbnail());
        EXPECT_TRUE(pCopy->GetThumbnail()->IsSameImage(source.GetThumbnail()));
        // A copy starts with a count of its own at zero; the holders of the source are not holders
        // of the copy.
        EXPECT_EQ(pCopy->GetRefCount(), 0u);
    }
    // Only a new style names its generator; a copy keeps the package defaults.
    EXPECT_EQ(copy.GetProperties().generatorName, ustring("unknown"));
    EXPECT_EQ(assigned.GetProperties().generatorName, ustring("Style"));
    // Changing the copy's width from 9 to 3 must not reach the source, which a shared settings
    // object would allow.
    tavrel::GetStyleNPREdge(&copy)->SetWidth(3);
    EXPECT_EQ(tavrel::GetStyleNPREdge(&source)->GetWidth(), 9);
    EXPECT_FALSE(copy == source);
}

TEST_F(StyleTest, EqualityComparesNamesExactlyAndObjectsByContent)
{
    Style base;
    base.SetName(ustring("Hidden Line"));
    base.SetItem(1013, Variant(Edges(5)));
    base.SetItem(5001, ListOf({StyleMark(u"A", true, 1), nullptr}));
    base.SetItem(2001, Variant(2));
    struct Case
    {
        const char* what;
        std::function<void(Style&)> change;
        bool equal;
    };
    const Case cases[] = {
        {"copy", [](Style&) {}, true},
        {"name in other case", [](Style& s) { s.SetName(ustring("hidden line")); }, false},
        {"description", [](Style& s) { s.SetDescription(ustring("x")); }, false},
        {"equal edge settings in another object", [](Style& s) { s.SetItem(1013, Variant(Edges(5))); }, true},
        {"other edge width", [](Style& s) { s.SetItem(1013, Variant(Edges(6))); }, false},
        {"list with another divider",
         [](Style& s) {
             // The same mark is reused, so {A, null, null} differs from {A, null} by the divider
             // alone. The argument is built before SetItem replaces the old list, so the mark is
             // still held when it is read.
             s.SetItem(5001, ListOf({tavrel::GetStyleWatermarkList(&s)->GetAt(0), nullptr, nullptr}));
         },
         false},
        {"other value", [](Style& s) { s.SetItem(2001, Variant(1)); }, false},
        {"other kind", [](Style& s) { s.SetItem(2001, Variant(2.0)); }, false},
        {"missing item", [](Style& s) { s.RemoveItem(2001); }, false},
        {"item under another id",
         [](Style& s)
         {
             // The value and the number of items stay the same and only the id moves, so a
             // comparison of values alone would miss this.
             s.RemoveItem(2001);
             s.SetItem(2002, Variant(2));
         },
         false},
    };
    // Both directions are compared, because a check that walks only one side's items would miss an
    // extra item on the other side.
    for (const Case& c : cases)
    {
        Style other(base);
        c.change(other);
        EXPECT_EQ(other == base, c.equal) << c.what;
        EXPECT_EQ(base == other, c.equal) << c.what;
    }
}

TEST_F(StyleTest, HeldObjectsAreFoundOnlyUnderTheirIds)
{
    Style style;
    EXPECT_EQ(tavrel::GetStyleNPREdge(nullptr), nullptr);
    EXPECT_FALSE(tavrel::StyleShowsWatermarks(nullptr));
    // Both ids now hold the wrong kind: a number where edge settings belong, and edge settings
    // where a list belongs. The getters must look at the kind and return null, not cast.
    style.SetItem(1013, Variant(7));
    style.SetItem(5001, Variant(Edges(1)));
    EXPECT_EQ(tavrel::GetStyleNPREdge(&style), nullptr);
    EXPECT_EQ(tavrel::GetStyleWatermarkList(&style), nullptr);
    EXPECT_FALSE(tavrel::StyleShowsWatermarks(&style));

    struct Case
    {
        std::vector<CWatermark*> entries;
        Variant display;
        bool shows;
    };
    CWatermark* pMark = StyleMark(u"M", false, 3);
    // Three of the cases put this mark into a list that goes away with its style. This extra
    // reference keeps the mark alive between them until the release at the end.
    pMark->AddRef();
    // An empty list shows nothing even with the flag true. The empty value leaves item 5000 unset,
    // and an unset flag counts as shown, as does the number 1; false hides the marks.
    const Case cases[] = {
        {{}, Variant(true), false},
        {{nullptr, pMark}, Variant(), true},
        {{nullptr, pMark}, Variant(false), false},
        {{nullptr, pMark}, Variant(1), true},
    };
    for (const Case& c : cases)
    {
        Style s;
        s.SetItem(5001, ListOf(c.entries));
        s.SetItem(5000, c.display);
        EXPECT_EQ(tavrel::StyleShowsWatermarks(&s), c.shows);
    }
    pMark->Release();
}

TEST_F(StyleTest, PackageRoundTripKeepsItemsThumbnailAndOrder)
{
    Style style;
    style.SetName(ustring("Blueprint <1>"));
    style.SetDescription(ustring("White lines & blue"));
    // The items are set out of order, 7014 first, so the ascending ids checked in the saved
    // document come from the style and not from this sequence.
    style.SetItem(7014, Variant(3));
    style.SetItem(1000, Variant(1));
    style.SetItem(1006, Variant(true));
    style.SetItem(2008, Variant(0.25));
    style.SetItem(4000, Variant(tavrel::utils::CColor(0, 40, 200, 255)));
    style.SetItem(1013, Variant(Edges(12)));
    style.SetItem(5001, ListOf({StyleMark(u"Paper", true, 1), nullptr, StyleMark(u"Stamp", false, 2)}));
    style.SetThumbnail(StylePicture(16, 8, 7));
    ASSERT_TRUE(style.Save(ustring(m_path.c_str())));

    std::vector<std::string> entries = kvtest::ZipEntryNames(m_path);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "doc_thumbnail.png"), entries.end());
    std::string document = kvtest::ZipEntryBytes(m_path, "document.xml");
    // Each id is searched from the start of the document and must lie beyond the one before it,
    // which proves the order as well as the presence.
    size_t last = 0;
    for (const char* id : {"1000", "1006", "1013", "2008", "4000", "5001", "7014"})
    {
        size_t at = document.find("id=\"" + std::string(id) + "\"");
        ASSERT_NE(at, std::string::npos) << id << document;
        EXPECT_GT(at, last) << id;
        last = at;
    }
    std::string properties = kvtest::ZipEntryBytes(m_path, "documentProperties.xml");
    // Only the part of the name without markup characters is searched, since a literal < has to be
    // escaped in XML. The full name is compared after loading.
    EXPECT_NE(properties.find("Blueprint"), std::string::npos) << properties;

    Style read;
    // Load replaces what the style held: this item has to be gone for the comparison with the
    // saved style to succeed.
    read.SetItem(9999, Variant(1));
    ASSERT_TRUE(read.Load(ustring(m_path.c_str())));
    EXPECT_TRUE(read == style);
    EXPECT_EQ(read.GetName(), ustring("Blueprint <1>"));
    ASSERT_NE(read.GetThumbnailImage(), nullptr);
    EXPECT_EQ(read.GetThumbnail()->GetWidth(), 16);
    EXPECT_EQ(read.GetThumbnail()->GetHeight(), 8);

    CDib* pThumbnail = tavrel::ReadPackageThumbnail(ustring(m_path.c_str()));
    ASSERT_NE(pThumbnail, nullptr);
    EXPECT_TRUE(pThumbnail->IsSameImage(read.GetThumbnail()));
    // The caller owns the picture that ReadPackageThumbnail returns and has to delete it.
    delete pThumbnail;
}

TEST_F(StyleTest, AStyleWithoutThumbnailSavesWithoutTheEntry)
{
    Style style;
    style.SetName(ustring("Plain"));
    style.SetItem(2001, Variant(1));
    ASSERT_TRUE(style.Save(ustring(m_path.c_str())));
    std::vector<std::string> entries = kvtest::ZipEntryNames(m_path);
    EXPECT_EQ(std::find(entries.begin(), entries.end(), "doc_thumbnail.png"), entries.end());
    EXPECT_EQ(tavrel::ReadPackageThumbnail(ustring(m_path.c_str())), nullptr);
    // A file that does not exist gives the same null as a package without a thumbnail, so the
    // result alone does not tell the two apart.
    EXPECT_EQ(tavrel::ReadPackageThumbnail(ustring("/nonexistent/none.style")), nullptr);

    Style read;
    ASSERT_TRUE(read.Load(ustring(m_path.c_str())));
    EXPECT_TRUE(read == style);
    EXPECT_EQ(read.GetThumbnailImage(), nullptr);
}

TEST_F(StyleTest, ReadingKeepsWhatItCanAndTellsWhatItCouldNot)
{
    const std::string ns = korvanta::kStyleNamespace;
    const std::string types = tavrel::kTypesNamespace;
    auto variant = [&](int type, const char* value)
    { return "<t:variant type=\"" + std::to_string(type) + "\">" + value + "</t:variant>"; };
    struct Case
    {
        const char* what;
        // Starts with the attributes and closes the start tag itself, because it is inserted
        // inside the opening style tag.
        std::string body;
        bool ok;
        std::vector<int> ids;
    };
    // A missing description, id or value makes the result false, yet the readable items are still
    // taken in. A style with no items at all is complete and gives true.
    const Case cases[] = {
        {"whole",
         " name=\"n\" desc=\"d\"><s:item id=\"1000\">" + variant(4, "2") + "</s:item>",
         true,
         {1000}},
        {"no description", " name=\"n\"><s:item id=\"1000\">" + variant(4, "2") + "</s:item>", false, {1000}},
        {"no items", " name=\"n\" desc=\"d\">", true, {}},
        {"item without id",
         " name=\"n\" desc=\"d\"><s:item>" + variant(4, "2") + "</s:item><s:item id=\"7000\">" +
             variant(5, "9") + "</s:item>",
         false,
         {7000}},
        {"item without value",
         " name=\"n\" desc=\"d\"><s:item id=\"1000\"/><s:item id=\"2001\">" + variant(4, "1") + "</s:item>",
         false,
         {2001}},
    };
    for (const Case& c : cases)
    {
        auto in = kvtest::ReadXMLPart("<s:style xmlns:s=\"" + ns + "\" xmlns:t=\"" + types + "\"" + c.body +
                                      "</s:style>");
        Style style;
        style.SetItem(4000, Variant(1));
        // ReadXML expects the reader to be inside the style element already, so the element is
        // entered first.
        ASSERT_TRUE(in->BeginElement(ustring(ns + ":style"))) << c.what;
        EXPECT_EQ(style.ReadXML(*in), c.ok) << c.what;
        std::vector<int> expected = c.ids;
        // Unlike Load, ReadXML adds to the items already there, so 4000 survives. For the item
        // without id, {7000} becomes {4000, 7000} once sorted into the order in which a style
        // lists its ids.
        expected.push_back(4000);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Ids(style), expected) << c.what;
    }
}

TEST_F(StyleTest, AHandBuiltPackageReadsWithEveryItemKind)
{
    Style style;
    ASSERT_TRUE(style.Load(ustring(KV_TEST_DATA "/model/style_sketch.style")));
    EXPECT_EQ(style.GetName(), ustring("Sketch"));
    EXPECT_EQ(style.GetDescription(), ustring("Pencil"));
    EXPECT_EQ(Ids(style), (std::vector<int>{1000, 1006, 1013, 2008, 4000, 5000, 5001}));
    EXPECT_EQ(style.GetItem(1000), Variant(1));
    EXPECT_EQ(style.GetItem(1006), Variant(true));
    EXPECT_EQ(style.GetItem(2008), Variant(0.25));
    EXPECT_EQ(style.GetItem(4000).GetColor(), tavrel::utils::CColor(0, 165, 255, 255));
    NPREdge* pEdge = tavrel::GetStyleNPREdge(&style);
    ASSERT_NE(pEdge, nullptr);
    EXPECT_EQ(pEdge->GetWidth(), 12);
    EXPECT_EQ(pEdge->GetLengths(), std::vector<int>{64});
    // 0.05 has no exact binary form, so a few units of rounding are allowed; the 0.25 and 0.5
    // values are exact and compare directly.
    EXPECT_DOUBLE_EQ(pEdge->GetDropoutLength(), 0.05);
    CWatermarkList* pList = tavrel::GetStyleWatermarkList(&style);
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->GetCount(), 3);
    EXPECT_EQ(pList->GetAt(0)->GetName(), CString(u"Paper"));
    EXPECT_TRUE(pList->GetAt(0)->IsBackground());
    // The divider is a null entry in the middle of the list, so code that walks the list has to
    // test an entry before using it.
    EXPECT_EQ(pList->GetAt(1), nullptr);
    EXPECT_EQ(pList->GetAt(2)->GetAlphaScale(), 0.5);
    ASSERT_NE(pList->GetAt(2)->GetDib(), nullptr);
    EXPECT_EQ(pList->GetAt(2)->GetDib()->GetWidth(), 2);
    ASSERT_NE(style.GetThumbnailImage(), nullptr);
    EXPECT_EQ(style.GetThumbnail()->GetWidth(), 2);
    EXPECT_TRUE(tavrel::StyleShowsWatermarks(&style));
}

TEST_F(StyleTest, BrokenPackagesAreRefused)
{
    for (const char* name :
         {"style_count_mismatch.style", "style_screenimage_without_scale.style", "style_truncated.style"})
    {
        Style style;
        // Starts as true so that the test fails if the load inside the lambda never runs.
        bool ok = true;
        CapturedOutput([&] { ok = style.Load(ustring(std::string(KV_TEST_DATA "/invalid/") + name)); });
        EXPECT_FALSE(ok) << name;
        // A refused load must also clear the current persister, or it would still be set when the
        // next package is read.
        EXPECT_EQ(tavrel::DocumentPersister::GetCurrent(), nullptr) << name;
    }
}
