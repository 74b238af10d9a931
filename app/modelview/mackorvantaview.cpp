/*
 * Connects a window's GL view to the sketch view's drawing and to the tool manager. Mouse handlers
 * settle autopan, the tooltip or the typed text where the event calls for it, then pass the event
 * on. Keys are offered to the tool manager first and then to the typed-text editor, whose text
 * Return hands back to the tool manager. Finished frames reach the window through SwapBuffers, and
 * BeginFeedbackOverFrame and EndFeedbackOverFrame bracket tool feedback around one shared copy of
 * the frame. AttachModel makes the inference helpers and ReleaseInputHelpers undoes that, so the
 * two must stay in step.
 */
#include "app/modelview/mackorvantaview.h"

#include <GL/gl.h>

#include <cstdlib>
#include <vector>

#include "app/modelview/korvantaglview.h"
#include "app/modelview/macfeedbackmanager.h"
#include "appkit/tooltip.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/gl/glcontext.h"
#include "platform/views/screen.h"
#include "platform/views/window.h"
#include "tools/camera/cameratools.h"
#include "tools/camera/camerawalktool.h"
#include "tools/inference/inputpointfinder.h"
#include "view/commands/shortcutmanager.h"
#include "view/document/shellservices.h"
#include "view/inferenceiconmanager.h"
#include "view/toolmanager.h"

namespace
{

// Typed text survives pointer moves within this many pixels of the last handled move on both axes.
constexpr int kTypedTextSlack = 50;
// Keys above this are Delete and the function keys.
constexpr UINT kLastTypedKey = 126;
constexpr UINT kReturnKey = 13;
constexpr UINT kEscapeKey = 27;
// The measurements box.
constexpr int kValuePane = 2;

void EnableKeyShortcuts(bool bEnable)
{
    // There may be no current shortcut manager; the request is then dropped.
    if (CBaseShortcutManager* pShortcuts = GetCurrentShortcutManager())
        pShortcuts->EnableKeyShortcuts(bEnable);
}

} // namespace

// The GL view is borrowed and never deleted here. The helpers stay null until AttachModel and the
// tool manager until SetToolManager, so handlers that use the manager test it first.
CMacKorvantaView::CMacKorvantaView(KorvantaGLView* pGLView)
    : m_pGLView(pGLView), m_pInputPointFinder(nullptr), m_pInferenceIconManager(nullptr),
      m_bToolTipShown(false), m_pFeedbackManager(nullptr), m_lastMouseX(0), m_lastMouseY(0),
      m_bTransparentBackground(false), m_bPrinting(false), m_pToolManager(nullptr), m_bOwnsToolManager(false)
{
}

// ReleaseInputHelpers reaches the undo manager through m_pModel, so a model still set on the view
// must be alive here. The finder and icons go last and still exist while an owned tool manager is
// being destroyed.
CMacKorvantaView::~CMacKorvantaView()
{
    delete m_pFeedbackManager;
    m_pFeedbackManager = nullptr;
    if (m_bOwnsToolManager)
        delete m_pToolManager;
    m_pToolManager = nullptr;
    ReleaseInputHelpers();
}

// ---- the view's services through the GL view

bool CMacKorvantaView::IsAccelerated()
{
    return m_pGLView != nullptr && m_pGLView->isAccelerated();
}

// Falls back to the main screen while the GL view is missing or not yet in a window, and to a
// scale of 1 without any screen. A scale factor of 2 gives 72 * 2 = 144 for both axes.
void CMacKorvantaView::GetScreenResolution(int& x, int& y)
{
    const platform::Screen* pScreen = nullptr;
    if (m_pGLView != nullptr && m_pGLView->window() != nullptr)
        pScreen = m_pGLView->window()->screen();
    if (pScreen == nullptr)
        pScreen = platform::Screen::mainScreen();
    // Points are 1/72 inch; a backing scale factor puts more pixels in each.
    const double dpi = 72.0 * (pScreen != nullptr ? pScreen->backingScaleFactor() : 1.0);
    x = static_cast<int>(dpi);
    y = static_cast<int>(dpi);
}

// The argument is ignored: even a request for an immediate redraw only marks the view as needing
// display.
void CMacKorvantaView::Invalidate(bool)
{
    if (m_pGLView != nullptr)
        m_pGLView->setNeedsDisplay(true);
}

// Kinds 0 and 1 appear after 0.005 s, higher kinds after 0.25 s. The tip is placed at the GL
// view's last screen point.
void CMacKorvantaView::ShowToolTip(const CString& text, int kind)
{
    if (m_pGLView == nullptr)
        return;
    // Hints follow the pointer at once; the longer kinds wait for it to rest.
    const double delay = kind <= 1 ? 0.005 : 0.25;
    appkit::ToolTipController::showToolTip(platform::String(static_cast<LPCTSTR>(text)),
                                           m_pGLView->lastScreenPoint(), delay, kind == 0);
    m_bToolTipShown = true;
}

void CMacKorvantaView::ShowToolTipAt(const POINT&, const CString& text, int kind)
{
    ShowToolTip(text, kind);
}

void CMacKorvantaView::HideToolTip(int)
{
    // Many input handlers call this, so the flag keeps the shared controller out of it unless this
    // view has asked for a tip since the last hide.
    if (!m_bToolTipShown)
        return;
    appkit::ToolTipController::hideToolTip();
    m_bToolTipShown = false;
}

void CMacKorvantaView::SwapBuffers()
{
    if (m_pGLView == nullptr)
        return;
    // Without a render surface the frame is already in the GL view's own buffers, and an ordinary
    // swap shows it.
    if (GetRenderSurface() == nullptr)
    {
        m_pGLView->swapBuffer();
        return;
    }
    // The engine draws the frame into a drawable of its own context: the window shows it from there,
    // or a copy drawn into the view's own drawable where the window cannot take it straight.
    const RECT client = GetClientRect();
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0)
        return;
    platform::OpenGLContext* pContext = m_pGLView->openGLContext();
    // Presenting the drawable directly avoids a read-back; the copy below is made only when that
    // is refused or there is no context.
    if (pContext != nullptr && pContext->presentCurrentDrawable(width, height))
        return;
    // Four bytes a pixel, so 800 by 600 takes 1,920,000 bytes. Widening before the multiplication
    // keeps large sizes from overflowing int. The buffer is a member, so its storage is reused
    // from frame to frame.
    m_presented.resize(static_cast<std::size_t>(width) * height * 4);
    if (platform::gl::readDrawablePixels(0, 0, width, height, m_presented.data()))
        m_pGLView->presentFrame(m_presented.data(), width, height);
}

// Copies the finished frame before a tool draws over it, so that EndFeedbackOverFrame can take the
// feedback out again. An empty m_underFeedback means no copy was made and tells
// EndFeedbackOverFrame to do nothing, which is why it is cleared before the early returns and
// after a failed read.
void CMacKorvantaView::BeginFeedbackOverFrame()
{
    m_underFeedback.clear();
    if (m_pGLView == nullptr)
        return;
    // Drawn by the view itself into a window's front buffer, the feedback shows at its flush.
    platform::OpenGLContext* pContext = m_pGLView->openGLContext();
    platform::gl::Drawable* pDrawable = pContext != nullptr ? pContext->drawable() : nullptr;
    if (GetRenderSurface() == nullptr && pDrawable != nullptr && pDrawable->hasFrontBuffer())
        return;
    const RECT client = GetClientRect();
    const int width = client.right, height = client.bottom;
    if (width <= 0 || height <= 0)
        return;
    m_underFeedback.resize(static_cast<std::size_t>(width) * height * 4);
    if (!platform::gl::readDrawablePixels(0, 0, width, height, m_underFeedback.data()))
        m_underFeedback.clear();
}

// Shows the frame with its feedback, then writes the saved pixels back so the drawable holds the
// plain frame again. The swap must come first, or the window would get the frame without the
// feedback.
void CMacKorvantaView::EndFeedbackOverFrame()
{
    if (m_underFeedback.empty())
        return;
    SwapBuffers();
    const RECT client = GetClientRect();
    const int width = client.right, height = client.bottom;
    // The copy fits only the size it was read at. If the view was resized in between, it is
    // dropped, since writing it would read past its end or skew the rows.
    if (width > 0 && height > 0 && m_underFeedback.size() == static_cast<std::size_t>(width) * height * 4)
        platform::gl::writeDrawablePixels(0, 0, width, height, m_underFeedback.data());
    m_underFeedback.clear();
}

void CMacKorvantaView::ScheduleNextFrame()
{
    if (m_pGLView != nullptr)
        m_pGLView->scheduleNextFrame(GetFrameDelay());
}

void CMacKorvantaView::CancelNextFrame()
{
    if (m_pGLView != nullptr)
        m_pGLView->cancelNextFrame();
}

void CMacKorvantaView::SetupBackground(CRenderingOptions& options)
{
    // Alpha is cleared to 0 too, so pixels that nothing is drawn on stay fully transparent.
    if (m_bTransparentBackground)
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    else
        CSketchView::SetupBackground(options);
}

// ---- construction and attachment

void CMacKorvantaView::AttachModel(CKorvantaModel* pModel)
{
    // A second attachment must not leave the first finder listening to the old model's undo manager.
    ReleaseInputHelpers();
    SetModel(pModel);
    if (pModel != nullptr)
        AnimateToCamera(pModel->GetCamera(), 0.0);
    // Both helpers are made even for a null model; only the listener registration needs an undo
    // manager.
    m_pInputPointFinder = new CInputPointFinder(this);
    m_pInferenceIconManager = new InferenceIconManager();
    if (pModel != nullptr && pModel->GetUndoManager() != nullptr)
        pModel->GetUndoManager()->AddListener(m_pInputPointFinder);
}

// Passing the manager already held only changes who owns it: the comparison keeps it from being
// deleted and then stored again.
void CMacKorvantaView::SetToolManager(CToolManager* pToolManager, bool bOwns)
{
    if (m_pToolManager != nullptr && m_bOwnsToolManager && m_pToolManager != pToolManager)
        delete m_pToolManager;
    m_pToolManager = pToolManager;
    m_bOwnsToolManager = bOwns;
}

void CMacKorvantaView::ReleaseInputHelpers()
{
    if (m_pInputPointFinder != nullptr)
    {
        // The finder must leave the undo manager's listeners before it is deleted, or the undo
        // manager would keep a dangling pointer. This uses the current m_pModel, so it has to run
        // before SetModel replaces the model.
        if (m_pModel != nullptr && m_pModel->GetUndoManager() != nullptr)
            m_pModel->GetUndoManager()->RemoveListener(m_pInputPointFinder);
        delete m_pInputPointFinder;
        m_pInputPointFinder = nullptr;
    }
    if (m_pInferenceIconManager != nullptr)
    {
        m_pInferenceIconManager->ReleaseTextures();
        delete m_pInferenceIconManager;
        m_pInferenceIconManager = nullptr;
    }
}

// The finder goes along with the icon textures; both getters return null afterwards until
// AttachModel makes new helpers.
void CMacKorvantaView::ReleaseGLObjects()
{
    MakeCurrent();
    ReleaseInputHelpers();
}

// ---- drawing

void CMacKorvantaView::Paint()
{
    // The feedback manager's Reset sets GL read and draw buffers, so the view's context must be
    // current before it.
    MakeCurrent();
    GetFeedbackManager()->Reset();
    Refresh(0, true);
}

// ---- platform services

void CMacKorvantaView::SetCursor(platform::Cursor* cursor)
{
    if (m_pGLView != nullptr)
        m_pGLView->setCursor(cursor);
}

platform::Point CMacKorvantaView::ScreenPoint(int x, int y)
{
    if (m_pGLView == nullptr)
        return {0.0, 0.0};
    return m_pGLView->screenPointWithXY(x, y);
}

// Bounds of 800 by 600 points on a backing with scale 2 give right = 1600 and bottom = 1200.
// Without a GL view all four are 0, which the frame-copying methods treat as nothing to do.
RECT CMacKorvantaView::GetClientRect()
{
    RECT rect = {0, 0, 0, 0};
    if (m_pGLView != nullptr)
    {
        const platform::Rect bounds = m_pGLView->convertRectToBacking(m_pGLView->bounds());
        rect.left = static_cast<LONG>(bounds.x);
        rect.top = static_cast<LONG>(bounds.y);
        rect.right = static_cast<LONG>(bounds.width);
        rect.bottom = static_cast<LONG>(bounds.height);
    }
    return rect;
}

// ---- input

void CMacKorvantaView::OnLButtonDown(int x, int y, UINT flags)
{
    StopAutopan();
    HideToolTip(0);
    if (m_pToolManager != nullptr)
        m_pToolManager->OnLButtonDown(flags, x, y, this);
}

void CMacKorvantaView::OnLButtonUp(int x, int y, UINT flags)
{
    StopAutopan();
    if (m_pToolManager != nullptr)
        m_pToolManager->OnLButtonUp(flags, x, y, this);
}

void CMacKorvantaView::OnLButtonDblClk(int x, int y, UINT flags)
{
    StopAutopan();
    HideToolTip(0);
    if (m_pToolManager != nullptr)
        m_pToolManager->OnLButtonDblClk(flags, x, y, this);
}

// A drag reaches tools as an ordinary move with the held-button bit added to the flags. Autopan is
// updated here, whereas a move without a button stops it.
void CMacKorvantaView::OnLButtonDrag(int x, int y, UINT flags)
{
    UpdateAutopan(x, y);
    if (m_pToolManager != nullptr)
        m_pToolManager->OnMouseMove(flags | kLeftButtonHeldMask, x, y, this);
}

void CMacKorvantaView::OnRButtonDown(int x, int y, UINT flags)
{
    StopAutopan();
    HideToolTip(0);
    if (m_pToolManager != nullptr)
        m_pToolManager->OnRButtonDown(flags, x, y, this);
}

void CMacKorvantaView::OnRButtonUp(int x, int y, UINT flags)
{
    StopAutopan();
    HideToolTip(0);
    if (m_pToolManager != nullptr)
        m_pToolManager->OnRButtonUp(flags, x, y, this);
}

void CMacKorvantaView::OnRButtonDblClk(int x, int y, UINT flags)
{
    StopAutopan();
    HideToolTip(0);
    if (m_pToolManager != nullptr)
        m_pToolManager->OnRButtonDblClk(flags, x, y, this);
}

void CMacKorvantaView::OnRButtonDrag(int x, int y, UINT flags)
{
    if (m_pToolManager != nullptr)
        m_pToolManager->OnMouseMove(flags | kRightButtonHeldMask, x, y, this);
}

void CMacKorvantaView::OnMButtonDown(int x, int y, UINT flags)
{
    StopAutopan();
    HideToolTip(0);
    if (m_pToolManager == nullptr)
        return;
    CTool* pActive = m_pToolManager->GetActiveTool();
    // A tool that does not use the middle button gets an orbit tool pushed over it for the length
    // of the press. The press is sent on only after the push, so the orbit tool receives it. With
    // no active tool the cast yields null and bOverWalk is false.
    if (pActive == nullptr || !pActive->HandlesMiddleButton())
    {
        const bool bOverWalk = dynamic_cast<CCameraWalkTool*>(pActive) != nullptr;
        m_pToolManager->PushTool(new CCameraOrbitTool(bOverWalk), kMiddleButtonOrbitId, false);
    }
    m_pToolManager->OnMButtonDown(flags, x, y, this);
}

void CMacKorvantaView::OnMButtonUp(int x, int y, UINT flags)
{
    StopAutopan();
    HideToolTip(0);
    if (m_pToolManager == nullptr)
        return;
    // The release is delivered before the pop, so the temporary orbit tool can finish its drag.
    // The active tool is read afterwards because handling the release may have changed it.
    m_pToolManager->OnMButtonUp(flags, x, y, this);
    CTool* pActive = m_pToolManager->GetActiveTool();
    if (pActive != nullptr && pActive->HandlesMiddleButton())
        return;
    // Checking the id keeps a tool from being popped that OnMButtonDown did not push.
    if (m_pToolManager->IsActiveTool(kMiddleButtonOrbitId))
    {
        m_pToolManager->PopTool();
        UpdateToolCursor();
    }
}

// Handled by the view itself: the clicked point is centered and the tool manager is not told.
void CMacKorvantaView::OnMButtonDblClk(int x, int y, UINT)
{
    StopAutopan();
    HideToolTip(0);
    CenterViewAtPoint(POINT{x, y});
}

void CMacKorvantaView::OnMButtonDrag(int x, int y, UINT flags)
{
    if (m_pToolManager != nullptr)
        m_pToolManager->OnMouseMove(flags | kMiddleButtonHeldMask, x, y, this);
}

void CMacKorvantaView::OnMouseMove(int x, int y, UINT flags)
{
    StopAutopan();
    if (IsVCBEditable() && !IsTypedTextEmpty())
    {
        // The distance is taken from the last handled move, since ignored moves do not update it.
        // From x = 100, moving to 150 keeps the typed text and is not passed on; at 151 the text
        // is cleared and the move goes through.
        if (std::abs(x - m_lastMouseX) <= kTypedTextSlack && std::abs(y - m_lastMouseY) <= kTypedTextSlack)
            return;
        m_editString.Clear();
    }
    m_lastMouseX = x;
    m_lastMouseY = y;
    if (m_pToolManager == nullptr)
        return;
    UpdateToolCursor();
    CKorvantaModel* pPrevious = CKorvantaModel::GetActiveModel();
    // The pointer can be over a window whose model is not the active one. The tool then works with
    // this view's model during the call, and the previous one is put back afterwards.
    const bool bSwitch = m_pModel != nullptr && pPrevious != m_pModel;
    if (bSwitch)
        CKorvantaModel::SetActiveModel(m_pModel);
    m_pToolManager->OnMouseMove(flags, x, y, this);
    if (bSwitch)
        CKorvantaModel::SetActiveModel(pPrevious);
}

void CMacKorvantaView::OnScrollWheel(int x, int y, UINT, double delta)
{
    HideToolTip(0);
    OnMouseWheel(delta, POINT{x, y});
}

void CMacKorvantaView::OnMouseEnter()
{
    // Set before the tool manager is told, so a tool that asks during the call sees the new state.
    SetMouseInView(true);
    if (m_pToolManager != nullptr)
        m_pToolManager->OnMouseEnter(this);
}

void CMacKorvantaView::OnMouseLeave()
{
    HideToolTip(0);
    SetMouseInView(false);
    if (m_pToolManager != nullptr)
        m_pToolManager->OnMouseLeave(this);
}

// A key the tool manager takes goes no further. Otherwise the editor sees it first: key 127 can
// only edit the text and refresh the box, while 97 continues to OnTypedKey.
void CMacKorvantaView::OnKeyDown(UINT key, UINT repeatCount, UINT flags)
{
    if (m_pToolManager != nullptr && m_pToolManager->OnKeyDown(key, repeatCount, flags, this))
        return;
    const bool bRemoved =
        m_editString.HandleEditKey(key, static_cast<int>(repeatCount), static_cast<int>(flags));
    if (key > kLastTypedKey)
    {
        if (bRemoved)
            SetStatusPaneText(kValuePane, m_editString.GetText(), true, nullptr);
        return;
    }
    OnTypedKey(key, repeatCount, flags);
}

void CMacKorvantaView::OnTypedKey(UINT key, UINT repeatCount, UINT flags)
{
    if (key == kReturnKey)
    {
        if (m_pToolManager != nullptr)
        {
            // Typed text is a value for the tool; with none, Return is passed on as a plain key.
            // The text is cleared only after the tool manager has had it.
            if (IsVCBEditable() && !IsTypedTextEmpty())
                m_pToolManager->OnUserText(m_editString.GetText(), this);
            else
                m_pToolManager->OnReturnKey(this);
        }
        m_editString.Clear();
        EnableKeyShortcuts(true);
    }
    else if (key == kEscapeKey)
    {
        // Escape stops a slideshow or a scene's transition first, as it stops what a tool is doing.
        if (GetCurrentAnimationObject() != nullptr)
            StopSlideshow();
        else if (m_pToolManager != nullptr)
            m_pToolManager->CancelActiveTool(0, this);
        m_editString.Clear();
        EnableKeyShortcuts(true);
    }
    else if (IsVCBEditable())
    {
        m_editString.InsertChar(static_cast<TCHAR>(key), static_cast<int>(repeatCount),
                                static_cast<int>(flags));
        SetStatusPaneFromTextInput(kValuePane, m_editString.GetText(), true, this);
        // Shortcuts are switched off while a value is being typed, so that further characters
        // reach the box instead of running commands; Return and Escape switch them on again.
        EnableKeyShortcuts(false);
    }
}

void CMacKorvantaView::OnKeyUp(UINT key, UINT repeatCount, UINT flags)
{
    if (m_pToolManager != nullptr)
        m_pToolManager->OnKeyUp(key, repeatCount, flags, this);
}

// The value comes from the caller, not from m_editString, so anything half typed in the view is
// discarded once the tool manager has had it.
void CMacKorvantaView::OnUserText(const CString& text)
{
    if (m_pToolManager == nullptr)
        return;
    m_pToolManager->OnUserText(text, this);
    m_editString.Clear();
}

void CMacKorvantaView::UpdateToolCursor()
{
    if (m_pToolManager != nullptr && m_pToolManager->UpdateCursor())
        return;
    if (m_pGLView != nullptr)
        m_pGLView->setCursor(nullptr);
}
