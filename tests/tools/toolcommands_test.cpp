#include "tools/toolclasses.h"
#include "tools/toolcommands.h"

#include <gtest/gtest.h>

#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/base/clock.h"
#include "tests/support/boxscene.h"
#include "tools/camera/cameratools.h"
#include "tools/northtool.h"
#include "view/commands/command.h"
#include "view/document/shellservices.h"
#include "view/toolmanager.h"

namespace
{

TEST(ToolCommands, TheDollyCommandPushesANewDollyOnTheCurrentDocument)
{
    // Registered as the program starts; registering again keeps the one there.
    RegisterToolCommands();
    CCommand* pCommand = AddRefCommandById(10523);
    ASSERT_NE(pCommand, nullptr);
    RegisterToolCommands();
    CCommand* pAgain = AddRefCommandById(10523);
    EXPECT_EQ(pAgain, pCommand);
    pAgain->Release();

    // Without a document nothing happens.
    CToolManager::SetCurrent(nullptr);
    pCommand->Invoke();

    GetShellState().Reset();
    CToolManager manager;
    CToolManager::SetCurrent(&manager);
    pCommand->Invoke();
    EXPECT_NE(dynamic_cast<CCameraDollyTool*>(manager.GetActiveTool()), nullptr);
    EXPECT_EQ(manager.GetActiveToolId(), 10523u);
    // A second one replaces the first, a camera tool of the same family.
    pCommand->Invoke();
    EXPECT_EQ(manager.GetStackDepth(), 1);
    pCommand->Release();
    manager.Clear();
    CToolManager::SetCurrent(nullptr);
}

TEST(ToolCommands, TwoPointPerspectiveOfTheViewMakesTheDollyActive)
{
    RegisterToolClasses();
    CUndoSuspend suspend(true);
    platform::VirtualClockScope clock;
    kvtest::BoxScene scene;
    KV_REQUIRE_BOX_SCENE(scene);
    GetShellState().Reset();
    CToolManager manager;
    CToolManager::SetCurrent(&manager);
    manager.PushTool(new CCameraOrbitTool(false), 10508, false);

    EXPECT_TRUE(scene.view.SetTwoPointPerspective());
    EXPECT_TRUE(scene.view.IsTwoPointPerspective());
    EXPECT_NE(dynamic_cast<CCameraDollyTool*>(manager.GetActiveTool()), nullptr);
    EXPECT_EQ(manager.GetStackDepth(), 1);

    manager.Clear();
    CToolManager::SetCurrent(nullptr);
}

TEST(ToolCommands, TheNorthCommandPushesTheNorthToolOverTheActiveTool)
{
    // An automatic id that no row of the built-in table holds, the same on every ask.
    const int id = GetNorthToolCommandId();
    EXPECT_GE(id, 50000);
    EXPECT_EQ(GetNorthToolCommandId(), id);
    EXPECT_EQ(CBuiltinCommand::GetOrCreate(static_cast<UINT>(id), true), nullptr);

    // Without a document nothing happens.
    CToolManager::SetCurrent(nullptr);
    InvokeCommandById(id);

    CUndoSuspend suspend(true);
    platform::VirtualClockScope clock;
    kvtest::BoxScene scene;
    KV_REQUIRE_BOX_SCENE(scene);
    CKorvantaModel* pPrevious = CKorvantaModel::SetActiveModel(scene.m_pModel);
    GetShellState().Reset();
    CToolManager manager;
    CToolManager::SetCurrent(&manager);
    manager.PushTool(new CCameraOrbitTool(false), 10508, false);
    InvokeCommandById(id);
    EXPECT_NE(dynamic_cast<CNorthTool*>(manager.GetActiveTool()), nullptr);
    EXPECT_EQ(manager.GetActiveToolId(), static_cast<UINT>(id));
    // On top of the orbit, which comes back when the north tool is done.
    EXPECT_EQ(manager.GetStackDepth(), 2);
    manager.PopTool();
    EXPECT_NE(dynamic_cast<CCameraOrbitTool*>(manager.GetActiveTool()), nullptr);

    manager.Clear();
    CToolManager::SetCurrent(nullptr);
    CKorvantaModel::SetActiveModel(pPrevious);

    // A reference given back once too often loses the command; asking again registers a new one.
    ReleaseCommandById(id, false);
    EXPECT_EQ(AddRefCommandById(id), nullptr);
    CCommand* pAgain = AddRefCommandById(GetNorthToolCommandId());
    ASSERT_NE(pAgain, nullptr);
    pAgain->Release();
}

} // namespace
