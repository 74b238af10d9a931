/*
 * Hosts a CMacKorvantaView in a window's OpenGL view: it picks the pixel format, turns window
 * events into the model view's button, move and wheel calls, and shows finished frames. Positions
 * and sizes pass from points to backing pixels here, and y is flipped to count from the top. The
 * mouse handlers share m_mouseButtonState and m_mButtonDown, so a press affects how the drags and
 * the release after it are sent. prepareOpenGL, isAccelerated and presentFrame switch contexts for
 * a while and put the earlier binding back.
 */
#include "app/modelview/korvantaglview.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/modelview/baseglcontextmac.h"
#include "app/modelview/glcardssystem.h"
#include "app/modelview/mackorvantaview.h"
#include "foundation/cexception.h"
#include "foundation/diagnostics.h"
#include "foundation/profile.h"
#include "foundation/supportfolders.h"
#include "model/draw/offscreenglcontext.h"
#include "model/root/korvantamodel.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/views/cursor.h"
#include "platform/views/window.h"
#include "render/renderengine.h"
#include "view/document/preferences.h"

namespace
{

constexpr const char* kGLViewSource = "macapp/korvantaglview";

unsigned ButtonOrModifierFlags(const platform::Event& event, unsigned buttons)
{
    return event.modifierFlags() | buttons;
}

using ButtonCall = void (CMacKorvantaView::*)(int, int, UINT);

// A button's held bit and the model view's calls for it, in the order of the view's ButtonAction.
struct ButtonCalls
{
    unsigned heldMask;
    // Indexed by the numeric value of ButtonAction, as the table below is by MouseButton. A
    // reordered enum would still compile and send the wrong calls.
    ButtonCall byAction[3];
};

// In the order of the view's MouseButton: left, right, middle.
const ButtonCalls kButtonCalls[] = {
    {kLeftButtonHeldMask,
     {&CMacKorvantaView::OnLButtonDown, &CMacKorvantaView::OnLButtonUp, &CMacKorvantaView::OnLButtonDrag}},
    {kRightButtonHeldMask,
     {&CMacKorvantaView::OnRButtonDown, &CMacKorvantaView::OnRButtonUp, &CMacKorvantaView::OnRButtonDrag}},
    {kMiddleButtonHeldMask,
     {&CMacKorvantaView::OnMButtonDown, &CMacKorvantaView::OnMButtonUp, &CMacKorvantaView::OnMButtonDrag}},
};

// Goes up in the window constructor and does not come down again when a view is destroyed;
// off-screen views are left out.
int& WindowViewsMade()
{
    static int s_made = 0;
    return s_made;
}

} // namespace

// ---- creation

std::unique_ptr<platform::OpenGLPixelFormat> KorvantaGLView::makePixelFormat()
{
    // This runs as an argument of the base constructor, before the view's own members exist, so it
    // must not touch them.
    GetSystemVersionBCD();
    const bool bSoftware = platform::UserDefaults::standard().boolForKey("OpenGLGeneric");
    std::uint32_t attributes[kNumAttributes] = {};
    selectFormatAttributes(attributes, 1, bSoftware);
    std::string why;
    std::unique_ptr<platform::OpenGLPixelFormat> format =
        platform::OpenGLPixelFormat::withAttributes(attributes, &why);
    if (!format)
        AfxAssertFailedLine(kGLViewSource, __LINE__, "pixFmt != nil");
    return format;
}

// The order of the steps matters. The context is made current first, because the card scan needs
// the vendor and version of a live context. The model view has its context handle before it gets a
// render surface, and setFrameSize comes last because it sizes the model view made above.
KorvantaGLView::KorvantaGLView(platform::Rect frame) : platform::OpenGLView(frame, makePixelFormat())
{
    ++WindowViewsMade();
    blockDrawing = false;
    makeCurrentContext();
    scanGraphicsCards();

    m_pKorvantaView = std::make_unique<CMacKorvantaView>(this);
    m_pKorvantaView->SetGLContext(CreateViewGLContext(this));

    auto surface = std::make_unique<korvanta::graphics::RenderSurface>();
    korvanta::graphics::RenderSurface::Description description;
    // A view made before its frame is known still gets a drawable; setFrameSize sizes it.
    description.width = std::max(static_cast<int>(frame.width), 1);
    description.height = std::max(static_cast<int>(frame.height), 1);
    description.view = this;
    // The surface is handed over only once it is realized. Otherwise the unique_ptr deletes it and
    // the view goes on without one.
    if (surface->Create(description))
        m_pKorvantaView->SetRenderSurface(surface.release());
    else
        platform::logLine("Render surface failed to realize ...\n");

    m_tag = 0;
    // -1 means not asked yet; isAccelerated finds the answer out and keeps it as 0 or 1.
    m_isAccelerated = -1;
    setFrameSize(frame.size());
}

// An off-screen view is not counted, scans no cards and is given no render surface.
// makeCurrentContext answers false for it, and the preset 0 lets isAccelerated answer without a
// context.
KorvantaGLView::KorvantaGLView(platform::Rect frame, OffScreen)
    : platform::OpenGLView(frame, makePixelFormat()), m_bOffScreen(true)
{
    m_pKorvantaView = std::make_unique<CMacKorvantaView>(this);
    m_pKorvantaView->SetGLContext(CreateViewGLContext(this));
    m_isAccelerated = 0;
    setFrameSize(frame.size());
}

int KorvantaGLView::windowViewsMade()
{
    return WindowViewsMade();
}

KorvantaGLView::~KorvantaGLView()
{
    // The timer goes first, as its callback holds a bare this. The animation and the surface are
    // then taken from the model view while it still exists.
    cancelNextFrame();
    if (m_pKorvantaView != nullptr)
    {
        m_pKorvantaView->SetAnimation(nullptr);
        m_pKorvantaView->SetRenderSurface(nullptr);
        m_pKorvantaView.reset();
    }
}

// Turns fast feedback off for a listed card. A match also writes the profile flag, which ends
// later scans, so the preference is not cleared a second time; without a match the next window
// view reads the file again. This view's pixel format is already chosen by now, so the change
// first counts for the next format made.
void KorvantaGLView::scanGraphicsCards()
{
    if (GetProfileBool(u"GLCARDS", u"GLCARDS", FALSE) != FALSE)
        return;
    GLCardsSystem system;
    // The version is 0 here, so entries whose first field is YES do not match.
    system.systemVersionBCD = GetSystemVersionBCD();
    system.vendor = GLCardsUpper(CurrentGLVendor());
    system.version = CurrentGLVersion();
    const CString path = FindSupportFolder(u"glcards.dat", u"Support\\");
    if (path.IsEmpty())
        return;
    std::FILE* file = std::fopen(platform::String(static_cast<LPCTSTR>(path)).utf8().c_str(), "r");
    if (file == nullptr)
        return;
    // The callback runs once for each matching line; running it again just writes the same values.
    ScanGLCards(file, system,
                []
                {
                    Preferences::SetUseFastFeedback7(0);
                    WriteProfileBool(u"GLCARDS", u"GLCARDS", TRUE);
                });
    // The scan reads the file but leaves closing it to this caller.
    std::fclose(file);
}

// Fills a zero-ended attribute list and answers how many words it takes, the terminator included.
// Choice 1 follows the preferences, choice 2 asks for nothing, and other choices ask for an
// auxiliary buffer. With fast feedback, multisampling and software rendering all off, choice 1
// takes 2 words for depth, 1 for the double buffer, 2 for the stencil and 1 for the end: 6.
int KorvantaGLView::selectFormatAttributes(std::uint32_t* attributes, int choice, bool bSoftwareRender)
{
    int attr = 0;
    // Writes stop at the list's end; the count goes on, so an overflow is still reported.
    auto put = [&](std::uint32_t word)
    {
        if (attr < kNumAttributes)
            attributes[attr] = word;
        ++attr;
    };
    auto software = [&](std::uint32_t rendererID)
    {
        if (!bSoftwareRender)
            return;
        // Mesa draws every window of a machine without a GPU: a note for the diagnostics log only.
        if (DiagnosticsEnabled())
            platform::logLine("Using Software OpenGL rendering\n");
        put(platform::kOpenGLPFARendererID);
        put(rendererID);
    };
    if (choice == 1)
    {
        put(platform::kOpenGLPFADepthSize);
        put(32);
        put(platform::kOpenGLPFADoubleBuffer);
        if (Preferences::GetUseFastFeedback7() != 0)
            put(platform::kOpenGLPFABackingStore);
        const int samples = Preferences::GetAAMethod();
        // Only 2 or 4 samples are asked for; with another setting the multisampling words are left
        // out.
        if (samples == 2 || samples == 4)
        {
            put(platform::kOpenGLPFASampleBuffers);
            put(1);
            put(platform::kOpenGLPFASamples);
            put(static_cast<std::uint32_t>(samples));
        }
        put(platform::kOpenGLPFAStencilSize);
        put(8);
        software(kGenericFloatRendererID);
    }
    else if (choice != 2)
    {
        put(platform::kOpenGLPFADepthSize);
        put(32);
        put(platform::kOpenGLPFADoubleBuffer);
        put(platform::kOpenGLPFAStencilSize);
        put(8);
        put(platform::kOpenGLPFAAuxBuffers);
        put(1);
        software(kGenericRendererID);
    }
    put(0);
    // An equal count still fits: the terminator then sits in the last word.
    if (attr > kNumAttributes)
    {
        // The list always ends with its terminator.
        attributes[kNumAttributes - 1] = 0;
        AfxAssertFailedLine(kGLViewSource, __LINE__, "attr < NUM_ATTRS");
    }
    return attr;
}

unsigned KorvantaGLView::GetSystemVersionBCD()
{
    // No Gestalt selectors answer on this system, so nothing is cached and the answer is 0.
    return 0;
}

// ---- the OpenGL view

void KorvantaGLView::prepareOpenGL()
{
    if (m_pKorvantaView == nullptr)
    {
        AfxAssertFailedLine(kGLViewSource, __LINE__, "m_pKorvantaView");
        return;
    }
    // The model view draws in its render surface's context when it has one: its state and font go there.
    const platform::gl::Binding previous = platform::gl::currentBinding();
    m_pKorvantaView->MakeCurrent();
    m_pKorvantaView->InitializeGLState();
    m_pKorvantaView->CreateFont();
    if (CKorvantaModel* pModel = m_pKorvantaView->GetModel())
        pModel->EnsureTextStyleFont();
    // The model view's calls above may have switched the context, so the caller's own is put back.
    platform::gl::restoreBinding(previous);
}

void KorvantaGLView::awakeFromNib()
{
    if (platform::Window* pWindow = window())
        pWindow->setAcceptsMouseMovedEvents(true);
}

void KorvantaGLView::viewWillMoveToWindow(platform::Window* pWindow)
{
    // The rectangle was installed for the window being left, so it goes before the move;
    // viewDidMoveToWindow installs a new one.
    if (m_tag != 0)
    {
        removeTrackingRect(m_tag);
        m_tag = 0;
    }
    platform::OpenGLView::viewWillMoveToWindow(pWindow);
}

void KorvantaGLView::viewDidMoveToWindow()
{
    if (window() != nullptr)
        installTrackingRect();
    platform::OpenGLView::viewDidMoveToWindow();
    // The window's screen may have more pixels to the point than none.
    if (window() != nullptr)
        sizeModelView();
}

// Overwrites m_tag, so a caller has to remove the old rectangle first or its tag is lost.
void KorvantaGLView::installTrackingRect()
{
    const platform::Rect rect = convertRectFromView(frame(), nullptr);
    m_tag = addTrackingRect(rect, this, nullptr, false);
}

void KorvantaGLView::setFrameSize(platform::Size size)
{
    platform::OpenGLView::setFrameSize(size);
    sizeModelView();
    // The old rectangle was made from the old frame, so it is replaced.
    if (m_tag != 0)
        removeTrackingRect(m_tag);
    installTrackingRect();
}

void KorvantaGLView::reshape()
{
    // A new size comes through setFrameSize; news here is a backing of another density.
    if (m_pKorvantaView != nullptr && m_pKorvantaView->GetPixelScale() != backingScaleFactor())
        sizeModelView();
}

void KorvantaGLView::sizeModelView()
{
    if (m_pKorvantaView == nullptr)
        return;
    // The model view draws, reads and picks in the backing's pixels; its pixel scale keeps what is
    // measured in points (text, markers, pick apertures) as large on the screen at any density.
    const double scale = backingScaleFactor();
    if (m_pKorvantaView->GetPixelScale() != scale)
        m_pKorvantaView->SetPixelScale(scale);
    // Lines too are as heavy in points; pictures made from the view are drawn by views of their own,
    // which keep the plain screen's weights.
    m_pKorvantaView->SetPixelDensity(scale);
    const platform::Size pixels = convertSizeToBacking(bounds().size());
    // Scale and density are set before the size, so the resize already works with the new ones. A
    // view of 400 by 300 points at a density of 2 arrives here as 800 by 600.
    m_pKorvantaView->OnSize(static_cast<int>(pixels.width), static_cast<int>(pixels.height));
}

// Without a model view the answer is true.
bool KorvantaGLView::isOpaque() const
{
    return !(m_pKorvantaView != nullptr && m_pKorvantaView->IsTransparentBackground());
}

void KorvantaGLView::drawRect(platform::Rect)
{
    // The flag drops a single draw: the skipped call clears it, and the next one paints.
    if (blockDrawing)
    {
        blockDrawing = false;
        return;
    }
    if (m_pKorvantaView != nullptr)
        m_pKorvantaView->Paint();
}

CKorvantaModel* KorvantaGLView::model() const
{
    return m_pKorvantaView != nullptr ? m_pKorvantaView->GetModel() : nullptr;
}

void KorvantaGLView::setModel(CKorvantaModel* pModel)
{
    if (m_pKorvantaView != nullptr)
        m_pKorvantaView->AttachModel(pModel);
}

// ---- input

void KorvantaGLView::noteEvent(const platform::Event& event, int& x, int& y)
{
    // Kept for later questions about the mouse: lastScreenPoint starts from m_lastPoint, which is
    // in window coordinates.
    m_lastEvent = event;
    m_lastPoint = event.locationInWindow();
    modelViewPoint(m_lastPoint, x, y);
}

// Window points become pixels counted from the view's top left corner. In a view 600 points high,
// a local y of 590 is 10 points below the top, which at a density of 2 is pixel row 20.
void KorvantaGLView::modelViewPoint(platform::Point inWindow, int& x, int& y) const
{
    const platform::Point local = convertPointFromView(inWindow, nullptr);
    const platform::Point pixel = convertPointToBacking({local.x, bounds().height - local.y});
    x = static_cast<int>(pixel.x);
    y = static_cast<int>(pixel.y);
}

// The low edges are inside and the high ones outside: with bounds that start at 0 and are 800
// wide, x 0 counts and x 800 does not.
bool KorvantaGLView::isInBounds(const platform::Event& event) const
{
    const platform::Point local = convertPointFromView(event.locationInWindow(), nullptr);
    const platform::Rect b = bounds();
    return local.x >= b.x && local.y >= b.y && local.x < b.x + b.width && local.y < b.y + b.height;
}

// The event is noted even without a model view. False tells the handler to stop; after true it may
// use m_pKorvantaView without a test.
bool KorvantaGLView::takeMouseEvent(const platform::Event& event, int& x, int& y)
{
    noteEvent(event, x, y);
    return m_pKorvantaView != nullptr;
}

// Needs a model view. The held bit changes before the call, so a release arrives with its own
// button already cleared, and a press or drag with it set. A drag sets the bit as well, which
// matters after a double click, whose press sets none.
void KorvantaGLView::sendButton(MouseButton button, ButtonAction action, const platform::Event& event, int x,
                                int y)
{
    const ButtonCalls& calls = kButtonCalls[static_cast<size_t>(button)];
    if (action == ButtonAction::Up)
        m_mouseButtonState &= ~calls.heldMask;
    else
        m_mouseButtonState |= calls.heldMask;
    const ButtonCall call = calls.byAction[static_cast<size_t>(action)];
    (m_pKorvantaView.get()->*call)(x, y, ButtonOrModifierFlags(event, m_mouseButtonState));
}

// Control-click stands for the right button and Control-Command-click for the middle one; the release
// and drags of a Control-Command press stay with the middle button.
void KorvantaGLView::mouseDown(const platform::Event& event)
{
    int x = 0, y = 0;
    if (!takeMouseEvent(event, x, y))
        return;
    const unsigned modifiers = event.modifierFlags();
    // Control is looked at before the click count, so a double Control-click goes out as two plain
    // presses. Without Control, a count other than 1 goes to the double-click call, which a third
    // quick press reaches too.
    const bool bControl = (modifiers & platform::kControlKeyMask) != 0;
    if (bControl && (modifiers & platform::kCommandKeyMask) != 0)
    {
        m_mButtonDown = true;
        sendButton(MouseButton::Middle, ButtonAction::Down, event, x, y);
    }
    else if (bControl)
    {
        m_mButtonDown = false;
        sendButton(MouseButton::Right, ButtonAction::Down, event, x, y);
    }
    else if (event.clickCount() == 1)
    {
        m_mButtonDown = false;
        sendButton(MouseButton::Left, ButtonAction::Down, event, x, y);
    }
    else
        m_pKorvantaView->OnLButtonDblClk(x, y, modifiers);
}

void KorvantaGLView::mouseUp(const platform::Event& event)
{
    int x = 0, y = 0;
    if (!takeMouseEvent(event, x, y))
        return;
    // A drag may end outside the view, so only a release within it marks the mouse as being there.
    if (isInBounds(event))
        m_pKorvantaView->SetMouseInView(true);
    // Read before it is cleared: a Control-Command press ends with a middle release even if the
    // keys were let go in the meantime.
    const bool bMiddle = m_mButtonDown;
    m_mButtonDown = false;
    sendButton(bMiddle ? MouseButton::Middle : MouseButton::Left, ButtonAction::Up, event, x, y);
}

void KorvantaGLView::mouseDragged(const platform::Event& event)
{
    int x = 0, y = 0;
    if (takeMouseEvent(event, x, y))
        sendButton(m_mButtonDown ? MouseButton::Middle : MouseButton::Left, ButtonAction::Dragged, event, x,
                   y);
}

void KorvantaGLView::rightMouseDown(const platform::Event& event)
{
    int x = 0, y = 0;
    if (takeMouseEvent(event, x, y))
        sendButton(MouseButton::Right, ButtonAction::Down, event, x, y);
}

void KorvantaGLView::rightMouseUp(const platform::Event& event)
{
    int x = 0, y = 0;
    if (!takeMouseEvent(event, x, y))
        return;
    if (isInBounds(event))
        m_pKorvantaView->SetMouseInView(true);
    if (event.clickCount() == 1)
        sendButton(MouseButton::Right, ButtonAction::Up, event, x, y);
    else
    {
        // The right button's double click comes on its release, with the buttons that stay held.
        m_mouseButtonState &= ~kRightButtonHeldMask;
        m_pKorvantaView->OnRButtonDblClk(x, y, ButtonOrModifierFlags(event, m_mouseButtonState));
    }
}

void KorvantaGLView::rightMouseDragged(const platform::Event& event)
{
    int x = 0, y = 0;
    if (takeMouseEvent(event, x, y))
        sendButton(MouseButton::Right, ButtonAction::Dragged, event, x, y);
}

void KorvantaGLView::otherMouseDown(const platform::Event& event)
{
    int x = 0, y = 0;
    if (!takeMouseEvent(event, x, y))
        return;
    // The middle button's double click is sent on the press and sets no held bit; the release
    // after it still goes out as a plain one.
    if (event.clickCount() == 1)
        sendButton(MouseButton::Middle, ButtonAction::Down, event, x, y);
    else
        m_pKorvantaView->OnMButtonDblClk(x, y, event.modifierFlags());
}

void KorvantaGLView::otherMouseUp(const platform::Event& event)
{
    int x = 0, y = 0;
    if (takeMouseEvent(event, x, y))
        sendButton(MouseButton::Middle, ButtonAction::Up, event, x, y);
}

void KorvantaGLView::otherMouseDragged(const platform::Event& event)
{
    int x = 0, y = 0;
    if (takeMouseEvent(event, x, y))
        sendButton(MouseButton::Middle, ButtonAction::Dragged, event, x, y);
}

void KorvantaGLView::mouseMoved(const platform::Event& event)
{
    int x = 0, y = 0;
    if (!takeMouseEvent(event, x, y))
        return;
    // A move, unlike a drag, comes with no button down, so bits left over from a release that did
    // not arrive here are dropped.
    m_mouseButtonState = 0;
    m_pKorvantaView->SetMouseInView(true);
    m_pKorvantaView->OnMouseMove(x, y, event.modifierFlags());
}

void KorvantaGLView::scrollWheel(const platform::Event& event)
{
    int x = 0, y = 0;
    if (!takeMouseEvent(event, x, y))
        return;
    // Only the direction is kept: 3.5 becomes 1.0, -0.2 becomes -1.0, and 0 is passed on as 0.
    const double delta = event.deltaY() > 0.0 ? 1.0 : (event.deltaY() < 0.0 ? -1.0 : 0.0);
    m_pKorvantaView->OnScrollWheel(x, y, event.modifierFlags(), delta);
}

// Entering turns the window's move events on and mouseExited turns them off, so the two have to
// stay a pair.
void KorvantaGLView::mouseEntered(const platform::Event&)
{
    if (platform::Window* pWindow = window())
        pWindow->setAcceptsMouseMovedEvents(true);
    if (m_pKorvantaView != nullptr)
        m_pKorvantaView->OnMouseEnter();
}

void KorvantaGLView::mouseExited(const platform::Event&)
{
    if (platform::Window* pWindow = window())
        pWindow->setAcceptsMouseMovedEvents(false);
    if (m_pKorvantaView != nullptr)
        m_pKorvantaView->OnMouseLeave();
}

void KorvantaGLView::insertText(const platform::String& text)
{
    std::printf("KorvantaGLView insertText:%s\n", text.utf8().c_str());
}

// ---- cursor

void KorvantaGLView::setCursor(platform::Cursor* cursor)
{
    if (cursor == m_cursor)
        return;
    // Stored before the window is told, because resetCursorRects reads m_cursor.
    m_cursor = cursor;
    if (platform::Window* pWindow = window())
        pWindow->invalidateCursorRectsForView(this);
}

void KorvantaGLView::resetCursorRects()
{
    if (m_cursor != nullptr)
        addCursorRect(visibleRect(), m_cursor);
}

// ---- context

bool KorvantaGLView::makeCurrentContext()
{
    // An off-screen view refuses before its context is touched. For a window view, a context that
    // has no drawable yet is refused too, so callers must be ready for false.
    if (m_bOffScreen)
        return false;
    platform::OpenGLContext* context = openGLContext();
    return context != nullptr && context->drawable() != nullptr && context->makeCurrentContext();
}

// Answers from m_isAccelerated once that is known. Without a drawable the answer is false but is
// not stored, so a later call can still ask the renderer.
bool KorvantaGLView::isAccelerated()
{
    if (m_isAccelerated != -1)
        return m_isAccelerated == 1;
    // A format with the generic renderer settles the question without a context.
    if (pixelFormat().value(platform::kOpenGLPFARendererID) == static_cast<int>(kGenericRendererID))
    {
        m_isAccelerated = 0;
        return false;
    }
    platform::OpenGLContext* context = openGLContext();
    if (context == nullptr || context->drawable() == nullptr)
        return false;
    // The renderer is known only to a current context; whatever was current stays so.
    const platform::gl::Binding previous = platform::gl::currentBinding();
    bool bAccelerated = false;
    if (context->context().makeCurrent(context->drawable()))
        bAccelerated = !IsCurrentRendererSoftware();
    platform::gl::restoreBinding(previous);
    m_isAccelerated = bAccelerated ? 1 : 0;
    return bAccelerated;
}

// ---- animation frames

void KorvantaGLView::nextFrame()
{
    // The timer is spent: a frame the step schedules is the next one and must stay.
    m_frameTimer = 0;
    if (m_pKorvantaView != nullptr)
        m_pKorvantaView->OnAnimationFrame();
}

// At most one frame is pending, as a new request replaces the old one. Shorter delays are raised
// to 0.001 seconds, so even 0 goes through the run loop and does not draw from within the caller.
void KorvantaGLView::scheduleNextFrame(double seconds)
{
    cancelNextFrame();
    m_frameTimer =
        platform::RunLoop::main().performAfterDelay(std::max(seconds, 0.001), [this] { nextFrame(); });
}

void KorvantaGLView::cancelNextFrame()
{
    // 0 means that no frame is pending. nextFrame sets it as well, so a timer that has fired is
    // not cancelled afterwards.
    if (m_frameTimer == 0)
        return;
    platform::RunLoop::main().cancelTimer(m_frameTimer);
    m_frameTimer = 0;
}

// ---- buffers and screen points

void KorvantaGLView::swapBuffer()
{
    if (platform::OpenGLContext* context = openGLContext())
        context->flushBuffer();
}

// Without a window the last point is answered as it is, in window coordinates.
platform::Point KorvantaGLView::lastScreenPoint() const
{
    platform::Window* pWindow = window();
    return pWindow != nullptr ? pWindow->convertBaseToScreen(m_lastPoint) : m_lastPoint;
}

// The way back from modelViewPoint: pixels to points, y from the top to y from the bottom, then to
// the window and the screen. At a density of 2 in a frame 600 points high, pixel row 20 lies 10
// points down, so the local y is 590.
platform::Point KorvantaGLView::screenPointWithXY(int x, int y) const
{
    const platform::Point local = convertPointFromBacking({static_cast<double>(x), static_cast<double>(y)});
    const platform::Point inWindow = convertPointToView({local.x, frame().height - local.y}, nullptr);
    platform::Window* pWindow = window();
    return pWindow != nullptr ? pWindow->convertBaseToScreen(inWindow) : inWindow;
}

std::unique_ptr<platform::BitmapImageRep> KorvantaGLView::imageWithTIFFInsideRect(platform::Rect rect)
{
    // An empty rectangle stands for the whole view.
    if (rect.width <= 0.0 || rect.height <= 0.0)
        rect = bounds();
    // The picture has the backing's pixels: at a density of 2 twice as many each way as points.
    const platform::Rect pixels = convertRectToBacking(rect);
    std::unique_ptr<platform::BitmapImageRep> rep = platform::BitmapImageRep::create(
        static_cast<int>(pixels.width), static_cast<int>(pixels.height), 8, 4, true, false,
        platform::BitmapImageRep::ColorSpace::DeviceRGB, 0, 0, 32);
    if (!rep)
        return nullptr;
    copyPixelsTo(*rep, rect, this);
    return rep;
}

// Clips the wanted rectangle to the view, both in backing pixels, and then to the size of the
// bitmap. In a view 100 pixels wide, a rectangle from 90 with a width of 20 is cut to 10. The
// bitmap is not written when nothing is left or the pixels cannot be read.
void KorvantaGLView::copyPixelsTo(platform::BitmapImageRep& rep, platform::Rect sourceRect, platform::View*)
{
    const platform::Rect b = convertRectToBacking(bounds());
    sourceRect = convertRectToBacking(sourceRect);
    const double left = std::max(sourceRect.x, b.x), bottom = std::max(sourceRect.y, b.y);
    const double right = std::min(sourceRect.x + sourceRect.width, b.x + b.width);
    const double top = std::min(sourceRect.y + sourceRect.height, b.y + b.height);
    const int width = std::min(static_cast<int>(right - left), rep.pixelsWide());
    const int height = std::min(static_cast<int>(top - bottom), rep.pixelsHigh());
    if (width <= 0 || height <= 0)
        return;
    // The cast on the first factor makes the whole product a size_t, so a large picture does not
    // overflow int.
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    if (!readPixels({left, bottom, static_cast<double>(width), static_cast<double>(height)}, rgba.data(),
                    true))
        return;
    // GL rows run bottom-up; the bitmap's top-down.
    unsigned char* data = rep.bitmapData();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    // The bitmap's rows may be padded, so the target advances by bytesPerRow and the source by
    // rowBytes. With 3 rows, bitmap row 0 takes GL row 2.
    for (int row = 0; row < height; ++row)
        std::copy_n(rgba.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes, rowBytes,
                    data + static_cast<std::size_t>(row) * rep.bytesPerRow());
}

// Shows a finished frame of RGBA pixels, whose rows run from the bottom up without padding. If the
// view's context cannot be made current nothing is shown, and the caller's binding is restored
// either way.
void KorvantaGLView::presentFrame(const unsigned char* rgba, int width, int height)
{
    if (rgba == nullptr || width <= 0 || height <= 0)
        return;
    const platform::gl::Binding previous = platform::gl::currentBinding();
    if (makeCurrentContext())
    {
        // The view's own context only ever shows frames: a plain copy, whatever state it was left in.
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        // The attribute pushes do not save the contents of the matrices, which is why the three
        // matrix stacks are pushed separately below. The pops run in the reverse order, so the
        // state ends as it began.
        glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
        for (GLenum capability : {GL_DEPTH_TEST, GL_STENCIL_TEST, GL_BLEND, GL_ALPHA_TEST, GL_SCISSOR_TEST,
                                  GL_LIGHTING, GL_FOG, GL_DITHER, GL_CULL_FACE})
            glDisable(capability);
        // The frame's rows lie back to back in memory. A row length or skip left behind by other
        // code would shear or shift the picture.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        // One texture kept for the frames of a size: drawing pixels straight from memory makes the
        // driver a fresh copy of every frame, released frames later, and the window's memory climbs
        // while the view turns.
        if (m_presentTexture == 0)
            glGenTextures(1, &m_presentTexture);
        glBindTexture(GL_TEXTURE_2D, m_presentTexture);
        if (width != m_presentWidth || height != m_presentHeight)
        {
            // Storage is made only when the size changes; later frames of that size overwrite it
            // through the update below.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
            m_presentWidth = width;
            m_presentHeight = height;
        }
        else
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        glEnable(GL_TEXTURE_2D);
        // Replace shows the texel as it is; in a modulating mode the current colour would tint the
        // frame.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glViewport(0, 0, width, height);
        glMatrixMode(GL_TEXTURE);
        glPushMatrix();
        glLoadIdentity();
        // With identity matrices the corners below are already clip coordinates, where -1 to 1
        // spans the viewport.
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        // Texel centres fall on pixel centres: every pixel is the frame's own.
        glBegin(GL_QUADS);
        // Texture row 0 holds the first row of the frame and lands on the bottom edge, so no flip
        // is needed.
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(-1.0f, -1.0f);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(1.0f, -1.0f);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(1.0f, 1.0f);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(-1.0f, 1.0f);
        glEnd();
        glBindTexture(GL_TEXTURE_2D, 0);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_TEXTURE);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glPopClientAttrib();
        glPopAttrib();
        // The swap comes before the binding is restored, while the view's own context is still
        // current.
        openGLContext()->flushBuffer();
    }
    platform::gl::restoreBinding(previous);
}

// Takes the drawable off the context and attaches this view again, keeping the same context
// object. Without a context there is nothing to do.
void KorvantaGLView::resetSurface()
{
    platform::OpenGLContext* context = openGLContext();
    if (context == nullptr)
        return;
    context->clearDrawable();
    context->setView(this);
}
