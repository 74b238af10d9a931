#include "view/viewclasses.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "foundation/CString.h"
#include "model/materials/material.h"
#include "model/root/activeview.h"
#include "model/root/modelhost.h"
#include "model/undo/undomanager.h"
#include "platform/menus/menu.h"
#include "tests/support/childrun.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/support/viewhost_helpers.h"
#include "view/commands/command.h"
#include "view/document/shellservices.h"

namespace
{

// Set in the process the test runs itself again in, where nothing has registered yet.
constexpr char kChild[] = "KV_VIEW_CLASSES_CHILD";

void DoNothing() {}

// Whether a menu that goes away gives back the reference its command item held: the command is gone
// then. One left behind is given back here.
bool AMenuGivesBackItsCommand()
{
    int id = 0;
    {
        std::unique_ptr<CKorvantaMenu> menu(CreateMenu(0));
        menu->AddFunctionItem(u"a", DoNothing, 0, 0);
        id = static_cast<CKorvantaMenuMac*>(menu.get())->GetMenu()->itemAtIndex(0)->tag();
    }
    CCommand* pCommand = AddRefCommandById(id);
    if (pCommand == nullptr)
        return true;
    pCommand->Release();
    ReleaseCommandById(id, false);
    return false;
}

// What the layers below call up through is installed by the view's registration and not before: the
// menus' release of their commands, and the model's question whether the debug menu shows.
TEST(ViewClasses, InstalledByTheLayersCallAndNotBefore)
{
    if (std::getenv(kChild) == nullptr)
    {
        std::string err;
        const int status = testsupport::runChild("ViewClasses.InstalledByTheLayersCallAndNotBefore",
                                                 {std::string(kChild) + "=1"}, &err);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the run of its own failed: " << err;
        return;
    }
    GetShellState().Reset();
    GetShellState().m_bDebugMenu = true;
    EXPECT_FALSE(GetModelHost().IsDebugMenuDisplayed());
    EXPECT_FALSE(AMenuGivesBackItsCommand());
    RegisterViewClasses();
    EXPECT_TRUE(GetModelHost().IsDebugMenuDisplayed());
    EXPECT_TRUE(AMenuGivesBackItsCommand());
    // Twice is harmless.
    RegisterViewClasses();
    EXPECT_TRUE(AMenuGivesBackItsCommand());
    GetShellState().Reset();
    EXPECT_FALSE(GetModelHost().IsDebugMenuDisplayed());
}

} // namespace

// The view's registration answers only the model's question it can answer itself, the debug menu; the
// others it leaves as a program of the model answers them, whatever view host is in place: no
// thumbnail, no texture file found, and the off-screen pushes kept by the core. The view's host asks
// none of the model's questions.
TEST(ViewClasses, TheModelsOtherQuestionsAnswerAsTheModelAlone)
{
    RegisterViewClasses();
    kvtest::PlatformViewHost host([](ISketchView*) -> platform::View* { return nullptr; });
    // A material of no model, made outside any undo operation.
    std::optional<CMaterial> material;
    {
        CUndoSuspend suspend(true);
        material.emplace();
    }
    kvtest::RecordingView view;
    ISketchView* const pView = &view;
    ISketchView* const pActive = GetActiveView();
    const size_t corePushes = ActiveViewPushes().size();
    EXPECT_EQ(GetModelHost().MakeMaterialThumbnail(&*material), nullptr);
    CString path(u"brick.png");
    EXPECT_FALSE(GetModelHost().ResolveTextureFile(path));
    EXPECT_EQ(path, CString(u"brick.png"));
    PushActiveView(pView);
    EXPECT_EQ(ActiveViewPushes().size(), corePushes + 1);
    EXPECT_EQ(GetActiveView(), pView);
    PushActiveView(nullptr);
    EXPECT_EQ(ActiveViewPushes().size(), corePushes);
    EXPECT_EQ(GetActiveView(), pActive);
}
