#include "tools/toolcommands.h"

#include "tools/camera/cameracontextmenu.h"
#include "tools/northtool.h"
#include "view/commands/command.h"
#include "view/toolmanager.h"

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

// Under an automatic id: the command makes its own id known to the tool it pushes.
class CNorthToolCommand : public CCommand
{
public:
    void Invoke() override
    {
        if (CToolManager* pManager = CToolManager::GetCurrent())
            pManager->PushTool(new CNorthTool, static_cast<UINT>(GetId()), false);
    }
};

int& NorthToolCommandId()
{
    static int s_id = 0;
    return s_id;
}

// Asked by id, not kept by pointer: a reference given back once too often would otherwise leave the
// pointer dangling.
void RegisterNorthTool()
{
    if (CCommand* pCommand = AddRefCommandById(NorthToolCommandId()))
    {
        const bool bOurs = dynamic_cast<CNorthToolCommand*>(pCommand) != nullptr;
        pCommand->Release();
        if (bOurs)
            return;
    }
    // Kept for the whole run, as the others.
    NorthToolCommandId() = (new CNorthToolCommand)->GetId();
}

} // namespace

void RegisterToolCommands()
{
    RegisterSelectTool(10523, CameraMenuSelectDollyTool);
    RegisterNorthTool();
}

int GetNorthToolCommandId()
{
    RegisterNorthTool();
    return NorthToolCommandId();
}
