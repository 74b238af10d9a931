/*
 * Keeps track of the open documents, their windows and their unsaved changes, and asks the edited
 * ones in turn before a quit. Documents and window controllers point at each other without owning,
 * so whichever goes first clears the other's pointer. The shared DocumentController lists
 * documents by raw pointer too, and both close() and the destructor take them out. Opening and
 * saving record a stamp of the file, against which later changes on disk are noticed.
 */
#include "platform/application/document.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/base/pathtext.h"
#include "platform/base/runloop.h"
#include "platform/views/window.h"

namespace platform
{

Document::Document() = default;

// Also runs after close(), when the controller list is empty and removing the document a second
// time finds nothing.
Document::~Document()
{
    for (WindowController* pController : m_windowControllers)
        pController->setDocument(nullptr);
    DocumentController::shared().removeDocument(this);
}

String Document::displayName() const
{
    if (!m_fileName.empty())
        return shownPathString(m_fileName.filename());
    // Untitled documents are numbered from the second one on, as they were made.
    if (m_untitledNumber == 0)
        m_untitledNumber = DocumentController::shared().nextUntitledNumber();
    if (m_untitledNumber <= 1)
        return String::fromUTF8("Untitled");
    return String::fromUTF8("Untitled " + std::to_string(m_untitledNumber));
}

// Counts the distance from the last saved state: two edits and one undo after a save give 1, while
// an undo straight after a save gives -1. The windows' marks are refreshed on each call.
void Document::updateChangeCount(int change)
{
    switch (change)
    {
    case kChangeDone:
        ++m_changeCount;
        break;
    case kChangeUndone:
        --m_changeCount;
        break;
    case kChangeCleared:
        m_changeCount = 0;
        break;
    default:
        break;
    }
    showEditedMark();
}

void Document::showEditedMark() const
{
    for (WindowController* pController : m_windowControllers)
        if (Window* window = pController->documentWindow())
            window->setDocumentEdited(isDocumentEdited());
}

bool Document::openFile(const std::filesystem::path& path, const std::string& type)
{
    if (!readFromFile(path, type))
        return false;
    // Reached only after a successful read, so a failed open leaves name, stamp and type as they
    // were.
    setFileName(path);
    m_fileStamp = stampOf(path);
    m_fileType = type;
    updateChangeCount(kChangeCleared);
    return true;
}

bool Document::saveDocument()
{
    if (m_fileName.empty())
        return false;
    if (!writeToFile(m_fileName, m_fileType))
        return false;
    // Taken anew after the write, or fileChangedOnDisk() would report the document's own save as a
    // change from outside.
    m_fileStamp = stampOf(m_fileName);
    updateChangeCount(kChangeCleared);
    return true;
}

bool Document::saveDocumentAs(const std::filesystem::path& path)
{
    if (path.empty() || !writeToFile(path, m_fileType))
        return false;
    // The name moves only once the write has succeeded; after a failed one the document still
    // belongs to its old file.
    setFileName(path);
    m_fileStamp = stampOf(path);
    updateChangeCount(kChangeCleared);
    return true;
}

bool Document::fileChangedOnDisk() const
{
    return !m_fileName.empty() && !(stampOf(m_fileName) == m_fileStamp);
}

Document::FileStamp Document::stampOf(const std::filesystem::path& path)
{
    struct stat st
    {
    };
    if (::stat(path.c_str(), &st) != 0)
        return FileStamp{};
    // The size is compared along with the time, so a file that grows from 120 to 125 bytes within
    // one tick of the file system's clock still differs. A file that cannot be examined gets the
    // default stamp.
    return FileStamp{st.st_mtim.tv_sec, st.st_mtim.tv_nsec, static_cast<long long>(st.st_size)};
}

void Document::addWindowController(WindowController* pController)
{
    if (pController == nullptr || std::find(m_windowControllers.begin(), m_windowControllers.end(),
                                            pController) != m_windowControllers.end())
        return;
    m_windowControllers.push_back(pController);
    pController->setDocument(this);
}

void Document::removeWindowController(WindowController* pController)
{
    auto found = std::find(m_windowControllers.begin(), m_windowControllers.end(), pController);
    if (found == m_windowControllers.end())
        return;
    // Out of the list before the controller is told. The search above makes a call for a
    // controller that is not listed do nothing.
    m_windowControllers.erase(found);
    pController->setDocument(nullptr);
}

void Document::close()
{
    if (m_bClosed)
        return;
    m_bClosed = true;
    // removeWindowController erases from the list, so this takes the last one until none is left
    // instead of iterating over it.
    while (!m_windowControllers.empty())
        removeWindowController(m_windowControllers.back());
    DocumentController::shared().removeDocument(this);
}

// By default a document with changes refuses and one without agrees, at once. An override may call
// the answer later, and the review waits for it.
void Document::canCloseDocumentWithAnswer(std::function<void(bool)> answer)
{
    if (answer)
        answer(!isDocumentEdited());
}

WindowController::~WindowController()
{
    if (m_pDocument != nullptr)
        m_pDocument->removeWindowController(this);
}

namespace
{

// Where the next cascaded window's top left goes; the origin leaves the first where it stands.
Point& NextCascadePoint()
{
    static Point s_next;
    return s_next;
}

} // namespace

void WindowController::cascadeWindow(Window& window)
{
    // The point handed back by each window is where the next one starts, shared by all window
    // controllers.
    if (m_bShouldCascade)
        NextCascadePoint() = window.cascadeTopLeftFromPoint(NextCascadePoint());
}

void WindowController::resetCascadePoint()
{
    NextCascadePoint() = Point{};
}

DocumentController& DocumentController::shared()
{
    static DocumentController s_controller;
    return s_controller;
}

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    if (a.empty() || b.empty())
        return false;
    std::error_code ec;
    // Compares the files themselves, so two links to one file match. It fails when neither exists
    // yet; the resolved paths are compared then, and "/tmp/./a.txt" equals "/tmp/a.txt".
    if (std::filesystem::equivalent(a, b, ec))
        return true;
    std::error_code ecA;
    std::error_code ecB;
    const std::filesystem::path resolvedA = std::filesystem::weakly_canonical(a, ecA);
    const std::filesystem::path resolvedB = std::filesystem::weakly_canonical(b, ecB);
    return !ecA && !ecB && resolvedA == resolvedB;
}

Document* DocumentController::documentForFileName(const std::filesystem::path& path) const
{
    for (Document* pDocument : m_documents)
        if (isSameFile(pDocument->fileName(), path))
            return pDocument;
    return nullptr;
}

void DocumentController::addDocument(Document* pDocument)
{
    if (pDocument != nullptr &&
        std::find(m_documents.begin(), m_documents.end(), pDocument) == m_documents.end())
        m_documents.push_back(pDocument);
}

void DocumentController::removeDocument(Document* pDocument)
{
    m_documents.erase(std::remove(m_documents.begin(), m_documents.end(), pDocument), m_documents.end());
    // The current document is a raw pointer as well and must not outlive its place in the list.
    if (m_pCurrent == pDocument)
        m_pCurrent = nullptr;
}

void DocumentController::reviewUnsavedDocuments(std::function<void(bool)> done)
{
    reviewNextUnsavedDocument(std::make_shared<std::function<void(bool)>>(std::move(done)));
}

// Asks one edited document per call and returns; its answer schedules the next call. With A
// edited, B unchanged and C edited, A is asked, then C, then done hears true. If C refuses, done
// hears false and A is already closed.
void DocumentController::reviewNextUnsavedDocument(const std::shared_ptr<std::function<void(bool)>>& done)
{
    // The list is looked at afresh each time: while an alert waited, documents may have come or gone.
    for (Document* pDocument : m_documents)
    {
        if (!pDocument->isDocumentEdited())
            continue;
        pDocument->canCloseDocumentWithAnswer(
            [this, pDocument, done](bool bShouldClose)
            {
                if (!bShouldClose)
                {
                    if (*done)
                        (*done)(false);
                    return;
                }
                // The document may have been destroyed while its alert waited, so the captured
                // pointer is looked up in the list before it is used.
                if (std::find(m_documents.begin(), m_documents.end(), pDocument) != m_documents.end())
                    pDocument->close();
                // A document that stayed behind would be asked again and again.
                if (std::find(m_documents.begin(), m_documents.end(), pDocument) != m_documents.end())
                {
                    if (*done)
                        (*done)(false);
                    return;
                }
                // The next alert comes once this one has gone from the screen.
                RunLoop::main().performAfterDelay(
                    0.0, [this, done] { reviewNextUnsavedDocument(done); }, kCommonRunLoopModes);
            });
        return;
    }
    if (*done)
        (*done)(true);
}

void DocumentController::setCurrentDocument(Document* pDocument)
{
    m_pCurrent = pDocument;
}

} // namespace platform
