// Drag and drop inside the program: the pasteboard a drag carries, what a destination view is told
// while a drag passes over it, and the drags that sources start. The drags are in process: a source
// starts one (beginDrag) and whoever delivers it (a test, or the window system's input) hands the
// destination its dragging info.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace platform
{

class View;

enum DragOperation : unsigned
{
    kDragOperationNone = 0,
    kDragOperationGeneric = 4,
};

// The drag's pasteboard: types and their bytes.
class DragPasteboard
{
public:
    static DragPasteboard& shared();
    // Clears the old contents.
    void declareTypes(const std::vector<std::string>& types);
    void setData(const std::string& type, std::vector<unsigned char> bytes);
    std::optional<std::vector<unsigned char>> dataForType(const std::string& type) const;
    const std::vector<std::string>& types() const { return m_types; }
    bool hasType(const std::string& type) const;

private:
    std::vector<std::string> m_types;
    std::map<std::string, std::vector<unsigned char>> m_data;
};

// A drag as its destination sees it.
struct DraggingInfo
{
    Point locationInWindow;
    DragPasteboard* pasteboard = nullptr;
};

// What a view that takes drops answers.
class DraggingDestination
{
public:
    virtual ~DraggingDestination() = default;
    virtual unsigned draggingEntered(const DraggingInfo& info) { return kDragOperationNone; }
    virtual unsigned draggingUpdated(const DraggingInfo& info) { return kDragOperationNone; }
    virtual void draggingExited(const DraggingInfo& info) {}
    virtual bool prepareForDragOperation(const DraggingInfo& info) { return false; }
    virtual bool performDragOperation(const DraggingInfo& info) { return false; }
};

// A drag a source started: its image's place (in the source view's coordinates) and size, the
// pointer's offset, and whether the image slides back when the drop fails.
struct DragSession
{
    View* source = nullptr;
    Point imageLocation;
    Size imageSize;
    Point offset;
    bool slideBack = true;
    int itemCount = 0;
};

void beginDrag(const DragSession& session);
// The last drag started; none before the first.
const std::optional<DragSession>& lastDragSession();
void clearDragSessions();

} // namespace platform
