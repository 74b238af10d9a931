// Drawing-member stubs of the model's drawing elements and the selection commands (drawlayerstubs.h).
#include "model/drawstubs/drawlayerstubs.h"
#include "model/entity/drawingelement.h"
#include "model/entity/selectioncommands.h"

// The bodies here need no return statement, whatever their result type, because
// DrawingLayerMissing is declared [[noreturn]]; without that attribute a non-void body would seem
// to run off its end. __PRETTY_FUNCTION__, a GCC and Clang extension, gives the signature with
// class and parameter types, here text like "bool
// CDrawingElement::IsInFlaggedContext(IModelView*)".
bool CDrawingElement::IsInFlaggedContext(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

CMaterial* CDrawingElement::GetDrawMaterial(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CDrawingElement::ApplyDrawColor(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CDrawingElement::SetViewColor(IModelView* pView, tavrel::utils::CColor color)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::utils::CColor CDrawingElement::GetDrawColor(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Takes an export sink instead of a view, yet ends the program in the same way: asking for a color
// to export counts as drawing.
tavrel::utils::CColor CDrawingElement::GetExportColor(IGeometryExportSink& sink)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CDrawingElement::IsInHiddenContext(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CDrawingElement::IsInLockedContext(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Control does not come back from the push, so the caller never goes on to the matching
// PopMaterial.
void CDrawingElement::PushMaterial(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CDrawingElement::PopMaterial(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CDrawingElement::PushLayer(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CDrawingElement::PopLayer(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CDrawingElement::PathHasFlag(IModelView* pView, DWORD bit)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

CLayer* CDrawingElement::GetViewCurrentLayer(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

CRenderingOptions* CDrawingElement::GetViewRenderingOptions(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CDrawingElement::IsHiddenByViewContext(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// A free function, not a member. The compiler checks a member's signature against its class, but a
// mismatch here would quietly define another overload and leave the declared function undefined
// until link time.
bool IsFaceFrontFacing(CFace* pFace, ISketchView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}
