/*
 * Checks how CToolManager runs its stack of tools: the calls made on a push, pop or replacement,
 * the mouse events let through, and the moment a removed tool is deleted. Probe tools answer from
 * public fields and write their calls to the fixture's journal, so a test can compare the exact
 * order with a list; a second log collects the notifications posted meanwhile. The current tool
 * manager and the active undo manager are global, so a test that sets one has to see it cleared or
 * restored before its local objects go.
 */
#include "view/toolmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/notificationcenter.h"
#include "foundation/profile.h"
#include "model/undo/undomanager.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/support/undolog_helpers.h"
#include "view/document/shellservices.h"
#include "view/tool.h"

// Outside the anonymous namespace, so that its run-time name is the plain class name.
// A tool that writes every call it gets into a shared journal and answers as told.
class CProbeTool : public CTool
{
public:
    // The journal is held by reference and written to even from the destructor, so it must outlive
    // the tool.
    CProbeTool(std::vector<std::string>& journal, std::string name)
        : m_journal(journal), m_name(std::move(name))
    {
    }
    ~CProbeTool() override
    {
        Note("deleted");
        // The flag is usually a local variable of the test, so the tool has to be deleted before
        // that test returns.
        if (m_pDeleted != nullptr)
            *m_pDeleted = true;
    }

    void OnLButtonDown(UINT flags, int x, int y, ISketchView*) override
    {
        Note("down " + std::to_string(flags));
        // Runs while the manager is still dispatching the press, which lets a test change the
        // stack from inside the tool's own handler.
        if (m_onDown)
            m_onDown();
    }
    void OnLButtonUp(UINT flags, int, int, ISketchView*) override { Note("up " + std::to_string(flags)); }
    void OnMouseMove(UINT flags, int, int, ISketchView*) override { Note("move " + std::to_string(flags)); }
    // These overrides do not call the base class, so a probe records the event and does none of
    // the work CTool would do for it.
    void OnActivate() override { Note("activate"); }
    void OnDeactivate() override { Note("deactivate"); }
    void OnSuspend() override { Note("suspend"); }
    void OnResume() override { Note("resume"); }
    bool CanSuspend(CTool*, UINT, bool) override
    {
        Note("can-suspend");
        return m_bCanSuspend;
    }
    bool CanBeSuspended() override
    {
        Note("can-be-suspended");
        return m_bCanBeSuspended;
    }
    // Family 0 means none and matches nothing, not even another 0: 1 and 1 are the same family, 1
    // and 2 or 0 and 0 are not. Neither this question nor ShouldPopOnCancel leaves a line in the
    // journal.
    bool IsSameToolFamily(CTool* pOther) override { return m_family != 0 && m_family == Family(pOther); }
    bool ShouldPopOnCancel() override { return m_bPopOnCancel; }
    void OnCancel(int reason) override { Note("cancel " + std::to_string(reason)); }
    void OnEntityEvent(int kind, CEntity*) override { Note("entity " + std::to_string(kind)); }

    static int Family(CTool* pTool)
    {
        // The cast gives null for a null pointer as well as for a tool of another class, and both
        // count as family 0.
        auto* pProbe = dynamic_cast<CProbeTool*>(pTool);
        return pProbe != nullptr ? pProbe->m_family : 0;
    }

    bool m_bCanSuspend = true;
    bool m_bCanBeSuspended = true;
    bool m_bPopOnCancel = false;
    int m_family = 0;
    bool* m_pDeleted = nullptr;
    std::function<void()> m_onDown;

private:
    void Note(const std::string& what) { m_journal.push_back(m_name + ": " + what); }

    std::vector<std::string>& m_journal;
    std::string m_name;
};

namespace
{

// Every "Tool Notification": its kind and the tool it carried.
class ToolNotificationLog : public IObserver
{
public:
    // Registration lasts as long as the object, so where a test declares the log decides which
    // notifications it sees.
    ToolNotificationLog() { CNotificationCenter::GetInstance()->AddObserver("Tool Notification", this); }
    ~ToolNotificationLog() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char*, void* data) override
    {
        const auto* pRecord = static_cast<const ToolNotification*>(data);
        kinds.push_back(pRecord->m_kind);
        tools.push_back(pRecord->m_pTool);
    }
    // Filled in step with the list of tools: the same index in both belongs to one notification.
    std::vector<int> kinds;
    std::vector<CTool*> tools;
};

// Members are destroyed in reverse order, so the manager goes first, while the journal, edit
// string and view its tools may use still exist.
class ToolManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetShellState().Reset();
        view.answers.pEditString = &editString;
    }
    // Returns a raw pointer that the manager takes over on PushTool; even a refused tool is
    // deleted by the manager, so a test must not delete it.
    CProbeTool* Probe(const std::string& name) { return new CProbeTool(journal, name); }

    std::vector<std::string> journal;
    CEditString editString;
    kvtest::RecordingView view;
    CToolManager manager;
};

} // namespace

TEST_F(ToolManagerTest, PushOntoAnEmptyStackAsksNothingAndSuspendsTheToolBelow)
{
    CProbeTool* pFirst = Probe("first");
    EXPECT_TRUE(manager.PushTool(pFirst, 10508, false));
    EXPECT_EQ(journal, (std::vector<std::string>{"first: activate"}));
    EXPECT_EQ(pFirst->GetId(), 10508u);
    EXPECT_EQ(pFirst->GetToolManager(), &manager);

    journal.clear();
    CProbeTool* pSecond = Probe("second");
    // The last argument permits a replacement, but both probes have family 0, so the second tool
    // goes on top of the first.
    EXPECT_TRUE(manager.PushTool(pSecond, 10509, true));
    EXPECT_EQ(journal,
              (std::vector<std::string>{"first: can-suspend", "first: suspend", "second: activate"}));
    EXPECT_EQ(manager.GetStackDepth(), 2);
    EXPECT_EQ(manager.GetActiveToolId(), 10509u);
    EXPECT_TRUE(manager.HasToolWithId(10508));

    journal.clear();
    EXPECT_TRUE(manager.PopTool());
    EXPECT_EQ(journal, (std::vector<std::string>{"second: deactivate", "first: resume"}));
    EXPECT_TRUE(manager.IsActiveTool(10508));
}

TEST_F(ToolManagerTest, SameFamilyReplacesOtherwiseTheStackGrows)
{
    struct Case
    {
        int familyBelow;
        int familyPushed;
        bool bReplace;
        int depth;
    };
    // A replacement needs both the flag and a shared family, so the first row alone ends with
    // depth 1.
    const Case cases[] = {{1, 1, true, 1}, {1, 1, false, 2}, {1, 2, true, 2}, {0, 0, true, 2}};
    for (const Case& c : cases)
    {
        CToolManager local;
        CProbeTool* pBelow = Probe("below");
        pBelow->m_family = c.familyBelow;
        CProbeTool* pPushed = Probe("pushed");
        pPushed->m_family = c.familyPushed;
        local.PushTool(pBelow, 1, false);
        EXPECT_TRUE(local.PushTool(pPushed, 2, c.bReplace));
        EXPECT_EQ(local.GetStackDepth(), c.depth)
            << c.familyBelow << " " << c.familyPushed << " " << c.bReplace;
        EXPECT_EQ(local.GetActiveTool(), pPushed);
    }
}

TEST_F(ToolManagerTest, APushRefusedWhileAnOperationIsOpenDeletesTheToolAtTheNextEvent)
{
    CUndoManager undo(nullptr);
    CUndoManager* pPrevious = g_pActiveUndoManager;
    // The local undo manager stands in for the global one and must be swapped out again before it
    // goes out of scope.
    g_pActiveUndoManager = &undo;
    manager.PushTool(Probe("base"), 1, false);
    // Created after the base tool is pushed, so that push is not recorded and the list must stay
    // empty when the next one is refused.
    ToolNotificationLog notes;
    undo.StartOperation(20001);

    bool bDeleted = false;
    CProbeTool* pRefused = Probe("refused");
    pRefused->m_pDeleted = &bDeleted;
    EXPECT_FALSE(manager.PushTool(pRefused, 2, false));
    // The refused tool is still alive when PushTool returns, so the caller's pointer does not
    // dangle at once; the mouse move further down is what gets it deleted.
    EXPECT_FALSE(bDeleted);
    EXPECT_EQ(manager.GetActiveToolId(), 1u);
    EXPECT_TRUE(notes.kinds.empty());

    // One that may start inside an operation is pushed.
    CProbeTool* pCamera = Probe("camera");
    // Answering false here is what lets the tool in while the operation is open; the refused probe
    // kept the default, true.
    pCamera->m_bCanBeSuspended = false;
    EXPECT_TRUE(manager.PushTool(pCamera, 3, false));

    manager.OnMouseMove(0, 1, 1, &view);
    EXPECT_TRUE(bDeleted);
    undo.AbortOperation(0, false);
    g_pActiveUndoManager = pPrevious;
}

TEST_F(ToolManagerTest, PopToToolAndReplaceTool)
{
    manager.PushTool(Probe("a"), 1, false);
    manager.PushTool(Probe("b"), 2, false);
    manager.PushTool(Probe("c"), 3, false);
    EXPECT_TRUE(manager.PopToTool(1));
    EXPECT_EQ(manager.GetStackDepth(), 1);
    EXPECT_TRUE(manager.IsActiveTool(1));

    CProbeTool* pReplacement = Probe("d");
    EXPECT_TRUE(manager.ReplaceTool(pReplacement, 0));
    // An id of 0 makes the replacement inherit the id of the tool it displaces, here 1.
    EXPECT_EQ(pReplacement->GetId(), 1u);
    EXPECT_EQ(manager.GetStackDepth(), 1);

    manager.PushTool(Probe("e"), 5, false);
    // False does not mean that nothing happened: the search for an unknown id pops both remaining
    // tools and leaves the stack empty. The calls below then show that an empty stack answers
    // false to pops and replacements alike.
    EXPECT_FALSE(manager.PopToTool(99));
    EXPECT_EQ(manager.GetStackDepth(), 0);
    EXPECT_EQ(manager.GetActiveTool(), nullptr);
    EXPECT_FALSE(manager.PopTool());
    EXPECT_FALSE(manager.PopToTool(1));
    EXPECT_FALSE(manager.ReplaceTool(Probe("f"), 7));
}

TEST_F(ToolManagerTest, ButtonFlagsAndPressesReachTheToolAsTheRulesSay)
{
    CProbeTool* pTool = Probe("t");
    manager.PushTool(pTool, 1, false);
    journal.clear();

    // A release without a press never reaches the tool; a move without a press loses the left button.
    manager.OnLButtonUp(0x2, 5, 5, &view);
    // The tool receives 131072, which is 0x20000 alone: 0x2 is taken out because no press came
    // before. After the press below, the same bit passes through.
    manager.OnMouseMove(0x2 | 0x20000, 6, 6, &view);
    manager.OnLButtonDown(0x2, 5, 5, &view);
    manager.OnMouseMove(0x2, 6, 6, &view);
    manager.OnLButtonUp(0x2, 6, 6, &view);
    // The first release ended the press, so this second one is dropped and the journal holds a
    // single "up 2".
    manager.OnLButtonUp(0x2, 6, 6, &view);
    // A Control-press on a tool without a context menu is a press.
    manager.OnLButtonDown(0x2 | 0x40000, 5, 5, &view);
    // The last entry is 0x40000 + 0x2 = 262144 + 2 = 262146, so the flags of the Control-press
    // arrive unchanged.
    EXPECT_EQ(journal, (std::vector<std::string>{"t: move 131072", "t: down 2", "t: move 2", "t: up 2",
                                                 "t: down 262146"}));
    // The probe's handlers store neither the view nor the flags, so both were set on the tool as
    // part of the dispatch.
    EXPECT_EQ(pTool->GetOwnView(), &view);
    EXPECT_EQ(pTool->GetFlags(), 0x40002u);

    // Without a view nothing is dispatched.
    journal.clear();
    manager.OnMouseMove(0, 1, 1, nullptr);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ToolManagerTest, CancelPopsOnlyForReasonZeroAndOnlyToolsThatAsk)
{
    struct Case
    {
        int reason;
        bool bAsks;
        int depth;
    };
    for (const Case& c : {Case{0, true, 1}, Case{1, true, 2}, Case{0, false, 2}})
    {
        CToolManager local;
        local.PushTool(Probe("base"), 1, false);
        CProbeTool* pTop = Probe("top");
        pTop->m_bPopOnCancel = c.bAsks;
        local.PushTool(pTop, 2, false);
        // Both tools are on the stack at this point, so depth 1 means the top one was popped and 2
        // that it stayed.
        local.CancelActiveTool(c.reason, &view);
        EXPECT_EQ(local.GetStackDepth(), c.depth) << c.reason << " " << c.bAsks;
    }
}

TEST_F(ToolManagerTest, NotificationsCarryTheirKindAndTheWholeToolPointer)
{
    // Guards against a field too narrow for a pointer, which would cut off the address on a 64-bit
    // build.
    static_assert(sizeof(ToolNotification::m_pTool) == sizeof(void*));
    ToolNotificationLog notes;
    CProbeTool* pTool = Probe("t");
    manager.PushTool(pTool, 1, false);
    CToolManager::SetCurrent(&manager);
    manager.NotifyToolStateChanged();
    manager.PopAllTools(true, &view);
    // One notification per call above, in order: 0 for the push, 1 for becoming current, 3 for the
    // state change and 2 for emptying the stack, which carries no tool.
    EXPECT_EQ(notes.kinds, (std::vector<int>{0, 1, 3, 2}));
    // The pointers are compared but never followed, as the tool has left the stack by now.
    EXPECT_EQ(notes.tools, (std::vector<CTool*>{pTool, pTool, pTool, nullptr}));
    CToolManager::SetCurrent(nullptr);
    EXPECT_EQ(notes.kinds.back(), 1);
    EXPECT_EQ(notes.tools.back(), nullptr);
}

TEST_F(ToolManagerTest, ADestroyedCurrentManagerLeavesNoCurrentOne)
{
    {
        // The inner block makes the destructor run before the checks; it has to clear the current
        // pointer, which would otherwise dangle.
        CToolManager local;
        CToolManager::SetCurrent(&local);
        EXPECT_EQ(CToolManager::GetCurrent(), &local);
    }
    EXPECT_EQ(CToolManager::GetCurrent(), nullptr);
    // The static forms accept a null manager and answer as if no tool were active.
    EXPECT_EQ(CToolManager::GetActiveToolId(nullptr), 0u);
    EXPECT_FALSE(CToolManager::IsActiveTool(nullptr, 10508));
}

TEST_F(ToolManagerTest, AToolThatLeavesTheStackInsideItsOwnEventIsDeletedLater)
{
    // The tool replaces itself and then pops the replacement: both leave while the first still runs.
    CProbeTool* pTool = Probe("self");
    bool bDeleted = false;
    pTool->m_pDeleted = &bDeleted;
    manager.PushTool(Probe("base"), 1, false);
    manager.PushTool(pTool, 2, false);
    // This function object is a member of the tool, so deleting the tool during the call would
    // destroy the captures while they are in use. The replacement takes the place of "self" and
    // the pop removes it again, which leaves "base", id 1, on top.
    pTool->m_onDown = [&]
    {
        manager.ReplaceTool(Probe("next"), 3);
        manager.PopTool();
        EXPECT_FALSE(bDeleted);
    };
    manager.OnLButtonDown(0x2, 1, 1, &view);
    EXPECT_FALSE(bDeleted);
    EXPECT_TRUE(manager.IsActiveTool(1));
    // The end of the press did not delete the tool; the next event to reach the manager does.
    manager.OnLButtonUp(0x2, 1, 1, &view);
    EXPECT_TRUE(bDeleted);
}

TEST_F(ToolManagerTest, ForwardedEventsReachEveryToolAndADeferredPopWaits)
{
    manager.PushTool(Probe("a"), 1, false);
    manager.PushTool(Probe("b"), 2, false);
    journal.clear();
    // Events go from the bottom of the stack to the top, suspended tools included, and a null
    // argument does not stop them.
    manager.OnEntityChanged(nullptr);
    manager.OnModelEvent(nullptr);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"a: entity 1", "b: entity 1", "a: entity 5", "b: entity 5"}));

    // With argument 0 the depth has dropped from 2 to 1 by the time the call returns, with no
    // event in between.
    manager.RequestPop(0);
    EXPECT_EQ(manager.GetStackDepth(), 1);
}

TEST_F(ToolManagerTest, TheUndoLogNamesEachNewActiveTool)
{
    // Written before the undo manager is constructed, since its log is expected to be open
    // straight afterwards.
    WriteProfileBool(u"Undo", u"Logging", TRUE);
    CUndoManager undo(nullptr);
    ASSERT_TRUE(undo.IsLogOpen());
    CUndoManager* pPrevious = g_pActiveUndoManager;
    g_pActiveUndoManager = &undo;
    manager.PushTool(Probe("t"), 1, false);
    g_pActiveUndoManager = pPrevious;
    const std::string text = TakeUndoLog(undo);
    // The log drops the leading C of the class name. A search is used because the log may hold
    // other lines as well.
    EXPECT_NE(text.find("Tool(ProbeTool)\n"), std::string::npos) << text;
}

// Only the current document's manager clears the status bar: a document closing after another took
// its window's place leaves the new window's prompt alone.
TEST_F(ToolManagerTest, OnlyTheCurrentManagerClearsTheStatusBar)
{
    CToolManager other;
    struct Case
    {
        // Names the row in a failure message through SCOPED_TRACE.
        const char* what;
        CToolManager* pCurrent;
        CToolManager* pClearing;
        bool bCleared;
    };
    const Case cases[] = {
        {"another manager is current", &manager, &other, false},
        {"it is current", &other, &other, true},
        {"none is current", nullptr, &other, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CToolManager::SetCurrent(c.pCurrent);
        // Set anew for each row, because an earlier row may have emptied the pane.
        SetStatusPaneText(0, CString(u"Drag to orbit."), true, nullptr);
        // No tool was ever pushed here, so the pane is cleared even when there is nothing to pop.
        c.pClearing->PopAllTools(false, nullptr);
        EXPECT_EQ(GetShellState().m_panes[0].IsEmpty(), c.bCleared);
    }
    // Repeated after the loop so that no row order can leave the local manager current.
    CToolManager::SetCurrent(nullptr);
}
