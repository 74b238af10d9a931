// Views and controls, headless: objects that hold their geometry and state and answer the events
// tests (or a windowing front end) send them. Coordinates are Cocoa's, origin at the bottom left.
// Views are responders (platform/responder.h); a plain object such as a delegate keeps its own table
// of selector handlers, so that respondsToSelector: and performing a selector work as they do in Cocoa.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/responder.h"

namespace platform
{

struct Point
{
    double x = 0.0;
    double y = 0.0;
};

struct Rect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    // The lower and left edges are inside, the upper and right ones outside.
    bool contains(const Point& p) const
    {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
};

class Object;
class View;

class Event
{
public:
    enum class Type
    {
        MouseEntered,
        MouseExited,
        MouseMoved
    };

    Event(Type type, Point location, int trackingNumber = 0, void* userData = nullptr)
        : m_type(type), m_location(location), m_trackingNumber(trackingNumber), m_userData(userData)
    {
    }
    Type type() const { return m_type; }
    Point locationInWindow() const { return m_location; }
    int trackingNumber() const { return m_trackingNumber; }
    void* userData() const { return m_userData; }

private:
    Type m_type;
    Point m_location;
    int m_trackingNumber;
    void* m_userData;
};

// The root of objects that answer selectors given as text.
class Object
{
public:
    // A handler receives the selector's object arguments (for "button:mouseHasEntered:" the
    // button) and the event, when there is one.
    using Handler = std::function<void(void* argument, const Event* event)>;

    virtual ~Object() = default;
    bool respondsToSelector(std::string_view selector) const;
    // False (nothing done) when the object does not respond.
    bool performSelector(std::string_view selector, void* argument, const Event* event);
    void setAction(std::string selector, Handler handler);

private:
    std::map<std::string, Handler, std::less<>> m_actions;
};

class View : public Responder
{
public:
    explicit View(Rect frame = {}) : m_frame(frame) {}

    Rect frame() const { return m_frame; }
    void setFrame(Rect frame) { m_frame = frame; }
    // The view's own coordinates: its frame's size at the origin.
    Rect bounds() const { return {0.0, 0.0, m_frame.width, m_frame.height}; }
    // Made after the interface objects are connected; the place to install what needs them.
    virtual void awakeFromNib() {}

    // The owner hears mouseEntered: and mouseExited: when the pointer crosses the rectangle (in
    // the view's coordinates); answers the tag that removes it.
    int addTrackingRect(Rect rect, Responder* owner, void* userData, bool assumeInside);
    void removeTrackingRect(int tag);
    int trackingRectCount() const { return static_cast<int>(m_tracking.size()); }
    // The pointer is now at the point (in the view's coordinates): every tracking rectangle it
    // entered or left tells its owner.
    void mouseMovedTo(Point point);

private:
    struct TrackingRect
    {
        int tag;
        Rect rect;
        Responder* owner;
        void* userData;
        bool inside;
    };
    Rect m_frame;
    std::vector<TrackingRect> m_tracking;
    int m_nextTag = 1;
};

class Button : public View
{
public:
    using View::View;
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    int state() const { return m_state; }
    void setState(int state) { m_state = state; }

private:
    std::string m_title;
    int m_state = 0;
};

} // namespace platform

using NSEvent = platform::Event;
using NSResponder = platform::Responder;
using NSView = platform::View;
using NSButton = platform::Button;
