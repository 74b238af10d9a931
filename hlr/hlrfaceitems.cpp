// Faces into hidden-line items in print space: one item per face with its holes and the openings
// glued instances cut into it, or, where a section plane or the near plane cuts the face, one item per
// triangle of the face left after clipping.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/plane.h"
#include "geometry/polygonmesh.h"
#include "geometry/ray3d.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "hlr/hlr.h"
#include "hlr/hlrscopes.h"
#include "model/algorithms/facetomesh.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/opening.h"
#include "model/components/sectionplane.h"
#include "model/options/renderingoptions.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "platform/base/cores.h"
#include "viewapi/isketchview.h"

using namespace tavrel::geometry;

namespace
{

// Planes and areas closer than this count as touching.
constexpr double kFaceItemTolerance = 0.001;

double OuterArea(const std::vector<CPoint3d>& points)
{
    if (points.size() < 3)
        return 0.0;
    CVector3d sum(0, 0, 0);
    for (size_t k = 2; k < points.size(); ++k)
        sum += (points[k - 1] - points[0]).Cross(points[k] - points[0]);
    return std::fabs(0.5 * sum.Length());
}

void AppendSegment(std::vector<double>& segments, const CPoint3d& from, const CPoint3d& to)
{
    segments.insert(segments.end(), {from.m_x, from.m_y, from.m_z, to.m_x, to.m_y, to.m_z});
}

} // namespace

bool CHlr::IsPerspectivePrint() const
{
    return m_perspectiveDistance > 1e-10;
}

CHlr::FaceShade CHlr::FaceShadeOf(CFace* pFace)
{
    return FaceShade{pFace->GetSideColor(m_pView, pFace->IsFrontFacing(m_pView)),
                     HlrShadeLevels::FromView(m_pView)};
}

void CHlr::ShadeFaceItem(HlrItem& item, CFace* pFace, const FaceShade& shade, const CTransformation& T) const
{
    const CVector3d n = T * CVector3d(pFace->GetNormal());
    const CUnitVector3d normal = n.Length() > 0.0 ? CUnitVector3d(n) : pFace->GetNormal();
    ShadeItem(item, shade.levels, shade.sideColour, normal, m_shadingLight);
}

void CHlr::KeepFaceItem(int* pCounter)
{
    m_items.KeepItem();
    if (pCounter != nullptr)
        ++*pCounter;
}

// What a whole face's item needs of the walk; the rest it reads of the face and the run's camera,
// which stay as they are while items are made.
struct CHlr::FaceItemJob
{
    CFace* pFace;
    // The face's transformation into print space, among the batch's.
    size_t transform;
    FaceShade shade;
    // The openings that glued instances the view shows cut into the face; null for none.
    std::unique_ptr<CEnumOpeningLoopFace> pOpenings;
};

// What making one face's item works in, kept from face to face.
struct CHlr::FaceItemScratch
{
    std::vector<double> segments;
    std::vector<int32_t> loopSizes;
    std::vector<CPoint3d> outer;
};

struct CHlr::FaceItemBatch
{
    // Enough faces that handing them out costs little beside them, few enough that what waits stays
    // small.
    static constexpr size_t kMostWaiting = 1 << 15;
    // The faces a thread takes at a time: runs slowed by the machine's other work are taken up by the
    // other threads.
    static constexpr size_t kRun = 1024;

    std::vector<FaceItemJob> jobs;
    std::vector<CTransformation> transforms;
    // Counts the batches made: a level of the walk whose faces wait has its transformation among
    // the batch's while this is what it was.
    unsigned made = 0;
    std::vector<ModelBox> boxes;
    std::vector<unsigned char> kept;
};

int CHlr::CollectFaceItems(CComponent* pComponent, const CTransformation& T, int* pCounter)
{
    const int before = m_items.GetCount();
    FaceItemBatch batch;
    WalkFaceItems(pComponent, T, batch);
    MakeWaitingFaceItems(batch);
    const int made = m_items.GetCount() - before;
    if (pCounter != nullptr)
        *pCounter += made;
    return made;
}

void CHlr::WalkFaceItems(CComponent* pComponent, const CTransformation& T, FaceItemBatch& batch)
{
    if (pComponent == nullptr)
        return;
    // A definition that holds itself (a broken file) is walked once.
    CComponentWalkGuard guard(pComponent);
    if (!guard.Entered())
        return;
    CHlrClipPlaneScope clipScope(*this, pComponent, T);

    // This level's transformation among the batch's, once a face of it waits.
    size_t transform = 0;
    unsigned listedIn = batch.made - 1;
    std::unique_ptr<IEntityIterator> it(pComponent->CreateIterator());
    CEntity* pEntity = nullptr;
    while (it && it->Next(pEntity))
    {
        if (pEntity == nullptr)
            continue;
        StepProgress();
        switch (pEntity->GetEntityType())
        {
        case KVR_Face:
        {
            auto* pFace = static_cast<CFace*>(pEntity);
            if (!pFace->IsVisible(m_pView))
                break;
            const FaceItemShape shape = ShapeOfFaceItem(pFace, T);
            if (shape == FaceItemShape::kCut)
            {
                // Its triangles are clipped by the planes of the walk: the items before them are made
                // first, in their order.
                MakeWaitingFaceItems(batch);
                AddTessellatedFaceItems(pFace, T, nullptr);
            }
            if (shape != FaceItemShape::kWhole)
                break;
            if (listedIn != batch.made)
            {
                batch.transforms.push_back(T);
                transform = batch.transforms.size() - 1;
                listedIn = batch.made;
            }
            std::unique_ptr<CEnumOpeningLoopFace> pOpenings(EnumOpeningLoops(pFace, m_pView));
            if (pOpenings->GetCount() == 0)
                pOpenings.reset();
            batch.jobs.push_back(FaceItemJob{pFace, transform, FaceShadeOf(pFace), std::move(pOpenings)});
            if (batch.jobs.size() == FaceItemBatch::kMostWaiting)
                MakeWaitingFaceItems(batch);
            break;
        }
        case KVR_ComponentInstance:
        case KVR_Group:
        case KVR_Image:
        {
            auto* pInstance = static_cast<CComponentInstance*>(pEntity);
            if (!pInstance->IsVisible(m_pView))
                break;
            const CTransformation placement = pInstance->GetDrawTransform(m_pView);
            CHlrInstanceScope scope(m_pView, pInstance, placement);
            WalkFaceItems(pInstance->GetDefinition(), T * placement, batch);
            break;
        }
        default:
            break;
        }
    }
}

void CHlr::MakeWaitingFaceItems(FaceItemBatch& batch)
{
    const size_t count = batch.jobs.size();
    if (count == 0)
        return;
    const int first = m_items.GetCount();
    // The slots' chunks are made on the run's thread, as one face after another would make them; the
    // items' own arrays come from the heap of the thread that makes them, and go with the items.
    m_items.ReserveSlots(static_cast<int>(count));
    batch.boxes.resize(count);
    batch.kept.resize(count);
    platform::RunInRuns(
        count, FaceItemBatch::kRun,
        [&](size_t begin, size_t end)
        {
            FaceItemScratch scratch;
            for (size_t j = begin; j < end; ++j)
            {
                HlrItem& item = *m_items.GetSlot(first + static_cast<int>(j));
                InitHlrItem(item);
                const FaceItemJob& job = batch.jobs[j];
                batch.kept[j] =
                    MakeFaceItem(item, job, batch.transforms[job.transform], scratch, batch.boxes[j]) ? 1 : 0;
            }
        });
    // A face without area leaves no gap: the items after it move up into its slot.
    for (size_t j = 0; j < count; ++j)
    {
        if (batch.kept[j] == 0)
            continue;
        const int index = m_items.GetCount();
        HlrItem* pSlot = m_items.GetSlot(first + static_cast<int>(j));
        if (index != first + static_cast<int>(j))
        {
            HlrItem* pTo = m_items.GetSlot(index);
            *pTo = *pSlot;
            pSlot->segments = nullptr;
            pSlot->loopSizes = nullptr;
            InitHlrItem(*pSlot);
        }
        KeepFaceItem(nullptr);
        const size_t slot = static_cast<size_t>(index);
        if (m_itemModelBoxes.size() <= slot)
            m_itemModelBoxes.resize(
                slot + 1, ModelBox{{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}});
        m_itemModelBoxes[slot] = batch.boxes[j];
    }
    batch.jobs.clear();
    batch.transforms.clear();
    ++batch.made;
}

CHlr::FaceItemShape CHlr::ShapeOfFaceItem(CFace* pFace, const CTransformation& T) const
{
    CLoop* pOuter = pFace->GetOuterLoop();
    if (pOuter == nullptr || pOuter->GetFirstEdgeUse() == nullptr)
        return FaceItemShape::kNone;
    bool bAsked = IsPerspectivePrint();
    for (CHlrClipPlane* pPlane = m_pClipPlanes; pPlane != nullptr && !bAsked; pPlane = pPlane->m_pNext)
        bAsked = pPlane->IsActive();
    if (!bAsked)
        return FaceItemShape::kWhole;

    // Which side of the active section planes and of the near plane the outer loop lies on.
    bool bBehind = false, bInFront = false, bBeyond = false, bBefore = false;
    CEdgeUse* pUse = pOuter->GetFirstEdgeUse();
    const int count = pOuter->CountEdges();
    for (int k = 0; k < count && pUse != nullptr; ++k, pUse = pUse->GetNext())
    {
        const CPoint3d p = T * pUse->GetStart()->GetPosition();
        for (CHlrClipPlane* pPlane = m_pClipPlanes; pPlane != nullptr; pPlane = pPlane->m_pNext)
        {
            if (!pPlane->IsActive())
                continue;
            if (pPlane->m_plane.SignedDistanceTo(p) < kFaceItemTolerance)
                bBehind = true;
            else
                bInFront = true;
        }
        if (IsPerspectivePrint())
            (p.m_z > m_nearZ ? bBeyond : bBefore) = true;
    }
    if ((bBehind && !bInFront) || (bBeyond && !bBefore))
        return FaceItemShape::kNone;
    if ((bBehind && bInFront) || (bBeyond && bBefore))
        return FaceItemShape::kCut;
    return FaceItemShape::kWhole;
}

int CHlr::AddFaceItem(CFace* pFace, const CTransformation& T, int* pCounter)
{
    if (pFace == nullptr)
    {
        m_items.PrepareSlot();
        return 0;
    }
    const FaceItemShape shape = ShapeOfFaceItem(pFace, T);
    if (shape == FaceItemShape::kNone)
        return 0;
    if (shape == FaceItemShape::kCut)
        return AddTessellatedFaceItems(pFace, T, pCounter);

    HlrItem* pItem = m_items.PrepareSlot();
    if (pItem == nullptr)
        return 0;
    std::unique_ptr<CEnumOpeningLoopFace> pOpenings(EnumOpeningLoops(pFace, m_pView));
    const FaceItemJob job{pFace, 0, FaceShadeOf(pFace), std::move(pOpenings)};
    FaceItemScratch scratch;
    ModelBox box;
    if (!MakeFaceItem(*pItem, job, T, scratch, box))
        return 0;
    KeepFaceItem(pCounter);
    const size_t index = static_cast<size_t>(m_items.GetCount() - 1);
    if (m_itemModelBoxes.size() <= index)
        m_itemModelBoxes.resize(index + 1,
                                ModelBox{{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}});
    m_itemModelBoxes[index] = box;
    return 1;
}

bool CHlr::MakeFaceItem(HlrItem& item, const FaceItemJob& job, const CTransformation& T,
                        FaceItemScratch& scratch, ModelBox& box) const
{
    CFace* pFace = job.pFace;
    ShadeFaceItem(item, pFace, job.shade, T);

    // The face's own loops, outer first, then the openings cut into it, each a closed chain.
    std::vector<double>& segments = scratch.segments;
    std::vector<int32_t>& loopSizes = scratch.loopSizes;
    std::vector<CPoint3d>& outer = scratch.outer;
    segments.clear();
    loopSizes.clear();
    outer.clear();
    box = ModelBox{{HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}};
    auto addLoop = [&](CLoop* pLoop, const CTransformation& M, bool bBackwards, bool bOuter)
    {
        CEdgeUse* pUse = pLoop != nullptr ? pLoop->GetFirstEdgeUse() : nullptr;
        const int count = pLoop != nullptr ? pLoop->CountEdges() : 0;
        int added = 0;
        for (int k = 0; k < count && pUse != nullptr; ++k, pUse = pUse->GetNext())
        {
            CPoint3d from = M * pUse->GetStart()->GetPosition();
            CPoint3d to = M * pUse->GetEnd()->GetPosition();
            const CPoint3d model = m_modelFromView * from;
            const double coordinates[3] = {model.m_x, model.m_y, model.m_z};
            for (int c = 0; c < 3; ++c)
            {
                box.low[c] = std::min(box.low[c], coordinates[c]);
                box.high[c] = std::max(box.high[c], coordinates[c]);
            }
            if (bBackwards)
                std::swap(from, to);
            Project(from);
            Project(to);
            AppendSegment(segments, from, to);
            if (bOuter)
                outer.push_back(from);
            ++added;
        }
        loopSizes.push_back(added);
    };
    for (int l = 0; l < pFace->CountLoops(); ++l)
        addLoop(pFace->GetLoop(l), T, false, l == 0);
    COpeningLoop* pOpening = nullptr;
    while (job.pOpenings != nullptr && job.pOpenings->Next(pOpening))
        if (pOpening != nullptr)
            addLoop(pOpening->GetLoop(), T * pOpening->GetTransformation(), pOpening->GetFlip(), false);

    const int segmentCount = static_cast<int>(segments.size() / 6);
    const bool bLoops = loopSizes.size() > 1;
    SetHlrItemSegments(item, segments.data(), segmentCount, bLoops ? loopSizes.data() : nullptr,
                       bLoops ? static_cast<int>(loopSizes.size()) : 0);

    CPlane plane(0, 0, 1, 0);
    if (!plane.FitToPoints(static_cast<int>(outer.size()), outer.data()))
    {
        plane = CPlane(0, 0, 1, 0);
        if (OuterArea(outer) < kFaceItemTolerance)
        {
            // The slot stays for the next face; its arrays go now.
            InitHlrItem(item);
            return false;
        }
    }
    item.a = plane.m_a;
    item.b = plane.m_b;
    item.c = plane.m_c;
    item.d = plane.m_d;
    return true;
}

int CHlr::AddTessellatedFaceItems(CFace* pFace, const CTransformation& T, int* pCounter)
{
    CPolygonMesh mesh;
    {
        CFaceToMesh tesselator(pFace, &mesh);
        tesselator.Tesselate(m_pView, true, false);
    }
    int made = 0;
    for (int p = 1; p <= mesh.CountPolygons(); ++p)
    {
        m_inputVertices.clear();
        for (int v = 1; v <= mesh.CountPolygonVertices(p); ++v)
            m_inputVertices.push_back(T * mesh.GetPolygonVertex(p, v));
        const int n = ClipPolygon(static_cast<int>(m_inputVertices.size()));
        if (n == 0)
            continue;
        std::vector<CPoint3d> points(m_outputVertices.begin(), m_outputVertices.begin() + n);
        for (CPoint3d& point : points)
            Project(point);
        CPlane plane(0, 0, 1, 0);
        if (!plane.FitToPoints(n, points.data()))
            plane = CPlane(0, 0, 1, 0);

        HlrItem* pItem = m_items.PrepareSlot();
        if (pItem == nullptr)
            break;
        ShadeFaceItem(*pItem, pFace, FaceShadeOf(pFace), T);
        std::vector<double> segments;
        for (int k = 0; k < n; ++k)
            AppendSegment(segments, points[static_cast<size_t>((k + n - 1) % n)],
                          points[static_cast<size_t>(k)]);
        SetHlrItemSegments(*pItem, segments.data(), n, nullptr, 0);
        pItem->a = plane.m_a;
        pItem->b = plane.m_b;
        pItem->c = plane.m_c;
        pItem->d = plane.m_d;
        KeepFaceItem(pCounter);
        ++made;
    }
    return made;
}

int CHlr::ClipPolygon(int n)
{
    std::vector<CPoint3d> current(m_inputVertices.begin(),
                                  m_inputVertices.begin() +
                                      std::min<size_t>(static_cast<size_t>(n), m_inputVertices.size()));
    auto append = [](std::vector<CPoint3d>& out, const CPoint3d& p)
    {
        if (out.empty() || !out.back().IsEqual(p, kFaceItemTolerance))
            out.push_back(p);
    };
    // One pass of Sutherland-Hodgman: points inside are kept, a crossing is added between a point
    // inside and one beyond; a point on the plane that is neither starts no edge.
    auto clip = [&](const CPlane& plane, auto inside, auto beyond)
    {
        std::vector<CPoint3d> out;
        const size_t m = current.size();
        for (size_t i = 0; i < m; ++i)
        {
            const CPoint3d& previous = current[(i + m - 1) % m];
            const CPoint3d& point = current[i];
            const bool bCrossing = (inside(previous) && beyond(point)) || (beyond(previous) && inside(point));
            if (inside(previous))
                append(out, previous);
            if (!bCrossing)
                continue;
            // A failed intersection drops only that point.
            const CVector3d along = point - previous;
            CPoint3d crossing;
            if (along.Length() > 0.0 && plane.Intersect(CRay3d(previous, CUnitVector3d(along)), crossing))
                append(out, crossing);
        }
        current.swap(out);
    };
    for (CHlrClipPlane* pPlane = m_pClipPlanes; pPlane != nullptr && !current.empty();
         pPlane = pPlane->m_pNext)
    {
        if (!pPlane->IsActive())
            continue;
        const CPlane& plane = pPlane->m_plane;
        auto inside = [&plane](const CPoint3d& p) { return plane.SignedDistanceTo(p) > 0.0; };
        clip(plane, inside, [&inside](const CPoint3d& p) { return !inside(p); });
    }
    if (IsPerspectivePrint() && !current.empty())
    {
        const double nearZ = m_nearZ;
        clip(
            CPlane(CPoint3d(0, 0, nearZ), CUnitVector3d(0, 0, 1)),
            [nearZ](const CPoint3d& p) { return p.m_z < nearZ; },
            [nearZ](const CPoint3d& p) { return p.m_z > nearZ; });
    }
    m_outputVertices = current;
    return static_cast<int>(current.size());
}
