// Drawing-member stubs of the model's rendering options and shadow settings (drawlayerstubs.h).
#include "model/drawstubs/drawlayerstubs.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"

bool CRenderingOptions::ShouldDrawGround(IModelView* pView) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CShadowInfo::DeleteModelDisplayList()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CShadowInfo::DeleteShadowDisplayList()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}
