// KorvantaWindow: the model window's class, by which the window side knows a document's window. It
// hands Escape to its delegate's key handlers (the model window's controller) before anything else
// sees it.
#pragma once

#include "platform/base/geometry.h"
#include "platform/views/window.h"

class DocumentWindowController;

class KorvantaWindow : public platform::Window
{
public:
    KorvantaWindow(DocumentWindowController* pController, platform::Rect contentRect);
    DocumentWindowController* controller() const { return m_pController; }
    // The model window a notification's object names; null when it is no live model window.
    static const KorvantaWindow* fromObject(const void* object);
    // Escape goes to the delegate's key handlers first, so that it arrives while another control has
    // the keyboard; its auto-repeats are dropped.
    void sendEvent(const platform::Event& event) override;

private:
    DocumentWindowController* m_pController;
};
