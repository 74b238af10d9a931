#include "app/printing/machlr.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/CString.h"
#include "foundation/ustring.h"
#include "geometry/tolerance.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/topology/enumtopology.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "platform/colors/colors.h"
#include "platform/text/fonts.h"
#include "platform/views/view.h"
#include "view/sketchview.h"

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
    FlushSegments();
}

void CMacHlr::FlushSegments()
{
    // A path left in a context that is no longer the one drawn into belongs to a page that is over.
    if (m_pPathContext != nullptr && m_pPathContext == platform::View::drawingContext())
        cairo_stroke(m_pPathContext);
    m_pPathContext = nullptr;
}

void CMacHlr::Map(const CPoint3d& point, double& x, double& y) const
{
    x = m_scale * point.m_x + m_xOffset;
    y = m_scale * point.m_y + m_yOffset;
}

void CMacHlr::StrokeSegment(CColor colour, double width, const CPoint3d& from, const CPoint3d& to)
{
    cairo_t* cr = platform::View::drawingContext();
    if (cr == nullptr)
        return;
    double x0, y0, x1, y1;
    Map(from, x0, y0);
    Map(to, x1, y1);
    const double lineWidth = static_cast<float>(width);
    if (m_pPathContext != nullptr &&
        (m_pPathContext != cr || m_pathWidth != lineWidth || m_pathColour != colour.GetRGBA()))
        FlushSegments();
    if (m_pPathContext == nullptr)
    {
        cairo_set_line_width(cr, lineWidth);
        SetColour(cr, colour);
        cairo_new_path(cr);
        m_pPathContext = cr;
        m_pathWidth = lineWidth;
        m_pathColour = colour.GetRGBA();
    }
    // Each segment its own subpath: butt ends, no joins, as when each is stroked alone.
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

void CMacHlr::DrawEdge(CColor colour, bool profile, const CPoint3d& from, const CPoint3d& to)
{
    StrokeSegment(colour, profile ? m_profileWidth : m_lineWidth, from, to);
}

void CMacHlr::DrawSectionLine(CColor colour, const CPoint3d& from, const CPoint3d& to)
{
    StrokeSegment(colour, m_profileWidth, from, to);
}

void CMacHlr::FillFace(CColor colour, CFace* face)
{
    FlushSegments();
    cairo_t* cr = platform::View::drawingContext();
    if (cr == nullptr || face == nullptr)
        return;
    SetColour(cr, colour);
    cairo_new_path(cr);
    std::unique_ptr<CEnumLoop> loops(face->EnumLoops());
    CLoop* pLoop = nullptr;
    while (loops && loops->Next(pLoop))
    {
        if (pLoop == nullptr)
            continue;
        std::unique_ptr<CEnumVertex> vertices(pLoop->EnumVertices());
        CVertex* pVertex = nullptr;
        bool bFirst = true;
        while (vertices && vertices->Next(pVertex))
        {
            if (pVertex == nullptr)
                continue;
            double x, y;
            Map(pVertex->GetPosition(), x, y);
            if (bFirst)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
            bFirst = false;
        }
        if (!bFirst)
            cairo_close_path(cr);
    }
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
}

void CMacHlr::DrawTextLine(const CPoint3d& anchor, const CVector3d& baseline, const CVector3d& up,
                           double width, double height, bool bold, bool italic, const CString& faceName,
                           const CString& text, const CColor* colour)
{
    FlushSegments();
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
    std::shared_ptr<const platform::Font> font = platform::findFont(family, bold, italic, H);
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
                    platform::findFont(family, bold, italic, H * k))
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
