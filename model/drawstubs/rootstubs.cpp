// Drawing-member stubs of the model root (drawlayerstubs.h).
#include "model/drawstubs/drawlayerstubs.h"
#include "model/root/korvantamodel.h"

// Ends the program before any plane is pushed, so the caller's later PopActiveSectionPlanes is not
// reached after this call.
void CKorvantaModel::PushActiveSectionPlanes(IDrawingBase* pDrawing, int extra, bool bIncludeActive)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CKorvantaModel::PopActiveSectionPlanes(IDrawingBase* pDrawing, int extra, bool bIncludeActive)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}
