// IModelView: the interface through which model entities draw themselves and ask the view that shows
// them about it. Entities begin GL primitives, emit vertices, set colours, widths, stipples and
// lighting, push polygon offsets, layers, materials and instances, ask for the level of detail, the
// component-edit context and the mapping between model and screen, and draw lines, boxes and text.
// Every view implements it (the window view, the off-screen and item-buffer views, the hidden-line
// proxy that records instead of drawing), so entity code never touches GL state the view keeps.
#pragma once

#include <vector>

#include "foundation/color.h"
#include "foundation/datatypes.h"
#include "geometry/point2d.h"
#include "geometry/ray3d.h"
#include "geometry/vector3d.h"
#include "viewapi/idrawingbase.h"

namespace tavrel::geometry
{
class CBoundingBox3d;
class CLine3d;
class CPlane;
} // namespace tavrel::geometry

class CCamera;
class CComponentInstance;
class CDrawingElement;
class CInstancePath;
class CItemBuffer;
class CKorvantaModel;
class CKvFont;
class CKvrStyle;
class CLayer;
class CMaterial;
class CRenderingOptions;
class CShadowInfo;
class CShadowDrawContext;
class CString;
class CVertex;
class CViewDefinition;
class IGLTextCache;

// Level-of-detail flags: a set bit lets the feature be drawn in the current frame.
enum : unsigned
{
    LOD_EDGES = 1,
    LOD_FACES = 2,
    LOD_TEXTURES = 4,
    LOD_TEXT = 8,
    LOD_FOG = 16,
    LOD_WATERMARKS = 32,
    LOD_GROUND_SHADOWS = 64,
    LOD_FACE_SHADOWS = 128,
    LOD_EDGE_EFFECTS = 256,
    LOD_SORTED_TRANSPARENCY = 512,
    // Edges and faces are never given up to keep frames fast.
    LOD_LOWEST = 3,
    LOD_FULL = 1023
};

// How the component-edit context shows what is being drawn.
// Primitive types for IModelView::Begin, by OpenGL's values, for callers that include no GL header.
enum : int
{
    kPrimitiveLines = 0x0001,
    kPrimitiveLineLoop = 0x0002,
};

enum EComponentColorMode
{
    kCCNormal = 0,
    kCCActive = 1,   // the instance being edited
    kCCSibling = 2,  // another instance of the edited definition
    kCCInactive = 3, // everything outside the edited component
};

// Draw modes: normal, rendering entity identities into the item buffer, item buffer of this frame ready.
enum
{
    kDrawNormal = 0,
    kDrawItemBuffer = 1,
    kDrawItemBufferReady = 2
};

// A face's fill in arrays its owner keeps: triangles as indices into xyz float positions and normals,
// the indices from firstIndex on naming the corners from firstVertex on.
struct FaceFill
{
    const float* pPositions = nullptr;
    const float* pNormals = nullptr;
    const unsigned* pIndices = nullptr;
    int firstIndex = 0;
    int indexCount = 0;
    int firstVertex = 0;
    int vertexCount = 0;
};

class IModelView : public virtual IDrawingBase
{
public:
    ~IModelView() override = default;

    // ---- the view and its model
    virtual void Refresh(int nIgnored, bool bSwap) = 0;
    virtual CKorvantaModel* GetModel() = 0;
    virtual void SetModel(CKorvantaModel* pModel) = 0;
    virtual CViewDefinition* GetViewDefinition() = 0;
    virtual const CViewDefinition* GetViewDefinition() const = 0;

    // ---- the picture an off-screen or tiled view renders, and its device coordinates
    virtual void SetStoredViewportSize(int width, int height) = 0;
    virtual void GetStoredViewportSize(int& width, int& height) = 0;
    virtual tavrel::geometry::CPoint2d ScreenToDevice(const tavrel::geometry::CPoint2d& point) = 0;
    virtual tavrel::geometry::CPoint2d DeviceToScreen(const tavrel::geometry::CPoint2d& point) = 0;
    virtual void SetStoredFrustum(double left, double right, double bottom, double top) = 0;
    virtual bool GetStoredFrustum(double* left, double* right, double* bottom, double* top) = 0;

    // ---- model and screen (window pixels, y counted from the top)
    virtual tavrel::geometry::CRay3d GetPickRay(POINT point) = 0;
    // The model length of that many pixels at the point; 0 below one pixel.
    virtual double PixelsToModel(int pixels, const tavrel::geometry::CPoint3d& point) = 0;
    // Answers the previous scale.
    virtual double SetPixelScale(double scale) = 0;
    virtual double GetPixelScale() = 0;
    // PixelsToModel per axis of the current local coordinates.
    virtual tavrel::geometry::CVector3d PixelsToLocalModel(int pixels,
                                                           const tavrel::geometry::CPoint3d& point) = 0;
    // Window x, y and depth 0..1; false when the point does not project.
    virtual bool ModelToScreen(const tavrel::geometry::CPoint3d& model,
                               tavrel::geometry::CPoint3d* screen) = 0;
    virtual bool ScreenToModel(const tavrel::geometry::CPoint3d& screen,
                               tavrel::geometry::CPoint3d* model) = 0;
    virtual int GetSelectionDisplayMode() = 0;

    // ---- level of detail and frame timing (seconds)
    virtual unsigned GetLevelOfDetail() = 0;
    // Requirements nest: the pushed word is the previous requirement or-ed with flags.
    virtual unsigned PushRequiredLevelOfDetail(unsigned flags) = 0;
    virtual unsigned PopRequiredLevelOfDetail() = 0;
    virtual bool IsFullDetail() = 0;
    virtual unsigned GetDetailReduction() = 0;
    virtual bool SuppressesAspectRatioBands() = 0;
    virtual double GetLevelOfDetailTime() = 0;
    virtual double GetLastFrameTime() = 0;
    virtual double GetAverageFrameTime() = 0;
    virtual void SetFrameDelay(double seconds) = 0;
    virtual void AnimateToCamera(const CCamera& camera, double seconds) = 0;
    virtual bool IsAccelerated() = 0;

    // ---- edges
    virtual bool AreEdgesDrawn() = 0;
    virtual bool UseStrokeEdges() = 0;
    virtual void DrawStrokeEdge(const std::vector<CVertex*>& vertices, bool emphasis) = 0;
    // In the stroke pass over faces drawn elsewhere only stroke edges are drawn.
    virtual bool DrawsStrokeEdgesOnly() { return false; }
    // Edges that the display settings hide are drawn as well; no view of this system asks for that yet.
    virtual bool DrawsEverything() { return false; }
    // Highlighted stroke edges outside the translucent pass are left to a later pass; no view of this
    // system defers them.
    virtual bool GetStrokeDeferral() { return false; }

    // ---- drawing
    // Between these the plain lines a walk draws may be gathered and drawn together at the next change
    // of state; views that draw each line at once ignore them.
    virtual void BeginLineBatch() {}
    virtual void EndLineBatch() {}
    // Between these the fills of faces kept as arrays may be gathered and drawn together at the next
    // change of state. BeginFaceBatch answers whether the view gathers them; where AddFaceFill answers
    // false, the caller draws the face itself.
    virtual bool BeginFaceBatch() { return false; }
    virtual void EndFaceBatch() {}
    virtual bool AddFaceFill(const FaceFill&) { return false; }
    // Clipped to the active section planes.
    virtual void DrawLine(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2) = 0;
    // Lighting off, then colour, stipple and width (left as set), then DrawLine.
    virtual void DrawStyledLine(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                                const tavrel::utils::CColor& color, const double& width,
                                const unsigned short& stipple) = 0;
    virtual void DrawArrowLine(const tavrel::geometry::CPoint3d& p1, const tavrel::geometry::CPoint3d& p2,
                               tavrel::utils::CColor color, unsigned short stipple, bool arrowAtStart,
                               bool arrowAtEnd) = 0;
    virtual void DrawBox(const tavrel::geometry::CBoundingBox3d& box, double width) = 0;
    // Edges touching a face turned to the eye in frontColor, the others in backColor.
    virtual void DrawBoxEdges(const tavrel::geometry::CBoundingBox3d& box,
                              const tavrel::geometry::CPoint3d& eye, tavrel::utils::CColor frontColor,
                              tavrel::utils::CColor backColor, double width, unsigned short stipple) = 0;
    // A ray (bInfinite false) or a whole line, drawn over its visible extent in the view volume.
    virtual void DrawInfiniteLine(const tavrel::geometry::CLine3d& line, unsigned short stipple,
                                  bool bInfinite, tavrel::utils::CColor color, double width) = 0;
    // Handed unchanged to the font, with the view. colour, plane and cache may be null.
    virtual void DrawText(CKvFont* font, const tavrel::geometry::CPoint3d& point, const CString& text,
                          int alignment, int justification, const tavrel::utils::CColor* color, bool bFrame,
                          bool bText, bool bScreenAligned, const tavrel::geometry::CPlane* plane,
                          bool bKeepReadable, IGLTextCache* cache) = 0;
    // (x, y) is the top-left corner of the text in window pixels.
    virtual void DrawScreenText(int x, int y, const CString& text) = 0;

    // ---- primitives and drawing state
    // Ends an open primitive of another type first; the same type continues the open one. The type
    // is OpenGL's (kPrimitiveLines and its kin name those callers use).
    virtual void Begin(int primitiveType) = 0;
    virtual void End() = 0;
    virtual void Vertex(const tavrel::geometry::CPoint3d& point) = 0;
    virtual void Vertex(double x, double y, double z) = 0;
    virtual void DepthFunc(int func) = 0;
    // Ends the open primitive; width 1, no stipple, lighting off, opaque black.
    virtual void ResetDrawState() = 0;
    // Scaled by the line-width scale, at least 1.
    virtual void SetLineWidth(double width) = 0;
    virtual double GetLineWidth() = 0;
    // 0 draws solid lines.
    virtual void SetLineStipple(unsigned short pattern) = 0;
    virtual unsigned short GetLineStipple() = 0;
    virtual bool IsLineStippled() = 0;
    virtual bool SetLighting(bool bOn) = 0;
    virtual void PushPolygonOffset(bool bEnabled, double factor, double units) = 0;
    virtual void PopPolygonOffset() = 0;
    // Faded by the component colour mode; the empty colour (packed 0) changes nothing.
    virtual void SetColor(tavrel::utils::CColor color) = 0;
    virtual void SetColor(double red, double green, double blue, double alpha) = 0;
    virtual tavrel::utils::CColor GetColor() = 0;
    virtual void DrawElementShadows(CDrawingElement* pElement, CShadowDrawContext* pContext,
                                    tavrel::geometry::CBoundingBox3d* pBounds) = 0;
    // face is GL_FRONT, GL_BACK or GL_FRONT_AND_BACK; the other two are not the view's.
    virtual bool SetGLMaterial(int, const tavrel::utils::CColor& color, int face, int) = 0;
    // The material an entity draws with passes through here, so that a view could substitute it.
    virtual CMaterial* FilterDrawMaterial(CMaterial* pMaterial, CDrawingElement* pElement)
    {
        return pMaterial;
    }
    // No view of this system ever abandons a drawing walk.
    virtual bool IsDrawAborted() { return false; }
    virtual bool MakeCurrent() = 0;

    // ---- component-edit context
    virtual void PushInstance(CComponentInstance* pInstance) = 0;
    virtual void PopInstance() = 0;
    virtual int GetInstancePathDepth() = 0;
    // The instances, groups and images being drawn, outermost first.
    virtual CInstancePath& GetInstancePath() = 0;
    virtual bool IsComponentFaded() = 0;
    virtual void ApplyComponentFade(tavrel::utils::CColor& color) = 0;
    virtual bool IsHiddenByComponentContext(CDrawingElement* pElement) = 0;
    // kCCNormal when nothing was pushed.
    virtual EComponentColorMode GetComponentColorMode() = 0;
    virtual void PushComponentColorMode(EComponentColorMode mode) = 0;
    virtual void PopComponentColorMode() = 0;
    virtual void BeginComponentContext(CKorvantaModel* pModel) = 0;
    virtual void EndComponentContext() = 0;
    // Something is drawn faded or hidden for the edit context.
    bool IsComponentColorModeOn() { return GetComponentColorMode() > kCCActive; }

    // ---- view settings
    virtual double GetLineWidthScale() = 0;
    virtual void SetLineWidthScale(double scale) = 0;
    virtual bool UseDisplayLists() = 0;
    virtual void SetUseDisplayLists(bool bUse) = 0;
    virtual bool IsLevelOfDetailEnabled() = 0;
    virtual void SetLevelOfDetailEnabled(bool bEnabled) = 0;
    // The display list a caller is compiling, 0 when none.
    virtual unsigned GetCurrentDisplayList() = 0;
    virtual void SetCurrentDisplayList(unsigned dl) = 0;

    // ---- layers and materials pushed by enclosing instances (tops are null when empty)
    virtual CLayer* GetCurrentLayer() = 0;
    virtual void PushLayer(CLayer* pLayer) = 0;
    virtual void PopLayer() = 0;
    virtual bool PushMaterial(CMaterial* pMaterial) = 0;
    virtual bool PopMaterial() = 0;
    virtual CMaterial* GetGLMaterial() = 0;

    // ---- display settings of the model
    virtual CRenderingOptions* GetRenderingOptions() = 0;
    virtual CKvrStyle* GetStyle() = 0;
    // The model's sun and shadow settings; a view without a model has none.
    virtual CShadowInfo* GetShadowInfo() { return nullptr; }
    virtual tavrel::utils::CColor GetForegroundColor() = 0;
    virtual tavrel::utils::CColor GetBackgroundColor() = 0;
    // The colour of a sketch axis parallel to p1-p2, else the foreground colour.
    virtual tavrel::utils::CColor GetAxisColorForDirection(const tavrel::geometry::CPoint3d& p1,
                                                           const tavrel::geometry::CPoint3d& p2) = 0;
    virtual tavrel::utils::CColor GetAxisColor(int axis) = 0;
    virtual void SetupFog(bool bEnable) = 0;
    virtual void ResetOpenGL() = 0;
    virtual void GetViewportSize(int& width, int& height) = 0;
    // The whole picture the view draws, for views that render a large picture piece by piece: its
    // frustum (false, leaving the arguments, for a view whose picture is its view definition's
    // frustum) and its size in pixels (the viewport's).
    virtual bool GetPictureFrustum(double& left, double& right, double& bottom, double& top) { return false; }
    virtual void GetPictureSize(int& width, int& height) { GetViewportSize(width, height); }
    // The enlargement of screen-space sizes; 1 unless set.
    virtual double GetScreenScale() { return 1.0; }
    virtual bool GetOutputFlag() = 0;
    virtual void SetOutputFlag(bool bFlag) = 0;
    virtual CKvFont* GetFont() = 0;

    // ---- item buffer and passes
    virtual int GetDrawMode() = 0;
    // The next identity colour while identities are handed out, else the empty colour.
    virtual tavrel::utils::CColor GetNextItemBufferColor() = 0;
    virtual CItemBuffer* GetItemBuffer() = 0;
    // The transparency of the frame, the same in both of its passes: 0 none, 1 model transparency,
    // 2 material transparency.
    virtual int GetTransparencyMode() = 0;
    // The passes of the frame in force, which decide what the model draws. Transparency: 0 outside the
    // passes of a transparent frame, 1 its opaque pass, 2 its translucent pass. Stencil shadows: 0
    // outside them, 1 the pass that draws everything as in shadow, 2 the pass that draws the lit parts.
    virtual int GetFrameTransparencyPass() = 0;
    virtual int GetFrameShadowPass() = 0;
    // 1 in a pass in which texts and dimensions are not drawn; no view of this system has such a pass.
    virtual int GetPassState() { return 0; }
    virtual bool IsItemBufferHeld() = 0;
    virtual void SetItemBufferHeld(bool bHeld) = 0;
    virtual bool NeedsItemBuffer() = 0;
    virtual void PrepareItemBuffer() = 0;
};
