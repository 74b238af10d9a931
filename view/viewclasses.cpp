#include "view/viewclasses.h"

#include "model/root/debugmenu.h"
#include "platform/menus/menu.h"
#include "view/commands/command.h"
#include "view/document/shellservices.h"

void RegisterViewClasses()
{
    // Menus give back the references their command items hold when they go away.
    platform::Menu::setDeallocationHook(&ReleaseMenuCommands);
    // The model's drawing asks through its own query, which answers as the shell does.
    DebugMenuDisplayedQuery() = &IsDebugMenuDisplayed;
}
