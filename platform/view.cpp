/*
 * Runs handlers stored under selector texts and turns pointer positions into enter and exit
 * events. Each tracking rectangle remembers whether the pointer was last inside, and mouseMovedTo
 * tells an owner only when that changes.
 */
#include "platform/view.h"

#include <algorithm>

namespace platform
{

bool Object::respondsToSelector(std::string_view selector) const
{
    return m_actions.find(selector) != m_actions.end();
}

bool Object::performSelector(std::string_view selector, void* argument, const Event* event)
{
    auto it = m_actions.find(selector);
    if (it == m_actions.end())
        return false;
    it->second(argument, event);
    return true;
}

void Object::setAction(std::string selector, Handler handler)
{
    m_actions[std::move(selector)] = std::move(handler);
}

int View::addTrackingRect(Rect rect, Responder* owner, void* userData, bool assumeInside)
{
    const int tag = m_nextTag++;
    // assumeInside is the starting state: if true, a first point outside sends an exit and one
    // inside sends nothing.
    m_tracking.push_back({tag, rect, owner, userData, assumeInside});
    return tag;
}

void View::removeTrackingRect(int tag)
{
    std::erase_if(m_tracking, [tag](const TrackingRect& t) { return t.tag == tag; });
}

void View::mouseMovedTo(Point point)
{
    // Owners may add or remove rectangles while they hear of one: walk a copy of the tags.
    std::vector<int> tags;
    for (const TrackingRect& t : m_tracking)
        tags.push_back(t.tag);
    for (int tag : tags)
    {
        // Looked up afresh by tag, since an earlier owner's call may have erased the entry or
        // moved the vector's storage.
        auto it = std::find_if(m_tracking.begin(), m_tracking.end(),
                               [tag](const TrackingRect& t) { return t.tag == tag; });
        if (it == m_tracking.end())
            continue;
        const bool inside = it->rect.contains(point);
        if (inside == it->inside)
            continue;
        // Stored before the owner is called, and the iterator is not used after that call, which
        // may invalidate it.
        it->inside = inside;
        Responder* owner = it->owner;
        const Event event(inside ? Event::Type::MouseEntered : Event::Type::MouseExited, point, tag,
                          it->userData);
        if (owner == nullptr)
            continue;
        if (inside)
            owner->mouseEntered(event);
        else
            owner->mouseExited(event);
    }
}

} // namespace platform
