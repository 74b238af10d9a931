/*
 * Drives CUndoManager through cycles of start, change, commit or abort, undo and redo, and checks
 * both the model and the order of the events sent out. The fixture puts one Journal on the
 * manager's listener list, and the Journal also observes the notification centre, so both streams
 * end in a single list of short texts. A typical test changes entities between StartOperation and
 * CommitOperation, then empties the journal with Take to compare one step at a time.
 */
#include "model/undomanager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/utils/notificationcenter.h"
#include "macapp/cppwrapper/profile.h"
#include "model/component.h"
#include "model/dbtalker.h"
#include "model/drawingelement.h"
#include "model/entity.h"
#include "model/undooperation.h"
#include "tests/model/model_helpers.h"

namespace {

// Keeps the events of the listener list and the codes of "Undo Notification" in one journal.
class Journal : public CDBListener, public IObserver
{
public:
    Journal() { CNotificationCenter::GetInstance()->AddObserver("Undo Notification", this); }
    ~Journal() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    // The kinds seen in the tests: begin has 0 for a new operation, 2 for undo and 3 for redo. End
    // repeats them and adds 1 for an abort and 4 for an operation dropped as empty.
    void OnTransactionBegin(int kind, UINT) override { Add("begin " + std::to_string(kind)); }
    void OnTransactionEnd(int kind, UINT, UINT flags) override
    {
        Add("end " + std::to_string(kind) + " " + std::to_string(flags));
    }
    void OnEntityCreated(CEntity*) override { Add("created"); }
    void OnEntityChanged(CEntity*) override { Add("changed"); }
    void OnEntityErased(CEntity*) override { Add("erased"); }
    void OnEntityAddedTo(CEntity*, IEntityContainer*) override { Add("added"); }
    void OnEntityRemovedFrom(CEntity*, IEntityContainer*) override { Add("removed"); }
    void OnUndoRecordEvent(CKorvantaModel*, CComponentInstance*, bool bOpened) override
    {
        Add(bOpened ? "opened" : "closed");
    }
    void OnModelEvent(CKorvantaModel*) override { Add("model"); }
    void OnModelDestroyed(CKorvantaModel*) override { Add("destroyed"); }
    void OnNotify(const char*, void* data) override { Add("notification " + std::to_string(*static_cast<int*>(data))); }

    void Add(const std::string& text) { events.push_back(text); }
    // Swapping leaves the journal empty, so the next check sees only what came after this call.
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(events);
        return taken;
    }
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

class UndoManagerTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        m_pUndo = m_pModel->GetUndoManager();
        m_pRoot = m_pModel->GetRootComponent();
        m_pUndo->AddListener(&m_journal);
    }
    void TearDown() override
    {
        // The manager was obtained from the model, so the journal is taken off before the base
        // class tears down its part.
        m_pUndo->RemoveListener(&m_journal);
        ModelTest::TearDown();
    }

    CUndoManager* m_pUndo = nullptr;
    CComponent* m_pRoot = nullptr;
    Journal m_journal;
};

TEST_F(UndoManagerTest, CreateAddCommitUndoRedo)
{
    EXPECT_EQ(g_pActiveUndoManager, m_pUndo);
    m_pUndo->StartOperation(20001);
    auto* pElement = new CDrawingElement;
    m_pRoot->AddEntity(pElement);
    int id = pElement->GetId();
    UINT serial = m_pUndo->CommitOperation(3, true);
    EXPECT_NE(serial, 0u);
    EXPECT_EQ(m_pUndo->GetUndoOperationId(), serial);
    EXPECT_EQ(m_pUndo->GetUndoNameId(), 20001u);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 0", "created", "added", "end 0 3", "notification 0"}));

    m_pUndo->Undo();
    EXPECT_EQ(m_pRoot->GetElementCount(), 0);
    // An erased entity keeps its number with the sign turned, so redo can give back the same id.
    // The pointer stays usable because the undone operation still holds the element.
    EXPECT_EQ(pElement->GetId(), -id);
    EXPECT_EQ(pElement->GetParent(), nullptr);
    // Undo runs the steps backwards: created, added is answered by removed, erased.
    EXPECT_EQ(m_journal.Take(), (Events{"begin 2", "removed", "erased", "end 2 3", "notification 2"}));
    EXPECT_TRUE(m_pUndo->CanRedo());

    m_pUndo->Redo();
    EXPECT_EQ(m_pRoot->GetElementCount(), 1);
    EXPECT_EQ(pElement->GetId(), id);
    EXPECT_EQ(pElement->GetParent(), m_pRoot);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 3", "created", "added", "end 3 3", "notification 3"}));

    // Undone again, the element lives only in the operation on the redo stack; a new operation
    // empties that stack and so destroys it.
    m_pUndo->Undo();
    m_journal.Take();
    m_pUndo->StartOperation(20002);
    // Starting is enough to clear the redo stack, before any commit. pElement must not be used
    // from here on.
    EXPECT_FALSE(m_pUndo->CanRedo());
    m_pUndo->CommitOperation(3, true);
}

TEST_F(UndoManagerTest, EraseOfAnOldEntityIsUndone)
{
    CDrawingElement* pElement = nullptr;
    {
        // Recording is off inside this block, so no undo can take the element's creation back. The
        // block must end before StartOperation, which returns null while recording is off.
        CUndoSuspend suspend(true);
        pElement = new CDrawingElement;
        m_pRoot->AddElement(pElement);
    }
    int id = pElement->GetId();
    m_pUndo->StartOperation(20001);
    m_pRoot->EraseEntity(pElement);
    EXPECT_EQ(pElement->GetId(), -id);
    m_pUndo->CommitOperation(3, true);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 0", "removed", "erased", "end 0 3", "notification 0"}));

    m_pUndo->Undo();
    EXPECT_EQ(pElement->GetId(), id);
    EXPECT_EQ(m_pRoot->GetElementCount(), 1);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 2", "created", "added", "end 2 3", "notification 2"}));
}

TEST_F(UndoManagerTest, ChangesKeepTheFirstSnapshot)
{
    CDrawingElement* pElement = nullptr;
    {
        CUndoSuspend suspend(true);
        pElement = new CDrawingElement;
        m_pRoot->AddElement(pElement);
    }
    m_pUndo->StartOperation(20001);
    // Four setter calls on one element make one changed event. Hidden goes on and off again, so
    // the end state differs from the start by the soft and locked flags alone.
    pElement->SetHidden(true);
    pElement->SetSoft(true);
    pElement->SetHidden(false);
    pElement->SetLocked(true);
    m_pUndo->CommitOperation(3, true);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 0", "changed", "end 0 3", "notification 0"}));
    m_pUndo->Undo();
    EXPECT_EQ(pElement->GetFlags(), kDECastsShadows | kDEReceivesShadows);
    m_pUndo->Redo();
    EXPECT_EQ(pElement->GetFlags(), kDECastsShadows | kDEReceivesShadows | kDESoft | kDELocked);
    m_pUndo->Undo();
    EXPECT_EQ(pElement->GetFlags(), kDECastsShadows | kDEReceivesShadows);
}

TEST_F(UndoManagerTest, EmptyOperationsAndTheCommitFlags)
{
    m_pUndo->StartOperation(20001);
    // With nothing recorded the commit returns 0, pushes nothing and ends with kind 4 in place of
    // 0.
    EXPECT_EQ(m_pUndo->CommitOperation(3, true), 0u);
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 0);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 0", "end 4 3", "notification 4"}));

    m_pUndo->StartOperation(20001);
    // kUndoKeepEmpty puts even an empty operation on the stack and gives it a serial.
    // kUndoNoEndEvent silences the listeners' end event but not the notification.
    EXPECT_NE(m_pUndo->CommitOperation(kUndoKeepEmpty | kUndoNoEndEvent, true), 0u);
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 1);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 0", "notification 0"}));

    // Creating and erasing the same entity leaves an empty operation.
    CUndoOperation* pOperation = m_pUndo->StartOperation(20001);
    auto* pElement = new CDrawingElement;
    m_pRoot->AddEntity(pElement);
    m_pRoot->EraseEntity(pElement);
    EXPECT_TRUE(pOperation->IsEmpty());
    EXPECT_EQ(m_pUndo->CommitOperation(3, true), 0u);

    // Flag 0x100: no change events at commit.
    CDrawingElement* pOld = nullptr;
    {
        CUndoSuspend suspend(true);
        pOld = new CDrawingElement;
        m_pRoot->AddElement(pOld);
    }
    m_journal.Take();
    m_pUndo->StartOperation(20001);
    pOld->SetHidden(true);
    m_pUndo->CommitOperation(kUndoNoChangeEvents | 3, true);
    // The flags reach the listener as given: 0x100 plus 3 is 259. The end kind is 0 and not 4, so
    // the change was recorded although no changed event was sent.
    EXPECT_EQ(m_journal.Take(), (Events{"begin 0", "end 0 259", "notification 0"}));

    // Committing with nothing open.
    EXPECT_EQ(m_pUndo->CommitOperation(3, true), 0u);
    // No transaction was begun, so the listeners hear nothing, yet the notification goes out all
    // the same.
    EXPECT_EQ(m_journal.Take(), (Events{"notification 0"}));
}

TEST_F(UndoManagerTest, RemoveAndAddBackCancelOut)
{
    CDrawingElement* pElement = nullptr;
    {
        CUndoSuspend suspend(true);
        pElement = new CDrawingElement;
        m_pRoot->AddElement(pElement);
    }
    CUndoOperation* pOperation = m_pUndo->StartOperation(20001);
    m_pRoot->RemoveEntity(pElement);
    m_pRoot->AddEntity(pElement);
    EXPECT_TRUE(pOperation->IsEmpty());
    EXPECT_FALSE(m_pRoot->RemoveEntity(nullptr));
    CEntitySet affected;
    pOperation->GetAffectedComponents(affected);
    // The component still counts as affected although the operation is empty, so neither answer
    // can be derived from the other.
    EXPECT_TRUE(affected.Contains(m_pRoot));
    m_pUndo->AbortOperation(3, true);
    EXPECT_EQ(m_pRoot->GetElementCount(), 1);
}

TEST_F(UndoManagerTest, StackDepthDropsTheOldestAndMovesTheSaveMarks)
{
    m_pUndo->SetStackDepth(2);
    CDrawingElement* pElement = nullptr;
    {
        CUndoSuspend suspend(true);
        pElement = new CDrawingElement;
        m_pRoot->AddElement(pElement);
    }
    // Both marks are set at depth 0. The third commit exceeds the depth of 2 and drops the oldest
    // operation, which shifts the marks from 0 to -1: undo can no longer reach the saved state.
    m_pUndo->MarkSaved();
    m_pUndo->NoteFileSaved();
    for (int i = 0; i < 3; ++i) {
        m_pUndo->StartOperation(20001);
        pElement->SetHidden(i % 2 == 0);
        m_pUndo->CommitOperation(3, true);
    }
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 2);
    EXPECT_EQ(m_pUndo->GetFileSaveDepth(), -1);
    EXPECT_EQ(m_pUndo->GetSaveMark(), -1);
    EXPECT_TRUE(m_pUndo->IsModifiedSinceSave());

    // The mark is now 2. The next commit again drops the oldest operation, so the stack stays at 2
    // while the mark falls to 1. One undo brings the depth to 1, which matches the mark and counts
    // as unmodified.
    m_pUndo->MarkSaved();
    m_pUndo->StartOperation(20001);
    pElement->SetSoft(true);
    m_pUndo->CommitOperation(3, true);
    EXPECT_TRUE(m_pUndo->IsModifiedSinceSave());
    m_pUndo->Undo();
    EXPECT_FALSE(m_pUndo->IsModifiedSinceSave());
    m_pUndo->ClearSaveMark();
    EXPECT_TRUE(m_pUndo->IsModifiedSinceSave());
}

TEST_F(UndoManagerTest, LinkedOperationsUndoAndRedoAsOne)
{
    CDrawingElement* pElement = nullptr;
    {
        CUndoSuspend suspend(true);
        pElement = new CDrawingElement;
        m_pRoot->AddElement(pElement);
    }
    m_pUndo->StartOperation(20001);
    pElement->SetHidden(true);
    m_pUndo->CommitOperation(3, true);
    // Appended to the first: the first gets the link flag.
    m_pUndo->StartOperation(20002, false, true);
    pElement->SetSoft(true);
    m_pUndo->CommitOperation(3, true);
    m_journal.Take();

    m_pUndo->Undo();
    EXPECT_FALSE(pElement->IsHiddenFlag());
    EXPECT_FALSE(pElement->IsSoft());
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 0);
    // Each linked operation has its own begin and end, but the single call sends one notification.
    EXPECT_EQ(m_journal.Take(), (Events{"begin 2", "changed", "end 2 3", "begin 2", "changed", "end 2 3",
                                        "notification 2"}));
    m_pUndo->Redo();
    EXPECT_TRUE(pElement->IsHiddenFlag());
    EXPECT_TRUE(pElement->IsSoft());
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 2);

    // An append that records nothing takes the link back.
    m_pUndo->StartOperation(20003, false, true);
    // The link is set at the start, before it is known whether anything will be recorded. An empty
    // commit has to take it back, or the next unrelated operation would be joined to this one.
    EXPECT_TRUE(m_pUndo->GetUndoOperation()->IsLinkedToNext());
    m_pUndo->CommitOperation(3, true);
    EXPECT_FALSE(m_pUndo->GetUndoOperation()->IsLinkedToNext());
}

TEST_F(UndoManagerTest, OpenOperationResumesTheLastOfTheSameName)
{
    CDrawingElement* pElement = nullptr;
    {
        CUndoSuspend suspend(true);
        pElement = new CDrawingElement;
        m_pRoot->AddElement(pElement);
    }
    m_pUndo->OpenOperation(20001);
    pElement->SetHidden(true);
    m_pUndo->CommitOperation(3, true);
    // The last operation has the same name id, so it is opened again and takes the second change
    // too. One undo then reverts both.
    m_pUndo->OpenOperation(20001);
    pElement->SetSoft(true);
    m_pUndo->CommitOperation(3, true);
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 1);
    m_pUndo->Undo();
    EXPECT_FALSE(pElement->IsHiddenFlag());
    EXPECT_FALSE(pElement->IsSoft());
}

TEST_F(UndoManagerTest, AbortRollsBackAndRecordingOffStartsNothing)
{
    CDrawingElement* pElement = nullptr;
    {
        CUndoSuspend suspend(true);
        pElement = new CDrawingElement;
        m_pRoot->AddElement(pElement);
    }
    m_pUndo->StartOperation(20001);
    pElement->SetHidden(true);
    m_pRoot->AddEntity(new CDrawingElement);
    // Emptied just before the abort, so the list below holds only the rollback, closed by an end
    // of kind 1 without a begin of its own.
    m_journal.Take();
    m_pUndo->AbortOperation(3, true);
    EXPECT_FALSE(pElement->IsHiddenFlag());
    EXPECT_EQ(m_pRoot->GetElementCount(), 1);
    EXPECT_EQ(m_journal.Take(), (Events{"changed", "removed", "erased", "end 1 3", "notification 1"}));
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 0);

    {
        CUndoSuspend suspend(true);
        EXPECT_EQ(m_pUndo->StartOperation(20001), nullptr);
        EXPECT_EQ(m_pUndo->OpenOperation(20001), nullptr);
    }
    // A depth of 0 switches recording off as well, so callers must be ready for null here too.
    m_pUndo->SetStackDepth(0);
    EXPECT_EQ(m_pUndo->StartOperation(20001), nullptr);
}

TEST_F(UndoManagerTest, NestedStartsCountAndTheFirstCommitClosesAll)
{
    // An inner start returns the operation already open. One commit ends it however many starts
    // came before, so changes made after that commit would need a new start.
    CUndoOperation* pFirst = m_pUndo->StartOperation(20001);
    EXPECT_EQ(m_pUndo->StartOperation(20002), pFirst); // reported; counted
    auto* pElement = new CDrawingElement;
    m_pRoot->AddEntity(pElement);
    EXPECT_NE(m_pUndo->CommitOperation(3, true), 0u); // reported; commits everything
    EXPECT_EQ(m_pUndo->GetCurrentOperation(), nullptr);
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 1);
}

TEST_F(UndoManagerTest, OpenCloseRecordsAreReplayedInverted)
{
    m_pUndo->StartOperation(20001);
    m_pUndo->GetCurrentOperation()->RecordOpenComponent(m_pModel, nullptr);
    m_pUndo->CommitOperation(3, true);
    m_journal.Take();
    m_pUndo->Undo();
    // An opening is replayed backwards as a closing, so bOpened tells what happens now and not
    // what was recorded.
    EXPECT_EQ(m_journal.Take(), (Events{"begin 2", "closed", "end 2 3", "notification 2"}));
    m_pUndo->Redo();
    EXPECT_EQ(m_journal.Take(), (Events{"begin 3", "opened", "end 3 3", "notification 3"}));
}

TEST_F(UndoManagerTest, ModelResetAndDestructionReachTheListeners)
{
    m_pModel->Reset();
    EXPECT_EQ(m_journal.Take(), (Events{"model"}));
    // The root is asked for again, not taken from m_pRoot, so the check holds even if Reset puts a
    // new one in its place.
    EXPECT_EQ(m_pModel->GetRootComponent()->GetElementCount(), 0);
}

TEST_F(UndoManagerTest, TheLogNamesOperationsAndSerials)
{
    // Written before the manager is made, since its log is expected to be open right after
    // construction.
    WriteProfileBool(u"Undo", u"Logging", TRUE);
    CString path;
    std::string text;
    {
        CUndoManager manager(nullptr);
        ASSERT_TRUE(manager.IsLogOpen());
        path = manager.GetLogPath();
        manager.StartOperation(20001);
        UINT serial = CUndoOperation::GetId(manager.GetCurrentOperation());
        // Something must be recorded, or the commit with flags 3 would drop the operation as
        // empty.
        manager.GetCurrentOperation()->RecordOpenComponent(nullptr, nullptr);
        manager.CommitOperation(3, true);
        manager.NoteFileSaved();
        EXPECT_EQ(manager.CloseLog(), path);
        EXPECT_FALSE(manager.IsLogOpen());
        std::ifstream in(path.ToUTF8());
        std::stringstream content;
        content << in.rdbuf();
        text = content.str();
        CString name;
        name.LoadString(20001);
        // Start and commit share one line, with the name from string resource 20001 and the
        // operation's serial; the file save gets a line of its own.
        std::string expected = "Start(" + name.ToUTF8() + ")Commit(" + std::to_string(serial) + ")\nFile Save\n";
        EXPECT_EQ(text, expected);
    }
    // The 17 characters of "/tmp/KorvantaUndo" are the part that is checked; the rest of the path
    // is left open.
    EXPECT_EQ(path.Left(17), CString(u"/tmp/KorvantaUndo"));
    std::remove(path.ToUTF8().c_str());
}

} // namespace
