#include "tools/toolcommands.h"

#include "view/commands/command.h"
#include "tools/camera/cameracontextmenu.h"

namespace
{

// Selects a tool through the entry function that pushes it (the camera menu's for the camera tools),
// under the tool's own id.
class CSelectToolCommand : public CCommand
{
public:
    using Function = void (*)();
    CSelectToolCommand(int id, Function pfn) : CCommand(id), m_pfn(pfn) {}
    void Invoke() override { m_pfn(); }

private:
    Function m_pfn;
};

void RegisterSelectTool(int id, CSelectToolCommand::Function pfn)
{
    if (CCommand* pCommand = AddRefCommandById(id))
    {
        pCommand->Release();
        return;
    }
    // The registry keeps the command for the whole run: its one reference is never given back.
    new CSelectToolCommand(id, pfn);
}

[[maybe_unused]] const bool s_bToolCommandsRegistered = []
{
    RegisterToolCommands();
    return true;
}();

} // namespace

void RegisterToolCommands()
{
    RegisterSelectTool(10523, CameraMenuSelectDollyTool);
}
