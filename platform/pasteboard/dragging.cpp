/*
 * Holds a drag's types and bytes, and the last drag started. Bytes arrive through setData, either
 * ahead of time or from the owner when a declared type is first read; once stored they answer
 * later reads without the owner. The shared pasteboard and the session are single static objects.
 */
#include "platform/pasteboard/dragging.h"

#include <algorithm>
#include <utility>

namespace platform
{

const char* const NSFilenamesPboardType = "NSFilenamesPboardType";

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

DragPasteboardOwner::~DragPasteboardOwner()
{
    // Keeps the shared pasteboard from calling a destroyed owner on a later read.
    DragPasteboard::shared().forgetOwner(this);
}

void DragPasteboard::declareTypes(const std::vector<std::string>& types, DragPasteboardOwner* owner)
{
    m_types = types;
    m_data.clear();
    m_pOwner = owner;
}

void DragPasteboard::forgetOwner(const DragPasteboardOwner* owner)
{
    // An owner already replaced by a later declareTypes no longer matches, so the new one stays.
    if (owner != nullptr && m_pOwner == owner)
        m_pOwner = nullptr;
}

void DragPasteboard::setData(const std::string& type, std::vector<unsigned char> bytes)
{
    if (!hasType(type))
        m_types.push_back(type);
    m_data[type] = std::move(bytes);
}

std::optional<std::vector<unsigned char>> DragPasteboard::dataForType(const std::string& type)
{
    // An empty entry counts as data and is not asked for again. If the owner stores nothing, the
    // second lookup fails and the next read asks anew.
    if (m_pOwner != nullptr && hasType(type) && m_data.find(type) == m_data.end())
        m_pOwner->pasteboardProvideDataForType(*this, type);
    auto it = m_data.find(type);
    if (it == m_data.end())
        return std::nullopt;
    return it->second;
}

bool DragPasteboard::hasType(const std::string& type) const
{
    return std::find(m_types.begin(), m_types.end(), type) != m_types.end();
}

void DragPasteboard::setFilenames(const std::vector<std::string>& paths)
{
    std::vector<unsigned char> bytes;
    for (const std::string& path : paths)
    {
        // "/a" and "/b" become six bytes: / a 0 / b 0.
        bytes.insert(bytes.end(), path.begin(), path.end());
        bytes.push_back(0);
    }
    setData(NSFilenamesPboardType, std::move(bytes));
}

std::optional<std::vector<std::string>> DragPasteboard::filenames()
{
    const std::optional<std::vector<unsigned char>> bytes = dataForType(NSFilenamesPboardType);
    // A last byte other than 0 means an unfinished path, so the whole list is refused; zero bytes
    // read as an empty list.
    if (!bytes || (!bytes->empty() && bytes->back() != 0))
        return std::nullopt;
    std::vector<std::string> paths;
    std::string path;
    for (unsigned char c : *bytes)
    {
        if (c == 0)
            paths.push_back(std::exchange(path, std::string()));
        else
            path.push_back(static_cast<char>(c));
    }
    return paths;
}

void beginDrag(const DragSession& session)
{
    // Replaces the previous session; the copy shares ownership of the image but not of the source
    // view.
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
