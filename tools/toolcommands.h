// Commands that select a tool, registered under the tool's command id. The view lies below the tools:
// it selects the camera dolly for two-point perspective by invoking the command of that id.
#pragma once

// Registers the commands (the tools' registration does, RegisterToolClasses); later calls, or an id
// another command holds already, leave the registry as it is.
void RegisterToolCommands();
// The command that starts the north tool. The built-in table has no row for it: it takes the first
// free automatic id when registered, and the tool enters under that id.
int GetNorthToolCommandId();
