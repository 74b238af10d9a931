/*
 * Tests the plain scene page: its texts, undo of renaming, the static lookups of list and index,
 * notifications, listening to the model, and its stored form. Most cases put pages into the list
 * of the fixture's model, because undo, selection and listening work through that model. Undo
 * recording, the suppression of notifications and the file version are global settings, so a test
 * that changes one sets it back before it ends.
 */
#include "model/scenes/korvantapage.h"

#include <gtest/gtest.h>

#include "model/components/component.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versionmap.h"
#include "tests/support/archivetesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"

using kvtest::Bytes;

namespace
{

class KorvantaPageTest : public UnrecordedModelTest
{
};

// An archive string in the 16-bit form.
Bytes Text(const char16_t* text)
{
    // After the three marker bytes comes the length in 16-bit units, in one byte, so the helper
    // suits only short texts. "Top" becomes FF FE FF 03 54 00 6F 00 70 00.
    Bytes b = {0xFF, 0xFE, 0xFF, static_cast<BYTE>(std::char_traits<char16_t>::length(text))};
    for (const char16_t* p = text; *p; ++p)
    {
        // The low byte goes first, whatever the byte order of the machine that runs the test.
        b.push_back(static_cast<BYTE>(*p & 0xFF));
        b.push_back(static_cast<BYTE>(*p >> 8));
    }
    return b;
}

} // namespace

TEST_F(KorvantaPageTest, TextsAndTabs)
{
    CKorvantaPage page(u"Front", u"");
    EXPECT_EQ(CString(page.GetTabLabel()), CString(u"Front"));
    // With an empty description the tab falls back to the name; the description takes over as soon
    // as one is set.
    EXPECT_EQ(CString(page.GetTabDescription()), CString(u"Front"));
    EXPECT_TRUE(page.SetDescription(u"From the street"));
    EXPECT_EQ(CString(page.GetTabDescription()), CString(u"From the street"));
    EXPECT_EQ(page.GetEntityType(), 35);
    EXPECT_EQ(page.CreateTransition(nullptr, nullptr), nullptr);
    EXPECT_TRUE(page.IsIncludedInAnimation());
    EXPECT_FALSE(page.ListensToModel());
}

TEST_F(KorvantaPageTest, RenamingRecordsOnlyChangesAndUndoes)
{
    CPageList* pList = m_pModel->GetPages();
    auto* pPage = new CKorvantaPage(u"Front", u"Street");
    pList->InsertPage(pPage, -1);
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    // Switched on only after the page is in the list, so the insertion is not recorded and Undo
    // below takes back nothing but the texts.
    g_bUndoRecording = true;
    pUndo->StartOperation(1);
    // Setting the name it already has returns false and leaves the operation empty, so such a call
    // adds no undo step.
    EXPECT_FALSE(pPage->SetName(u"Front"));
    EXPECT_TRUE(pUndo->GetCurrentOperation()->IsEmpty());
    EXPECT_TRUE(pPage->SetName(u"Back"));
    EXPECT_TRUE(pPage->SetDescription(u"Garden"));
    EXPECT_FALSE(pUndo->GetCurrentOperation()->IsEmpty());
    pUndo->CommitOperation(3, true);
    EXPECT_EQ(pPage->GetName(), CString(u"Back"));
    // Both changes were made within one operation, so a single Undo restores name and description
    // together.
    pUndo->Undo();
    EXPECT_EQ(pPage->GetName(), CString(u"Front"));
    EXPECT_EQ(pPage->GetDescription(), CString(u"Street"));
    pUndo->Redo();
    EXPECT_EQ(pPage->GetName(), CString(u"Back"));
    EXPECT_EQ(pPage->GetDescription(), CString(u"Garden"));
    g_bUndoRecording = false;
}

TEST_F(KorvantaPageTest, ListsIndexesAndSelection)
{
    CPageList* pList = m_pModel->GetPages();
    auto* pFirst = new CKorvantaPage(u"A", u"");
    auto* pSecond = new CKorvantaPage(u"B", u"");
    pList->InsertPage(pFirst, -1);
    pList->InsertPage(pSecond, -1);
    EXPECT_EQ(CKorvantaPage::GetPageList(pSecond), pList);
    EXPECT_EQ(CKorvantaPage::GetIndex(pSecond), 1);
    // The static lookups accept null and answer -1 or null, so callers need not test the page
    // first.
    EXPECT_EQ(CKorvantaPage::GetIndex(nullptr), -1);
    EXPECT_EQ(CKorvantaPage::GetPageList(nullptr), nullptr);

    // A page whose parent is no list still finds its model's list.
    CPageList other;
    other.Add(pFirst);
    // The parent is now a component, so the list cannot be found through it and the lookup has to
    // go through the model. The page is still in pList, which is why it can be selected there.
    pFirst->SetParent(m_pModel->GetRootComponent());
    CKorvantaPage::SelectPage(pFirst);
    EXPECT_EQ(pList->GetSelectedPage(), pFirst);
    // Adding the page to the other list and the line above changed its parent, so the link to the
    // list that really holds it is put back.
    pFirst->SetParent(pList);

    // Without a model the index is -1, even inside a list.
    CKorvantaPage loose(u"C", u"");
    other.Add(&loose);
    EXPECT_EQ(CKorvantaPage::GetIndex(&loose), -1);
    EXPECT_EQ(CKorvantaPage::GetPageList(&loose), &other);
    other.EraseAll();
}

TEST_F(KorvantaPageTest, SuppressedNotificationsPostNothing)
{
    CKorvantaPage page(u"A", u"");
    kvtest::NotificationLog pages("Page Notification");
    kvtest::NotificationLog activations("Activate Page");
    // The call returns the setting it replaces. Passing that value back later restores it, and
    // that second call returns true, the setting in force until then.
    const bool bWas = CKorvantaPage::SuppressNotifications(true);
    EXPECT_FALSE(bWas);
    CKorvantaPage::PostNotification(&page, kPageChanged);
    page.Activate();
    EXPECT_TRUE(CKorvantaPage::SuppressNotifications(bWas));
    EXPECT_TRUE(pages.values.empty());
    EXPECT_TRUE(activations.values.empty());
    page.Activate();
    ASSERT_EQ(activations.values.size(), 1u);
    EXPECT_EQ(activations.values[0], &page);
}

TEST_F(KorvantaPageTest, CopiesDoNotListen)
{
    auto* pPage = new CViewPage(u"A", u"", kPageCamera);
    m_pModel->GetPages()->InsertPage(pPage, -1);
    CDBTalker* pListeners = m_pModel->GetUndoManager()->GetListeners();
    EXPECT_TRUE(pListeners->HasListener(pPage));
    {
        // The copy lives in a block of its own, so it is destroyed before the check that the
        // original still listens. Its destruction must not end the original's listening.
        std::unique_ptr<CEntity> pCopy(pPage->Clone());
        auto* pViewCopy = static_cast<CViewPage*>(pCopy.get());
        EXPECT_FALSE(pViewCopy->ListensToModel());
        pViewCopy->SetModel(m_pModel);
        EXPECT_FALSE(pListeners->HasListener(pViewCopy));
    }
    EXPECT_TRUE(pListeners->HasListener(pPage));
    m_pModel->GetPages()->RemovePage(pPage);
    pPage->Erase();
    EXPECT_FALSE(pListeners->HasListener(pPage));
}

TEST_F(KorvantaPageTest, StoredFormWithAndWithoutTheEntityPart)
{
    CKorvantaPage page(u"Top", u"Plan");
    page.AssignNewId();
    CVersionInfo::SetFileVersion(KORVANTA4_0);
    Bytes expected = {0x00, 0x00}; // no attribute container
    kvtest::Append(expected, Text(u"Top"));
    kvtest::Append(expected, Text(u"Plan"));
    EXPECT_EQ(kvtest::Store([&](CArchive& ar) { page.Serialize(ar); }), expected);

    // A map without an entity schema: the record starts with the two strings.
    {
        // The empty scope stands for a file whose map does not know CEntity, so no attribute
        // container may be expected before the name.
        kvtest::SchemaScope schemas({});
        Bytes bare = Text(u"Side");
        kvtest::Append(bare, Text(u""));
        CKorvantaPage read;
        kvtest::Load(bare, [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(read.GetName(), CString(u"Side"));
        EXPECT_TRUE(read.GetDescription().IsEmpty());
    }
    {
        // With an entity schema in the map the reader takes the two leading zero bytes as the
        // entity part, and the same bytes that were written above read back.
        kvtest::SchemaScope schemas({{RUNTIME_CLASS(CEntity), 3}});
        CKorvantaPage read;
        kvtest::Load(expected, [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_EQ(read.GetDescription(), CString(u"Plan"));
        // Cutting two bytes removes the last character of "Plan" while its length byte still says
        // 4, so the load has to fail and not return a shorter text.
        EXPECT_TRUE(kvtest::LoadFails(Bytes(expected.begin(), expected.end() - 2),
                                      [&](CArchive& ar) { read.Serialize(ar); }));
    }
    CVersionInfo::SetFileVersion(KORVANTA7_0);
}
