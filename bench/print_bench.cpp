// Vector printing of generated models: a grid of boxes at random heights, seen from above at a slant,
// with 10 000 and 100 000 edges, in every render mode a model carries (0 wireframe, 1 hidden line, 2
// shaded, 5 monochrome; the modes above 1 print shaded). Each print draws one page through the print
// view into a PDF kept in memory (a preview job), beside the hidden-line run alone on the same model and
// view with an output that only counts. The print's label names the hidden-line run alone of its size,
// so its ratio is what the mode, the page and the PDF cost on top of the hidden-line core; the larger
// print names the smaller one of its mode as well, so its ratio is the growth per tenfold; a shaded
// print names the hidden-line print of its size. The page output alone (the shaded page as recorded,
// written by cairo's PDF surface) names the hidden-line run alone. Before timing, each benchmark checks
// its work once: the run gives as many visible pieces as an oracle of our own finds (each edge cut
// where the rays from it to the eye pass through a face; exact but for pieces within the run's
// tolerance), the print saves a PDF of a page with something drawn on it, and a shaded page shows the
// faces in sight filled in shades of their colour.
#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/printing/korvantaprintview.h"
#include "app/printing/printoptions.h"
#include "bench/benchmain.h"
#include "bench/checked.h"
#include "foundation/color.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/tolerance.h"
#include "hlr/hlr.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelclasses.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/printing/printing.h"
#include "render/renderengine.h"
#include "tests/support/hlroutput_helpers.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

namespace
{

struct Fixture
{
    CKorvantaModel* pModel = nullptr;
    std::unique_ptr<KorvantaGLView> glView;
    CMacKorvantaView* pView = nullptr;
};

// edges / 12 boxes on a square grid, each of random height, in the render mode given.
const Fixture& FixtureOf(int edges, int mode)
{
    // Kept to the end of the process: their views must not outlive the render engine at exit.
    static auto* fixtures = new std::map<std::pair<int, int>, Fixture>;
    Fixture& fixture = (*fixtures)[{edges, mode}];
    if (fixture.pModel != nullptr)
        return fixture;
    static const bool s_bEngine = (korvanta::graphics::RenderEngine::Initialize(), true);
    (void)s_bEngine;
    CUndoSuspend noUndo;
    fixture.pModel = new CKorvantaModel;
    CComponent* pRoot = fixture.pModel->GetRootComponent();
    const int boxes = edges / 12;
    int side = 1;
    while (side * side < boxes)
        ++side;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> height(1.0, 6.0);
    for (int b = 0; b < boxes; ++b)
    {
        const CPoint3d l(3.0 * (b % side), 3.0 * (b / side), 0.0);
        const CPoint3d h(l.m_x + 2.0, l.m_y + 2.0, height(random));
        CVertex* v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = new CVertex(CPoint3d(i & 1 ? h.m_x : l.m_x, i & 2 ? h.m_y : l.m_y, i & 4 ? h.m_z : l.m_z));
        std::map<std::pair<int, int>, CEdge*> made;
        auto edge = [&](int a, int c)
        {
            CEdge*& pEdge = made[{std::min(a, c), std::max(a, c)}];
            if (pEdge == nullptr)
            {
                pEdge = new CEdge(v[a], v[c], false);
                pRoot->AddEntity(pEdge);
            }
            return pEdge;
        };
        // Corners of each face, outward.
        const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                 {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        const CPlane planes[6] = {CPlane(0, 0, -1, l.m_z), CPlane(0, 0, 1, -h.m_z), CPlane(0, -1, 0, l.m_y),
                                  CPlane(0, 1, 0, -h.m_y), CPlane(-1, 0, 0, l.m_x), CPlane(1, 0, 0, -h.m_x)};
        for (int f = 0; f < 6; ++f)
        {
            CEdge* loop[4];
            for (int i = 0; i < 4; ++i)
                loop[i] = edge(faces[f][i], faces[f][(i + 1) % 4]);
            pRoot->AddEntity(new CFace(4, loop, planes[f]));
        }
    }
    CRenderingOptions* pOptions = fixture.pModel->GetRenderingOptions();
    pOptions->SetRenderMode(mode);
    pOptions->SetDrawSilhouettes(true);
    pOptions->SetSilhouetteWidth(3);
    fixture.glView = std::make_unique<KorvantaGLView>(platform::Rect{0.0, 0.0, 800.0, 600.0});
    fixture.glView->setModel(fixture.pModel);
    fixture.pView = fixture.glView->GetView();
    if (fixture.pView != nullptr)
    {
        const double extent = 3.0 * side;
        CViewDefinition* pDefinition = fixture.pView->GetViewDefinition();
        pDefinition->SetEyeTargetUp(CPoint3d(-0.3 * extent, -0.6 * extent, 0.9 * extent),
                                    CPoint3d(0.5 * extent, 0.5 * extent, 0.0), CVector3d(0, 0, 1));
        pDefinition->SetPerspective(true);
        pDefinition->SetFOV(40.0);
        fixture.pView->PushLocalView(pDefinition->GetCamera().GetEye(),
                                     pDefinition->GetCamera().GetDirection());
        // A print fits the depth range to the model before its run, as every drawn frame does: fitted
        // here too, so that the run alone sees the same near plane whether or not a print came first.
        fixture.pView->UpdateDepthRange();
    }
    return fixture;
}

// The hidden-line run alone, as the print runs it in the hidden-line mode; answers the pieces drawn.
long RunHlrCore(const Fixture& fixture)
{
    CountingHlrOutput out;
    CHlr run;
    run.SetView(fixture.pView);
    run.SetViewExtents(nullptr);
    run.Run(fixture.pModel->GetRootComponent(), &out, false, false, false, false, true);
    return out.lines;
}

// The visible pieces of the fixture's edges as the eye sees them, found without the hidden-line code:
// a point of an edge is hidden where the segment from it to the eye passes through a face. For a
// convex face each of its conditions (behind the face's plane, within each of the wedges the eye
// spans over its sides) holds on one interval of the edge's parameter, so the hidden part of an edge
// is a union of exact intervals, and its visible pieces are the gaps between them. A piece that ends
// where an edge in front passes over it (the side of the face that hides the rest) meets that edge
// there, and the drawing's arrangement cuts the edge in front at that point when it shows there: one
// piece more. The faces that may hide an edge are found through a grid of their boxes on the picture.
// As the run draws on the plane at the view's far distance, points on it closer than the model's
// length tolerance are one: pieces shorter than that are none, cuts closer than that to a piece's end
// or to each other cut it once. Where a length is near the tolerance, whether the run keeps the piece
// depends on how it merges points, which is what it is tested for, not what the oracle copies: the
// oracle counts with the tolerance scaled, and the run's count must lie between the counts with twice
// and half of it (the pieces clear of the tolerance are counted exactly).
long OraclePieces(const Fixture& fixture, double scale)
{
    const CCamera& camera = fixture.pView->GetViewDefinition()->GetCamera();
    const double plane = fixture.pView->GetViewDefinition()->GetFar();
    const double tolerance = tavrel::geometry::g_lengthTolerance * scale;
    const CPoint3d eye = camera.GetEye();
    const CVector3d forward(camera.GetDirection());
    const CVector3d up(camera.GetUp());
    CVector3d right = forward.Cross(up);
    right.Normalize();
    const CVector3d upright = right.Cross(forward);
    struct Face
    {
        std::vector<CVertex*> corners;
        double box[4];
    };
    std::vector<Face> faces;
    std::vector<CEdge*> edges;
    std::map<std::pair<CVertex*, CVertex*>, int> edgeOf;
    const auto onPicture = [&](const CPoint3d& p, double& x, double& y)
    {
        const CVector3d v = p - eye;
        const double depth = v.Dot(forward);
        x = v.Dot(right) / depth;
        y = v.Dot(upright) / depth;
    };
    double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
    for (CDrawingElement* pElement : fixture.pModel->GetRootComponent()->GetElements())
    {
        if (auto* pEdge = dynamic_cast<CEdge*>(pElement))
        {
            edgeOf[std::minmax(pEdge->GetStart(), pEdge->GetEnd())] = static_cast<int>(edges.size());
            edges.push_back(pEdge);
            continue;
        }
        auto* pFace = dynamic_cast<CFace*>(pElement);
        if (pFace == nullptr)
            continue;
        Face face;
        CLoop* pLoop = pFace->GetOuterLoop();
        CEdgeUse* pUse = pLoop->GetFirstEdgeUse();
        face.box[0] = face.box[1] = 1e300;
        face.box[2] = face.box[3] = -1e300;
        for (int k = 0; k < pLoop->CountEdges(); ++k, pUse = pUse->GetNext())
        {
            face.corners.push_back(pUse->GetStart());
            double x = 0.0, y = 0.0;
            onPicture(pUse->GetStart()->GetPosition(), x, y);
            face.box[0] = std::min(face.box[0], x);
            face.box[1] = std::min(face.box[1], y);
            face.box[2] = std::max(face.box[2], x);
            face.box[3] = std::max(face.box[3], y);
        }
        for (int k = 0; k < 2; ++k)
        {
            low[k] = std::min(low[k], face.box[k]);
            high[k] = std::max(high[k], face.box[k + 2]);
        }
        faces.push_back(std::move(face));
    }
    constexpr int kCells = 256;
    const auto cell = [&](double v, int axis) {
        return std::clamp(static_cast<int>((v - low[axis]) / (high[axis] - low[axis]) * kCells), 0,
                          kCells - 1);
    };
    std::vector<std::vector<int>> grid(kCells * kCells);
    for (size_t f = 0; f < faces.size(); ++f)
        for (int cx = cell(faces[f].box[0], 0); cx <= cell(faces[f].box[2], 0); ++cx)
            for (int cy = cell(faces[f].box[1], 1); cy <= cell(faces[f].box[3], 1); ++cy)
                grid[cy * kCells + cx].push_back(static_cast<int>(f));

    constexpr double kShortest = 1e-9;
    // The distance on the run's plane between two points of the model.
    const auto apart = [&](const CPoint3d& p, const CPoint3d& q)
    {
        double px = 0.0, py = 0.0, qx = 0.0, qy = 0.0;
        onPicture(p, px, py);
        onPicture(q, qx, qy);
        return plane * std::hypot(px - qx, py - qy);
    };
    // A hidden interval, and the edge in front at each of its ends (-1: none, the face's plane).
    struct Hidden
    {
        double from, to;
        int fromEdge, toEdge;
    };
    // Each edge's visible pieces, and where pieces of others end on it.
    std::vector<std::vector<std::pair<double, double>>> pieces(edges.size());
    std::vector<std::vector<double>> cuts(edges.size());
    std::vector<int> seen(faces.size(), -1);
    std::vector<Hidden> hidden;
    for (size_t e = 0; e < edges.size(); ++e)
    {
        const CPoint3d a = edges[e]->GetStart()->GetPosition();
        const CVector3d along = edges[e]->GetEnd()->GetPosition() - a;
        double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
        onPicture(a, ax, ay);
        onPicture(a + along, bx, by);
        hidden.clear();
        for (int cx = cell(std::min(ax, bx), 0); cx <= cell(std::max(ax, bx), 0); ++cx)
            for (int cy = cell(std::min(ay, by), 1); cy <= cell(std::max(ay, by), 1); ++cy)
                for (int f : grid[cy * kCells + cx])
                {
                    if (seen[f] == static_cast<int>(e))
                        continue;
                    seen[f] = static_cast<int>(e);
                    const std::vector<CVertex*>& q = faces[f].corners;
                    Hidden h{0.0, 1.0, -1, -1};
                    // Where value + slope * t > 0 on the edge; cause: the edge in front there.
                    const auto keep = [&](double value, double slope, int cause)
                    {
                        if (slope == 0.0)
                        {
                            if (!(value > 0.0))
                                h.to = -1.0;
                            return;
                        }
                        const double root = -value / slope;
                        if (slope > 0.0 && root > h.from)
                            h.from = root, h.fromEdge = cause;
                        else if (slope < 0.0 && root < h.to)
                            h.to = root, h.toEdge = cause;
                    };
                    // On the far side of the face's plane from the eye.
                    const CPoint3d q0 = q[0]->GetPosition();
                    const CVector3d normal = (q[1]->GetPosition() - q0).Cross(q[2]->GetPosition() - q0);
                    const double sign = normal.Dot(eye - q0) > 0.0 ? -1.0 : 1.0;
                    keep(sign * normal.Dot(a - q0), sign * normal.Dot(along), -1);
                    // Within the wedge the eye spans over each side, on the side of the face's corners.
                    for (size_t i = 0; i < q.size() && h.from < h.to; ++i)
                    {
                        CVertex* pFrom = q[i];
                        CVertex* pTo = q[(i + 1) % q.size()];
                        const CVector3d wedge = (pFrom->GetPosition() - eye).Cross(pTo->GetPosition() - eye);
                        const double inward =
                            wedge.Dot(q[(i + 2) % q.size()]->GetPosition() - eye) > 0.0 ? 1.0 : -1.0;
                        const auto side = edgeOf.find(std::minmax(pFrom, pTo));
                        keep(inward * wedge.Dot(a - eye), inward * wedge.Dot(along),
                             side == edgeOf.end() ? -1 : side->second);
                    }
                    if (h.to - h.from > kShortest)
                        hidden.push_back(h);
                }
        std::sort(hidden.begin(), hidden.end(),
                  [](const Hidden& l, const Hidden& r) { return l.from < r.from; });
        // Where a piece ends at an edge in front, the point on that edge: where it crosses the plane
        // through the eye and this edge.
        const CVector3d across = (a - eye).Cross(along);
        const auto cut = [&](int front)
        {
            if (front < 0)
                return;
            const CPoint3d c = edges[front]->GetStart()->GetPosition();
            const CVector3d d = edges[front]->GetEnd()->GetPosition() - c;
            cuts[front].push_back(across.Dot(eye - c) / across.Dot(d));
        };
        double reached = 0.0;
        int reachedEdge = -1;
        for (const Hidden& h : hidden)
        {
            if (h.from - reached > kShortest && apart(a + along * reached, a + along * h.from) > tolerance)
            {
                pieces[e].emplace_back(reached, h.from);
                cut(reachedEdge);
                cut(h.fromEdge);
            }
            if (h.to > reached)
                reached = h.to, reachedEdge = h.toEdge;
        }
        if (1.0 - reached > kShortest && apart(a + along * reached, a + along) > tolerance)
        {
            pieces[e].emplace_back(reached, 1.0);
            cut(reachedEdge);
        }
    }
    long count = 0;
    for (size_t e = 0; e < edges.size(); ++e)
    {
        std::sort(cuts[e].begin(), cuts[e].end());
        count += static_cast<long>(pieces[e].size());
        const CPoint3d a = edges[e]->GetStart()->GetPosition();
        const CVector3d along = edges[e]->GetEnd()->GetPosition() - a;
        for (const auto& [from, to] : pieces[e])
        {
            CPoint3d last = a + along * from;
            for (double at : cuts[e])
            {
                const CPoint3d point = a + along * at;
                if (at > from && at < to && apart(point, last) > tolerance &&
                    apart(point, a + along * to) > tolerance)
                {
                    ++count;
                    last = point;
                }
            }
        }
    }
    return count;
}

void BM_HlrCore(benchmark::State& state)
{
    const Fixture& fixture = FixtureOf(static_cast<int>(state.range(0)), 1);
    if (fixture.pView == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    const long pieces = RunHlrCore(fixture);
    const long fewest = OraclePieces(fixture, 2.0), most = OraclePieces(fixture, 0.5);
    state.counters["oracle pieces"] = static_cast<double>(OraclePieces(fixture, 1.0));
    if (pieces < fewest || pieces > most)
    {
        state.SkipWithError(("the run drew " + std::to_string(pieces) + " pieces, the oracle finds " +
                             std::to_string(fewest) + " to " + std::to_string(most))
                                .c_str());
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(RunHlrCore(fixture));
    state.counters["pieces"] = static_cast<double>(pieces);
}

// What a printed page shows: its ink's extents in points and the page drawn into pixels of kPagePixels
// to the point, on white paper.
struct PageImage
{
    static constexpr double kPagePixels = 4.0;
    double ink[4] = {0.0, 0.0, 0.0, 0.0};
    cairo_surface_t* pImage = nullptr;
    PageImage() = default;
    PageImage(const PageImage&) = delete;
    PageImage& operator=(const PageImage&) = delete;
    ~PageImage()
    {
        if (pImage != nullptr)
            cairo_surface_destroy(pImage);
    }
    void Draw(platform::Size paper, cairo_surface_t* pRecording)
    {
        double scaleX = 1.0, scaleY = 1.0;
        cairo_surface_get_device_scale(pRecording, &scaleX, &scaleY);
        cairo_recording_surface_ink_extents(pRecording, &ink[0], &ink[1], &ink[2], &ink[3]);
        ink[0] /= scaleX;
        ink[2] /= scaleX;
        ink[1] /= scaleY;
        ink[3] /= scaleY;
        if (pImage != nullptr)
            cairo_surface_destroy(pImage);
        pImage = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(paper.width * kPagePixels),
                                            static_cast<int>(paper.height * kPagePixels));
        cairo_t* cr = cairo_create(pImage);
        cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
        cairo_paint(cr);
        cairo_scale(cr, kPagePixels, kPagePixels);
        cairo_set_source_surface(cr, pRecording, 0.0, 0.0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(pImage);
    }
    // The pixel at a point of the page, as 0xRRGGBB; -1 off the page.
    long At(double x, double y) const
    {
        const int column = static_cast<int>(x * kPagePixels), row = static_cast<int>(y * kPagePixels);
        if (pImage == nullptr || column < 0 || row < 0 || column >= cairo_image_surface_get_width(pImage) ||
            row >= cairo_image_surface_get_height(pImage))
            return -1;
        const unsigned char* data = cairo_image_surface_get_data(pImage);
        const auto* line =
            reinterpret_cast<const uint32_t*>(data + row * cairo_image_surface_get_stride(pImage));
        return static_cast<long>(line[column] & 0xFFFFFF);
    }
};

// Whether the shaded page holds its fills: a face turned to the eye whose middle the eye sees (no face
// between them), placed on the page by the picture's extent of the model laid over the page's ink, shows
// its fill there, a shade of the face's colour (each channel the same fraction of the colour's, neither
// the paper's white nor the lines' black). The page's ink reaches past the model by half a line and the
// print's picture does not meet ours to the point, so a fill within kNear points of the middle counts,
// and only faces that stand clear of their own lines (the middle at least kClear points from each side
// on the page) are asked: the lines of the many small boxes far away cover most of their faces. Nine in
// ten of about two hundred such faces must show their fill; a page without fills shows none. Empty when
// the page holds its fills, else what it shows.
std::string FillsShown(const Fixture& fixture, const PageImage& page)
{
    constexpr double kClear = 1.5, kNear = 1.25;
    const CCamera& camera = fixture.pView->GetViewDefinition()->GetCamera();
    const CPoint3d eye = camera.GetEye();
    const CVector3d forward(camera.GetDirection());
    CVector3d right = forward.Cross(CVector3d(camera.GetUp()));
    right.Normalize();
    const CVector3d upright = right.Cross(forward);
    struct Face
    {
        CFace* pFace;
        std::vector<CPoint3d> corners;
        CPoint3d low, high;
    };
    std::vector<Face> faces;
    double low[2] = {1e300, 1e300}, high[2] = {-1e300, -1e300};
    const auto onPicture = [&](const CPoint3d& p, double& x, double& y)
    {
        const CVector3d v = p - eye;
        const double depth = v.Dot(forward);
        x = v.Dot(right) / depth;
        y = v.Dot(upright) / depth;
    };
    for (CDrawingElement* pElement : fixture.pModel->GetRootComponent()->GetElements())
    {
        auto* pFace = dynamic_cast<CFace*>(pElement);
        if (pFace == nullptr)
            continue;
        Face face{pFace, {}, CPoint3d(1e300, 1e300, 1e300), CPoint3d(-1e300, -1e300, -1e300)};
        CLoop* pLoop = pFace->GetOuterLoop();
        CEdgeUse* pUse = pLoop->GetFirstEdgeUse();
        for (int k = 0; k < pLoop->CountEdges(); ++k, pUse = pUse->GetNext())
        {
            const CPoint3d p = pUse->GetStart()->GetPosition();
            face.corners.push_back(p);
            face.low = CPoint3d(std::min(face.low.m_x, p.m_x), std::min(face.low.m_y, p.m_y),
                                std::min(face.low.m_z, p.m_z));
            face.high = CPoint3d(std::max(face.high.m_x, p.m_x), std::max(face.high.m_y, p.m_y),
                                 std::max(face.high.m_z, p.m_z));
            double x = 0.0, y = 0.0;
            onPicture(p, x, y);
            low[0] = std::min(low[0], x);
            low[1] = std::min(low[1], y);
            high[0] = std::max(high[0], x);
            high[1] = std::max(high[1], y);
        }
        faces.push_back(std::move(face));
    }
    const auto onPage = [&](const CPoint3d& p, double& x, double& y)
    {
        onPicture(p, x, y);
        x = page.ink[0] + (x - low[0]) / (high[0] - low[0]) * page.ink[2];
        y = page.ink[1] + (high[1] - y) / (high[1] - low[1]) * page.ink[3];
    };
    // Each face is an axis-aligned rectangle: the segment from p to the eye passes through it where it
    // crosses the face's plane inside the other two ranges.
    const auto hidden = [&](const CPoint3d& p)
    {
        const double from[3] = {p.m_x, p.m_y, p.m_z}, to[3] = {eye.m_x, eye.m_y, eye.m_z};
        for (const Face& face : faces)
        {
            const double lo[3] = {face.low.m_x, face.low.m_y, face.low.m_z};
            const double hi[3] = {face.high.m_x, face.high.m_y, face.high.m_z};
            const int flat = hi[0] - lo[0] < 1e-9 ? 0 : (hi[1] - lo[1] < 1e-9 ? 1 : 2);
            const double t = (lo[flat] - from[flat]) / (to[flat] - from[flat]);
            if (!(t > 1e-9 && t < 1.0))
                continue;
            bool inside = true;
            for (int axis = 0; axis < 3 && inside; ++axis)
            {
                const double at = from[axis] + t * (to[axis] - from[axis]);
                inside = axis == flat || (at > lo[axis] && at < hi[axis]);
            }
            if (inside)
                return true;
        }
        return false;
    };
    // The faces turned to the eye and clear of their lines, then about two hundred of those in sight.
    std::vector<const Face*> clear;
    for (const Face& face : faces)
    {
        const CPoint3d middle((face.low.m_x + face.high.m_x) / 2, (face.low.m_y + face.high.m_y) / 2,
                              (face.low.m_z + face.high.m_z) / 2);
        if (!(CVector3d(face.pFace->GetPlane().GetNormal()).Dot(eye - middle) > 0.0))
            continue;
        double mx = 0.0, my = 0.0;
        onPage(middle, mx, my);
        double nearest = 1e300;
        for (size_t k = 0; k < face.corners.size(); ++k)
        {
            double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
            onPage(face.corners[k], ax, ay);
            onPage(face.corners[(k + 1) % face.corners.size()], bx, by);
            nearest = std::min(nearest, std::fabs((bx - ax) * (my - ay) - (by - ay) * (mx - ax)) /
                                            std::hypot(bx - ax, by - ay));
        }
        if (nearest >= kClear)
            clear.push_back(&face);
    }
    const size_t every = std::max<size_t>(1, clear.size() / 200);
    long seen = 0, filled = 0;
    std::string wrong;
    for (size_t i = 0; i < clear.size(); i += every)
    {
        const Face& face = *clear[i];
        const CPoint3d middle((face.low.m_x + face.high.m_x) / 2, (face.low.m_y + face.high.m_y) / 2,
                              (face.low.m_z + face.high.m_z) / 2);
        if (hidden(middle))
            continue;
        ++seen;
        double x = 0.0, y = 0.0;
        onPage(middle, x, y);
        const tavrel::utils::CColor colour = face.pFace->GetSideColor(fixture.pView, true);
        const int side[3] = {colour.GetRed(), colour.GetGreen(), colour.GetBlue()};
        const int brightest = side[0] >= side[1] && side[0] >= side[2] ? 0 : (side[1] >= side[2] ? 1 : 2);
        // A shade of the face's colour: each channel the same fraction of the colour's, within rounding.
        const auto isShade = [&](long shown)
        {
            const int got[3] = {static_cast<int>(shown >> 16 & 0xFF), static_cast<int>(shown >> 8 & 0xFF),
                                static_cast<int>(shown & 0xFF)};
            const double fraction =
                side[brightest] > 0 ? static_cast<double>(got[brightest]) / side[brightest] : 0.0;
            bool shade = shown >= 0 && fraction > 0.25 && fraction < 0.99;
            for (int k = 0; k < 3 && shade; ++k)
                shade = std::fabs(got[k] - fraction * side[k]) <= 2.0;
            return shade;
        };
        bool found = false;
        const double step = 1.0 / PageImage::kPagePixels;
        for (double dy = -kNear; dy <= kNear && !found; dy += step)
            for (double dx = -kNear; dx <= kNear && !found; dx += step)
                found = std::hypot(dx, dy) <= kNear && isShade(page.At(x + dx, y + dy));
        filled += found ? 1 : 0;
        if (!found && wrong.empty())
        {
            char text[96];
            std::snprintf(text, sizeof text, "#%06lx where a face of #%02x%02x%02x shows", page.At(x, y),
                          side[0], side[1], side[2]);
            wrong = text;
        }
    }
    if (seen < 20)
        return "only " + std::to_string(seen) + " faces in sight clear of their lines";
    if (filled * 10 < seen * 9)
        return std::to_string(seen - filled) + " of " + std::to_string(seen) +
               " faces in sight are not filled: " + wrong;
    return {};
}

// One page of the view printed as vectors; a save job writes the PDF to the path given, a preview job
// keeps it in memory. Answers whether the operation printed it.
bool PrintPage(const Fixture& fixture, const std::string& disposition, const std::string& path,
               double* pInkArea, PageImage* pPage = nullptr)
{
    auto info = std::make_shared<platform::PrintInfo>();
    info->setJobDisposition(disposition);
    info->setSavePath(path);
    auto options = std::make_shared<PrintOptions>();
    options->setVectorMode(true);
    options->makeConsistentWith(fixture.pView, info.get());
    KorvantaPrintView printView(fixture.pView, info.get(), options);
    const std::shared_ptr<platform::PrintOperation> operation =
        platform::PrintOperation::printOperationWithView(&printView, info);
    operation->setShowsPrintPanel(false);
    if (pInkArea != nullptr)
    {
        operation->setPageObserver(
            [pInkArea, pPage](int, platform::Size paper, cairo_surface_t* pRecording)
            {
                double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
                cairo_recording_surface_ink_extents(pRecording, &x, &y, &width, &height);
                *pInkArea += width * height;
                if (pPage != nullptr)
                    pPage->Draw(paper, pRecording);
            });
    }
    return operation->runOperation();
}

void BM_VectorPrint(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const int edges = static_cast<int>(state.range(1));
    const Fixture& fixture = FixtureOf(edges, mode);
    if (fixture.pView == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    // The work checked once: the page saved as a PDF of some size with ink on it.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::temp_directory_path(error) /
                                       ("print_bench-" + std::to_string(mode) + "-" + std::to_string(edges) +
                                        "-" + std::to_string(::getpid()) + ".pdf");
    double inkArea = 0.0;
    PageImage page;
    const bool bSaved = PrintPage(fixture, platform::kPrintSaveJob, path.string(), &inkArea, &page);
    const auto size = std::filesystem::file_size(path, error);
    const bool bSized = !error && size > static_cast<std::uintmax_t>(edges) / 10;
    std::filesystem::remove(path, error);
    if (!bSaved || !bSized || !(inkArea > 0.0))
    {
        state.SkipWithError(!bSaved   ? "the print failed"
                            : !bSized ? "the PDF is too small"
                                      : "the page is blank");
        return;
    }
    // A shaded page fills the faces' regions in their colours.
    if (mode > 1)
    {
        const std::string fault = FillsShown(fixture, page);
        if (!fault.empty())
        {
            state.SkipWithError(("the shaded page: " + fault).c_str());
            return;
        }
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
    {
        if (!PrintPage(fixture, platform::kPrintPreviewJob, std::string(), nullptr))
        {
            state.SkipWithError("the print failed");
            break;
        }
    }
    state.counters["pdf bytes"] = static_cast<double>(size);
    std::string label = "vs HlrCore/" + std::to_string(edges) + " <= 1.5";
    // A shaded print costs its regions and their fills on top of the hidden-line print of the model.
    if (mode > 1)
        label += ", VectorPrint/1/" + std::to_string(edges) + " <= 1.25";
    if (edges > 10000)
        label += ", VectorPrint/" + std::to_string(mode) + "/" + std::to_string(edges / 10) + " <= 12";
    state.SetLabel(label);
}

cairo_status_t CountBytes(void* closure, const unsigned char*, unsigned int length)
{
    *static_cast<size_t*>(closure) += length;
    return CAIRO_STATUS_SUCCESS;
}

// The shaded page, as the print records it, written as a PDF page: what cairo's PDF surface costs for
// the page's paths (their numbers formatted and compressed), beside the hidden-line run alone.
void BM_PageOutput(benchmark::State& state)
{
    const int edges = static_cast<int>(state.range(0));
    const Fixture& fixture = FixtureOf(edges, 2);
    if (fixture.pView == nullptr)
    {
        state.SkipWithError("no GL context");
        return;
    }
    cairo_surface_t* pPage = nullptr;
    platform::Size paper{};
    {
        auto info = std::make_shared<platform::PrintInfo>();
        info->setJobDisposition(platform::kPrintPreviewJob);
        auto options = std::make_shared<PrintOptions>();
        options->setVectorMode(true);
        options->makeConsistentWith(fixture.pView, info.get());
        KorvantaPrintView printView(fixture.pView, info.get(), options);
        const std::shared_ptr<platform::PrintOperation> operation =
            platform::PrintOperation::printOperationWithView(&printView, info);
        operation->setShowsPrintPanel(false);
        operation->setPageObserver(
            [&](int, platform::Size size, cairo_surface_t* pRecording)
            {
                if (pPage == nullptr)
                    pPage = cairo_surface_reference(pRecording);
                paper = size;
            });
        if (!operation->runOperation() || pPage == nullptr)
        {
            if (pPage != nullptr)
                cairo_surface_destroy(pPage);
            state.SkipWithError("the print failed");
            return;
        }
    }
    const auto write = [&]
    {
        size_t bytes = 0;
        cairo_surface_t* pPdf =
            cairo_pdf_surface_create_for_stream(CountBytes, &bytes, paper.width, paper.height);
        cairo_t* cr = cairo_create(pPdf);
        cairo_set_source_surface(cr, pPage, 0.0, 0.0);
        cairo_paint(cr);
        cairo_show_page(cr);
        const bool bDrawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_finish(pPdf);
        const bool bWritten = cairo_surface_status(pPdf) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(pPdf);
        return bDrawn && bWritten ? bytes : 0;
    };
    // The work checked once: a page of some size, its paths all written (the PDF of the whole print
    // holds the same page).
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    cairo_recording_surface_ink_extents(pPage, &x, &y, &width, &height);
    const size_t bytes = write();
    if (bytes <= static_cast<size_t>(edges) / 10 || !(width * height > 0.0))
    {
        cairo_surface_destroy(pPage);
        state.SkipWithError(bytes == 0 ? "the page could not be written" : "the page is blank or too small");
        return;
    }
    kvbench::MarkChecked(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(write());
    cairo_surface_destroy(pPage);
    state.counters["pdf bytes"] = static_cast<double>(bytes);
    state.SetLabel("vs HlrCore/" + std::to_string(edges) + " <= 0.25");
}

} // namespace

// Named as the labels name them.
// The hidden-line run is the wireframe page's baseline, so it takes the page's repetitions.
BENCHMARK(BM_HlrCore)
    ->Name("HlrCore")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kvbench::kSteadyRepetitions);
// The wireframe page's growth lies nearest its target and its pairs span half of it under load (the
// work itself grows as the edges, ten times in instructions), so five repetitions could not settle it.
BENCHMARK(BM_VectorPrint)
    ->Name("VectorPrint")
    ->ArgsProduct({{0}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kvbench::kSteadyRepetitions);
BENCHMARK(BM_VectorPrint)
    ->Name("VectorPrint")
    ->ArgsProduct({{1, 2, 5}, {10000, 100000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOutput)->Name("PageOutput")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    RegisterModelClasses();
    return kvbench::RunBenchmarks(argc, argv);
}
