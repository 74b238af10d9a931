/*
 * Builds the camera tools' popup menu and carries out its items. A tool's command id links the two
 * halves: the item's function passes it to PushTool, and the menu asks IsActiveTool about the same
 * id to decide on the check mark. The marks are worked out while the menu is built, so a menu that
 * is kept does not follow a later change of tool.
 */
#include "tools/camera/cameracontextmenu.h"

#include <memory>

#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "tools/camera/cameratool.h"
#include "tools/camera/cameratools.h"
#include "tools/camera/camerawalktool.h"
#include "view/commands/command.h"
#include "view/toolmanager.h"
#include "viewapi/isketchview.h"

namespace
{

// Each tool enters with the id of the command that selects it, replacing a camera tool on top.
template <class Tool> void PushCameraTool(UINT id)
{
    // The tool is created only when there is a manager to hand it to.
    if (CToolManager* pManager = CToolManager::GetCurrent())
        pManager->PushTool(new Tool, id, true);
}

UINT CheckedIf(UINT toolId)
{
    return CToolManager::IsActiveTool(CToolManager::GetCurrent(), toolId) ? kMenuItemChecked : 0;
}

} // namespace

void CameraMenuPopCameraTool()
{
    CToolManager* pManager = CToolManager::GetCurrent();
    // Pops only a camera tool, so another kind of tool that is active stays.
    if (pManager != nullptr && dynamic_cast<CCameraTool*>(pManager->GetActiveTool()) != nullptr)
        pManager->PopTool();
}

void CameraMenuSelectOrbitTool()
{
    PushCameraTool<CCameraOrbitTool>(10508);
}

void CameraMenuSelectDollyTool()
{
    PushCameraTool<CCameraDollyTool>(10523);
}

void CameraMenuSelectPanTool()
{
    PushCameraTool<CCameraPanTool>(10525);
}

void CameraMenuSelectWalkTool()
{
    PushCameraTool<CCameraWalkTool>(10520);
}

void CameraMenuSelectZoomTool()
{
    PushCameraTool<CCameraZoomTool>(10509);
}

void CameraMenuSelectZoomWindowTool()
{
    PushCameraTool<CCameraZoomWindowTool>(10526);
}

void CameraMenuSelectFOVTool()
{
    PushCameraTool<CCameraFOVTool>(21494);
}

void CameraMenuZoomExtents()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    ISketchView* pView = GetActiveView();
    if (pModel == nullptr || pView == nullptr || pModel->GetRootComponent() == nullptr)
        return;
    // The iterator is deleted on return, so the view may use it only during the call.
    std::unique_ptr<IEntityIterator> entities(pModel->GetRootComponent()->CreateIterator());
    pView->ZoomExtents(entities.get());
}

CKorvantaMenu* BuildCameraContextMenu()
{
    CKorvantaMenu* pMenu = CreateMenu(0);
    if (pMenu == nullptr)
        return nullptr;
    // Going back and zooming to the extents are actions, not tools, so their items pass 0 and are
    // never checked.
    pMenu->AddFunctionItem(10093u, CameraMenuPopCameraTool, 0, 10530);
    pMenu->AddSeparator();
    pMenu->AddFunctionItem(10094u, CameraMenuSelectOrbitTool, CheckedIf(10508), 10508);
    pMenu->AddFunctionItem(10095u, CameraMenuSelectDollyTool, CheckedIf(10523), 10523);
    pMenu->AddFunctionItem(10096u, CameraMenuSelectPanTool, CheckedIf(10525), 10525);
    pMenu->AddFunctionItem(10097u, CameraMenuSelectWalkTool, CheckedIf(10520), 10520);
    pMenu->AddFunctionItem(10098u, CameraMenuSelectZoomTool, CheckedIf(10509), 10509);
    pMenu->AddSeparator();
    pMenu->AddFunctionItem(10099u, CameraMenuSelectZoomWindowTool, CheckedIf(10526), 10526);
    pMenu->AddFunctionItem(10100u, CameraMenuZoomExtents, 0, 10527);
    return pMenu;
}
