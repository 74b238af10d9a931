#include "hlr/hlrscopes.h"

#include "hlr/hlr.h"

#include "model/components/componentinstance.h"
#include "viewapi/isketchview.h"

CHlrInstanceScope::CHlrInstanceScope(ISketchView* pView, CComponentInstance* pInstance,
                                     const tavrel::geometry::CTransformation& placement)
    : m_pView(pView), m_pInstance(pInstance)
{
    if (m_pView == nullptr)
        return;
    // The instance's faces and edges see their inherited material and layer, and camera-facing
    // instances inside it turn with the view's transformation. Nothing is drawn through GL.
    m_pView->PushInstance(m_pInstance);
    m_pInstance->PushMaterial(m_pView);
    m_pInstance->PushLayer(m_pView);
    m_pView->PushTransform(placement, false);
}

CHlrInstanceScope::~CHlrInstanceScope()
{
    if (m_pView == nullptr)
        return;
    m_pView->PopTransform(false);
    m_pInstance->PopMaterial(m_pView);
    m_pInstance->PopLayer(m_pView);
    m_pView->PopInstance();
}

CHlrClipPlaneScope::CHlrClipPlaneScope(CHlr& run, CComponent* pComponent,
                                       const tavrel::geometry::CTransformation& M)
    : m_run(run), m_pPlane(run.PushSectionClipPlane(pComponent, M))
{
}

CHlrClipPlaneScope::~CHlrClipPlaneScope()
{
    // Inner levels have popped their own records by now.
    if (m_run.GetClipPlanes() == m_pPlane)
        m_run.PopClipPlane();
}
