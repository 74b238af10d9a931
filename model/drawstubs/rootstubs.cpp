// The drawing members of the model's model root, for programs without the drawing layer.
#include "model/drawstubs/drawlayerstubs.h"
#include "model/root/korvantamodel.h"

void CKorvantaModel::PushActiveSectionPlanes(IDrawingBase* pDrawing, int extra, bool bIncludeActive)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CKorvantaModel::PopActiveSectionPlanes(IDrawingBase* pDrawing, int extra, bool bIncludeActive)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}
