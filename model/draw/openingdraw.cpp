#include "model/components/opening.h"

#include "viewapi/isketchview.h"
#include "model/components/componentinstance.h"

bool IsInstanceVisibleInView(CComponentInstance* pInstance, ISketchView* pView)
{
    return pInstance->IsVisible(pView);
}
