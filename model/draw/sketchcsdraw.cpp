// How the drawing axes show in a view and answer a pick: three lines through the origin, solid on the
// positive side and dotted on the negative, picked at the point of an axis nearest the pick ray.
#include <algorithm>
#include <limits>

#include "foundation/color.h"
#include "geometry/line3d.h"
#include "geometry/ray3d.h"
#include "model/components/sketchcs.h"
#include "viewapi/imodelview.h"
#include "viewapi/ipickhelper.h"

using namespace tavrel::geometry;
using tavrel::utils::CColor;

void CSketchCS::Draw(IModelView* pView)
{
    // Nothing goes into the item buffer; Pick finds the axes by geometry instead.
    if (pView == nullptr || pView->GetDrawMode() == kDrawItemBuffer || !IsVisible(pView))
        return;
    pView->SetLighting(false);
    const CColor colors[3] = {CColor(0.7, 0.0, 0.0, 1.0), CColor(0.0, 0.7, 0.0, 1.0),
                              CColor(0.0, 0.0, 0.7, 1.0)};
    // The three solid halves are drawn first, then the three dotted ones. The pattern 0x8888 has
    // one bit in four set.
    for (double sign : {1.0, -1.0})
    {
        const unsigned short stipple = sign > 0.0 ? 0 : 0x8888;
        for (int i = 0; i < 3; ++i)
        {
            CUnitVector3d direction = GetAxis(i);
            if (sign < 0.0)
                direction.Reverse();
            pView->DrawInfiniteLine(CLine3d(CRay3d(m_origin, direction), false, true), stipple, false,
                                    colors[i], 1.0);
        }
    }
}

int CSketchCS::Pick(IPickHelper& helper)
{
    IPickHelper* pHelper = &helper;
    if (!pHelper->IsElementVisible(this) || pHelper->GetPickMethod() != kPickPoint)
        return 0;
    const CRay3d& ray = pHelper->GetLocalPickRay();
    int result = 0;
    for (int i = 0; i < 3; ++i)
    {
        CPoint3d onAxis;
        CPoint3d onRay;
        if (!CRay3d(m_origin, GetAxis(i)).GetClosestPoints(ray, onAxis, onRay))
            continue;
        result = pHelper->TestPoint(onAxis);
        // The axes are tried in index order and the first hit, marked by bit 1, ends the search,
        // even if a later axis is nearer.
        if ((result & 1) != 0)
            break;
    }
    return result;
}

bool CSketchCS::GetPickDepth(IPickHelper& helper, double& dNear, double& dFar)
{
    IPickHelper* pHelper = &helper;
    dNear = dFar = 0.0;
    const CRay3d& ray = pHelper->GetLocalPickRay();
    bool bFound = false;
    double depth = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i)
    {
        CPoint3d onAxis;
        CPoint3d onRay;
        if (!CRay3d(m_origin, GetAxis(i)).GetClosestPoints(ray, onAxis, onRay))
            continue;
        // Depth runs along the pick ray, from its origin to the point nearest the axis, and the
        // smallest of the three serves as both near and far: 5, 3 and 8 give 3 and 3. An axis
        // without closest points is left out; when all are, the outputs stay 0 and the answer is
        // false.
        depth = std::min(depth, ray.GetOrigin().Distance(onRay));
        bFound = true;
    }
    if (!bFound)
        return false;
    dNear = dFar = depth;
    return true;
}
