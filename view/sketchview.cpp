/*
 * Keeps a view's drawing state and GL resources and turns model geometry into immediate-mode GL
 * calls, gathered into line and face batches where possible. Setters such as SetColor and
 * DepthFunc flush what was gathered under the old state before they change it, and a new setter
 * must do the same. The view definition holds camera, viewport and depth range: SetupProjection
 * loads them into GL, and the mapping methods read the same data. The view holds a reference on
 * its model and owns its context, render surface, font and helpers; the scene is released before
 * the surface or model it draws goes.
 */
#include "view/sketchview.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "foundation/profile.h"
#include "geometry/boundingbox.h"
#include "geometry/line3d.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "model/components/component.h"
#include "model/components/componentinstance.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/draw/glimage.h"
#include "model/draw/graphicutils.h"
#include "model/draw/iglcontext.h"
#include "model/entity/drawingelement.h"
#include "model/entity/selectionset.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/npredge.h"
#include "model/text/font.h"
#include "model/undo/undomanager.h"
#include "platform/base/heap.h"
#include "render/renderengine.h"
#include "render/scene.h"
#include "view/document/preferences.h"
#include "view/itembuffer.h"
#include "view/levelofdetailhelper.h"
#include "view/toolmanager.h"
#include "view/viewanalysers.h"
#include "view/viewinfo.h"
#include "view/viewnotifications.h"
#include "viewapi/ianimation.h"

using tavrel::geometry::CBoundingBox3d;
using tavrel::geometry::CLine3d;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint2d;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CRay3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::geometry::g_lengthTolerance;
using tavrel::utils::CColor;

namespace
{

// Misuse and the window services of the base view report with the lines this file is known by.
constexpr const char* kSketchViewSource = "baseapp/sketchview";

// Index into the view's three material colours.
int MaterialColorIndex(int face)
{
    // Values other than the two tested share slot 1 with GL_BACK. The slot for both sides is
    // separate: a colour set for GL_FRONT_AND_BACK leaves the front and back slots as they were.
    if (face == GL_FRONT)
        return 0;
    if (face == GL_FRONT_AND_BACK)
        return 2;
    return 1;
}

// Where the corners of the model's bounds fall in the picture, in the projection's normalised
// coordinates (-1 to 1 across the picture, y up), from the view definition's camera as it stands.
// False when the model is empty; bInFront tells whether every corner lies in front of the eye.
bool ModelExtentsInPicture(CSketchView& view, CViewDefinition& definition, double& x0, double& y0, double& x1,
                           double& y1, bool& bInFront)
{
    CKorvantaModel* pModel = view.GetModel();
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    if (pRoot == nullptr)
        return false;
    const CBoundingBox3d bounds = pRoot->GetBounds();
    if (bounds.IsEmpty())
        return false;
    int viewport[4];
    definition.GetViewport(viewport);
    // A viewport without area also gives false, because its width and height are divisors below.
    if (viewport[2] <= 0 || viewport[3] <= 0)
        return false;
    const CCamera& camera = definition.GetCamera();
    const CVector3d direction(camera.GetDirection());
    // The range starts inside out, so the first projected corner sets all four limits. If bInFront
    // comes back false, the limits cover just the corners that projected, or are still at plus and
    // minus 1e300, so a caller must test it before using them.
    x0 = y0 = 1e300;
    x1 = y1 = -1e300;
    bInFront = true;
    for (int i = 0; i < 8; ++i)
    {
        // The dot product below is the corner's depth along the viewing direction. A corner level
        // with the eye or behind it has no usable place in the picture and is left out of the
        // range.
        const CPoint3d corner = bounds.GetCorner(i);
        CPoint3d window;
        if ((corner - camera.GetEye()).Dot(direction) <= g_lengthTolerance ||
            !definition.Project(corner, window))
        {
            bInFront = false;
            continue;
        }
        // Window y counts down from the top and is turned over here. In an 800 x 600 viewport at
        // the origin, window point (600, 150) gives x = 2 * 600 / 800 - 1 = 0.5 and y = 2 * 450 /
        // 600 - 1 = 0.5.
        const double x = 2.0 * (window.m_x - viewport[0]) / viewport[2] - 1.0;
        const double y = 2.0 * (viewport[3] - window.m_y - viewport[1]) / viewport[3] - 1.0;
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    return true;
}

// The image-space shift along one axis that brings [low, high] inside the picture less its margin at
// the 2D scale s, moving the picture no further than needed.
double FramingShift(double low, double high, double s)
{
    // Half the width that may be filled. A range wider than twice this is centred, which also
    // keeps the two limits given to std::clamp in order. With a reach of 0.9, the range [0.5, 1.1]
    // gives clamp(0, 0.2, 1.4) = 0.2, enough to bring 1.1 down to 0.9, while [-0.5, 0.5] already
    // fits and gives 0.
    const double reach = s * CViewExtentsFinder::kFitMargin;
    if (high - low >= 2.0 * reach)
        return (low + high) / 2.0;
    return std::clamp(0.0, high - reach, low + reach);
}

} // namespace

void LODTimerCallback::OnTimer()
{
    // Cleared first, so that neither StartFullDetailTimer nor the view's destructor kills a timer
    // that has already fired.
    m_bArmed = false;
    if (m_pView == nullptr)
        return;
    // Full detail is only requested here; the redraw asked for next is what draws it.
    m_pView->SetRequiredLevelOfDetail(LOD_FULL);
    m_pView->Invalidate(false);
}

// ---- construction

CSketchView::CSketchView()
    : m_pLODTimer(nullptr), m_pLevelOfDetail(nullptr), m_bLODEnabled(true), m_requiredLOD(0),
      m_pModel(nullptr), m_selectionDisplayMode(0), m_lastFullDetailFrameTime(0.0), m_totalFrameTime(0.0),
      m_frameCount(0), m_currentDisplayList(0), m_pFont(nullptr), m_bLighting(false), m_openPrimitive(-1),
      m_lineWidth(0.0), m_lineStipple(0), m_color(), m_lineWidthScale(1.0), m_bUseDisplayLists(true),
      m_pixelScale(1.0), m_instanceLayerValue(0), m_pDelegate(nullptr), m_bAutopanEnabled(true),
      m_pAutopan(nullptr), m_userFlag(false), m_pAnimation(nullptr), m_bAnimationSuspended(false),
      m_frameDelay(0.0), m_pContext(nullptr), m_groundParameter(0.5), m_bGroundFlag(true), m_bDrawModel(true),
      m_drawMode(kDrawNormal), m_nextItemColor(0), m_pItemBuffer(nullptr), m_bFastStrokeSampling(true),
      m_bItemBufferHeld(false), m_transparencyMode(0), m_strokeColor(), m_pRenderSurface(nullptr),
      m_pScene(nullptr)
{
    // Frames free and reallocate the same large buffers; they must not be faulted in per frame.
    KeepFreedHeapResident();
    // The profile overrides the value from the initialiser list; a profile without the entry
    // leaves the feature on.
    m_bLODEnabled = GetProfileBool(u"LODPreferences", u"LODEnabled", TRUE) != FALSE;
    m_pLODTimer = new LODTimerCallback(this);
    m_bUseDisplayLists = GetProfileBool(u"Preferences", u"UseDisplayLists", TRUE) != FALSE;
    // SetModel uses the delegate and the level-of-detail helper without testing them for null, so
    // both must exist before a model is set.
    m_pDelegate = new CSketchViewDelegate(this);
    m_pLevelOfDetail = new LevelOfDetailHelper(this);
    m_pLevelOfDetail->Initialize();
}

CSketchView::~CSketchView()
{
    // A timer left armed would call back into a view that no longer exists.
    if (m_pLODTimer->m_bArmed)
        m_pLODTimer->KillTimer();
    m_pLODTimer->m_bArmed = false;
    delete m_pLODTimer;
    delete m_pLevelOfDetail;
    m_pLevelOfDetail = nullptr;
    ClearGeomFilters();
    if (m_pAnimation != nullptr)
    {
        // No notification: the view is going away.
        m_pAnimation->Finish();
        m_pAnimation->Release();
        m_pAnimation = nullptr;
    }
    DeleteFont();
    // item buffer: its render view holds a reference on the model and a context of its own.
    delete m_pItemBuffer;
    m_pItemBuffer = nullptr;
    // Scene road: the Scene leaves the model's listeners before the model may go.
    ReleaseScene();
    // SetModel still needs the delegate, which is therefore deleted after this call. The
    // level-of-detail helper is already gone, but SetModel touches it only for a model that is not
    // null.
    SetModel(nullptr);
    delete m_pDelegate;
    m_pDelegate = nullptr;
    // The context outlives the font and the scene: DeleteFont makes it current in order to delete
    // the text's textures.
    delete m_pContext;
    delete m_pRenderSurface;
}

// ---- the model

void CSketchView::SetModel(CKorvantaModel* pModel)
{
    // Callers may pass the same model on each frame: nothing is released, detached or reset then.
    if (pModel == m_pModel)
        return;
    // Scene road: a Scene draws one model.
    ReleaseScene();
    // Neither delegate call is given a model, so each is made while m_pModel holds the one it is
    // meant for: the old model here, the new one at the end.
    m_pDelegate->DetachFromModel();
    if (m_pModel != nullptr)
        m_pModel->Release();
    m_pModel = pModel;
    if (m_pModel != nullptr)
    {
        // Its cached GL objects may belong to another view's context.
        m_pModel->ReleaseGLResources();
        m_pModel->AddRef();
        m_pLevelOfDetail->Reset();
    }
    m_pDelegate->AttachToModel();
}

// ---- GL context and render surface

void CSketchView::SetGLContext(IGLContext* pContext)
{
    // The view takes ownership of the new context. The old one goes first, together with the
    // render surface and the scene.
    ReleaseGLResources();
    m_pContext = pContext;
    InitializeGLState();
}

void CSketchView::ReleaseGLResources()
{
    // Scene road: its engine objects live in the surface's context.
    ReleaseScene();
    delete m_pRenderSurface;
    m_pRenderSurface = nullptr;
    delete m_pContext;
    m_pContext = nullptr;
}

void CSketchView::ReleaseFrameResources()
{
    // A running animation is finished before the view's reference on it is dropped. The pointer is
    // cleared, so a second call does nothing.
    if (m_pAnimation != nullptr)
    {
        m_pAnimation->Finish();
        m_pAnimation->Release();
        m_pAnimation = nullptr;
    }
}

void CSketchView::ReleaseDrawingObjects()
{
    ReleaseFrameResources();
    SetRenderSurface(nullptr);
}

void CSketchView::SetRenderSurface(korvanta::graphics::RenderSurface* pSurface)
{
    // The view owns the surface. Without this test, setting the surface already held would delete
    // it and then keep the stale pointer.
    if (pSurface == m_pRenderSurface)
        return;
    // Scene road: its engine objects live in the old surface's context.
    ReleaseScene();
    delete m_pRenderSurface;
    m_pRenderSurface = pSurface;
    // The new surface has not seen the density set earlier through SetPixelDensity, so it is told
    // here.
    if (m_pRenderSurface != nullptr)
        m_pRenderSurface->SetPixelDensity(m_pixelDensity);
}

void CSketchView::SetPixelDensity(double density)
{
    // Anything not above 1, NaN included, becomes 1, so widths multiplied by the density do not
    // shrink below what was asked for.
    density = density > 1.0 ? density : 1.0;
    if (density == m_pixelDensity)
        return;
    m_pixelDensity = density;
    if (m_pRenderSurface != nullptr)
        m_pRenderSurface->SetPixelDensity(density);
}

bool CSketchView::MakeCurrent()
{
    // The render surface comes first when both exist. False means that the view could not make a
    // context of its own current; ResetOpenGL and DeleteFont then forget their GL names instead of
    // deleting them.
    if (m_pRenderSurface != nullptr)
    {
        m_pRenderSurface->MakeCurrent();
        return true;
    }
    if (m_pContext != nullptr)
        return m_pContext->MakeCurrent();
    return false;
}

void CSketchView::SwapBuffers()
{
    // A render surface presents through the engine's visual context, which swaps with its frame.
    if (m_pRenderSurface == nullptr && m_pContext != nullptr)
        m_pContext->SwapBuffers();
}

bool CSketchView::IsAccelerated()
{
    return m_pContext != nullptr && m_pContext->IsAccelerated();
}

void CSketchView::GetViewportSize(int& width, int& height)
{
    // This is the size of the context's drawable, and 0 x 0 without a context.
    // GetStoredViewportSize answers from the view definition instead, and the two can differ.
    width = 0;
    height = 0;
    if (m_pContext != nullptr)
        m_pContext->GetDrawableSize(width, height);
}

bool CSketchView::CanUseStencil()
{
    return m_pContext != nullptr && m_pContext->CanUseStencil();
}

int CSketchView::GetStencilBits()
{
    // -1 tells a view without a context from a context that has no stencil bits, which gives 0.
    return m_pContext != nullptr ? m_pContext->GetStencilBits() : -1;
}

void CSketchView::OnSize(int width, int height)
{
    // An empty size is ignored, so the surface and the view definition keep their last usable
    // viewport.
    if (width <= 0 || height <= 0)
        return;
    if (m_pRenderSurface != nullptr)
        m_pRenderSurface->SetViewport(0, 0, width, height);
    m_viewDefinition.SetViewport(0, 0, width, height);
}

void CSketchView::InitializeGLState()
{
    // These settings belong to the context that is current at the call, so they have to be made
    // again for each new one. GL_NORMALIZE brings normals back to unit length, without which
    // placements that scale would change the brightness of lit faces.
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glShadeModel(GL_SMOOTH);
}

void CSketchView::ResetOpenGL()
{
    // GL reset: every GL object cached for this view belongs to the context being replaced. They are
    // names of this view's context and go in it: a reset comes with whatever context drew last (a save
    // renders its thumbnail between another window's frames), and deleted there they would take that
    // window's objects of the same names, its view name drawing as a block of the text's colour.
    const bool bOwnContext = MakeCurrent();
    if (CKvrStyle* pStyle = GetStyle())
        if (tavrel::NPREdge* pEdge = tavrel::GetStyleNPREdge(&pStyle->GetStyle()))
            pEdge->ReleaseTextures();
    if (m_pModel != nullptr)
        m_pModel->ReleaseGLResources();
    // The view font keeps no glyph lists of its own: its text lives in the view's text cache.
    if (bOwnContext)
        m_textCache.Clear();
    else
        m_textCache.Forget();
    // Listeners are told last, when the style, the model and the text cache have already let go of
    // their objects.
    CNotificationCenter::GetInstance()->PostNotification(notification::kResetOpenGL, this);
}

void CSketchView::CreateFont()
{
    CUndoSuspend suspend(true);
    // A font that exists is kept as it is. DrawScreenText does not create one itself and draws
    // nothing until this has run.
    if (m_pFont != nullptr)
        return;
    m_pFont = new CKvFont;
    m_pFont->SetAttributes(u"Lucida Grande", false, false, 10, false, 1.0);
    m_pFont->SetTextCacheKind(kTextCacheImage);
}

void CSketchView::DeleteFont()
{
    CUndoSuspend suspend(true);
    if (m_pFont == nullptr)
        return;
    // The text's textures are names of this view's context: deleted with another window's current
    // they would take that window's own textures of the same names, and its text would draw as blocks.
    if (MakeCurrent())
        m_textCache.Clear();
    else
        m_textCache.Forget();
    delete m_pFont;
    m_pFont = nullptr;
}

bool CSketchView::UsesSceneGraph()
{
    return Preferences::GetGfxUseSceneGraphOnScreen();
}

CToolManager* CSketchView::GetToolManager()
{
    return CToolManager::GetCurrent();
}

CString CSketchView::GetStatusText(const CUnitVector3d& direction)
{
    // The first match wins: a background image, then two-point perspective, then the axis views.
    // For a unit vector a component near 1 or -1 leaves the other two near 0, so one axis at most
    // matches: (0, 0, -1) makes m_z + 1 zero and picks 10063. An oblique direction keeps id 0 and
    // returns an empty text.
    UINT id = 0;
    const double tol = g_lengthTolerance;
    // Tool rule: a matched photo names the view, as being edited while its tool is active.
    if (m_pModel != nullptr && m_pModel->GetBackgroundImage() != nullptr)
        id = CToolManager::GetActiveToolId(GetToolManager()) == 23006 ? 23010 : 23035;
    else if (IsTwoPointPerspective())
        id = 23036;
    else if (std::fabs(direction.m_z - 1) < tol)
        id = 10064;
    else if (std::fabs(direction.m_z + 1) < tol)
        id = 10063;
    else if (std::fabs(direction.m_x - 1) < tol)
        id = 10062;
    else if (std::fabs(direction.m_x + 1) < tol)
        id = 10061;
    else if (std::fabs(direction.m_y - 1) < tol)
        id = 10059;
    else if (std::fabs(direction.m_y + 1) < tol)
        id = 10060;
    CString text;
    if (id != 0)
        text.LoadString(id);
    return text;
}

// ---- level of detail and frame statistics. The helper joins the view with the level-of-detail
// work; without it every frame is a full-detail frame.

unsigned CSketchView::GetLevelOfDetail()
{
    return m_pLevelOfDetail->GetFlags();
}

unsigned CSketchView::PushRequiredLevelOfDetail(unsigned flags)
{
    return m_pLevelOfDetail->PushRequiredLevel(flags);
}

unsigned CSketchView::PopRequiredLevelOfDetail()
{
    return m_pLevelOfDetail->PopRequiredLevel();
}

bool CSketchView::IsFullDetail()
{
    return m_pLevelOfDetail->IsFullDetail();
}

unsigned CSketchView::GetDetailReduction()
{
    return m_pLevelOfDetail->GetDetailReduction();
}

double CSketchView::GetLevelOfDetailTime()
{
    return m_pLevelOfDetail->GetLastFrameTime();
}

void CSketchView::StopFullDetailTimer()
{
    // Killing the timer here leaves the view at its present detail until something else draws it
    // in full.
    if (!m_pLODTimer->m_bArmed)
        return;
    m_pLODTimer->KillTimer();
    m_pLODTimer->m_bArmed = false;
}

void CSketchView::StartFullDetailTimer()
{
    // At full detail no better frame is owed, so no timer is needed.
    if (!IsLevelOfDetailEnabled() || m_pLevelOfDetail->IsFullDetail())
        return;
    // The wait follows the cost of the last full-detail frame, held between two preferences in
    // seconds. With limits of 0.25 and 1, a frame that took 0.05 s waits 0.25 s, and SetTimer gets
    // 250 ms. The upper limit is applied last, so it wins if the two cross.
    double delay = m_lastFullDetailFrameTime;
    if (delay < Preferences::GetFullDetailRenderDelayMin())
        delay = Preferences::GetFullDetailRenderDelayMin();
    if (delay > Preferences::GetFullDetailRenderDelayMax())
        delay = Preferences::GetFullDetailRenderDelayMax();
    // Restarted rather than registered twice.
    if (m_pLODTimer->m_bArmed)
        m_pLODTimer->KillTimer();
    m_pLODTimer->m_bArmed = true;
    m_pLODTimer->SetTimer(static_cast<UINT>(delay * 1000.0), false);
}

double CSketchView::GetAverageFrameTime()
{
    // Before the first counted frame there is nothing to divide by, and the average is 0.
    return m_frameCount > 0 ? m_totalFrameTime / m_frameCount : 0.0;
}

void CSketchView::ResetFrameTimes()
{
    m_frameCount = 0;
    m_totalFrameTime = 0.0;
    m_pLevelOfDetail->Reset();
}

bool CSketchView::NeedsFastFeedback()
{
    // The last frame must have overrun the target time, at full detail and with the preference on.
    // After a single frame the answer is false however slow that frame was.
    return Preferences::GetUseFastFeedback7() != 0 && m_pLevelOfDetail->IsFullDetail() && m_frameCount > 1 &&
           GetLastFrameTime() > m_pLevelOfDetail->GetTargetFrameTime();
}

// ---- window services: only derived views have a window

void CSketchView::Invalidate(bool bNow)
{
    // The base versions from here on report the call. A derived view overrides the ones its
    // callers can reach, with an empty body where it has nothing to do. Methods of this class such
    // as SetDrawHidden and EnterTwoPointPerspective end in Invalidate and so rely on that
    // override.
    AfxAssertFailedLine(kSketchViewSource, 1834, "0");
}

void CSketchView::WindowHook1(POINT& point)
{
    AfxAssertFailedLine(kSketchViewSource, 1838, "0");
}

void CSketchView::WindowHook2()
{
    AfxAssertFailedLine(kSketchViewSource, 1842, "0");
}

void CSketchView::WindowHook3()
{
    AfxAssertFailedLine(kSketchViewSource, 1846, "0");
}

void CSketchView::ShowToolTip(const CString& text, int kind)
{
    AfxAssertFailedLine(kSketchViewSource, 1492, "0");
}

void CSketchView::ShowToolTipAt(const POINT& point, const CString& text, int kind)
{
    AfxAssertFailedLine(kSketchViewSource, 1498, "0");
}

void CSketchView::HideToolTip(int kind)
{
    AfxAssertFailedLine(kSketchViewSource, 1503, "0");
}

bool CSketchView::GetOutputFlag()
{
    AfxAssertFailedLine(kSketchViewSource, 1824, "0");
    return false;
}

void CSketchView::SetOutputFlag(bool bFlag)
{
    AfxAssertFailedLine(kSketchViewSource, 1829, "0");
}

void CSketchView::ScheduleNextFrame()
{
    AfxAssertFailedLine(kSketchViewSource, 4585, "0");
}

void CSketchView::CancelNextFrame()
{
    AfxAssertFailedLine(kSketchViewSource, 4589, "0");
}

KorvantaGLView* CSketchView::GetPlatformView()
{
    AfxAssertFailedLine(kSketchViewSource, 1044, "0");
    return nullptr;
}

CEditString& CSketchView::SetEditText(const CString& text)
{
    // The reference is to the view's own member, so the next call replaces the text a caller still
    // refers to.
    m_editString = text;
    return m_editString;
}

// ---- primitives and drawing state

void CSketchView::PushTransform(const CTransformation& t, bool bApplyToGL)
{
    // Gathered lines hold points in the coordinates of the transform now in force, so they must be
    // drawn before it changes. End also closes an open primitive, because GL allows no matrix
    // calls between glBegin and glEnd.
    m_faceBatch.Flush();
    End();
    CDrawingBase::PushTransform(t, bApplyToGL);
}

void CSketchView::PopTransform(bool bApplyToGL)
{
    m_faceBatch.Flush();
    End();
    CDrawingBase::PopTransform(bApplyToGL);
}

void CSketchView::Begin(int primitiveType)
{
    // Calls for the same primitive share one glBegin. That suits separate lines, but a caller that
    // needs a second loop or strip must call End in between, as DrawBox does, or the two run
    // together.
    if (m_openPrimitive == primitiveType)
        return;
    m_faceBatch.Flush();
    End();
    glBegin(static_cast<GLenum>(primitiveType));
    m_openPrimitive = primitiveType;
}

void CSketchView::End()
{
    // Gathered lines go out even when no primitive is open, so End is also the way to force them
    // onto the screen. The flush does not fall inside glBegin and glEnd: Begin comes through here
    // before it opens a primitive, and DrawLine gathers only while none is open.
    m_lineBatch.Flush();
    if (m_openPrimitive == -1)
        return;
    glEnd();
    // -1 marks that nothing is open; 0 would not do, because it is the value of GL_POINTS.
    m_openPrimitive = -1;
}

void CSketchView::Vertex(const CPoint3d& point)
{
    const double v[3] = {point.m_x, point.m_y, point.m_z};
    glVertex3dv(v);
}

void CSketchView::Vertex(double x, double y, double z)
{
    glVertex3d(x, y, z);
}

void CSketchView::DepthFunc(int func)
{
    // What has been gathered was meant for the old comparison and is drawn with it before the
    // change.
    m_faceBatch.Flush();
    m_lineBatch.Flush();
    glDepthFunc(static_cast<GLenum>(func));
}

void CSketchView::ResetDrawState()
{
    // Brings GL and the members that mirror it to the same known state. SetLineStipple skips a
    // pattern equal to its mirror, so code that changes such a state directly in GL has to come
    // back through here, or a later call may be skipped wrongly.
    m_faceBatch.Flush();
    End();
    glLineWidth(static_cast<GLfloat>(m_pixelDensity));
    m_lineWidth = m_pixelDensity;
    m_batchLineWidth = m_pixelDensity;
    m_lineStipple = 0;
    glDisable(GL_LINE_STIPPLE);
    glDisable(GL_LIGHTING);
    m_bLighting = false;
    m_color = CColor(0, 0, 0, 255);
    glColor4ub(0, 0, 0, 255);
}

void CSketchView::SetLineWidth(double width)
{
    double w = 1.0;
    // Item-buffer lines stay one pixel wide whatever the scale and density. Elsewhere a width of
    // 0.5 at scale 1 and density 2 is first raised to 1 and then drawn 2 pixels wide.
    if (m_drawMode != kDrawItemBuffer)
    {
        // Never thinner than a point, then in the drawable's pixels.
        w = width * m_lineWidthScale;
        if (w < 1.0)
            w = 1.0;
        w *= m_pixelDensity;
    }
    // Gathered lines keep the width they were drawn in; the same width again breaks no batch, and
    // another breaks it only where the order of the lines could show.
    if (m_lineBatch.IsGathering())
    {
        if (w == m_batchLineWidth)
        {
            m_lineWidth = w;
            return;
        }
        m_batchLineWidth = w;
        // A primitive opened outside the batch is closed here, because glLineWidth is not allowed
        // between glBegin and glEnd.
        if (m_openPrimitive != -1)
            End();
        m_lineBatch.SetWidth(static_cast<float>(w));
    }
    else
        End();
    glLineWidth(static_cast<GLfloat>(w));
    m_lineWidth = w;
}

void CSketchView::BeginLineBatch()
{
    // A display list records each call, stroke edges draw through their own renderer, and a view
    // without a context of its own (the hidden-line run's) hands its lines elsewhere.
    if (m_currentDisplayList != 0 || m_pContext == nullptr || UseStrokeEdges())
        return;
    // Whatever was drawn before the batch goes out first and keeps its place in the order.
    End();
    m_lineBatch.Begin();
    // SetLineWidth produces no width below 1, so 0 matches none of them and the first width set
    // after this is handed to the batch.
    m_batchLineWidth = 0.0;
}

void CSketchView::EndLineBatch()
{
    if (m_lineBatch.IsGathering())
        m_lineBatch.Stop();
}

bool CSketchView::BeginFaceBatch()
{
    // A display list records each call, and polygons drawn as outlines would show the triangles.
    if (m_currentDisplayList != 0)
        return false;
    // Front and back modes come back as a pair, and both must be filled. On false the batch stays
    // off, AddFaceFill refuses the fills, and the caller draws its faces itself.
    GLint polygonMode[2] = {GL_FILL, GL_FILL};
    glGetIntegerv(GL_POLYGON_MODE, polygonMode);
    if (polygonMode[0] != GL_FILL || polygonMode[1] != GL_FILL)
        return false;
    m_faceBatch.Begin();
    return true;
}

void CSketchView::EndFaceBatch()
{
    m_faceBatch.Stop();
}

bool CSketchView::AddFaceFill(const FaceFill& fill)
{
    if (!m_faceBatch.IsGathering() || m_currentDisplayList != 0)
        return false;
    // Lines gathered earlier are drawn before this fill is added, and DrawLine flushes the fills
    // in the same way. So the two batches do not hold primitives at the same time, and faces and
    // lines keep the order they were drawn in.
    End();
    m_faceBatch.Add(fill);
    return true;
}

void CSketchView::SetLineStipple(unsigned short pattern)
{
    // A repeated pattern costs no GL call outside a display list. The repeat factor used below is
    // the rounded density, held to the 1 to 256 that GL accepts: a density of 1.5 gives 2, so each
    // pattern bit covers two pixels.
    if (pattern == m_lineStipple && m_currentDisplayList == 0)
        return;
    End();
    if (pattern == 0)
        glDisable(GL_LINE_STIPPLE);
    else
    {
        // A list being compiled must carry the whole stipple state.
        if (m_lineStipple == 0 || m_currentDisplayList != 0)
            glEnable(GL_LINE_STIPPLE);
        // Each bit of the pattern a point long.
        glLineStipple(std::clamp(static_cast<GLint>(std::lround(m_pixelDensity)), 1, 256), pattern);
    }
    m_lineStipple = pattern;
}

bool CSketchView::SetLighting(bool bOn)
{
    // Fills are flushed only when lighting really changes, but the GL call below is made each
    // time, so a display list being compiled records it.
    if (bOn != m_bLighting)
        m_faceBatch.Flush();
    End();
    m_bLighting = bOn;
    if (bOn)
        glEnable(GL_LIGHTING);
    else
        glDisable(GL_LIGHTING);
    return true;
}

void CSketchView::PushPolygonOffset(bool bEnabled, double factor, double units)
{
    // The two parts of the offset scale differently: the factor by the pixel density, the units by
    // the context's own scale. Factor 1 and units 1 become 2 and 4 at a density of 2 and a context
    // scale of 4. A view without a context leaves the units alone.
    const double scale = m_pContext != nullptr ? m_pContext->GetPolygonOffsetScale() : 1.0;
    // The factor multiplies the depth slope per pixel: a denser screen's pixels need as many times
    // the factor for faces to lie as far behind their edges.
    CPolygonOffset offset;
    offset.Set(bEnabled, static_cast<float>(factor * m_pixelDensity),
               static_cast<float>(units) * static_cast<float>(scale));
    // Gathered primitives belong to the offset before this one, so they are drawn before Apply
    // changes it.
    m_faceBatch.Flush();
    m_lineBatch.Flush();
    offset.Apply();
    m_polygonOffsetStack.push_back(offset);
}

void CSketchView::PopPolygonOffset()
{
    if (m_polygonOffsetStack.empty())
        AfxAssertFailedLine(kSketchViewSource, 1720, "!m_polygonOffsetStack.empty()");
    else
        m_polygonOffsetStack.pop_back();
    // The stack has changed, but GL still has the popped offset until Apply runs, so these flushes
    // draw with the right one. An empty stack then goes back to a default-constructed offset.
    m_faceBatch.Flush();
    m_lineBatch.Flush();
    if (m_polygonOffsetStack.empty())
        CPolygonOffset().Apply();
    else
        m_polygonOffsetStack.back().Apply();
}

void CSketchView::SetColor(CColor color)
{
    // In the item buffer a colour is an item's identity, so fading it would make it name another
    // item or none.
    if (m_drawMode != kDrawItemBuffer)
        ApplyComponentFade(color);
    // An all-zero colour means that none was given, and the current colour stays. The test comes
    // after the fade, so it sees the colour that would be drawn.
    if (color.GetRGBA() == 0)
        return;
    if (!(color == m_color))
        m_faceBatch.Flush();
    m_color = color;
    // The batch may draw what it holds first, in the colour before.
    if (m_lineBatch.IsGathering())
        m_lineBatch.SetColor(color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha());
    glColor4ub(color.GetRed(), color.GetGreen(), color.GetBlue(), color.GetAlpha());
}

void CSketchView::SetColor(double red, double green, double blue, double alpha)
{
    SetColor(CColor(red, green, blue, alpha));
}

void CSketchView::DrawElementShadows(CDrawingElement* pElement, CShadowDrawContext* pContext,
                                     CBoundingBox3d* pBounds)
{
    if (pElement == nullptr || pContext == nullptr)
        return;
    // The shadow is drawn whether or not bounds are wanted; with pBounds the element's own bounds
    // are added to what the caller has gathered so far.
    pElement->DrawShadows(this, *pContext);
    if (pBounds != nullptr)
        pElement->AddBounds(*pBounds);
}

bool CSketchView::SetGLMaterial(int, const CColor& color, int face, int)
{
    // Fills gathered under one side's material are drawn before another material call of any other
    // side or colour.
    if (face != m_lastMaterialFace || !(color == m_lastMaterialColor))
        m_faceBatch.Flush();
    // The side is remembered as well as the colour: red on the front followed by red on the back
    // is a different material call and must flush, although the colour has not changed.
    m_lastMaterialFace = face;
    m_lastMaterialColor = color;
    m_materialColors[MaterialColorIndex(face)] = color;
    const GLfloat rgba[4] = {color.GetRed() / 255.0f, color.GetGreen() / 255.0f, color.GetBlue() / 255.0f,
                             color.GetAlpha() / 255.0f};
    glMaterialfv(static_cast<GLenum>(face), GL_AMBIENT_AND_DIFFUSE, rgba);
    return true;
}

CColor CSketchView::GetMaterialColor(int face) const
{
    return m_materialColors[MaterialColorIndex(face)];
}

void CSketchView::SetCurrentDisplayList(unsigned dl)
{
    // Display lists do not nest, so a list may be set only while none is current, and 0 ends it.
    // While one is set no new batch starts, AddFaceFill refuses fills and DrawLine leaves its
    // primitive open for the next line.
    m_faceBatch.Flush();
    if (!(dl == 0 || m_currentDisplayList == 0))
        AfxAssertFailedLine(kSketchViewSource, 1508, "0 == dl || 0 == m_currentDisplayList");
    m_currentDisplayList = dl;
}

// ---- layers and materials of the walk

CLayer* CSketchView::GetCurrentLayer()
{
    // Null means that the walk has not entered a layer yet.
    return m_layerStack.empty() ? nullptr : m_layerStack.back();
}

void CSketchView::PushLayer(CLayer* pLayer)
{
    // A null layer is reported but still pushed when the report returns, so each push keeps its
    // matching pop.
    if (pLayer == nullptr)
        AfxAssertFailedLine(kSketchViewSource, 1331, "pLayer");
    m_layerStack.push_back(pLayer);
}

void CSketchView::PopLayer()
{
    if (m_layerStack.empty())
    {
        AfxAssertFailedLine(kSketchViewSource, 1338, "m_layerStack.size() > 0");
        return;
    }
    m_layerStack.pop_back();
}

bool CSketchView::PushMaterial(CMaterial* pMaterial)
{
    if (pMaterial == nullptr)
        AfxAssertFailedLine(kSketchViewSource, 1347, "pMaterial != NULL");
    m_glMaterialStack.push_back(pMaterial);
    return true;
}

bool CSketchView::PopMaterial()
{
    if (m_glMaterialStack.empty())
        AfxAssertFailedLine(kSketchViewSource, 1355, "m_glMaterialStack.size() != 0");
    else
        m_glMaterialStack.pop_back();
    return true;
}

CMaterial* CSketchView::GetGLMaterial()
{
    return m_glMaterialStack.empty() ? nullptr : m_glMaterialStack.back();
}

// ---- drawing

void CSketchView::DrawLine(const CPoint3d& p1, const CPoint3d& p2)
{
    m_faceBatch.Flush();
    // Gathering needs a running batch, no open primitive and no display list; otherwise the line
    // is sent through glBegin. Either way, when section planes are clipped in software the line is
    // cut first, and one that is cut away entirely draws nothing.
    if (m_lineBatch.IsGathering() && m_openPrimitive == -1 && m_currentDisplayList == 0)
    {
        if (!IsSoftwareSectionClipping() || m_sectionPlaneStack.IsEmpty())
        {
            m_lineBatch.Add(p1, p2);
            return;
        }
        // ClipSegment moves the end points it is given, so it works on copies of the caller's
        // points.
        CPoint3d a = p1, b = p2;
        if (m_sectionPlaneStack.ClipSegment(a, b))
            m_lineBatch.Add(a, b);
        return;
    }
    Begin(GL_LINES);
    if (!IsSoftwareSectionClipping())
    {
        // Through the view's own Vertex, so that derived views see the points.
        Vertex(p1);
        Vertex(p2);
    }
    else if (m_sectionPlaneStack.IsEmpty())
    {
        glVertex3d(p1.m_x, p1.m_y, p1.m_z);
        glVertex3d(p2.m_x, p2.m_y, p2.m_z);
    }
    else
    {
        CPoint3d a = p1, b = p2;
        if (m_sectionPlaneStack.ClipSegment(a, b))
        {
            glVertex3d(a.m_x, a.m_y, a.m_z);
            glVertex3d(b.m_x, b.m_y, b.m_z);
        }
    }
    // A display list being compiled keeps the primitive open for the next line.
    if (m_currentDisplayList == 0)
        End();
}

void CSketchView::DrawStyledLine(const CPoint3d& p1, const CPoint3d& p2, const CColor& color,
                                 const double& width, const unsigned short& stipple)
{
    // The states set here stay in force after the line. An all-zero colour is ignored by SetColor,
    // so such a line takes the colour of whatever was drawn before it.
    SetLighting(false);
    SetColor(color);
    SetLineStipple(stipple);
    SetLineWidth(width);
    DrawLine(p1, p2);
}

void CSketchView::DrawArrowLine(const CPoint3d& p1, const CPoint3d& p2, CColor color, unsigned short stipple,
                                bool arrowAtStart, bool arrowAtEnd)
{
    SetLighting(false);
    SetColor(color);
    SetLineStipple(stipple);
    DrawLineClippedToCamera(p1, p2);
    // The pattern is for the shaft alone; the wings are drawn solid.
    SetLineStipple(0);
    if (!arrowAtStart && !arrowAtEnd)
        return;

    // For each end, e is the line of sight, s = d x e runs across the line on screen, and u = e x
    // s is the line's own direction as seen on screen. With d = (1, 0, 0) and e = (0, 0, -1), s is
    // (0, 1, 0) and u is (1, 0, 0), so the wings leave the ends at 45 degrees.
    const CVector3d d(CUnitVector3d(p1, p2));
    CVector3d e1, e2;
    if (IsPerspective())
    {
        // In perspective the line of sight differs from one end to the other, so each end gets its
        // own; a parallel view has one direction for both.
        const CPoint3d& eye = m_viewDefinition.GetCamera().GetEye();
        e1 = CVector3d(CUnitVector3d(eye, p1));
        e2 = CVector3d(CUnitVector3d(eye, p2));
    }
    else
    {
        e1 = CVector3d(m_viewDefinition.GetZAxis());
        e2 = e1;
    }
    const CUnitVector3d s1(d.Cross(e1)), s2(d.Cross(e2));
    // Along the line of sight the wings have no direction on screen.
    if (!s1.IsNonZero() || !s2.IsNonZero())
        return;
    const CUnitVector3d u1(e1.Cross(CVector3d(s1))), u2(e2.Cross(CVector3d(s2)));
    if (arrowAtStart)
    {
        // The length is measured at this end's depth, so each wing reaches 5 pixels along the line
        // and 5 across it, however far away the point is. The other end measures its own.
        const double size = PixelsToModel(5, p1);
        DrawLineClippedToCamera(p1, p1 + CVector3d(size, CVector3d(u1), size, CVector3d(s1)));
        DrawLineClippedToCamera(p1, p1 + CVector3d(size, CVector3d(u1), -size, CVector3d(s1)));
    }
    if (arrowAtEnd)
    {
        const double size = PixelsToModel(5, p2);
        DrawLineClippedToCamera(p2, p2 + CVector3d(-size, CVector3d(u2), size, CVector3d(s2)));
        DrawLineClippedToCamera(p2, p2 + CVector3d(-size, CVector3d(u2), -size, CVector3d(s2)));
    }
}

void CSketchView::DrawLineClippedToCamera(const CPoint3d& p1, const CPoint3d& p2)
{
    // A perspective view cannot show what lies behind its near plane: the segment is cut there.
    CPoint3d a = p1, b = p2;
    if (IsPerspective())
    {
        // The near plane is built from the camera in world coordinates, while DrawLine takes
        // points in the active transform's coordinates. The segment is therefore carried out, cut
        // and carried back. A negative result from ClipSegment drops the line.
        CPoint3d worldA = a, worldB = b;
        if (IsTransformActive())
        {
            worldA = GetTransformation() * a;
            worldB = GetTransformation() * b;
        }
        const CCamera& camera = m_viewDefinition.GetCamera();
        const CUnitVector3d direction = camera.GetDirection();
        const CPlane nearPlane(camera.GetEye() + CVector3d(m_viewDefinition.GetNear(), CVector3d(direction)),
                               direction);
        if (nearPlane.ClipSegment(worldA, worldB) < 0)
            return;
        a = worldA;
        b = worldB;
        if (IsTransformActive())
        {
            a = GetInverseTransformation() * worldA;
            b = GetInverseTransformation() * worldB;
        }
    }
    DrawLine(a, b);
}

namespace
{

// Corner pairs of a box's twelve edges (corner bits: 1 maximum x, 2 maximum y, 4 maximum z) with the
// signed axes of the two faces that meet there (1 x, 2 y, 3 z; negative for the minimum side).
struct BoxEdge
{
    int a, b;
    int face1, face2;
};
// Four edges around the minimum z face, four around the maximum z face, then the four joining
// them. The first, {0, 1, -2, -3}, runs along x from the minimum corner, where the minimum y and
// minimum z faces meet.
constexpr BoxEdge kBoxEdges[12] = {{0, 1, -2, -3}, {1, 3, 1, -3}, {3, 2, 2, -3}, {2, 0, -1, -3},
                                   {4, 5, -2, 3},  {5, 7, 1, 3},  {7, 6, 2, 3},  {6, 4, -1, 3},
                                   {0, 4, -1, -2}, {1, 5, 1, -2}, {3, 7, 1, 2},  {2, 6, -1, 2}};

CVector3d FaceNormal(int signedAxis)
{
    CVector3d n(0, 0, 0);
    const double s = signedAxis < 0 ? -1.0 : 1.0;
    // The sign picks the side and the absolute value the axis, so -2 gives (0, -1, 0). The table
    // holds no axis other than 1, 2 and 3, and the default case serves 3.
    switch (std::abs(signedAxis))
    {
    case 1:
        n.m_x = s;
        break;
    case 2:
        n.m_y = s;
        break;
    default:
        n.m_z = s;
        break;
    }
    return n;
}

} // namespace

void CSketchView::DrawBox(const CBoundingBox3d& box, double width)
{
    // Section planes would cut the box open, so they are off while it is drawn and come back on at
    // the end.
    m_sectionPlaneStack.DisableClipPlanes(-1);
    SetLineWidth(width);
    CPoint3d c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = box.GetCorner(i);
    auto vertex = [&c](int i)
    {
        const double v[3] = {c[i].m_x, c[i].m_y, c[i].m_z};
        glVertex3dv(v);
    };
    Begin(GL_LINE_LOOP);
    // The corner number changes by one bit at a time, which walks around the face; 0, 1, 2, 3
    // would cross it diagonally from 1 to 2.
    for (int i : {0, 1, 3, 2})
        vertex(i);
    End();
    Begin(GL_LINE_LOOP);
    for (int i : {4, 5, 7, 6})
        vertex(i);
    End();
    // Here the corners are taken in pairs, each joining a corner of the minimum z face to the one
    // above it, whose number is 4 higher.
    Begin(GL_LINES);
    for (int i : {0, 4, 1, 5, 3, 7, 2, 6})
        vertex(i);
    End();
    m_sectionPlaneStack.EnableClipPlanes(-1);
}

void CSketchView::DrawBoxEdges(const CBoundingBox3d& box, const CPoint3d& eye, CColor frontColor,
                               CColor backColor, double width, unsigned short stipple)
{
    m_sectionPlaneStack.DisableClipPlanes(-1);
    for (const BoxEdge& edge : kBoxEdges)
    {
        const CPoint3d a = box.GetCorner(edge.a), b = box.GetCorner(edge.b);
        const CPoint3d m((a.m_x + b.m_x) / 2, (a.m_y + b.m_y) / 2, (a.m_z + b.m_z) / 2);
        // An edge counts as front when at least one of its two faces is turned towards the eye,
        // that is, when the sight line to its midpoint runs against that face's normal. For a unit
        // box at the origin seen from (10, 0.5, 0.5), the four edges of the maximum x face take
        // frontColor and the other eight backColor.
        const CVector3d v(CUnitVector3d(eye, m));
        const bool bFront = v.Dot(FaceNormal(edge.face1)) < 0 || v.Dot(FaceNormal(edge.face2)) < 0;
        DrawStyledLine(a, b, bFront ? frontColor : backColor, width, stipple);
        // Sends out a line that may only have been gathered, while the clip planes are still off.
        End();
    }
    m_sectionPlaneStack.EnableClipPlanes(-1);
}

void CSketchView::DrawInfiniteLine(const CLine3d& line, unsigned short stipple, bool bInfinite, CColor color,
                                   double width)
{
    ::DrawInfiniteLine(this, CRay3d(line.GetOrigin(), line.GetDirection()), stipple, bInfinite, color, width);
}

void CSketchView::DrawText(CKvFont* font, const CPoint3d& point, const CString& text, int alignment,
                           int justification, const CColor* color, bool bFrame, bool bText,
                           bool bScreenAligned, const CPlane* plane, bool bKeepReadable, IGLTextCache* cache)
{
    if (font != nullptr)
        font->DrawText(this, point, text, alignment, justification, color, bFrame, bText, bScreenAligned,
                       plane, bKeepReadable, cache);
}

void CSketchView::DrawScreenText(int x, int y, const CString& text)
{
    if (m_pFont == nullptr)
        return;
    // The metrics are worked out on first use, before the text is laid out with them.
    if (!m_pFont->AreMetricsValid())
        m_pFont->ComputePixelSize();
    SetColor(GetForegroundColor());
    // Called for the image it leaves in m_textCache, which is fetched and placed further down.
    m_pFont->DrawCachedText(text, 0, this, CPoint3d(0.0, 0.0, 0.0), &m_textCache);
    End();
    int viewport[4];
    m_viewDefinition.GetViewport(viewport);
    const int height = viewport[3];
    // GL_MODELVIEW must be the current matrix mode, as SetupProjection leaves it: this push saves
    // that matrix, and the next one the projection. Between them and the pops, one unit is one
    // viewport pixel, with the origin at the bottom left.
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, viewport[2], 0.0, height, 0.0, 1.0);
    CGLImageBase* pImage = m_textCache.GetImage();
    const int imageHeight = static_cast<int>(pImage->GetHeight() * pImage->GetScale());
    // The caller's y counts down from the top, GL's counts up. In a viewport 600 high, y = 10 with
    // an image 20 high puts the image's lower edge at 600 - 10 - 20 = 570.
    glTranslated(x, height - y - imageHeight, 0.0);
    // Without the depth test the text lies over whatever is already drawn. The test is switched on
    // afterwards rather than restored, so callers must expect it on.
    glDisable(GL_DEPTH_TEST);
    DrawGLImageWithAlpha(*pImage);
    glEnable(GL_DEPTH_TEST);
    // The mode is still GL_PROJECTION, so this restores the projection; the model-view matrix,
    // saved first, is restored last.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

CColor CSketchView::GetAxisColorForDirection(const CPoint3d& p1, const CPoint3d& p2)
{
    CPoint3d a = p1, b = p2;
    if (IsTransformActive())
    {
        a = GetTransformation() * a;
        b = GetTransformation() * b;
    }
    // Parallel directions have a cross product of zero length, whichever way they point, so a line
    // drawn backwards along an axis gets the same colour. With unrotated axes, (0, -1, 0) matches
    // at i = 1 and takes axis colour 2.
    const CVector3d d(CUnitVector3d(a, b));
    if (m_pModel != nullptr && m_pModel->GetActiveSketchCS() != nullptr)
    {
        const CSketchCS* pAxes = m_pModel->GetActiveSketchCS();
        for (int i = 0; i < 3; ++i)
            if (d.Cross(CVector3d(pAxes->GetAxis(i))).LengthSquared() <
                tavrel::geometry::g_zeroToleranceSquared)
                return GetAxisColor(i + 1);
    }
    return GetForegroundColor();
}

// ---- display settings of the model

CRenderingOptions* CSketchView::GetRenderingOptions()
{
    // Null without a model, so callers test the result. The colour getters below fall back to
    // black for the foreground and white for the background.
    return m_pModel != nullptr ? m_pModel->GetRenderingOptions() : nullptr;
}

CKvrStyle* CSketchView::GetStyle()
{
    CKvrStyleManager* pManager = m_pModel != nullptr ? m_pModel->GetStyleManager() : nullptr;
    return pManager != nullptr ? pManager->GetActiveStyle() : nullptr;
}

CColor CSketchView::GetForegroundColor()
{
    CRenderingOptions* pOptions = GetRenderingOptions();
    return pOptions != nullptr ? pOptions->GetForegroundColor() : CColor(0, 0, 0, 255);
}

CColor CSketchView::GetBackgroundColor()
{
    CRenderingOptions* pOptions = GetRenderingOptions();
    return pOptions != nullptr ? pOptions->GetBackgroundColor() : CColor(255, 255, 255, 255);
}

// ---- camera, projection and mapping

CRay3d CSketchView::GetPickRay(POINT point)
{
    return m_viewDefinition.GetPickRay(CPoint2d(point.x, point.y));
}

double CSketchView::PixelsToModel(int pixels, const CPoint3d& point)
{
    // Counts of zero or less have no length, so the camera is not looked at.
    if (pixels < 1)
        return 0.0;
    const CCamera& camera = m_viewDefinition.GetCamera();
    // The visible height in model units, divided by the viewport's height in pixels, is the size
    // of one pixel. With 12 units visible over 600 pixels, 5 pixels measure 5 * 12 / 600 = 0.1
    // units at scale 1. In perspective the visible height depends on depth, so it is taken at the
    // point's distance along the viewing direction.
    double height = 0.0;
    if (!camera.GetPerspective())
        height = m_viewDefinition.GetParallelHeight();
    else
    {
        const CPoint3d world = IsTransformActive() ? GetTransformation() * point : point;
        const double depth = CVector3d(world - camera.GetEye()).Dot(CVector3d(camera.GetDirection()));
        height = m_viewDefinition.GetViewHeightAt(depth);
    }
    int viewport[4];
    m_viewDefinition.GetViewport(viewport);
    // Without a viewport there are no pixels to measure.
    if (viewport[3] <= 0)
        return 0.0;
    const double scale = camera.Is2d() ? camera.Get2dScale() : 1.0;
    return scale * pixels * (height / viewport[3]) * m_pixelScale;
}

CVector3d CSketchView::PixelsToLocalModel(int pixels, const CPoint3d& point)
{
    const double length = PixelsToModel(pixels, point);
    // A length measured in the model has to shrink where the active transform enlarges: under a
    // scale of 2, a length of 0.1 becomes 0.05 in local coordinates. Each axis is divided by its
    // own scale.
    const CVector3d scales = GetTransformation().GetScales();
    return CVector3d(length / scales.m_x, length / scales.m_y, length / scales.m_z);
}

bool CSketchView::ModelToScreen(const CPoint3d& model, CPoint3d* screen)
{
    CPoint3d world = model;
    if (IsTransformActive() && !m_transformStack.empty())
        world = m_transformStack.back() * model;
    CPoint3d window;
    // The window point is handed out even when the projection fails, so a caller must test the
    // result before using it.
    const bool bProjected = m_viewDefinition.Project(world, window);
    if (screen != nullptr)
        *screen = window;
    return bProjected;
}

bool CSketchView::ScreenToModel(const CPoint3d& screen, CPoint3d* model)
{
    CPoint3d world;
    // The reverse order of ModelToScreen: first from the screen to the world, then through the
    // inverse transform into local coordinates.
    const bool bUnprojected = m_viewDefinition.UnProject(screen, world);
    if (IsTransformActive())
        world = GetInverseTransformation() * world;
    if (model != nullptr)
        *model = world;
    return bUnprojected;
}

double CSketchView::SetPixelScale(double scale)
{
    // The previous scale is returned so that a caller can put it back when done. The scene, if
    // there is one, keeps the same scale.
    const double previous = m_pixelScale;
    m_pixelScale = scale;
    // Scene road
    if (m_pScene != nullptr)
        m_pScene->SetPixelScale((float)scale);
    return previous;
}

bool CSketchView::IsPerspective() const
{
    return m_viewDefinition.GetCamera().GetPerspective();
}

bool CSketchView::CanUseTwoPointPerspective()
{
    // The squared length of this cross product is x * x + y * y of the direction, which is zero
    // when looking straight up or down. EnterTwoPointPerspective drops the z part and would have
    // no direction left.
    const CUnitVector3d direction = m_viewDefinition.GetCamera().GetDirection();
    return CVector3d(direction).Cross(CVector3d(0, 0, 1)).LengthSquared() >
           tavrel::geometry::g_zeroLengthSquared;
}

bool CSketchView::IsTwoPointPerspective()
{
    // A two-point view is a perspective camera in 2D mode that looks level; tilting it ends the
    // state without any flag being changed.
    const CCamera& camera = m_viewDefinition.GetCamera();
    return camera.GetPerspective() && camera.Is2d() &&
           std::fabs(camera.GetDirection().m_z) < g_lengthTolerance;
}

void CSketchView::EnterTwoPointPerspective()
{
    if (!CanUseTwoPointPerspective())
        return;
    BeginCameraChange();
    m_viewDefinition.SetPerspective(true);
    const CCamera& camera = m_viewDefinition.GetCamera();
    const CUnitVector3d direction = camera.GetDirection();
    // The look is levelled by dropping its z part: (0.6, 0, -0.8) then looks along positive x. The
    // test at the top guarantees that something remains.
    const CUnitVector3d level(direction.m_x, direction.m_y, 0);
    m_viewDefinition.SetEyeDirectionUp(camera.GetEye(), CVector3d(level), CVector3d(camera.GetUp()));
    m_viewDefinition.Set2d(true, 1.0, 0, 0);
    // A level look from an orbit above or below the model can turn it out of the picture. The eye
    // and the level direction stay; the picture is shifted in image space, as a two-point view is
    // framed, and widened only when the model cannot fit at its size. A model partly behind the eye
    // cannot be framed from there: the eye then backs away as zoom extents does.
    double x0, y0, x1, y1;
    bool bInFront = true;
    if (ModelExtentsInPicture(*this, m_viewDefinition, x0, y0, x1, y1, bInFront))
    {
        if (!bInFront)
        {
            // The extents are fitted with the 2D mode off, and the mode comes back with neutral
            // scale and shift.
            m_viewDefinition.Set2d(false, 1.0, 0, 0);
            CViewExtentsFinder(this).ZoomExtents(nullptr);
            m_viewDefinition.Set2d(true, 1.0, 0, 0);
        }
        else
        {
            const double margin = CViewExtentsFinder::kFitMargin;
            // Extents running from -1.8 to 1.8 with a margin of 0.9, say, need s = 3.6 / 1.8 = 2.
            // The 1.0 in the list keeps a small model from being enlarged.
            const double s = std::max({1.0, (x1 - x0) / (2.0 * margin), (y1 - y0) / (2.0 * margin)});
            m_viewDefinition.Set2d(true, s, FramingShift(x0, x1, s), FramingShift(y0, y1, s));
        }
    }
    // Stored only after the framing is settled, so the model keeps the shifted camera and not the
    // one before it.
    StoreCameraInModel();
    EndCameraChange(0);
    Invalidate(false);
}

void CSketchView::StoreCameraInModel()
{
    // The model keeps the camera of its last view, which its file stores.
    const CCamera& camera = m_viewDefinition.GetCamera();
    if (m_pModel != nullptr)
        m_pModel->SetCamera(camera);
    PushLocalView(camera.GetEye(), camera.GetDirection());
}

void CSketchView::CopyViewDefinition(const CViewDefinition& other)
{
    // Takes the whole definition, viewport included. Unlike StoreCameraInModel it does not write
    // the camera to the model, so a view can copy another's look without changing what the model
    // keeps.
    m_viewDefinition = other;
    const CCamera& camera = m_viewDefinition.GetCamera();
    PushLocalView(camera.GetEye(), camera.GetDirection());
}

bool CSketchView::IsEyeAboveGround() const
{
    const CCamera& camera = m_viewDefinition.GetCamera();
    // A perspective eye is compared with the ground at z = 0. For a parallel view the eye's
    // position says little, so the direction decides: looking down or level counts as above the
    // ground.
    if (camera.GetPerspective())
        return camera.GetEye().m_z >= g_lengthTolerance;
    return camera.GetDirection().m_z < g_lengthTolerance;
}

void CSketchView::AddGroundShadowExtents(CBoundingBox3d& box, const CVector3d& d)
{
    const double tol = g_lengthTolerance;
    // d points towards the sun. A sun at or below the horizon throws no shadow on the ground, and
    // an empty box has nothing to throw one.
    if (!(d.m_z >= tol) || box.IsEmpty())
        return;
    const CPoint3d low = box.GetMin(), high = box.GetMax();
    // The top corner on the side away from the sun throws the farthest shadow. For a unit box at
    // the origin and d = (0.6, 0, 0.8), that corner has x = 0 and z = 1; its ray reaches the
    // ground after 1.25 units at x = -0.75, and the box grows to there.
    double x = d.m_x > 0 ? low.m_x - tol * std::fabs(low.m_x) : high.m_x + tol * std::fabs(high.m_x);
    double y = d.m_y > 0 ? low.m_y - tol * std::fabs(low.m_y) : high.m_y + tol * std::fabs(high.m_y);
    const CPoint3d corner(x, y, high.m_z);
    const double horizontal = d.m_x * d.m_x + d.m_y * d.m_y;
    // The flattening below applies when the sun's rise is under a tenth of its horizontal part.
    // For a unit direction that low, horizontal is close to 1, so the new ray falls about 0.1 per
    // unit travelled and a corner 3 high lands about 30 away.
    CVector3d direction(-d.m_x, -d.m_y, -d.m_z);
    // A low sun would throw the shadow nearly to infinity: its ray is flattened instead.
    if (horizontal > 0 && d.m_z * d.m_z / horizontal < 0.01)
        direction = CVector3d(-d.m_x, -d.m_y, -0.1 * horizontal);
    if (!direction.Normalize())
        return;
    CPoint3d ground;
    if (CPlane().Intersect(CRay3d(corner, CUnitVector3d(direction)), ground))
        box.Add(ground);
}

void CSketchView::AddShadowExtents(CBoundingBox3d& box)
{
    if (!ShouldDrawShadows())
        return;
    const CShadowInfo* pShadowInfo = GetShadowInfo();
    if (pShadowInfo != nullptr)
        AddGroundShadowExtents(box, CVector3d(pShadowInfo->GetSunDirection()));
}

CBoundingBox3d CSketchView::ModelDepthBox()
{
    CBoundingBox3d box;
    if (m_pModel == nullptr || m_pModel->GetRootComponent() == nullptr)
        return box;
    CComponent* pRoot = m_pModel->GetRootComponent();
    box = pRoot->GetBounds();
    // Models with section planes get extra room in depth, a fifth of the diagonal: Expand is given
    // 2 for a diagonal of 10.
    if (pRoot->ContainsSectionPlanes() && !box.IsEmpty())
        box.Expand(box.GetDiagonal() / 5.0);
    CRenderingOptions* pOptions = GetRenderingOptions();
    // With nothing in the model the axes may still be shown, and their origin keeps the box from
    // being empty.
    if (box.IsEmpty() && pOptions != nullptr && pOptions->GetDisplaySketchAxes() &&
        m_pModel->GetActiveSketchCS())
        box.Add(m_pModel->GetActiveSketchCS()->GetOrigin());
    return box;
}

void CSketchView::SetupProjection()
{
    CBoundingBox3d box = ModelDepthBox();
    // The boxes drawn around the instances being edited must lie within the depth range; each is
    // in its definition's coordinates, measured there and carried out through the placements.
    if (m_pModel != nullptr)
    {
        const CInstancePath& path = m_pModel->GetEditingPath();
        int pushed = 0;
        for (int i = 0; i < path.GetDepth(); ++i)
        {
            CComponentInstance* pInstance = path.GetInstance(i);
            if (pInstance == nullptr)
                continue;
            // Pushed without touching GL, just so that GetTransformation gives the combined
            // placement at this depth. The count leaves out null instances, so exactly as many
            // transforms are popped as were pushed.
            PushTransform(pInstance->GetTransform(), false);
            ++pushed;
            const CBoundingBox3d context = pInstance->GetContextBounds(this);
            if (!context.IsEmpty())
                box += GetTransformation() * context;
        }
        while (pushed-- > 0)
            PopTransform(false);
    }
    AddShadowExtents(box);
    // Tool extents: the active tool's feedback lies within the depth range too.
    if (CTool* pTool = CToolManager::GetActiveTool(GetToolManager()))
    {
        const CBoundingBox3d toolBox = pTool->GetExtents();
        if (!toolBox.IsEmpty())
            box += toolBox;
    }
    // The depth range needs a box with at least one point, so a view with nothing to show takes
    // the origin.
    if (box.IsEmpty())
        box.Add(CPoint3d(0, 0, 0));
    // The near and far planes come from this box and are part of the projection matrix read below,
    // so the range has to be set before it.
    m_viewDefinition.SetDepthRange(box);
    m_viewDefinition.UpdateFrustumPlanes();

    int viewport[4];
    m_viewDefinition.GetViewport(viewport);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // While m_bSurfaceSizeHeld is set, the surface keeps its own size and only GL's viewport
    // follows the view definition.
    if (m_pRenderSurface != nullptr && !m_bSurfaceSizeHeld)
        m_pRenderSurface->SetViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(m_viewDefinition.GetProjectionMatrix().m_m);
    CTransformation view;
    // A negative result means that the camera gave no usable transformation; the identity then
    // takes its place.
    if (m_viewDefinition.GetCamera().GetViewTransformation(&view, true) < 0.0)
        view.SetIdentity();
    double modelView[16];
    view.GetMatrix(modelView);
    // The mode stays GL_MODELVIEW after this, which DrawScreenText and the transforms pushed while
    // drawing rely on.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixd(modelView);
    // Scene road: the Scene draws with the same camera.
    HandSceneMatrices();
}

void CSketchView::UpdateDepthRange()
{
    // Covers the model and its ground shadow only. The edited instances' boxes and the tool's
    // extents are added in SetupProjection, and no GL state changes here.
    CBoundingBox3d box = ModelDepthBox();
    AddShadowExtents(box);
    m_viewDefinition.SetDepthRange(box);
}

// ---- frame set-up

void CSketchView::SetLightIntensities(double modelAmbient, double lightAmbient, double lightDiffuse)
{
    const GLfloat ambient[4] = {static_cast<GLfloat>(lightAmbient), static_cast<GLfloat>(lightAmbient),
                                static_cast<GLfloat>(lightAmbient), 1.0f};
    const GLfloat diffuse[4] = {static_cast<GLfloat>(lightDiffuse), static_cast<GLfloat>(lightDiffuse),
                                static_cast<GLfloat>(lightDiffuse), 1.0f};
    const GLfloat model[4] = {static_cast<GLfloat>(modelAmbient), static_cast<GLfloat>(modelAmbient),
                              static_cast<GLfloat>(modelAmbient), 1.0f};
    // The same value goes to red, green and blue, so the light stays grey and does not tint the
    // materials.
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, model);
}

void CSketchView::SetupLights(bool bUseSun)
{
    CRenderingOptions* pOptions = GetRenderingOptions();
    const CShadowInfo* pShadowInfo = GetShadowInfo();
    // In render mode 1 the light is all ambient and no diffuse, so a face's brightness does not
    // depend on its angle.
    const bool bHiddenLine = pOptions != nullptr && pOptions->GetRenderMode() == 1;
    const float modelAmbient = bHiddenLine ? 0.0f : 0.2f;
    float lightAmbient = bHiddenLine ? 1.0f : 0.2f;
    float lightDiffuse = bHiddenLine ? 0.0f : 0.8f;
    const bool bSunForAll = pShadowInfo != nullptr && pShadowInfo->GetUseSunForAllShading();
    if (!bUseSun && !bSunForAll)
    {
        // A headlight along the viewing axis, set before the camera is applied.
        const GLfloat headlight[4] = {0, 0, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, headlight);
        SetLightIntensities(modelAmbient, lightAmbient, lightDiffuse);
    }
    SetupProjection();
    // glLightfv transforms a light's position by the model-view matrix in force. The sun is given
    // in model coordinates, so it is placed after SetupProjection has loaded the camera. The
    // fourth component of 0 makes it a direction, not a point.
    if ((bUseSun || bSunForAll) && pShadowInfo != nullptr)
    {
        const CUnitVector3d sun = pShadowInfo->GetSunDirection();
        const GLfloat position[4] = {static_cast<GLfloat>(sun.m_x), static_cast<GLfloat>(sun.m_y),
                                     static_cast<GLfloat>(sun.m_z), 0};
        glLightfv(GL_LIGHT0, GL_POSITION, position);
        if (!bHiddenLine)
        {
            // The two settings are percentages: 20 and 80 become 0.2 and 0.8. Render mode 1 keeps
            // its flat light even with the sun.
            lightAmbient = static_cast<float>(pShadowInfo->GetDark()) * 0.01f;
            lightDiffuse = static_cast<float>(pShadowInfo->GetLight()) * 0.01f;
        }
        SetLightIntensities(modelAmbient, lightAmbient, lightDiffuse);
    }
}

void CSketchView::SetupFog(bool bEnable)
{
    if (!bEnable)
    {
        glDisable(GL_FOG);
        return;
    }
    // An open primitive is closed first, because the fog calls below are not allowed between
    // glBegin and glEnd.
    End();
    CRenderingOptions* pOptions = GetRenderingOptions();
    if (pOptions == nullptr)
        return;
    // Linear fog divides by end - start, so equal distances are refused along with negative or
    // reversed ones.
    const double start = pOptions->GetFogStartDist(), end = pOptions->GetFogEndDist();
    // Invalid distances leave fog as it was.
    if (!(start >= 0 && end >= 0 && start < end))
        return;
    const CColor color = pOptions->GetDisplayFogColor();
    const GLfloat rgba[4] = {color.GetRed() / 255.0f, color.GetGreen() / 255.0f, color.GetBlue() / 255.0f,
                             color.GetAlpha() / 255.0f};
    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogfv(GL_FOG_COLOR, rgba);
    glFogf(GL_FOG_START, static_cast<GLfloat>(start));
    glFogf(GL_FOG_END, static_cast<GLfloat>(end));
    const int hint = pOptions->GetFogHint();
    glHint(GL_FOG_HINT, hint == 2 ? GL_NICEST : hint == 1 ? GL_FASTEST : GL_DONT_CARE);
}

void CSketchView::SetupBackground(CRenderingOptions& options)
{
    // The colour starts as unset, which the all-zero test further down looks for. Fog with a
    // colour of its own supplies the background, so that distant geometry fades into it.
    CColor color;
    if (options.GetDisplayFog() && !options.GetFogUseBkColor())
        color = options.GetDisplayFogColor();
    // Overrides the fog colour, so empty pixels read back as black. With alpha 255 this black is
    // not all zero and is not replaced by the background option below.
    if (m_drawMode == kDrawItemBuffer)
        color = CColor(0, 0, 0, 255);
    if (color.GetRGBA() == 0)
        color = options.GetBackgroundColor();
    glClearColor(color.GetRed() / 255.0f, color.GetGreen() / 255.0f, color.GetBlue() / 255.0f,
                 color.GetAlpha() / 255.0f);
}

CColor CSketchView::GetAxisColor(int axis)
{
    CRenderingOptions* pOptions = GetRenderingOptions();
    return pOptions != nullptr ? pOptions->GetAxisColor(axis) : GetForegroundColor();
}

CShadowInfo* CSketchView::GetShadowInfo()
{
    return m_pModel != nullptr ? m_pModel->GetShadowInfo() : nullptr;
}

bool CSketchView::AreShadowsDisplayed(bool bIgnoreLOD)
{
    const CShadowInfo* pShadowInfo = GetShadowInfo();
    CRenderingOptions* pOptions = GetRenderingOptions();
    if (pShadowInfo == nullptr || pOptions == nullptr || !pShadowInfo->AreShadowsDisplayed() ||
        pOptions->GetRenderMode() == 0)
        return false;
    // Either kind of shadow is enough. With bIgnoreLOD the answer depends on the settings alone
    // and not on what the present level of detail draws.
    return bIgnoreLOD || (GetLevelOfDetail() & (LOD_GROUND_SHADOWS | LOD_FACE_SHADOWS)) != 0;
}

bool CSketchView::ShouldDrawShadows()
{
    return AreShadowsDisplayed(false);
}

void CSketchView::SetDrawHidden(bool bShow)
{
    CRenderingOptions* pOptions = GetRenderingOptions();
    if (pOptions != nullptr)
        pOptions->SetDrawHidden(bShow);
    if (m_pModel != nullptr)
    {
        // Showing or hiding entities changes what a section plane cuts through, so its stored
        // slice is no longer right.
        for (CSectionPlane* pPlane : m_pModel->GetActiveSectionPlanes())
            if (pPlane != nullptr)
                pPlane->InvalidateSlice();
        // Once hidden entities are no longer drawn they must not stay selected, or commands would
        // act on something the user cannot see.
        if (!bShow)
        {
            CSelectionSet& selection = m_pModel->GetSelectionSet();
            // Collected first and removed in a second loop, because removing entries while walking
            // the selection would disturb the walk.
            std::vector<CEntity*> hidden;
            for (CEntity* pEntity : selection)
                if (auto* pElement = dynamic_cast<CDrawingElement*>(pEntity);
                    pElement != nullptr && pElement->IsHiddenFlag())
                    hidden.push_back(pEntity);
            for (CEntity* pEntity : hidden)
                selection.Remove(pEntity, true);
        }
    }
    Invalidate(false);
}

void CSketchView::SetDrawSilhouettes(bool bDraw)
{
    CRenderingOptions* pOptions = GetRenderingOptions();
    if (pOptions == nullptr)
        return;
    // An unchanged setting needs no redraw, unless a display list is being compiled.
    if (bDraw == pOptions->GetDrawSilhouettes() && m_currentDisplayList == 0)
        return;
    pOptions->SetDrawSilhouettes(bDraw);
    Invalidate(false);
}

// ---- what other parts of the view bring: the frame, stroke edges and the item buffer, the
// component-edit context, pick volumes, navigation commands and image rendering. Until they join,
// these answer as a view without them would: nothing drawn, nothing faded, nothing held.

void CSketchView::GetStoredViewportSize(int& width, int& height)
{
    // Elements 2 and 3 are the width and height; 0 and 1 are the origin. The answer needs no GL
    // context, unlike that of GetViewportSize.
    int viewport[4];
    m_viewDefinition.GetViewport(viewport);
    width = viewport[2];
    height = viewport[3];
}
