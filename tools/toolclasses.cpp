#include "tools/toolclasses.h"

#include "tools/toolcommands.h"
#include "tools/toolsviewhost.h"

void RegisterToolClasses()
{
    RegisterToolCommands();
    // The view asks the tools' host to hand its finders their distance.
    SetViewHost(&ToolsViewHost::shared());
}
