// The capture of what annotations draw on the run's view proxy: line primitives become hidden-line
// segments of the capture marker, polygons become faces filled at the flush, texts become text lines
// or text pictures emitted at the flush. A text is recorded only when its box passes the visibility
// test.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "geometry/plane.h"
#include "hlr/hlr.h"
#include "model/draw/gltextcache.h"
#include "model/materials/dib.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/font.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{
// The values equal OpenGL's GL_LINES, GL_LINE_LOOP, GL_LINE_STRIP and GL_POLYGON. Vertices sent
// under another mode reach the default case of Vertex and are dropped.
enum
{
    kModeLines = 1,
    kModeLineLoop = 2,
    kModeLineStrip = 3,
    kModePolygon = 9
};

// A text block counts as facing the print plane when its normal is within this cosine of the plane's.
constexpr double kFacingTolerance = 1e-6;
} // namespace

CHlrTextImage::~CHlrTextImage()
{
    delete m_pImage;
}

// ---- primitives

void CHlr::Begin(int mode)
{
    // A line mode only has to know that the next vertex starts a chain. A polygon gathers its
    // vertices until End, so it must start from an empty list.
    if (mode == kModeLines || mode == kModeLineLoop || mode == kModeLineStrip)
        m_bFirstVertex = true;
    else if (mode == kModePolygon)
        m_polygon.clear();
    m_primitiveMode = mode;
}

// A captured segment is hidden like an edge of the capture marker, but section planes never cut
// annotations; while a text's box is tested it is only tested.
void CHlr::HideOrTestCaptured(const CPoint3d& from, const CPoint3d& to)
{
    // The first hit decides: m_bObscured stays set until DrawText clears it, and further segments
    // skip the visibility query. Nothing is recorded in this branch.
    if (m_bTestOnly)
    {
        if (!m_bObscured && IsSegmentPartlyHidden(from, to, !m_bHideObscuredText || m_bNoHiding))
            m_bObscured = true;
        return;
    }
    // The list of section planes is taken away for the call and put back on both ways out. If a
    // throw left it null, ShapeOfFaceItem and ClipPolygon would find no planes and leave later
    // faces uncut.
    CHlrClipPlane* pPlanes = m_pClipPlanes;
    m_pClipPlanes = nullptr;
    try
    {
        HideSegment(1, m_pCaptureMarker.get(), from, to);
    }
    catch (...)
    {
        m_pClipPlanes = pPlanes;
        throw;
    }
    m_pClipPlanes = pPlanes;
}

// Makes segments while remembering only the first and the last vertex. Four vertices give three
// segments as a strip, the same three plus a closing one from End as a loop, and two separate
// segments as line pairs.
void CHlr::Vertex(const CPoint3d& point)
{
    const CPoint3d v = m_viewTransform * point;
    switch (m_primitiveMode)
    {
    case kModeLineLoop:
    case kModeLineStrip:
        if (m_bFirstVertex)
            m_firstVertex = v;
        else
        {
            // Once a tested box is known to be obscured the rest of it need not be tested.
            if (m_bTestOnly && m_bObscured)
                return;
            HideOrTestCaptured(m_lastVertex, v);
        }
        m_bFirstVertex = false;
        m_lastVertex = v;
        break;
    case kModeLines:
        if (m_bFirstVertex)
            m_lastVertex = v;
        else
        {
            // Pairs are never only tested.
            const bool bTestOnly = m_bTestOnly;
            m_bTestOnly = false;
            HideOrTestCaptured(m_lastVertex, v);
            m_bTestOnly = bTestOnly;
        }
        // The flag alternates so that vertices pair up: the first of a pair is stored, the second
        // completes the segment. An unpaired last vertex draws nothing.
        m_bFirstVertex = !m_bFirstVertex;
        break;
    case kModePolygon:
        m_polygon.push_back(v);
        break;
    default:
        break;
    }
}

void CHlr::End()
{
    // The flag is still true when no vertex came, and then there is no chain to close. A box
    // already found obscured skips its closing side too, since Vertex returned early and
    // m_lastVertex may be behind.
    if (m_primitiveMode == kModeLineLoop && !m_bFirstVertex)
    {
        if (!(m_bTestOnly && m_bObscured))
            HideOrTestCaptured(m_lastVertex, m_firstVertex);
    }
    else if (m_primitiveMode == kModePolygon)
    {
        CapturePolygon();
        m_polygon.clear();
    }
    // A vertex that arrives after End now falls into the default case of Vertex and is ignored.
    m_primitiveMode = -1;
}

// Tests the outline first and builds vertices, edges and face only when every side passes. All
// sides are tested at the polygon's largest z: corners at depths 1, 4 and 2 are all tested at 4.
void CHlr::CapturePolygon()
{
    const size_t n = m_polygon.size();
    if (n == 0)
        return;
    double zmax = m_polygon[0].m_z;
    for (const CPoint3d& p : m_polygon)
        zmax = std::max(zmax, p.m_z);
    // A polygon is filled whole or not at all: any side not wholly visible drops it.
    for (size_t i = 0; i < n; ++i)
    {
        // For i = 0 this pairs the last vertex with the first, so the closing side is tested as
        // well.
        CPoint3d from = m_polygon[(i + n - 1) % n];
        CPoint3d to = m_polygon[i];
        from.m_z = zmax;
        to.m_z = zmax;
        if (IsSegmentPartlyHidden(from, to, m_bNoHiding))
            return;
    }
    if (n < 3)
        return;

    CUndoSuspend suspend;
    std::vector<CVertex*> vertices;
    vertices.reserve(n);
    for (CPoint3d p : m_polygon)
    {
        // The division needs the point's own depth, so it comes before z is cleared. With z at 0
        // every vertex lies in the plane handed to CFace below.
        if (m_perspectiveDistance > 0.0)
            p.PerspectiveDivide(m_perspectiveDistance, false);
        p.m_z = 0.0;
        vertices.push_back(new CVertex(p));
    }
    std::vector<CEdge*> edges;
    edges.reserve(n);
    for (size_t i = 0; i < n; ++i)
        edges.push_back(new CEdge(vertices[i], vertices[(i + 1) % n], true));
    auto* pFace = new CFace(static_cast<int>(n), edges.data(), CPlane(0.0, 0.0, -1.0, 0.0));
    pFace->SetColor(m_pView != nullptr ? m_pView->GetColor() : CColor(), true);
    m_faces.push_back(pFace);
}

// ---- texts

void CHlr::AddTextLine(const CPoint3d& anchor, const CVector3d& baseline, const CVector3d& up, double width,
                       double height, CKvFont* pFont, const CString& text, const CColor* pColour)
{
    auto pLine = std::make_unique<CHlrTextLine>();
    pLine->m_anchor = anchor;
    pLine->m_baseline = baseline;
    pLine->m_up = up;
    pLine->m_width = width;
    pLine->m_height = height;
    pLine->m_pFont = pFont;
    pLine->m_text = text;
    if (pColour != nullptr)
        pLine->m_color = *pColour;
    m_textLines.push_back(pLine.release());
}

// pImage changes owner here: the record's destructor deletes it, so the caller must neither delete
// it nor hand it in a second time. Width and height are print sizes, not pixel counts of the
// picture.
void CHlr::AddTextImage(const CPoint3d& corner, CDib* pImage, double width, double height,
                        const CColor* pColour)
{
    auto pRecord = std::make_unique<CHlrTextImage>();
    pRecord->m_corner = corner;
    pRecord->m_pImage = pImage;
    pRecord->m_width = width;
    pRecord->m_height = height;
    if (pColour != nullptr)
        pRecord->m_color = *pColour;
    m_textImages.push_back(pRecord.release());
}

// SetupTextTransform fills W and H, the sides of the text's box, and sets up the view's transform
// for everything drawn here. When it fails the method returns at once, without the two pops at the
// end.
void CHlr::DrawText(CKvFont* pFont, const CPoint3d& position, const CString& text, int alignment,
                    int justification, const CColor* pColour, bool bFrame, bool bDrawText,
                    bool bScreenAligned, const CPlane* pPlane, bool bKeepReadable, IGLTextCache* pCache)
{
    if (pFont == nullptr || m_pView == nullptr)
        return;
    const int width = pCache != nullptr ? pCache->GetWidth() : 0;
    const int height = pCache != nullptr ? pCache->GetHeight() : 0;
    CVector3d W, H;
    if (!pFont->SetupTextTransform(m_pView, m_pView, true, position, text, alignment, bScreenAligned, pPlane,
                                   bKeepReadable, width, height, W, H))
        return;
    // Read after the setup, because T must contain the text's placement. It takes points of the
    // text's own frame, whose origin is a corner of the box, into the run's view space.
    const CTransformation T = m_viewTransform * m_pView->GetTransformation();

    // The box test: a text is printed whole or not at all.
    m_bTestOnly = true;
    // DrawTextBox returns nothing: its sides come back through Vertex and End, which report a
    // hidden side only by setting this flag. It must therefore start out false.
    m_bObscured = false;
    DrawTextBox(W, H);
    m_bTestOnly = false;
    if (m_bObscured)
        m_bObscured = false;
    else
    {
        if (bFrame)
            DrawTextBox(W, H);
        if (bDrawText)
        {
            const CColor colour = pColour != nullptr ? *pColour : m_pView->GetColor();
            // The sign of z is ignored, so a text seen from behind also counts as facing. The
            // tolerance of 1e-6 on the cosine allows a tilt of about 0.08 degrees. A normal of
            // zero length gives z = 0 and takes the tilted path.
            CVector3d normal = T * CVector3d(0.0, 0.0, 1.0);
            const double length = normal.Length();
            const double z = length > 0.0 ? normal.m_z / length : 0.0;
            if (1.0 - std::fabs(z) <= kFacingTolerance)
                AddTextLines(T, W, H, pFont, position, text, justification, colour);
            else
                AddTiltedText(T, W, H, pFont, text, alignment, justification, colour, pCache);
        }
    }
    // Dropped and recorded texts both pass here, so the view's transform stack ends as it began.
    m_pView->PopTransform(true);
    m_pView->PopTransform(true);
}

// Gives four corners in the text's frame; the fourth side comes from End closing the loop. It must
// run while the text's transforms are on the view.
void CHlr::DrawTextBox(const CVector3d& W, const CVector3d& H)
{
    m_pView->Begin(kModeLineLoop);
    m_pView->Vertex(CPoint3d(0.0, 0.0, 0.0));
    m_pView->Vertex(CPoint3d(W.m_x, W.m_y, W.m_z));
    m_pView->Vertex(CPoint3d(W.m_x + H.m_x, W.m_y + H.m_y, W.m_z + H.m_z));
    m_pView->Vertex(CPoint3d(H.m_x, H.m_y, H.m_z));
    m_pView->End();
}

void CHlr::DividePrintPoint(CPoint3d& point) const
{
    if (m_perspectiveDistance > 0.0)
        point.PerspectiveDivide(m_perspectiveDistance, false);
}

// Walks the lines from the top of the box downwards. With three lines and a box height of 6, each
// line is 2 high and the third has its top 4 below the top of the box.
void CHlr::AddTextLines(const CTransformation& T, const CVector3d& W, const CVector3d& H, CKvFont* pFont,
                        const CPoint3d& position, const CString& text, int justification,
                        const CColor& colour)
{
    std::vector<CString> lines;
    CKvFont::SplitTextIntoLines(text, lines);
    // An empty text still counts as one line, which keeps n above zero for the divisions below.
    if (lines.empty())
        lines.emplace_back();
    const int n = static_cast<int>(lines.size());
    const double w = W.m_x;
    const CVector3d up = T * H;
    const CPoint3d o = T.GetOrigin() + up;
    const CVector3d u = up / static_cast<double>(n);
    const double lineHeight = H.m_y / n;
    for (int i = 0; i < n; ++i)
    {
        // An empty line still takes its place.
        const CString lineText = lines[i].IsEmpty() ? CString(u" ") : lines[i];
        CPoint3d p = o - u * static_cast<double>(i);
        const tavrel::geometry::CBoundingBox2d extents = pFont->MeasureText(m_pView, lineText, position);
        const double lw =
            extents.IsEmpty() ? 0.0 : std::max(0.0, extents.XRange().GetMax() - extents.XRange().GetMin());
        if (n > 1 && justification != 0)
        {
            const double shift = justification == 1 ? (w - lw) / 2.0 : (w - lw);
            p = p + T * CVector3d(shift, 0.0, 0.0);
        }
        // p, a and e are the line's upper left, lower left and lower right corners. Each is
        // divided by itself before the differences are taken, because a perspective division
        // cannot be applied to a vector. The recorded width and line height stay undivided.
        CPoint3d a = p - u;
        CPoint3d e = a + T * CVector3d(lw, 0.0, 0.0);
        DividePrintPoint(p);
        DividePrintPoint(a);
        DividePrintPoint(e);
        AddTextLine(a, e - a, p - a, lw, lineHeight, pFont, lineText, &colour);
    }
}

void CHlr::AddTiltedText(const CTransformation& T, const CVector3d& W, const CVector3d& H, CKvFont* pFont,
                         const CString& text, int alignment, int justification, const CColor& colour,
                         IGLTextCache* pCache)
{
    const bool bPerspective = m_perspectiveDistance > 0.0;
    // Scales from the print plane to the near plane, where a frustum's bounds are measured. With
    // distance 100 and near plane at z = 20, s is 0.8, so a print x of 10 becomes 8. The negated
    // test below also rejects a factor that is not a number.
    const double s = bPerspective ? (m_perspectiveDistance - m_nearZ) / m_perspectiveDistance : 1.0;
    if (!(s > 0.0))
        return;
    const CPoint3d corners[4] = {CPoint3d(0.0, 0.0, 0.0), CPoint3d(0.0, 0.0, 0.0) + W,
                                 CPoint3d(0.0, 0.0, 0.0) + W + H, CPoint3d(0.0, 0.0, 0.0) + H};
    tavrel::geometry::CBoundingBox2d box;
    for (const CPoint3d& corner : corners)
    {
        CPoint3d p = T * corner;
        DividePrintPoint(p);
        box.Add(tavrel::geometry::CPoint2d(p.m_x * s, p.m_y * s));
    }
    if (box.IsEmpty())
        return;
    const double minX = box.XRange().GetMin();
    const double minY = box.YRange().GetMin();
    const double boxWidth = box.XRange().GetMax() - minX;
    const double boxHeight = box.YRange().GetMax() - minY;

    CViewDefinition* pDefinition = m_pView->GetViewDefinition();
    ISketchView* pReal = m_proxy.GetRealView();
    // These exits must stay ahead of SetAdjustedFrustum, since they do not restore the frustum.
    if (pDefinition == nullptr || pReal == nullptr)
        return;
    double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
    pDefinition->GetFrustum(left, right, bottom, top);
    const bool bAdjusted = pDefinition->IsAdjustedFrustum();
    // Narrows the frustum to the text's box, so that the picture rendered below holds just that
    // box. The bounds read above are kept for the resolution and for the restore.
    pDefinition->SetAdjustedFrustum(true, minX, minX + boxWidth, minY, minY + boxHeight);

    int viewportWidth = 0, viewportHeight = 0;
    pReal->GetViewportSize(viewportWidth, viewportHeight);
    CDib* pImage = nullptr;
    if (top - bottom > 0.0 && viewportHeight > 0)
    {
        // Resolution follows the real view's height and the former frustum. With 600 pixels over 6
        // units, a box 2.5 units wide covers 250 pixels and is rendered 750 wide. Both axes use
        // this one scale.
        const double pixelsPerUnit = viewportHeight / (top - bottom);
        const double pixelWidth = std::trunc(boxWidth * pixelsPerUnit);
        const double pixelHeight = std::trunc(boxHeight * pixelsPerUnit);
        // A picture larger than any context could hold is not attempted.
        if (pixelWidth >= 1.0 && pixelHeight >= 1.0 && pixelWidth <= 8192.0 && pixelHeight <= 8192.0)
            pImage =
                m_proxy.RenderTextImage(3 * static_cast<int>(pixelWidth), 3 * static_cast<int>(pixelHeight),
                                        pFont, text, alignment, justification, &colour, pCache);
    }
    if (pImage != nullptr)
        AddTextImage(CPoint3d(minX / s, minY / s, 0.0), pImage, boxWidth / s, boxHeight / s, &colour);
    // Reached with or without a picture, so later drawing gets the former bounds and flag back.
    pDefinition->SetAdjustedFrustum(bAdjusted, left, right, bottom, top);
}
