// The sequence of one hidden-line run: print camera, collection of the face items, hiding of every
// line of the model, the arrangement and its regions, and the flush of captured faces and texts. So
// the output arrives in this order: in the wireframe mode every visible segment as the hider finds it;
// in the other modes the filled regions first, then the arrangement's edges and lines on top; in every
// mode the captured faces, text lines and text images last.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/internet/progresscallback.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "hlr/faceintersect.h"
#include "hlr/hlr.h"
#include "hlr/hlrscopes.h"
#include "model/components/component.h"
#include "model/components/sectionplane.h"
#include "model/entity/layermanager.h"
#include "model/entity/unannouncedchanges.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/text/font.h"
#include "model/topology/face.h"
#include "model/undo/undomanager.h"
#include "platform/base/cores.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{
// The default layer of the view's model on the view's layer stack for the length of a run, so that
// entities drawing through the run see the layer they would see on screen.
class CDefaultLayerScope
{
public:
    CDefaultLayerScope(ISketchView* pView, CComponent* pRoot) : m_pView(pView)
    {
        if (m_pView == nullptr)
            return;
        CKorvantaModel* pModel = m_pView->GetModel();
        if (pModel == nullptr && pRoot != nullptr)
            pModel = pRoot->GetModel();
        CComponent* pModelRoot = pModel != nullptr ? pModel->GetRootComponent() : pRoot;
        CLayerManager* pLayers = pModelRoot != nullptr ? pModelRoot->GetLayerManager() : nullptr;
        m_pView->PushLayer(pLayers != nullptr ? pLayers->GetDefaultLayer() : nullptr);
    }
    ~CDefaultLayerScope()
    {
        if (m_pView != nullptr)
            m_pView->PopLayer();
    }
    CDefaultLayerScope(const CDefaultLayerScope&) = delete;
    CDefaultLayerScope& operator=(const CDefaultLayerScope&) = delete;

private:
    ISketchView* m_pView;
};

void ReportRefusedCamera()
{
    std::fputs("Korvanta: no hidden-line drawing: the view's camera has no direction to print along.\n",
               stderr);
}

// The stages of one run under the view's default layer. A HideError from a stage abandons the run and
// tells the caller it did not complete; anything else abandons it too and goes on up.
template <typename Abandon, typename Stages>
bool RunStages(ISketchView* pView, CComponent* pRoot, Abandon abandon, Stages stages)
{
    bool bCompleted = true;
    CDefaultLayerScope layer(pView, pRoot);
    try
    {
        stages();
    }
    catch (HideError* pError)
    {
        delete pError;
        bCompleted = false;
    }
    catch (const HideError&)
    {
        bCompleted = false;
    }
    catch (...)
    {
        abandon();
        throw;
    }
    if (!bCompleted)
        abandon();
    return bCompleted;
}

// Face items filed by the cells of a uniform grid over their boxes in the model, so that the items
// whose boxes meet an item's are found in time that follows how many there are. The boxes are widened
// by a margin well above the tolerance of the crossing search: items that come that close are
// always asked. Items without a box meet every item; the few boxes larger than a cell are asked by
// every search; with many of either the grid answers nothing, and every item is searched for on the
// page, as is an item whose cells hold too many others (a crowd of small faces in a large model).
class CModelBoxGrid
{
public:
    CModelBoxGrid(const std::vector<CHlr::ModelBox>& boxes, int count) : m_boxes(boxes)
    {
        std::vector<double> extents;
        int bounded = 0;
        for (int i = 0; i < count; ++i)
        {
            if (!IsBounded(i))
            {
                m_unbounded.push_back(i);
                continue;
            }
            const CHlr::ModelBox& box = m_boxes[static_cast<size_t>(i)];
            for (int k = 0; k < 3; ++k)
            {
                m_low[k] = bounded == 0 ? box.low[k] : std::min(m_low[k], box.low[k]);
                m_high[k] = bounded == 0 ? box.high[k] : std::max(m_high[k], box.high[k]);
            }
            extents.push_back(Extent(box));
            ++bounded;
        }
        if (bounded == 0)
            return;
        // Cells about as large as nine boxes in ten, at most about a cell per item and 2^21 in all.
        double side = 0.0;
        for (int k = 0; k < 3; ++k)
            side = std::max(side, m_high[k] - m_low[k]);
        m_margin = 8.0 * g_lengthTolerance + 1e-6 * side;
        auto ninth = extents.begin() + static_cast<std::ptrdiff_t>(extents.size() * 9 / 10);
        std::nth_element(extents.begin(), ninth, extents.end());
        const double limit = std::cbrt(std::min(static_cast<double>(bounded), 2097152.0));
        m_cell = std::max(*ninth, side / std::max(1.0, limit)) + 2.0 * m_margin;
        // A model that spans more than a double can measure has no grid: every item is searched for
        // on the page.
        if (!std::isfinite(side) || !std::isfinite(m_cell) || !(m_cell > 0.0))
            return;
        for (int k = 0; k < 3; ++k)
            m_cells[k] = std::max(1, static_cast<int>(std::ceil((m_high[k] - m_low[k]) / m_cell)));
        m_start.assign(static_cast<size_t>(m_cells[0]) * m_cells[1] * m_cells[2] + 1, 0);
        // Each box in the one cell of its low corner: the cells are no smaller than a box, so a
        // search looks at the cells from one below its own low corner's to its high corner's.
        std::vector<size_t> cellOf(static_cast<size_t>(count), 0);
        for (int i = 0; i < count; ++i)
        {
            if (!IsBounded(i))
                continue;
            if (Extent(m_boxes[static_cast<size_t>(i)]) + 2.0 * m_margin > m_cell)
            {
                m_large.push_back(i);
                continue;
            }
            cellOf[static_cast<size_t>(i)] = CellIndex(m_boxes[static_cast<size_t>(i)].low);
            ++m_start[cellOf[static_cast<size_t>(i)] + 1];
        }
        for (size_t c = 1; c < m_start.size(); ++c)
            m_start[c] += m_start[c - 1];
        m_items.resize(m_start.back());
        std::vector<size_t> next(m_start.begin(), m_start.end() - 1);
        for (int i = 0; i < count; ++i)
        {
            if (IsBounded(i) && Extent(m_boxes[static_cast<size_t>(i)]) + 2.0 * m_margin <= m_cell)
                m_items[next[cellOf[static_cast<size_t>(i)]]++] = i;
        }
    }

    // The other items whose widened boxes meet item i's, in no set order, into meeting; false (the
    // list not to be relied on) when item i has no box, or its box spans or its cells hold too many
    // to look at.
    bool FindMeeting(int i, std::vector<int>& meeting) const
    {
        meeting.clear();
        if (!IsBounded(i) || m_start.empty() || m_large.size() + m_unbounded.size() > kMostLarge)
            return false;
        const CHlr::ModelBox& box = m_boxes[static_cast<size_t>(i)];
        int from[3], to[3];
        for (int k = 0; k < 3; ++k)
        {
            from[k] = std::max(0, Cell(box.low[k] - 2.0 * m_margin, k) - 1);
            to[k] = Cell(box.high[k] + 2.0 * m_margin, k);
        }
        if (static_cast<size_t>(to[0] - from[0] + 1) * (to[1] - from[1] + 1) * (to[2] - from[2] + 1) >
            kMostLooked)
            return false;
        size_t looked = 0;
        for (int x = from[0]; x <= to[0]; ++x)
            for (int y = from[1]; y <= to[1]; ++y)
                for (int z = from[2]; z <= to[2]; ++z)
                {
                    const size_t c = (static_cast<size_t>(x) * m_cells[1] + y) * m_cells[2] + z;
                    looked += m_start[c + 1] - m_start[c];
                    if (looked > kMostLooked)
                    {
                        meeting.clear();
                        return false;
                    }
                    for (size_t e = m_start[c]; e < m_start[c + 1]; ++e)
                    {
                        const int j = m_items[e];
                        if (j != i && Meet(box, m_boxes[static_cast<size_t>(j)]))
                            meeting.push_back(j);
                    }
                }
        for (const int j : m_large)
        {
            if (j != i && Meet(box, m_boxes[static_cast<size_t>(j)]))
                meeting.push_back(j);
        }
        meeting.insert(meeting.end(), m_unbounded.begin(), m_unbounded.end());
        return true;
    }

private:
    static constexpr size_t kMostLarge = 256;
    static constexpr size_t kMostLooked = 1024;

    static double Extent(const CHlr::ModelBox& box)
    {
        return std::max({box.high[0] - box.low[0], box.high[1] - box.low[1], box.high[2] - box.low[2]});
    }

    bool IsBounded(int i) const
    {
        if (static_cast<size_t>(i) >= m_boxes.size())
            return false;
        const CHlr::ModelBox& box = m_boxes[static_cast<size_t>(i)];
        for (int k = 0; k < 3; ++k)
        {
            if (!std::isfinite(box.low[k]) || !std::isfinite(box.high[k]) || box.low[k] > box.high[k])
                return false;
        }
        return true;
    }

    bool Meet(const CHlr::ModelBox& a, const CHlr::ModelBox& b) const
    {
        for (int k = 0; k < 3; ++k)
        {
            if (a.low[k] > b.high[k] + 2.0 * m_margin || b.low[k] > a.high[k] + 2.0 * m_margin)
                return false;
        }
        return true;
    }

    int Cell(double v, int k) const
    {
        const double index = std::floor((v - m_low[k]) / m_cell);
        return static_cast<int>(std::clamp(index, 0.0, static_cast<double>(m_cells[k] - 1)));
    }

    size_t CellIndex(const double* point) const
    {
        return (static_cast<size_t>(Cell(point[0], 0)) * m_cells[1] + Cell(point[1], 1)) * m_cells[2] +
               Cell(point[2], 2);
    }

    const std::vector<CHlr::ModelBox>& m_boxes;
    double m_low[3] = {0.0, 0.0, 0.0};
    double m_high[3] = {0.0, 0.0, 0.0};
    double m_margin = 0.0;
    double m_cell = 1.0;
    int m_cells[3] = {1, 1, 1};
    std::vector<size_t> m_start;
    std::vector<int> m_items;
    std::vector<int> m_large;
    std::vector<int> m_unbounded;
};

} // namespace

bool CHlr::Run(CComponent* pRoot, IHlrOutput* pOutput, bool bShaded, bool bNoHiding, bool bFaceIntersections,
               bool bAllEdges, bool bRegions)
{
    // Nothing the run makes or changes is recorded for undo, nor announced: the objects it makes and
    // takes down are no model's.
    CUndoSuspend suspend;
    CUnannouncedChanges unannounced;
    m_pOutput = pOutput;
    m_pRoot = pRoot;
    m_bShaded = bShaded;
    m_bNoHiding = bShaded ? false : bNoHiding;
    m_bFaceIntersections = bShaded ? true : bFaceIntersections;
    m_bAllEdges = bShaded ? true : bAllEdges;
    m_bRegions = bShaded ? true : bRegions;
    if (!m_bViewGiven)
        SetView(nullptr);
    // The arrangement of an earlier run of this object (whole or abandoned) is not this run's.
    ReleaseWorkingData();
    m_progressTicks = 0;
    m_stageEnd = 0.0;

    // An eye on its target or a view without a camera gives no print plane: nothing is drawn rather
    // than a drawing divided by zero.
    if (!SetupPrintCamera())
    {
        ReportRefusedCamera();
        return false;
    }

    return RunStages(
        m_pView, m_pRoot, [this] { AbandonRun(); },
        [this]
        {
            if (!m_bNoHiding || m_bFaceIntersections)
            {
                if (m_bShaded)
                    m_shadingLight = ComputeShadingLight();
                std::unique_ptr<int[]> counts(MakeEntityCounts(m_pRoot));
                m_bClippedAtPage = false;
                CollectAndHide(counts.get(), m_viewTransform);
                if (m_bShaded && m_bClippedAtPage)
                    AddPageFrame();
            }
            else
            {
                CollectAndHide(nullptr, m_viewTransform);
            }
            if (m_bRegions)
            {
                // The regions are the run's largest part, and they ask only the items and the index's
                // grid: what served the hiding and the face crossings goes first.
                std::vector<ModelBox>().swap(m_itemModelBoxes);
                m_index.KeepGridOnly();
                BeginProgressStage(95.0, 6 * m_hlrEdges.size());
                CHlrRestore<bool> itemsEnd(m_bItemsEndWithRegions);
                m_bItemsEndWithRegions = true;
                DrawArrangement();
                ReleaseOctrees();
            }
            // Kept through the arrangement, whose shaded regions ask it for the item in front.
            ReleaseItemIndex();
            BeginProgressStage(100.0, m_faces.size() + m_textLines.size() + m_textImages.size());
            Flush();
            if (m_pProgress != nullptr)
                m_pProgress->SetPercentDone(100.0);
        });
}

void CHlr::BeginProgressStage(double endPercent, size_t steps)
{
    m_stageStart = m_stageEnd;
    m_stageEnd = endPercent;
    m_stageFirstTick = m_progressTicks;
    m_stageSteps = static_cast<double>(std::max<size_t>(steps, 1));
    // Between stages too the user may have cancelled.
    if (m_pProgress != nullptr)
        ReportProgress();
}

void CHlr::ReportProgress()
{
    const double done = std::min(1.0, static_cast<double>(m_progressTicks - m_stageFirstTick) / m_stageSteps);
    m_pProgress->SetPercentDone(m_stageStart + (m_stageEnd - m_stageStart) * done);
    if (m_pProgress->IsCancelled())
        throw HideError();
}

void CHlr::AbandonRun()
{
    // What was captured goes without being emitted, and the index with it; segments still waiting
    // to be hidden are dropped.
    ReleasePending();
    ReleaseCaptured();
    ReleaseItemIndex();
}

CVector3d CHlr::ComputeShadingLight() const
{
    const CVector3d towardsViewer(0.0, 0.0, 1.0);
    CKorvantaModel* pModel = m_pRoot != nullptr ? m_pRoot->GetModel() : nullptr;
    CShadowInfo* pShadows = pModel != nullptr ? pModel->GetShadowInfo() : nullptr;
    if (pShadows == nullptr || !(pShadows->GetUseSunForAllShading() || pShadows->AreShadowsDisplayed()))
        return towardsViewer;
    const CVector3d sun = m_viewTransform * CVector3d(pShadows->GetSunDirection());
    const double length = sun.Length();
    if (!(length > 0.0) || !std::isfinite(length))
        return towardsViewer;
    return sun * (1.0 / length);
}

void CHlr::Flush()
{
    CUndoSuspend suspend;
    // Each list is taken out of the run before it is emitted, so that an output that abandons the run
    // leaves nothing listed twice: what is still listed is released by the run.
    std::vector<CFace*> faces;
    faces.swap(m_faces);
    for (size_t i = 0; i < faces.size(); ++i)
    {
        CFace* pFace = faces[i];
        try
        {
            StepProgress();
            if (m_pOutput != nullptr && pFace != nullptr)
                m_pOutput->FillFace(pFace->GetMaterialColor(), pFace);
        }
        catch (...)
        {
            m_faces.assign(faces.begin() + static_cast<long>(i), faces.end());
            throw;
        }
        EraseCapturedFace(pFace);
    }

    std::vector<CHlrTextLine*> lines;
    lines.swap(m_textLines);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::unique_ptr<CHlrTextLine> pLine(lines[i]);
        try
        {
            if (m_pOutput != nullptr && pLine)
            {
                CKvFont* pFont = pLine->m_pFont;
                const CString faceName = pFont != nullptr ? pFont->GetFaceName() : CString();
                m_pOutput->DrawTextLine(pLine->m_anchor, pLine->m_baseline, pLine->m_up, pLine->m_width,
                                        pLine->m_height, pFont != nullptr && pFont->IsBold(),
                                        pFont != nullptr && pFont->IsItalic(), faceName, pLine->m_text,
                                        &pLine->m_color);
                m_pOutput->DrawFontTextLine(pLine->m_anchor, pLine->m_baseline, pLine->m_up, pLine->m_width,
                                            pLine->m_height, pFont, pLine->m_text, &pLine->m_color);
            }
        }
        catch (...)
        {
            m_textLines.assign(lines.begin() + static_cast<long>(i) + 1, lines.end());
            throw;
        }
    }

    std::vector<CHlrTextImage*> images;
    images.swap(m_textImages);
    for (size_t i = 0; i < images.size(); ++i)
    {
        std::unique_ptr<CHlrTextImage> pImage(images[i]);
        try
        {
            if (m_pOutput != nullptr && pImage)
                m_pOutput->DrawTextImage(pImage->m_corner, pImage->m_pImage, pImage->m_width,
                                         pImage->m_height, &pImage->m_color);
        }
        catch (...)
        {
            m_textImages.assign(images.begin() + static_cast<long>(i) + 1, images.end());
            throw;
        }
    }
}

void CHlr::CollectAndHide(const int* pCounts, const CTransformation& T)
{
    const bool bItems = !m_bNoHiding || m_bFaceIntersections;
    // Faces, then edge uses (about two an edge), when the counts are known.
    const size_t faces = pCounts != nullptr ? static_cast<size_t>(std::max(pCounts[0], 0)) : 1000;
    const size_t edges = pCounts != nullptr ? static_cast<size_t>(std::max(pCounts[1], 0)) / 2 : 1000;
    if (bItems)
    {
        BeginProgressStage(m_bRegions ? 20.0 : 30.0, faces);
        // A second run of the same object starts from no items.
        m_index.Release();
        m_items.Release();
        int counter = 0;
        m_itemModelBoxes.clear();
        m_modelFromView = T.GetInverse();
        const int itemCount = CollectFaceItems(m_pRoot, T, &counter);
        m_items.PrepareSlot();
        m_header.itemCount = itemCount;
        // The counts size the hider's buffers once for the run.
        if (pCounts != nullptr)
            InitHiderHeader(pCounts);
        BuildItemIndex();
    }
    // The index stays until the run's arrangement is drawn.
    BeginProgressStage(m_bRegions ? 60.0 : 95.0, (m_bFaceIntersections ? faces : 0) + faces + edges);
    OutputVisibleLines();
}

void CHlr::OutputVisibleLines()
{
    const bool bItems = !m_bNoHiding || m_bFaceIntersections;
    const int n = bItems ? m_items.GetCount() : 0;
    if (m_bFaceIntersections && n > 0)
    {
        std::vector<double> segments;
        CollectAllFaceIntersections(segments);
        // The items' boxes in the model served that search alone: the hiding's arrangement takes
        // their room.
        std::vector<ModelBox>().swap(m_itemModelBoxes);
        // Their points are already projected.
        CHlrRestore<double> restore(m_perspectiveDistance);
        m_perspectiveDistance = 0.0;
        CHlrRestore<bool> batching(m_bBatching);
        m_bBatching = true;
        for (size_t k = 0; k + 6 <= segments.size(); k += 6)
            HideSegment(1, nullptr, CPoint3d(segments[k], segments[k + 1], segments[k + 2]),
                        CPoint3d(segments[k + 3], segments[k + 4], segments[k + 5]));
        HidePending();
    }
    OutputEntities(m_pRoot, m_viewTransform);
    ReleasePending();
}

void CHlr::CollectAllFaceIntersections(std::vector<double>& segments)
{
    const int n = m_items.GetCount();
    // The items whose boxes in the model meet each item's: the only ones that can cross it. Most
    // faces meet only their neighbours across their sides, and when none of those can give a line
    // the item's search on the page is skipped. Items apart in the model are no partners even where
    // the planes fitted to them on a perspective page meet within the search's tolerance: a line
    // there would be drawn where no faces cross.
    const CModelBoxGrid near(m_itemModelBoxes, n);
    std::vector<int> meeting;
    // Items that meet item i are marked i + 1.
    std::vector<int> meets(static_cast<size_t>(n), 0);
    const double tol = g_lengthTolerance;
    std::vector<int> candidates(static_cast<size_t>(n) + 1);
    std::vector<int> accepted;
    std::vector<CPoint3d> polyI, polyJ;
    std::vector<unsigned char> pens;
    // Each item's polyline, made the first time it is asked for: an item is a candidate of many.
    std::vector<CPoint3d> polylines;
    std::vector<size_t> polylineStart(static_cast<size_t>(n), SIZE_MAX);
    std::vector<int> polylineSize(static_cast<size_t>(n), 0);
    // The side of each candidate against the plane of the item sideItem names.
    std::vector<signed char> sides(static_cast<size_t>(n), 0);
    std::vector<int> sideItem(static_cast<size_t>(n), -1);
    // Room for every item's polyline at once: grown as it fills, the list would at times hold twice
    // its points, old and new copies, at the run's highest memory. Only the pages written are taken.
    size_t polylinePoints = 0;
    for (int k = 0; k < n; ++k)
        polylinePoints += static_cast<size_t>(CountItemPolylinePoints(*m_items.GetItem(k)));
    polylines.reserve(polylinePoints);
    std::vector<CPoint3d> written;
    auto polylineOf = [&](int k, const HlrItem& item) -> const CPoint3d*
    {
        const size_t slot = static_cast<size_t>(k);
        if (polylineStart[slot] == SIZE_MAX)
        {
            const size_t capacity = 2 * static_cast<size_t>(std::max(item.segmentCount, 0)) + 2;
            written.resize(capacity);
            pens.resize(capacity);
            polylineSize[slot] = GetItemPolyline(item, written.data(), pens.data());
            polylineStart[slot] = polylines.size();
            polylines.insert(polylines.end(), written.begin(), written.begin() + polylineSize[slot]);
        }
        return polylines.data() + polylineStart[slot];
    };
    // Whether each item's neighbours in the model leave it a line to give, asked side by side: the
    // answer reads only the items and the grid, and as most items give none, only the few that may are
    // searched on the page below, one after another in their order, as every item was before.
    std::vector<unsigned char> mayGiveLines(static_cast<size_t>(n), 1);
    platform::RunInParts(
        platform::PartsForComputing(static_cast<size_t>(n)), static_cast<size_t>(n),
        [&](unsigned, size_t begin, size_t end)
        {
            std::vector<int> around;
            std::vector<CPoint3d> polyline;
            std::vector<unsigned char> polylinePens;
            for (size_t slot = begin; slot < end; ++slot)
            {
                const int i = static_cast<int>(slot);
                const HlrItem& I = *m_items.GetItem(i);
                // Without the model's answer the item is searched for on the page.
                if (!near.FindMeeting(i, around))
                    continue;
                mayGiveLines[slot] =
                    std::any_of(around.begin(), around.end(),
                                [&](int j)
                                {
                                    const HlrItem& J = *m_items.GetItem(j);
                                    if (j == i || j < 0 || j >= n || I.xmin >= J.xmax || I.xmax <= J.xmin ||
                                        I.ymin >= J.ymax || I.ymax <= J.ymin || I.zmin >= J.zmax ||
                                        std::fabs(J.c) < tol)
                                        return false;
                                    if (j <= i || I.zmin > J.zmax || J.zmin > I.zmax ||
                                        I.a * J.a + I.b * J.b + I.c * J.c > 1.0 - tol)
                                        return false;
                                    if (std::fabs(I.c) >= tol)
                                    {
                                        const size_t capacity =
                                            2 * static_cast<size_t>(std::max(J.segmentCount, 0)) + 2;
                                        polyline.resize(capacity);
                                        polylinePens.resize(capacity);
                                        const int size =
                                            GetItemPolyline(J, polyline.data(), polylinePens.data());
                                        if (ClassifyAgainstPlane(I, polyline.data(), size) != 0 ||
                                            LiesClearOfPlane(J, I))
                                            return false;
                                    }
                                    return !MeetOnlyAtASharedSide(I, J) && !MeetApartAlongTheirLine(I, J);
                                })
                        ? 1
                        : 0;
            }
        });
    for (int i = 0; i < n; ++i)
    {
        StepProgress();
        if (mayGiveLines[static_cast<size_t>(i)] == 0)
            continue;
        const HlrItem& I = *m_items.GetItem(i);
        const bool bModelBoxes = near.FindMeeting(i, meeting);
        for (const int j : meeting)
            meets[static_cast<size_t>(j)] = i + 1;
        auto passes = [&](int j, const HlrItem& J)
        {
            return j != i && j >= 0 && j < n && (!bModelBoxes || meets[static_cast<size_t>(j)] == i + 1) &&
                   !(I.xmin >= J.xmax || I.xmax <= J.xmin || I.ymin >= J.ymax || I.ymax <= J.ymin ||
                     I.zmin >= J.zmax || std::fabs(J.c) < tol);
        };
        // Which side of the item's plane a candidate's outline lies on, worked out once per item.
        auto sideOf = [&](int j, const HlrItem& J)
        {
            if (sideItem[static_cast<size_t>(j)] != i)
            {
                sideItem[static_cast<size_t>(j)] = i;
                const CPoint3d* pJ = polylineOf(j, J);
                sides[static_cast<size_t>(j)] = static_cast<signed char>(
                    ClassifyAgainstPlane(I, pJ, polylineSize[static_cast<size_t>(j)]));
            }
            return static_cast<int>(sides[static_cast<size_t>(j)]);
        };
        // A line needs a later candidate that passes through the item's plane, at depths the item has,
        // in a plane of another direction, whose own plane the item reaches, not a convex neighbour
        // across a shared side, and whose parts near the line of the two planes meet the item's.
        auto mayGiveALine = [&](int j, const HlrItem& J)
        {
            return j > i && !(I.zmin > J.zmax || J.zmin > I.zmax) &&
                   !(I.a * J.a + I.b * J.b + I.c * J.c > 1.0 - tol) &&
                   (!(std::fabs(I.c) >= tol) || (sideOf(j, J) == 0 && !LiesClearOfPlane(J, I))) &&
                   !MeetOnlyAtASharedSide(I, J) && !MeetApartAlongTheirLine(I, J);
        };
        // A line needs such a candidate among the items that meet this one in the model.
        if (bModelBoxes && std::none_of(meeting.begin(), meeting.end(),
                                        [&](int j)
                                        {
                                            const HlrItem& J = *m_items.GetItem(j);
                                            return passes(j, J) && mayGiveALine(j, J);
                                        }))
            continue;
        const CPoint3d* pI = polylineOf(i, I);
        polyI.assign(pI, pI + polylineSize[static_cast<size_t>(i)]);
        // The grid names the few items near this one; put in the order of the sorted lists they keep
        // the candidates, and so the lines, of a search of those lists.
        int found = m_index.FindItemsInBins(I, candidates.data());
        if (found >= 0)
        {
            int kept = 0;
            bool bMayGiveALine = false;
            for (int k = 0; k < found; ++k)
            {
                const int j = candidates[k] - 1;
                if (j < 0 || j >= n)
                    continue;
                const HlrItem& J = *m_items.GetItem(j);
                if (!passes(j, J))
                    continue;
                candidates[kept++] = candidates[k];
                bMayGiveALine = bMayGiveALine || mayGiveALine(j, J);
            }
            // Without such a candidate the item gives no line whatever the order: the candidates are
            // not put in order for nothing.
            if (!bMayGiveALine)
                continue;
            found = m_index.OrderAsCandidates(I, m_index.GetTileCode(i), candidates.data(), kept);
        }
        else
        {
            found = m_index.FindCandidateItems(I, m_index.GetTileCode(i), candidates.data());
        }
        accepted.clear();
        for (int k = 0; k < found; ++k)
        {
            const int j = candidates[k] - 1;
            if (j < 0 || j >= n)
                continue;
            HlrItem& J = *m_items.GetItem(j);
            if (!passes(j, J))
                continue;
            int side = 0;
            // An edge-on item takes every remaining candidate as straddling.
            if (std::fabs(I.c) >= tol)
            {
                side = sideOf(j, J);
                if (side == -1)
                    continue;
                if (accepted.empty())
                {
                    const CPoint3d* pJ = polylineOf(j, J);
                    polyJ.assign(pJ, pJ + polylineSize[static_cast<size_t>(j)]);
                    if (AreSeparatedInProjection(I, polyI, J, polyJ) == 0)
                        continue;
                }
            }
            accepted.push_back(j + 1);
            J.straddles = side == 0 ? 1 : 0;
        }
        if (!accepted.empty())
            CollectFaceIntersections(i, static_cast<int>(accepted.size()), accepted.data(), segments);
    }
}

bool CHlr::RunSectionSlice(CComponent* pRoot, IHlrOutput* pOutput, bool bAlongSectionPlane, bool bRegions)
{
    CUndoSuspend suspend;
    m_pRoot = pRoot;
    m_pOutput = pOutput;
    m_bRegions = bRegions;
    if (!m_bViewGiven)
        SetView(nullptr);
    m_viewTransform = CTransformation();
    m_perspectiveDistance = 0.0;
    m_nearZ = 1000.0;

    if (!bAlongSectionPlane)
    {
        // The page extents keep what the caller gave them.
        if (!SetupPrintCamera())
        {
            ReportRefusedCamera();
            return false;
        }
    }
    else
    {
        CRenderingOptions* pOptions = m_pView != nullptr ? m_pView->GetRenderingOptions() : nullptr;
        CSectionPlane* pPlane = m_pRoot != nullptr ? m_pRoot->GetActiveSectionPlane(pOptions) : nullptr;
        if (pPlane == nullptr)
            return false;
        // Looking at the plane from its cut-away side, the centre of the model at the origin.
        const tavrel::geometry::CBoundingBox3d& bounds = m_pRoot->GetBounds();
        const CPoint3d centre = m_pRoot->GetBoundsCenter();
        const tavrel::geometry::CUnitVector3d z(-CVector3d(pPlane->GetPlane().GetNormal()));
        const CTransformation frame(CPoint3d(0.0, 0.0, 0.0), z);
        m_viewTransform = frame.GetInverse() * CTransformation::Translation(CPoint3d(0.0, 0.0, 0.0) - centre);
        const double d = bounds.GetDiagonal();
        tavrel::geometry::CBoundingBox2d page;
        page.Add(tavrel::geometry::CPoint2d(-d, -d));
        page.Add(tavrel::geometry::CPoint2d(d, d));
        m_pageExtents = page;
    }

    return RunStages(
        m_pView, m_pRoot, [this] { AbandonRun(); },
        [this]
        {
            RunSectionCut(m_viewTransform);
            if (m_bRegions)
            {
                // The arrangement merges the cut's pieces; a section has no regions to fill.
                CHlrRestore<bool> shaded(m_bShaded);
                m_bShaded = false;
                DrawArrangement();
                ReleaseOctrees();
            }
            Flush();
        });
}
