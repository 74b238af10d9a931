/*
 * Builds the context menu of the camera tools and uses it as a user would, by invoking the command
 * whose id each menu item carries as its tag. The commands act on the current tool manager and the
 * active view, both process-wide settings that the fixture makes and takes back. The tests compare
 * the menu's rows with the active tool, follow the tool stack as items are invoked, project the
 * model after a zoom to its extents, and stand in for the platform's menu presenter to see when
 * the menu appears.
 */
#include "tools/camera/cameracontextmenu.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/profile.h"
#include "model/root/activeview.h"
#include "model/scenes/viewdefinition.h"
#include "platform/menus/menu.h"
#include "tests/support/boxscene.h"
#include "tools/camera/cameratools.h"
#include "view/commands/command.h"
#include "view/document/shellservices.h"
#include "view/toolmanager.h"

using tavrel::geometry::CPoint3d;

namespace
{

// The cast is unchecked, so the argument must really be a CKorvantaMenuMac.
std::shared_ptr<platform::Menu> NativeMenu(CKorvantaMenu* pMenu)
{
    return static_cast<CKorvantaMenuMac*>(pMenu)->GetMenu();
}

// Looks the command up by the item's tag and gives back the reference it took once the state is
// read. An unknown command yields all bits set, which cannot be mistaken for the plain 0 of an
// unchecked item.
UINT StateOfItem(const platform::MenuItem* item)
{
    CCommand* command = AddRefCommandById(item->tag());
    if (command == nullptr)
        return ~0u;
    const UINT state = command->GetState();
    command->Release();
    return state;
}

// A current tool manager over the box scene, whose view is the active one.
class CameraContextMenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GetShellState().Reset();
        CToolManager::SetCurrent(&manager);
        SetActiveView(&scene.view);
    }
    // Undoes the process-wide settings, including those a test made itself: the presenter and the
    // profile switch would otherwise carry over into the next test. The manager drops its tools
    // while it is still the current one.
    void TearDown() override
    {
        platform::setContextMenuPresenter(nullptr);
        WriteProfileBool(u"Tools", u"CameraContextMenu", TRUE);
        SetActiveView(nullptr);
        manager.Clear();
        CToolManager::SetCurrent(nullptr);
    }

    // Declared before the manager and so destroyed after it.
    kvtest::BoxScene scene;
    CToolManager manager;
};

} // namespace

TEST_F(CameraContextMenuTest, TheCameraToolsWithTheActiveOneChecked)
{
    // The tool goes on the stack before the menu is built; its id is the one behind the Pan row,
    // which is therefore expected to be checked.
    manager.PushTool(new CCameraDollyTool, 10523, false);
    std::unique_ptr<CKorvantaMenu> menu(BuildCameraContextMenu());
    ASSERT_TRUE(menu);
    std::shared_ptr<platform::Menu> native = NativeMenu(menu.get());
    struct Row
    {
        const char16_t* title; // null for a separator
        UINT state;
    };
    const Row rows[] = {
        {u"Previous", 0}, {nullptr, 0}, {u"Orbit", 0}, {u"Pan", kMenuItemChecked}, {u"Look Around", 0},
        {u"Walk", 0},     {u"Zoom", 0}, {nullptr, 0},  {u"Zoom Window", 0},        {u"Zoom Extents", 0},
    };
    // An assertion rather than an expectation, because the loop indexes rows by the menu's own
    // count.
    ASSERT_EQ(native->numberOfItems(), static_cast<int>(std::size(rows)));
    for (int i = 0; i < native->numberOfItems(); ++i)
    {
        const platform::MenuItem* item = native->itemAtIndex(i);
        if (rows[i].title == nullptr)
        {
            EXPECT_TRUE(item->isSeparatorItem()) << i;
            continue;
        }
        EXPECT_EQ(item->title(), platform::String(rows[i].title)) << i;
        EXPECT_EQ(item->action(), "invokeCommand:") << i;
        EXPECT_EQ(StateOfItem(item), rows[i].state) << i;
    }
}

TEST_F(CameraContextMenuTest, ItemsReplaceTheCameraToolOrPopIt)
{
    manager.PushTool(new CCameraOrbitTool(false), 10508, false);
    std::unique_ptr<CKorvantaMenu> menu(BuildCameraContextMenu());
    std::shared_ptr<platform::Menu> native = NativeMenu(menu.get());
    struct Case
    {
        int item;
        UINT activeId;
        int depth;
    };
    // Item index, then the active tool id and stack depth expected afterwards. The rows run on one
    // stack: {3, 10523, 1} picks Pan and the depth stays 1, so the tool was replaced and not
    // stacked. Index 0, Previous, comes last because it pops the only tool and leaves id 0 at
    // depth 0.
    const Case cases[] = {
        {3, 10523, 1}, {4, 10525, 1}, {6, 10509, 1}, {8, 10526, 1}, {5, 10520, 1}, {2, 10508, 1}, {0, 0, 0},
    };
    for (const Case& c : cases)
    {
        InvokeCommandById(native->itemAtIndex(c.item)->tag());
        EXPECT_EQ(manager.GetActiveToolId(), c.activeId) << c.item;
        EXPECT_EQ(manager.GetStackDepth(), c.depth) << c.item;
    }
    // The field-of-view entry is on no menu but works the same way.
    CameraMenuSelectFOVTool();
    // The stack was empty before this call, so the entry also works with no tool to replace.
    EXPECT_EQ(manager.GetActiveToolId(), 21494u);
    // Without a document nothing happens.
    CToolManager::SetCurrent(nullptr);
    CameraMenuSelectOrbitTool();
    CameraMenuPopCameraTool();
    // Asked of the manager directly, since it is no longer the current one; its tool must be
    // untouched.
    EXPECT_EQ(manager.GetActiveToolId(), 21494u);
}

TEST_F(CameraContextMenuTest, ZoomExtentsBringsTheWholeModelIntoTheView)
{
    KV_REQUIRE_BOX_SCENE(scene);
    scene.view.Refresh(0, true);
    CViewDefinition& definition = *scene.view.GetViewDefinition();
    CCamera away = definition.GetCamera();
    ASSERT_TRUE(away.SetEyeTargetUp(CPoint3d(500, -500, 300), CPoint3d(400, 0, 0),
                                    tavrel::geometry::CUnitVector3d(0, 0, 1)));
    definition.SetCamera(away);

    std::unique_ptr<CKorvantaMenu> menu(BuildCameraContextMenu());
    // Index 9 is Zoom Extents. The temporary menu pointer lives until the end of the statement, so
    // the item is valid while its tag is read.
    InvokeCommandById(NativeMenu(menu.get())->itemAtIndex(9)->tag());

    // Every corner of the box now projects inside the view.
    const tavrel::geometry::CBoundingBox3d bounds = kvtest::BoxScene::BoxBounds();
    // Each bit of the index picks the maximum or minimum on one axis: corner 5, binary 101, has
    // the largest x and z and the smallest y.
    for (int corner = 0; corner < 8; ++corner)
    {
        const CPoint3d p((corner & 1) ? bounds.GetMax().X() : bounds.GetMin().X(),
                         (corner & 2) ? bounds.GetMax().Y() : bounds.GetMin().Y(),
                         (corner & 4) ? bounds.GetMax().Z() : bounds.GetMin().Z());
        CPoint3d window;
        ASSERT_TRUE(definition.Project(p, window));
        EXPECT_GE(window.X(), 0.0) << corner;
        EXPECT_LE(window.X(), kvtest::BoxSceneView::kWidth) << corner;
        EXPECT_GE(window.Y(), 0.0) << corner;
        EXPECT_LE(window.Y(), kvtest::BoxSceneView::kHeight) << corner;
    }
}

TEST_F(CameraContextMenuTest, TheCameraToolShowsTheMenuUnlessTurnedOff)
{
    manager.PushTool(new CCameraOrbitTool(false), 10508, false);
    std::vector<std::string> shown;
    platform::setContextMenuPresenter(
        [&](const std::shared_ptr<platform::Menu>& m, void* view)
        {
            shown.push_back(m->itemAtIndex(2)->title().utf8());
            // The presenter gets an untyped pointer, so the view is converted to ISketchView
            // first; the address of a base part may differ from that of the whole object.
            return view == static_cast<ISketchView*>(&scene.view);
        });
    EXPECT_TRUE(manager.OnContextMenu(0, 10, 10, &scene.view));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Orbit");

    WriteProfileBool(u"Tools", u"CameraContextMenu", FALSE);
    EXPECT_FALSE(manager.OnContextMenu(0, 10, 10, &scene.view));
    // Still one entry: with the switch off the presenter is not even called.
    EXPECT_EQ(shown.size(), 1u);

    // No controller for the view: not shown.
    WriteProfileBool(u"Tools", u"CameraContextMenu", TRUE);
    platform::setContextMenuPresenter(nullptr);
    EXPECT_FALSE(manager.OnContextMenu(0, 10, 10, &scene.view));
}
