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

void CViewPage::UpdateFromView(IModelView* pView, UINT mask, bool bApplyLayerOverrides)
{
    if (pView == nullptr)
        return;
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    const CCamera camera = pDefinition != nullptr ? pDefinition->GetCamera() : CCamera();
    UpdateFromModel(pView->GetModel(), pDefinition != nullptr ? &camera : nullptr,
                    pView->GetRenderingOptions(), mask, bApplyLayerOverrides);
}
