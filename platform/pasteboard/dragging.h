// Drag and drop inside the program: the pasteboard a drag carries, what a destination view is told
// while a drag passes over it, and the drags that sources start. The drags are in process: a source
// starts one (beginDrag) and whoever delivers it (a test, or the window system's input) hands the
// destination its dragging info.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/geometry.h"

namespace platform
{

class Image;
class View;
class DragPasteboard;

enum DragOperation : unsigned
{
    kDragOperationNone = 0,
    kDragOperationCopy = 1,
    kDragOperationGeneric = 4,
    kDragOperationEvery = 0xffffffffu,
};

// The type of a list of file paths.
extern const char* const NSFilenamesPboardType; // "NSFilenamesPboardType"

// Writes the data of a type it declared when the data is first asked for. An owner that goes away
// leaves the shared drag pasteboard without data for the types it had promised.
class DragPasteboardOwner
{
public:
    virtual ~DragPasteboardOwner();
    virtual void pasteboardProvideDataForType(DragPasteboard& pasteboard, const std::string& type) = 0;
};

// The drag's pasteboard: types and their bytes.
class DragPasteboard
{
public:
    static DragPasteboard& shared();
    // Clears the old contents. With an owner, the data of the declared types is asked from it when read.
    void declareTypes(const std::vector<std::string>& types, DragPasteboardOwner* owner = nullptr);
    void setData(const std::string& type, std::vector<unsigned char> bytes);
    // Nothing for a type that is absent, or whose owner gave no data.
    std::optional<std::vector<unsigned char>> dataForType(const std::string& type);
    const std::vector<std::string>& types() const { return m_types; }
    bool hasType(const std::string& type) const;
    DragPasteboardOwner* owner() const { return m_pOwner; }
    // The owner is gone: its promises are dropped.
    void forgetOwner(const DragPasteboardOwner* owner);

    // File paths under NSFilenamesPboardType (paths hold no NUL: each ends with one).
    void setFilenames(const std::vector<std::string>& paths);
    // Nothing when the type is absent or its bytes are no list of paths.
    std::optional<std::vector<std::string>> filenames();

private:
    std::vector<std::string> m_types;
    std::map<std::string, std::vector<unsigned char>> m_data;
    DragPasteboardOwner* m_pOwner = nullptr;
};

// A drag as its destination sees it.
struct DraggingInfo
{
    Point locationInWindow;
    DragPasteboard* pasteboard = nullptr;
    // The view that started the drag inside the program; null for a drag from elsewhere.
    View* source = nullptr;
    // The operations the source allows.
    unsigned sourceOperationMask = kDragOperationEvery;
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
    // The image dragged, when the source made one.
    std::shared_ptr<Image> image;
};

void beginDrag(const DragSession& session);
// The last drag started; none before the first.
const std::optional<DragSession>& lastDragSession();
void clearDragSessions();

} // namespace platform
