#include "view/viewclasses.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "model/root/debugmenu.h"
#include "platform/menus/menu.h"
#include "tests/support/childrun.h"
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
    EXPECT_FALSE(IsDebugMenuDisplayedToModel());
    EXPECT_FALSE(AMenuGivesBackItsCommand());
    RegisterViewClasses();
    EXPECT_TRUE(IsDebugMenuDisplayedToModel());
    EXPECT_TRUE(AMenuGivesBackItsCommand());
    // Twice is harmless.
    RegisterViewClasses();
    EXPECT_TRUE(AMenuGivesBackItsCommand());
    GetShellState().Reset();
    EXPECT_FALSE(IsDebugMenuDisplayedToModel());
}

} // namespace
