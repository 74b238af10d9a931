/*
 * Checks a watermark list: an ordered row of reference-counted watermarks in which a null entry is
 * the divider between background images and overlays. The fixture holds one reference to each mark
 * it makes through Mark, so a test can read the list's own share from the mark's count. Round
 * trips write the list through a scripted persister into a package file and read it back from the
 * same path, so a Load needs a Save before it in the same test. The last two tests hand
 * written-out XML straight to ReadXML and swap the current persister or the active model around
 * the call.
 */
#include "model/styles/watermarklist.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/materials/dib.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/xmlpart_helpers.h"
#include "tests/support/zippackage_helpers.h"
#include "xml/xmlnamespaces.h"

namespace
{

// A w x h picture of one colour.
CDib* ListPicture(int w, int h, unsigned char red)
{
    // Four bytes per pixel to match the 32 bits given to Create; the 4 x 2 picture of NewMark
    // takes 32 bytes.
    std::vector<unsigned char> bytes(static_cast<size_t>(w * h * 4));
    for (size_t i = 0; i < bytes.size(); i += 4)
    {
        // Only this byte differs between pictures of one size, so equal values of red give equal
        // pictures and different values give different ones.
        bytes[i] = red;
        bytes[i + 1] = 40;
        bytes[i + 2] = 80;
        bytes[i + 3] = 255;
    }
    auto* pDib = new CDib;
    pDib->Create(w, h, 32, bytes.data(), 1.0);
    return pDib;
}

// Returns a mark that nobody holds yet, with a reference count of 0. Size and file name are the
// same for each mark, so marks made here differ only by name, background flag and red.
CWatermark* NewMark(const char16_t* name, bool bBackground, unsigned char red = 10)
{
    auto* pMark = new CWatermark(name);
    pMark->SetDib(ListPicture(4, 2, red));
    pMark->SetFileName(u"/pictures/mark.png");
    pMark->SetBackground(bBackground);
    return pMark;
}

// The names of the entries, "-" for a divider.
std::vector<std::string> Names(const CWatermarkList& list)
{
    std::vector<std::string> names;
    // The loop stays inside the range because GetAt also answers null for an index outside it,
    // which would look like a divider here.
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetAt(i) != nullptr ? list.GetAt(i)->GetName().ToUTF8() : "-");
    return names;
}

class WatermarkListTest : public UnrecordedModelTest
{
protected:
    void SetUp() override
    {
        UnrecordedModelTest::SetUp();
        m_path = (m_prefsDir / "list.style").string();
    }

    // Each screen image made here is held once by the test and let go at the end.
    CWatermark* Mark(const char16_t* name, bool bBackground, unsigned char red = 10)
    {
        CWatermark* pMark = NewMark(name, bBackground, red);
        pMark->AddRef();
        m_held.push_back(pMark);
        return pMark;
    }
    void TearDown() override
    {
        // Lists local to a test body are already destroyed here, so for a mark that nobody else
        // holds this release is the last one.
        for (CWatermark* pMark : m_held)
            pMark->Release();
        ModelTest::TearDown();
    }

    // Saves the list as the document of a package; answers the document part.
    std::string Save(CWatermarkList& list)
    {
        kvtest::ScriptedPersister writer;
        writer.write = [&](tavrel::IXMLOutput& out) { out.WriteObject(&list); };
        // A gtest ASSERT can only return from a void function, so a failed save is recorded and
        // the entry is still looked up below.
        EXPECT_TRUE(writer.Save(ustring(m_path.c_str())));
        return kvtest::ZipEntryBytes(m_path, "document.xml");
    }

    // Reads the package's list into a new list; ok tells what reading answered.
    CWatermarkList* Load(bool& ok)
    {
        // The caller gets the list with the one reference taken here and has to release it.
        auto* pList = new CWatermarkList;
        pList->AddRef();
        kvtest::ScriptedPersister reader;
        reader.read = [&](tavrel::IXMLInput& in)
        {
            // Written only when the callback runs, so callers start with false; otherwise a read
            // that never got this far could pass for a success.
            ok = in.ReadObject(pList);
            // The callback reports success whatever the list answered. That keeps the two results
            // apart: reader.Load tells about the package, ok about the list.
            return true;
        };
        EXPECT_TRUE(reader.Load(ustring(m_path.c_str())));
        return pList;
    }

    std::string m_path;
    // Holds one reference per entry, which is why a mark that is in no list has a count of 1 in
    // the tests.
    std::vector<CWatermark*> m_held;
};

} // namespace

// Each case starts with an empty list. In the third, B gives "-", "B"; A goes in front of the
// divider, giving "A", "-", "B"; C goes behind A but still before the divider, giving "A", "C",
// "-", "B".
TEST_F(WatermarkListTest, AddKeepsTheGroupsAroundOneDivider)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char16_t*, bool>> adds; // name, background
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"background into empty", {{u"A", true}}, {"A", "-"}},
        {"overlay into empty", {{u"B", false}}, {"-", "B"}},
        {"background before the divider", {{u"B", false}, {u"A", true}, {u"C", true}}, {"A", "C", "-", "B"}},
        {"overlay at the end", {{u"A", true}, {u"B", false}, {u"C", false}}, {"A", "-", "B", "C"}},
    };
    for (const Case& c : cases)
    {
        CWatermarkList list;
        // Counts up so that no two marks of a case share a picture.
        unsigned char red = 1;
        for (auto& [name, bBackground] : c.adds)
            list.Add(Mark(name, bBackground, red++), bBackground);
        EXPECT_EQ(Names(list), c.expected) << c.what;
    }
}

TEST_F(WatermarkListTest, AddSkipsEquivalentsRenamesClashesAndCountsReferences)
{
    CWatermarkList list;
    CWatermark* pLogo = Mark(u"Logo", false, 1);
    list.Add(pLogo, false);
    // One reference is the test's, the other the list's.
    EXPECT_EQ(pLogo->GetRefCount(), 2u);

    // The same picture and settings are there already: nothing changes, no reference taken.
    CWatermark* pTwin = Mark(u"LOGO", false, 1);
    list.Add(pTwin, false);
    // The divider counts as an entry: it and Logo make 2.
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(pTwin->GetRefCount(), 1u);
    // The refused mark keeps its name; the clash with "Logo" does not rename it.
    EXPECT_EQ(pTwin->GetName(), CString(u"LOGO"));

    // Another picture under a name the list has (letter case ignored) gets a new name.
    CWatermark* pOther = Mark(u"logo", false, 2);
    list.Add(pOther, false);
    // The new name grows from the mark's own spelling, "logo" plus 1, not from that of the entry
    // it clashes with.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"-", "Logo", "logo1"}));
    EXPECT_EQ(pOther->GetRefCount(), 2u);

    // A list without divider takes no background image.
    CWatermarkList bare(std::vector<CWatermark*>{pLogo});
    // The constructor takes the entries as given, adds no divider and takes a reference of its
    // own: test, list and bare make 3.
    EXPECT_EQ(pLogo->GetRefCount(), 3u);
    bare.Add(Mark(u"Back", true, 3), true);
    EXPECT_EQ(Names(bare), (std::vector<std::string>{"Logo"}));
}

TEST_F(WatermarkListTest, AddAllGroupsByPlaceNotByFlag)
{
    // A has the overlay flag and B the background flag, the other way round from their places.
    CWatermarkList source(std::vector<CWatermark*>{Mark(u"A", false, 1), nullptr, Mark(u"B", true, 2)});
    CWatermarkList empty;
    empty.AddAll(&source);
    EXPECT_EQ(Names(empty), (std::vector<std::string>{"A", "-", "B"}));
    EXPECT_TRUE(empty.IsEqual(source));

    CWatermarkList existing;
    existing.Add(Mark(u"C", true, 3), true);
    existing.Add(Mark(u"D", false, 4), false);
    // A stands before the source's divider and joins the end of the first group, after C; B stands
    // behind it and goes to the end, after D. The source's own divider is not added a second time.
    existing.AddAll(&source);
    // A null source leaves the list as it is.
    existing.AddAll(nullptr);
    EXPECT_EQ(Names(existing), (std::vector<std::string>{"C", "A", "-", "D", "B"}));
}

TEST_F(WatermarkListTest, IsEqualComparesPlacesAndEquivalence)
{
    CWatermark* pA = Mark(u"A", true, 1);
    CWatermark* pB = Mark(u"B", false, 2);
    CWatermark* pA2 = Mark(u"a", true, 1); // equivalent to A: same picture, name in other case
    struct Case
    {
        const char* what;
        std::vector<CWatermark*> left, right;
        bool equal;
    };
    // The third and fourth cases hold the same marks in the same order on both sides, so only the
    // number or the place of the dividers can tell them apart.
    const Case cases[] = {
        {"same entries", {pA, nullptr, pB}, {pA, nullptr, pB}, true},
        {"equivalent screen image", {pA, nullptr, pB}, {pA2, nullptr, pB}, true},
        {"second divider", {pA, nullptr, pB}, {pA, nullptr, nullptr, pB}, false},
        {"divider elsewhere", {pA, nullptr, pB}, {nullptr, pA, pB}, false},
        {"other screen image", {pA, nullptr, pB}, {pB, nullptr, pA}, false},
        {"both empty", {}, {}, true},
    };
    // Both lists are temporaries that end with the statement; the marks outlive them because the
    // fixture holds a reference to each.
    for (const Case& c : cases)
        EXPECT_EQ(CWatermarkList(c.left).IsEqual(CWatermarkList(c.right)), c.equal) << c.what;
}

TEST_F(WatermarkListTest, AccessRemoveAndClearHoldReferencesRight)
{
    CWatermark* pA = Mark(u"A", true, 1);
    CWatermark* pOutside = Mark(u"X", true, 2);
    {
        CWatermarkList list(std::vector<CWatermark*>{pA, nullptr});
        CWatermarkList copy(list);
        // A copied list shares the marks but counts for itself: test, list and copy make 3.
        EXPECT_EQ(pA->GetRefCount(), 3u);
        EXPECT_EQ(list.GetAt(-1), nullptr);
        EXPECT_EQ(list.GetAt(list.GetCount()), nullptr);
        EXPECT_EQ(list.GetAt(0), pA);
        EXPECT_TRUE(list.Contains(pA));
        // The list does have a null entry, yet the divider is not reported as a contained mark,
        // and Remove below does not take it out either.
        EXPECT_FALSE(list.Contains(nullptr));
        EXPECT_FALSE(list.Remove(pOutside));
        EXPECT_FALSE(list.Remove(nullptr));
        EXPECT_EQ(pOutside->GetRefCount(), 1u);
        EXPECT_TRUE(list.Remove(pA));
        EXPECT_EQ(pA->GetRefCount(), 2u);
        // Only the divider is left: removing the last mark of a list does not remove it.
        EXPECT_EQ(list.GetCount(), 1);
        copy.Clear();
        // Clear, unlike Remove, takes the divider too.
        EXPECT_EQ(copy.GetCount(), 0);
        EXPECT_EQ(pA->GetRefCount(), 1u);
    }
    // The last holder's release erases the screen image.
    auto* pList = new CWatermarkList;
    pList->AddRef();
    // Made with NewMark and not with Mark, so the list is the only holder.
    pList->Add(NewMark(u"Only", false), false);
    pList->Release();
}

TEST_F(WatermarkListTest, XMLRoundTripKeepsTheDividerAndTheOrder)
{
    CWatermark* pA = Mark(u"A", true, 1);
    pA->SetTiled(true);
    // This and the scale of 0.75 are exact in binary, so the values read back can be compared with
    // plain equality.
    pA->SetAlphaScale(0.25);
    pA->SetFileInfo(u"/pictures/a.png", true, CTime(1234567));
    // The angle brackets test escaping. In the document they appear escaped twice: "<" becomes
    // "&lt;", whose ampersand then becomes "&amp;".
    CWatermark* pB = Mark(u"B <b>", false, 2);
    pB->SetPositioned(true);
    pB->SetPosition(7);
    pB->SetScale(0.75);
    CWatermarkList list(std::vector<CWatermark*>{pA, nullptr, pB});
    std::string document = Save(list);
    EXPECT_NE(document.find("count=\"3\""), std::string::npos) << document;
    // The divider is written as an entry with nothing but a reserved name, and it is included in
    // the count of 3 above.
    size_t divider = document.find(":screenimage name=\"&amp;lt;MODEL SPACE&amp;gt;\"/>");
    EXPECT_NE(divider, std::string::npos) << document;
    EXPECT_LT(document.find("name=\"A\""), divider);
    EXPECT_GT(document.find("name=\"B &amp;lt;b&amp;gt;\""), divider);

    bool ok = false;
    CWatermarkList* pRead = Load(ok);
    EXPECT_TRUE(ok);
    // Has to stop the test on failure, since the lines below dereference entries 0 and 2.
    ASSERT_EQ(Names(*pRead), (std::vector<std::string>{"A", "-", "B <b>"}));
    // Equivalent to the originals, yet objects of the list alone: the model holds neither.
    EXPECT_TRUE(pRead->IsEqual(list));
    CWatermark* pReadA = pRead->GetAt(0);
    EXPECT_NE(pReadA, pA);
    EXPECT_EQ(pReadA->GetRefCount(), 1u);
    EXPECT_TRUE(pReadA->IsTiled());
    EXPECT_TRUE(pReadA->IsBackground());
    EXPECT_EQ(pReadA->GetAlphaScale(), 0.25);
    CString fileName;
    bool bFound = false;
    CTime modified;
    pReadA->GetFileInfo(fileName, bFound, modified);
    EXPECT_EQ(fileName, CString(u"/pictures/a.png"));
    EXPECT_TRUE(bFound);
    EXPECT_EQ(modified.GetTime(), 1234567);
    EXPECT_EQ(pRead->GetAt(2)->GetPosition(), 7);
    EXPECT_EQ(pRead->GetAt(2)->GetScale(), 0.75);
    EXPECT_TRUE(pRead->GetAt(2)->GetDib()->IsSameImage(pB->GetDib()));
    pRead->Release();
}

TEST_F(WatermarkListTest, EmptyListWritesOnlyItsCount)
{
    CWatermarkList list;
    std::string document = Save(list);
    EXPECT_NE(document.find("count=\"0\""), std::string::npos) << document;
    // The element around the entries is left out altogether, and reading must accept its absence
    // when the count is 0.
    EXPECT_EQ(document.find("screenimages"), std::string::npos) << document;
    bool ok = false;
    CWatermarkList* pRead = Load(ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(pRead->GetCount(), 0);
    pRead->Release();
}

TEST_F(WatermarkListTest, ReadingSharesTheModelsEquivalentAndRenamesAClash)
{
    CWatermarkManager* pManager = m_pModel->GetWatermarkManager();
    CWatermark* pShared = NewMark(u"Shared", false, 1);
    CWatermark* pLogo = NewMark(u"Logo", false, 2);
    pManager->AddWatermark(pShared);
    pManager->AddWatermark(pLogo);

    // The same two names, the second with another picture; the third shares the first one's picture,
    // which the reader drops in favour of the model's.
    CWatermark* pSameA = Mark(u"Shared", false, 1);
    CWatermark* pSamePicture = Mark(u"Tiled", false, 9);
    // Both marks now point to one picture object, replacing the one made with red 9; being tiled
    // keeps this mark from being equivalent to "Shared".
    pSamePicture->SetDib(pSameA->GetDib());
    pSamePicture->SetTiled(true);
    CWatermarkList list(std::vector<CWatermark*>{nullptr, pSameA, Mark(u"Logo", false, 3), pSamePicture});
    Save(list);
    // Taken after saving and before loading, so that any difference later is the read list's
    // doing.
    unsigned sharedCount = pShared->GetRefCount();
    bool ok = false;
    CWatermarkList* pRead = Load(ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(pRead->GetCount(), 4);
    EXPECT_EQ(pRead->GetAt(1), pShared);
    // Compares pointers, not pixels: the tiled mark is a separate object but uses the model's own
    // picture.
    EXPECT_EQ(pRead->GetAt(3)->GetDib(), pShared->GetDib());
    EXPECT_EQ(pShared->GetRefCount(), sharedCount + 1);
    EXPECT_NE(pRead->GetAt(2), pLogo);
    // The clash is with the model's Logo, as no other entry of this list has that name.
    EXPECT_EQ(pRead->GetAt(2)->GetName(), CString(u"Logo1"));
    pRead->Release();
    EXPECT_EQ(pShared->GetRefCount(), sharedCount);
}

TEST_F(WatermarkListTest, APictureTheNamedFormatCannotHoldIsStoredAsPNG)
{
    CWatermark* pMark = Mark(u"Anim", false, 1);
    pMark->SetFileName(u"/pictures/anim.gif");
    CWatermarkList list(std::vector<CWatermark*>{nullptr, pMark});
    std::string document = Save(list);
    EXPECT_NE(document.find("path=\"anim_1.png\""), std::string::npos) << document;
    EXPECT_NE(kvtest::ZipEntryBytes(m_path, "ref/anim_1.png"), "");
    bool ok = false;
    CWatermarkList* pRead = Load(ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(pRead->GetCount(), 2);
    EXPECT_TRUE(pRead->GetAt(1)->GetDib()->IsSameImage(pMark->GetDib()));
    // The stored picture's path and the mark's file name are separate: the .png is only the name
    // inside the package, and the mark still names the .gif.
    EXPECT_EQ(pRead->GetAt(1)->GetFileName(), CString(u"/pictures/anim.gif"));
    pRead->Release();
}

TEST_F(WatermarkListTest, BrokenListsAnswerFalse)
{
    const std::string ns = korvanta::kWatermarkListNamespace;
    // Left open after alphaScale, so that each case can add the scale and the closing itself or
    // leave the scale out.
    const std::string entry =
        "<w:screenimage name=\"M\" info_found=\"0\" info_filename=\"m.png\" info_time=\"0\" "
        "position=\"4\" tiled=\"0\" stretched=\"1\" maintainAR=\"1\" background=\"0\" "
        "intensForAlpha=\"0\" alphaScale=\"1\"";
    struct Case
    {
        const char* what;
        // Continues the still open start tag of wmlist, so each body begins with the count
        // attribute or directly with ">".
        std::string body;
        bool ok;
        int count;
        bool assertion;
    };
    // An entry that fails to read is not kept, so "no scale" ends with 0 entries. In "count too
    // high" the one entry is sound and stays, but 1 is not the announced 3, so the read answers
    // false and the count check is printed.
    const Case cases[] = {
        {"whole",
         " count=\"2\"><w:screenimages><w:screenimage name=\"&amp;lt;MODEL SPACE&amp;gt;\"/>" + entry +
             " scale=\"0.5\"/></w:screenimages>",
         true, 2, false},
        {"no count", "><w:screenimages/>", false, 0, false},
        {"negative count", " count=\"-1\">", false, 0, false},
        {"no scale", " count=\"1\"><w:screenimages>" + entry + "/></w:screenimages>", false, 0, false},
        {"count too high", " count=\"3\"><w:screenimages>" + entry + " scale=\"0.5\"/></w:screenimages>",
         false, 1, true},
        {"no name", " count=\"1\"><w:screenimages><w:screenimage/></w:screenimages>", false, 0, false},
    };
    for (const Case& c : cases)
    {
        auto in = kvtest::ReadXMLPart("<w:wmlist xmlns:w=\"" + ns + "\"" + c.body + "</w:wmlist>");
        // ReadXML expects the reader to stand inside the list's element already.
        ASSERT_TRUE(in->BeginElement(ustring(ns + ":wmlist"))) << c.what;
        kvtest::ScriptedPersister current;
        tavrel::DocumentPersister* pPrevious = tavrel::DocumentPersister::SetCurrent(&current);
        CWatermarkList list;
        // Starts as true so that a false can only come from the read.
        bool ok = true;
        std::string printed = CapturedOutput([&] { ok = list.ReadXML(*in); });
        // The persister is local to this round of the loop, so the previous one is put back before
        // it goes out of scope.
        tavrel::DocumentPersister::SetCurrent(pPrevious);
        EXPECT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(list.GetCount(), c.count) << c.what;
        EXPECT_EQ(printed.find("count == GetCount()") != std::string::npos, c.assertion) << c.what << printed;
        // The entries carry no picture: a damaged package, read without a failed check of its own.
        EXPECT_EQ(printed.find("`pDib'"), std::string::npos) << c.what << printed;
    }
}

TEST_F(WatermarkListTest, ReadingWithoutAnActiveModelReadsNothing)
{
    const std::string ns = korvanta::kWatermarkListNamespace;
    auto in = kvtest::ReadXMLPart(
        "<w:wmlist xmlns:w=\"" + ns +
        "\" count=\"1\"><w:screenimages>"
        "<w:screenimage name=\"&amp;lt;MODEL SPACE&amp;gt;\"/></w:screenimages></w:wmlist>");
    ASSERT_TRUE(in->BeginElement(ustring(ns + ":wmlist")));
    CKorvantaModel* pActive = CKorvantaModel::GetActiveModel();
    CKorvantaModel::SetActiveModel(nullptr);
    CWatermarkList list;
    // An EXPECT and not an ASSERT, so that the active model is put back on the next line even when
    // this fails.
    EXPECT_FALSE(list.ReadXML(*in));
    CKorvantaModel::SetActiveModel(pActive);
    // Not even the divider, which needs no picture or settings, is taken in.
    EXPECT_EQ(list.GetCount(), 0);
}
