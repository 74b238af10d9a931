/*
 * Forwards the front-facing test to the face, which must not be null.
 */
#include "model/entity/selectioncommands.h"

#include "model/topology/face.h"
#include "viewapi/isketchview.h"

bool IsFaceFrontFacing(CFace* pFace, ISketchView* pView)
{
    return pFace->IsFrontFacing(pView);
}
