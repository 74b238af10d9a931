// CComponentCS: the axes of a component open for editing, a tripod of a fixed size in pixels in the
// component's own coordinates. Glued components show a cross instead of their z axis, since they
// cannot leave the face they sit on. It is never stored: it answers the sketch axes' record.
#pragma once

#include "geometry/boundingbox.h"
#include "model/components/sketchcs.h"
#include "model/entity/drawlayer.h"

class CComponentCS : public CSketchCS
{
public:
    CComponentCS(double ribbonWidth, int axisPixels, bool bGlued, bool bDepthTest, bool bRibbons);
    ~CComponentCS() override;

    KV_DRAW_LAYER void Draw(IModelView* pView) override;
    // The drawing settings of the model root's axes; position and orientation stay.
    void Reset();

    int GetAxisPixels() const { return m_axisPixels; }
    void SetAxisPixels(int pixels) { m_axisPixels = pixels; }
    bool IsGlued() const { return m_bGlued; }
    void SetGlued(bool bGlued) { m_bGlued = bGlued; }
    bool GetDepthTest() const { return m_bDepthTest; }
    void SetDepthTest(bool bDepthTest) { m_bDepthTest = bDepthTest; }
    bool GetRibbons() const { return m_bRibbons; }
    void SetRibbons(bool bRibbons) { m_bRibbons = bRibbons; }
    double GetRibbonWidth() const { return m_ribbonWidth; }
    void SetRibbonWidth(double width) { m_ribbonWidth = width; }

    bool m_bShowBounds = false;
    tavrel::geometry::CBoundingBox3d m_bounds;

private:
    KV_DRAW_LAYER void DrawAxis(IModelView* pView, const tavrel::geometry::CVector3d& eye,
                                const tavrel::geometry::CPoint3d& start,
                                const tavrel::geometry::CPoint3d& end, double width, double red, double green,
                                double blue);
    KV_DRAW_LAYER void DrawBoundsRectangle(const tavrel::geometry::CPoint3d& min,
                                           const tavrel::geometry::CPoint3d& max, IModelView* pView);

    int m_axisPixels;
    bool m_bGlued;
    bool m_bDepthTest;
    bool m_bRibbons;
    double m_ribbonWidth;
};

// Posts "Component Notification" with the kind, definition and instance.
void PostComponentNotification(int kind, class CComponentDefinition* pDefinition,
                               class CComponentInstance* pInstance);
