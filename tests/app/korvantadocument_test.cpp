/*
 * Checks how a document autosaves, running the main run loop on a virtual clock. A committed undo
 * operation starts a timer, and advancing the loop by five minutes makes it write a copy of the
 * model. The tests then compare the copy on disk, the profile's list of autosave files and the
 * document's own timer and pending state, which have to agree after a write, a save or a close. A
 * revert's notification is checked too, and the last test does without the fixture to check how
 * controllers tie views to models.
 */
#include "app/korvantadocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/documentglue.h"
#include "app/korvantaeditdoc.h"
#include "foundation/notificationcenter.h"
#include "foundation/profile.h"
#include "model/undo/undomanager.h"
#include "platform/clock.h"
#include "platform/defaults.h"
#include "platform/notifications.h"
#include "platform/runloop.h"
#include "tests/support/document_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "view/document/preferences.h"

namespace fs = std::filesystem;

namespace
{

constexpr double kMinute = 60.0;

class AutosaveTest : public kvtest::DocumentTest
{
protected:
    // The run loop is cleared before the document exists, so its timer is the only one the tests
    // advance. BuildIn directs the edge that E makes into this document's model, so m_pEdge is
    // valid only as long as m_pDocument lives.
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        platform::RunLoop::main().reset();
        m_pDocument = std::make_unique<KorvantaDocument>();
        Doc()->Activate();
        BuildIn(Doc()->GetModel());
        m_pEdge = E(P(0, 0, 0), P(1, 0, 0));
    }
    // The document goes first, while the run loop its timer runs on is still as the test left it.
    // The preference is turned on again because one test turns it off.
    void TearDown() override
    {
        m_pDocument.reset();
        platform::RunLoop::main().reset();
        SetAutoSave(true);
        kvtest::DocumentTest::TearDown();
    }

    CMacKorvantaDoc* Doc() { return m_pDocument->GetDoc(); }
    // One committed change of the document's model.
    void Change(CMacKorvantaDoc* pDoc, CEdge* pEdge)
    {
        pDoc->GetUndoManager()->StartOperation(21379);
        // Flipping the softness makes each call a real change: on a hard edge the first call makes
        // it soft and the second makes it hard again. A fixed value would leave the second
        // operation with nothing to change.
        pEdge->SetSoftAndSmooth(!pEdge->IsSoft(), false);
        pDoc->GetUndoManager()->CommitOperation(0);
    }
    void Change() { Change(Doc(), m_pEdge); }
    // The value is stored as text and Load reads it back, so Preferences follows the store at
    // once.
    void SetAutoSave(bool bOn)
    {
        platform::UserDefaults::standard().setString("Korvanta.Preferences.AutoSave", bOn ? "YES" : "NO");
        Preferences::Load();
    }
    // Only documents without a file of their own autosave here; a saved one autosaves next to its
    // file.
    fs::path AutosaveFolder() { return m_dir / "data" / "Korvanta" / "Autosave"; }
    // The list is one profile string of full paths joined by ";".
    std::u16string List() { return std::u16string(GetProfileString(u"AutoSave", u"AutoSaveFile", u"")); }
    std::u16string U(const fs::path& path)
    {
        return std::u16string(static_cast<LPCTSTR>(CString(path.string().c_str())));
    }
    fs::file_time_type WriteTime(const fs::path& path) { return fs::last_write_time(path); }

    // Declared before the document, so it is destroyed after it: the document spends its whole
    // life in virtual time.
    platform::VirtualClockScope m_clock;
    std::unique_ptr<KorvantaDocument> m_pDocument;
    CEdge* m_pEdge = nullptr;
};

TEST_F(AutosaveTest, ChangesWhileTheTimerRunsAreWrittenOnceAtItsEnd)
{
    const fs::path file = AutosaveFolder() / "AutoSave_Untitled.kvr";
    Change();
    EXPECT_TRUE(m_pDocument->hasAutosaveTimer());
    // The first change starts the timer at 0 s. 240 s and then 59 s make 299 s with no file yet,
    // and one more second brings the write at 300 s. The change at 240 s therefore did not restart
    // the timer, which would have moved the write to 540 s.
    platform::RunLoop::main().advance(4 * kMinute);
    Change();
    platform::RunLoop::main().advance(kMinute - 1);
    EXPECT_FALSE(fs::exists(file));
    platform::RunLoop::main().advance(1);
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(List(), U(file));
    EXPECT_FALSE(m_pDocument->hasAutosaveTimer());

    // Nothing changed since: no second write.
    fs::remove(file);
    // Twenty minutes is four full periods, so a timer that repeated or was started by the write
    // itself would show up here.
    platform::RunLoop::main().advance(20 * kMinute);
    EXPECT_FALSE(fs::exists(file));

    // The autosaved file reads back as a model.
    Change();
    platform::RunLoop::main().advance(5 * kMinute);
    KorvantaDocument reopened;
    EXPECT_TRUE(reopened.GetDoc()->OpenFile(CString(file.string().c_str())));
}

TEST_F(AutosaveTest, ASavedDocumentAutosavesBesideItAndAGoodSaveDiscards)
{
    const fs::path file = m_dir / "house.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(file));
    Change();
    platform::RunLoop::main().advance(5 * kMinute);
    const fs::path autosave = m_dir / "AutoSave_house.kvr";
    ASSERT_TRUE(fs::exists(autosave));
    EXPECT_EQ(List(), U(autosave));

    // A successful save makes the copy needless, so all three traces go together: the file, its
    // list entry and the path the document remembers.
    ASSERT_TRUE(m_pDocument->saveDocument());
    EXPECT_FALSE(fs::exists(autosave));
    EXPECT_EQ(List(), u"");
    EXPECT_TRUE(Doc()->GetAutoSavePath().IsEmpty());
}

// A revert reads the file again and tells the window side, with the document as the sender; the
// application's own centre does not carry the window side's name.
TEST_F(AutosaveTest, RevertTellsTheWindowSideFromTheDocument)
{
    const fs::path file = m_dir / "house.kvr";
    ASSERT_TRUE(m_pDocument->saveDocumentAs(file));
    std::vector<const void*> senders;
    // Only the address of this variable matters; it is the key under which the observer is added
    // and removed.
    int observer = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer, [&](const platform::Notification& n) { senders.push_back(n.object); }, "ModelDidRevert");
    struct ModelCentre : IObserver
    {
        void OnNotify(const char*, void*) override { ++posts; }
        int posts = 0;
    } modelCentre;
    CNotificationCenter::GetInstance()->AddObserver("ModelDidRevert", &modelCentre);

    EXPECT_TRUE(m_pDocument->revertToSaved());
    // Both observers refer to locals of this test, so they are removed before the checks and
    // before those locals go out of scope.
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
    CNotificationCenter::GetInstance()->RemoveObserver(static_cast<IObserver*>(&modelCentre));
    EXPECT_EQ(senders, std::vector<const void*>{m_pDocument.get()});
    EXPECT_EQ(modelCentre.posts, 0);
}

TEST_F(AutosaveTest, ASecondUntitledDocumentTakesTheNextNumber)
{
    KorvantaDocument second;
    CEdge* pOther = nullptr;
    {
        // From here E builds in the second model, while m_pEdge stays in the first. Each document
        // thus has an edge of its own to change.
        BuildIn(second.GetDoc()->GetModel());
        pOther = E(P(0, 0, 0), P(2, 0, 0));
    }
    // Both timers start at the same virtual time and are due together at 300 s. The plain name
    // goes to the first document, and the second finds it taken and gets "_1".
    Change();
    second.GetDoc()->Activate();
    Change(second.GetDoc(), pOther);
    platform::RunLoop::main().advance(5 * kMinute);
    const fs::path first = AutosaveFolder() / "AutoSave_Untitled.kvr";
    const fs::path next = AutosaveFolder() / "AutoSave_Untitled_1.kvr";
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(next));
    EXPECT_EQ(List(), U(first) + u";" + U(next));

    // Dropping the first entry leaves its ";" and the second one still found.
    m_pDocument->close();
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(List(), u";" + U(next));
    // The lookup skips the empty piece before ";" and also takes the entry it finds off the list.
    EXPECT_EQ(second.GetDoc()->FindAutoSaveFile(nullptr), CString(next.string().c_str()));
    EXPECT_EQ(List(), u"");
}

TEST_F(AutosaveTest, EntriesCompareWholeAndSemicolonsLeaveTheName)
{
    // A listed path that merely contains the candidate does not take its name.
    const fs::path longer = AutosaveFolder() / "AutoSave_Untitled.kvr.old";
    WriteProfileString(u"AutoSave", u"AutoSaveFile", CString(longer.string().c_str()));
    EXPECT_EQ(Doc()->BuildAutoSavePath(),
              CString((AutosaveFolder() / "AutoSave_Untitled.kvr").string().c_str()));

    // ";" separates entries in the list, so it becomes "_" in a file name. The extension is
    // dropped whatever its case, which turns "plan;b.KVR" into "plan_b" before the prefix and
    // ".kvr" are added.
    Doc()->GetModel()->m_title = CString(u"plan;b.KVR");
    EXPECT_EQ(Doc()->BuildAutoSavePath(),
              CString((AutosaveFolder() / "AutoSave_plan_b.kvr").string().c_str()));
}

TEST_F(AutosaveTest, AFireDuringAnOpenOperationWritesAtItsCommit)
{
    const fs::path file = AutosaveFolder() / "AutoSave_Untitled.kvr";
    Change();
    // The timer started by the first change runs out while this operation is open. The model is
    // then halfway through a change, so the write is only marked as pending and the commit carries
    // it out.
    Doc()->GetUndoManager()->StartOperation(21379);
    m_pEdge->SetSoftAndSmooth(false, true);
    platform::RunLoop::main().advance(5 * kMinute);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(Doc()->IsAutoSavePending());
    Doc()->GetUndoManager()->CommitOperation(0);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(Doc()->IsAutoSavePending());
    // The commit was a change: the timer runs again.
    EXPECT_TRUE(m_pDocument->hasAutosaveTimer());
}

TEST_F(AutosaveTest, AutosaveOffWritesNothing)
{
    SetAutoSave(false);
    Change();
    EXPECT_FALSE(m_pDocument->hasAutosaveTimer());
    platform::RunLoop::main().advance(30 * kMinute);
    EXPECT_FALSE(fs::exists(AutosaveFolder() / "AutoSave_Untitled.kvr"));
    EXPECT_EQ(List(), u"");
}

TEST_F(AutosaveTest, DisableAutoSaveLeavesCommittedChangesStartingTheTimer)
{
    platform::UserDefaults::standard().setBool("DisableAutoSave", true);
    KorvantaDocument document;
    EXPECT_FALSE(document.GetDoc()->IsAutoSaveAllowed());
    document.GetDoc()->Activate();
    BuildIn(document.GetDoc()->GetModel());
    CEdge* pEdge = E(P(0, 0, 0), P(3, 0, 0));
    Change(document.GetDoc(), pEdge);
    EXPECT_TRUE(document.hasAutosaveTimer());
    // With the first timer stopped, one seen after Undo could only have been started by the undo.
    document.stopAutosaveTimer();
    document.GetDoc()->Undo();
    EXPECT_FALSE(document.hasAutosaveTimer());
}

TEST(KorvantaControllerTest, ViewsOfAModelAreFoundAndRedrawn)
{
    platform::VirtualClockScope clock;
    KorvantaDocument document;
    KorvantaDocument other;
    kvtest::RecordingView view;
    kvtest::RecordingView otherView;
    // Locals are destroyed in reverse order, so the controllers go before the views and documents
    // they point to.
    KorvantaController controller;
    KorvantaController otherController;
    controller.setView(&view);
    otherController.setView(&otherView);
    document.addWindowController(&controller);
    other.addWindowController(&otherController);

    EXPECT_EQ(FindViewForModel(document.GetModel()), &view);
    EXPECT_EQ(KorvantaController::controllerForView(&otherView), &otherController);
    // Becoming main makes the controller's model the active one, and that is what the lookup with
    // a null model below falls back on.
    controller.windowDidBecomeMain();
    EXPECT_EQ(CKorvantaModel::GetActiveModel(), document.GetModel());
    EXPECT_EQ(FindKorvantaDocumentForModel(nullptr), &document);
    EXPECT_EQ(platform::DocumentController::shared().currentDocument(), &document);

    // Setting up may already have invalidated the views, so the redraws are counted from here.
    const int before = view.log.Count("Invalidate");
    const int otherBefore = otherView.log.Count("Invalidate");
    InvalidateModelViews(document.GetModel());
    EXPECT_EQ(view.log.Count("Invalidate"), before + 1);
    EXPECT_EQ(otherView.log.Count("Invalidate"), otherBefore);
    // Both settings are global and would outlive the document and the views, so they are cleared
    // while those still exist.
    CToolManager::SetCurrent(nullptr);
    CKorvantaModel::SetActiveModel(nullptr);
}

} // namespace
