// Recording fakes of the view interfaces, for tests of entity drawing and picking without a GL
// context. RecordingView implements ISketchView (and with it IModelView and IDrawingBase);
// RecordingPickHelper implements IPickHelper over such a view. Each records every call in order with
// its arguments as readable text ("Begin(GL_LINES)", "Vertex(0, 1, 0)", "SetColor(rgba(255, 0, 0,
// 255))"), answers queries from public settable fields, and keeps the stacks a real view keeps
// (transformations with their inverses and local eye points, filters, layers, materials, colour
// modes, instance path, polygon offsets), so that nested drawing sees consistent answers.
//
//     kvtest::RecordingView view;
//     view.answers.pRenderingOptions = &options;
//     view.Name(pEdge, "edge");
//     pEdge->Draw(&view);
//     EXPECT_EQ(view.Commands({"Begin", "Vertex", "End"}), "Begin(GL_LINES)\nVertex(0, 0, 0)\n...");
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/line3d.h"
#include "geometry/plane.h"
#include "model/entity/instancepath.h"
#include "viewapi/ipickhelper.h"
#include "viewapi/isketchview.h"

namespace kvtest
{

// One recorded call. Queries are calls that only answer (Get..., Is..., ...); commands change something.
struct ViewCall
{
    std::string name;
    std::string args;
    std::vector<const void*> pointers; // every pointer argument, in order
    bool bQuery = false;

    std::string Text() const { return name + "(" + args + ")"; }
};

// The call log shared by the fakes, with names for pointers so that logs stay readable and stable.
class CallLog
{
public:
    const std::vector<ViewCall>& Calls() const { return m_calls; }
    void Clear() { m_calls.clear(); }
    // Every call, one per line; only the named operations when names are given.
    std::string Log(std::initializer_list<std::string_view> names = {}) const;
    // The same without queries.
    std::string Commands(std::initializer_list<std::string_view> names = {}) const;
    int Count(std::string_view name) const;
    // The calls of one operation, in order.
    std::vector<ViewCall> CallsOf(std::string_view name) const;

    // Pointer arguments print as this name instead of an address.
    void Name(const void* p, std::string name) { m_names[p] = std::move(name); }
    std::string NameOf(const void* p) const;

    // Used by the fakes: appends one call with its arguments already formatted.
    void Append(ViewCall call) { m_calls.push_back(std::move(call)); }

private:
    std::string Join(std::initializer_list<std::string_view> names, bool bCommandsOnly) const;

    std::vector<ViewCall> m_calls;
    std::map<const void*, std::string> m_names;
};

// Text forms used in the logs, exposed so that tests can build expected lines.
std::string FormatNumber(double value);
std::string FormatPoint(const tavrel::geometry::CPoint3d& p);
std::string FormatColor(tavrel::utils::CColor color);
std::string FormatPrimitive(int primitiveType);

// Arguments that print in a form of their own.
struct Stipple
{
    unsigned short pattern; // 0x3333
};
struct Primitive
{
    int type; // GL_LINES
};
struct GLEnum
{
    int value; // GL_LESS, GL_FRONT ...
};

// Formats the arguments of one call, ", " between them, pointers by their names in the log.
class ArgList
{
public:
    explicit ArgList(const CallLog& log) : m_log(log) {}

    ArgList& operator<<(int value);
    ArgList& operator<<(unsigned value);
    ArgList& operator<<(double value);
    ArgList& operator<<(bool value);
    ArgList& operator<<(std::string_view text);
    ArgList& operator<<(const char* text) { return *this << std::string_view(text); }
    ArgList& operator<<(Stipple stipple);
    ArgList& operator<<(Primitive primitive);
    ArgList& operator<<(GLEnum value);
    ArgList& operator<<(tavrel::utils::CColor color);
    ArgList& operator<<(const tavrel::geometry::CPoint3d& p);
    ArgList& operator<<(const tavrel::geometry::CPoint2d& p);
    ArgList& operator<<(const tavrel::geometry::CVector3d& v);
    ArgList& operator<<(const tavrel::geometry::CUnitVector3d& v);
    ArgList& operator<<(const tavrel::geometry::CTransformation& t);
    ArgList& operator<<(const tavrel::geometry::CRay3d& ray);
    ArgList& operator<<(const tavrel::geometry::CLine3d& line);
    ArgList& operator<<(const tavrel::geometry::CBoundingBox3d& box);
    ArgList& operator<<(const POINT& point);
    ArgList& operator<<(const CString& text);
    ArgList& operator<<(const void* p);
    template <class T> ArgList& operator<<(T* p) { return *this << static_cast<const void*>(p); }

    const std::string& Text() const { return m_text; }
    const std::vector<const void*>& Pointers() const { return m_pointers; }

private:
    ArgList& Add(const std::string& text);

    const CallLog& m_log;
    std::string m_text;
    std::vector<const void*> m_pointers;
};

class RecordingView : public ISketchView
{
public:
    // What the view answers; change freely between calls.
    struct Answers
    {
        CKorvantaModel* pModel = nullptr;
        CViewDefinition* pViewDefinition = nullptr;
        CRenderingOptions* pRenderingOptions = nullptr;
        CKvrStyle* pStyle = nullptr;
        CKvFont* pFont = nullptr;
        CItemBuffer* pItemBuffer = nullptr;
        CActiveSectionPlaneStack* pSectionPlaneStack = nullptr;
        CInputPointFinder* pInputPointFinder = nullptr;
        InferenceIconManager* pInferenceIconManager = nullptr;
        bool bThumbnailView = false;
        int feedbackState = 0;
        KorvantaGLView* pPlatformView = nullptr;
        CEditString* pEditString = nullptr; // SetEditText throws without one

        int viewportWidth = 800;
        int viewportHeight = 600;
        // PixelsToModel(n, p) = n * modelPerPixel * pixel scale (0 below one pixel).
        double modelPerPixel = 0.01;
        tavrel::geometry::CRay3d pickRay;
        // World point to window x, y (from the top) and depth; ModelToScreen applies the accumulated
        // transformation first. The identity by default.
        std::function<bool(const tavrel::geometry::CPoint3d&, tavrel::geometry::CPoint3d*)> project;
        // Window point and depth to world point; ScreenToModel maps it back into local coordinates.
        std::function<bool(const tavrel::geometry::CPoint3d&, tavrel::geometry::CPoint3d*)> unproject;

        // The adapted flags; GetLevelOfDetail adds the pushed requirements.
        unsigned levelOfDetail = LOD_FULL;
        unsigned detailReduction = 0;
        double levelOfDetailTime = 0.0;
        double lastFrameTime = 0.0;
        double averageFrameTime = 0.0;
        int drawMode = kDrawNormal;
        // The frame's transparency (GetTransparencyMode), and its passes in force (GetFrameTransparencyPass,
        // GetFrameShadowPass).
        int transparencyMode = 0;
        int frameTransparencyPass = 0;
        int frameShadowPass = 0;
        bool bAccelerated = false;
        bool bEdgesDrawn = true;
        bool bStrokeEdges = false;
        bool bNeedsItemBuffer = false;
        bool bNeedsFastFeedback = false;
        bool bHiddenByComponentContext = false;
        bool bDrawAborted = false;
        bool bSuppressesAspectRatioBands = false;
        bool bSkipsToolDrawing = false;
        bool bMakeCurrent = true;
        bool bZoomChanges = true;
        bool bLeavesTwoDimensionalView = false;
        bool bRenders = true;
        tavrel::utils::CColor foregroundColor = tavrel::utils::CColor(0, 0, 0, 255);
        tavrel::utils::CColor backgroundColor = tavrel::utils::CColor(255, 255, 255, 255);
        // The next identity colour is handed out while this is not 0.
        unsigned nextItemColor = 0;
    };

    // The drawing state the calls left behind, as a real view remembers it.
    struct State
    {
        int openPrimitive = -1;
        tavrel::utils::CColor color;
        double lineWidth = 0.0;
        unsigned short lineStipple = 0;
        bool bLighting = false;
        double lineWidthScale = 1.0;
        double pixelScale = 1.0;
        bool bUseDisplayLists = true;
        bool bLevelOfDetailEnabled = true;
        unsigned currentDisplayList = 0;
        int selectionDisplayMode = 0;
        bool bOutputFlag = false;
        bool bUserFlag = false;
        bool bMouseInView = false;
        bool bAutopan = true;
        bool bItemBufferHeld = false;
        bool bIgnoreSectionPlanes = false;
        double frameDelay = 0.0;
        int storedWidth = -1; // -1: the viewport's
        int storedHeight = -1;
        double storedFrustum[4] = {-1.0, 1.0, -1.0, 1.0};
        IAnimation* pAnimation = nullptr;
        bool bAnimationSuspended = false;
        struct PolygonOffset
        {
            bool bEnabled;
            double factor;
            double units;
        };
        std::vector<PolygonOffset> polygonOffsets;
        std::vector<CLayer*> layers;
        std::vector<CMaterial*> materials;
        std::vector<EComponentColorMode> colorModes;
        std::vector<unsigned> requiredLevels;
        std::vector<CSectionPlane*> sectionPlanes;
        CInstancePath instancePath;
    };

    RecordingView();
    ~RecordingView() override;
    RecordingView(const RecordingView&) = delete;
    RecordingView& operator=(const RecordingView&) = delete;

    Answers answers;
    State state;
    CallLog log;

    // Shorthands of the log.
    std::string Log(std::initializer_list<std::string_view> names = {}) const { return log.Log(names); }
    std::string Commands(std::initializer_list<std::string_view> names = {}) const
    {
        return log.Commands(names);
    }
    int Count(std::string_view name) const { return log.Count(name); }
    void ClearLog() { log.Clear(); }
    void Name(const void* p, std::string name) { log.Name(p, std::move(name)); }
    // The depth of the transformation and filter stacks.
    int TransformDepth() const { return static_cast<int>(m_transforms.size()); }
    int FilterDepth() const { return static_cast<int>(m_filters.size()); }
    // The drawing-base answers without a log entry, for fakes and checks built on this view.
    tavrel::geometry::CTransformation CurrentTransformation() const;
    tavrel::geometry::CTransformation CurrentInverse() const;
    tavrel::geometry::IGeomFilter* CurrentFilter() const;
    unsigned CurrentLevelOfDetail() const;

    // ---- IDrawingBase
    void PushTransform(const tavrel::geometry::CTransformation& t, bool bApplyToGL) override;
    void PopTransform(bool bApplyToGL) override;
    bool IsTransformActive() const override;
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
    void SetIgnoreSectionPlanes(bool bIgnore) override;
    CActiveSectionPlaneStack* GetActiveSectionPlaneStack() override;

    // ---- IModelView
    void Refresh(int nIgnored, bool bSwap) override;
    CKorvantaModel* GetModel() override;
    void SetModel(CKorvantaModel* pModel) override;
    CViewDefinition* GetViewDefinition() override;
    const CViewDefinition* GetViewDefinition() const override;
    void SetStoredViewportSize(int width, int height) override;
    void GetStoredViewportSize(int& width, int& height) override;
    tavrel::geometry::CPoint2d ScreenToDevice(const tavrel::geometry::CPoint2d& point) override;
    tavrel::geometry::CPoint2d DeviceToScreen(const tavrel::geometry::CPoint2d& point) override;
    void SetStoredFrustum(double left, double right, double bottom, double top) override;
    bool GetStoredFrustum(double* left, double* right, double* bottom, double* top) override;
    tavrel::geometry::CRay3d GetPickRay(POINT point) override;
    double PixelsToModel(int pixels, const tavrel::geometry::CPoint3d& point) override;
    double SetPixelScale(double scale) override;
    double GetPixelScale() override;
    tavrel::geometry::CVector3d PixelsToLocalModel(int pixels,
                                                   const tavrel::geometry::CPoint3d& point) override;
    bool ModelToScreen(const tavrel::geometry::CPoint3d& model, tavrel::geometry::CPoint3d* screen) override;
    bool ScreenToModel(const tavrel::geometry::CPoint3d& screen, tavrel::geometry::CPoint3d* model) override;
    int GetSelectionDisplayMode() override;
    unsigned GetLevelOfDetail() override;
    unsigned PushRequiredLevelOfDetail(unsigned flags) override;
    unsigned PopRequiredLevelOfDetail() override;
    bool IsFullDetail() override;
    unsigned GetDetailReduction() override;
    bool SuppressesAspectRatioBands() override;
    double GetLevelOfDetailTime() override;
    double GetLastFrameTime() override;
    double GetAverageFrameTime() override;
    void SetFrameDelay(double seconds) override;
    void AnimateToCamera(const CCamera& camera, double seconds) override;
    bool IsAccelerated() override;
    bool AreEdgesDrawn() override;
    bool UseStrokeEdges() override;
    void DrawStrokeEdge(const std::vector<CVertex*>& vertices, bool emphasis) override;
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
    void Begin(int primitiveType) override;
    void End() override;
    void Vertex(const tavrel::geometry::CPoint3d& point) override;
    void Vertex(double x, double y, double z) override;
    void DepthFunc(int func) override;
    void ResetDrawState() override;
    void SetLineWidth(double width) override;
    double GetLineWidth() override;
    void SetLineStipple(unsigned short pattern) override;
    unsigned short GetLineStipple() override;
    bool IsLineStippled() override;
    bool SetLighting(bool bOn) override;
    void PushPolygonOffset(bool bEnabled, double factor, double units) override;
    void PopPolygonOffset() override;
    void SetColor(tavrel::utils::CColor color) override;
    void SetColor(double red, double green, double blue, double alpha) override;
    tavrel::utils::CColor GetColor() override;
    void DrawElementShadows(CDrawingElement* pElement, CShadowDrawContext* pContext,
                            tavrel::geometry::CBoundingBox3d* pBounds) override;
    bool SetGLMaterial(int side, const tavrel::utils::CColor& color, int face, int pass) override;
    CMaterial* FilterDrawMaterial(CMaterial* pMaterial, CDrawingElement* pElement) override;
    bool IsDrawAborted() override;
    bool MakeCurrent() override;
    void PushInstance(CComponentInstance* pInstance) override;
    void PopInstance() override;
    int GetInstancePathDepth() override;
    CInstancePath& GetInstancePath() override;
    bool IsComponentFaded() override;
    void ApplyComponentFade(tavrel::utils::CColor& color) override;
    bool IsHiddenByComponentContext(CDrawingElement* pElement) override;
    EComponentColorMode GetComponentColorMode() override;
    void PushComponentColorMode(EComponentColorMode mode) override;
    void PopComponentColorMode() override;
    void BeginComponentContext(CKorvantaModel* pModel) override;
    void EndComponentContext() override;
    double GetLineWidthScale() override;
    void SetLineWidthScale(double scale) override;
    bool UseDisplayLists() override;
    void SetUseDisplayLists(bool bUse) override;
    bool IsLevelOfDetailEnabled() override;
    void SetLevelOfDetailEnabled(bool bEnabled) override;
    unsigned GetCurrentDisplayList() override;
    void SetCurrentDisplayList(unsigned dl) override;
    CLayer* GetCurrentLayer() override;
    void PushLayer(CLayer* pLayer) override;
    void PopLayer() override;
    bool PushMaterial(CMaterial* pMaterial) override;
    bool PopMaterial() override;
    CMaterial* GetGLMaterial() override;
    CRenderingOptions* GetRenderingOptions() override;
    CKvrStyle* GetStyle() override;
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
    int GetDrawMode() override;
    tavrel::utils::CColor GetNextItemBufferColor() override;
    CItemBuffer* GetItemBuffer() override;
    int GetTransparencyMode() override;
    int GetFrameTransparencyPass() override;
    int GetFrameShadowPass() override;
    bool IsItemBufferHeld() override;
    void SetItemBufferHeld(bool bHeld) override;
    bool NeedsItemBuffer() override;
    void PrepareItemBuffer() override;

    // ---- ISketchView
    // The window, crossing and aperture filters need a camera: the fake records them and pushes
    // nothing (tests push the filter they need with PushGeomFilter); select-all pushes its filter.
    void PushWindowFilter(double x1, double x2, double y1, double y2) override;
    void PushCrossingFilter(double x1, double x2, double y1, double y2) override;
    void PushApertureFilter(const POINT& point, int size) override;
    void PushSelectAllFilter() override;
    void ZoomAboutTarget(double factor, POINT point) override;
    bool ZoomByFactor(double factor) override;
    void ZoomWindow(const POINT& p1, const POINT& p2) override;
    void ZoomExtents(IEntityIterator* pEntities) override;
    void ChangeProjection(bool bPerspective) override;
    void BeginCameraChange() override;
    void EndCameraChange(int kind) override;
    void ResetCameraHistory() override;
    void SetSelectionDisplayMode(int mode) override;
    void EmptyHook1() override;
    void EmptyHook2() override;
    bool EnableAutopan(bool bEnable) override;
    void Invalidate(bool bNow) override;
    void WindowHook1(POINT& point) override;
    void WindowHook2() override;
    void WindowHook3() override;
    bool LeaveTwoDimensionalView(int x, int y) override;
    void ShowToolTip(const CString& text, int kind) override;
    void ShowToolTipAt(const POINT& point, const CString& text, int kind) override;
    void HideToolTip(int kind) override;
    CEditString& SetEditText(const CString& text) override;
    bool NeedsFastFeedback() override;
    void ResetFrameTimes() override;
    void EmptyHook3() override;
    void ReleaseFrameResources() override;
    CInputPointFinder* GetInputPointFinder() override;
    bool GetUserFlag() override;
    void SetUserFlag(bool bFlag) override;
    bool IsMouseInView() override;
    void SetMouseInView(bool bInside) override;
    void SetAnimation(IAnimation* pAnimation) override;
    bool IsAnimating() override;
    IAnimation* GetCurrentAnimationObject() override;
    void SetAnimationSuspended(bool bSuspended) override;
    bool IsAnimationSuspended() override;
    void StoreCameraInModel() override;
    void SetupProjection() override;
    void UpdateDepthRange() override;
    void RenderToDib(int size) override;
    bool SkipsToolDrawing() override;
    bool RenderToImage(const unsigned short* path, int width, int height, int mode, int jpegQuality,
                       bool bThickLines, bool bSupersample) override;
    bool RenderImage(const unsigned short* path, int jpegQuality) override;
    void PushInstanceLayer(bool bSkipPath) override;
    void PopInstanceLayer(bool bSkipPath) override;
    KorvantaGLView* GetPlatformView() override;
    InferenceIconManager* GetInferenceIconManager() override;
    bool IsThumbnailView() override;
    int GetFeedbackState() override;

protected:
    // Records one call; derived views record through them too.
    ArgList Args() const { return ArgList(log); }
    void Record(bool bQuery, const char* name, const ArgList& args);
    void Record(bool bQuery, const char* name) { Record(bQuery, name, Args()); }

private:
    void StackFilter(tavrel::geometry::IGeomFilter* filter);

    std::vector<tavrel::geometry::CTransformation> m_transforms; // accumulated, local to world
    std::vector<tavrel::geometry::CTransformation> m_inverses;
    std::vector<tavrel::geometry::CPoint3d> m_eyes;
    std::vector<tavrel::geometry::CUnitVector3d> m_directions;
    std::vector<std::unique_ptr<tavrel::geometry::IGeomFilter>> m_filters;
};

// A pick helper over a view: the drawing-base half goes to the view, as a real helper's does; the
// tests answer through the view's filter (0 without one), unless a test answer is set.
class RecordingPickHelper : public IPickHelper
{
public:
    struct Answers
    {
        int pickMethod = kPickPoint;
        tavrel::geometry::CRay3d worldRay;
        // Corners on the near plane, in world coordinates.
        tavrel::geometry::CPoint3d corners[4];
        bool bPicksInstanceContents = true;
        bool bReservedQuery = true;
        // Set to override the filter's answer.
        std::function<int(const tavrel::geometry::CPoint3d&)> testPoint;
        std::function<int(const tavrel::geometry::CPoint3d&, const tavrel::geometry::CPoint3d&)> testSegment;
        std::function<int(const tavrel::geometry::CLine3d&)> testLine;
        std::function<int(const tavrel::geometry::CBoundingBox3d&)> testBoundingBox;
        // The element's own IsVisible for the view when not set.
        std::function<bool(CDrawingElement*)> isElementVisible;
    };
    struct PickRecord
    {
        CDrawingElement* pElement;
        std::vector<CDrawingElement*> path; // entered containers, then the element
        bool bIgnoreDepthRange;
        int part; // the record part when asked for, else 0
    };

    explicit RecordingPickHelper(RecordingView* pView);

    Answers answers;
    CallLog log;
    std::vector<PickRecord> records;
    std::vector<CDrawingElement*> pickedElements;
    // What elements' own pick tests reported, in order.
    std::vector<CEntity*> pickedEntities;
    bool bPickSoftEdges = false;
    int recordPart = 0;
    CFace* pHitFace = nullptr;

    std::string Log(std::initializer_list<std::string_view> names = {}) const { return log.Log(names); }
    std::string Commands(std::initializer_list<std::string_view> names = {}) const
    {
        return log.Commands(names);
    }
    int Count(std::string_view name) const { return log.Count(name); }
    void Name(const void* p, std::string name) { log.Name(p, std::move(name)); }

    // ---- IDrawingBase
    void PushTransform(const tavrel::geometry::CTransformation& t, bool bApplyToGL) override;
    void PopTransform(bool bApplyToGL) override;
    bool IsTransformActive() const override;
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
    void SetIgnoreSectionPlanes(bool bIgnore) override;
    CActiveSectionPlaneStack* GetActiveSectionPlaneStack() override;

    // ---- IPickHelper
    int GetPickMethod() override;
    bool IsRectanglePick() override;
    const tavrel::geometry::CRay3d& GetWorldPickRay() override;
    const tavrel::geometry::CRay3d& GetLocalPickRay() override;
    int TestPoint(const tavrel::geometry::CPoint3d& point) override;
    int TestBoundingBox(const tavrel::geometry::CBoundingBox3d& box) override;
    int TestSegment(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2) override;
    int TestLine(const tavrel::geometry::CLine3d& line) override;
    bool IsElementVisible(CDrawingElement* pElement) override;
    ISketchView* GetView() override;
    void PushPickedElement(CDrawingElement* pElement) override;
    void PopPickedElement() override;
    bool PicksInstanceContents() override;
    bool ReservedQuery() override;
    bool GetPickSoftEdges() override;
    void SetPickSoftEdges(bool bPick) override;
    void AddPickRecord(CDrawingElement* pElement, bool bIgnoreDepthRange, bool bUsePart) override;
    void SetRecordPart(int part) override;
    void AddPickedEntity(CEntity* pEntity) override;
    CFace* GetHitFace() override;
    void SetHitFace(CFace* pFace) override;
    double GetVolumePlaneDistance(const tavrel::geometry::CPoint3d& point, int i) override;
    void GetLocalVolumeCorners(tavrel::geometry::CPoint3d corners[4]) override;

private:
    ArgList Args() const { return ArgList(log); }
    void Record(bool bQuery, const char* name, const ArgList& args);
    void Record(bool bQuery, const char* name) { Record(bQuery, name, Args()); }
    // The view the drawing-base half goes to; reported when none is bound.
    bool HasView(const char* name) const;

    RecordingView* m_pView;
    tavrel::geometry::CRay3d m_localRay;
};

} // namespace kvtest
