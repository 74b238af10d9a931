/*
 * Drives the undo manager through edits of a live model and checks entity state, stack sizes,
 * event order and log text. A typical test makes an old element while recording is suspended,
 * starts an operation, edits, commits, and then undoes or redoes. One fixture attaches a journal
 * that gathers listener events and notification codes in a single list, so their relative order
 * can be compared. The other redirects the temporary folder and the string table, builds a model
 * whose manager writes a log, and compares that log with the expected text. Both keep their base
 * fixture's model for the base tear-down.
 */
#include "model/undo/undomanager.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "foundation/notificationcenter.h"
#include "foundation/profile.h"
#include "model/components/component.h"
#include "model/entity/dbtalker.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entity.h"
#include "model/undo/undooperation.h"
#include "platform/base/bundle.h"
#include "platform/base/files.h"
#include "tests/support/model_helpers.h"

namespace
{

// Keeps the events of the listener list and the codes of "Undo Notification" in one journal.
class Journal : public CDBListener, public IObserver
{
public:
    // This registers for the notification alone. The listener side is attached to a particular
    // undo manager by the fixture, so the two are removed separately, and the destructor keeps the
    // centre from holding a pointer to a dead journal.
    Journal() { CNotificationCenter::GetInstance()->AddObserver("Undo Notification", this); }
    ~Journal() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    // In the expected lists below, kind 0 is a commit, 1 an abort, 2 an undo, 3 a redo and 4 a
    // commit dropped as empty. An operation that ends up dropped still begins as 0, because its
    // end is not known yet.
    void OnTransactionBegin(int kind, UINT) override { Add("begin " + std::to_string(kind)); }
    // The flags are written in decimal, so a commit with 0x100 | 3 reads "end 0 259".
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
    void OnNotify(const char*, void* data) override
    {
        // The notification passes its code as a pointer to int, so this cast has to match what the
        // manager posts.
        Add("notification " + std::to_string(*static_cast<int*>(data)));
    }

    void Add(const std::string& text) { events.push_back(text); }
    // Hands over the events and leaves the list empty, so each comparison covers just what
    // happened since the previous Take.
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
        // The base fixture comes first, because the manager and the root component are both asked
        // from the model it provides.
        ModelTest::SetUp();
        m_pUndo = m_pModel->GetUndoManager();
        m_pRoot = m_pModel->GetRootComponent();
        m_pUndo->AddListener(&m_journal);
    }
    void TearDown() override
    {
        // Detached before the base tear-down, while the model that owns this manager is still
        // there.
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
    // The id is kept because its sign tells the element's state: positive while it is in the
    // model, negated once it is erased.
    int id = pElement->GetId();
    // The result is the operation's serial number, and 0 is kept for a commit that stored nothing.
    UINT serial = m_pUndo->CommitOperation(3, true);
    EXPECT_NE(serial, 0u);
    EXPECT_EQ(m_pUndo->GetUndoOperationId(), serial);
    EXPECT_EQ(m_pUndo->GetUndoNameId(), 20001u);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 0", "created", "added", "end 0 3", "notification 0"}));

    m_pUndo->Undo();
    EXPECT_EQ(m_pRoot->GetElementCount(), 0);
    // The element is out of the model but not freed: the operation holds it, so the pointer can
    // still be read. Undo reports the steps backwards, turning created, added into removed,
    // erased.
    EXPECT_EQ(pElement->GetId(), -id);
    EXPECT_EQ(pElement->GetParent(), nullptr);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 2", "removed", "erased", "end 2 3", "notification 2"}));
    EXPECT_TRUE(m_pUndo->CanRedo());

    m_pUndo->Redo();
    EXPECT_EQ(m_pRoot->GetElementCount(), 1);
    // Redo puts the same object back, so the old pointer is good again and the id regains its
    // sign.
    EXPECT_EQ(pElement->GetId(), id);
    EXPECT_EQ(pElement->GetParent(), m_pRoot);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 3", "created", "added", "end 3 3", "notification 3"}));

    // Undone again, the element lives only in the operation on the redo stack; a new operation
    // empties that stack and so destroys it.
    m_pUndo->Undo();
    m_journal.Take();
    m_pUndo->StartOperation(20002);
    // The redo stack is emptied by the start itself, before anything is committed. From here on
    // pElement must not be read.
    EXPECT_FALSE(m_pUndo->CanRedo());
    m_pUndo->CommitOperation(3, true);
}

TEST_F(UndoManagerTest, EraseOfAnOldEntityIsUndone)
{
    CDrawingElement* pElement = nullptr;
    {
        // While this object lives nothing is recorded, so the element counts as old for the next
        // operation and leaves no events in the journal. The block ends the suspension before
        // StartOperation, which would otherwise return null.
        CUndoSuspend suspend(true);
        pElement = new CDrawingElement;
        m_pRoot->AddElement(pElement);
    }
    int id = pElement->GetId();
    m_pUndo->StartOperation(20001);
    m_pRoot->EraseEntity(pElement);
    // The id is negated at the erase itself, not at the commit.
    EXPECT_EQ(pElement->GetId(), -id);
    m_pUndo->CommitOperation(3, true);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 0", "removed", "erased", "end 0 3", "notification 0"}));

    m_pUndo->Undo();
    EXPECT_EQ(pElement->GetId(), id);
    EXPECT_EQ(m_pRoot->GetElementCount(), 1);
    // Undoing an erase reports the entity as created and then added, the reverse of removed and
    // erased.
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
    // Four setter calls make one record and one "changed" event. Undo goes back to the flags
    // before the first call, which are the two shadow flags a new element starts with. Redo brings
    // the final flags, soft and locked, without hidden, as that was set and cleared again in
    // between.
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
    // A second undo after the redo must give the first state again, so replaying does not wear out
    // the snapshot.
    m_pUndo->Undo();
    EXPECT_EQ(pElement->GetFlags(), kDECastsShadows | kDEReceivesShadows);
}

TEST_F(UndoManagerTest, EmptyOperationsAndTheCommitFlags)
{
    m_pUndo->StartOperation(20001);
    // Nothing was recorded, so the operation is dropped: serial 0, nothing on the stack, and kind
    // 4 in both the end event and the notification.
    EXPECT_EQ(m_pUndo->CommitOperation(3, true), 0u);
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 0);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 0", "end 4 3", "notification 4"}));

    m_pUndo->StartOperation(20001);
    // The first flag keeps the operation although it is empty, and the second suppresses the end
    // event. The notification is still posted, with code 0.
    EXPECT_NE(m_pUndo->CommitOperation(kUndoKeepEmpty | kUndoNoEndEvent, true), 0u);
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 1);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 0", "notification 0"}));

    // Creating and erasing the same entity leaves an empty operation.
    CUndoOperation* pOperation = m_pUndo->StartOperation(20001);
    auto* pElement = new CDrawingElement;
    m_pRoot->AddEntity(pElement);
    m_pRoot->EraseEntity(pElement);
    // The operation held the creation, so erasing the same entity cancels it instead of adding a
    // second record.
    EXPECT_TRUE(pOperation->IsEmpty());
    EXPECT_EQ(m_pUndo->CommitOperation(3, true), 0u);

    // Flag 0x100: no change events at commit.
    CDrawingElement* pOld = nullptr;
    {
        CUndoSuspend suspend(true);
        pOld = new CDrawingElement;
        m_pRoot->AddElement(pOld);
    }
    // Throws away what the empty operation above reported, so the next comparison starts clean.
    m_journal.Take();
    m_pUndo->StartOperation(20001);
    pOld->SetHidden(true);
    m_pUndo->CommitOperation(kUndoNoChangeEvents | 3, true);
    EXPECT_EQ(m_journal.Take(), (Events{"begin 0", "end 0 259", "notification 0"}));

    // Committing with nothing open.
    EXPECT_EQ(m_pUndo->CommitOperation(3, true), 0u);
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
    // Taking the element out and putting it back into the same component leaves no record, but the
    // root still counts as affected.
    EXPECT_TRUE(pOperation->IsEmpty());
    EXPECT_FALSE(m_pRoot->RemoveEntity(nullptr));
    CEntitySet affected;
    pOperation->GetAffectedComponents(affected);
    EXPECT_TRUE(affected.Contains(m_pRoot));
    // There is nothing to roll back, so the element stays where it was put back.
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
    // Both marks are set while the undo stack is empty, so they stand for depth 0.
    m_pUndo->MarkSaved();
    m_pUndo->NoteFileSaved();
    for (int i = 0; i < 3; ++i)
    {
        m_pUndo->StartOperation(20001);
        // The value goes true, false, true, so each pass is a real change and no commit is dropped
        // as empty.
        pElement->SetHidden(i % 2 == 0);
        m_pUndo->CommitOperation(3, true);
    }
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 2);
    // The third commit pushes the oldest operation off the stack of two, and both marks move from
    // 0 to -1. The saved state can no longer be reached by undoing, so the model counts as
    // modified.
    EXPECT_EQ(m_pUndo->GetFileSaveDepth(), -1);
    EXPECT_EQ(m_pUndo->GetSaveMark(), -1);
    EXPECT_TRUE(m_pUndo->IsModifiedSinceSave());

    // The mark now stands at depth 2. The next commit drops the oldest operation again and moves
    // the mark to 1, and one undo brings the stack down to that depth, so the model counts as
    // saved.
    m_pUndo->MarkSaved();
    m_pUndo->StartOperation(20001);
    pElement->SetSoft(true);
    m_pUndo->CommitOperation(3, true);
    EXPECT_TRUE(m_pUndo->IsModifiedSinceSave());
    m_pUndo->Undo();
    EXPECT_FALSE(m_pUndo->IsModifiedSinceSave());
    m_pUndo->ClearSaveMark();
    // Without a mark no depth matches, so the model counts as modified even in the state that was
    // saved.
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

    // One call undoes both operations, the later one first. Each gets its own begin and end
    // events, but observers are told once, after the pair.
    m_pUndo->Undo();
    EXPECT_FALSE(pElement->IsHiddenFlag());
    EXPECT_FALSE(pElement->IsSoft());
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 0);
    EXPECT_EQ(m_journal.Take(),
              (Events{"begin 2", "changed", "end 2 3", "begin 2", "changed", "end 2 3", "notification 2"}));
    // Redo follows the same link forwards and puts both operations back on the undo stack.
    m_pUndo->Redo();
    EXPECT_TRUE(pElement->IsHiddenFlag());
    EXPECT_TRUE(pElement->IsSoft());
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 2);

    // An append that records nothing takes the link back.
    m_pUndo->StartOperation(20003, false, true);
    // The link is set as soon as the append starts, on the operation at the top of the undo stack,
    // which here is 20002. The commit then has to take it back when it drops the empty follower.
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
    // The last committed operation has the same name, so it is taken up again instead of a new one
    // being started. The stack stays at one entry, and a single undo reverts both edits.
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
    // Removes the begin, created and added events, so the comparison below shows the rollback
    // alone.
    m_journal.Take();
    m_pUndo->AbortOperation(3, true);
    EXPECT_FALSE(pElement->IsHiddenFlag());
    // The added element is out again, and the one left is the old element, visible as before.
    EXPECT_EQ(m_pRoot->GetElementCount(), 1);
    EXPECT_EQ(m_journal.Take(), (Events{"changed", "removed", "erased", "end 1 3", "notification 1"}));
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 0);

    {
        CUndoSuspend suspend(true);
        // Both ways of starting return null while recording is suspended, so a caller cannot count
        // on getting an operation.
        EXPECT_EQ(m_pUndo->StartOperation(20001), nullptr);
        EXPECT_EQ(m_pUndo->OpenOperation(20001), nullptr);
    }
    // A stack depth of 0 has the same effect as suspending: no operation is started.
    m_pUndo->SetStackDepth(0);
    EXPECT_EQ(m_pUndo->StartOperation(20001), nullptr);
}

TEST_F(UndoManagerTest, NestedStartsCountAndTheFirstCommitClosesAll)
{
    CUndoOperation* pFirst = m_pUndo->StartOperation(20001);
    // Reported; counted.
    testing::internal::CaptureStderr();
    // The second start returns the operation already open and ignores the new name. The assertion
    // prints its message and lets the process go on, so standard error is captured to check that
    // text.
    EXPECT_EQ(m_pUndo->StartOperation(20002), pFirst);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    auto* pElement = new CDrawingElement;
    m_pRoot->AddEntity(pElement);
    // Reported; commits everything.
    testing::internal::CaptureStderr();
    // Two starts are outstanding, yet this one commit closes both levels: no operation stays
    // current, and one entry lands on the undo stack.
    EXPECT_NE(m_pUndo->CommitOperation(3, true), 0u);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(m_pUndo->GetCurrentOperation(), nullptr);
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 1);
}

TEST_F(UndoManagerTest, OpenCloseRecordsAreReplayedInverted)
{
    m_pUndo->StartOperation(20001);
    // An open or close record touches no entity but is enough to keep the operation from being
    // empty. Undo reports it as closed, redo as opened.
    m_pUndo->GetCurrentOperation()->RecordOpenComponent(m_pModel, nullptr);
    m_pUndo->CommitOperation(3, true);
    m_journal.Take();
    m_pUndo->Undo();
    EXPECT_EQ(m_journal.Take(), (Events{"begin 2", "closed", "end 2 3", "notification 2"}));
    m_pUndo->Redo();
    EXPECT_EQ(m_journal.Take(), (Events{"begin 3", "opened", "end 3 3", "notification 3"}));
}

TEST_F(UndoManagerTest, ModelResetAndDestructionReachTheListeners)
{
    m_pModel->Reset();
    EXPECT_EQ(m_journal.Take(), (Events{"model"}));
    // The root is asked from the model again instead of being taken from m_pRoot, which was read
    // before the reset.
    EXPECT_EQ(m_pModel->GetRootComponent()->GetElementCount(), 0);
}

TEST_F(UndoManagerTest, TheLogNamesOperationsAndSerials)
{
    // Set before the manager is built, as the log is already open once its constructor returns.
    WriteProfileBool(u"Undo", u"Logging", TRUE);
    CString path;
    std::string text;
    {
        CUndoManager manager(nullptr);
        ASSERT_TRUE(manager.IsLogOpen());
        path = manager.GetLogPath();
        manager.StartOperation(20001);
        // The serial is read while the operation is current, because the expected line is built
        // from it after the commit.
        UINT serial = CUndoOperation::GetId(manager.GetCurrentOperation());
        // Both arguments may be null here. The record is there to give the commit something to
        // store.
        manager.GetCurrentOperation()->RecordOpenComponent(nullptr, nullptr);
        manager.CommitOperation(3, true);
        manager.NoteFileSaved();
        // Read and removed while held: once closed, a test program running beside this one may take
        // the name and empty the file.
        std::ifstream in(path.ToUTF8());
        std::stringstream content;
        // The manager still holds the file at this point, so the test also shows that each entry
        // reaches the file without waiting for the log to be closed.
        content << in.rdbuf();
        text = content.str();
        std::remove(path.ToUTF8().c_str());
        // Closing still returns the path, although the name has just been removed from the folder.
        EXPECT_EQ(manager.CloseLog(), path);
        EXPECT_FALSE(manager.IsLogOpen());
        CString name;
        // The name comes from the same string table that the manager uses, so the expected text
        // does not depend on its wording. Start writes no line end; the commit finishes the line.
        name.LoadString(20001);
        std::string expected =
            "Start(" + name.ToUTF8() + ")Commit(" + std::to_string(serial) + ")\nFile Save\n";
        EXPECT_EQ(text, expected);
    }
    // In the user's private temporary folder, no longer straight in /tmp.
    // Other test programs running beside this one may hold the first names: any free index will do.
    const std::filesystem::path logPath(path.ToUTF8());
    EXPECT_EQ(logPath.parent_path(), platform::userTemporaryDirectory());
    // Searching backwards from position 0 can match only at the start, so this is a test for the
    // prefix.
    EXPECT_EQ(logPath.filename().string().rfind("KorvantaUndo", 0), 0u);
    EXPECT_EQ(logPath.extension(), ".log");
}

// A model whose undo manager logs, in a temporary folder and with operation names of the test's own
// string table (20001 Change, 20002 Move, 20003 Paint, 20008 Quiet).
class UndoLogTest : public ModelTest, public IObserver
{
public:
    void SetUp() override
    {
        // Must come first: m_prefsDir is set by the base fixture, whose own model is made before
        // logging is switched on. The logged model can therefore take the first log name.
        ModelTest::SetUp();
        const char* tmp = std::getenv("TMPDIR");
        // The value is copied because setenv below may change the text that getenv points to. The
        // separate flag tells an unset variable from an empty one, so TearDown can unset it again.
        m_savedTmp = tmp != nullptr ? tmp : "";
        m_bHadTmp = tmp != nullptr;
        setenv("TMPDIR", (m_prefsDir / "tmp").c_str(), 1);
        std::filesystem::create_directories(m_prefsDir / "tmp");
        m_savedResources = platform::Bundle::main().resourcePath();
        // Operation names in the log come from the string table, so a table of the test's own lets
        // the expected logs be written out as plain text.
        platform::Bundle::main().setResourcePath(std::filesystem::path(KV_TEST_DATA) / "model" /
                                                 "undo_strings");
        WriteProfileBool(u"Undo", u"Logging", TRUE);
        CNotificationCenter::GetInstance()->AddObserver("Undo Notification", this);
    }
    void TearDown() override
    {
        CNotificationCenter::GetInstance()->RemoveObserver(this);
        // Ends the logged model while the redirected folder and string table are still in place,
        // and does nothing if the test has already ended it. It also makes the base fixture's
        // model active again, which the base tear-down should find.
        EndModel();
        platform::Bundle::main().setResourcePath(m_savedResources);
        if (m_bHadTmp)
            setenv("TMPDIR", m_savedTmp.c_str(), 1);
        else
            unsetenv("TMPDIR");
        ModelTest::TearDown();
    }
    void OnNotify(const char*, void* data) override { m_codes.push_back(*static_cast<int*>(data)); }

    // A fresh logging model, active, with one element made outside undo.
    void BeginModel()
    {
        m_pLogged = new CKorvantaModel;
        // Made active so that the edits in the cases are recorded by this model's manager and not
        // by that of the fixture's first model.
        CKorvantaModel::SetActiveModel(m_pLogged);
        m_pUndo = m_pLogged->GetUndoManager();
        CUndoSuspend suspend(true);
        m_pElement = new CDrawingElement;
        m_pLogged->GetRootComponent()->AddElement(m_pElement);
        // Codes and base serial start over, so each case sees its own notifications and numbers
        // its operations from #0.
        m_codes.clear();
        m_base = 0;
    }
    void EndModel()
    {
        if (m_pLogged == nullptr)
            return;
        // The active model is switched back before the delete, so it never points to a freed
        // model. After this call m_pUndo and m_pElement must not be used until BeginModel sets
        // them again.
        CKorvantaModel::SetActiveModel(m_pModel);
        delete m_pLogged;
        m_pLogged = nullptr;
    }
    std::string Log() const
    {
        // Reads through a stream of its own while the manager still holds the file, and needs a
        // live manager for the path.
        std::ifstream in(m_pUndo->GetLogPath().ToUTF8());
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    // The serial of the first operation a case made is #0 in its expected log, the next #1, and so on.
    void NoteSerial(CUndoOperation* pOperation)
    {
        // Only the first operation sets the base. Zero means none has been seen, and a null
        // operation, as returned when recording is off, is passed over.
        if (m_base == 0 && pOperation != nullptr)
            m_base = pOperation->GetId();
    }
    CUndoOperation* Start(UINT name, bool bLink = false, bool bAppend = false)
    {
        CUndoOperation* pOperation = m_pUndo->StartOperation(name, bLink, bAppend);
        NoteSerial(pOperation);
        return pOperation;
    }
    CUndoOperation* Open(UINT name)
    {
        CUndoOperation* pOperation = m_pUndo->OpenOperation(name);
        NoteSerial(pOperation);
        return pOperation;
    }
    // Flips the flag, so one call is a real change whatever the state was, and two calls in a row
    // restore it.
    void Toggle() { m_pElement->SetHidden(!m_pElement->IsHiddenFlag()); }
    std::string Expand(std::string text) const
    {
        // With a base of 40, "Commit(#0)" becomes "Commit(40)" and "#2" becomes 42. Marks have one
        // digit: "#12" would be read as "#1" followed by a 2. The inner loop ends because the
        // number put in contains no mark.
        for (int k = 9; k >= 0; --k)
        {
            const std::string mark = "#" + std::to_string(k);
            for (size_t at; (at = text.find(mark)) != std::string::npos;)
                text.replace(at, mark.size(), std::to_string(m_base + k));
        }
        return text;
    }

    CKorvantaModel* m_pLogged = nullptr;
    CUndoManager* m_pUndo = nullptr;
    CDrawingElement* m_pElement = nullptr;
    std::vector<int> m_codes;
    UINT m_base = 0;
    std::string m_savedTmp;
    bool m_bHadTmp = false;
    std::filesystem::path m_savedResources;
};

TEST_F(UndoLogTest, EdgeCasesOfTheManagerAndItsOperations)
{
    struct Case
    {
        const char* name;
        // The case gets the fixture as a parameter. The fixture's members are public because a
        // test class derived from it could not reach protected ones through a plain UndoLogTest
        // reference.
        std::function<void(UndoLogTest&)> run;
        const char* log;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"depth 2 drops the oldest and moves both save depths",
         [](UndoLogTest& t)
         {
             // The log shows the order of work: the third commit is written first, and then the
             // dropped operation #0 reports its destruction. Noting the file save writes a line,
             // marking the model saved writes none, and neither posts a code.
             t.m_pUndo->SetStackDepth(2);
             t.m_pUndo->MarkSaved();
             t.m_pUndo->NoteFileSaved();
             for (int i = 0; i < 3; ++i)
             {
                 t.Start(20001);
                 t.Toggle();
                 t.m_pUndo->CommitOperation(3, true);
             }
             EXPECT_EQ(t.m_pUndo->GetUndoStackSize(), 2);
             EXPECT_EQ(t.m_pUndo->GetFileSaveDepth(), -1);
             EXPECT_EQ(t.m_pUndo->GetSaveMark(), -1);
         },
         "File "
         "Save\nStart(Change)Commit(#0)\nStart(Change)Commit(#1)\nStart(Change)Commit(#2)\n~UndoOp(#0)\n",
         {0, 0, 0}},
        {"an empty commit is discarded with code 4",
         [](UndoLogTest& t)
         {
             t.Start(20001);
             // The log cannot tell a dropped commit from a stored one, since the line is written
             // with its serial either way. The returned 0 and the code 4 show the difference.
             EXPECT_EQ(t.m_pUndo->CommitOperation(3, true), 0u);
             EXPECT_EQ(t.m_pUndo->GetUndoStackSize(), 0);
         },
         "Start(Change)Commit(#0)\n",
         {4}},
        {"an empty commit with 0x400 is kept with code 0",
         [](UndoLogTest& t)
         {
             t.Start(20001);
             // The returned serial equals the one noted at the start, so a kept empty operation
             // keeps its number.
             EXPECT_EQ(t.m_pUndo->CommitOperation(kUndoKeepEmpty | 3, true), t.m_base);
             EXPECT_EQ(t.m_pUndo->GetUndoStackSize(), 1);
         },
         "Start(Change)Commit(#0)\n",
         {0}},
        {"an append links the operation before until it commits empty",
         [](UndoLogTest& t)
         {
             t.Start(20001);
             t.Toggle();
             t.m_pUndo->CommitOperation(3, true);
             // The dropped append still uses up a serial: its log line carries #1, although
             // nothing of it stays on the stack.
             t.Start(20002, false, true);
             EXPECT_TRUE(t.m_pUndo->GetUndoOperation()->IsLinkedToNext());
             t.m_pUndo->CommitOperation(3, true);
             EXPECT_FALSE(t.m_pUndo->GetUndoOperation()->IsLinkedToNext());
         },
         "Start(Change)Commit(#0)\nStart(Move)Commit(#1)\n",
         {0, 4}},
        {"a linked pair undoes and redoes as one step",
         [](UndoLogTest& t)
         {
             t.Start(20001);
             t.Toggle();
             t.m_pUndo->CommitOperation(3, true);
             t.Start(20002, false, true);
             t.m_pElement->SetSoft(true);
             t.m_pUndo->CommitOperation(3, true);
             // The log has a line for each operation, Move before Change on undo and the reverse
             // on redo, while the codes hold a single 2 and a single 3.
             t.m_pUndo->Undo();
             EXPECT_FALSE(t.m_pElement->IsHiddenFlag());
             EXPECT_FALSE(t.m_pElement->IsSoft());
             t.m_pUndo->Redo();
             EXPECT_TRUE(t.m_pElement->IsHiddenFlag());
             EXPECT_TRUE(t.m_pElement->IsSoft());
         },
         "Start(Change)Commit(#0)\nStart(Move)Commit(#1)\nUndo(Move)\nUndo(Change)\nRedo(Change)\nRedo(Move)"
         "\n",
         {0, 0, 2, 3}},
        {"OpenOperation resumes the last operation of its name",
         [](UndoLogTest& t)
         {
             t.Open(20002);
             t.Toggle();
             t.m_pUndo->CommitOperation(3, true);
             // The resumed operation keeps its serial, so both lines end in #0. Each commit still
             // posts a code of its own.
             t.Open(20002);
             t.m_pElement->SetSoft(true);
             t.m_pUndo->CommitOperation(3, true);
             EXPECT_EQ(t.m_pUndo->GetUndoStackSize(), 1);
             t.m_pUndo->Undo();
             EXPECT_FALSE(t.m_pElement->IsHiddenFlag());
             EXPECT_FALSE(t.m_pElement->IsSoft());
         },
         "Open(Move)Commit(#0)\nOpen(Move)Commit(#0)\nUndo(Move)\n",
         {0, 0, 2}},
        {"an entity created and erased in one operation leaves it empty",
         [](UndoLogTest& t)
         {
             CUndoOperation* pOperation = t.Start(20003);
             auto* pElement = new CDrawingElement;
             t.m_pLogged->GetRootComponent()->AddEntity(pElement);
             t.m_pLogged->GetRootComponent()->EraseEntity(pElement);
             // The operation still knows the entity as deleted, although it has no record left to
             // replay and counts as empty.
             EXPECT_TRUE(pOperation->IsDeleted(pElement));
             EXPECT_TRUE(pOperation->IsEmpty());
             EXPECT_EQ(t.m_pUndo->CommitOperation(3, true), 0u);
         },
         "Start(Paint)Commit(#0)\n",
         {4}},
        {"two changes of one entity make one record with the first snapshot",
         [](UndoLogTest& t)
         {
             t.Start(20001);
             t.Toggle();
             t.m_pElement->SetSoft(true);
             // The second toggle brings the hidden flag back to where it began. What is left for
             // redo is the soft flag alone.
             t.Toggle();
             t.m_pUndo->CommitOperation(3, true);
             t.m_pUndo->Undo();
             EXPECT_FALSE(t.m_pElement->IsHiddenFlag());
             EXPECT_FALSE(t.m_pElement->IsSoft());
             t.m_pUndo->Redo();
             EXPECT_TRUE(t.m_pElement->IsSoft());
         },
         "Start(Change)Commit(#0)\nUndo(Change)\nRedo(Change)\n",
         {0, 2, 3}},
        {"MarkSaved, a commit and its undo leave the model saved",
         [](UndoLogTest& t)
         {
             // The mark is at depth 0, the commit takes the stack to 1, and the undo returns it to
             // the marked depth.
             t.m_pUndo->MarkSaved();
             t.Start(20001);
             t.Toggle();
             t.m_pUndo->CommitOperation(3, true);
             EXPECT_TRUE(t.m_pUndo->IsModifiedSinceSave());
             t.m_pUndo->Undo();
             EXPECT_FALSE(t.m_pUndo->IsModifiedSinceSave());
         },
         "Start(Change)Commit(#0)\nUndo(Change)\n",
         {0, 2}},
        {"an abort rolls back",
         [](UndoLogTest& t)
         {
             t.Start(20001);
             t.Toggle();
             // An abort ends the line with "Abort" and no serial, and posts code 1.
             t.m_pUndo->AbortOperation(3, true);
             EXPECT_FALSE(t.m_pElement->IsHiddenFlag());
         },
         "Start(Change)Abort\n",
         {1}},
        {"operation 20008 is not logged when opened or committed",
         [](UndoLogTest& t)
         {
             // Opening this operation and both of its commits write nothing. Starting it does
             // write, so the log is one unfinished entry without a line end. Observers still get a
             // code for each commit.
             t.Open(20008);
             t.Toggle();
             t.m_pUndo->CommitOperation(3, true);
             t.Start(20008);
             t.Toggle();
             t.m_pUndo->CommitOperation(3, true);
         },
         "Start(Quiet)",
         {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BeginModel();
        // A case without an open log could not be compared, so the test stops here.
        ASSERT_TRUE(m_pUndo->IsLogOpen());
        c.run(*this);
        // The log and the codes are compared before EndModel, because Log asks the living manager
        // for its path.
        EXPECT_EQ(Log(), Expand(c.log));
        EXPECT_EQ(m_codes, c.codes);
        EndModel();
    }
}

TEST_F(UndoLogTest, TheLogLivesInThePrivateFolderOfTheTestsChoice)
{
    BeginModel();
    const std::filesystem::path folder = platform::userTemporaryDirectory();
    // The private folder is made inside the directory that TMPDIR names, which ties the log to the
    // folder chosen in SetUp.
    EXPECT_EQ(folder.parent_path(), m_prefsDir / "tmp");
    EXPECT_EQ(m_pUndo->GetLogPath(), CString((folder / "KorvantaUndo0.log").c_str()));
    // A second model's manager finds the first log held and takes the next name.
    CKorvantaModel second;
    EXPECT_EQ(second.GetUndoManager()->GetLogPath(), CString((folder / "KorvantaUndo1.log").c_str()));
    // The logged model is made active again after the second one has been built, before EndModel
    // hands over to the fixture's model.
    CKorvantaModel::SetActiveModel(m_pLogged);
    EndModel();
    // A link planted under the first name is not followed; its target keeps its text.
    const std::filesystem::path victim = m_prefsDir / "victim.txt";
    std::ofstream(victim) << "keep";
    // The old log must go first, as a link cannot be created under a name that exists.
    std::filesystem::remove(folder / "KorvantaUndo0.log");
    std::filesystem::create_symlink(victim, folder / "KorvantaUndo0.log");
    {
        CUndoManager manager(nullptr);
        // Index 0 is now a link, and index 1 is still held by the second model, which lives to the
        // end of the test. The first name left is 2.
        EXPECT_EQ(manager.GetLogPath(), CString((folder / "KorvantaUndo2.log").c_str()));
    }
    std::ifstream in(victim);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
    // Without a private folder there is no log.
    setenv("TMPDIR", (m_prefsDir / "missing" / "deeper").c_str(), 1);
    // TMPDIR names a folder that does not exist. The manager must still be constructed, just
    // without a log. TearDown restores the variable.
    CUndoManager unlogged(nullptr);
    EXPECT_FALSE(unlogged.IsLogOpen());
}

// A start takes away the logs runs of this user left when they ended, and only those: a log a live
// manager holds stays, and so does anything of a log's name that no log of ours can be (a link, a
// folder, another user's file) or a name the logs are never given.
TEST_F(UndoLogTest, LogsOfEndedRunsGoAtTheNextStartAndNothingElse)
{
    // No folder yet: nothing to take away, and none is made.
    EXPECT_EQ(CUndoManager::RemoveLogsOfEndedRuns(), 0);
    EXPECT_TRUE(std::filesystem::is_empty(m_prefsDir / "tmp"));
    // Asking for the folder creates it, so this must come after the check that the clean-up made
    // none.
    const std::filesystem::path folder = platform::userTemporaryDirectory();
    // The model is started before the other files are made, while index 0 is still free for its
    // log.
    BeginModel(); // holds KorvantaUndo0.log
    ASSERT_EQ(m_pUndo->GetLogPath(), CString((folder / "KorvantaUndo0.log").c_str()));
    const std::filesystem::path victim = m_prefsDir / "victim.txt";
    std::ofstream(victim) << "keep";
    // Only root can give a file to another user, so the outcome expected for one of the rows below
    // depends on who runs the test.
    const bool bRoot = ::geteuid() == 0;
    const struct
    {
        const char* name;
        std::function<void(const std::filesystem::path&)> make; // null: the live manager's log
        bool bRemoved;
    } rows[] = {
        {"KorvantaUndo0.log", nullptr, false},
        {"KorvantaUndo1.log", [](const std::filesystem::path& p) { std::ofstream(p) << "Start(Move)"; },
         true},
        {"KorvantaUndo19.log", [](const std::filesystem::path& p) { std::ofstream empty(p); }, true},
        {"KorvantaUndo2.log",
         [&victim](const std::filesystem::path& p) { std::filesystem::create_symlink(victim, p); }, false},
        {"KorvantaUndo3.log",
         [](const std::filesystem::path& p)
         {
             // The folder has a file inside, so its contents would be lost too if the clean-up
             // took it for a log.
             std::filesystem::create_directories(p);
             std::ofstream(p / "notes.txt") << "notes";
         },
         false},
        {"KorvantaUndo4.log",
         [bRoot](const std::filesystem::path& p)
         {
             // For an ordinary user the file stays their own and is removed like any other ended
             // log. Run as root, it is handed to another id and must stay.
             std::ofstream(p) << "another user's";
             if (bRoot)
             {
                 EXPECT_EQ(::chown(p.c_str(), 4242, 4242), 0);
             }
         },
         !bRoot},
        {"KorvantaUndo20.log", [](const std::filesystem::path& p) { std::ofstream(p) << "x"; }, false},
        {"KorvantaUndo1.log.txt", [](const std::filesystem::path& p) { std::ofstream(p) << "x"; }, false},
    };
    // The first row has no maker, because the live manager has already created its file.
    for (const auto& row : rows)
        if (row.make)
            row.make(folder / row.name);
    // An ordinary user loses indexes 1, 4 and 19; as root, 4 stays and the count is 2. Index 19 is
    // still a log name, while 20 is beyond the range.
    EXPECT_EQ(CUndoManager::RemoveLogsOfEndedRuns(), bRoot ? 2 : 3);
    // symlink_status looks at the link itself, so the row passes or fails by the entry in the
    // folder and not by the file it points to.
    for (const auto& row : rows)
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(folder / row.name)), !row.bRemoved)
            << row.name;
    std::ifstream in(victim);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
    // The live log goes once its run has ended.
    EndModel();
    // One file is left to remove: the earlier call has already taken the other ended logs, and
    // what it spared is spared again.
    EXPECT_EQ(CUndoManager::RemoveLogsOfEndedRuns(), 1);
    EXPECT_FALSE(std::filesystem::exists(folder / "KorvantaUndo0.log"));
}

TEST_F(UndoLogTest, StartAndCommitOfOperationTwelveShareOneLine)
{
    // Serial numbers count every operation of the process, so the operation numbered 12 is made in a
    // process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs this test from its start, with a folder of its own: it logs into the
    // parent's folder, which it finds already named.
    setenv("KV_UNDO_LOG_TEST_TMPDIR", (m_prefsDir / "tmp").c_str(), 0);
    // A threadsafe death test starts the program again, so the child counts serials from the
    // beginning. It builds throwaway operations until the next serial is 12: if the first probe
    // gets 3, it makes 4 to 11. It exits with 0 only when the commit returns 12 and the log holds
    // that single line. The folder variable is set without overwriting, so the child keeps the
    // parent's value. Leaving through _exit runs no destructors, hence the removal of its own
    // folder by hand.
    EXPECT_EXIT(
        {
            setenv("TMPDIR", std::getenv("KV_UNDO_LOG_TEST_TMPDIR"), 1);
            BeginModel();
            for (UINT next = CUndoOperation(0, nullptr, false).GetId() + 1; next < 12; ++next)
                CUndoOperation(0, nullptr, false);
            Start(20002);
            Toggle();
            const bool bLine = m_pUndo->CommitOperation(3, true) == 12 && Log() == "Start(Move)Commit(12)\n";
            std::error_code ignored;
            std::filesystem::remove_all(m_prefsDir, ignored); // the child skips its tear-down
            _exit(bLine ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The variable was needed by the child alone and must not reach later tests.
    unsetenv("KV_UNDO_LOG_TEST_TMPDIR");
    // The child's log stays in the folder this test chose.
    std::ifstream in(platform::userTemporaryDirectory() / "KorvantaUndo0.log");
    std::string line;
    // Reading the file again in the parent shows that the entry outlives a process that ended
    // without closing its log.
    std::getline(in, line);
    EXPECT_EQ(line, "Start(Move)Commit(12)");
}

// Listener events of a commit and of its replays follow the entities' ids, not their addresses.
TEST_F(UndoManagerTest, ChangeEventsFollowEntityIds)
{
    struct IdJournal : CDBListener
    {
        // Ids are noted in the order the events arrive, which is what the test compares.
        void OnEntityChanged(CEntity* pEntity) override { ids.push_back(pEntity->GetId()); }
        std::vector<int> ids;
    } journal;
    std::vector<CDrawingElement*> elements;
    {
        CUndoSuspend suspend(true);
        for (int i = 0; i < 24; ++i)
        {
            elements.push_back(new CDrawingElement);
            m_pRoot->AddElement(elements.back());
        }
    }
    m_pUndo->AddListener(&journal);
    m_pUndo->StartOperation(20001);
    // Steps of 7 through 24 elements share no common factor, so each element is hidden exactly
    // once, in the scattered order 0, 7, 14, 21, 4 and so on. Events sent in editing order would
    // fail the check below.
    for (size_t i = 0; i < elements.size(); ++i)
        elements[(i * 7) % elements.size()]->SetHidden(true);
    m_pUndo->CommitOperation(3, true);
    std::vector<int> sorted = journal.ids;
    std::sort(sorted.begin(), sorted.end());
    // Checks that no element is missing or reported twice; the sorted comparison alone would not
    // notice a lost event.
    EXPECT_EQ(journal.ids.size(), elements.size());
    EXPECT_EQ(journal.ids, sorted);
    journal.ids.clear();
    // Undo reports the changes in the same ascending order, not in reverse.
    m_pUndo->Undo();
    EXPECT_EQ(journal.ids, sorted);
    // The journal is a local object, so it has to be detached before it goes out of scope.
    m_pUndo->RemoveListener(&journal);
}

// Operations on both stacks own entities (erased ones on the undo stack, created ones on the redo
// stack); dropping the model frees them all exactly once.
TEST_F(UndoManagerTest, BothStacksFreeWhatTheyHold)
{
    CDrawingElement* pOld = nullptr;
    {
        CUndoSuspend suspend(true);
        pOld = new CDrawingElement;
        m_pRoot->AddElement(pOld);
    }
    m_pUndo->StartOperation(20001);
    m_pRoot->EraseEntity(pOld);
    m_pUndo->CommitOperation(3, true);
    m_pUndo->StartOperation(20002);
    m_pRoot->AddEntity(new CDrawingElement);
    m_pRoot->AddEntity(new CDrawingElement);
    m_pUndo->CommitOperation(3, true);
    m_pUndo->StartOperation(20003);
    // The old element has been erased, so index 0 is one of the two new ones.
    m_pRoot->GetElements()[0]->SetHidden(true);
    m_pUndo->CommitOperation(3, true);
    // The first undo takes back the change and the second the two additions. The undo stack then
    // holds the erase with the old element, and the redo stack holds the additions with both new
    // elements, so the root is empty.
    m_pUndo->Undo();
    m_pUndo->Undo();
    EXPECT_EQ(m_pUndo->GetUndoStackSize(), 1);
    EXPECT_EQ(m_pUndo->GetRedoStackSize(), 2);
    EXPECT_EQ(m_pRoot->GetElementCount(), 0);
    // The journal is detached and the active model cleared before the delete, so neither still
    // refers to the model while it is destroyed.
    m_pUndo->RemoveListener(&m_journal);
    CKorvantaModel::SetActiveModel(nullptr);
    delete m_pModel; // AddressSanitizer reports any entity freed twice or never
    // The fixture's tear-down expects a live model and a manager with the journal attached, so a
    // new model takes the deleted one's place and both are connected again.
    m_pModel = new CKorvantaModel;
    CKorvantaModel::SetActiveModel(m_pModel);
    m_pUndo = m_pModel->GetUndoManager();
    m_pUndo->AddListener(&m_journal);
}

} // namespace
