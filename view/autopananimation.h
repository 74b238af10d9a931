// CAutopanAnimation: while the user drags against the border of a model view, the view runs this
// animation, which scrolls towards that border frame by frame. Each frame pans by a share of the
// viewport that grows with the view's frame time (1/32 at 16 frames a second or more, at most a
// quarter), and asks for the next frame no sooner than 1/16 s after the level-of-detail time. The
// direction is fixed when the animation is made; the view's autopan check makes and stops it.
#pragma once

#include "geometry/point3d.h"
#include "geometry/vector3d.h"
#include "viewapi/ianimation.h"

class ISketchView;

class CAutopanAnimation : public IAnimation
{
public:
    // direction: x -1 (left border), 0 or +1 (right); y +1 (top border), 0 or -1 (bottom); z 0.
    CAutopanAnimation(ISketchView* pView, const tavrel::geometry::CVector3d& direction);

    // One pan step; always true, so the view runs it until it stops it.
    bool NextFrame(IModelView* pView) override;
    void Finish() override {}
    void Pause(bool bPause) override {}
    void Release() override;

    const tavrel::geometry::CVector3d& GetDirection() const { return m_panDirection; }
    const tavrel::geometry::CPoint3d& GetReferencePoint() const { return m_referencePoint; }
    double GetPixelSize() const { return m_pixelSize; }
    // The share of the viewport a frame of that duration pans by is 1 over this divisor.
    static double StepDivisor(double frameTime);
    // The delay before the next frame, after a level-of-detail time.
    static double FrameDelay(double levelOfDetailTime);

private:
    tavrel::geometry::CVector3d m_panDirection;
    tavrel::geometry::CPoint3d m_referencePoint;
    double m_pixelSize;
};
