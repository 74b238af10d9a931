/*
 * Finds the model window behind an untyped pointer by searching the live windows, and offers
 * Escape presses and releases to the delegate, with the base class's dispatch as the fallback.
 */
#include "app/modelview/korvantawindow.h"

#include "platform/views/event.h"

// The address is compared before any cast, so a stale pointer is never dereferenced; a listed
// window of another class gives null from the cast.
const KorvantaWindow* KorvantaWindow::fromObject(const void* object)
{
    // Only a window still in the process's list is looked at as one.
    for (platform::Window* pWindow : platform::Window::windows())
        if (pWindow == object)
            return dynamic_cast<const KorvantaWindow*>(pWindow);
    return nullptr;
}

KorvantaWindow::KorvantaWindow(DocumentWindowController* pController, platform::Rect contentRect)
    : platform::Window(contentRect, platform::kTitledWindowMask | platform::kClosableWindowMask |
                                        platform::kMiniaturizableWindowMask | platform::kResizableWindowMask),
      m_pController(pController)
{
}

void KorvantaWindow::sendEvent(const platform::Event& event)
{
    const platform::Event::Type type = event.type();
    // The emptiness test must precede units()[0], as a key event may carry no characters.
    if ((type == platform::Event::Type::KeyDown || type == platform::Event::Type::KeyUp) &&
        !event.characters().empty() && event.characters().units()[0] == platform::kEscapeCharacter)
    {
        // Dropped before the delegate is looked up, so a repeat goes nowhere even while a sheet is
        // attached.
        if (type == platform::Event::Type::KeyDown && event.isARepeat())
            return;
        platform::Responder* pDelegate = delegate() != nullptr ? delegate()->delegateResponder() : nullptr;
        const char* selector = type == platform::Event::Type::KeyDown ? "keyDown:" : "keyUp:";
        // A modal session elsewhere leaves the window without input, Escape included.
        if (pDelegate != nullptr && (platform::modalWindow() == nullptr || platform::modalWindow() == this) &&
            attachedSheet() == nullptr &&
            pDelegate->tryToPerform(selector, const_cast<platform::Event*>(&event)))
            return;
    }
    // Also reached by an Escape the delegate did not perform.
    platform::Window::sendEvent(event);
}
