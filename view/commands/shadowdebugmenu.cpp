/*
 * Builds a menu whose items flip global shadow switches through plain functions, and can add a
 * view pyramid with a sun ray to the model. Check marks are computed while the menu is built, so a
 * menu shows the state at its creation and has to be made anew to show a later one. The switch
 * handlers write a global and then invalidate the active view, so that the change shows.
 * AddEyeSunRay instead reads the camera and adds entities within one undo operation.
 */
#include "view/commands/shadowdebugmenu.h"

#include <cmath>
#include <vector>

#include "geometry/line3d.h"
#include "geometry/ray3d.h"
#include "model/draw/shadowdrawcontext.h"
#include "model/options/shadowinfo.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/constructionline.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "view/commands/command.h"
#include "view/document/basedoc.h"
#include "viewapi/isketchview.h"

namespace
{

using tavrel::geometry::CLine3d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

constexpr double kRayDegreesToRadians = 0.0174532925199433;

// Any nonzero value gives 8, and 0 gives no flag. For the three-way mode the callers pass a
// comparison, so a mode of 2 checks "When Inside" alone.
UINT Checked(int value)
{
    return value != 0 ? kMenuItemChecked : 0;
}

// The switch's address is a template argument, which gives each switch its own parameterless
// function as AddFunctionItem requires. Any nonzero value goes to 0, and 0 goes to 1.
template <int* Switch> void Toggle()
{
    *Switch = *Switch == 0 ? 1 : 0;
    InvalidateActiveView();
}

// Turning the geometry back on leaves the volumes on: from geometry 1 and volumes 0, two calls
// give 0 and 1, then 1 and 1.
void ToggleDrawGeometry()
{
    g_bShadowDrawGeometry = g_bShadowDrawGeometry == 0 ? 1 : 0;
    // Without the geometry the volumes are all there is to see.
    if (g_bShadowDrawGeometry == 0)
        g_bShadowDrawVolumes = 1;
    InvalidateActiveView();
}

// Choosing the mode already in force turns it off. For Mode 2, a value of 0 or 1 becomes 2, and 2
// becomes 0, the same as picking "Never".
template <int Mode> void SetCarmackReverse()
{
    g_nShadowCarmackReverse = g_nShadowCarmackReverse == Mode ? 0 : Mode;
    InvalidateActiveView();
}

void SetCarmackReverseNever()
{
    g_nShadowCarmackReverse = 0;
    InvalidateActiveView();
}

} // namespace

CKorvantaMenu* CreateShadowDebugMenu()
{
    CKorvantaMenu* pMenu = CreateMenu(0);
    if (pMenu == nullptr)
        return nullptr;
    pMenu->AddFunctionItem(u"Draw Volumes (Selected Faces)", &Toggle<&g_bShadowDrawVolumes>,
                           Checked(g_bShadowDrawVolumes), 0);
    pMenu->AddFunctionItem(u"Draw Geometry", &ToggleDrawGeometry, Checked(g_bShadowDrawGeometry), 0);
    pMenu->AddFunctionItem(u"Optimize Components", &Toggle<&g_bShadowOptimizeComponents>,
                           Checked(g_bShadowOptimizeComponents), 0);
    pMenu->AddFunctionItem(u"Single Pass Volumes", &Toggle<&g_bShadowSinglePassVolumes>,
                           Checked(g_bShadowSinglePassVolumes), 0);
    pMenu->AddFunctionItem(u"Use Clip Planes", &Toggle<&g_bShadowUseClipPlanes>,
                           Checked(g_bShadowUseClipPlanes), 0);
    pMenu->AddFunctionItem(u"Eliminate Non-Profile Edges", &Toggle<&g_bShadowEliminateNonProfileEdges>,
                           Checked(g_bShadowEliminateNonProfileEdges), 0);

    if (CKorvantaMenu* pCarmack = pMenu->AddSubMenu(u"Carmack Reverse"))
    {
        pCarmack->AddFunctionItem(u"Always", &SetCarmackReverse<1>, Checked(g_nShadowCarmackReverse == 1), 0);
        pCarmack->AddFunctionItem(u"When Inside", &SetCarmackReverse<2>,
                                  Checked(g_nShadowCarmackReverse == 2), 0);
        pCarmack->AddFunctionItem(u"Never", &SetCarmackReverseNever, Checked(g_nShadowCarmackReverse == 0),
                                  0);
        // The wrapper is needed only while items are added. It holds its platform menu by
        // shared_ptr, so deleting it gives up just its own share.
        delete pCarmack;
    }
    if (CKorvantaMenu* pCulling = pMenu->AddSubMenu(u"Volume Culling"))
    {
        // The text tells the present state and a click flips it, so no check mark is passed.
        pCulling->AddFunctionItem(g_bShadowVolumeCulling != 0 ? u"On" : u"Off",
                                  &Toggle<&g_bShadowVolumeCulling>, 0, 0);
        // The two flags combine: with this switch on and culling off they give 8 | 1 = 9, a
        // checked but disabled item.
        pCulling->AddFunctionItem(u"Faces/Edges", &Toggle<&g_bShadowVolumeCullFacesEdges>,
                                  Checked(g_bShadowVolumeCullFacesEdges) |
                                      (g_bShadowVolumeCulling == 0 ? kMenuItemDisabled : 0),
                                  0);
        delete pCulling;
    }

    pMenu->AddFunctionItem(u"Transparent Can Cast", &Toggle<&g_bShadowTransparentCanCast>,
                           Checked(g_bShadowTransparentCanCast), 0);
    pMenu->AddFunctionItem(u"Fix Smooth Edge Popping", &Toggle<&g_bShadowFixSmoothEdgePopping>,
                           Checked(g_bShadowFixSmoothEdgePopping), 0);
    pMenu->AddFunctionItem(u"Draw Volume Outlines", &Toggle<&g_bShadowDrawVolumeOutlines>,
                           Checked(g_bShadowDrawVolumeOutlines), 0);
    pMenu->AddFunctionItem(u"Use Polygon Offset", &Toggle<&g_bShadowUsePolygonOffset>,
                           Checked(g_bShadowUsePolygonOffset), 0);
    pMenu->AddFunctionItem(u"Do Stencil Snapshot", &Toggle<&g_bShadowStencilSnapshot>, 0, 0);
    pMenu->AddFunctionItem(u"Add Eye/Sun Ray", &AddEyeSunRay, 0, 0);
    pMenu->AddFunctionItem(u"Fix Face Me Shadows", &Toggle<&g_bShadowFixFaceMe>, Checked(g_bShadowFixFaceMe),
                           0);
    return pMenu;
}

// Everything that can end the function early is tested before StartOperation, so an early return
// leaves no operation open and the model untouched.
void AddEyeSunRay()
{
    ISketchView* pView = GetActiveView();
    if (pView == nullptr)
        return;
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    CKorvantaModel* pModel = pView->GetModel();
    if (pDefinition == nullptr || pModel == nullptr)
        return;
    const CShadowInfo* pShadows = pModel->GetShadowInfo();
    // Without shadow settings there is no sun to point at.
    if (pShadows == nullptr)
        return;
    const CUnitVector3d sun = pShadows->GetSunDirection();

    const CCamera& camera = pDefinition->GetCamera();
    const CPoint3d eye = camera.GetEye();
    const CVector3d d = camera.GetDirection();
    const CVector3d u = camera.GetUp();
    // Direction cross up points to the viewer's right: (0,0,-1) x (0,1,0) = (1,0,0). It goes
    // through the unit vector type because w below is used as a length along it.
    const CVector3d r = CUnitVector3d(d.Cross(u));
    const double n = pDefinition->GetNear();
    // Half the height of the near plane, with the field of view taken as the full vertical angle
    // in degrees: 90 degrees at near distance 2 gives 2 * tan(45 degrees) = 2.
    const double h = n * std::tan(camera.GetFOV() * kRayDegreesToRadians * 0.5);
    int viewport[4] = {0, 0, 0, 0};
    pDefinition->GetViewport(viewport);
    // Half the width follows the viewport's proportions: h = 2 in 800 by 400 gives 4. Multiplying
    // by h first keeps the division in floating point, and a viewport height of 0 falls back to a
    // square.
    const double w = viewport[3] != 0 ? h * viewport[2] / viewport[3] : h;
    const CPoint3d c = eye + n * d;
    // Bottom left, bottom right, top right, top left. Neighbours in the array must be neighbours
    // on the rectangle, since the edge loop joins each corner to the next.
    const CPoint3d corners[4] = {c - h * u - w * r, c - h * u + w * r, c + h * u + w * r, c + h * u - w * r};

    CUndoManager* pUndo = pModel->GetUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(0, false, false);
    pModel->AddToActiveComponent(new CConstructionLine(CLine3d(CRay3d(eye, sun), false, true)));
    // The edges share these five vertices, four edges meeting at the eye and three at each corner,
    // so the pyramid is connected.
    CVertex* pEye = new CVertex(eye);
    CVertex* pCorners[4];
    for (int i = 0; i < 4; ++i)
        pCorners[i] = new CVertex(corners[i]);
    std::vector<CEntity*> edges;
    // The remainder closes the ring: i = 3 joins corner 3 to corner 0.
    for (int i = 0; i < 4; ++i)
        edges.push_back(new CEdge(pCorners[i], pCorners[(i + 1) % 4], true));
    for (int i = 0; i < 4; ++i)
        edges.push_back(new CEdge(pEye, pCorners[i], true));
    pModel->AddEntitiesToActiveComponent(edges);
    if (pUndo != nullptr)
        pUndo->CommitOperation(3);
}
