#include "view/viewclasses.h"

#include "model/root/modelhost.h"
#include "platform/menus/menu.h"
#include "view/commands/command.h"
#include "view/document/shellservices.h"

namespace
{

// The model's host in a program of the view: the debug menu as the shell's state has it. The
// application's registration puts its own host in place of this one.
class ViewModelHost : public IModelHost
{
public:
    bool IsDebugMenuDisplayed() override { return GetShellState().m_bDebugMenu; }
};

} // namespace

void RegisterViewClasses()
{
    // Menus give back the references their command items hold when they go away.
    platform::Menu::setDeallocationHook(&ReleaseMenuCommands);
    static ViewModelHost s_modelHost;
    SetModelHost(&s_modelHost);
}
