// The model's active section planes on a drawing's stack: what the open components cut while their
// contents are drawn.
#include "model/root/korvantamodel.h"
#include "viewapi/idrawingbase.h"

void CKorvantaModel::PushActiveSectionPlanes(IDrawingBase* pDrawing, int extra, bool bIncludeActive)
{
    if (pDrawing == nullptr)
        return;
    for (CSectionPlane* pPlane : CollectPushedSectionPlanes(bIncludeActive))
        pDrawing->PushSectionPlane(pPlane, extra != 0);
}

void CKorvantaModel::PopActiveSectionPlanes(IDrawingBase* pDrawing, int extra, bool bIncludeActive)
{
    if (pDrawing == nullptr)
        return;
    for (size_t i = CollectPushedSectionPlanes(bIncludeActive).size(); i > 0; --i)
        pDrawing->PopSectionPlane(extra != 0);
}
