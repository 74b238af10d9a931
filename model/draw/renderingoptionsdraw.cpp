// Display settings asked about a view.
#include "model/options/renderingoptions.h"
#include "model/scenes/viewdefinition.h"
#include "viewapi/imodelview.h"

// A transparency of 95 still draws, 96 does not. An eye at height 0 counts as above the ground; a
// view without a definition counts as below.
bool CRenderingOptions::ShouldDrawGround(IModelView* pView) const
{
    if (!m_drawGround || pView == nullptr || !pView->IsFullDetail() || m_groundTransparency > 95)
        return false;
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    const bool bAbove = pDefinition != nullptr && pDefinition->GetCamera().GetEye().Z() >= 0.0;
    return bAbove || m_drawUnderground;
}
