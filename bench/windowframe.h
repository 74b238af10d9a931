// What the window benchmarks share: the grid model's saved camera (perspective, from the south and
// above, at the grid's middle), what the X server shows of a window's view, what a pixel of it shows,
// a frame's agreement with a reference, and the bare frame of the grid from that camera, drawn by plain
// OpenGL on the view's context, turned about the vertical through the grid's middle.
#pragma once

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <cmath>
#include <string>

#include "bench/barefacesandedges.h"
#include "bench/gridmodelfile.h"
#include "geometry/point3d.h"
#include "geometry/vector3d.h"
#include "model/scenes/camera.h"

namespace kvbench
{

constexpr double kGridEyeBack = 260.0;
constexpr double kGridEyeUp = 220.0;
constexpr double kGridFieldOfView = 35.0;

inline CCamera GridWindowCamera()
{
    using tavrel::geometry::CPoint3d;
    using tavrel::geometry::CUnitVector3d;
    const CPoint3d centre(kModelColumns / 2.0, kModelRows / 2.0, 0.0);
    CCamera camera(CPoint3d(centre.m_x, centre.m_y - kGridEyeBack, kGridEyeUp), centre,
                   CUnitVector3d(0.0, 0.0, 1.0));
    camera.SetPerspective(true);
    camera.SetFOV(kGridFieldOfView);
    return camera;
}

// What the X server shows of the widget's window now.
inline QImage ShownFrame(QWidget* widget)
{
    return widget->screen()->grabWindow(widget->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// What a pixel shows: 0 the white background, 1 a face, 2 an edge.
inline int PixelKind(QRgb pixel)
{
    constexpr int kDark = 64, kLight = 250;
    if (qRed(pixel) < kDark && qGreen(pixel) < kDark && qBlue(pixel) < kDark)
        return 2;
    return qRed(pixel) >= kLight && qGreen(pixel) >= kLight && qBlue(pixel) >= kLight ? 0 : 1;
}

inline bool ShowsEdges(const QImage& frame)
{
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (PixelKind(frame.pixel(x, y)) == 2)
                return true;
    return false;
}

// Empty when the frame shows what the reference shows (the same kind at nine in ten pixels or more,
// edges among them), else how it differs.
inline std::string Disagreement(const QImage& frame, const QImage& reference)
{
    if (frame.isNull() || frame.size() != reference.size())
        return "the frame shown is not the reference's size";
    long same = 0, edges = 0;
    for (int y = 0; y < frame.height(); ++y)
    {
        const auto* a = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x)
        {
            const int kind = PixelKind(a[x]);
            same += kind == PixelKind(b[x]) ? 1 : 0;
            edges += kind == 2 ? 1 : 0;
        }
    }
    const long all = static_cast<long>(frame.width()) * frame.height();
    if (edges == 0)
        return "the frame shows no edges";
    if (same * 10 < all * 9)
        return "the frame agrees with the reference at " + std::to_string(100 * same / all) +
               "% of its pixels";
    return {};
}

// The grid from its saved camera, turned by angle degrees, into a width x height viewport cleared
// white; the field of view is taken across the frame's height, as the view takes it.
inline void DrawBareGridFrame(int width, int height, double verticalFieldOfView, double angle,
                              const BareBuffers& buffers)
{
    constexpr double kPi = 3.14159265358979323846;
    glViewport(0, 0, width, height);
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const double nearPlane = 1.0;
    const double top = nearPlane * std::tan(verticalFieldOfView * kPi / 360.0);
    glFrustum(-top * width / height, top * width / height, -top, top, nearPlane, 2000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Eye at the origin looking down -z: tilt the view down to the grid, step back, turn, centre.
    glTranslated(0.0, 0.0, -std::hypot(kGridEyeBack, kGridEyeUp));
    glRotated(-std::atan2(kGridEyeBack, kGridEyeUp) * 180.0 / kPi, 1.0, 0.0, 0.0);
    glRotated(angle, 0.0, 0.0, 1.0);
    glTranslated(-kModelColumns / 2.0, -kModelRows / 2.0, 0.0);
    DrawBareFacesAndEdges(buffers);
}

} // namespace kvbench
