// The north tool and its protractor. The user picks a point where a compass is drawn, then a second
// point: north follows the direction from the first point to the cursor, written live into the
// model's shadow settings so that the shadows turn as the cursor moves, and the second pick fixes it.
// Cancel puts back the north the model had when the tool started; leaving the stack posts
// "NorthTool Finished".
//
// CProtractor: angle snapping, a snap step, an angle precision and a full or half circle, with the
// rounding of angles and directions and the drawing of the protractor in its own unit frame.
// CNorth: the compass drawn by the north tool, which turns two points into a north bearing.
#pragma once

#include "geometry/transformation.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"
#include "tools/twopointtool.h"

class CShadowInfo;

class CProtractor
{
public:
    CProtractor();
    virtual ~CProtractor();

    void Set(bool bSnap, double snapAngle, int precision, bool bFullCircle);
    // Degrees: |angle| rounded to a multiple of step, halves away from zero, with the angle's sign.
    double RoundAngle(double angle, double step) const;
    // The direction of v in the x-y plane rounded to precision decimals of a degree (none when
    // negative); v keeps its length and loses its z. Answers the angle in radians.
    double RoundDirection(tavrel::geometry::CVector3d& v, int precision) const;
    // Near the rim (|v| within tolerance of radius) or near the snapped direction, v snaps to the
    // snap step; otherwise it is rounded to the precision. Answers the angle in radians.
    double SnapDirection(tavrel::geometry::CVector3d& v, double radius, double tolerance) const;
    // The protractor of radius 1 (0 degrees along +x, 90 along +y) placed by t; clipped draws each
    // segment clipped at the camera's near and far planes.
    void Draw(ISketchView* pView, const tavrel::geometry::CTransformation& t, bool bClipped) const;

    bool m_bSnap;
    double m_snapAngle;
    int m_precision;
    bool m_bFullCircle;
};

class CNorth : public CProtractor
{
public:
    ~CNorth() override;

    // The compass in the current frame: a circle of radius r, the south half of the north-south line
    // and the east-west line, then the north half three pixels wide (the width stays so).
    virtual void Draw(ISketchView* pView, double r, const tavrel::geometry::CUnitVector3d& north,
                      const tavrel::geometry::CUnitVector3d& east) const;
    // The bearing in degrees of the direction from p1 to p2 in plan, clockwise from +y, rounded to
    // the precision: -90 up to 270 (directions between +y and -x come out negative).
    virtual double GetAngle(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2) const;
};

class CNorthTool : public CTwoPointTool
{
public:
    // Cursor "cursor_North".
    static constexpr UINT kCursorId = 669;

    CNorthTool();
    ~CNorthTool() override;

    // ---- CTool
    void OnMouseMove(UINT flags, int x, int y, ISketchView* pView) override;
    // The box is off while the tool runs: typed text changes nothing.
    void OnUserText(const CString& text) override;
    void OnCancel(int reason) override;
    bool ShouldPopOnCancel() override { return true; }
    void OnActivate() override;
    void OnDeactivate() override;
    bool SupportsFastFeedback() override { return false; }
    tavrel::geometry::CBoundingBox3d GetExtents() override;

    // ---- CTwoPointTool
    bool DrawToolFeedback(ISketchView* pView) override;
    void OnStateChanged() override;
    bool OnPointsPicked(CKorvantaModel* pModel, const CString* pText) override;
    void OnAfterComplete(CInputPointFinder* pFinder) override {}
    int GetValueLabelId() override { return 20112; }
    // The compass angle of north in the units' angle precision.
    CString GetValueText() override;
    int GetPromptId() override { return m_state == 0 ? 20425 : 20426; }
    void OnUnusedText(const CString& text) override {}

    // The north direction from p1 towards p2 in plan.
    tavrel::geometry::CUnitVector3d GetNorthDirection(const tavrel::geometry::CPoint3d& p1,
                                                      const tavrel::geometry::CPoint3d& p2) const;
    // Degrees clockwise from +y, 0 up to below 360.
    static double GetCompassAngle(const tavrel::geometry::CUnitVector3d& v);
    // North turned 90 degrees clockwise, seen from above.
    tavrel::geometry::CUnitVector3d GetEastDirection() const;
    void DrawCompass(ISketchView* pView);

    const tavrel::geometry::CUnitVector3d& GetNorth() const { return m_north; }
    const tavrel::geometry::CUnitVector3d& GetSavedNorth() const { return m_savedNorth; }
    const CNorth& GetCompass() const { return m_compass; }
    const tavrel::geometry::CTransformation& GetPlacement() const { return m_placement; }

protected:
    // The compass follows the angle settings of the units options.
    void TakeCompassSettings();
    // North shown while the cursor moves or put back on cancel: not an undoable change.
    static void ShowNorth(CShadowInfo* pShadow, const tavrel::geometry::CUnitVector3d& north);
    // North fixed by the second point: one undoable change from the north the tool started with, in an
    // operation of its own when none is open.
    void FixNorth(CShadowInfo* pShadow);

    tavrel::geometry::CTransformation m_placement;
    tavrel::geometry::CTransformation m_drawPlacement;
    tavrel::geometry::CUnitVector3d m_north;
    tavrel::geometry::CUnitVector3d m_savedNorth;
    CNorth m_compass;
};
