// A scene seen from a view: the transition towards it, its camera framed for a view, and capturing
// what a view shows.
#include "model/scenes/viewpage.h"

#include "model/draw/pagetransition.h"
#include "model/scenes/viewdefinition.h"
#include "viewapi/imodelview.h"
#include "viewapi/isketchview.h"

CPageTransition* CViewPage::CreateTransition(ISketchView* pView, CKorvantaPage* pLeaving)
{
    if (!HasTransition())
        return nullptr;
    // Only a view page can be animated from.
    auto* pFrom = dynamic_cast<CViewPage*>(pLeaving);
    return new CPageTransition(pView, pFrom, this, GetTransitionTime());
}

CCamera CViewPage::GetCameraForView(IModelView*) const
{
    // A photograph would be framed in the view's aspect ratio here; no scene holds one yet.
    return m_camera;
}

void CViewPage::UpdateFromView(IModelView* pView, UINT mask, bool bApplyLayerOverrides)
{
    if (pView == nullptr)
        return;
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    const CCamera camera = pDefinition != nullptr ? pDefinition->GetCamera() : CCamera();
    UpdateFromModel(pView->GetModel(), pDefinition != nullptr ? &camera : nullptr,
                    pView->GetRenderingOptions(), mask, bApplyLayerOverrides);
}
