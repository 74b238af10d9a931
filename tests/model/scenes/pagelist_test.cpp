/*
 * Tests the list of scenes: inserting, moving, removing and selecting with the events they post,
 * undo, unique names, slideshow timing, validity checks and the stored form. The fixture works on
 * the list that belongs to its model, and a few cases use a free list without one, where adding a
 * page only sets its parent. Events are gathered by a log that is emptied at each check, so every
 * comparison covers what happened since the last one. The storage tests write a list to bytes and
 * load it under a chosen file version and schema map, up to a round trip through five versions.
 * File version, current map, undo recording and resource path are global and are set back
 * afterwards.
 */
#include "model/scenes/pagelist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/scenes/korvantapage.h"
#include "model/scenes/pageoptions.h"
#include "model/scenes/viewpage.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "model/undo/versionmap.h"
#include "platform/base/bundle.h"
#include "tests/support/archivetesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/notificationlog_helpers.h"

using kvtest::Bytes;

namespace
{

// The events and pages of "Page Notification" while it lives.
struct PageEventLog : kvtest::NotificationValues<PageNotificationData, std::pair<int, CKorvantaPage*>>
{
    // Event and page are copied out of the notification data when it is posted, so the log does
    // not depend on how long that data lives.
    PageEventLog()
        : NotificationValues("Page Notification", [](PageNotificationData* pData)
                             { return std::make_pair(pData->event, pData->pPage); })
    {
    }
    // Returns the events gathered so far and leaves the log empty, so the next check starts
    // afresh.
    std::vector<std::pair<int, CKorvantaPage*>> Take() { return std::exchange(values, {}); }
};

using Events = std::vector<std::pair<int, CKorvantaPage*>>;

// The keys whose values differ between two settings objects, compared as stored.
template <class T> std::vector<std::string> DifferingKeys(const T& a, const T& b)
{
    std::vector<std::string> keys;
    for (const auto& entry : T::GetAccessorMap())
    {
        // The values are compared through the bytes an archive gets for them, so one comparison
        // serves for every type a setting can have. It also means that two values count as equal
        // when they are stored alike.
        const auto stored = [&](const T& settings)
        { return kvtest::Store([&](CArchive& ar) { ar << settings.GetValue(entry.first.c_str()); }); };
        if (stored(a) != stored(b))
            keys.push_back(entry.first);
    }
    return keys;
}

class PageListTest : public UnrecordedModelTest
{
protected:
    // The base class has to run first, because the list is taken from the model it sets up.
    void SetUp() override
    {
        UnrecordedModelTest::SetUp();
        m_pList = m_pModel->GetPages();
    }
    // Appends through index -1. The list takes the page over, so a test deletes one only after
    // RemovePage has handed it back.
    CKorvantaPage* Add(const char16_t* name)
    {
        auto* pPage = new CKorvantaPage(name, u"");
        m_pList->InsertPage(pPage, -1);
        return pPage;
    }
    // A time of -1 means that the page has no time of its own. The page carries only the camera
    // flag, which is enough for it to count as animated.
    CViewPage* AddViewPage(double delay, double transition, bool bIncluded = true)
    {
        auto* pPage = new CViewPage(u"V", u"", kPageCamera);
        pPage->SetDelayTime(delay);
        pPage->SetTransitionTime(transition);
        pPage->m_bIncludeInAnimation = bIncluded;
        m_pList->InsertPage(pPage, -1);
        return pPage;
    }

    CPageList* m_pList = nullptr;
};

} // namespace

TEST_F(PageListTest, InsertingMovingRemovingAndSelectingPostTheirEvents)
{
    PageEventLog log;
    CKorvantaPage* pA = Add(u"A");
    EXPECT_EQ(pA->GetParent(), m_pList);
    EXPECT_EQ(pA->GetModel(), m_pModel);
    auto* pB = new CKorvantaPage(u"B", u"");
    EXPECT_EQ(m_pList->InsertPage(pB, 5), 1); // beyond the end: appended
    auto* pC = new CKorvantaPage(u"C", u"");
    EXPECT_EQ(m_pList->InsertPage(pC, 0), 0);
    // The numbers are the events: 0 inserted, 1 removed, 2 moved, 3 selection changed, 5 list
    // cleared. They stand in the order of the calls, while the list itself now reads C, A, B.
    EXPECT_EQ(log.Take(), (Events{{0, pA}, {0, pB}, {0, pC}}));
    EXPECT_EQ(m_pList->GetIndex(pA), 1);

    // Moving to the current place does nothing; -1 asserts and moves to the front.
    EXPECT_EQ(m_pList->MovePage(pA, 1), 1);
    EXPECT_TRUE(log.Take().empty());
    // The failed assertion prints its condition and the move goes on, so the output is captured
    // and searched. The order becomes B, C, A.
    std::string printed = CapturedOutput([&] { EXPECT_EQ(m_pList->MovePage(pB, -1), 0); });
    EXPECT_NE(printed.find("nIndex >= 0"), std::string::npos);
    // An index past the end is cut to the last place: C goes to 2 and the order is B, A, C.
    EXPECT_EQ(m_pList->MovePage(pC, 9), 2);
    EXPECT_EQ(log.Take(), (Events{{2, pB}, {2, pC}}));
    EXPECT_EQ(m_pList->GetPage(0), pB);
    EXPECT_EQ(m_pList->GetPage(2), pC);
    EXPECT_EQ(m_pList->GetPage(3), nullptr);

    m_pList->SetSelectedPage(pA);
    EXPECT_EQ(m_pList->GetSelectedPage(), pA);
    // Removing a page that is not listed while another is selected: nothing.
    CKorvantaPage stranger(u"S", u"");
    // Throws away the event of selecting pA, so the next check sees only what RemovePage posts.
    log.Take();
    EXPECT_EQ(m_pList->RemovePage(&stranger), nullptr);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_EQ(m_pList->RemovePage(pA), pA);
    // The removal is announced before the cleared selection, so a listener told of the removal
    // must not expect the selection event to have come already.
    EXPECT_EQ(log.Take(), (Events{{1, pA}, {3, nullptr}}));
    EXPECT_EQ(pA->GetParent(), nullptr);
    EXPECT_EQ(m_pList->GetSelectedPage(), nullptr);
    // RemovePage gives the page back to the caller, who has to free it.
    delete pA;

    // A page of another list clears the selection, and the event names it.
    m_pList->SetSelectedPage(pB);
    m_pList->SetSelectedPage(&stranger);
    EXPECT_EQ(m_pList->GetSelectedPage(), nullptr);
    EXPECT_EQ(log.Take(), (Events{{3, pB}, {3, &stranger}}));

    m_pList->SetSelectedPage(pC);
    log.Take();
    m_pList->RemoveAllPages();
    // Clearing posts one event that names the first page, however many there are. The selected pC
    // gets no selection event of its own, although the selection is gone afterwards.
    EXPECT_EQ(log.Take(), (Events{{5, pB}}));
    EXPECT_EQ(m_pList->GetCount(), 0);
    EXPECT_EQ(m_pList->GetSelectedPage(), nullptr);
}

TEST_F(PageListTest, ContainerUseOnlyParents)
{
    PageEventLog log;
    CPageList list;
    CKorvantaPage page(u"P", u"");
    list.Add(&page);
    EXPECT_EQ(page.GetParent(), &list);
    EXPECT_EQ(page.GetModel(), nullptr);
    EXPECT_TRUE(list.Contains(&page));
    EXPECT_FALSE(list.Contains(nullptr));
    std::unique_ptr<IEntityIterator> pIterator(list.CreateIterator());
    CEntity* pNext = nullptr;
    EXPECT_TRUE(pIterator->Next(pNext));
    EXPECT_EQ(pNext, &page);
    // At the end Next returns false and also sets the out pointer to null, so a caller does not
    // keep the previous element.
    EXPECT_FALSE(pIterator->Next(pNext));
    EXPECT_EQ(pNext, nullptr);
    EXPECT_TRUE(log.Take().empty());
    EXPECT_NE(CapturedOutput([&] { EXPECT_EQ(list.GetAt(-1), nullptr); }).find("failed assertion `0'"),
              std::string::npos);
    list.SetSelectedPage(&page);
    list.EraseAll(); // announces, keeps the page, drops the selection
    EXPECT_EQ(log.Take(), (Events{{3, &page}, {5, &page}}));
    EXPECT_EQ(list.GetSelectedPage(), nullptr);
    EXPECT_EQ(page.GetParent(), &list);
    // EraseAll left the parent in place. The page is destroyed before the list, being declared
    // after it, so the link is cut by hand first.
    page.SetParent(nullptr);
}

TEST_F(PageListTest, ChangesAreUndoable)
{
    CKorvantaPage* pA = Add(u"A");
    CKorvantaPage* pB = Add(u"B");
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    // Recording starts after both pages are in, so Undo can take back only the move.
    g_bUndoRecording = true;
    pUndo->StartOperation(1);
    m_pList->MovePage(pB, 0);
    pUndo->CommitOperation(3, true);
    EXPECT_EQ(m_pList->GetPage(0), pB);
    pUndo->Undo();
    EXPECT_EQ(m_pList->GetPage(0), pA);
    pUndo->Redo();
    EXPECT_EQ(m_pList->GetPage(0), pB);
    g_bUndoRecording = false;
}

// A scene added and selected in one step, then undone: the list no longer selects it, also once a new
// step drops the redo that held it (a slideshow started from the freed scene, a save wrote it).
TEST_F(PageListTest, AnUndoneSceneIsNotLeftSelected)
{
    CKorvantaPage* pA = Add(u"A");
    Add(u"B");
    m_pList->SetSelectedPage(pA);
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    g_bUndoRecording = true;
    pUndo->StartOperation(1);
    // Insertion and selection fall into the same operation. Undoing it takes the page out of the
    // list, and from then on only the redo still holds it.
    CKorvantaPage* pC = Add(u"C");
    m_pList->SetSelectedPage(pC);
    pUndo->CommitOperation(3, true);
    ASSERT_EQ(m_pList->GetSelectedPage(), pC);
    pUndo->Undo();
    EXPECT_EQ(m_pList->GetCount(), 2);
    // The selection ends up empty and does not return to pA, which was selected before the step.
    EXPECT_EQ(m_pList->GetSelectedPage(), nullptr);
    // A new step: the redo, and the scene it held, go.
    pUndo->StartOperation(1);
    m_pList->MovePage(pA, 1);
    pUndo->CommitOperation(3, true);
    CKorvantaPage* pSelected = m_pList->GetSelectedPage();
    // pSelected is only compared and looked up, not dereferenced, because a stale pointer is just
    // what this check would find. Either no selection or a page that is in the list passes.
    EXPECT_TRUE(pSelected == nullptr || m_pList->GetIndex(pSelected) >= 0);
    g_bUndoRecording = false;
}

TEST_F(PageListTest, UniqueNames)
{
    // The bundle's resource path holds for the whole process, so it is saved here and put back at
    // the end. The name patterns come from the test's own resources.
    const std::filesystem::path saved = platform::Bundle::main().resourcePath();
    platform::Bundle::main().setResourcePath(KV_TEST_DATA "/model/scenes");
    Add(u"One");
    Add(u"Scene 5");
    Add(u"Three");
    // The number starts at the page count plus one: three pages give 4, and "Scene 4" is free, so
    // the existing "Scene 5" does not matter yet.
    EXPECT_EQ(m_pList->MakeUniqueName(90001), CString(u"Scene 4"));
    Add(u"Scene 4"); // now 4 pages: 5 is taken, 6 is free
    EXPECT_EQ(m_pList->MakeUniqueName(90001), CString(u"Scene 6"));
    // The other patterns start at 5 as well, since there are four pages, and no page has these
    // names, so the first try is taken.
    EXPECT_EQ(m_pList->MakeUniqueName(90002), CString(u"View5"));
    EXPECT_EQ(m_pList->MakeUniqueName(90003), CString(u"#Take5"));
    EXPECT_EQ(m_pList->MakeUniqueName(90004), CString(u"A5b5"));
    platform::Bundle::main().setResourcePath(saved);
}

TEST_F(PageListTest, SlideshowTiming)
{
    double fraction = 0.5;
    EXPECT_EQ(m_pList->GetPageAtTime(1.0, fraction), nullptr);
    EXPECT_EQ(fraction, 0.5); // an empty list leaves it
    EXPECT_EQ(m_pList->GetAnimationDuration(), 0.0);

    Add(u"not a view");
    CViewPage* pFirst = AddViewPage(2, -1);
    AddViewPage(9, 9, false); // left out of the animation
    CViewPage* pSecond = AddViewPage(3, 1);
    // The delays of 2 and 3 plus the second page's transition of 1 make 6. The plain page and the
    // one left out of the animation, with its 9 and 9, add nothing.
    EXPECT_EQ(m_pList->GetAnimationDuration(), 6.0);
    pSecond->SetFlags(kPageCamera, false);
    pSecond->SetFlags(kPageAxes, true); // axes alone do not animate
    // Without the camera flag the second page no longer adds its transition, but its delay still
    // counts: 2 + 3 = 5.
    EXPECT_EQ(m_pList->GetAnimationDuration(), 5.0);

    // Null asks for the first animated page. The search skips the plain page and the excluded one,
    // and after the last it gives null instead of starting over.
    EXPECT_EQ(m_pList->GetNextAnimationPage(nullptr), pFirst);
    EXPECT_EQ(m_pList->GetNextAnimationPage(pFirst), pSecond);
    EXPECT_EQ(m_pList->GetNextAnimationPage(pSecond), nullptr);

    const struct
    {
        double time;
        CViewPage* pPage;
        double fraction;
    } cases[] = {
        {0.0, pFirst, 0.0},  {1.9, pFirst, 0.0},  {2.25, pFirst, 0.25}, {2.5, pFirst, 0.5},
        {3.0, pSecond, 0.0}, {5.5, pSecond, 0.0}, {60.0, pSecond, 0.0},
    };
    for (const auto& c : cases)
    {
        // Set to a value no result can have, so an expected 0.0 proves that the call really wrote
        // the fraction.
        fraction = -1;
        EXPECT_EQ(m_pList->GetPageAtTime(c.time, fraction), c.pPage) << c.time;
        EXPECT_NEAR(fraction, c.fraction, 1e-12) << c.time;
    }
}

TEST_F(PageListTest, StoredListAppendsToThePagesThere)
{
    CKorvantaPage* pKept = Add(u"Kept");
    CVersionInfo::SetFileVersion(KORVANTA4_0);
    CPageList source;
    auto* pX = new CKorvantaPage(u"X", u"");
    auto* pY = new CKorvantaPage(u"Y", u"");
    pX->AssignNewId();
    pY->AssignNewId();
    source.AssignNewId();
    source.Add(pX);
    source.Add(pY);
    source.SetSelectedPage(pY);
    const Bytes stored = kvtest::Store([&](CArchive& ar) { source.Serialize(ar); });
    // Entity part, count 2, a new page of a new class, a new page of that class, then the second again.
    ASSERT_GT(stored.size(), 10u);
    // The two zero bytes are the empty entity part, and the next four are the count of 2 as a
    // 32-bit number, low byte first.
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 6), (Bytes{0x00, 0x00, 0x02, 0x00, 0x00, 0x00}));
    // The archive numbers the class as 1, pX as 2 and pY as 3. The selected page was already
    // written, so only its number is stored.
    EXPECT_EQ(Bytes(stored.end() - 2, stored.end()),
              (Bytes{0x03, 0x00})); // a reference to the third entry: pY

    PageEventLog log;
    {
        kvtest::SchemaScope schemas({{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CKorvantaPage), 1}});
        kvtest::Load(stored, [&](CArchive& ar) { m_pList->Serialize(ar); });
    }
    ASSERT_EQ(m_pList->GetCount(), 3);
    EXPECT_EQ(m_pList->GetPage(0), pKept);
    EXPECT_EQ(m_pList->GetPage(1)->GetName(), CString(u"X"));
    EXPECT_EQ(m_pList->GetSelectedPage(), m_pList->GetPage(2));
    EXPECT_EQ(m_pList->GetPage(2)->GetModel(), m_pModel);
    // Loading announces each page it reads as inserted but posts no event for the selection it
    // restores. The log was created after pKept was added, so that page does not appear.
    EXPECT_EQ(log.Take(), (Events{{0, m_pList->GetPage(1)}, {0, m_pList->GetPage(2)}}));
    source.RemoveAllPages();
    CVersionInfo::SetFileVersion(KORVANTA7_0);
}

TEST_F(PageListTest, BrokenListsFailOrDropWhatNothingCouldOwn)
{
    kvtest::SchemaScope schemas({{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CKorvantaPage), 1}});
    // A count larger than the bytes left.
    EXPECT_TRUE(kvtest::LoadFails(Bytes{0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},
                                  [&](CArchive& ar) { m_pList->Serialize(ar); }));
    // Read as a signed LONG this count is -1, and it must be refused just like one that is too
    // large.
    EXPECT_TRUE(kvtest::LoadFails(Bytes{0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
                                  [&](CArchive& ar) { m_pList->Serialize(ar); }));
    // The same page listed twice is listed once; a selection outside the list selects nothing.
    CKorvantaPage page(u"P", u"");
    page.AssignNewId();
    auto* pOutside = new CKorvantaPage(u"O", u"");
    pOutside->AssignNewId();
    CVersionInfo::SetFileVersion(KORVANTA4_0);
    const Bytes stored = kvtest::Store(
        [&](CArchive& ar)
        {
            // The stream is written by hand in the order the list reads it: entity part, count,
            // pages, selected page. A page written a second time is stored as a reference, so both
            // entries load as the same object.
            ar.WriteObject(nullptr); // no attribute container
            ar << LONG(2);
            ar.WriteObject(&page);
            ar.WriteObject(&page);
            ar.WriteObject(pOutside);
        });
    // The bytes are complete by now, and loading makes new objects from them, so the page written
    // as the selection is no longer needed.
    delete pOutside;
    // Whatever the load prints about the dropped entries is captured, to keep it out of the test's
    // output.
    CapturedOutput([&] { kvtest::Load(stored, [&](CArchive& ar) { m_pList->Serialize(ar); }); });
    EXPECT_EQ(m_pList->GetCount(), 1);
    EXPECT_EQ(m_pList->GetSelectedPage(), nullptr);
    CVersionInfo::SetFileVersion(KORVANTA7_0);
}

TEST_F(PageListTest, ValidityCoversThePages)
{
    Add(u"A");
    auto* pPage = AddViewPage(1, 1);
    EXPECT_EQ(m_pList->CheckValidity(0, nullptr), 0);
    // A delay is valid when it is a real time or the mark -1; -5 is neither.
    pPage->SetDelayTime(-5); // neither its own time nor the default's mark
    CValidityStatusMap statuses;
    EXPECT_EQ(m_pList->CheckValidity(0, &statuses), 1);
    EXPECT_EQ(m_pModel->CheckValidity(0, true), 1);
    ClearMessageLog();
    CValidityStatusMap fixing;
    // With 1 as the first argument the check repairs instead of only counting: it returns 0
    // problems and sets the delay back to -1, the mark for the default.
    EXPECT_EQ(m_pList->CheckValidity(1, &fixing), 0);
    EXPECT_EQ(pPage->GetOwnDelayTime(), -1.0);
    ClearMessageLog();
}

TEST_F(PageListTest, ModelKeepsItsListThroughReset)
{
    Add(u"A");
    CPageList* pBefore = m_pModel->GetPages();
    m_pModel->Reset();
    // The list is asked for again after Reset. The test demands an empty list tied to the model
    // but does not say whether it is the same object as before.
    ASSERT_NE(m_pModel->GetPages(), nullptr);
    EXPECT_EQ(m_pModel->GetPages()->GetCount(), 0);
    EXPECT_EQ(m_pModel->GetPages()->GetModel(), m_pModel);
    (void)pBefore;
}

TEST_F(PageListTest, TwoScenesReadBackAtEveryFileVersionAndWriteAgainByteForByte)
{
    // What the scenes refer to stands earlier in a model file; here both archives enter it first.
    CComponent* pRoot = m_pModel->GetRootComponent();
    // One layer has the default flag but is not hidden itself, the other is hidden without the
    // flag. Both end up in the first page's layer list, and version 3 later keeps only the first
    // of them.
    CLayer* pByDefault = pRoot->GetLayerManager()->AddLayer(u"Hidden by default");
    pByDefault->SetPageFlags(kLayerHiddenByDefault);
    CLayer* pPlain = pRoot->GetLayerManager()->AddLayer(u"Plain");
    pPlain->SetHidden(true);
    auto* pPoint = new CConstructionPoint(tavrel::geometry::CPoint3d(1, 2, 3));
    pRoot->AddElement(pPoint);
    pPoint->SetHidden(true);
    auto* pPlane = new CSectionPlane;
    pRoot->AddElement(pPlane);
    pRoot->SetActiveSectionPlane(pPlane);
    m_pModel->GetActiveSketchCS()->SetOrigin(tavrel::geometry::CPoint3d(4, 5, 6));
    // MapObject gives each object a number in the archive without storing it in the list's data.
    // Writer and reader must enter the same objects in the same order, or the references in the
    // pages would lead to the wrong ones.
    const auto enterReferences = [&](CArchive& ar)
    {
        ar.MapObject(pByDefault);
        ar.MapObject(pPlain);
        ar.MapObject(pPoint);
        ar.MapObject(pPlane);
    };

    // Version 3 stores a direction in place of the target; along an axis it stays exact, so that the
    // camera too writes again byte for byte.
    CCamera camera(tavrel::geometry::CPoint3d(40, 0, 0), tavrel::geometry::CPoint3d(0, 0, 0),
                   tavrel::geometry::CUnitVector3d(0, 0, 1));
    camera.SetDescription(CString(u"Eye level"));
    auto* pFirst =
        new CViewPage(u"Street", u"From the street", 0x7F & ~(kPageRenderingOptions | kPageShadows));
    m_pList->InsertPage(pFirst, -1);
    pFirst->UpdateFromModel(m_pModel, &camera, nullptr, 0xfff, false);
    auto* pSecond = new CViewPage(u"Top", u"", kPageCamera | kPageLayers);
    m_pList->InsertPage(pSecond, -1);
    pSecond->UpdateFromModel(m_pModel, nullptr, nullptr, 0xfff, false);
    // These three values differ from what a new page would have, so a field lost on the way shows
    // up in the comparison.
    pSecond->m_bIncludeInAnimation = false;
    pSecond->SetTransitionTime(0.25);
    pSecond->SetDelayTime(3.0);
    m_pList->SetSelectedPage(pSecond);
    ASSERT_EQ(pFirst->GetLayers(), (std::vector<CLayer*>{pByDefault, pPlain}));

    const int versions[] = {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0};
    for (int version : versions)
    {
        // Adds the version to each failure message, since every check below runs once per version.
        SCOPED_TRACE(version);
        CVersionInfo::SetFileVersion(version);
        const Bytes stored = kvtest::Store(
            [&](CArchive& ar)
            {
                enterReferences(ar);
                m_pList->Serialize(ar);
            });
        // A second list on the same model, so the pages read can find the model while m_pList
        // keeps the originals for comparison.
        CPageList read(m_pModel);
        // The file version set above steers the writing. The reader also needs the class schemas
        // of that version, so a copy of its map is installed for the load and taken away right
        // after it.
        CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(version)));
        kvtest::Load(stored,
                     [&](CArchive& ar)
                     {
                         enterReferences(ar);
                         read.Serialize(ar);
                         // Everything must have been consumed; a reader that left out trailing
                         // data could still pass the comparisons below.
                         EXPECT_EQ(ar.GetBytesLeft(), 0u);
                     });
        CVersionMap::SetCurrentMap(nullptr);

        ASSERT_EQ(read.GetCount(), 2);
        EXPECT_EQ(read.GetSelectedPage(), read.GetPage(1));
        for (int i = 0; i < 2; ++i)
        {
            auto* pWritten = static_cast<CViewPage*>(m_pList->GetPage(i));
            // The written pages were made as CViewPage by this test, but the class of a page read
            // comes from the stream, so it is checked with a dynamic cast.
            auto* pRead = dynamic_cast<CViewPage*>(read.GetPage(i));
            ASSERT_NE(pRead, nullptr);
            EXPECT_EQ(pRead->GetName(), pWritten->GetName());
            EXPECT_EQ(pRead->GetDescription(), pWritten->GetDescription());
            EXPECT_EQ(pRead->GetFlags(), pWritten->GetFlags());
            EXPECT_EQ(pRead->IsIncludedInAnimation(), pWritten->IsIncludedInAnimation());
            EXPECT_TRUE(pRead->GetCamera().GetEye().IsEqual(pWritten->GetCamera().GetEye(), 1e-9));
            // The direction is compared and not the target, because version 3 does not keep the
            // distance to it.
            EXPECT_TRUE(
                pRead->GetCamera().GetDirection().IsSameDirection(pWritten->GetCamera().GetDirection()));
            EXPECT_EQ(pRead->GetHiddenElements().size(), pWritten->GetHiddenElements().size());
            EXPECT_EQ(pRead->GetSectionPlanes(), pWritten->GetSectionPlanes());
            // Dropped by version 3: the times, the camera's target distance and description, and the
            // layers that are not hidden by default.
            if (version == KORVANTA3_0)
            {
                // The second page was written with 0.25 and 3.0, and both come back as -1, the
                // mark for a time that was never set.
                EXPECT_EQ(pRead->GetOwnTransitionTime(), -1.0);
                EXPECT_EQ(pRead->GetOwnDelayTime(), -1.0);
                EXPECT_TRUE(pRead->GetCamera().GetDescription().IsEmpty());
                std::vector<CLayer*> kept;
                // Builds the expected list from the written page, so the order of the layers is
                // checked as well as their choice.
                for (CLayer* pLayer : pWritten->GetLayers())
                    if (pLayer->GetPageFlags() & kLayerHiddenByDefault)
                        kept.push_back(pLayer);
                EXPECT_EQ(pRead->GetLayers(), kept);
            }
            else
            {
                EXPECT_EQ(pRead->GetOwnTransitionTime(), pWritten->GetOwnTransitionTime());
                EXPECT_EQ(pRead->GetOwnDelayTime(), pWritten->GetOwnDelayTime());
                EXPECT_EQ(pRead->GetCamera().GetDescription(), pWritten->GetCamera().GetDescription());
                EXPECT_EQ(pRead->GetLayers(), pWritten->GetLayers());
            }
            // Versions 3 to 5 keep the watermark switch with the scene, always on.
            const std::vector<std::string> droppedDisplayKeys =
                version <= KORVANTA5_0 ? std::vector<std::string>{"DisplayWatermarks"}
                                       : std::vector<std::string>{};
            if (pWritten->GetRenderingOptions() != nullptr)
            {
                // Asserted before the next line dereferences it. The enclosing condition lets a
                // page without rendering options pass, and the shadow and axes checks below work
                // the same way.
                ASSERT_NE(pRead->GetRenderingOptions(), nullptr);
                EXPECT_EQ(DifferingKeys(*pRead->GetRenderingOptions(), *pWritten->GetRenderingOptions()),
                          droppedDisplayKeys);
            }
            if (pWritten->GetShadowInfo() != nullptr)
            {
                ASSERT_NE(pRead->GetShadowInfo(), nullptr);
                EXPECT_TRUE(DifferingKeys(*pRead->GetShadowInfo(), *pWritten->GetShadowInfo()).empty());
                EXPECT_TRUE(pRead->GetShadowInfo()->AreShadowsDisplayed());
            }
            if (pWritten->GetSketchCS() != nullptr)
            {
                ASSERT_NE(pRead->GetSketchCS(), nullptr);
                EXPECT_TRUE(
                    pRead->GetSketchCS()->GetOrigin().IsEqual(pWritten->GetSketchCS()->GetOrigin(), 1e-9));
            }
        }
        const Bytes again = kvtest::Store(
            [&](CArchive& ar)
            {
                enterReferences(ar);
                read.Serialize(ar);
            });
        // Even a version that drops fields must settle after one round: what it cannot hold is
        // gone from the first bytes already, so writing the loaded list again may change nothing.
        EXPECT_EQ(again, stored);
        read.RemoveAllPages();
    }
    // The loop leaves its last version set, so the current one is named again for the tests that
    // follow, even if the order of the versions above changes.
    CVersionInfo::SetFileVersion(KORVANTA7_0);
}
