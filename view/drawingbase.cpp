/*
 * Keeps the state of a nested drawing walk in stacks: transformations, their inverses, eye points,
 * view directions, geometry filters and section planes. PushTransform takes them one level deeper
 * and PopTransform goes one level back, so the two must pair up with the same bApplyToGL.
 * PushLocalView has to supply the world eye and direction before the first PushTransform, which
 * derives the local values from them. Filters are deleted here when they are popped, cleared or
 * left over at destruction.
 */
#include "view/drawingbase.h"

#include <GL/gl.h>

#include "foundation/cexception.h"
#include "geometry/geomfilter.h"
#include "geometry/vector3d.h"

using tavrel::geometry::CGeomFilterCombined;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::IGeomFilter;

namespace
{

// Misuse is reported with the lines callers and logs know this file by.
constexpr const char* kDrawingBaseSource = "baseapp/drawingbase";

} // namespace

CDrawingBase::CDrawingBase()
{
    m_transformStack.reserve(4);
    m_inverseTransformStack.reserve(4);
    m_geomFilterStack.reserve(5);
}

CDrawingBase::~CDrawingBase()
{
    for (IGeomFilter* filter : m_geomFilterStack)
        delete filter;
}

void CDrawingBase::PushTransform(const CTransformation& t, bool bApplyToGL)
{
    if (m_transformStack.empty())
    {
        m_transformStack.push_back(t);
        m_inverseTransformStack.push_back(t.GetInverse());
    }
    else
    {
        // The new step stands on the right: t takes a local point to the parent's coordinates, and
        // the parent's entry takes it on to world coordinates.
        CTransformation product = m_transformStack.back() * t;
        m_transformStack.push_back(product);
        // Always the inverse of the product itself, never one built from the inverse stack.
        product.Invert();
        m_inverseTransformStack.push_back(product);
    }
    const CTransformation& inverse = m_inverseTransformStack.back();

    CPoint3d eye;
    if (m_eyePointStack.empty())
        AfxAssertFailedLine(kDrawingBaseSource, 224, "0");
    else
        eye = m_eyePointStack.front();
    // The inverse leads from world coordinates straight to the new depth, so it is applied to
    // entry 0. Applied to the top entry, it would undo the outer steps a second time.
    inverse.Transform(eye);
    m_eyePointStack.push_back(eye);

    CVector3d direction(0, 0, 1);
    if (m_viewDirectionStack.empty())
        AfxAssertFailedLine(kDrawingBaseSource, 242, "0");
    else
        direction = CVector3d(m_viewDirectionStack.front());
    inverse.Transform(direction);
    m_viewDirectionStack.push_back(CUnitVector3d(direction));

    if (bApplyToGL)
    {
        double matrix[16];
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glMultMatrixd(t.GetMatrix(matrix));
    }

    if (!m_geomFilterStack.empty())
    {
        IGeomFilter* clone = nullptr;
        // The clone gets the inverse of t alone, since the entry below is already in the parent's
        // coordinates. A null entry is pushed on as null, so the filter stack still grows by one
        // and PopTransform can take one off.
        if (IGeomFilter* top = m_geomFilterStack.back())
        {
            clone = top->Clone();
            if (clone != nullptr)
                clone->Transform(t.GetInverse());
        }
        m_geomFilterStack.push_back(clone);
    }

    m_sectionPlaneStack.Transform(t);
}

void CDrawingBase::PopTransform(bool bApplyToGL)
{
    if (m_transformStack.empty())
    {
        AfxAssertFailedLine(kDrawingBaseSource, 119, "!m_transformStack.empty()");
        // Nothing was pushed for this pop: the other stacks stay as they are.
        return;
    }
    m_transformStack.pop_back();
    m_inverseTransformStack.pop_back();
    if (bApplyToGL)
        glPopMatrix();
    // Does nothing on an empty stack, which fits a push that found no filter to clone.
    PopGeomFilter();
    m_sectionPlaneStack.PopTransform();
    // The world entry stays: only what this push added goes.
    if (m_eyePointStack.size() > 1)
        m_eyePointStack.pop_back();
    if (m_viewDirectionStack.size() > 1)
        m_viewDirectionStack.pop_back();
}

bool CDrawingBase::IsTransformActive() const
{
    return !m_transformStack.empty();
}

CTransformation CDrawingBase::GetTransformation() const
{
    return m_transformStack.empty() ? CTransformation() : m_transformStack.back();
}

CTransformation CDrawingBase::GetInverseTransformation() const
{
    return m_inverseTransformStack.empty() ? CTransformation() : m_inverseTransformStack.back();
}

CPoint3d CDrawingBase::GetLocalEyePoint() const
{
    if (m_eyePointStack.empty())
    {
        AfxAssertFailedLine(kDrawingBaseSource, 215, "0");
        return CPoint3d();
    }
    return m_eyePointStack.back();
}

CUnitVector3d CDrawingBase::GetLocalViewDirection() const
{
    if (m_viewDirectionStack.empty())
    {
        AfxAssertFailedLine(kDrawingBaseSource, 233, "0");
        return CUnitVector3d(0, 0, 1);
    }
    return m_viewDirectionStack.back();
}

// Replaces both stacks instead of nesting: whatever depth they had, one world entry is left, and
// PopTransform never removes that last entry.
void CDrawingBase::PushLocalView(const CPoint3d& eye, const CUnitVector3d& direction)
{
    m_eyePointStack.clear();
    m_viewDirectionStack.clear();
    m_eyePointStack.push_back(eye);
    m_viewDirectionStack.push_back(direction);
}

IGeomFilter* CDrawingBase::GetGeomFilter() const
{
    return m_geomFilterStack.empty() ? nullptr : m_geomFilterStack.back();
}

void CDrawingBase::ClearGeomFilters()
{
    while (!m_geomFilterStack.empty())
        PopGeomFilter();
}

void CDrawingBase::PushGeomFilter(IGeomFilter* filter)
{
    IGeomFilter* current = GetGeomFilter();
    if (current == nullptr || filter == nullptr)
    {
        m_geomFilterStack.push_back(filter);
        return;
    }
    // The combination gets a clone of the current filter, so the entry below remains a separate
    // object and is in force again once this one is popped. A null on either side leaves nothing
    // to combine, and the given filter is stored as it is.
    m_geomFilterStack.push_back(new CGeomFilterCombined(current->Clone(), filter));
}

void CDrawingBase::PopGeomFilter()
{
    if (m_geomFilterStack.empty())
        return;
    IGeomFilter* top = m_geomFilterStack.back();
    m_geomFilterStack.pop_back();
    delete top;
}

void CDrawingBase::PushSectionPlane(CSectionPlane* plane, bool bApplyToGL)
{
    m_sectionPlaneStack.Push(plane, bApplyToGL);
}

void CDrawingBase::PopSectionPlane(bool bApplyToGL)
{
    m_sectionPlaneStack.Pop(bApplyToGL);
}

void CDrawingBase::SetIgnoreSectionPlanes(bool bIgnore)
{
    m_sectionPlaneStack.SetIgnoreSectionPlanes(bIgnore);
}

CActiveSectionPlaneStack* CDrawingBase::GetActiveSectionPlaneStack()
{
    return &m_sectionPlaneStack;
}
