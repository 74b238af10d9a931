// Edges drawn as hand-drawn strokes. Before such a frame the whole model is rendered off screen into
// the item buffer, each edge chain in its own identity colour; while the frame draws, every chain
// samples its own screen path against that buffer and draws strokes only along the runs where it
// finds its colour, with halos opening gaps where it passes behind a surface.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/cexception.h"
#include "geometry/point2d.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "geometry/vector3d.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/npredge.h"
#include "model/styles/style.h"
#include "model/topology/vertex.h"
#include "view/document/preferences.h"
#include "view/itembuffer.h"
#include "view/sketchview.h"

using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

// The stroke settings of the view's current style, if it has any.
tavrel::NPREdge* StrokeStyleOf(IModelView* pView)
{
    CKvrStyle* pStyle = pView->GetStyle();
    return pStyle != nullptr ? tavrel::GetStyleNPREdge(&pStyle->GetStyle()) : nullptr;
}

// Moves p by distance along the 2D direction from `from` to `to` (x and y only); nothing for a
// segment without length.
void MoveAlong(CPoint3d& p, const CPoint3d& from, const CPoint3d& to, double distance)
{
    // Both differences are taken before p changes, since callers pass p itself as one of the ends
    // by reference.
    const double dx = to.m_x - from.m_x, dy = to.m_y - from.m_y;
    const double length = std::hypot(dx, dy);
    if (length <= 0.0)
        return;
    p.m_x += dx / length * distance;
    p.m_y += dy / length * distance;
}

double Length2d(const CPoint3d& a, const CPoint3d& b)
{
    return std::hypot(b.m_x - a.m_x, b.m_y - a.m_y);
}

} // namespace

// ---- draw mode and the item buffer

bool CSketchView::AreEdgesDrawn()
{
    CRenderingOptions* pOptions = GetRenderingOptions();
    if (pOptions == nullptr)
        return false;
    const unsigned lod = GetLevelOfDetail();
    return ((lod & LOD_EDGES) != 0 && pOptions->GetEdgeDisplayMode() != 0) ||
           ((lod & LOD_EDGE_EFFECTS) != 0 && pOptions->GetDrawSilhouettes());
}

bool CSketchView::UseStrokeEdges()
{
    CRenderingOptions* pOptions = GetRenderingOptions();
    return pOptions != nullptr && pOptions->GetEdgeType() == 1 &&
           (GetLevelOfDetail() & LOD_EDGE_EFFECTS) != 0;
}

bool CSketchView::NeedsItemBuffer()
{
    // Only the normal mode asks for a buffer. PrepareItemBuffer leaves the mode at
    // kDrawItemBufferReady, so this answers false until the mode is normal again, as after
    // SetItemBufferHeld(false).
    return m_drawMode == kDrawNormal && UseStrokeEdges();
}

void CSketchView::SetItemBufferHeld(bool bHeld)
{
    m_bItemBufferHeld = bHeld;
    if (!bHeld)
        m_drawMode = kDrawNormal;
}

CColor CSketchView::GetNextItemBufferColor()
{
    // Past 2^24 - 1 an identity would alias an earlier one in the 24 colour bits; the counter stops at
    // 0 there, and every later item takes the empty colour, which no query finds.
    if (m_nextItemColor == 0 || m_nextItemColor > kLastItemBufferIdentity)
    {
        m_nextItemColor = 0;
        return CColor();
    }
    // The counter moves on after the colour is made, so the identity just given out is the counter
    // less one: from 5 the caller gets 5 and the counter becomes 6. DrawStrokeEdge and
    // DrawStrokeSegments rely on this.
    const CColor identity(static_cast<uint32_t>(m_nextItemColor));
    ++m_nextItemColor;
    return identity;
}

CItemBuffer* CSketchView::CreateItemBuffer()
{
    return new CItemBuffer(this, IsAccelerated());
}

void CSketchView::PrepareItemBuffer()
{
    if (m_pItemBuffer == nullptr)
        m_pItemBuffer = CreateItemBuffer();
    m_pItemBuffer->Render();
    m_drawMode = kDrawItemBufferReady;
}

// ---- stroke chains

void CSketchView::DrawStrokeEdge(const std::vector<CVertex*>& vertices, bool emphasis)
{
    m_strokeColor = GetColor();
    tavrel::NPREdge* pStroke = StrokeStyleOf(this);
    CRenderingOptions* pOptions = GetRenderingOptions();
    if (pStroke == nullptr || pOptions == nullptr)
    {
        AfxAssertFailedLine("baseapp/sketchview", 4986, "0");
        return;
    }
    // The identity the caller just took; none once the identities ran out.
    const CColor identity =
        m_nextItemColor != 0 ? CColor(static_cast<uint32_t>(m_nextItemColor - 1)) : CColor();
    const size_t n = vertices.size();
    if (n < 2)
        return;
    for (CVertex* pVertex : vertices)
        if (pVertex == nullptr)
            return;

    const tavrel::geometry::CTransformation transform = GetTransformation();
    const CPoint3d eye = m_viewDefinition.GetCamera().GetEye();
    const double nearDistance = m_viewDefinition.GetNear(), farDistance = m_viewDefinition.GetFar();
    // One fade for each vertex, 1 at the near distance and 0 at the far one: with near 10 and far
    // 110, a vertex 35 from the eye gets 1 - 25/100 = 0.75. The values are not clamped. Without
    // depth cueing all stay 1.
    std::vector<double> vertexFades(n, 1.0);
    if (pOptions->GetDrawDepthQue() && farDistance > nearDistance)
        for (size_t i = 0; i < n; ++i)
        {
            const double d = (transform * vertices[i]->GetPosition() - eye).Length();
            vertexFades[i] = 1.0 - (d - nearDistance) / (farDistance - nearDistance);
        }

    int viewWidth = 0, viewHeight = 0;
    GetStoredViewportSize(viewWidth, viewHeight);
    const double diagonal = std::sqrt(static_cast<double>(static_cast<long long>(viewWidth) * viewWidth +
                                                          static_cast<long long>(viewHeight) * viewHeight));
    // Both lengths follow the viewport: 800 by 600 has a diagonal of 1000, so a dropout length of
    // 0.02 gives 20 and a fade factor of 2 gives 40. Runs below the first are dropped, those
    // between the two are drawn partly transparent.
    const double minLength = diagonal * pStroke->GetDropoutLength();
    const double fullLength = minLength * pStroke->GetFadeFactor();
    // A spacing below one pixel from the preferences would never end a segment's sampling.
    const int spacing = std::max(1, m_bFastStrokeSampling ? Preferences::GetItemBufferTestInterval()
                                                          : Preferences::GetItemBufferTestIntervalSlow());
    // A run must also be seen at enough samples: a minimum length of 20 at a spacing of 5 takes 4.
    // The floor of two keeps a single stray match from drawing anything.
    const int minSamples = std::max(2, static_cast<int>(minLength / spacing));

    std::vector<CPoint3d> runPoints;
    std::vector<double> runFades;
    int runCount = 0;
    bool bOpen = false;
    bool startsAtOcclusion = false;
    // Ends the current run, drawing it if it has enough samples, and clears the run state either
    // way. DrawStrokeSegments moves the end points in place, which does not matter as they are
    // thrown away here.
    auto closeRun = [&](bool endsAtOcclusion)
    {
        if (runCount >= minSamples)
            DrawStrokeSegments(minLength, fullLength, runPoints, runFades, startsAtOcclusion, endsAtOcclusion,
                               emphasis);
        runPoints.clear();
        runFades.clear();
        runCount = 0;
        startsAtOcclusion = false;
        bOpen = false;
    };

    const CVector3d viewDirection = m_viewDefinition.GetCamera().GetDirection();
    const double cutDistance = nearDistance + 0.1;
    for (size_t k = 1; k < n; ++k)
    {
        const CPoint3d p0 = vertices[k - 1]->GetPosition(), p1 = vertices[k]->GetPosition();
        CPoint3d a, b;
        ModelToScreen(p0, &a);
        ModelToScreen(p1, &b);
        const bool bFrontA = a.m_z <= 1.0, bFrontB = b.m_z <= 1.0;
        if (!bFrontA && !bFrontB)
            continue;
        if (bFrontA != bFrontB)
        {
            // Cut where the segment crosses the plane just in front of the eye; the parameter is the
            // same along the local segment, so the local point projects through the pushed placement.
            const double d0 = (transform * p0 - eye).Dot(viewDirection) - cutDistance;
            const double d1 = (transform * p1 - eye).Dot(viewDirection) - cutDistance;
            if (d0 * d1 > 0.0 || d0 == d1)
                continue;
            // The distances differ and do not share a sign, so t lies between 0 and 1: with d0 = 3
            // and d1 = -1 it is 3/4, three quarters of the way to p1.
            const double t = d0 / (d0 - d1);
            CPoint3d cut;
            ModelToScreen(p0 + (p1 - p0) * t, &cut);
            (bFrontA ? b : a) = cut;
        }
        const CPoint2d deviceA = ScreenToDevice(CPoint2d(a.m_x, a.m_y));
        const CPoint2d deviceB = ScreenToDevice(CPoint2d(b.m_x, b.m_y));
        if (std::max(deviceA.X(), deviceB.X()) < 0.0 || std::min(deviceA.X(), deviceB.X()) > viewWidth ||
            std::max(deviceA.Y(), deviceB.Y()) < 0.0 || std::min(deviceA.Y(), deviceB.Y()) > viewHeight)
            continue;
        const double length = Length2d(a, b);
        // A chain of one segment is given up as soon as that is too short. In longer chains short
        // segments go on, because a run may gather its length over several of them.
        if (length < minLength && n == 2)
            return;
        const double fadeA = vertexFades[k - 1], fadeB = vertexFades[k];
        auto pointAt = [&](double t) {
            return CPoint3d(a.m_x + t * (b.m_x - a.m_x), a.m_y + t * (b.m_y - a.m_y),
                            a.m_z + t * (b.m_z - a.m_z));
        };
        auto fadeAt = [&](double t) { return fadeA + t * (fadeB - fadeA); };
        // Beyond any screen the sample count would not fit an int.
        const int samples = static_cast<int>(std::min(length / spacing + 1.0, 1.0e7));
        // A segment 47 long at a spacing of 5 gets 10 samples. The loop makes one pass more, which
        // takes no sample and only deals with a run that reaches the segment's end.
        for (int j = 0; j <= samples; ++j)
        {
            if (j < samples)
            {
                // Samples sit in the middle of their share of the segment, for 10 samples at 0.05,
                // 0.15 and so on, never on a vertex.
                const double t = (static_cast<float>(j) + 0.5f) / static_cast<float>(samples);
                const CPoint3d q = pointAt(t);
                const bool bVisible =
                    m_pItemBuffer != nullptr &&
                    m_pItemBuffer->HasColorNear(ScreenToDevice(CPoint2d(q.m_x, q.m_y)), identity);
                if (bVisible && !bOpen)
                {
                    bOpen = true;
                    // Only a run found at the chain's very first sample begins at the chain's real
                    // end, so it is drawn from 0. Any other starts at the sample that found it and
                    // counts as coming out from behind a surface.
                    const bool bChainStart = k == 1 && j == 0;
                    const double start = bChainStart ? 0.0 : t;
                    startsAtOcclusion = !bChainStart;
                    runPoints.push_back(pointAt(start));
                    runFades.push_back(fadeAt(start));
                    runCount = 1;
                }
                else if (bVisible)
                    ++runCount;
                else if (bOpen)
                {
                    // The run ends midway between the last visible sample and this hidden one:
                    // with 10 samples and j = 4 these are 0.35 and 0.45, and the end is 0.4. At j
                    // = 0 the previous segment's end is already the run's last point.
                    if (j > 0)
                    {
                        const double end = static_cast<double>(j) / samples;
                        runPoints.push_back(pointAt(end));
                        runFades.push_back(fadeAt(end));
                    }
                    closeRun(true);
                }
            }
            else if (bOpen)
            {
                // The run goes on into the next segment, or ends with the chain.
                runPoints.push_back(b);
                runFades.push_back(fadeB);
                if (k == n - 1)
                    closeRun(false);
            }
        }
    }
    // A last segment that was skipped never gets to its closing pass, so a run still open from an
    // earlier segment is closed here.
    if (bOpen)
        closeRun(false);
}

void CSketchView::DrawStrokeSegments(double minLength, double fullLength, std::vector<CPoint3d>& points,
                                     const std::vector<double>& fades, bool startsAtOcclusion,
                                     bool endsAtOcclusion, bool emphasis)
{
    const size_t m = points.size();
    tavrel::NPREdge* pStroke = StrokeStyleOf(this);
    CRenderingOptions* pOptions = GetRenderingOptions();
    if (m < 2 || fades.size() < m || pStroke == nullptr || pOptions == nullptr)
        return;
    int viewport[4];
    m_viewDefinition.GetViewport(viewport);
    const double H = viewport[3];
    const double scale = GetPixelScale();

    // Halos open gaps where the chain goes behind a surface; extensions overshoot its real ends.
    const double halo = pStroke->GetHaloLength() * scale;
    if (pStroke->GetUseHalo() && startsAtOcclusion)
        MoveAlong(points[0], points[0], points[1], halo);
    // The end is pulled back by at most half the last segment, so it cannot pass the point before
    // it.
    if (pStroke->GetUseHalo() && endsAtOcclusion)
        MoveAlong(points[m - 1], points[m - 1], points[m - 2],
                  std::min(halo, 0.5 * Length2d(points[m - 2], points[m - 1])));
    const double extension = pOptions->GetLineExtension() * scale;
    if (pOptions->GetExtendLines() && !startsAtOcclusion)
        MoveAlong(points[0], points[1], points[0], std::min(extension, 0.5 * Length2d(points[0], points[1])));
    if (pOptions->GetExtendLines() && !endsAtOcclusion)
        MoveAlong(points[m - 1], points[m - 2], points[m - 1], extension);

    // Entry k describes the segment that ends at point k, so entry 0 stays unused. A segment
    // without length gets a zero direction instead of a division by zero.
    std::vector<CPoint2d> directions(m);
    std::vector<double> lengths(m, 0.0);
    double total = 0.0;
    for (size_t k = 1; k < m; ++k)
    {
        lengths[k] = Length2d(points[k - 1], points[k]);
        directions[k] = lengths[k] > 0.0 ? CPoint2d((points[k].m_x - points[k - 1].m_x) / lengths[k],
                                                    (points[k].m_y - points[k - 1].m_y) / lengths[k])
                                         : CPoint2d(0.0, 0.0);
        total += lengths[k];
    }
    // At an inner point the stroke is set square to the mean of both directions: (1, 0) and (0, 1)
    // give about (0.71, 0.71). Opposite directions cancel out, and the earlier one is used.
    std::vector<CPoint2d> joints(m);
    for (size_t k = 1; k + 1 < m; ++k)
    {
        const double x = directions[k].X() + directions[k + 1].X(),
                     y = directions[k].Y() + directions[k + 1].Y();
        const double length = std::hypot(x, y);
        joints[k] = length > 0.0 ? CPoint2d(x / length, y / length) : directions[k];
    }
    // The length is measured after halos and extensions, so trimming can still drop a run that had
    // enough samples.
    if (total < minLength || total <= 0.0)
        return;
    if (total < fullLength)
    {
        // With a minimum of 20 and a full length of 40, a run of 25 gets alpha 0.25, stored as 64.
        // The divisor is above zero, since total is at least minLength and below fullLength here.
        const double alpha = std::clamp((total - minLength) / (fullLength - minLength), 0.0, 1.0);
        CColor faded = m_strokeColor;
        faded.SetRGBA(faded.GetRed(), faded.GetGreen(), faded.GetBlue(),
                      static_cast<unsigned char>(std::lround(alpha * 255.0)));
        SetColor(faded);
    }

    const unsigned index = m_nextItemColor != 0 ? m_nextItemColor - 1 : 0;
    // OpenGL does not allow a texture to be bound between glBegin and glEnd, so the primitive is
    // ended first and a new strip begun.
    End();
    glBindTexture(GL_TEXTURE_2D, pStroke->GetStrokeTexture(total, index));
    Begin(GL_TRIANGLE_STRIP);
    const int width = std::max(1, pStroke->GetWidth());
    const double half = width * 0.5;
    // The stroke is as wide in points on every screen.
    const double lineScale = m_lineWidthScale * m_pixelDensity;
    const bool bDepthCue = pOptions->GetDrawDepthQue();
    double before = 0.0;
    for (size_t k = 1; k < m; ++k)
    {
        // Depth cueing makes near strokes wider: a fade of 1 gives 1.25 times the width, 0.75
        // gives 0.9625 and 0 gives 0.1. Emphasis raises both ends to at least 1.25, the factor at
        // the near distance.
        double f0 = bDepthCue ? fades[k - 1] * 1.15 + 0.1 : 1.0;
        double f1 = bDepthCue ? fades[k] * 1.15 + 0.1 : 1.0;
        if (emphasis)
        {
            f0 = std::max(f0, 1.25);
            f1 = std::max(f1, 1.25);
        }
        const double w0 = half * f0 * lineScale, w1 = half * f1 * lineScale;
        // Cross sections lie about two widths apart: a segment of 50 at width 4 has a count of 7.
        // Segments after the first begin at 1, because the strip already holds the pair at the
        // shared point.
        const int count = static_cast<int>(std::min(lengths[k] / (2.0 * width) + 1.5, 1.0e7));
        const CPoint3d& p = points[k - 1];
        for (int j = k == 1 ? 0 : 1; j <= count; ++j)
        {
            const double s = static_cast<float>(j) / static_cast<float>(count);
            const double w = w0 + (w1 - w0) * s;
            const double x = p.m_x + s * lengths[k] * directions[k].X();
            const double y = p.m_y + s * lengths[k] * directions[k].Y();
            const CPoint2d& d = j == count && k + 1 < m ? joints[k] : directions[k];
            // The texture coordinate goes from 0 to 1 over the whole run, not over each segment,
            // so the stroke's pattern carries on across corners.
            const double u = (before + s * lengths[k]) / total;
            glTexCoord2d(u, 0.0);
            // The two vertices lie w to either side of the path, square to d. Subtracting from H
            // turns the y axis over.
            Vertex(x - d.Y() * w, H - (y + d.X() * w), 0.5);
            glTexCoord2d(u, 1.0);
            Vertex(x + d.Y() * w, H - (y - d.X() * w), 0.5);
        }
        before += lengths[k];
    }
    End();
}
