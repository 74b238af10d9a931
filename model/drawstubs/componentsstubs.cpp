// Drawing-member stubs of the model's components, instances, section planes and openings (drawlayerstubs.h).
#include "model/components/component.h"
#include "model/components/componentcs.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/opening.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/drawstubs/drawlayerstubs.h"

// __PRETTY_FUNCTION__, a GCC and Clang extension, spells out the class and the parameter types, so
// this Draw can be told from those of the other classes; __func__ would give only the bare name.
void CSketchCS::Draw(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// There is no return statement, and dNear and dFar are not written. C++ leaves running off the end
// of a non-void function undefined, so the stub depends on DrawingLayerMissing not coming back.
bool CSketchCS::GetPickDepth(IPickHelper& helper, double& dNear, double& dFar)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// No value stands for a miss here: the stub never reports that nothing was picked, so a caller
// can't mistake it for an empty result.
int CSketchCS::Pick(IPickHelper& helper)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// A non-inline member may be defined only once in a program, so this body and one that draws can't
// be linked together.
void CComponentCS::Draw(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The point and vector types are spelled with their namespace because this file has no using
// declarations.
void CComponentCS::DrawAxis(IModelView* pView, const tavrel::geometry::CVector3d& eye,
                            const tavrel::geometry::CPoint3d& start, const tavrel::geometry::CPoint3d& end,
                            double width, double red, double green, double blue)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponentCS::DrawBoundsRectangle(const tavrel::geometry::CPoint3d& min,
                                       const tavrel::geometry::CPoint3d& max, IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CSectionPlane::Draw(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CSectionPlane::GetPickDepth(IPickHelper& helper, double& dNear, double& dFar)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CSectionPlane::IsVisible(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CSectionPlane::Pick(IPickHelper& helper)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The const belongs to the signature: without it the definition would not match its declaration
// and would not compile.
bool CSectionPlane::IsCutVisible(IModelView* pView) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CSectionPlane::EnsureSlice(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Not even null is returned, so the result can't be used to ask whether a slice exists, and
// bRebuild has no effect.
CSectionPlaneSlice* CSectionPlane::GetSlice(IModelView* pView, bool bRebuild)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CSectionPlane::DrawCut(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The colour is returned by value, so its complete type has to come in through the headers
// included above.
tavrel::utils::CColor CSectionPlane::GetCutColor(IModelView* pView) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The rectangle is passed by reference and is not touched before the report, so it keeps what the
// caller put in it.
void CSectionPlane::ExpandDisplayRect(IModelView* pView, const tavrel::geometry::CTransformation& frame,
                                      tavrel::geometry::CBoundingBox2d& rect, bool bPlaneFrame)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// No GL clip plane is enabled and the id is not recorded.
void CSectionPlane::EnableGLClip(int id)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CSectionPlane::DisableGLClip()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CSectionPlane::DrawSymbol(IModelView* pView, bool bActive)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// A release is reported just as a draw is, not silently accepted, so clean-up code that calls it
// ends in DrawingLayerMissing too.
void CSectionPlane::ReleaseSlice()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// A free function: if its parameter types drift from the declaration, it becomes another overload
// and callers fail at link time, where a member would be refused by the compiler. The 4 is not
// enforced either, as an array parameter is a plain pointer.
int PickQuadAsFace(CDrawingElement* pElement, const tavrel::geometry::CPoint3d corners[4],
                   IPickHelper* pHelper)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponentInstance::Draw(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponentInstance::DrawShadows(IModelView* pView, CShadowDrawContext& context)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CComponentInstance::PassesBoundsTest(const tavrel::geometry::IGeomFilter& filter)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CComponentInstance::Pick(IPickHelper& pick)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CComponentInstance::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The hit point is not written, so it must not be read as an intersection.
int CComponentInstance::Intersect(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& hit)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Neither hit nor path is filled in; a path handed in with entries would keep them up to the
// report.
bool CComponentInstance::IntersectPickRay(const tavrel::geometry::CLine3d& line, double scale,
                                          tavrel::geometry::CPoint3d& hit, CInstancePath& path,
                                          bool bSkipHidden)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponentInstance::DrawAnnotations(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponentInstance::DrawItemBuffer(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponentInstance::DrawHighlightedEdges(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// As with the other results returned by value, no default transformation is made up: an identity
// here could pass for a real placement.
tavrel::geometry::CTransformation
CComponentInstance::GetShadowTransform(IModelView* pView, const CShadowDrawContext& context) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// No empty box is returned in place of the bounds, since a caller could take that for an instance
// with nothing to show.
tavrel::geometry::CBoundingBox3d CComponentInstance::GetViewBounds(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CComponentInstance::HitsViewBounds(IModelView* pView, int x, int y)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponentInstance::DrawEditBox(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponentInstance::DrawEditAxes(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::geometry::CBoundingBox3d CComponentInstance::GetContextBounds(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

tavrel::geometry::CTransformation CComponentInstance::GetDrawTransform(IModelView* pView) const
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Neither a context nor a GL matrix is changed before the report, so there is nothing half done
// for PopContext to undo.
void CComponentInstance::PushContext(IModelView* pView, const tavrel::geometry::CTransformation& transform,
                                     bool bApplyToGL)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponentInstance::PopContext(IModelView* pView, bool bApplyToGL)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Another free function, so its signature has to be kept equal to the declaration by hand.
bool IsInstanceVisibleInView(CComponentInstance* pInstance, ISketchView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The box collects bounds through the reference; nothing is added to it here.
void CComponent::AddScreenBounds(IModelView* pView, tavrel::geometry::CBoundingBox3d& box)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::Draw(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::DrawShadows(IModelView* pView, CShadowDrawContext& context)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CComponent::Pick(IPickHelper& pick)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CComponent::GetPickDepth(IPickHelper& pick, double& dNear, double& dFar)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

int CComponent::Intersect(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& point)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CComponent::IntersectPickRay(const tavrel::geometry::CLine3d& line, double scale,
                                  tavrel::geometry::CPoint3d& hit, CInstancePath& path, bool bSkipHidden)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Takes a ray where IntersectPickRay takes a line, so the two are not interchangeable although
// their other parameters agree.
bool CComponent::IntersectRay(const tavrel::geometry::CRay3d& ray, double scale,
                              tavrel::geometry::CPoint3d& hit, CInstancePath& path, bool bSkipHidden)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The component comes in as an argument, and it is not dereferenced here, so a null one reaches
// the report like any other.
tavrel::geometry::CBoundingBox3d
CComponent::GetVisibleBounds(CComponent* pComponent, const tavrel::geometry::CTransformation& transform,
                             const CRenderingOptions& options)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The result is an int and not a bool, so don't assume that it is a plain yes or no; the stub
// supplies no value.
int CComponent::TestBoundsInView(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::DrawWithNprEdges(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::DrawOpaquePass(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::DrawSortedPass(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// No transparencyClass is treated apart, and pSorter is neither read nor given any faces.
void CComponent::DrawFaces(IModelView* pView, int transparencyClass, CTransparencySorter* pSorter)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::DrawEdges(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::DrawOtherElements(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::DrawAnnotations(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::DrawSectionPlanes(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::DrawItemBuffer(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::DrawHighlightedEdges(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::DrawBoundingBox(IModelView* pView, double width, int pixels)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::SetDebugBoundsColor(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

bool CComponent::IsHiddenByColorMode(IModelView* pView)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// Takes no view, yet it is reported like the drawing members, so code that calls it without
// drawing anything also ends here.
void CComponent::ClassifySolid()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// The value is not stored, and bRecursive reaches no nested component.
void CComponent::SetSolidState(int value, bool bRecursive)
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

void CComponent::ClearFaceShadowClass()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}

// No GL list is deleted here. Code that lets go of a definition's drawing data therefore reaches
// the report even if nothing was ever drawn.
void CComponentDefinition::ReleaseDisplayList()
{
    DrawingLayerMissing(__PRETTY_FUNCTION__);
}
