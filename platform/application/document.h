// Documents, their window controllers and the shared document controller. A document keeps its file,
// its change count and its window controllers; subclasses read and write the bytes. Saving always
// writes through the subclass to the document's own file and counts the document clean afterwards.
// The controller holds the open documents in the order they were added and the current one.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/string.h"
#include "platform/views/responder.h"

namespace platform
{

class WindowController;
class Window;

// Kinds of updateChangeCount.
enum DocumentChangeType
{
    kChangeDone = 0,
    kChangeUndone = 1,
    kChangeCleared = 2,
};

class Document : public Responder
{
public:
    Document();
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The file the document was read from or last saved to; empty while untitled.
    const std::filesystem::path& fileName() const { return m_fileName; }
    // Opening and saving under a name set the file through here, so subclasses hear of it.
    virtual void setFileName(const std::filesystem::path& fileName) { m_fileName = fileName; }
    const std::string& fileType() const { return m_fileType; }
    void setFileType(const std::string& type) { m_fileType = type; }
    // The file's name, or "Untitled" (with a number from the second untitled document on).
    virtual String displayName() const;

    // Done and redone changes count up, undone ones down; cleared makes the document clean.
    // The windows of the document's controllers show whether it is edited.
    virtual void updateChangeCount(int change);
    bool isDocumentEdited() const { return m_changeCount != 0; }
    // Gives the windows of the document's controllers the edited mark they should show (a window
    // made after the change calls it as it shows).
    void showEditedMark() const;

    // The subclass's reading and writing of the document's bytes.
    virtual bool readFromFile(const std::filesystem::path& path, const std::string& type) = 0;
    virtual bool writeToFile(const std::filesystem::path& path, const std::string& type) = 0;
    // Reads the file and takes it as the document's own.
    bool openFile(const std::filesystem::path& path, const std::string& type);
    // Writes to the document's own file (false while untitled); a good write makes the document clean.
    virtual bool saveDocument();
    // Writes to another file, which becomes the document's own on success.
    virtual bool saveDocumentAs(const std::filesystem::path& path);
    // Whether the document's file is not the one it last read or wrote: its modification time or size
    // changed (another program wrote it), or it went away. False while untitled.
    bool fileChangedOnDisk() const;

    void addWindowController(WindowController* pController);
    void removeWindowController(WindowController* pController);
    const std::vector<WindowController*>& windowControllers() const { return m_windowControllers; }

    // Leaves the shared controller; the window controllers forget the document.
    virtual void close();
    // Whether the document may close now, answered at once or once the user has answered. A clean
    // document may; an edited one may not unless the subclass asks the user (Save, Don't Save, Cancel)
    // and the answer allows it.
    virtual void canCloseDocumentWithAnswer(std::function<void(bool bShouldClose)> answer);

private:
    struct FileStamp
    {
        long long seconds = 0;
        long long nanoseconds = 0;
        long long size = -1;
        bool operator==(const FileStamp&) const = default;
    };
    static FileStamp stampOf(const std::filesystem::path& path);

    std::filesystem::path m_fileName;
    FileStamp m_fileStamp;
    std::string m_fileType;
    int m_changeCount = 0;
    mutable int m_untitledNumber = 0;
    bool m_bClosed = false;
    std::vector<WindowController*> m_windowControllers;
};

class WindowController : public Responder
{
public:
    WindowController() = default;
    ~WindowController() override;
    WindowController(const WindowController&) = delete;
    WindowController& operator=(const WindowController&) = delete;

    Document* document() const { return m_pDocument; }
    // The window that shows the document, for its edited mark; null while there is none.
    virtual Window* documentWindow() const { return nullptr; }
    // Called by the document as the controller joins or leaves it.
    virtual void setDocument(Document* pDocument) { m_pDocument = pDocument; }

    // Whether the window, once loaded, is placed below and to the right of the last window so placed
    // (on by default).
    bool shouldCascadeWindows() const { return m_bShouldCascade; }
    void setShouldCascadeWindows(bool bCascade) { m_bShouldCascade = bCascade; }
    // The subclass calls it as its window has loaded: cascades the window when it should.
    void cascadeWindow(Window& window);
    // The next cascaded window starts from where the window stands (tests).
    static void resetCascadePoint();

private:
    Document* m_pDocument = nullptr;
    bool m_bShouldCascade = true;
};

// Whether the two paths name the same file: the same file on the disk, or, for a file that is not
// there (any more), the same path once links and relative parts are resolved.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

class DocumentController
{
public:
    static DocumentController& shared();

    const std::vector<Document*>& documents() const { return m_documents; }
    // The open document whose file is the one at the path, named as given or another way (a link, a
    // relative name, a hard link); null when none is. One file is one document.
    Document* documentForFileName(const std::filesystem::path& path) const;
    void addDocument(Document* pDocument);
    void removeDocument(Document* pDocument);
    // The document whose window is main; null when none is.
    Document* currentDocument() const { return m_pCurrent; }
    void setCurrentDocument(Document* pDocument);
    // The untitled number the next untitled document takes (1 for the first).
    int nextUntitledNumber() { return ++m_untitledCount; }
    // Before a quit: each edited document in turn is asked whether it may close and closes when it
    // may (the next one is asked on a later turn of the run loop); the first that may not stops the review
    // (the documents not asked yet stay open). done hears whether every edited document closed.
    void reviewUnsavedDocuments(std::function<void(bool bAllClosed)> done);

private:
    void reviewNextUnsavedDocument(const std::shared_ptr<std::function<void(bool)>>& done);

    std::vector<Document*> m_documents;
    Document* m_pCurrent = nullptr;
    int m_untitledCount = 0;
};

} // namespace platform
