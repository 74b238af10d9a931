// What navigation needs to know about the picture: at what depth the user is looking (the depth
// buffer of the last frame around a pixel), which point the view is centred on, and how far the
// camera must move for everything to fit. The finders walk the model like a pick, gathering every
// point and segment the elements test instead of testing them against an aperture.
#pragma once

#include <vector>

#include <GL/gl.h>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/transformation.h"
#include "view/pickhelper.h"

class IModelView;

// Depth statistics of the last frame drawn into the current GL context.
class CViewAnalyzer
{
public:
    explicit CViewAnalyzer(IModelView* pView);
    virtual ~CViewAnalyzer() = default;

    // Reads a square around the point (y from the top) and grows it ring by ring until it holds
    // drawn pixels or the whole viewport.
    void AnalyzeAroundPoint(const POINT& point);
    // Reads the rectangle between the two points once; only depth reads gather statistics.
    void AnalyzeRect(const POINT& p1, const POINT& p2, GLenum format);
    // 0.5 when no drawn pixel was found.
    double GetMeanDepth() const;

    IModelView* m_pView;
    int m_count;
    double m_depthSum;
    int m_viewport[4];
    int m_xmin, m_ymin, m_xmax, m_ymax;
    int m_flipBase;

private:
    // Window rows counted from the bottom.
    void ReadRect(int x, int y, int width, int height, std::vector<float>& row);
};

// The centre of what is drawn, and a depth-limited target point for the camera tools.
class CViewCenterFinder : public CPickHelper
{
public:
    explicit CViewCenterFinder(IModelView* pView);

    tavrel::geometry::CPoint3d GetCenterPoint();
    tavrel::geometry::CPoint3d GetTargetPoint(const POINT& point);

    int TestPoint(const tavrel::geometry::CPoint3d& point) override;
    int TestSegment(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2) override;
    // Instances contribute the corners of their definitions' bounds.
    bool PicksInstanceContents() override { return false; }

    void CollectPoints();

    tavrel::geometry::CPoint3d m_eye;
    double m_depthLimit;
    double m_depthSum;
    int m_count;
    tavrel::geometry::CBoundingBox3d m_pointBox;

private:
    // The whole viewport as a window pick, through its centre.
    void InitViewportVolume();
};

// Zoom extents: the farthest point outside each plane of the view volume, then the camera moved so
// that everything fits; or the screen box of what is drawn for a 2D view.
class CViewExtentsFinder : public CPickHelper
{
public:
    enum
    {
        kLeft,
        kRight,
        kBottom,
        kTop,
        kNear,
        kFar
    };

    // The share of the picture a fitted model fills: a 5 % margin, half of it on either side.
    static constexpr double kFitMargin = 0.95;

    explicit CViewExtentsFinder(IModelView* pView);

    // Null: the model's top level.
    void ZoomExtents(IEntityIterator* pElements);
    bool GetScreenExtents(tavrel::geometry::CBoundingBox2d* pBox, IEntityIterator* pElements);
    void CenterOnAxesOrigin();

    int TestPoint(const tavrel::geometry::CPoint3d& point) override;
    int TestSegment(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2) override;
    bool PicksInstanceContents() override { return true; }
    bool ReservedQuery() override { return false; }
    void AddPickRecord(CDrawingElement* pElement, bool bIgnoreDepthRange, bool bUsePart) override {}

    void SetViewPlanes();
    // Sets passes to 0 when the elements hold no dimension and no text.
    void CollectExtremes(IEntityIterator* pElements, int& passes);

    tavrel::geometry::CPlane m_planes[6];
    double m_maxDistance[6];
    tavrel::geometry::CPoint3d m_extremes[6];
    tavrel::geometry::CBoundingBox3d m_pointBox;
    int m_pointCount;
    int m_mode;
    tavrel::geometry::CTransformation m_viewTransform;
    double m_nearDistance;
    tavrel::geometry::CBoundingBox2d* m_pBox2d;

private:
    // One fit of the camera to the collected extremes; false when the planes do not meet.
    bool FitParallel();
    bool FitPerspective();
};
