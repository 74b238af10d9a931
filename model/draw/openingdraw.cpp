/*
 * Passes the visibility question on to the instance, which must not be null.
 */
#include "model/components/opening.h"

#include "model/components/componentinstance.h"
#include "viewapi/isketchview.h"

bool IsInstanceVisibleInView(CComponentInstance* pInstance, ISketchView* pView)
{
    return pInstance->IsVisible(pView);
}
