/*
 * Turns two picked points into a north bearing, previews it while the cursor moves and records it
 * once. Bearings run clockwise from +y, while the protractor's own angles run counter-clockwise
 * from +x; CNorth::GetAngle converts between them. OnActivate keeps the model's north in
 * m_savedNorth, OnMouseMove writes previews with undo suspended, and both FixNorth and OnCancel go
 * back to the saved north first, so previews leave no trace in the undo history. The preview, the
 * value text and the compass drawing share m_north.
 */
#include "tools/northtool.h"

#include <cmath>

#include "foundation/angleformatter.h"
#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "foundation/unitsoptions.h"
#include "geometry/tolerance.h"
#include "model/draw/graphicutils.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "tools/toolsnotifications.h"
#include "view/toolmanager.h"
#include "viewapi/isketchview.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;

namespace
{

constexpr const char* kNorthToolSource = "tools/northtool";
constexpr double kNorthPi = 3.14159265358979323846;
constexpr double kDegrees = 180.0 / kNorthPi;
constexpr double kRadians = kNorthPi / 180.0;
// The compass's radius on screen.
constexpr int kCompassPixels = 70;
// The undo operation of a north fixed by the tool takes the name of the tool's value.
constexpr UINT kNorthOperation = 20112;

// Gives the rounding step for a number of decimals: callers pass the negated precision, so a
// precision of 1 gives a step of 0.1 degree and 0 gives whole degrees.
double PowerOfTen(int exponent)
{
    return std::pow(10.0, static_cast<double>(exponent));
}

// Counter-clockwise from +x in the plane z = 0, so 0 degrees is (radius, 0, 0) and 90 degrees is
// (0, radius, 0).
CPoint3d OnCircle(double degrees, double radius)
{
    return CPoint3d(radius * std::cos(degrees * kRadians), radius * std::sin(degrees * kRadians), 0.0);
}

// Passes a null model on as a null result, which ShowNorth and FixNorth accept by doing nothing.
CShadowInfo* ShadowInfoOf(CKorvantaModel* pModel)
{
    return pModel != nullptr ? pModel->GetShadowInfo() : nullptr;
}

} // namespace

// ---- CProtractor

CProtractor::CProtractor() : m_bSnap(true), m_snapAngle(15.0), m_precision(1), m_bFullCircle(true) {}

CProtractor::~CProtractor() = default;

void CProtractor::Set(bool bSnap, double snapAngle, int precision, bool bFullCircle)
{
    m_bSnap = bSnap;
    m_snapAngle = snapAngle;
    m_precision = precision;
    m_bFullCircle = bFullCircle;
}

double CProtractor::RoundAngle(double angle, double step) const
{
    // A step that rounds to nothing (none, or a precision beyond a double) leaves the angle alone.
    if (!(step > 0.0) || !std::isfinite(step))
        return angle;
    // Works on the magnitude so that both signs round alike: with a step of 15, 22.5 gives
    // floor(1.5 + 0.5) * 15 = 30 and -22.5 gives -30. Taking the floor of the signed value would
    // turn -22.5 into -15.
    const double rounded = std::floor(std::fabs(angle) / step + 0.5) * step;
    return angle < 0.0 ? -rounded : rounded;
}

double CProtractor::RoundDirection(CVector3d& v, int precision) const
{
    const double angle = std::atan2(v.m_y, v.m_x);
    // Without rounding v is left as it is, its z included.
    if (precision < 0)
        return angle;
    const double rounded = RoundAngle(angle * kDegrees, PowerOfTen(-precision)) * kRadians;
    // The length is taken before z is dropped, so a sloping v comes back in plan with its full
    // spatial length.
    const double length = v.Length();
    v = CVector3d(length * std::cos(rounded), length * std::sin(rounded), 0.0);
    return rounded;
}

double CProtractor::SnapDirection(CVector3d& v, double radius, double tolerance) const
{
    // With snapping off, the radius and the tolerance play no part.
    if (!m_bSnap)
        return RoundDirection(v, m_precision);
    const double length = v.Length();
    const double snapped = RoundAngle(std::atan2(v.m_y, v.m_x) * kDegrees, m_snapAngle) * kRadians;
    // The snapped candidate has the same length as v, so the distance between their tips measures
    // how far the direction would turn. With a snap angle of 15, a v at 20 degrees has its
    // candidate at 15, since floor(20 / 15 + 0.5) is 1.
    const CVector3d s(length * std::cos(snapped), length * std::sin(snapped), 0.0);
    if (std::fabs(length - radius) <= tolerance || (s - v).Length() <= tolerance)
    {
        v = s;
        return snapped;
    }
    return RoundDirection(v, m_precision);
}

void CProtractor::Draw(ISketchView* pView, const CTransformation& t, bool bClipped) const
{
    if (pView == nullptr)
        return;
    // Points are given in the unit frame and carried by t just before drawing, so t alone sets the
    // size, position and tilt.
    const auto segment = [&](const CPoint3d& a, const CPoint3d& b)
    {
        if (bClipped)
            DrawLineClippedToCamera(pView, t * a, t * b);
        else
            pView->DrawLine(t * a, t * b);
    };
    const double limit = m_bFullCircle ? 360.0 : 180.0;
    // 72 chords of 5 degrees make 360, and 36 make 180; the two choices have to agree with limit.
    const int chords = m_bFullCircle ? 72 : 36;

    // The rim, in chords of 5 degrees.
    for (int i = 0; i < chords; ++i)
        segment(OnCircle(5.0 * i, 1.0), OnCircle(5.0 * (i + 1), 1.0));

    // The window in the middle, closed by a straight edge; one per half.
    const double windowStarts[2] = {20.0, 200.0};
    for (int half = 0; half < (m_bFullCircle ? 2 : 1); ++half)
    {
        const double start = windowStarts[half];
        // Each window spans 140 degrees in 28 chords of 5: from 20 to 160, and on a full circle
        // also from 200 to 340.
        const double end = start + 140.0;
        for (int i = 0; i < 28; ++i)
            segment(OnCircle(start + 5.0 * i, 0.75), OnCircle(start + 5.0 * (i + 1), 0.75));
        segment(OnCircle(end, 0.75), OnCircle(start, 0.75));
    }

    // Ticks at the snap step, but never closer than 5 degrees. Counted, not accumulated, so that the
    // last tick is not lost to rounding.
    const double step = m_snapAngle < 5.0 ? 5.0 : m_snapAngle;
    if (std::isfinite(step))
    {
        // The small allowance on the limit keeps the closing tick: a step of 15 on a full circle
        // gives k = 1 to 24, the last at 360, which is also the place of 0.
        for (int k = 1; k * step <= limit + 1e-9; ++k)
            segment(OnCircle(k * step, 0.9), OnCircle(k * step, 1.0));
    }

    // The centre mark.
    if (m_bFullCircle)
    {
        segment(CPoint3d(-0.1, 0, 0), CPoint3d(0.1, 0, 0));
        segment(CPoint3d(0, -0.1, 0), CPoint3d(0, 0.1, 0));
    }
    else
        segment(CPoint3d(0, 0, 0), CPoint3d(0, 0.1, 0));
}

// ---- CNorth

CNorth::~CNorth() = default;

void CNorth::Draw(ISketchView* pView, double r, const CUnitVector3d& north, const CUnitVector3d& east) const
{
    if (pView == nullptr)
        return;
    // Drawn in the caller's current frame, so the transform has to be pushed beforehand, as
    // DrawCompass does.
    pView->Begin(kPrimitiveLineLoop);
    for (int i = 0; i <= 72; ++i)
        pView->Vertex(OnCircle(5.0 * i, r));
    pView->End();

    const CPoint3d centre(0, 0, 0);
    pView->Begin(kPrimitiveLines);
    pView->Vertex(centre);
    pView->Vertex(centre + (-r) * north);
    pView->Vertex(centre + (-r) * east);
    pView->Vertex(centre + r * east);
    pView->End();

    pView->SetLineWidth(3.0);
    pView->Begin(kPrimitiveLines);
    pView->Vertex(centre);
    pView->Vertex(centre + r * north);
    pView->End();
}

double CNorth::GetAngle(const CPoint3d& p1, const CPoint3d& p2) const
{
    // Negating y makes the angle grow clockwise from +x, and the 90 added at the end moves zero to
    // +y. From the origin, (0, 1) gives -90 + 90 = 0, (1, 0) gives 90 and (0, -1) gives 180. The z
    // of both points is ignored.
    double angle = std::atan2(-(p2.m_y - p1.m_y), p2.m_x - p1.m_x) * kDegrees;
    // A negative precision means no rounding, as everywhere in the protractor.
    if (m_precision >= 0)
        angle = RoundAngle(angle, PowerOfTen(-m_precision));
    return angle + 90.0;
}

// ---- CNorthTool

CNorthTool::CNorthTool() : m_north(0, 0, 1), m_savedNorth(0, 0, 1)
{
    // Both norths stand at +z until OnActivate reads the model's north; they stay so when there is
    // no shadow info to read.
    m_bAlwaysRefresh = true;
    SetCursor(kCursorId);
}

CNorthTool::~CNorthTool() = default;

void CNorthTool::TakeCompassSettings()
{
    m_compass.Set(CUnitsOptions::GetAngleSnapEnabled(), CUnitsOptions::GetSnapAngle(),
                  CUnitsOptions::GetAnglePrecision(), true);
}

CUnitVector3d CNorthTool::GetNorthDirection(const CPoint3d& p1, const CPoint3d& p2) const
{
    // A bearing counts clockwise from +y, so sine gives x and cosine gives y: 90 degrees becomes
    // (1, 0, 0). The angle comes already rounded to the compass precision.
    const double angle = m_compass.GetAngle(p1, p2) * kRadians;
    return CUnitVector3d(std::sin(angle), std::cos(angle), 0.0);
}

double CNorthTool::GetCompassAngle(const CUnitVector3d& v)
{
    // AngleBetween does not tell the two sides of +y apart, so the sign of x does: (1, 0, 0) gives
    // 90, and (-1, 0, 0) gives 360 - 90 = 270.
    const double angle = v.AngleBetween(CUnitVector3d(0, 1, 0)) * kDegrees;
    return v.m_x < 0.0 ? 360.0 - angle : angle;
}

CUnitVector3d CNorthTool::GetEastDirection() const
{
    // A bearing of 300 becomes 390 and is brought back to 30.
    double c = GetCompassAngle(m_north) + 90.0;
    while (c >= 360.0)
        c -= 360.0;
    return CUnitVector3d(std::sin(c * kRadians), std::cos(c * kRadians), 0.0);
}

void CNorthTool::OnActivate()
{
    CTwoPointTool::OnActivate();
    CKorvantaModel* pModel = GetModel();
    CShadowInfo* pShadow = ShadowInfoOf(pModel);
    if (pModel == nullptr)
        AfxAssertFailedLine(kNorthToolSource, __LINE__, "pModel");
    // The saved north is what cancel restores and what the undoable change starts from, so it is
    // set here and left alone while the user drags.
    if (pShadow != nullptr)
        m_north = m_savedNorth = pShadow->GetNorthDirection();
    TakeCompassSettings();
}

void CNorthTool::OnDeactivate()
{
    CTwoPointTool::OnDeactivate();
    CNotificationCenter::GetInstance()->PostNotification(notification::kNorthToolFinished, nullptr);
}

void CNorthTool::OnMouseMove(UINT flags, int x, int y, ISketchView* pView)
{
    // Read again on each move, so a change of the units options during the tool takes effect at
    // once.
    TakeCompassSettings();
    CTwoPointTool::OnMouseMove(flags, x, y, pView);
    SetVCBEnabled(false);
    if (m_state == 0)
    {
        // Until the first point is picked the compass travels with the cursor; afterwards its
        // placement stays where the pick left it.
        if (!m_firstPoint.IsNull())
            m_placement = CTransformation(m_firstPoint->GetPosition(), CUnitVector3d(0, 0, 1));
        m_drawPlacement = m_placement;
    }
    else if (!m_firstPoint.IsNull() && !m_secondPoint.IsNull())
    {
        CPoint3d p1 = m_firstPoint->GetPosition();
        CPoint3d p2 = m_secondPoint->GetPosition();
        // Both points are flattened so that the test measures distance in plan. With the cursor
        // over the first point, the last north shown is kept.
        p1.m_z = p2.m_z = 0.0;
        if (!p1.IsEqual(p2, g_lengthTolerance))
        {
            m_north = GetNorthDirection(p1, p2);
            ShowNorth(ShadowInfoOf(pView != nullptr ? pView->GetModel() : GetModel()), m_north);
        }
    }
}

void CNorthTool::OnUserText(const CString& text)
{
    OnUnusedText(text);
}

// Takes either a pick (pText is null) or typed text. A usable second point fixes the north and
// pops the tool.
bool CNorthTool::OnPointsPicked(CKorvantaModel* pModel, const CString* pText)
{
    if (m_firstPoint.IsNull() || m_secondPoint.IsNull())
        return false;
    const CPoint3d p1 = m_firstPoint->GetPosition();
    const CPoint3d p2 = m_secondPoint->GetPosition();
    if (p1.IsEqual(p2, g_lengthTolerance))
    {
        if (pText != nullptr)
            OnUnusedText(*pText);
        return false;
    }
    // A point straight above or below the first has no direction in plan: it sets no north, and a
    // pick goes on waiting for a second point as a pick on the first point does.
    if (CPoint3d(p1.m_x, p1.m_y, 0).IsEqual(CPoint3d(p2.m_x, p2.m_y, 0), g_lengthTolerance))
    {
        if (pText != nullptr)
            OnUnusedText(*pText);
        return pText == nullptr;
    }
    m_north = GetNorthDirection(p1, p2);
    // The north is written before the tool is popped, and nothing in this method touches a member
    // after the pop.
    FixNorth(ShadowInfoOf(pModel != nullptr ? pModel : GetModel()));
    if (CToolManager* pManager = GetToolManager())
        pManager->PopTool();
    return false;
}

void CNorthTool::OnStateChanged()
{
    CTwoPointTool::OnStateChanged();
    // Disabling the box clears its value.
    if (IsVCBEditable())
        SetVCBEnabled(false);
}

void CNorthTool::OnCancel(int reason)
{
    // Restored with undo suspended, before the base class handles the cancel, so that cancelling
    // records no change.
    ShowNorth(ShadowInfoOf(GetModel()), m_savedNorth);
    m_north = m_savedNorth;
    CTwoPointTool::OnCancel(reason);
}

void CNorthTool::ShowNorth(CShadowInfo* pShadow, const CUnitVector3d& north)
{
    if (pShadow == nullptr)
        return;
    // The suspension lasts until the end of this method and so covers the write below; otherwise
    // each mouse move could be recorded.
    CUndoSuspend suspend(true);
    pShadow->SetNorthDirection(north);
}

void CNorthTool::FixNorth(CShadowInfo* pShadow)
{
    if (pShadow == nullptr)
        return;
    // The recorded change starts from the north the tool found, not from the last one shown.
    ShowNorth(pShadow, m_savedNorth);
    // When the shadow info is already inside an operation the change joins it. Otherwise one is
    // started here, and it is committed only if StartOperation returned one.
    CUndoManager* pUndo = pShadow->GetUndoOperation() == nullptr ? g_pActiveUndoManager : nullptr;
    const bool bOwnOperation = pUndo != nullptr && pUndo->StartOperation(kNorthOperation) != nullptr;
    pShadow->SetNorthDirection(m_north);
    if (bOwnOperation)
        pUndo->CommitOperation(3);
}

CString CNorthTool::GetValueText()
{
    return CAngleFormatter(CUnitsOptions::GetAnglePrecision())
        .FormatRadians(GetCompassAngle(m_north) * kRadians);
}

CBoundingBox3d CNorthTool::GetExtents()
{
    CBoundingBox3d box;
    if (m_firstPoint.IsNull())
        return box;
    // Covers both ends of the north-south diameter, in the size the compass has at the first
    // point; without a view, just the point itself.
    const CPoint3d p = m_firstPoint->GetPosition();
    box.Add(p);
    if (ISketchView* pView = GetView())
    {
        const double r = pView->PixelsToModel(kCompassPixels, p);
        box.Add(p + r * m_north);
        box.Add(p + (-r) * m_north);
    }
    return box;
}

void CNorthTool::DrawCompass(ISketchView* pView)
{
    if (pView == nullptr || m_firstPoint.IsNull())
        return;
    pView->SetLighting(false);
    if (CRenderingOptions* pOptions = pView->GetRenderingOptions())
        pView->SetColor(pOptions->GetForegroundColor());
    // The radius is worked out again at each drawing from a fixed pixel count, so the compass
    // keeps its screen size when the view zooms.
    const double r = pView->PixelsToModel(kCompassPixels, m_firstPoint->GetPosition());
    const CUnitVector3d east = GetEastDirection();
    // The compass draws around its own origin; the pushed placement puts that origin at the first
    // point and has to be popped again.
    pView->PushTransform(m_drawPlacement, true);
    m_compass.Draw(pView, r, m_north, east);
    pView->PopTransform(true);
}

bool CNorthTool::DrawToolFeedback(ISketchView* pView)
{
    if (pView == nullptr || m_firstPoint.IsNull())
        return false;
    DrawCompass(pView);
    if (!m_secondPoint.IsNull())
    {
        pView->SetLighting(false);
        pView->Begin(kPrimitiveLines);
        CInputPoint::SetInferenceLineColor(pView, m_firstPoint, m_secondPoint);
        pView->Vertex(m_firstPoint->GetPosition());
        pView->Vertex(m_secondPoint->GetPosition());
        pView->End();
    }
    return true;
}
