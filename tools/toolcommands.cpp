#include "tools/toolcommands.h"

#include "baseapp/command.h"
#include "baseapp/toolmanager.h"
#include "tools/cameratools.h"

namespace
{

// Pushes a new tool of its kind, under its own id, over the current document's tools (replacing one
// of the same family); nothing without a document.
template <class Tool> class CSelectToolCommand : public CCommand
{
public:
    explicit CSelectToolCommand(int id) : CCommand(id) {}
    void Invoke() override
    {
        CToolManager* pManager = CToolManager::GetCurrent();
        if (pManager != nullptr)
            pManager->PushTool(new Tool, static_cast<UINT>(GetId()), true);
    }
};

template <class Tool> void RegisterSelectTool(int id)
{
    if (CCommand* pCommand = AddRefCommandById(id))
    {
        pCommand->Release();
        return;
    }
    // The registry keeps the command for the whole run: its one reference is never given back.
    new CSelectToolCommand<Tool>(id);
}

[[maybe_unused]] const bool s_bToolCommandsRegistered = []
{
    RegisterToolCommands();
    return true;
}();

} // namespace

void RegisterToolCommands()
{
    RegisterSelectTool<CCameraDollyTool>(10523);
}
