// CHlrSketchView: the view a hidden-line run hands to the entities it draws. Every question about the
// drawing state (camera, transformation stack, layers, materials, colours, options, fonts) is answered
// by the real view being printed, so entities decide exactly as on screen; the primitives, depth
// functions and texts they emit go to the run instead of to OpenGL.
#pragma once

#include "view/sketchview.h"

// Only pointers to these two types appear below, so the declarations are enough here; code that
// calls into either one needs its full header.
class CDib;
class CHlr;

// The object holds two borrowed pointers and no drawing state of its own. State changed through
// it, such as a pushed transformation or layer, lands in the real view and is seen by everyone
// else using that view. Pushes made during a run must therefore be matched by pops before it ends,
// or the real view is left altered.
class CHlrSketchView : public CSketchView
{
public:
    // Both pointers start null through their member initialisers, so Bind has to come before the
    // first forwarded or captured call.
    CHlrSketchView();
    // The view and the run are borrowed, so both outlive this object and remain their owners' to
    // release.
    ~CHlrSketchView() override;

    // Plain assignment of both pointers: no reference is counted and nothing is checked. The
    // caller keeps both objects alive while the proxy is in use. A second call replaces the pair
    // together, so the proxy never mixes the view of one run with another run.
    void Bind(ISketchView* pRealView, CHlr* pHlr)
    {
        m_pRealView = pRealView;
        m_pHlr = pHlr;
    }
    // Null until Bind. Constness covers the pointer alone: a const proxy still hands out a view
    // that can be changed.
    ISketchView* GetRealView() const { return m_pRealView; }
    CHlr* GetHlr() const { return m_pHlr; }

    // One text drawn into an off-screen picture of width x height pixels, read back; null when no
    // off-screen context can be made. The caller owns the picture.
    CDib* RenderTextImage(int width, int height, CKvFont* font, const CString& text, int alignment,
                          int justification, const tavrel::utils::CColor* colour, IGLTextCache* cache);
    bool IsPrinting() const { return true; }

    // ---- captured: nothing reaches OpenGL
    void Begin(int primitiveType) override;
    // Closes the primitive opened by Begin. The vertices between the two calls have meaning only
    // as a group, and the type given to Begin decides how they are split: six vertices make two
    // triangles as GL_TRIANGLES, but four as GL_TRIANGLE_STRIP.
    void End() override;
    void Vertex(const tavrel::geometry::CPoint3d& point) override;
    // Both forms are declared because a Vertex declared here hides every base overload of that
    // name from callers using this class directly.
    void Vertex(double x, double y, double z) override;
    // Order matters relative to the primitives: as in OpenGL, a depth function applies to what is
    // drawn after it, until the next one is set.
    void DepthFunc(int func) override;
    void DrawText(CKvFont* font, const tavrel::geometry::CPoint3d& point, const CString& text, int alignment,
                  int justification, const tavrel::utils::CColor* color, bool bFrame, bool bText,
                  bool bScreenAligned, const tavrel::geometry::CPlane* plane, bool bKeepReadable,
                  IGLTextCache* cache) override;

    // ---- fixed answers: a print is always drawn at full detail
    bool IsLevelOfDetailEnabled() override { return false; }

    // ---- forwarded to the real view: the drawing base
    void PushTransform(const tavrel::geometry::CTransformation& t, bool bApplyToGL) override;
    // Undoes the latest PushTransform on the real view's stack, the one the screen uses too. A pop
    // left out would shift whatever that view draws next.
    void PopTransform(bool bApplyToGL) override;
    bool IsTransformActive() const override;
    // Returned by value, so the caller's copy stays as it was when later pushes and pops change
    // the stack.
    tavrel::geometry::CTransformation GetTransformation() const override;
    tavrel::geometry::CTransformation GetInverseTransformation() const override;
    tavrel::geometry::CPoint3d GetLocalEyePoint() const override;
    tavrel::geometry::CUnitVector3d GetLocalViewDirection() const override;
    void PushLocalView(const tavrel::geometry::CPoint3d& eye,
                       const tavrel::geometry::CUnitVector3d& direction) override;
    tavrel::geometry::IGeomFilter* GetGeomFilter() const override;
    void ClearGeomFilters() override;
    void PushGeomFilter(tavrel::geometry::IGeomFilter* filter) override;
    void PopGeomFilter() override;
    void PushSectionPlane(CSectionPlane* plane, bool bApplyToGL) override;
    void PopSectionPlane(bool bApplyToGL) override;
    CActiveSectionPlaneStack* GetActiveSectionPlaneStack() override;

    // ---- forwarded: the model view
    CKorvantaModel* GetModel() override;
    void SetModel(CKorvantaModel* pModel) override;
    CViewDefinition* GetViewDefinition() override;
    // A const caller selects this overload, so it has to be overridden along with the other one
    // for both to be answered by the real view.
    const CViewDefinition* GetViewDefinition() const override;
    tavrel::geometry::CRay3d GetPickRay(POINT point) override;
    double PixelsToModel(int pixels, const tavrel::geometry::CPoint3d& point) override;
    double SetPixelScale(double scale) override;
    double GetPixelScale() override;
    tavrel::geometry::CVector3d PixelsToLocalModel(int pixels,
                                                   const tavrel::geometry::CPoint3d& point) override;
    bool ModelToScreen(const tavrel::geometry::CPoint3d& model, tavrel::geometry::CPoint3d* screen) override;
    bool ScreenToModel(const tavrel::geometry::CPoint3d& screen, tavrel::geometry::CPoint3d* model) override;
    int GetSelectionDisplayMode() override;
    // The level still comes from the real view, while IsLevelOfDetailEnabled is fixed at false.
    // Code has to ask that question first, or it would follow the level of the screen in a print.
    unsigned GetLevelOfDetail() override;
    double GetLevelOfDetailTime() override;
    double GetLastFrameTime() override;
    double GetAverageFrameTime() override;
    void SetFrameDelay(double seconds) override;
    bool IsAccelerated() override;
    void DrawLine(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2) override;
    void DrawStyledLine(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                        const tavrel::utils::CColor& color, const double& width,
                        const unsigned short& stipple) override;
    void DrawArrowLine(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                       tavrel::utils::CColor color, unsigned short stipple, bool arrowAtStart,
                       bool arrowAtEnd) override;
    void DrawBox(const tavrel::geometry::CBoundingBox3d& box, double width) override;
    void DrawBoxEdges(const tavrel::geometry::CBoundingBox3d& box, const tavrel::geometry::CPoint3d& eye,
                      tavrel::utils::CColor frontColor, tavrel::utils::CColor backColor, double width,
                      unsigned short stipple) override;
    void DrawInfiniteLine(const tavrel::geometry::CLine3d& line, unsigned short stipple, bool bInfinite,
                          tavrel::utils::CColor color, double width) override;
    void ResetDrawState() override;
    void SetLineWidth(double width) override;
    double GetLineWidth() override;
    // Sixteen bits, read from the lowest up as in glLineStipple: 0xFFFF is an unbroken line, and
    // 0x00FF draws eight units and then skips eight.
    void SetLineStipple(unsigned short pattern) override;
    unsigned short GetLineStipple() override;
    bool IsLineStippled() override;
    bool SetLighting(bool bOn) override;
    void SetColor(tavrel::utils::CColor color) override;
    void SetColor(double red, double green, double blue, double alpha) override;
    tavrel::utils::CColor GetColor() override;
    bool MakeCurrent() override;
    void PushInstance(CComponentInstance* pInstance) override;
    void PopInstance() override;
    int GetInstancePathDepth() override;
    // A reference into the real view's state, not a copy: changes to it affect that view, and it
    // must not be kept beyond the view's life. There is no null to return, so a view must be
    // bound.
    CInstancePath& GetInstancePath() override;
    bool IsComponentFaded() override;
    // The colour is changed in place; a caller that needs the unfaded one keeps a copy first.
    void ApplyComponentFade(tavrel::utils::CColor& color) override;
    bool IsHiddenByComponentContext(CDrawingElement* pElement) override;
    EComponentColorMode GetComponentColorMode() override;
    void PushComponentColorMode(EComponentColorMode mode) override;
    void PopComponentColorMode() override;
    void BeginComponentContext(CKorvantaModel* pModel) override;
    // Pairs with BeginComponentContext and, like the pops, has to be reached on every path out of
    // the drawing code.
    void EndComponentContext() override;
    double GetLineWidthScale() override;
    void SetLineWidthScale(double scale) override;
    unsigned GetCurrentDisplayList() override;
    void SetCurrentDisplayList(unsigned dl) override;
    CLayer* GetCurrentLayer() override;
    void PushLayer(CLayer* pLayer) override;
    void PopLayer() override;
    bool PushMaterial(CMaterial* pMaterial) override;
    bool PopMaterial() override;
    CMaterial* GetGLMaterial() override;
    CRenderingOptions* GetRenderingOptions() override;
    tavrel::utils::CColor GetForegroundColor() override;
    tavrel::utils::CColor GetBackgroundColor() override;
    tavrel::utils::CColor GetAxisColorForDirection(const tavrel::geometry::CPoint3d& p1,
                                                   const tavrel::geometry::CPoint3d& p2) override;
    tavrel::utils::CColor GetAxisColor(int axis) override;
    void SetupFog(bool bEnable) override;
    void ResetOpenGL() override;
    void GetViewportSize(int& width, int& height) override;
    bool GetOutputFlag() override;
    void SetOutputFlag(bool bFlag) override;
    CKvFont* GetFont() override;
    // Texts placed on the screen or by a leader measure themselves by the printed picture.
    void SetStoredViewportSize(int width, int height) override;
    void GetStoredViewportSize(int& width, int& height) override;
    tavrel::geometry::CPoint2d ScreenToDevice(const tavrel::geometry::CPoint2d& point) override;
    tavrel::geometry::CPoint2d DeviceToScreen(const tavrel::geometry::CPoint2d& point) override;
    // Limits come in glFrustum's order, left and right before bottom and top. All four are
    // doubles, so the compiler will not notice a swapped pair.
    void SetStoredFrustum(double left, double right, double bottom, double top) override;
    bool GetStoredFrustum(double* left, double* right, double* bottom, double* top) override;
    bool GetPictureFrustum(double& left, double& right, double& bottom, double& top) override;
    void GetPictureSize(int& width, int& height) override;
    double GetScreenScale() override;

    // ---- forwarded: window services
    void Invalidate(bool bNow) override;
    void WindowHook1(POINT& point) override;
    void WindowHook2() override;
    void WindowHook3() override;

private:
    // The view being printed (not owned).
    ISketchView* m_pRealView = nullptr;
    // The run this proxy belongs to (not owned).
    CHlr* m_pHlr = nullptr;
};
