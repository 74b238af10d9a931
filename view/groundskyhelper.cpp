/*
 * Draws sky and ground as flat quads in eye coordinates, fitted to the view's frustum.
 * MakeEyeSpace turns the camera into an eye frame with ground, eye-level, near and far planes;
 * their intersections give the horizon and the ground's far and near edges, and GetRectangleRanges
 * measures how far the view reaches along and across such a line. DrawSkyAndGround paints the sky
 * and, in perspective, passes the ground on to DrawGroundPlane as a background. GroundSkyGLState
 * must be alive while quads are drawn, since it loads the identity modelview matrix they rely on.
 */
#include "view/groundskyhelper.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "foundation/cexception.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "geometry/transformation.h"
#include "model/options/renderingoptions.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::DivideByZeroTol;
using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CColor;

namespace
{

const CColor kWhite(255, 255, 255, 255);
const CColor kBlack(0, 0, 0, 255);

// What both routines take from the view: the eye frame and the three depths.
struct EyeSpace
{
    CTransformation T; // world to eye coordinates
    double dist = 0.0; // eye-target distance
    bool bPerspective = true;
    bool bAboveGround = true;
    CVector3d dir; // eye to target, unit
    double zNear = 0.0, zFar = 0.0;
    // Factors that take a size at the eye-target distance to the near and far depths; they stay 1
    // in a parallel view, where size does not change with depth.
    double sNear = 1.0, sFar = 1.0;
    CUnitVector3d up; // world up seen from the eye
    CPlane ground, eye, nearPlane, farPlane;
};

bool MakeEyeSpace(ISketchView* pView, EyeSpace& s)
{
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    if (pDefinition == nullptr)
        return false;
    const CCamera& camera = pDefinition->GetCamera();
    s.bPerspective = camera.GetPerspective();
    s.dir = CVector3d(camera.GetDirection());
    // A parallel view has no eye position that matters, so its side of the ground follows from the
    // direction: level or downward counts as above.
    s.bAboveGround = s.bPerspective ? camera.GetEye().m_z >= 0.0 : s.dir.m_z <= g_lengthTolerance;
    s.dist = camera.GetViewTransformation(&s.T, true);
    if (s.dist <= DivideByZeroTol)
        AfxAssertFailedLine(__FILE__, __LINE__, "perspectiveDistance > DivideByZeroTol");
    // The eye looks along negative z. Both depths are pulled slightly inside the clipping range so
    // that quads lying on them are not clipped: near 1 and far 1000 give -1.0002 and -999.7.
    s.zNear = -1.0002 * pDefinition->GetNear();
    s.zFar = -0.9997 * pDefinition->GetFar();
    if (s.bPerspective && s.dist > DivideByZeroTol)
    {
        s.sNear = -s.zNear / s.dist;
        s.sFar = -s.zFar / s.dist;
    }
    s.up = CUnitVector3d(s.T * CVector3d(0.0, 0.0, 1.0));
    s.ground = CPlane(s.T * CPoint3d(0.0, 0.0, 0.0), s.up);
    // This plane is parallel to the ground and passes through the eye, so its line on the far
    // plane is the horizon.
    s.eye = CPlane(s.T * camera.GetEye(), s.up);
    s.nearPlane = CPlane(CPoint3d(0.0, 0.0, s.zNear), CUnitVector3d(0.0, 0.0, 1.0));
    s.farPlane = CPlane(CPoint3d(0.0, 0.0, s.zFar), CUnitVector3d(0.0, 0.0, 1.0));
    return true;
}

// Gives half sizes at the given distance in front of the eye. The frustum's sides are scaled up
// from the near plane in perspective, and the larger side counts, so the centred rectangle also
// covers an off-centre frustum: near 1, sides -0.5 and 0.7 and distance 10 give hw = 7.
void GetFrustumHalfSize(ISketchView* pView, double distance, double& hw, double& hh)
{
    const CViewDefinition* pDefinition = pView->GetViewDefinition();
    double l = 0.0, r = 0.0, b = 0.0, t = 0.0;
    pDefinition->GetFrustum(l, r, b, t);
    if (pDefinition->GetCamera().GetPerspective() && pDefinition->GetNear() != 0.0)
    {
        const double k = distance / pDefinition->GetNear();
        l *= k;
        r *= k;
        b *= k;
        t *= k;
    }
    hw = std::max(std::fabs(l), std::fabs(r));
    hh = std::max(std::fabs(b), std::fabs(t));
}

// The line's direction turned a quarter counterclockwise within a plane of constant z. Distances
// along it match the e values of GetRectangleRanges, so these can serve directly as strip widths.
CVector3d Perp(const CRay3d& line)
{
    const CUnitVector3d& d = line.GetDirection();
    return CVector3d(-d.m_y, d.m_x, 0.0);
}

CPoint3d AtDepth(CPoint3d p, double z)
{
    p.m_z = z;
    return p;
}

// Scales about the eye, which is the origin here: in perspective the point slides along its line
// of sight and keeps its place on the screen.
CPoint3d Scaled(const CPoint3d& p, double k)
{
    return CPoint3d(p.m_x * k, p.m_y * k, p.m_z * k);
}

// Blend of c with o by weight w: w c + (1 - w) o.
CColor Mixed(const CColor& c, const CColor& o, double w)
{
    CColor result;
    result.Blend(c, o, std::clamp(w, 0.0, 1.0));
    return result;
}

CColor WithAlpha(CColor c, double alpha)
{
    c.SetAlpha(alpha);
    return c;
}

void Color(const CColor& c)
{
    glColor4ub(c.GetRed(), c.GetGreen(), c.GetBlue(), c.GetAlpha());
}

void Vertex(const CPoint3d& p)
{
    glVertex3d(p.m_x, p.m_y, p.m_z);
}

// The corners run round the strip, with q[0] and q[1] on the line and q[2] and q[3] at the signed
// width from it. A negative width puts the strip on the other side.
void MakeLineStrip(const CRay3d& line, double t0, double t1, double width, double z, CPoint3d q[4])
{
    const CVector3d perp = Perp(line);
    q[0] = AtDepth(line.GetPoint(t0), z);
    q[1] = AtDepth(line.GetPoint(t1), z);
    q[2] = AtDepth(q[1] + perp * width, z);
    q[3] = AtDepth(q[0] + perp * width, z);
}

// Depth writes off for what lies behind everything.
class BehindEverything
{
public:
    // The attribute push saves the depth mask, so the destructor brings back the caller's value
    // instead of simply switching writes on.
    BehindEverything()
    {
        glPushAttrib(GL_DEPTH_BUFFER_BIT);
        glDepthMask(GL_FALSE);
    }
    ~BehindEverything() { glPopAttrib(); }
    BehindEverything(const BehindEverything&) = delete;
    BehindEverything& operator=(const BehindEverything&) = delete;
};

} // namespace

// The identity matrix makes the vertices drawn during this object's lifetime plain eye
// coordinates. The destructor selects the modelview stack before popping, since the pop acts on
// the current mode, and only then restores the caller's mode.
GroundSkyGLState::GroundSkyGLState(bool bBlend) : m_savedMatrixMode(GL_MODELVIEW), m_bBlend(bBlend)
{
    glGetIntegerv(GL_MATRIX_MODE, &m_savedMatrixMode);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    if (m_bBlend)
    {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
}

GroundSkyGLState::~GroundSkyGLState()
{
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(m_savedMatrixMode));
    if (m_bBlend)
        glDisable(GL_BLEND);
}

// Projects the corners of a rectangle centred on the view axis at depth z onto the line: s is the
// position along it, e the signed distance across it. For a line through the centre along +x, with
// hx = 4 and hy = 3, s runs from -4 to 4 and e from -3 to 3.
void GetRectangleRanges(const CRay3d& line, double hx, double hy, double z, double& sMin, double& sMax,
                        double& eMin, double& eMax)
{
    const CPoint3d corners[4] = {CPoint3d(-hx, -hy, z), CPoint3d(hx, -hy, z), CPoint3d(hx, hy, z),
                                 CPoint3d(-hx, hy, z)};
    const CUnitVector3d& d = line.GetDirection();
    for (int i = 0; i < 4; ++i)
    {
        const CVector3d v = corners[i] - line.GetOrigin();
        const double s = d.Dot(v);
        const double e = d.Cross(v).m_z;
        // The first corner seeds both ends of each range, which is why the tests for the later
        // corners can be exclusive.
        if (i == 0)
        {
            sMin = sMax = s;
            eMin = eMax = e;
            continue;
        }
        if (s < sMin)
            sMin = s;
        else if (s > sMax)
            sMax = s;
        if (e < eMin)
            eMin = e;
        else if (e > eMax)
            eMax = e;
    }
}

// c0 colours the edge p0-p1 and c1 the edge p2-p3. One step leaves the blend to OpenGL, which is
// linear; more steps cut the quad into strips whose colours follow a cubic curve. With 10 steps,
// the colour halfway has a weight of 0.5 cubed, or 0.125, of c1, so c0 dominates until close to
// the far end of the quad. A count below 1 draws nothing.
void DrawGradientQuad(CColor c0, CColor c1, const CPoint3d& p0, const CPoint3d& p1, const CPoint3d& p2,
                      const CPoint3d& p3, int steps)
{
    glBegin(GL_QUADS);
    if (steps == 1)
    {
        Color(c0);
        Vertex(p0);
        Vertex(p1);
        Color(c1);
        Vertex(p2);
        Vertex(p3);
    }
    else if (steps > 1)
    {
        const CVector3d L = p3 - p0;
        const CVector3d R = p2 - p1;
        CPoint3d left = p0, right = p1;
        CColor previous = c0;
        for (int i = 1; i <= steps; ++i)
        {
            const double t = std::min(1.0, static_cast<double>(i) / steps);
            const CPoint3d nextRight = p1 + R * t;
            const CPoint3d nextLeft = p0 + L * t;
            const CColor next = Mixed(c1, c0, t * t * t);
            Color(previous);
            Vertex(left);
            Vertex(right);
            Color(next);
            Vertex(nextRight);
            Vertex(nextLeft);
            left = nextLeft;
            right = nextRight;
            previous = next;
        }
    }
    glEnd();
}

void DrawScreenQuad(double hx, double hy, double z)
{
    glBegin(GL_QUADS);
    glVertex3d(-hx, -hy, z);
    glVertex3d(-hx, hy, z);
    glVertex3d(hx, hy, z);
    glVertex3d(hx, -hy, z);
    glEnd();
}

void DrawSkyAndGround(bool bSky, bool bGround, bool bHorizon, double hazeWeight, ISketchView* pView)
{
    if ((!bSky && !bGround) || pView == nullptr)
        return;
    const CRenderingOptions* pOptions = pView->GetRenderingOptions();
    EyeSpace s;
    if (pOptions == nullptr || !MakeEyeSpace(pView, s))
        return;
    GroundSkyGLState state(false);

    const CColor sky = WithAlpha(pOptions->GetSkyColor(), 1.0);
    CColor horizon = pOptions->GetSkyColor();
    const CColor ground =
        WithAlpha(s.bAboveGround ? pOptions->GetGroundColor() : pOptions->GetBackgroundColor(), 1.0);
    const CColor fog =
        pOptions->GetFogUseBkColor() ? pOptions->GetBackgroundColor() : pOptions->GetFogColor();
    if (bHorizon)
        horizon = pOptions->GetDisplayHorizonColor();

    double hw = 0.0, hh = 0.0;
    GetFrustumHalfSize(pView, s.dist, hw, hh);

    if (!s.bPerspective)
    {
        // The rays of a parallel view all have the same slope, so no horizon can show unless the
        // view is level.
        if (std::fabs(s.dir.m_z) >= g_lengthTolerance)
        {
            // Looking up or down: one colour fills the view.
            const CColor* pFill = nullptr;
            if (s.dir.m_z >= 0.0 && bSky)
                pFill = &sky;
            else if (s.dir.m_z < 0.0 && bGround)
                pFill = &ground;
            if (pFill != nullptr)
            {
                BehindEverything behind;
                Color(*pFill);
                DrawScreenQuad(hw, hh, s.zFar);
            }
            return;
        }
        CRay3d line;
        // In a level view the ground is seen edge-on, and this line divides sky from ground: the
        // sky strip takes the positive e side and the ground strip the negative one.
        const bool bIntersection = s.ground.Intersect(s.farPlane, line);
        if (!bIntersection)
        {
            AfxAssertFailedLine(__FILE__, __LINE__, "bIntersection");
            return;
        }
        double sMin, sMax, eMin, eMax;
        GetRectangleRanges(line, hw, hh, s.zFar, sMin, sMax, eMin, eMax);
        BehindEverything behind;
        CPoint3d q[4];
        if (bSky)
        {
            MakeLineStrip(line, sMin, sMax, eMax, s.zFar, q);
            DrawGradientQuad(sky, sky, q[0], q[1], q[2], q[3], 1);
        }
        if (bGround)
        {
            MakeLineStrip(line, sMin, sMax, eMin, s.zFar, q);
            DrawGradientQuad(ground, ground, q[0], q[1], q[2], q[3], 1);
        }
        return;
    }

    // Perspective: the far depth, with a tenth to spare.
    hw *= s.sFar * 1.1;
    hh *= s.sFar * 1.1;
    CRay3d line;
    // There is no line when the two planes are parallel, and thus no horizon to divide the view.
    if (!s.eye.Intersect(s.farPlane, line))
    {
        // Straight up or down.
        const CColor* pFill = nullptr;
        if (s.bAboveGround)
        {
            if (s.dir.m_z >= 0.0 && bSky)
                pFill = &sky;
            else if (s.dir.m_z < 0.0 && bGround)
                pFill = &ground;
        }
        else if (bGround && s.dir.m_z >= 0.0)
        {
            pFill = &ground;
        }
        if (pFill != nullptr)
        {
            glPushAttrib(GL_DEPTH_BUFFER_BIT);
            glDisable(GL_DEPTH_TEST);
            Color(*pFill);
            DrawScreenQuad(hw, hh, (s.T * CPoint3d(0.0, 0.0, 0.0)).m_z);
            glPopAttrib();
        }
        return;
    }
    double sMin, sMax, eMin, eMax;
    GetRectangleRanges(line, hw, hh, s.zFar, sMin, sMax, eMin, eMax);
    // A positive eMax means that part of the view lies above the horizon. The gradient starts with
    // the horizon colour on the line and reaches the sky colour at the view's edge.
    if (eMax > 0.0 && bSky)
    {
        CPoint3d q[4];
        MakeLineStrip(line, sMin, std::max(sMax, hh), eMax, s.zFar, q);
        // DrawGroundPlane also starts from the fog colour at the horizon when fog is on, so sky
        // and ground meet in one colour.
        if (pOptions->GetDisplayFog())
            horizon = fog;
        BehindEverything behind;
        DrawGradientQuad(WithAlpha(horizon, 1.0), sky, q[0], q[1], q[2], q[3], 1);
    }
    if (bGround)
        DrawGroundPlane(true, bHorizon, hazeWeight, pView);
}

void DrawGroundPlane(bool bAsBackground, bool bHorizon, double hazeWeight, ISketchView* pView)
{
    if (pView == nullptr)
        return;
    const CRenderingOptions* pOptions = pView->GetRenderingOptions();
    if (pOptions == nullptr)
        return;
    const int G = pOptions->GetGroundTransparency();
    // The transparency is a percentage: above 95 the ground is not drawn as a surface. As a
    // background it is drawn whatever the options say.
    if (!((pOptions->GetDrawGround() && G <= 95) || bAsBackground))
        return;
    const bool bItemBuffer = pView->GetDrawMode() == kDrawItemBuffer;
    // Identities only for what hides: a ground seen through is no pick target.
    if (bItemBuffer && G > 0)
        return;
    EyeSpace s;
    if (!MakeEyeSpace(pView, s))
        return;
    if (!s.bAboveGround && !(pOptions->GetDrawUnderground() && !bAsBackground))
        return;
    double alpha = 1.0;
    bool bBlend = false;
    // Up to 5 percent counts as opaque and needs no blending; 40 percent gives an alpha of 0.6. A
    // background stays opaque.
    if (G > 5 && !bAsBackground)
    {
        alpha = 1.0f - static_cast<float>(G) / 100.0f;
        bBlend = true;
    }
    // The item buffer gets black throughout: the edge colours below start as copies of this one,
    // and both haze and fog are bypassed for it.
    const CColor ground = bItemBuffer ? kBlack : WithAlpha(pOptions->GetGroundColor(), alpha);
    // A parallel view along the ground sees it edge-on, so there is no surface to draw.
    if (!s.bPerspective && std::fabs(s.up.m_z) < g_lengthTolerance)
        return;

    double hw = 0.0, hh = 0.0;
    GetFrustumHalfSize(pView, s.dist, hw, hh);
    GroundSkyGLState state(bBlend);

    CRay3d H;
    if (!s.eye.Intersect(s.farPlane, H))
    {
        Color(ground);
        if (!bAsBackground)
            pView->PushPolygonOffset(true, 4.0, 4.0);
        DrawScreenQuad(hw, hh, bAsBackground ? s.zFar : (s.T * CPoint3d(0.0, 0.0, 0.0)).m_z);
        if (!bAsBackground)
            pView->PopPolygonOffset();
        return;
    }
    CRay3d F, N;
    if (!s.ground.Intersect(s.farPlane, F) || !s.ground.Intersect(s.nearPlane, N))
        return;
    double hsMin, hsMax, heMin, heMax;
    double fsMin, fsMax, feMin, feMax;
    double nsMin, nsMax, neMin, neMax;
    // Each line is measured against the view's rectangle at its own depth, hence the different
    // scale factors.
    GetRectangleRanges(H, hw * s.sFar, hh * s.sFar, s.zFar, hsMin, hsMax, heMin, heMax);
    GetRectangleRanges(F, hw * s.sFar, hh * s.sFar, s.zFar, fsMin, fsMax, feMin, feMax);
    GetRectangleRanges(N, hw * s.sNear, hh * s.sNear, s.zNear, nsMin, nsMax, neMin, neMax);
    // One perpendicular serves all three lines: the ground and eye planes share a normal, as do
    // the near and far planes, so the lines are parallel.
    const CVector3d perp = Perp(H);

    // The signed distance from the horizon to the view's edge on the ground's side, brought back
    // to the eye-target distance. Seen from above the ground that side has negative e, from below
    // positive e.
    const double h = (s.bAboveGround ? heMin : heMax) / s.sFar;
    const double eN = s.bAboveGround ? neMin : neMax;
    const double eF = s.bAboveGround ? feMax : feMin;

    // The share of the way from the horizon to the view's edge at which the far and near edges appear.
    double wFar = 0.0, wNear = 0.0;
    if (h != 0.0)
    {
        const CUnitVector3d& dH = H.GetDirection();
        // Dividing by the scale of its own depth brings each edge to the eye-target distance,
        // where it can be compared with h. With h = -4 and the far edge at -1, wFar is 0.25.
        const CVector3d toFar = (F.GetOrigin() - H.GetOrigin()) / s.sFar;
        const CVector3d toNear = Scaled(N.GetOrigin(), 1.0 / s.sNear) - Scaled(H.GetOrigin(), 1.0 / s.sFar);
        wFar = std::clamp(dH.Cross(toFar).m_z / h, 0.0, 1.0);
        wNear = std::clamp(dH.Cross(toNear).m_z / h, 0.0, 1.0);
    }

    CColor cH = ground, cF = ground, cN = ground;
    if (bHorizon && s.bPerspective && !bItemBuffer)
    {
        // hazeWeight is the ground's share, not the haze's: 1 keeps the pure ground colour and 0
        // gives white at the horizon. The far and near edges then regain ground colour by their
        // weights, so a wFar of 0.25 makes cF a quarter ground and three quarters cH.
        cH = Mixed(ground, kWhite, hazeWeight);
        cF = Mixed(ground, cH, wFar);
        cN = Mixed(ground, cH, wNear);
        cH = WithAlpha(cH, alpha);
        cF = WithAlpha(cF, alpha);
        cN = WithAlpha(cN, alpha);
    }
    CColor fog = pOptions->GetFogUseBkColor() ? pOptions->GetBackgroundColor() : pOptions->GetFogColor();
    fog = bItemBuffer ? kBlack : WithAlpha(fog, alpha);

    // From here to the matching pop there must be no return, or the offset would stay in force for
    // later drawing.
    if (!bAsBackground)
        pView->PushPolygonOffset(true, 4.0, 4.0);
    int viewport[4] = {0, 0, 0, 0};
    pView->GetViewDefinition()->GetViewport(viewport);
    // Eight pixels at the eye-target distance, towards the viewer's side of the horizon.
    double off = viewport[3] > 0 ? hh * 8.0 / viewport[3] : 0.0;
    if (s.bAboveGround)
        off = -off;

    {
        BehindEverything behind;
        CPoint3d p[4];
        if (s.bPerspective)
        {
            // The ground beyond the far plane would be clipped, so a flat strip at the far depth
            // stands in for it, from the horizon to the far edge. Shifting the lower side by off
            // makes it overlap the ground proper and leaves no gap at the joint.
            p[0] = AtDepth(H.GetPoint(hsMin), s.zFar);
            p[1] = AtDepth(H.GetPoint(hsMax), s.zFar);
            p[2] = AtDepth(F.GetPoint(fsMax) + perp * (s.sFar * off), s.zFar);
            p[3] = AtDepth(F.GetPoint(fsMin) + perp * (s.sFar * off), s.zFar);
            DrawGradientQuad(pOptions->GetDisplayFog() ? fog : cH, cF, p[0], p[1], p[2], p[3], 1);
        }
        else
        {
            // The strip runs from off on one side of the far edge to the same amount past the
            // view's edge: with off = -1 and eF = 10 it reaches from -1 to 11.
            p[3] = AtDepth(F.GetPoint(fsMin) + perp * off, s.zFar);
            p[2] = AtDepth(F.GetPoint(fsMax) + perp * off, s.zFar);
            p[1] = AtDepth(p[2] + perp * (eF - 2.0 * off), s.zFar);
            p[0] = AtDepth(p[3] + perp * (eF - 2.0 * off), s.zFar);
            DrawGradientQuad(cF, cF, p[0], p[1], p[2], p[3], 1);
        }
    }
    // A ground seen through must not enter the depth buffer, or it would hide what is drawn
    // beneath it later.
    if (bBlend)
        glDepthMask(GL_FALSE);

    // For a background this factor moves points from the near depth to the far depth along their
    // lines of sight, so the picture is unchanged: depths of -1 and -1000 give k = 1000.
    const double k = bAsBackground ? s.sFar / s.sNear : 1.0;
    const CPoint3d A0 = AtDepth(F.GetPoint(fsMin), s.zFar);
    const CPoint3d A1 = AtDepth(F.GetPoint(fsMax), s.zFar);
    const CPoint3d B1 = AtDepth(N.GetPoint(nsMax), s.zNear);
    const CPoint3d B0 = AtDepth(N.GetPoint(nsMin), s.zNear);
    // The ten strips keep the far colour over most of the depth and turn to the near colour close
    // to the viewer.
    DrawGradientQuad(cF, cN, A0, A1, Scaled(B1, k), Scaled(B0, k), 10);
    // The ground nearer than the near plane would be clipped as well; this last quad fills the
    // view from the near edge to its border at the near depth.
    const CPoint3d C1 = AtDepth(B1 + perp * eN, s.zNear);
    const CPoint3d C0 = AtDepth(B0 + perp * eN, s.zNear);
    DrawGradientQuad(cN, ground, Scaled(B1, k), Scaled(B0, k), Scaled(C0, k), Scaled(C1, k), 1);

    if (bBlend)
        glDepthMask(GL_TRUE);
    if (!bAsBackground)
        pView->PopPolygonOffset();
}
