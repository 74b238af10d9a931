// The responder chain: objects that take actions by selector. A selector is the literal action text
// ("invokeCommand:", "viewTop:"); each responder class answers through an action table keyed by that
// text, so command tables, shortcuts and menu validation can hold selectors as data. Each layer names
// the texts it takes once (platform/views/platformselectors.h and its like above), and its tables bind
// them to members with Action below. An action that a responder does not handle goes to its next
// responder.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <type_traits>

namespace platform
{

class Event;
class MenuItem;
class Responder;
class ToolbarItem;

// Handlers of one class's actions; the receiver is the responder the action reached.
using ActionHandler = std::function<void(Responder& receiver, void* sender)>;
using ActionTable = std::map<std::string, ActionHandler>;

namespace detail
{

// What an action's function takes: the class of the receiver, and the sender as the function wants it
// (nothing, the untyped pointer, a typed pointer, or a reference to what the sender points at). What it
// answers is dropped: an action answers nothing.
template <class F> struct ActionSignature;
template <class R, class C> struct ActionSignature<R (C::*)()>
{
    using Receiver = C;
    using Sender = void;
};
template <class R, class C, class S> struct ActionSignature<R (C::*)(S)>
{
    using Receiver = C;
    using Sender = S;
};
template <class R, class C> struct ActionSignature<R (*)(C&)>
{
    using Receiver = C;
    using Sender = void;
};
template <class R, class C, class S> struct ActionSignature<R (*)(C&, S)>
{
    using Receiver = C;
    using Sender = S;
};

template <class S> S SenderAs(void* sender)
{
    if constexpr (std::is_pointer_v<S>)
        return static_cast<S>(sender);
    else
        return *static_cast<std::remove_reference_t<S>*>(sender);
}

} // namespace detail

// The handler that runs Function on the responder an action reached: a member of the class whose table
// holds it (or of one of its bases), or a function that takes that class's object first. A table is only
// asked for by its own class, so the receiver is of that class: this is the one cast from the responder.
// The sender goes on as Function takes it; one taken by reference must not be null.
// {selector::kCopy, Action<&TableView::copy>}
template <auto Function> void Action(Responder& receiver, void* sender)
{
    using Signature = detail::ActionSignature<decltype(Function)>;
    auto& object = static_cast<typename Signature::Receiver&>(receiver);
    if constexpr (std::is_void_v<typename Signature::Sender>)
        std::invoke(Function, object);
    else
        std::invoke(Function, object, detail::SenderAs<typename Signature::Sender>(sender));
}

class Responder
{
public:
    virtual ~Responder();

    Responder* nextResponder() const { return m_pNext; }
    void setNextResponder(Responder* next) { m_pNext = next; }

    // The class's action table; none by default.
    virtual const ActionTable* actionTable() const { return nullptr; }
    bool respondsToSelector(const std::string& selector) const;
    // Runs the handler of this responder; false when it has none.
    bool performSelector(const std::string& selector, void* sender);
    // Whether a menu item whose action this responder takes is enabled; yes unless overridden.
    virtual bool validateMenuItem(MenuItem& item) { return true; }
    // The same for a toolbar item.
    virtual bool validateToolbarItem(ToolbarItem& item) { return true; }
    // The pointer crossed a tracking rectangle this responder owns; unanswered, the event goes up the
    // chain.
    virtual void mouseEntered(const Event& event);
    virtual void mouseExited(const Event& event);

    // Input events. Unanswered, each goes to the next responder; a key that reaches the end of the
    // chain unanswered is handed to noResponderFor (a beep for key downs).
    virtual void mouseDown(const Event& event);
    virtual void mouseUp(const Event& event);
    virtual void mouseDragged(const Event& event);
    virtual void mouseMoved(const Event& event);
    virtual void rightMouseDown(const Event& event);
    virtual void rightMouseUp(const Event& event);
    virtual void rightMouseDragged(const Event& event);
    virtual void otherMouseDown(const Event& event);
    virtual void otherMouseUp(const Event& event);
    virtual void otherMouseDragged(const Event& event);
    virtual void scrollWheel(const Event& event);
    virtual void keyDown(const Event& event);
    virtual void keyUp(const Event& event);
    virtual void flagsChanged(const Event& event);
    virtual void noResponderFor(const Event& event);
    // A key with Command (or Control, Option) offered before normal dispatch; true when taken.
    virtual bool performKeyEquivalent(const Event& event) { return false; }

    // Focus: whether the responder takes key events, and its answers as it gains or loses them.
    virtual bool acceptsFirstResponder() const { return false; }
    virtual bool becomeFirstResponder() { return true; }
    virtual bool resignFirstResponder() { return true; }

    // Sends the action to this responder or the first one up the chain that takes it; false when
    // none does.
    bool tryToPerform(const std::string& selector, void* sender);

private:
    Responder* m_pNext = nullptr;
};

// The start of the chain that actions without a target go to: the key window's first responder while
// a window is key (platform/views/window.h keeps the two the same), else what was set here; null when none.
Responder* firstResponder();
void setFirstResponder(Responder* responder);
// The target itself when it takes the action, else the first responder along the chain that does,
// else one along the main window's chain when another window is key, else the application object
// (platform/application/application.h) when it does, else the application responder or the first of its next
// responders that does; null when none does.
Responder* targetForAction(const std::string& selector, Responder* target);
// Asked for an action after the whole chain declined it, as the application's delegate is (null: none).
Responder* applicationResponder();
void setApplicationResponder(Responder* responder);
// Sends the action to that target; false when nobody takes it.
bool sendAction(const std::string& selector, Responder* target, void* sender);

} // namespace platform
