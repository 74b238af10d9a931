// CSketchView: the object that shows one model in one OpenGL drawing area. Entities draw through its
// IModelView half, tools, panels and commands use its ISketchView half, and its drawing base carries
// the transformation, filter and section-plane stacks of a walk. It holds the model (one reference),
// the view definition (camera and projection), the GL context it draws into and the drawing state it
// keeps so that GL state can be asked for and restored. The window, off-screen and item-buffer views
// derive from it and supply the context and the window services.
#pragma once

#include <vector>

#include "model/draw/gltextcache.h"
#include "model/draw/keptshadowvolumes.h"
#include "model/entity/instancepath.h"
#include "model/scenes/viewdefinition.h"
#include "view/document/kvrtimercallback.h"
#include "view/drawingbase.h"
#include "view/facebatch.h"
#include "view/linebatch.h"
#include "view/polygonoffset.h"
#include "view/tool.h"
#include "view/viewframe.h"
#include "viewapi/isketchview.h"

namespace tavrel::imageutils
{
class ImageRep;
} // namespace tavrel::imageutils

namespace korvanta::graphics
{
class RenderSurface;
class Scene;
} // namespace korvanta::graphics

class CAutopanAnimation;
class CSketchView;
class CFace;
class CKorvantaPage;
class CViewPage;
class CSectionPlane;
class CShadowInfo;
class CSketchViewDelegate;
class CToolManager;
class IGLContext;
class CWatermark;
class LevelOfDetailHelper;

// The one-shot timer that asks for a full-detail frame once interaction stops.
class LODTimerCallback : public CKvrTimerCallback
{
public:
    explicit LODTimerCallback(CSketchView* pView) : m_pView(pView) {}
    void OnTimer() override;

    CSketchView* m_pView;
    bool m_bArmed = false;
};

class CSketchView : public CDrawingBase, public ISketchView
{
public:
    CSketchView();
    ~CSketchView() override;
    CSketchView(const CSketchView&) = delete;
    CSketchView& operator=(const CSketchView&) = delete;

    // ---- drawing base: both end the open primitive first
    void PushTransform(const tavrel::geometry::CTransformation& t, bool bApplyToGL) override;
    void PopTransform(bool bApplyToGL) override;

    // ---- the model
    CKorvantaModel* GetModel() override { return m_pModel; }
    void SetModel(CKorvantaModel* pModel) override;
    CViewDefinition* GetViewDefinition() override { return &m_viewDefinition; }
    const CViewDefinition* GetViewDefinition() const override { return &m_viewDefinition; }

    // ---- mapping between model and screen
    tavrel::geometry::CRay3d GetPickRay(POINT point) override;
    double PixelsToModel(int pixels, const tavrel::geometry::CPoint3d& point) override;
    double SetPixelScale(double scale) override;
    double GetPixelScale() override { return m_pixelScale; }
    // The screen's pixels to its point where the view is shown (1 for a picture off screen): every
    // line width, point size and dash the view and its scene draw is that many times as wide, over
    // the line-width scale, so that lines keep their weight on a dense screen while pictures made
    // from the view draw as on a plain one.
    void SetPixelDensity(double density);
    double GetPixelDensity() const { return m_pixelDensity; }
    tavrel::geometry::CVector3d PixelsToLocalModel(int pixels,
                                                   const tavrel::geometry::CPoint3d& point) override;
    bool ModelToScreen(const tavrel::geometry::CPoint3d& model, tavrel::geometry::CPoint3d* screen) override;
    bool ScreenToModel(const tavrel::geometry::CPoint3d& screen, tavrel::geometry::CPoint3d* model) override;
    int GetSelectionDisplayMode() override { return m_selectionDisplayMode; }
    void SetSelectionDisplayMode(int mode) override { m_selectionDisplayMode = mode; }

    // ---- level of detail and frame statistics
    unsigned GetLevelOfDetail() override;
    unsigned PushRequiredLevelOfDetail(unsigned flags) override;
    unsigned PopRequiredLevelOfDetail() override;
    bool IsFullDetail() override;
    unsigned GetDetailReduction() override;
    bool SuppressesAspectRatioBands() override { return false; }
    double GetLevelOfDetailTime() override;
    double GetLastFrameTime() override { return m_lastFullDetailFrameTime; }
    double GetAverageFrameTime() override;
    // Stores the delay of the next animation frame and asks for a redraw.
    void SetFrameDelay(double seconds) override;
    double GetFrameDelay() const { return m_frameDelay; }
    void AnimateToCamera(const CCamera& camera, double seconds) override;
    void SetRequiredLevelOfDetail(unsigned flags) { m_requiredLOD = flags; }
    unsigned GetRequiredLevelOfDetail() const { return m_requiredLOD; }
    bool IsLevelOfDetailEnabled() override { return m_bLODEnabled; }
    void SetLevelOfDetailEnabled(bool bEnabled) override { m_bLODEnabled = bEnabled; }
    void ResetFrameTimes() override;
    bool NeedsFastFeedback() override;
    LODTimerCallback* GetLODTimer() const { return m_pLODTimer; }
    LevelOfDetailHelper* GetLevelOfDetailHelper() const { return m_pLevelOfDetail; }
    // The full-detail timer of a frame: stopped when the next frame starts, and started after a frame
    // drawn below full detail, for the last full-detail frame time kept within the preferences' bounds.
    void StopFullDetailTimer();
    void StartFullDetailTimer();

    // ---- GL context and render surface
    // Takes ownership; what the view held before is released first.
    virtual void SetGLContext(IGLContext* pContext);
    virtual void ReleaseGLResources();
    IGLContext* GetGLContext() const { return m_pContext; }
    void SetRenderSurface(korvanta::graphics::RenderSurface* pSurface);
    korvanta::graphics::RenderSurface* GetRenderSurface() const { return m_pRenderSurface; }
    bool MakeCurrent() override;
    virtual void SwapBuffers();
    // Tool feedback drawn over the shown frame between frames, after a swap: where the window shows
    // only copies of finished frames, the end shows the feedback at once and puts back the frame under
    // it, so that the swap that erases the feedback shows the frame clean.
    virtual void BeginFeedbackOverFrame() {}
    virtual void EndFeedbackOverFrame() {}
    bool IsAccelerated() override;
    void GetViewportSize(int& width, int& height) override;
    virtual bool CanUseStencil();
    virtual int GetStencilBits();
    void OnSize(int width, int height);
    virtual void InitializeGLState();
    void ResetOpenGL() override;
    // Gives the view its screen-text font when it has none.
    virtual void CreateFont();
    virtual void DeleteFont();
    virtual bool UsesSceneGraph();
    virtual CToolManager* GetToolManager();
    // ---- tool support (sketchviewtools.cpp)
    bool IsThumbnailView() override { return false; }
    int GetFeedbackState() override { return 0; }
    // A lens change by 1 + factor (parallel cameras scale their height); false when nothing changed.
    bool ZoomFieldOfView(double factor);

    // ---- edges and the item buffer
    bool AreEdgesDrawn() override;
    bool UseStrokeEdges() override;
    bool DrawsStrokeEdgesOnly() override { return m_frame.DrawsStrokeEdgesOnly(); }
    void DrawStrokeEdge(const std::vector<CVertex*>& vertices, bool emphasis) override;
    int GetDrawMode() override { return m_drawMode; }
    void SetDrawMode(int mode) { m_drawMode = mode; }
    tavrel::utils::CColor GetNextItemBufferColor() override;
    CItemBuffer* GetItemBuffer() override { return m_pItemBuffer; }
    bool IsItemBufferHeld() override { return m_bItemBufferHeld; }
    // Clearing the hold also ends the frame's use of the buffer.
    void SetItemBufferHeld(bool bHeld) override;
    bool NeedsItemBuffer() override;
    void PrepareItemBuffer() override;
    // A new item buffer for this view; the caller stores it in the view, which owns it.
    virtual CItemBuffer* CreateItemBuffer();
    // One visible run of a stroke chain as a textured strip: screen points (x, y, depth) and their
    // fades; the ends move for halos at occlusions and for line extensions.
    void DrawStrokeSegments(double minLength, double fullLength,
                            std::vector<tavrel::geometry::CPoint3d>& points, const std::vector<double>& fades,
                            bool startsAtOcclusion, bool endsAtOcclusion, bool emphasis);
    bool IsFastStrokeSampling() const { return m_bFastStrokeSampling; }
    void SetFastStrokeSampling(bool bFast) { m_bFastStrokeSampling = bFast; }
    int GetTransparencyMode() override { return m_transparencyMode; }
    int GetFrameTransparencyPass() override { return m_frame.GetTransparencyPass(); }
    int GetFrameShadowPass() override { return m_frame.GetShadowPass(); }

    // ---- drawing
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
    void DrawText(CKvFont* font, const tavrel::geometry::CPoint3d& point, const CString& text, int alignment,
                  int justification, const tavrel::utils::CColor* color, bool bFrame, bool bText,
                  bool bScreenAligned, const tavrel::geometry::CPlane* plane, bool bKeepReadable,
                  IGLTextCache* cache) override;
    void DrawScreenText(int x, int y, const CString& text) override;

    // ---- primitives and drawing state
    void Begin(int primitiveType) override;
    void End() override;
    void Vertex(const tavrel::geometry::CPoint3d& point) override;
    void Vertex(double x, double y, double z) override;
    void DepthFunc(int func) override;
    void ResetDrawState() override;
    void SetLineWidth(double width) override;
    void BeginLineBatch() override;
    void EndLineBatch() override;
    bool BeginFaceBatch() override;
    void EndFaceBatch() override;
    bool AddFaceFill(const FaceFill& fill) override;
    // The sides of the shadow volumes the view keeps between frames.
    const CKeptShadowVolumes& GetKeptShadowVolumes() const { return m_keptShadows; }
    double GetLineWidth() override { return m_lineWidth; }
    void SetLineStipple(unsigned short pattern) override;
    unsigned short GetLineStipple() override { return m_lineStipple; }
    bool IsLineStippled() override { return m_lineStipple != 0; }
    bool SetLighting(bool bOn) override;
    bool IsLighting() const { return m_bLighting; }
    int GetOpenPrimitive() const { return m_openPrimitive; }
    void PushPolygonOffset(bool bEnabled, double factor, double units) override;
    void PopPolygonOffset() override;
    int GetPolygonOffsetDepth() const { return static_cast<int>(m_polygonOffsetStack.size()); }
    void SetColor(tavrel::utils::CColor color) override;
    void SetColor(double red, double green, double blue, double alpha) override;
    tavrel::utils::CColor GetColor() override { return m_color; }
    void DrawElementShadows(CDrawingElement* pElement, CShadowDrawContext* pContext,
                            tavrel::geometry::CBoundingBox3d* pBounds) override;
    bool SetGLMaterial(int, const tavrel::utils::CColor& color, int face, int) override;
    tavrel::utils::CColor GetMaterialColor(int face) const;

    // ---- component-edit context
    void PushInstance(CComponentInstance* pInstance) override;
    void PopInstance() override;
    int GetInstancePathDepth() override;
    CInstancePath& GetInstancePath() override { return m_ccPath; }
    bool IsComponentFaded() override;
    void ApplyComponentFade(tavrel::utils::CColor& color) override;
    bool IsHiddenByComponentContext(CDrawingElement* pElement) override;
    EComponentColorMode GetComponentColorMode() override;
    void PushComponentColorMode(EComponentColorMode mode) override;
    void PopComponentColorMode() override;
    void BeginComponentContext(CKorvantaModel* pModel) override;
    void EndComponentContext() override;

    // ---- view settings
    double GetLineWidthScale() override { return m_lineWidthScale; }
    void SetLineWidthScale(double scale) override;
    bool UseDisplayLists() override { return m_bUseDisplayLists; }
    void SetUseDisplayLists(bool bUse) override { m_bUseDisplayLists = bUse; }
    unsigned GetCurrentDisplayList() override { return m_currentDisplayList; }
    void SetCurrentDisplayList(unsigned dl) override;

    // ---- layers and materials of the walk
    CLayer* GetCurrentLayer() override;
    void PushLayer(CLayer* pLayer) override;
    void PopLayer() override;
    bool PushMaterial(CMaterial* pMaterial) override;
    bool PopMaterial() override;
    CMaterial* GetGLMaterial() override;

    // ---- display settings of the model
    CRenderingOptions* GetRenderingOptions() override;
    CKvrStyle* GetStyle() override;
    tavrel::utils::CColor GetForegroundColor() override;
    tavrel::utils::CColor GetBackgroundColor() override;
    tavrel::utils::CColor GetAxisColorForDirection(const tavrel::geometry::CPoint3d& p1,
                                                   const tavrel::geometry::CPoint3d& p2) override;
    tavrel::utils::CColor GetAxisColor(int axis) override;
    void SetupFog(bool bEnable) override;
    bool GetOutputFlag() override;
    void SetOutputFlag(bool bFlag) override;
    CKvFont* GetFont() override { return m_pFont; }

    // ---- the picture of off-screen and tiled views
    void SetStoredViewportSize(int width, int height) override {}
    void GetStoredViewportSize(int& width, int& height) override;
    tavrel::geometry::CPoint2d ScreenToDevice(const tavrel::geometry::CPoint2d& point) override
    {
        return point;
    }
    tavrel::geometry::CPoint2d DeviceToScreen(const tavrel::geometry::CPoint2d& point) override
    {
        return point;
    }
    void SetStoredFrustum(double left, double right, double bottom, double top) override {}
    bool GetStoredFrustum(double* left, double* right, double* bottom, double* top) override;

    // ---- pick volumes and selection
    void PushWindowFilter(double x1, double x2, double y1, double y2) override;
    void PushCrossingFilter(double x1, double x2, double y1, double y2) override;
    void PushApertureFilter(const POINT& point, int size) override;
    // The view volume as a crossing filter (frames cull with it), and the same widened for thick
    // shadow geometry.
    virtual void PushFrustumFilter();
    virtual void PushExpandedFrustumFilter();
    void PushSelectAllFilter() override;
    virtual void ZoomSelection();
    // Selects every visible element of the component being edited, with one change notification.
    void SelectAll();
    void DeselectAll();
    // The nearest face or edge point under the pixel, else the model's centre seen along its pick ray.
    tavrel::geometry::CPoint3d PickPointUnderPixel(POINT point);

    // ---- camera commands
    void ZoomAboutTarget(double factor, POINT point) override;
    bool ZoomByFactor(double factor) override;
    void ZoomWindow(const POINT& p1, const POINT& p2) override;
    void ZoomExtents(IEntityIterator* pEntities) override;
    void ChangeProjection(bool bPerspective) override;
    // The camera history lives in the delegate; these forward to it.
    void BeginCameraChange() override;
    void EndCameraChange(int kind) override;
    void ResetCameraHistory() override;
    void UndoView();
    void RedoView();
    CSketchViewDelegate* GetDelegate() const { return m_pDelegate; }
    void EmptyHook1() override {}
    void EmptyHook2() override {}
    bool EnableAutopan(bool bEnable) override;

    // ---- navigation commands (sketchviewnav.cpp)
    void ViewTop();
    void ViewBottom();
    void ViewFront();
    void ViewBack();
    void ViewLeft();
    void ViewRight();
    void ViewIso();
    // Looks along direction with the up vector at the centre of what is drawn, from the same distance.
    void SetStandardView(const tavrel::geometry::CVector3d& direction, const tavrel::geometry::CVector3d& up);
    void AlignViewWithAxes();
    // Only with exactly one face selected.
    void AlignViewWithFace();
    void LookAtFace(CFace* pFace);
    void CenterOnPoint(POINT point);
    // The name the window view's middle double-click uses.
    void CenterViewAtPoint(POINT point) { CenterOnPoint(point); }
    // Keeps the model point under the pixel where it is.
    void ZoomAboutPoint(double factor, POINT point);
    virtual void OnMouseWheel(double delta, POINT point);
    // Outside two-point perspective both toggle the projection.
    void SetParallelProjection();
    void SetPerspective();
    // Leaves two-point perspective for plain perspective, or enters it with the pan tool (the command
    // of that id makes it) active; true when a tool is active.
    bool SetTwoPointPerspective();
    void SetRenderMode(int mode);
    // Starts panning while the pointer is within 2 pixels of the viewport's border, stops it outside;
    // true while it pans.
    bool UpdateAutopan(int x, int y);
    void StopAutopan();
    CAutopanAnimation* GetAutopan() const { return m_pAutopan; }

    // ---- window services, which only derived views provide
    void Invalidate(bool bNow) override;
    void WindowHook1(POINT& point) override;
    void WindowHook2() override;
    void WindowHook3() override;
    bool LeaveTwoDimensionalView(int x, int y) override;
    void ShowToolTip(const CString& text, int kind) override;
    void ShowToolTipAt(const POINT& point, const CString& text, int kind) override;
    void HideToolTip(int kind) override;
    CEditString& SetEditText(const CString& text) override;
    CEditString& GetEditString() { return m_editString; }
    void EmptyHook3() override {}
    void EmptyHook4() {}
    void EmptyHook5() {}
    bool ReturnsFalseHook() { return false; }
    void ReleaseFrameResources() override;
    // What a closing window lets go of while the render engine still runs: the frame's objects and
    // the render surface.
    void ReleaseDrawingObjects();
    CInputPointFinder* GetInputPointFinder() override { return nullptr; }
    bool GetUserFlag() override { return m_userFlag; }
    void SetUserFlag(bool bFlag) override { m_userFlag = bFlag; }
    bool IsMouseInView() override { return m_bMouseInView; }
    void SetMouseInView(bool bInside) override { m_bMouseInView = bInside; }
    virtual void ScheduleNextFrame();
    virtual void CancelNextFrame();
    KorvantaGLView* GetPlatformView() override;
    InferenceIconManager* GetInferenceIconManager() override { return nullptr; }
    CString GetStatusText(const tavrel::geometry::CUnitVector3d& direction);

    // ---- the one running animation, scenes and the slideshow (sketchviewanim.cpp)
    // Posts "Animation Notification" 2 for the animation dropped and 0 for the one set.
    void SetAnimation(IAnimation* pAnimation) override;
    // The frame timer's call: one step of the running animation, which is dropped when it ends.
    void OnAnimationFrame();
    void GoToPage(CKorvantaPage* pPage);
    void GoToPreviousPage();
    void GoToNextPage();
    // Toggles: a running animation is stopped instead. Not run, the caller owns the result.
    IAnimation* StartSlideshow(bool bRun);
    void StopSlideshow();
    void PauseSlideshow();
    void ResumeSlideshow();
    // A scene of the view as it is, after index (first for a negative index), selected.
    CViewPage* InsertPage(int index, int flags, const CString& name, const CString& description,
                          bool bInSlideshow);
    CViewPage* AddPage(int index, int flags, bool bInSlideshow);
    void DeletePage(CKorvantaPage* pPage);
    void MovePage(CKorvantaPage* pPage, int from, int to);
    void MovePageLeft(CKorvantaPage* pPage);
    void MovePageRight(CKorvantaPage* pPage);
    void UpdatePage(CKorvantaPage* pPage, int flags, bool bKeepPhotoCamera);
    bool IsAnimating() override { return m_pAnimation != nullptr && !m_bAnimationSuspended; }
    IAnimation* GetCurrentAnimationObject() override { return m_pAnimation; }
    void SetAnimationSuspended(bool bSuspended) override;
    bool IsAnimationSuspended() override { return m_bAnimationSuspended; }

    // ---- watermarks (sketchviewwatermarks.cpp)
    // The model's background group (up to its divider) or its overlay group, each screen image the
    // selected scene lets show.
    virtual void DrawWatermarks(bool bBackground);
    // Whether the selected scene shows screen images; the watermark does not change the answer.
    virtual bool AreWatermarksShown(CWatermark* pWatermark);

    // ---- camera and projection
    void StoreCameraInModel() override;
    void SetupProjection() override;
    void UpdateDepthRange() override;
    bool IsPerspective() const;
    void EnterTwoPointPerspective();
    bool CanUseTwoPointPerspective();
    bool IsTwoPointPerspective();
    void CopyViewDefinition(const CViewDefinition& other);
    bool IsEyeAboveGround() const;
    // Grows the box by where the model's ground shadow falls, when shadows are drawn.
    void AddShadowExtents(tavrel::geometry::CBoundingBox3d& box);
    // The ground point where the shadow of the box's top falls, for a sun toward d.
    static void AddGroundShadowExtents(tavrel::geometry::CBoundingBox3d& box,
                                       const tavrel::geometry::CVector3d& d);
    CShadowInfo* GetShadowInfo() override;
    virtual bool AreShadowsDisplayed(bool bIgnoreLOD);
    virtual bool ShouldDrawShadows();
    void SetDrawSilhouettes(bool bDraw);
    // Shows or hides hidden geometry; hiding it drops hidden elements from the selection.
    void SetDrawHidden(bool bShow);

    // ---- sun shadows (sketchviewshadow.cpp)
    // The stencil pass: in place of the plain model drawing when the frame cleared the stencil.
    void DrawShadowVolumes(bool bModelTransparency);
    // The model flattened onto the ground along the sun, in one shadow colour.
    void DrawPlanarShadows(bool bModelTransparency);
    // The volumes of the whole model, replayed from the shadow settings' list where that may be kept.
    void BuildShadowDisplayList(CShadowDrawContext& context);
    // The volumes' sides from what the view keeps of them; false where the walk must draw them.
    bool DrawKeptShadowVolumes(CShadowDrawContext& context);
    // The model's shadow-casting geometry, replayed from the shadow settings' list where allowed.
    void BuildShadowModelDisplayList(CShadowDrawContext& context);
    // The colour of ground shadows over this ground colour at this darkness (0..100).
    static tavrel::utils::CColor PlanarShadowColor(tavrel::utils::CColor ground, int dark);

    // ---- frame set-up
    virtual void SetupBackground(CRenderingOptions& options);
    virtual void SetupLights(bool bUseSun);
    void SetLightIntensities(double modelAmbient, double lightAmbient, double lightDiffuse);

    // ---- images
    void RenderToDib(int size) override;
    bool SkipsToolDrawing() override { return false; }
    bool RenderToImage(const unsigned short* path, int width, int height, int mode, int jpegQuality,
                       bool bThickLines, bool bSupersample) override;
    bool RenderImage(const unsigned short* path, int jpegQuality) override;
    // The window's front buffer into an image the caller made, 32 bits, of the size to read.
    void ReadPixels(tavrel::imageutils::ImageRep& image);

    void PushInstanceLayer(bool bSkipPath) override;
    void PopInstanceLayer(bool bSkipPath) override;

    // ---- frames
    void Refresh(int nIgnored, bool bSwap) override;
    virtual void DrawFrame(int nIgnored, bool bSwap);
    // The model's contents, once.
    virtual void DrawModel();
    void SetupBackgroundAndFog();
    // The sky band (bSky) or the ground; nothing in item-buffer drawing.
    virtual void DrawSkyAndGround(bool bSky);
    virtual bool IsGroundDrawn();
    virtual void DrawMatchedPhoto();
    // 16 for stencil shadows on all faces, else 32.
    virtual int GetShadowTechnique();
    virtual bool IsNorthDisplayed();
    virtual bool ShowsViewName();
    virtual tavrel::utils::CColor GetViewBackgroundColor();
    void DrawAspectRatioBands();
    void DrawViewName();
    void DrawNorthLine(const tavrel::geometry::CUnitVector3d& north);
    // The boxes and axes of the instances on the model's active editing path.
    void DrawComponentEditContext();
    // The frame's passes as this view states them before drawing it.
    CViewFrame::Passes StateFramePasses();
    const CViewFrame& GetFrame() const { return m_frame; }
    // Holds off this view's frames for the life of the returned scope, while a tool draws its feedback
    // into the front buffer.
    CViewFrame::FeedbackGuard HoldFramesForFeedback() { return CViewFrame::FeedbackGuard(m_frame); }
    // The frame stated by its passes for the life of the returned scope; whoever draws a frame holds
    // one around it.
    CViewFrame::Stated StateFrame() { return CViewFrame::Stated(m_frame, StateFramePasses()); }
    // ---- Scene road (sketchviewscene.cpp)
    void CreateSceneIfNeeded();
    void ReleaseScene();
    void HandSceneMatrices();
    // Whether the Scene draws the faces now: in the frame's pass in force, by its stated passes.
    bool DrawsThroughScene();
    // Whether it could draw them in the given transparency pass, from the view's state.
    bool SceneCanDrawFaces(int transparencyPass);
    void DrawModelThroughScene();
    void DrawStrokedEdgesOverScene();
    void DrawTextAndDimensions();
    korvanta::graphics::Scene* GetScene() const { return m_pScene; }
    // While a tile of a larger picture is drawn: the picture's size and frustum (as the view
    // definition answered them for the whole picture) and where the tile's lower-left pixel lies in
    // the picture's window coordinates, GL's way up. The model then draws through the picture's own
    // projection, the viewport placing the tile, so that every tile clips, rounds and stipples its
    // lines as the picture drawn in one piece does.
    struct TilePlacement
    {
        bool bActive = false;
        int x = 0, y = 0, width = 0, height = 0;
        bool bAdjusted = false;
        double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
        // Tiles of one picture share their number, and no two pictures do.
        unsigned int picture = 0;
    };
    void SetTilePlacement(const TilePlacement& placement) { m_tilePlacement = placement; }
    const TilePlacement& GetTilePlacement() const { return m_tilePlacement; }
    // The whole picture while the tiles of a larger one draw, each through its share of the frustum:
    // what is laid over the picture (screen images) is placed in it once, not once in every tile.
    struct Picture
    {
        bool bSet = false;
        double left = 0.0, right = 0.0, bottom = 0.0, top = 0.0;
        int width = 0, height = 0;
    };
    void SetPicture(const Picture& picture) { m_picture = picture; }
    const Picture& GetPicture() const { return m_picture; }
    bool GetPictureFrustum(double& left, double& right, double& bottom, double& top) override;
    void GetPictureSize(int& width, int& height) override;
    // While held, setting up the projection leaves the render surface's drawable as it is: a bitmap
    // sets up its lights at the whole picture's size before its tiles, each of which sizes the
    // drawable for itself, and a drawable made at the picture's size in between is never drawn into.
    void SetSurfaceSizeHeld(bool bHeld) { m_bSurfaceSizeHeld = bHeld; }
    // Whether this kind of view draws its frames through the Scene where UsesSceneGraph() allows.
    virtual bool TakesSceneRoad() { return true; }

protected:
    // A segment cut at the near plane of a perspective camera, then drawn.
    void DrawLineClippedToCamera(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2);
    // The model's bounds for the depth range: grown for section planes, the axes' origin when empty.
    tavrel::geometry::CBoundingBox3d ModelDepthBox();

    LODTimerCallback* m_pLODTimer;
    LevelOfDetailHelper* m_pLevelOfDetail;
    bool m_bLODEnabled;
    unsigned m_requiredLOD;
    CKorvantaModel* m_pModel;
    CViewDefinition m_viewDefinition;
    int m_selectionDisplayMode;
    double m_lastFullDetailFrameTime;
    double m_totalFrameTime;
    int m_frameCount;
    unsigned m_currentDisplayList;
    std::vector<CLayer*> m_layerStack;
    std::vector<CMaterial*> m_glMaterialStack;
    std::vector<EComponentColorMode> m_componentColorModeStack;
    CInstancePath m_ccPath;
    std::vector<CPolygonOffset> m_polygonOffsetStack;
    CKvFont* m_pFont;
    CGLTextImageCache m_textCache;
    bool m_bLighting;
    int m_openPrimitive;
    CLineBatch m_lineBatch;
    CFaceBatch m_faceBatch;
    CKeptShadowVolumes m_keptShadows;
    // The width OpenGL holds while lines are gathered; 0 before the first is set.
    double m_batchLineWidth = 0.0;
    double m_lineWidth;
    unsigned short m_lineStipple;
    tavrel::utils::CColor m_color;
    double m_lineWidthScale;
    bool m_bUseDisplayLists;
    double m_pixelScale;
    double m_pixelDensity = 1.0;
    int m_instanceLayerValue;
    CSketchViewDelegate* m_pDelegate;
    bool m_bAutopanEnabled;
    CAutopanAnimation* m_pAutopan;
    CEditString m_editString;
    bool m_userFlag;
    // False until the first mouse-enter event.
    bool m_bMouseInView = false;
    IAnimation* m_pAnimation;
    bool m_bAnimationSuspended;
    double m_frameDelay;
    // Front, back (and any other face value), front and back.
    tavrel::utils::CColor m_materialColors[3];
    // The last material call, the state of the face fills gathered since.
    int m_lastMaterialFace = 0;
    tavrel::utils::CColor m_lastMaterialColor;
    IGLContext* m_pContext;
    double m_groundParameter;
    bool m_bGroundFlag;
    bool m_bDrawModel;
    int m_drawMode;
    unsigned m_nextItemColor;
    CItemBuffer* m_pItemBuffer;
    bool m_bFastStrokeSampling;
    bool m_bItemBufferHeld;
    // The frame's transparency (0 none, 1 model, 2 material) from its start to the end of its
    // translucent pass.
    int m_transparencyMode;
    tavrel::utils::CColor m_strokeColor;
    korvanta::graphics::RenderSurface* m_pRenderSurface;
    // Scene road: the render Scene of this view's model, built on the first frame that can use it.
    korvanta::graphics::Scene* m_pScene;

private:
    // The GL viewport and projection of the tile's picture in force (false: no tile placed), and the
    // tile's own put back.
    bool PlaceTileInPicture(int tileViewport[4], double tileProjection[16]);
    void RestoreTile(const int tileViewport[4], const double tileProjection[16]);

    TilePlacement m_tilePlacement;
    Picture m_picture;
    bool m_bSurfaceSizeHeld = false;
    CViewFrame m_frame;
};
