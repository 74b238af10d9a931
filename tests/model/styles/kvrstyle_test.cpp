/*
 * Tests a single style outside any manager: its names, change reporting, use count, copying,
 * validity and stored form. Changes are observed through StyleLog, which listens to the
 * notification centre while it is in scope. The layout of the stored record depends on the file
 * version, so the archive tests hold a version scope while they write or read. Numbered items in
 * the inner style serve as markers that show whether content was copied, moved or dropped.
 */
#include "model/styles/kvrstyle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/styles/npredge.h"
#include "model/styles/watermarklist.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "tests/support/model_helpers.h"
#include "tests/support/records_helpers.h"
#include "xml/stringconversion.h"

using tavrel::Variant;

namespace
{

// The "Style Notification" codes and the recorded changes ("EntityChanged") while it lives.
class StyleLog : public IObserver
{
public:
    StyleLog()
    {
        CNotificationCenter::GetInstance()->AddObserver("Style Notification", this);
        CNotificationCenter::GetInstance()->AddObserver("EntityChanged", this);
    }
    // One call ends both registrations. The centre was given a plain pointer to this log, so it
    // must be withdrawn before the log goes away.
    ~StyleLog() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char* name, void* data) override
    {
        // The name decides what the payload is: only a style notification is cast to
        // StyleNotificationData, while a recorded change is merely counted.
        if (std::string(name) == "EntityChanged")
            ++changes;
        else
            codes.push_back(static_cast<StyleNotificationData*>(data)->code);
    }
    std::vector<int> codes;
    int changes = 0;
};

// Styles made, changed and read on their own, outside any operation: no undo is recorded (their
// changes are still announced).
class KvrStyleTest : public UnrecordedModelTest
{
};

} // namespace

TEST_F(KvrStyleTest, FileNamesAndDisplayNames)
{
    struct Case
    {
        const char16_t* name;
        const char16_t* fileName;
    };
    // Square brackets are dropped, and ".style" is appended unless the name already ends in it, in
    // any letter case. A bare "style" has no dot and so still gets the extension.
    const Case cases[] = {
        {u"[Default] Style", u"Default Style.style"},
        {u"a]b[c", u"abc.style"},
        {u"Mine.STYLE", u"Mine.STYLE"},
        {u"[x].Style", u"x.Style"},
        {u"style", u"style.style"},
        {u"", u".style"},
    };
    for (const Case& c : cases)
    {
        CKvrStyle style;
        style.GetStyle().SetName(CStringToUString(CString(c.name)));
        EXPECT_EQ(style.GetFileName(), CString(c.fileName)) << CString(c.name).ToUTF8();
    }
    // Only digits at the very end go: "123" loses everything, while "A1b" ends in a letter and
    // stays whole.
    EXPECT_EQ(CKvrStyle::StripTrailingDigits(u"Sketch12"), CString(u"Sketch"));
    EXPECT_EQ(CKvrStyle::StripTrailingDigits(u"123"), CString(u""));
    EXPECT_EQ(CKvrStyle::StripTrailingDigits(u"A1b"), CString(u"A1b"));
    EXPECT_EQ(CKvrStyle::GetDisplayName(CString(u"*Edited")), CString(u"*Edited"));
    CKvrStyle starred;
    starred.SetName(u"*Edited");
    EXPECT_TRUE(starred.HasStarredName());
    EXPECT_EQ(starred.GetDisplayName(), CString(u"*Edited"));
}

TEST_F(KvrStyleTest, SettersRecordOnlyRealChanges)
{
    CKvrStyle style;
    CGuid first = style.GetGuid();
    EXPECT_FALSE(first.IsNull());
    StyleLog log;
    EXPECT_TRUE(style.SetExtraText(u"Note"));
    EXPECT_EQ(log.changes, 1);
    // Extra text is compared without regard to case, so "NOTE" counts as no change and the stored
    // "Note" keeps its spelling.
    EXPECT_FALSE(style.SetExtraText(u"NOTE"));
    EXPECT_EQ(log.changes, 1);
    EXPECT_EQ(style.GetExtraText(), CString(u"Note"));

    style.SetName(u"Ink");
    EXPECT_EQ(log.changes, 2);
    style.SetName(u"Ink");
    style.SetDescription(u"");
    EXPECT_EQ(log.changes, 2);
    // Only a style manager's styles announce themselves.
    EXPECT_TRUE(log.codes.empty());
    // Names, unlike the extra text, are compared with case, so this is a real change.
    style.SetName(u"ink");
    EXPECT_EQ(style.GetName(), CString(u"ink"));
    EXPECT_EQ(log.changes, 3);

    style.NewGuid();
    EXPECT_NE(style.GetGuid(), first);
    style.GetStyle().SetItem(1000, Variant(1));
    // The count is raised first so that the zero below can only come from Reset.
    style.AddRef(true);
    style.Reset();
    EXPECT_EQ(style.GetRefCount(), 0);
    EXPECT_TRUE(style.GetStyle().GetItems().empty());
    EXPECT_TRUE(style.GetExtraText().IsEmpty());
}

TEST_F(KvrStyleTest, ReleaseBelowZeroIsReportedAndKeepsTheCount)
{
    CKvrStyle style;
    style.AddRef(false);
    style.Release(false);
    EXPECT_EQ(style.GetRefCount(), 0);
    // The count is already back at zero here. The failed assertion is printed and execution goes
    // on, and the count must not drop to -1.
    std::string printed = CapturedOutput([&] { style.Release(true); });
    EXPECT_NE(printed.find("model/kvrstyle"), std::string::npos) << printed;
    EXPECT_NE(printed.find("failed assertion `m_refCount > 0'"), std::string::npos) << printed;
    EXPECT_EQ(style.GetRefCount(), 0);
}

TEST_F(KvrStyleTest, CopiesSwapsAndComparisons)
{
    CKvrStyle a;
    a.SetName(u"A");
    a.SetExtraText(u"x");
    a.GetStyle().SetItem(1013, Variant(new tavrel::NPREdge));
    a.GetStyle().SetItem(2001, Variant(2));
    a.AddRef(false);

    CKvrStyle copy(a);
    EXPECT_EQ(copy.GetGuid(), a.GetGuid());
    // The copy constructor takes over the identity and the use count along with the content.
    EXPECT_EQ(copy.GetRefCount(), 1);
    EXPECT_TRUE(copy.IsSameStyle(a));
    // The edge settings are held by pointer; different addresses show that the copy has an object
    // of its own.
    EXPECT_NE(tavrel::GetStyleNPREdge(&copy.GetStyle()), tavrel::GetStyleNPREdge(&a.GetStyle()));

    CKvrStyle b;
    b.SetName(u"B");
    b.GetStyle().SetItem(7000, Variant(1));
    EXPECT_FALSE(b.IsSameStyle(a));
    CGuid bGuid = b.GetGuid();
    // CopyFrom replaces the content, so item 7000 disappears instead of being merged, but b keeps
    // its own GUID and use count. IsSameStyle is true afterwards although the GUIDs differ.
    b.CopyFrom(a);
    EXPECT_TRUE(b.IsSameStyle(a));
    EXPECT_FALSE(b.GetStyle().HasItem(7000));
    EXPECT_EQ(b.GetGuid(), bGuid);
    EXPECT_EQ(b.GetRefCount(), 0);

    CKvrStyle c;
    c.SetName(u"C");
    c.GetStyle().SetItem(4000, Variant(9));
    // Remembered before the swap to show later that the edge object itself moved to c and was not
    // duplicated.
    tavrel::NPREdge* pEdge = tavrel::GetStyleNPREdge(&a.GetStyle());
    CGuid aGuid = a.GetGuid(), cGuid = c.GetGuid();
    // A swap exchanges everything checked here: name, GUID, use count, extra text and items.
    a.Swap(c);
    EXPECT_EQ(a.GetName(), CString(u"C"));
    EXPECT_EQ(c.GetName(), CString(u"A"));
    EXPECT_EQ(a.GetGuid(), cGuid);
    EXPECT_EQ(c.GetGuid(), aGuid);
    EXPECT_EQ(c.GetRefCount(), 1);
    EXPECT_EQ(c.GetExtraText(), CString(u"x"));
    EXPECT_EQ(tavrel::GetStyleNPREdge(&c.GetStyle()), pEdge);
    EXPECT_FALSE(a.GetStyle().HasItem(1013));
    EXPECT_EQ(a.GetEntityType(), 53);

    // The clone keeps the GUID, and the caller has to delete it.
    CKvrStyle* pClone = static_cast<CKvrStyle*>(c.Clone());
    EXPECT_TRUE(pClone->IsSameStyle(c));
    EXPECT_EQ(pClone->GetGuid(), c.GetGuid());
    delete pClone;
}

TEST_F(KvrStyleTest, ModelFileRoundTripKeepsGuidTextAndStyle)
{
    CKvrStyle style;
    style.SetName(u"Ink");
    style.SetDescription(u"Pen and paper");
    style.SetExtraText(u"extra");
    style.GetStyle().SetItem(1000, Variant(1));
    style.GetStyle().SetItem(2008, Variant(0.5));
    Bytes stored;
    {
        kvtest::FileVersionScope scope(KORVANTA7_0);
        stored = StoreBytes([&](CArchive& ar) { ar.WriteObject(&style); });
    }
    // The class record, the entity's null attribute link, then the GUID field by field.
    ASSERT_GT(stored.size(), 33u);
    const BYTE head[] = {0xFF, 0xFF, 1, 0, 9, 0, 'C', 'K', 'v', 'r', 'S', 't', 'y', 'l', 'e', 0, 0};
    EXPECT_TRUE(std::equal(std::begin(head), std::end(head), stored.begin()));
    DWORD data1 = 0;
    // The head takes 17 bytes, so Data1 fills bytes 17 to 20, Data2 and Data3 the next four, and
    // Data4 bytes 25 to 32. The size check above covers these reads.
    std::memcpy(&data1, &stored[17], 4);
    EXPECT_EQ(data1, style.GetGuid().Data1);
    EXPECT_EQ(0, std::memcmp(&stored[25], style.GetGuid().Data4, 8));

    CKvrStyle* pRead = nullptr;
    {
        kvtest::FileVersionScope scope(KORVANTA7_0);
        // Reading through the pointer creates the object, which the test deletes afterwards.
        LoadBytes(stored, [&](CArchive& ar) { ar >> pRead; });
    }
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->GetGuid(), style.GetGuid());
    EXPECT_EQ(pRead->GetExtraText(), CString(u"extra"));
    EXPECT_TRUE(pRead->IsSameStyle(style));
    delete pRead;

    // A file of version 5 knows no style documents: the record stops after the extra text.
    kvtest::FileVersionScope scope(KORVANTA5_0);
    // Calling Serialize directly writes no class record. What remains is 2 bytes for the attribute
    // link, 16 for the GUID, 4 ahead of the text and 5 UTF-16 characters of 2 bytes each, 32 in
    // all.
    Bytes old = StoreBytes([&](CArchive& ar) { style.Serialize(ar); });
    EXPECT_EQ(old.size(), 2u + 16u + 4u + 10u);
}

TEST_F(KvrStyleTest, ValidityWantsANamedStyle)
{
    CKvrStyle style;
    CValidityStatusMap statuses;
    const CString expected = MessageText(21984, static_cast<LPCTSTR>(GetEntityDescription(&style)));
    // Makes sure the expected text is the message about a missing name; a wrong text on both sides
    // would otherwise still compare equal.
    EXPECT_NE(expected.Find(u"without a name"), -1);
    EXPECT_EQ(style.CheckValidity(0, &statuses), 2);
    EXPECT_EQ(GetMessageLog().ToUTF8(), expected.ToUTF8());
    EXPECT_EQ(statuses[&style], 2);

    CKvrStyle named;
    named.SetName(u"Named");
    // The message of the first check is still in the log. The check that follows also shows that a
    // null status map is accepted.
    ClearMessageLog();
    EXPECT_EQ(named.CheckValidity(0, nullptr), 0);
    EXPECT_TRUE(GetMessageLog().IsEmpty());
}

TEST_F(KvrStyleTest, AHandBuiltRecordReads)
{
    CKvrStyle style;
    // An item set beforehand that the record lacks; it has to be gone after loading.
    style.GetStyle().SetItem(7000, Variant(1));
    kvtest::FileVersionScope scope(KORVANTA7_0);
    LoadBytes(ReadFixture("kvrstyle_hand.bin"),
              [&](CArchive& ar)
              {
                  style.Serialize(ar);
                  // The reader must consume the record exactly; leftover bytes would shift
                  // whatever follows in a larger file.
                  EXPECT_EQ(ar.GetBytesLeft(), 0u);
              });
    EXPECT_EQ(style.GetGuid().Data1, 0x11223344u);
    EXPECT_EQ(style.GetGuid().Data2, 0x5566);
    EXPECT_EQ(style.GetGuid().Data3, 0x7788);
    EXPECT_EQ(style.GetGuid().Data4[7], 0x00);
    EXPECT_EQ(style.GetExtraText(), CString(u"Note"));
    EXPECT_EQ(style.GetName(), CString(u"Hand"));
    EXPECT_EQ(style.GetDescription(), CString(u"Made"));
    EXPECT_FALSE(style.GetStyle().HasItem(7000));
    EXPECT_EQ(style.GetStyle().GetItem(1000), Variant(2));
    tavrel::NPREdge* pEdge = tavrel::GetStyleNPREdge(&style.GetStyle());
    ASSERT_NE(pEdge, nullptr);
    EXPECT_DOUBLE_EQ(pEdge->GetDropoutLength(), 0.1);
    EXPECT_EQ(pEdge->GetWidth(), 8);
    EXPECT_EQ(pEdge->GetLengths(), std::vector<int>{32});
    CWatermarkList* pList = tavrel::GetStyleWatermarkList(&style.GetStyle());
    ASSERT_NE(pList, nullptr);
    EXPECT_EQ(pList->GetCount(), 1);
    // An empty slot in the watermark list still counts as an entry and reads back as null.
    EXPECT_EQ(pList->GetAt(0), nullptr);
}
