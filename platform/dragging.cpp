/*
 * Holds the state of drags within the program: one shared pasteboard of types and bytes, and a
 * copy of the last drag started.
 */
#include "platform/dragging.h"

#include <algorithm>

namespace platform
{

namespace
{

std::optional<DragSession>& LastSession()
{
    static std::optional<DragSession> session;
    return session;
}

} // namespace

DragPasteboard& DragPasteboard::shared()
{
    static DragPasteboard pasteboard;
    return pasteboard;
}

void DragPasteboard::declareTypes(const std::vector<std::string>& types)
{
    m_types = types;
    // Bytes of the previous drag go too, so a declared type has no data until setData() supplies
    // it.
    m_data.clear();
}

void DragPasteboard::setData(const std::string& type, std::vector<unsigned char> bytes)
{
    // An undeclared type is added once, keeping hasType() true for whatever has data.
    if (!hasType(type))
        m_types.push_back(type);
    m_data[type] = std::move(bytes);
}

std::optional<std::vector<unsigned char>> DragPasteboard::dataForType(const std::string& type) const
{
    auto it = m_data.find(type);
    if (it == m_data.end())
        return std::nullopt;
    return it->second;
}

bool DragPasteboard::hasType(const std::string& type) const
{
    return std::find(m_types.begin(), m_types.end(), type) != m_types.end();
}

void beginDrag(const DragSession& session)
{
    // Replaces the previous drag; no history is kept.
    LastSession() = session;
}

const std::optional<DragSession>& lastDragSession()
{
    return LastSession();
}

void clearDragSessions()
{
    LastSession().reset();
}

} // namespace platform
