/*
 * Places a sketch's axes on a face: origin at the corner that looks lowest and leftmost on screen,
 * z along the face normal, x along an edge at that corner. The view supplies the directions for
 * these choices, and the world axes stand in when there is none. All checks that can give up come
 * before the undo operation is opened, so an early return leaves neither the axes nor the undo
 * state changed.
 */
#include "tools/alignaxestoface.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "model/components/sketchcs.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "viewapi/isketchview.h"

namespace
{

constexpr UINT kAlignAxesOperation = 20047;

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

// The loop's vertex nearest the lower-left corner of its box on screen (window y grows downwards, so
// that corner has the largest y); the first edge's start when no vertex projects.
CVertex* LowerLeftVertex(CLoop* pLoop, CViewDefinition* pDefinition)
{
    // Must not be null, which the caller checks beforehand. The walk below ends when it is back
    // here, or at a null link.
    CEdgeUse* pFirst = pLoop->GetFirstEdgeUse();
    struct Projected
    {
        CVertex* pVertex;
        double x;
        double y;
    };
    std::vector<Projected> points;
    double minX = std::numeric_limits<double>::max();
    // The negated maximum is needed because numeric_limits min() is the smallest positive double,
    // not the lowest value.
    double maxY = -std::numeric_limits<double>::max();
    CEdgeUse* pUse = pFirst;
    do
    {
        CVertex* pVertex = pUse->GetStart();
        CPoint3d window;
        // An infinite coordinate would become the box corner and leave no finite distance, so no
        // vertex would be picked and null returned.
        if (pDefinition != nullptr && pDefinition->Project(pVertex->GetPosition(), window) &&
            std::isfinite(window.X()) && std::isfinite(window.Y()))
        {
            points.push_back({pVertex, window.X(), window.Y()});
            minX = std::min(minX, window.X());
            maxY = std::max(maxY, window.Y());
        }
        pUse = pUse->GetNext();
    } while (pUse != nullptr && pUse != pFirst);
    if (points.empty())
        return pFirst->GetStart();
    CVertex* pBest = nullptr;
    double best = std::numeric_limits<double>::max();
    for (const Projected& p : points)
    {
        // Squared distance is enough for comparing. For a diamond (50,10), (90,50), (50,90),
        // (10,50) the corner is (10,90); the last two both give 1600, and the strict comparison
        // keeps the one met first.
        const double d = (p.x - minX) * (p.x - minX) + (p.y - maxY) * (p.y - maxY);
        if (d < best)
        {
            best = d;
            pBest = p.pVertex;
        }
    }
    return pBest;
}

} // namespace

void AlignAxesToFace(CFace* pFace, ISketchView* pView, CSketchCS* pAxes)
{
    CLoop* pLoop = pFace != nullptr ? pFace->GetOuterLoop() : nullptr;
    if (pLoop == nullptr || pLoop->GetFirstEdgeUse() == nullptr || pAxes == nullptr)
        return;
    CViewDefinition* pDefinition = pView != nullptr ? pView->GetViewDefinition() : nullptr;
    const CVector3d depth = pDefinition != nullptr ? CVector3d(pDefinition->GetZAxis()) : CVector3d(0, 0, 1);
    const CVector3d across = pDefinition != nullptr ? CVector3d(pDefinition->GetXAxis()) : CVector3d(1, 0, 0);

    CVector3d z(pFace->GetNormal());
    // Turns the normal to the side of the view's Z axis: with depth (0,0,1), a normal of (0,0,-1)
    // becomes (0,0,1). A face seen exactly edge-on keeps its normal.
    if (z.Dot(depth) < 0.0)
        z = -z;

    CVertex* pOrigin = LowerLeftVertex(pLoop, pDefinition);
    const CPoint3d origin = pOrigin->GetPosition();

    CVector3d x(0, 0, 1);
    // Below any possible value of along, so even an edge at right angles to the screen's
    // horizontal, which gives 0, is taken when it is the only one.
    double bestAcross = -1.0;
    for (int i = 0; i < pOrigin->CountEdges(); ++i)
    {
        CEdge* pEdge = pOrigin->GetEdge(i);
        // Edges that meet at the origin but border only other faces would lead x out of this face.
        if (pEdge == nullptr || pEdge->GetEdgeUseOnFace(pFace) == nullptr)
            continue;
        CVector3d direction = pEdge->GetOtherVertex(pOrigin)->GetPosition() - origin;
        if (direction.Length() <= 0.0)
            continue;
        direction = direction / direction.Length();
        // The sign is dropped only for comparing; x still points away from the origin, even when
        // that is to the left.
        const double along = std::fabs(direction.Dot(across));
        if (along > bestAcross)
        {
            bestAcross = along;
            x = direction;
        }
    }
    // This order makes the axes right-handed: z (0,0,1) and x (1,0,0) give y (0,1,0).
    const CVector3d y = z.Cross(x);
    // A red axis along the normal leaves no plane to put the axes on.
    if (y.Length() <= 0.0)
        return;

    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    CUndoManager* pUndo = pModel != nullptr ? pModel->GetUndoManager() : nullptr;
    // Without an active model the axes are still set, just outside any undo operation.
    if (pUndo != nullptr)
        pUndo->StartOperation(kAlignAxesOperation);
    pAxes->Set(origin, CUnitVector3d(x), CUnitVector3d(y / y.Length()), CUnitVector3d(z));
    if (pUndo != nullptr)
        pUndo->CommitOperation(2);
}
