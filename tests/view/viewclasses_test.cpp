#include "view/viewclasses.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CString.h"
#include "model/materials/material.h"
#include "model/root/activeview.h"
#include "model/root/modelhost.h"
#include "platform/menus/menu.h"
#include "tests/support/childrun.h"
#include "tests/support/recordingview_helpers.h"
#include "view/commands/command.h"
#include "view/document/shellservices.h"
#include "view/viewhost.h"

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

namespace
{

// Hears what reaches the application: the model's questions the view passes on.
class RecordingViewHost : public IViewHost
{
public:
    CDib* MakeMaterialThumbnail(CMaterial* pMaterial) override
    {
        m_pThumbnailOf = pMaterial;
        return nullptr;
    }
    bool ResolveTextureFile(CString& path) override
    {
        path = u"/found/" + path;
        return true;
    }
    bool PushActiveView(ISketchView* pView) override
    {
        m_pushes.push_back(pView);
        return true;
    }

    CMaterial* m_pThumbnailOf = nullptr;
    std::vector<ISketchView*> m_pushes;
};

} // namespace

// Once the view is registered, what the model asks goes up to the view's host, whichever is installed.
TEST(ViewClasses, TheModelsQuestionsReachTheViewsHost)
{
    RegisterViewClasses();
    RecordingViewHost host;
    CMaterial material;
    kvtest::RecordingView view;
    CMaterial* const pMaterial = &material;
    ISketchView* const pView = &view;
    ISketchView* const pActive = GetActiveView();
    const size_t corePushes = ActiveViewPushes().size();
    IViewHost* pPrevious = SetViewHost(&host);
    EXPECT_EQ(GetModelHost().MakeMaterialThumbnail(pMaterial), nullptr);
    CString path(u"brick.png");
    EXPECT_TRUE(GetModelHost().ResolveTextureFile(path));
    PushActiveView(pView);
    PushActiveView(nullptr);
    EXPECT_EQ(SetViewHost(pPrevious), &host);

    EXPECT_EQ(host.m_pThumbnailOf, pMaterial);
    EXPECT_EQ(path, CString(u"/found/brick.png"));
    // The host kept the pushes: the core's own stack and the active view are untouched.
    EXPECT_EQ(host.m_pushes, (std::vector<ISketchView*>{pView, nullptr}));
    EXPECT_EQ(ActiveViewPushes().size(), corePushes);
    EXPECT_EQ(GetActiveView(), pActive);
}
