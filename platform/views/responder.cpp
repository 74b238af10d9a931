/*
 * Finds who handles an action or an input event by walking chains of next responders. Actions are
 * looked up by selector text: sendAction asks targetForAction for a receiver, then runs the
 * handler from that receiver's table. Input events take another path, in which each default
 * handler calls the same method on the next responder until an override answers or the chain ends.
 * Two file-level pointers, the fallback first responder and the application responder, are shared
 * by these lookups and hold no ownership. Both kinds of walk are guarded against chains that loop.
 */
#include "platform/views/responder.h"

#include <set>

#include "platform/application/application.h"
#include "platform/application/sound.h"
#include "platform/views/event.h"
#include "platform/views/window.h"

namespace platform
{

namespace
{
Responder* g_firstResponder = nullptr;
Responder* g_applicationResponder = nullptr;
} // namespace

// Clears the shared pointers if they name this object, so that later lookups do not follow a
// dangling pointer.
Responder::~Responder()
{
    if (g_firstResponder == this)
        g_firstResponder = nullptr;
    if (g_applicationResponder == this)
        g_applicationResponder = nullptr;
}

bool Responder::respondsToSelector(const std::string& selector) const
{
    const ActionTable* table = actionTable();
    return table != nullptr && table->count(selector) != 0;
}

bool Responder::performSelector(const std::string& selector, void* sender)
{
    const ActionTable* table = actionTable();
    if (table == nullptr)
        return false;
    auto it = table->find(selector);
    if (it == table->end())
        return false;
    it->second(*this, sender);
    // True means that a handler ran, not that it achieved anything: handlers return nothing.
    return true;
}

Responder* firstResponder()
{
    // A key window takes precedence over the pointer set by setFirstResponder, and stands in
    // itself when it has no first responder.
    if (Window* key = Window::keyWindow())
        return key->firstResponder() != nullptr ? key->firstResponder() : key;
    return g_firstResponder;
}

void setFirstResponder(Responder* responder)
{
    g_firstResponder = responder;
}

Responder* applicationResponder()
{
    return g_applicationResponder;
}

void setApplicationResponder(Responder* responder)
{
    g_applicationResponder = responder;
}

Responder* targetForAction(const std::string& selector, Responder* target)
{
    // An explicit target is the only candidate: if it declines, the action is not offered to the
    // chain.
    if (target != nullptr)
        return target->respondsToSelector(selector) ? target : nullptr;
    // A chain that loops back on itself is walked once.
    std::set<const Responder*> seen;
    for (Responder* r = firstResponder(); r != nullptr && seen.insert(r).second; r = r->nextResponder())
    {
        if (r->respondsToSelector(selector))
            return r;
    }
    // A panel in front (a palette the user just clicked) hands on to the main window behind it.
    if (Window* main = Window::mainWindow(); main != nullptr && main != Window::keyWindow())
    {
        Responder* start = main->firstResponder() != nullptr ? main->firstResponder() : main;
        // The set of visited responders carries over from the first walk. Where this chain joins
        // one already walked, the loop stops, since everything beyond that point has already
        // declined.
        for (Responder* r = start; r != nullptr && seen.insert(r).second; r = r->nextResponder())
        {
            if (r->respondsToSelector(selector))
                return r;
        }
    }
    // Only the application object itself is asked here; its next responders are not followed.
    if (Application::shared().respondsToSelector(selector))
        return &Application::shared();
    // The application responder hands on what it does not take, as the application's delegate hands
    // on to the document controller.
    for (Responder* r = g_applicationResponder; r != nullptr && seen.insert(r).second; r = r->nextResponder())
    {
        if (r->respondsToSelector(selector))
            return r;
    }
    return nullptr;
}

bool sendAction(const std::string& selector, Responder* target, void* sender)
{
    Responder* receiver = targetForAction(selector, target);
    return receiver != nullptr && receiver->performSelector(selector, sender);
}

namespace
{

// A chain that loops back on itself would pass an event round for ever: past this depth it is dropped.
constexpr int kMaxChainDepth = 1000;
// Counts the pass-up calls now nested on the stack, for all event kinds together, so an event
// forwarded from within another's handling adds to the same depth.
int g_chainDepth = 0;

class ChainStep
{
public:
    // Tying the count to object lifetime restores it on each way out, the early return included.
    // The 1000th nested step still forwards; the 1001st drops the event.
    ChainStep() { ++g_chainDepth; }
    ~ChainStep() { --g_chainDepth; }
    bool tooDeep() const { return g_chainDepth > kMaxChainDepth; }
};

} // namespace

// The call on the next responder is virtual, so an override there ends the climb unless it calls
// the base method. The step must be a named local to stay counted during that call. An event
// dropped for depth skips atEnd too, so a looping chain does not beep.
#define KV_PASS_UP(method, atEnd)                                                                            \
    void Responder::method(const Event& event)                                                               \
    {                                                                                                        \
        ChainStep step;                                                                                      \
        if (step.tooDeep())                                                                                  \
            return;                                                                                          \
        if (m_pNext != nullptr)                                                                              \
            m_pNext->method(event);                                                                          \
        else                                                                                                 \
            atEnd;                                                                                           \
    }

KV_PASS_UP(mouseEntered, (void)0)
KV_PASS_UP(mouseExited, (void)0)
KV_PASS_UP(mouseDown, (void)0)
KV_PASS_UP(mouseUp, (void)0)
KV_PASS_UP(mouseDragged, (void)0)
KV_PASS_UP(mouseMoved, (void)0)
KV_PASS_UP(rightMouseDown, (void)0)
KV_PASS_UP(rightMouseUp, (void)0)
KV_PASS_UP(rightMouseDragged, (void)0)
KV_PASS_UP(otherMouseDown, (void)0)
KV_PASS_UP(otherMouseUp, (void)0)
KV_PASS_UP(otherMouseDragged, (void)0)
KV_PASS_UP(scrollWheel, (void)0)
KV_PASS_UP(keyDown, noResponderFor(event))
KV_PASS_UP(keyUp, noResponderFor(event))
KV_PASS_UP(flagsChanged, (void)0)

#undef KV_PASS_UP

void Responder::noResponderFor(const Event& event)
{
    // Key ups arrive here as well and stay silent, so an unanswered keystroke does not beep again
    // on release.
    if (event.type() == Event::Type::KeyDown)
        beep();
}

// Unlike sendAction, this walks only from this responder upwards and does not try the main window,
// the application or the application responder.
bool Responder::tryToPerform(const std::string& selector, void* sender)
{
    std::set<const Responder*> seen;
    for (Responder* r = this; r != nullptr && seen.insert(r).second; r = r->nextResponder())
    {
        if (r->respondsToSelector(selector))
            return r->performSelector(selector, sender);
    }
    return false;
}

} // namespace platform
