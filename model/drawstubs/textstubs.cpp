// Drawing-member stubs of the model's fonts, texts and dimensions (drawlayerstubs.h).
#include "model/drawstubs/drawlayerstubs.h"
#include "model/text/dimension.h"
#include "model/text/dimensionlinear.h"
#include "model/text/dimensionradial.h"
#include "model/text/font.h"
#include "model/text/text.h"

// The abort takes the place of any result, so a pick in a core program cannot be mistaken for one
// that found nothing.
int CDimensionLinear::Pick(IPickHelper& pick)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// CDimension and CDimensionRadial have a member with this same parameter list further down. Each
// class has its own body, so the class name in the message tells which of the three was called.
bool CDimensionLinear::GetTextPlacement(IModelView* pView, tavrel::geometry::CPoint3d& anchor, int& alignment,
                                        int& justification)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The result is a CString by value, yet none is built. pNoPlaceholder is not written through, so
// this body does not care whether it is null.
CString CDimensionLinear::GetValueText(IModelView* pView, int* pNoPlaceholder)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CDimensionLinear::DrawDimension(IModelView* pView, bool bDrawNormally)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// A made-up length such as 0 could slip unnoticed into a caller's arithmetic; an abort cannot.
int CDimensionLinear::GetPixelLength(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The const is part of the signature, here and in PlaceText below. Without it this definition
// would no longer match the declaration that it matches now.
tavrel::geometry::CPoint3d CDimensionLinear::GetTextAnchor(IModelView* pView,
                                                           const tavrel::geometry::CPoint3d& A,
                                                           const tavrel::geometry::CPoint3d& B) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// alignment and T are the two non-const references and would carry results out. Both stay as the
// caller left them, so a debugger stopped at the abort still shows their values from before the
// call.
bool CDimensionLinear::PlaceText(IModelView* pView, const tavrel::geometry::CPoint3d& P,
                                 const tavrel::geometry::CPoint3d& A, const tavrel::geometry::CPoint3d& B,
                                 bool bSameSide, const tavrel::geometry::CVector3d& X,
                                 const tavrel::geometry::CVector3d& Y, int& alignment,
                                 tavrel::geometry::CPoint3d& T) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Types in the parameter list are looked up in the scope of CKvFont first, while a return type in
// front of the function name is not. A short name that works among the parameters may therefore
// need its full qualification as a return type.
int CKvFont::GetDisplayPixelSize(IModelView* pView, const CPoint3d& point) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

double CKvFont::GetModelHeight(IModelView* pView, const CPoint3d& point) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// One of two overloads: this one takes a single CString, the next a vector of lines. The plain
// __func__ would give "MeasureText" for both; __PRETTY_FUNCTION__ includes the parameter types and
// so tells them apart in the message.
tavrel::geometry::CBoundingBox2d CKvFont::MeasureText(IModelView* pView, const CString& text,
                                                      const CPoint3d& point) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// An empty vector is no special case: lines is not looked at, so measuring no lines at all ends
// the program too.
tavrel::geometry::CBoundingBox2d CKvFont::MeasureText(IModelView* pView, const std::vector<CString>& lines,
                                                      const CPoint3d& point) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::geometry::CBoundingBox3d CKvFont::GetTextBounds(IModelView* pView, const CString& text,
                                                        const CPoint3d& point, int alignment) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// A text cache that already exists does not help, because pCache is not consulted before the
// abort.
void CKvFont::DrawCachedText(const CString& text, int justification, IModelView* pView, const CPoint3d& point,
                             IGLTextCache* pCache) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Nothing is allocated, whatever the kind, so there is nothing for a caller to own or free.
IGLTextCache* CKvFont::CreateTextCache(int kind)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Does not hand back the pCache it was given, although the same pointer type goes in and comes
// out.
IGLTextCache* CKvFont::GetTextCache(IGLTextCache* pCache) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Passing false for bApplyToGL does not turn this into a pure calculation that a core program
// could use: the flag is not read, and W and H, which are non-const references, are not filled in.
bool CKvFont::SetupTextTransform(IModelView* pView, IDrawingBase* pDrawing, bool bApplyToGL,
                                 const CPoint3d& point, const CString& text, int alignment,
                                 bool bScreenAligned, const tavrel::geometry::CPlane* pPlane,
                                 bool bKeepReadable, int width, int height, CVector3d& W, CVector3d& H) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// DrawText, DrawScreenAlignedText and DrawPlanarText have separate bodies that do not call one
// another, so the message names the entry point the caller used.
void CKvFont::DrawText(IModelView* pView, const CPoint3d& point, const CString& text, int alignment,
                       int justification, const tavrel::utils::CColor* pColor, bool bFrame, bool bText,
                       bool bScreenAligned, const tavrel::geometry::CPlane* pPlane, bool bKeepReadable,
                       IGLTextCache* pCache)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// A call with both bFrame and bText false, which asks for neither frame nor text, gets no early
// return.
void CKvFont::DrawScreenAlignedText(IModelView* pView, const CPoint3d& point, const CString& text,
                                    int alignment, int justification, const tavrel::utils::CColor* pColor,
                                    bool bFrame, bool bText, const tavrel::geometry::CPlane* pPlane)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CKvFont::DrawPlanarText(IModelView* pView, const CPoint3d& point, const CString& text, int alignment,
                             int justification, const tavrel::utils::CColor* pColor, bool bFrame, bool bText,
                             bool bKeepReadable)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The helper is a pointer here, whereas the Pick members take IPickHelper by reference. Neither
// pHelper nor pElement is dereferenced, so a null in either reaches the same abort.
int CKvFont::PickText(IPickHelper* pHelper, CDrawingElement* pElement, const CPoint3d& point,
                      const CString& text, int alignment, int justification, bool bScreenAligned,
                      bool bKeepReadable, const tavrel::geometry::CPlane* pPlane, bool bExtraPop)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// __PRETTY_FUNCTION__ names the class that this body belongs to, not the run-time type of the
// object. An object of a class derived from CDimension that lands here is still reported as
// CDimension.
void CDimension::Draw(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CDimension::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// An answer of false would read as a hidden dimension, and a caller could then skip it without a
// word; no answer is given.
bool CDimension::IsVisible(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Export belongs to the drawing members as well, so a core program cannot write out a dimension by
// handing it a sink.
bool CDimension::ExportGeometry(IGeometryExportSink& sink)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Has the same name and parameter as CDrawingElement::GetDrawColor, which has its own stub. Both
// are needed because each class declares the member, and a declared member that is used must have
// a body.
tavrel::utils::CColor CDimension::GetDrawColor(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CDimension::GetTextPlacement(IModelView* pView, tavrel::geometry::CPoint3d& anchor, int& alignment,
                                  int& justification)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

CString CDimension::GetValueText(IModelView* pView, int* pNoPlaceholder)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CDimension::DrawDimension(IModelView* pView, bool bDrawNormally)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CDimension::GetPixelLength(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// There is no fallback height for a call without a view: pView is not read, so null does not
// select another path.
double CDimension::GetTextHeight(IModelView* pView, const tavrel::geometry::CPoint3d& point) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CDimension::DrawArrow(IModelView* pView, const tavrel::geometry::CPlane& plane,
                           const tavrel::geometry::CPoint3d& point,
                           const tavrel::geometry::CUnitVector3d& direction, int type, double lineWidth,
                           double size)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Takes no type, lineWidth or size, unlike DrawArrow. The two bodies do not call each other, so
// each prints its own name.
void CDimension::DrawDimensionArrow(IModelView* pView, const tavrel::geometry::CPlane& plane,
                                    const tavrel::geometry::CPoint3d& point,
                                    const tavrel::geometry::CUnitVector3d& direction)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::geometry::CVector3d CDimension::GetTextGap(IModelView* pView, CKvFont* pFont,
                                                   const tavrel::geometry::CPoint3d& point, int alignment)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CDimension::DrawDimensionLine(IModelView* pView, const tavrel::geometry::CPoint3d& A,
                                   const tavrel::geometry::CPoint3d& B,
                                   const tavrel::geometry::CPoint3d& anchor, CKvFont* pFont,
                                   const CString& text, int alignment, bool bAligned)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// tolerance decides nothing here: however large or small it is, neither true nor false comes back.
bool CDimension::IsEdgeOn(double tolerance, const tavrel::geometry::CPlane& plane,
                          const tavrel::geometry::CPoint3d& point, IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// This and DeleteTextCache abort even for a dimension that has never been drawn. Model code that
// drops cached text when a value changes or an object dies must therefore find out that there is a
// cache, or ask HasDrawingLayer, before it calls either of them.
void CDimension::ClearTextCache()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CDimension::DeleteTextCache()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CDimensionRadial::Pick(IPickHelper& pick)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CDimensionRadial::GetTextPlacement(IModelView* pView, tavrel::geometry::CPoint3d& anchor, int& alignment,
                                        int& justification)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

CString CDimensionRadial::GetValueText(IModelView* pView, int* pNoPlaceholder)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CDimensionRadial::DrawDimension(IModelView* pView, bool bDrawNormally)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CDimensionRadial::GetPixelLength(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The parameter list differs from that of CDimensionLinear::PlaceText: two points and a plane in
// place of three points, a side flag and two vectors, with justification as a further output. None
// of the three outputs T, alignment and justification is set.
bool CDimensionRadial::PlaceText(IModelView* pView, const tavrel::geometry::CPoint3d& L0,
                                 const tavrel::geometry::CPoint3d& L1, const tavrel::geometry::CPlane& plane,
                                 tavrel::geometry::CPoint3d& T, int& alignment, int& justification) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CText::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// By its name this changes the text and draws nothing, but it works in a view and so counts as a
// drawing member. The object is unchanged when the program ends.
void CText::BecomeScreenTextInView(ISketchView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CText::Draw(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CText::IsVisible(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CText::Pick(IPickHelper& pick)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CText::ExportGeometry(IGeometryExportSink& sink)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// No empty box comes back that a caller could add to a total without noticing that the text was
// left out.
tavrel::geometry::CBoundingBox3d CText::GetExtents(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CText::IsUnoccluded(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::geometry::CPoint3d CText::GetLeaderEndPoint(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// x and y may be uninitialized variables of the caller and stay so; control never returns to read
// them.
void CText::GetScreenPosition(IModelView* pView, int& x, int& y)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::geometry::CVector3d CText::GetModelLeaderVector(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::geometry::CVector3d CText::GetViewLeaderVector(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// vector is not handed back unchanged: that would look like a valid result while still being in
// view space. The same holds for ModelToViewVector in the other direction.
tavrel::geometry::CVector3d CText::ViewToModelVector(IModelView* pView,
                                                     const tavrel::geometry::CVector3d& vector)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::geometry::CVector3d CText::ModelToViewVector(IModelView* pView,
                                                     const tavrel::geometry::CVector3d& vector)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The declaration asks for room for four points, but not one of them is written, nor are alignment
// and justification.
void CText::ComputeLeaderPoints(IModelView* pView, tavrel::geometry::CPoint3d points[4], int& alignment,
                                int& justification)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::geometry::CPoint3d CText::GetTextAnchor(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::geometry::CPoint3d CText::ScreenToAttachPlane(IModelView* pView,
                                                      const tavrel::geometry::CPoint2d& window)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::geometry::CVector3d CText::ScreenOffsetToModelVector(IModelView* pView,
                                                             const tavrel::geometry::CVector3d& offset)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CText::DrawParts(IModelView* pView, bool bDimmed)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// CText has its own pair of cache members with the same names as those of CDimension; the class in
// the message tells them apart.
void CText::ClearTextCache()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CText::DeleteTextCache()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// type is neither range-checked nor stored before the abort, so a valid value and an invalid one
// have the same end.
void CText::ChangeLeaderTypeInView(ISketchView* pView, int type)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CText::KeepTextSideInView(ISketchView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// box keeps its bounds. A loop that gathers several texts into one box stops at the first of them.
void CText::AddExtentsInView(ISketchView* pView, tavrel::geometry::CBoundingBox3d& box)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Does not go through AddExtentsInView, so a call is reported under this longer name, with
// CTransformation in its parameter list.
void CText::AddTransformedExtentsInView(ISketchView* pView,
                                        const tavrel::geometry::CTransformation& transform,
                                        tavrel::geometry::CBoundingBox3d& box)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}
