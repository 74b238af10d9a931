// A modal session run a pass at a time by work that goes on meanwhile (a long print), as Cocoa's
// beginModalSessionForWindow:, runModalSession: and endModalSession: are: between begin and end only
// the window (and panels that work when modal) takes input, and each pass turns the run loop once in
// the modal-panel mode without waiting. A pass answers kModalResponseContinue until stopModal (or
// closing the window) ends the session with its code.
#pragma once

#include "platform/views/window.h"

namespace platform
{

struct ModalSession;

enum : int
{
    kModalResponseContinue = -1002,
};

ModalSession* beginModalSession(Window& window);
int runModalSession(ModalSession* session);
void endModalSession(ModalSession* session);

} // namespace platform
