// CDisplayOverride: strips the live display settings for an off-screen rendering and puts them back.
#pragma once

class CRenderingOptions;
class IModelView;

// Strips the live display settings of a view's model for an off-screen rendering and puts every one
// back, announced, when it ends.
class CDisplayOverride
{
public:
    // Flags of Begin.
    enum
    {
        kPlain = 0x01, // no edge effects, horizon, ground or watermarks; white and black
        kNoShadows = 0x02,
        kNoTextOrDims = 0x04,
        kWhiteBackground = 0x08, // white and black when the background is not white
        kNoWatermarks = 0x10,
        kShowSketchAxes = 0x20,
        kKeepSketchAxes = 0x40
    };

    CDisplayOverride(IModelView* pView, int flags);
    ~CDisplayOverride();
    CDisplayOverride(const CDisplayOverride&) = delete;
    CDisplayOverride& operator=(const CDisplayOverride&) = delete;

    void Begin(IModelView* pView, int flags);
    void Restore();

private:
    IModelView* m_pView;
    CRenderingOptions* m_pSaved;
    bool m_bShadowsDisplayed;
    bool m_bNorthDisplayed;
};
