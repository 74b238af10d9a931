// Sky, horizon haze and the ground plane (the world plane z = 0), painted into the view in eye
// coordinates under the projection the view set up for its frame, as the display settings ask.
#pragma once

#include "foundation/color.h"
#include "geometry/point3d.h"
#include "geometry/ray3d.h"

class ISketchView;

// The sky behind everything and, in parallel projection, flat ground; in perspective the ground comes
// from DrawGroundPlane drawn as background.
void DrawSkyAndGround(bool bSky, bool bGround, bool bHorizon, double hazeWeight, ISketchView* pView);
// The ground plane: far behind everything (bAsBackground) or inside the scene, where the model stands
// on it.
void DrawGroundPlane(bool bAsBackground, bool bHorizon, double hazeWeight, ISketchView* pView);

// A quadrilateral whose colour runs from c0 on edge P0-P1 to c1 on edge P3-P2, in strips that change
// slowly near P0-P1.
void DrawGradientQuad(tavrel::utils::CColor c0, tavrel::utils::CColor c1,
                      const tavrel::geometry::CPoint3d& p0, const tavrel::geometry::CPoint3d& p1,
                      const tavrel::geometry::CPoint3d& p2, const tavrel::geometry::CPoint3d& p3, int steps);
// One quad over (-hx, -hy) to (hx, hy) at depth z in the current colour.
void DrawScreenQuad(double hx, double hy, double z);

// How far a rectangle at depth z (corners at +-hx, +-hy) reaches along a line (s) and to either side
// of it (e, signed lateral offset).
void GetRectangleRanges(const tavrel::geometry::CRay3d& line, double hx, double hy, double z, double& sMin,
                        double& sMax, double& eMin, double& eMax);

// Eye-space drawing: identity modelview, lighting off, optional alpha blending; all put back on leaving.
class GroundSkyGLState
{
public:
    explicit GroundSkyGLState(bool bBlend);
    ~GroundSkyGLState();
    GroundSkyGLState(const GroundSkyGLState&) = delete;
    GroundSkyGLState& operator=(const GroundSkyGLState&) = delete;

private:
    int m_savedMatrixMode;
    bool m_bBlend;
};
