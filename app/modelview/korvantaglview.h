// KorvantaGLView: the OpenGL view that fills a model window. It chooses the pixel format, decides once
// whether the graphics card suits fast feedback, owns the window's model view and hands it the mouse,
// wheel and tracking input with a word of button and modifier flags, its paint requests and the
// animation frames of its one-shot timer. Events arrive in window coordinates (origin bottom left, in
// points); the model view takes integer coordinates in the pixels of the view's backing, with the
// origin at the top left.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/base/runloop.h"
#include "platform/glview/openglview.h"
#include "platform/views/event.h"

namespace platform
{
class BitmapImageRep;
class Cursor;
} // namespace platform

class CKorvantaModel;
class CMacKorvantaView;
class DocumentWindowController;

// Button bits or-ed into the modifier flags of every mouse call of the model view.
enum : unsigned
{
    kLeftButtonHeldMask = 0x2,
    kRightButtonHeldMask = 0x8,
    kMiddleButtonHeldMask = 0x2000000,
};

class KorvantaGLView : public platform::OpenGLView
{
public:
    // Room for every word selectFormatAttributes writes: 13 in the largest combination of choice 1.
    static constexpr int kNumAttributes = 16;
    // The renderer ids the attribute lists name: the generic software and floating-point renderers.
    static constexpr std::uint32_t kGenericRendererID = 0x20200;
    static constexpr std::uint32_t kGenericFloatRendererID = 0x20400;

    explicit KorvantaGLView(platform::Rect frame);
    // A view that never shows on a screen: its model view only draws pictures off screen, each on a
    // context of its own, so the view makes neither a context nor a drawable (nor looks at the card).
    struct OffScreen
    {
    };
    KorvantaGLView(platform::Rect frame, OffScreen);
    ~KorvantaGLView() override;
    // The views for a window (not off screen) the process has made, each with its context: a run
    // without a display makes none.
    static int windowViewsMade();

    // ---- the OpenGL view
    void prepareOpenGL() override;
    void awakeFromNib() override;
    void viewWillMoveToWindow(platform::Window* window) override;
    void viewDidMoveToWindow() override;
    // Sizes the model view and puts the tracking rectangle over the new frame.
    void setFrameSize(platform::Size size) override;
    // The model view follows the backing's new pixels.
    void reshape() override;
    bool acceptsFirstMouse(const platform::Event* event) const override { return true; }
    // Not opaque while the model view clears to a transparent background.
    bool isOpaque() const override;
    void drawRect(platform::Rect dirtyRect) override;
    // The next drawRect draws nothing.
    void blockNextDraw() { blockDrawing = true; }
    bool isDrawingBlocked() const { return blockDrawing; }

    // ---- the model view
    CKorvantaModel* model() const;
    void setModel(CKorvantaModel* pModel);
    CMacKorvantaView* GetView() const { return m_pKorvantaView.get(); }
    // The controller of the view's window.
    DocumentWindowController* controller() const { return m_pController; }
    void setController(DocumentWindowController* pController) { m_pController = pController; }

    // ---- input
    void mouseDown(const platform::Event& event) override;
    void mouseUp(const platform::Event& event) override;
    void mouseDragged(const platform::Event& event) override;
    void rightMouseDown(const platform::Event& event) override;
    void rightMouseUp(const platform::Event& event) override;
    void rightMouseDragged(const platform::Event& event) override;
    void otherMouseDown(const platform::Event& event) override;
    void otherMouseUp(const platform::Event& event) override;
    void otherMouseDragged(const platform::Event& event) override;
    void mouseMoved(const platform::Event& event) override;
    void scrollWheel(const platform::Event& event) override;
    void mouseEntered(const platform::Event& event) override;
    void mouseExited(const platform::Event& event) override;
    // Text input only leaves a trace; keys reach the model view through the window controller.
    void insertText(const platform::String& text);
    // The last mouse or scroll event; null before the first.
    const platform::Event* lastEvent() const { return m_lastEvent ? &*m_lastEvent : nullptr; }
    unsigned mouseButtonState() const { return m_mouseButtonState; }
    bool isMiddleButtonEmulated() const { return m_mButtonDown; }
    int trackingTag() const { return m_tag; }

    // ---- cursor
    // Not owned; null shows the default cursor.
    void setCursor(platform::Cursor* cursor);
    platform::Cursor* cursor() const { return m_cursor; }
    void resetCursorRects() override;

    // A hardware renderer behind the pixel format, asked once and remembered.
    bool isAccelerated();
    // Makes the view's context current on its drawable; false without one.
    bool makeCurrentContext();

    // ---- animation frames, on the main run loop
    void nextFrame();
    // Replaces a pending frame; the interval is at least a millisecond.
    void scheduleNextFrame(double seconds);
    void cancelNextFrame();
    bool hasPendingFrame() const { return m_frameTimer != 0; }

    // ---- buffers and screen points
    void swapBuffer();
    // The last mouse or scroll event's place on the screen.
    platform::Point lastScreenPoint() const;
    // A point of the model view (pixels of the backing, origin top left) on the screen.
    platform::Point screenPointWithXY(int x, int y) const;
    // A point of the window's base coordinates as the model view takes it: pixels of the backing,
    // origin top left, truncated toward zero.
    void modelViewPoint(platform::Point inWindow, int& x, int& y) const;
    // The front buffer inside the rectangle of the bounds (the bounds when empty) as RGBA rows, top row
    // first, in the backing's pixels; null
    // when no bitmap could be made.
    std::unique_ptr<platform::BitmapImageRep> imageWithTIFFInsideRect(platform::Rect rect);
    // Shows a frame drawn by another context (the render surface's): RGBA rows, bottom row first, from
    // the view's bottom-left pixel. The context current before stays current.
    void presentFrame(const unsigned char* rgba, int width, int height);
    // Detaches the context from its drawable and attaches it again.
    void resetSurface();

    // Fills attributes (room for kNumAttributes words) for a pixel-format choice; answers the words
    // written, the terminating 0 included.
    static int selectFormatAttributes(std::uint32_t* attributes, int choice, bool bSoftwareRender);
    // One decimal digit per four bits (10.4.3 is 0x100403); 0, as no system version is known here.
    static unsigned GetSystemVersionBCD();

private:
    // The pixel format of creation: choice 1, the software renderer when the user defaults ask for it.
    static std::unique_ptr<platform::OpenGLPixelFormat> makePixelFormat();
    // Front-buffer pixels of the source rectangle (cut to the bounds) into the bitmap's rows.
    void copyPixelsTo(platform::BitmapImageRep& rep, platform::Rect sourceRect, platform::View* baseView);
    enum class MouseButton
    {
        Left,
        Right,
        Middle
    };
    enum class ButtonAction
    {
        Down,
        Up,
        Dragged
    };

    // Keeps the event and answers its place in the view with the origin at the top left.
    void noteEvent(const platform::Event& event, int& x, int& y);
    // noteEvent; false when there is no model view to take the event.
    bool takeMouseEvent(const platform::Event& event, int& x, int& y);
    // Holds the button (down, dragged) or lets it go (up), then makes the model view's call for it
    // with the buttons now held or-ed into the modifiers.
    void sendButton(MouseButton button, ButtonAction action, const platform::Event& event, int x, int y);
    bool isInBounds(const platform::Event& event) const;
    // The model view's size and pixel scale from the bounds and the backing.
    void sizeModelView();
    void installTrackingRect();
    // Matches the current context's card against the list of cards too slow for fast feedback.
    static void scanGraphicsCards();

    bool blockDrawing = false;
    bool m_bOffScreen = false;
    platform::Cursor* m_cursor = nullptr;
    std::unique_ptr<CMacKorvantaView> m_pKorvantaView;
    std::optional<platform::Event> m_lastEvent;
    platform::Point m_lastPoint;
    int m_tag = 0;
    platform::RunLoop::Id m_frameTimer = 0;
    bool m_mButtonDown = false;
    unsigned m_mouseButtonState = 0;
    int m_isAccelerated = -1;
    DocumentWindowController* m_pController = nullptr;
    // The texture on the view's context that shows frames drawn elsewhere, and its size.
    unsigned m_presentTexture = 0;
    int m_presentWidth = 0;
    int m_presentHeight = 0;
};
