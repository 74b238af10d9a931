#include "model/entity/selectioncommands.h"

#include "viewapi/isketchview.h"
#include "model/topology/face.h"

bool IsFaceFrontFacing(CFace* pFace, ISketchView* pView)
{
    return pFace->IsFrontFacing(pView);
}
