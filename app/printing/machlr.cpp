#include "app/printing/machlr.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/CString.h"
#include "foundation/ustring.h"
#include "geometry/tolerance.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "platform/colors/colors.h"
#include "platform/text/fonts.h"
#include "platform/views/view.h"
#include "view/sketchview.h"

using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

std::string Utf8(const CString& text)
{
    return ustring(static_cast<LPCTSTR>(text)).utf8();
}

void SetColour(cairo_t* cr, const CColor& colour)
{
    const platform::ColorRef rgb = MakeNSColor(colour)->colorUsingCalibratedRGB();
    if (!rgb)
        return;
    cairo_set_source_rgba(cr, rgb->redComponent(), rgb->greenComponent(), rgb->blueComponent(),
                          rgb->alphaComponent());
}

bool IsUsable(double value)
{
    return std::isfinite(value) && value > 0.0;
}

// Whether b lies on the straight way from a on to c: the turn at b is within rounding of none, and
// c lies ahead. Leaving b out then draws the same outline.
bool IsStraightOn(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double ux = bx - ax, uy = by - ay, vx = cx - bx, vy = cy - by;
    const double dot = ux * vx + uy * vy;
    if (!(dot > 0.0))
        return false;
    const double cross = ux * vy - uy * vx;
    return std::fabs(cross) <= 1e-9 * dot;
}

// A hash of a point's x y, -0.0 taken as the 0.0 it equals.
uint64_t PointHash(double x, double y)
{
    x += 0.0;
    y += 0.0;
    uint64_t bx, by;
    std::memcpy(&bx, &x, sizeof bx);
    std::memcpy(&by, &y, sizeof by);
    uint64_t hash = (bx ^ (by * 0x9e3779b97f4a7c15ULL)) * 0xff51afd7ed558ccdULL;
    return hash ^ (hash >> 29);
}

size_t TableSize(size_t count)
{
    size_t capacity = 16;
    while (capacity < 2 * count)
        capacity *= 2;
    return capacity;
}

// The corners of a loop of n points (x y each) as drawn: a point on the straight line between its
// neighbours changes no outline and is left out, but a loop left with fewer than three corners was a
// line, or less, and is kept as it came.
void Outline(const double* points, size_t n, std::vector<double>& kept)
{
    kept.clear();
    for (size_t i = 0; i < n; ++i)
    {
        const double* pPrevious = kept.empty() ? &points[2 * (n - 1)] : &kept[kept.size() - 2];
        const double* pNext = &points[2 * ((i + 1) % n)];
        if (n > 3 &&
            IsStraightOn(pPrevious[0], pPrevious[1], points[2 * i], points[2 * i + 1], pNext[0], pNext[1]))
            continue;
        kept.push_back(points[2 * i]);
        kept.push_back(points[2 * i + 1]);
    }
    if (kept.size() < 6)
        kept.assign(points, points + 2 * n);
}

} // namespace

CMacHlr::CMacHlr(float x, float y, float width, float height, CSketchView* pView, double lineWidth)
    : m_x(x), m_y(y), m_width(width), m_height(height), m_pView(pView), m_lineWidth(lineWidth),
      m_profileWidth(lineWidth)
{
    // Without a frustum to fit, everything lands on the rectangle's centre, too small to see.
    m_scale = 0.0;
    m_xOffset = x + width * 0.5;
    m_yOffset = y + height * 0.5;
    if (pView == nullptr)
        return;
    pView->UpdateDepthRange();
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    if (CRenderingOptions* pOptions = pView->GetRenderingOptions();
        pOptions && pOptions->GetDrawSilhouettes())
        m_profileWidth = pOptions->GetSilhouetteWidth() * lineWidth;
    if (pDefinition == nullptr)
        return;
    double l = 0.0, r = 0.0, b = 0.0, t = 0.0;
    pDefinition->GetFrustum(l, r, b, t);
    if (pDefinition->GetCamera().GetPerspective())
    {
        // The run's print plane is the far plane: the near-plane frustum carried there.
        const double nearDistance = pDefinition->GetNear();
        if (!IsUsable(nearDistance) || !IsUsable(pDefinition->GetFar()))
            return;
        const double f = pDefinition->GetFar() / nearDistance;
        l *= f;
        r *= f;
        b *= f;
        t *= f;
    }
    const double fw = r - l;
    const double fh = t - b;
    if (!IsUsable(fw) || !IsUsable(fh) || !(width > 0.0f) || !(height > 0.0f))
        return;
    if (width / height < fw / fh)
    {
        m_scale = width / fw;
        m_xOffset = x - m_scale * l;
        m_yOffset = y + (height - fh * m_scale) * 0.5 - m_scale * b;
    }
    else
    {
        m_scale = height / fh;
        m_yOffset = y - m_scale * b;
        m_xOffset = x + (width - fw * m_scale) * 0.5 - m_scale * l;
    }
}

CMacHlr::~CMacHlr()
{
    Flush();
}

// The segments' ends (x y at 2e, 2e + 1 of the coordinates: end e of segment e / 2) grouped by point,
// and the lines walked through them. A line started where an odd number of segments meet ends where
// another odd number do, so lines started there first leave only closed rounds: as few lines as the
// segments allow, but for rounds that touch one another.
struct CMacHlr::Chains
{
    static constexpr uint32_t kNone = UINT32_MAX;

    // Groups the ends by point: each end's point is named by the first end found there.
    void Index(const std::vector<double>& coordinates)
    {
        c = coordinates.data();
        const uint32_t ends = static_cast<uint32_t>(coordinates.size() / 4 * 2);
        const size_t capacity = TableSize(ends);
        slots.assign(capacity, kNone);
        point.resize(ends);
        first.assign(static_cast<size_t>(ends) + 1, 0);
        for (uint32_t e = 0; e < ends; ++e)
        {
            // +0.0 makes -0.0 hash as 0.0, which it equals; a NaN equals nothing and stays alone.
            const double x = c[2 * e] + 0.0, y = c[2 * e + 1] + 0.0;
            size_t slot = PointHash(x, y) & (capacity - 1);
            while (slots[slot] != kNone && !(c[2 * slots[slot]] == x && c[2 * slots[slot] + 1] == y))
                slot = (slot + 1) & (capacity - 1);
            if (slots[slot] == kNone)
                slots[slot] = e;
            point[e] = slots[slot];
            ++first[point[e] + 1];
        }
        left.resize(ends);
        for (uint32_t p = 0; p < ends; ++p)
        {
            left[p] = first[p + 1];
            first[p + 1] += first[p];
        }
        // The ends at each point, in the order they came.
        endsAt.resize(ends);
        next.assign(first.begin(), first.end() - 1);
        for (uint32_t e = 0; e < ends; ++e)
            endsAt[next[point[e]]++] = e;
        next.assign(first.begin(), first.end() - 1);
        used.assign(ends / 2, 0);
    }

    void Take(uint32_t e)
    {
        used[e / 2] = 1;
        --left[point[e]];
        --left[point[e ^ 1]];
    }

    // The end at the point of end e that the line through e goes on with: of the segments not drawn
    // yet, the one going on straight from e's segment (a T's bar stays one line, its stem another),
    // else the first that came; kNone when none is left.
    uint32_t Next(uint32_t e)
    {
        const uint32_t p = point[e];
        uint32_t& i = next[p];
        while (i < first[p + 1] && used[endsAt[i] / 2])
            ++i;
        if (i == first[p + 1])
            return kNone;
        const double* from = &c[2 * (e ^ 1)];
        const double* here = &c[2 * e];
        // A point where very many meet is looked at no further than a few ahead.
        const uint32_t end = std::min(first[p + 1], i + 8);
        for (uint32_t j = i; j < end; ++j)
        {
            const uint32_t near = endsAt[j];
            const double* far = &c[2 * (near ^ 1)];
            if (!used[near / 2] && IsStraightOn(from[0], from[1], here[0], here[1], far[0], far[1]))
                return near;
        }
        return endsAt[i];
    }

    // From end e on through the segments not drawn yet: the far ends reached, in order, onto line.
    void Walk(uint32_t e, std::vector<uint32_t>& line)
    {
        for (uint32_t near = Next(e); near != kNone; near = Next(e))
        {
            Take(near);
            e = near ^ 1;
            line.push_back(e);
        }
    }

    const double* c = nullptr;
    std::vector<uint32_t> slots;
    // Per end: the end that names its point. Per point: where its ends start in endsAt, the first of
    // them not yet drawn, and how many are left.
    std::vector<uint32_t> point;
    std::vector<uint32_t> first;
    std::vector<uint32_t> endsAt;
    std::vector<uint32_t> next;
    std::vector<uint32_t> left;
    std::vector<char> used;
    std::vector<uint32_t> line;
    std::vector<uint32_t> back;
};

cairo_t* CMacHlr::GatheringContext()
{
    cairo_t* cr = platform::View::drawingContext();
    if (cr != m_pContext)
    {
        m_fills.clear();
        m_strokes.clear();
        m_lastStrokes = 0;
        m_pContext = cr;
    }
    return cr;
}

void CMacHlr::Flush()
{
    cairo_t* cr = GatheringContext();
    if (cr != nullptr)
    {
        for (const Fills& fills : m_fills)
            DrawFills(cr, fills);
        if (!m_strokes.empty())
        {
            // A bevel fills just the notch that two butt ends leave outside a corner, and reaches no
            // further than the two segments' ends: the ink stays where the segments put it, where a
            // mitre could run out far past a sharp corner.
            const cairo_line_join_t join = cairo_get_line_join(cr);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
            for (const Strokes& strokes : m_strokes)
                StrokeChained(cr, strokes);
            cairo_set_line_join(cr, join);
        }
    }
    m_fills.clear();
    m_strokes.clear();
    m_lastStrokes = 0;
}

void CMacHlr::StrokeChained(cairo_t* cr, const Strokes& strokes)
{
    const std::vector<double>& c = strokes.coordinates;
    if (!m_pChains)
        m_pChains = std::make_unique<Chains>();
    Chains& chains = *m_pChains;
    chains.Index(c);
    cairo_new_path(cr);
    std::vector<uint32_t>& line = chains.line;
    const auto draw = [&]
    {
        // Come round to its start, a line of three segments or more closes, so that its start is a
        // corner like the others.
        const bool bClosed = line.size() > 3 && chains.point[line.front()] == chains.point[line.back()];
        const size_t count = bClosed ? line.size() - 1 : line.size();
        const double* last = &c[2 * line[0]];
        cairo_move_to(cr, last[0], last[1]);
        for (size_t i = 1; i < count; ++i)
        {
            const double* here = &c[2 * line[i]];
            // A point on the straight way from the last one to the next changes nothing drawn.
            if (i + 1 < line.size())
            {
                const double* ahead = &c[2 * line[i + 1]];
                if (IsStraightOn(last[0], last[1], here[0], here[1], ahead[0], ahead[1]))
                    continue;
            }
            cairo_line_to(cr, here[0], here[1]);
            last = here;
        }
        if (bClosed)
            cairo_close_path(cr);
    };
    const uint32_t ends = static_cast<uint32_t>(c.size() / 4 * 2);
    // Lines from the points where an odd number of segments is left, each segment in the order it came
    // starting one there.
    for (uint32_t e = 0; e < ends; ++e)
    {
        if (chains.used[e / 2] || chains.left[chains.point[e]] % 2 == 0)
            continue;
        chains.Take(e);
        line.assign({e, e ^ 1});
        chains.Walk(e ^ 1, line);
        draw();
    }
    // What is left are rounds: each walked on from a segment's end and back from its start.
    std::vector<uint32_t>& back = chains.back;
    for (uint32_t e = 0; e < ends; e += 2)
    {
        if (chains.used[e / 2])
            continue;
        chains.Take(e);
        back.clear();
        chains.Walk(e, back);
        line.assign(back.rbegin(), back.rend());
        line.push_back(e);
        line.push_back(e + 1);
        chains.Walk(e + 1, line);
        draw();
    }
    cairo_set_line_width(cr, strokes.width);
    SetColour(cr, strokes.colour);
    cairo_stroke(cr);
}

void CMacHlr::Map(const CPoint3d& point, double& x, double& y) const
{
    x = m_scale * point.m_x + m_xOffset;
    y = m_scale * point.m_y + m_yOffset;
}

void CMacHlr::StrokeSegment(CColor colour, double width, const CPoint3d& from, const CPoint3d& to)
{
    if (GatheringContext() == nullptr)
        return;
    double x0, y0, x1, y1;
    Map(from, x0, y0);
    Map(to, x1, y1);
    const double lineWidth = static_cast<float>(width);
    const uint32_t rgba = colour.GetRGBA();
    if (m_lastStrokes >= m_strokes.size() || m_strokes[m_lastStrokes].rgba != rgba ||
        m_strokes[m_lastStrokes].width != lineWidth)
    {
        m_lastStrokes = 0;
        while (m_lastStrokes < m_strokes.size() &&
               (m_strokes[m_lastStrokes].rgba != rgba || m_strokes[m_lastStrokes].width != lineWidth))
            ++m_lastStrokes;
        if (m_lastStrokes == m_strokes.size())
            m_strokes.push_back(Strokes{rgba, colour, lineWidth, {}});
    }
    std::vector<double>& c = m_strokes[m_lastStrokes].coordinates;
    // A segment that goes on straight from where the last one ended lengthens it: the same ink.
    if (c.size() >= 4 && c[c.size() - 2] == x0 && c[c.size() - 1] == y0 &&
        IsStraightOn(c[c.size() - 4], c[c.size() - 3], x0, y0, x1, y1))
    {
        c[c.size() - 2] = x1;
        c[c.size() - 1] = y1;
        return;
    }
    c.insert(c.end(), {x0, y0, x1, y1});
}

void CMacHlr::OutputEdge(CColor colour, bool profile, const CPoint3d& from, const CPoint3d& to)
{
    StrokeSegment(colour, profile ? m_profileWidth : m_lineWidth, from, to);
}

void CMacHlr::OutputLine(CColor colour, const CPoint3d& from, const CPoint3d& to)
{
    StrokeSegment(colour, m_profileWidth, from, to);
}

void CMacHlr::GatherLoops(CFace* face, Fills& fills) const
{
    // Walked as the loops' enumerators walk them, without making one for every region of a page.
    for (int l = 0; l < face->CountLoops(); ++l)
    {
        CLoop* pLoop = face->GetLoop(l);
        if (pLoop == nullptr)
            continue;
        const size_t first = fills.coordinates.size();
        CEdgeUse* const pFirst = pLoop->GetFirstEdgeUse();
        for (CEdgeUse* pUse = pFirst; pUse != nullptr;)
        {
            if (const CVertex* pVertex = pUse->GetStart())
            {
                double x, y;
                Map(pVertex->GetPosition(), x, y);
                fills.coordinates.push_back(x);
                fills.coordinates.push_back(y);
            }
            CEdgeUse* const pStep = pUse->GetNext();
            if (pStep == pFirst || pStep == pUse)
                break;
            pUse = pStep;
        }
        const size_t n = (fills.coordinates.size() - first) / 2;
        if (n > 0)
            fills.loopSizes.push_back(static_cast<uint32_t>(n));
    }
}

void CMacHlr::DrawFills(cairo_t* cr, const Fills& fills)
{
    Fills joined;
    const Fills& drawn = JoinShared(fills, joined) ? joined : fills;
    cairo_new_path(cr);
    std::vector<double> kept;
    const double* p = drawn.coordinates.data();
    for (const uint32_t size : drawn.loopSizes)
    {
        Outline(p, size, kept);
        cairo_move_to(cr, kept[0], kept[1]);
        for (size_t i = 2; i < kept.size(); i += 2)
            cairo_line_to(cr, kept[i], kept[i + 1]);
        cairo_close_path(cr);
        p += 2 * size;
    }
    SetColour(cr, fills.colour);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
}

bool CMacHlr::JoinShared(const Fills& fills, Fills& joined)
{
    constexpr uint32_t kNone = UINT32_MAX;
    const double* c = fills.coordinates.data();
    const uint32_t count = static_cast<uint32_t>(fills.coordinates.size() / 2);
    if (count < 2)
        return false;
    // Each point named by the first point with its x y, and how many points have its name.
    std::vector<uint32_t> slots(TableSize(count), kNone);
    std::vector<uint32_t> name(count);
    std::vector<uint32_t> seen(count, 0);
    bool bMet = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        const double x = c[2 * i], y = c[2 * i + 1];
        size_t slot = PointHash(x, y) & (slots.size() - 1);
        while (slots[slot] != kNone && !(c[2 * slots[slot]] == x && c[2 * slots[slot] + 1] == y))
            slot = (slot + 1) & (slots.size() - 1);
        if (slots[slot] == kNone)
            slots[slot] = i;
        name[i] = slots[slot];
        bMet |= ++seen[name[i]] > 1;
    }
    // Loops meet nowhere (nor does a loop come back to a point of its own): nothing to join.
    if (!bMet)
        return false;
    // The point each point's edge goes to, and the loop it is in.
    std::vector<uint32_t> to(count);
    std::vector<uint32_t> loopOf(count);
    for (uint32_t start = 0, loop = 0; loop < fills.loopSizes.size(); start += fills.loopSizes[loop++])
    {
        const uint32_t size = fills.loopSizes[loop];
        for (uint32_t i = 0; i < size; ++i)
        {
            to[start + i] = name[start + (i + 1) % size];
            loopOf[start + i] = loop;
        }
    }
    // The edges between points where loops meet, by their ends, with how many go each way.
    struct Edges
    {
        uint32_t from, to, count, dropped;
    };
    std::vector<Edges> edges;
    std::fill(slots.begin(), slots.end(), kNone);
    const auto find = [&](uint32_t a, uint32_t b, bool bAdd) -> uint32_t
    {
        uint64_t hash = ((static_cast<uint64_t>(a) << 32) | b) * 0x9e3779b97f4a7c15ULL;
        size_t slot = (hash ^ (hash >> 32)) & (slots.size() - 1);
        while (slots[slot] != kNone && !(edges[slots[slot]].from == a && edges[slots[slot]].to == b))
            slot = (slot + 1) & (slots.size() - 1);
        if (slots[slot] == kNone && bAdd)
        {
            slots[slot] = static_cast<uint32_t>(edges.size());
            edges.push_back(Edges{a, b, 0, 0});
        }
        return slots[slot];
    };
    const auto candidate = [&](uint32_t i)
    { return name[i] != to[i] && seen[name[i]] > 1 && seen[to[i]] > 1; };
    for (uint32_t i = 0; i < count; ++i)
        if (candidate(i))
            ++edges[find(name[i], to[i], true)].count;
    // An edge and one back along it add nothing to any point's winding: both are dropped, and the
    // loops they were in are walked again from what is left.
    bool bShared = false;
    for (Edges& edge : edges)
    {
        const uint32_t back = find(edge.to, edge.from, false);
        if (back != kNone)
        {
            edge.dropped = std::min(edge.count, edges[back].count);
            bShared = true;
        }
    }
    if (!bShared)
        return false;
    std::vector<char> affected(fills.loopSizes.size(), 0);
    std::vector<char> used(count, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!candidate(i))
            continue;
        Edges& edge = edges[find(name[i], to[i], false)];
        if (edge.dropped > 0)
        {
            --edge.dropped;
            used[i] = 1;
            affected[loopOf[i]] = 1;
        }
    }
    // The edges left of the loops walked again, by the point they leave: at every point as many of
    // them leave as arrive.
    std::vector<uint32_t> firstOut(static_cast<size_t>(count) + 1, 0);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (affected[loopOf[i]] && name[i] == to[i])
            used[i] = 1;
        if (affected[loopOf[i]] && !used[i])
            ++firstOut[name[i] + 1];
    }
    for (uint32_t p = 0; p < count; ++p)
        firstOut[p + 1] += firstOut[p];
    std::vector<uint32_t> next(firstOut.begin(), firstOut.end() - 1);
    std::vector<uint32_t> out(firstOut[count]);
    for (uint32_t i = 0; i < count; ++i)
        if (affected[loopOf[i]] && !used[i])
            out[next[name[i]]++] = i;
    next.assign(firstOut.begin(), firstOut.end() - 1);
    joined.coordinates.clear();
    joined.loopSizes.clear();
    for (uint32_t start = 0, loop = 0; loop < fills.loopSizes.size(); start += fills.loopSizes[loop++])
    {
        const uint32_t size = fills.loopSizes[loop];
        if (!affected[loop])
        {
            joined.coordinates.insert(joined.coordinates.end(), c + 2 * start, c + 2 * (start + size));
            joined.loopSizes.push_back(size);
            continue;
        }
        for (uint32_t first = start; first < start + size; ++first)
        {
            if (used[first])
                continue;
            const uint32_t home = name[first];
            uint32_t walked = 0;
            for (uint32_t i = first; i != kNone;)
            {
                used[i] = 1;
                joined.coordinates.push_back(c[2 * i]);
                joined.coordinates.push_back(c[2 * i + 1]);
                ++walked;
                const uint32_t p = to[i];
                i = kNone;
                if (p == home)
                    break;
                uint32_t& k = next[p];
                while (k < firstOut[p + 1] && used[out[k]])
                    ++k;
                if (k < firstOut[p + 1])
                    i = out[k];
            }
            joined.loopSizes.push_back(walked);
        }
    }
    return true;
}

void CMacHlr::OutputFace(CColor colour, CFace* face)
{
    Flush();
    cairo_t* cr = GatheringContext();
    if (cr == nullptr || face == nullptr)
        return;
    Fills fills{colour.GetRGBA(), colour, {}, {}};
    GatherLoops(face, fills);
    DrawFills(cr, fills);
}

CMacHlr::Fills* CMacHlr::FillsFor(CColor colour)
{
    // Lines gathered so far lie under the region to come: they are drawn first.
    if (!m_strokes.empty())
        Flush();
    if (GatheringContext() == nullptr)
        return nullptr;
    const uint32_t rgba = colour.GetRGBA();
    auto it = std::find_if(m_fills.begin(), m_fills.end(),
                           [rgba](const Fills& fills) { return fills.rgba == rgba; });
    if (it == m_fills.end())
        it = m_fills.insert(m_fills.end(), Fills{rgba, colour, {}, {}});
    return &*it;
}

void CMacHlr::FillRegion(CColor colour, CFace* region)
{
    Fills* pFills = FillsFor(colour);
    if (pFills != nullptr && region != nullptr)
        GatherLoops(region, *pFills);
}

bool CMacHlr::FillRegionLoop(CColor colour, const CPoint2d* corners, size_t count)
{
    Fills* pFills = FillsFor(colour);
    if (pFills == nullptr || count == 0)
        return true;
    for (size_t k = 0; k < count; ++k)
    {
        double x, y;
        Map(CPoint3d(corners[k].x, corners[k].y, 0.0), x, y);
        pFills->coordinates.push_back(x);
        pFills->coordinates.push_back(y);
    }
    pFills->loopSizes.push_back(static_cast<uint32_t>(count));
    return true;
}

void CMacHlr::OutputText(const CPoint3d& anchor, const CVector3d& baseline, const CVector3d& up, double width,
                         double height, bool bold, bool italic, const CString& faceName, const CString& text,
                         const CColor* colour)
{
    Flush();
    cairo_t* cr = platform::View::drawingContext();
    if (cr == nullptr)
        return;
    double X, Y;
    Map(anchor, X, Y);
    const std::string string = Utf8(text);
    const std::string family = Utf8(faceName);
    const double H = up.Length() * m_scale;
    // A text without a height or a direction has no place on the page; drawing it under a singular
    // transformation would also leave the context unable to draw the rest of the page.
    const double dirLength = baseline.Length();
    const double upLength = up.Length();
    if (!IsUsable(H) || !IsUsable(dirLength) || !IsUsable(upLength))
        return;
    const CVector3d d = baseline / dirLength;
    const CVector3d u = up / upLength;
    if (std::fabs(d.m_x * u.m_y - d.m_y * u.m_x) < tavrel::geometry::g_lengthTolerance)
        return;
    std::shared_ptr<const platform::Font> font = platform::FontForFamily(family, bold, italic, H);
    if (!font)
    {
        std::fputs("Could not get font to display text\n", stderr);
        std::fprintf(stderr, "   family = %s\n", family.c_str());
        return;
    }
    const platform::TextExtent measured = platform::measureText(string, *font);
    if (measured.height > 0.001)
    {
        const double k = H / measured.height;
        if (std::fabs(k - 1.0) > 0.05)
        {
            if (std::shared_ptr<const platform::Font> scaled =
                    platform::FontForFamily(family, bold, italic, H * k))
                font = scaled;
        }
    }
    cairo_save(cr);
    if (colour != nullptr)
        SetColour(cr, *colour);
    const double tol = tavrel::geometry::g_lengthTolerance;
    const bool bPlain = std::fabs(d.m_x - 1.0) < tol && std::fabs(d.m_y) < tol && std::fabs(d.m_z) < tol &&
                        std::fabs(u.m_x) < tol && std::fabs(u.m_y - 1.0) < tol && std::fabs(u.m_z) < tol;
    if (bPlain)
        platform::drawStringAtPoint(cr, string, *font, X, Y);
    else
    {
        cairo_matrix_t turn;
        cairo_matrix_init(&turn, d.m_x, d.m_y, u.m_x, u.m_y, X, Y);
        cairo_transform(cr, &turn);
        platform::drawStringAtPoint(cr, string, *font, 0.0, 0.0);
    }
    cairo_restore(cr);
}
