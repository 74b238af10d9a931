/*
 * Owns the open documents and carries them through their life: a document is built with the
 * current run context, adopted into m_documents, activated, given its window and announced by a
 * notification. The main-window notifications keep currentKorvantaDocument_ and the platform
 * controller's current document in step, and currentDocument() hides that pointer while the
 * application is inactive. A document leaves through removeDocument, which parks it in m_closed
 * until a later run loop turn, so that code still running inside it stays valid. The remembered
 * folders at the end use no controller state and live in the user defaults.
 */
#include "app/documents/documentcontroller.h"

#include <algorithm>
#include <optional>

#include "app/actions/applicationnotifications.h"
#include "app/actions/applicationselectors.h"
#include "app/documents/droppedpictures.h"
#include "app/documents/korvantadocument.h"
#include "app/documents/mackorvantadoc.h"
#include "app/documents/modelfilecheck.h"
#include "app/modelview/documentwindowcontroller.h"
#include "app/modelview/korvantawindow.h"
#include "foundation/notificationcenter.h"
#include "foundation/supportfolders.h"
#include "model/root/korvantamodel.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/application/document.h"
#include "platform/application/filepanel.h"
#include "platform/base/defaults.h"
#include "platform/base/files.h"
#include "platform/base/notifications.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/views/window.h"
#include "tools/document/autosavelist.h"

const char* const kModelsFolder = "Models";

namespace
{

bool IsFolder(const std::filesystem::path& path)
{
    // The error_code overload answers false for a missing or unreadable path, where the other
    // overload would throw.
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// Untitled and never edited: nothing of the user's would go with it.
bool IsUntouched(const KorvantaDocument& document)
{
    // All three must hold. A recovered autosave is marked changed as it opens, so it does not pass
    // for untouched.
    return document.fileName().empty() && !document.isDocumentEdited() &&
           document.fileType() == kKorvantaDocumentType;
}

} // namespace

KorvantaDocumentController& KorvantaDocumentController::shared()
{
    static KorvantaDocumentController controller;
    return controller;
}

KorvantaDocumentController::KorvantaDocumentController()
{
    // Both observers capture this and are registered under it, which is what lets the destructor
    // take them off with one call.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        this, [this](const platform::Notification& n) { windowDidBecomeMain(n); },
        notification::kWindowDidBecomeMain);
    center.addObserver(
        this, [this](const platform::Notification& n) { windowDidResignMain(n); },
        notification::kWindowDidResignMain);
}

KorvantaDocumentController::~KorvantaDocumentController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::vector<KorvantaDocument*> KorvantaDocumentController::documents() const
{
    // The answer is a fresh list of borrowed pointers, so a caller can close documents while
    // walking it without disturbing its own loop.
    std::vector<KorvantaDocument*> documents;
    for (const auto& pDocument : m_documents)
        documents.push_back(pDocument.get());
    return documents;
}

KorvantaDocument* KorvantaDocumentController::currentDocument() const
{
    // The stored pointer is only hidden, not cleared, while the application is inactive: the same
    // document is current again once the application is active.
    return platform::Application::shared().isActive() ? currentKorvantaDocument_ : nullptr;
}

KorvantaDocument* KorvantaDocumentController::documentForWindow(const platform::Window* pWindow) const
{
    // The cast of a null window is null as well, so null and windows of other kinds leave by the
    // same test.
    const auto* pModelWindow = dynamic_cast<const KorvantaWindow*>(pWindow);
    if (pModelWindow == nullptr || pModelWindow->controller() == nullptr)
        return nullptr;
    return dynamic_cast<KorvantaDocument*>(pModelWindow->controller()->document());
}

KorvantaDocument* KorvantaDocumentController::adopt(std::unique_ptr<KorvantaDocument> pDocument)
{
    // The list may move its unique_ptrs as it grows, but the documents themselves stay where they
    // are, so the pointer answered here remains good until the document is destroyed.
    m_documents.push_back(std::move(pDocument));
    return m_documents.back().get();
}

KorvantaDocument* KorvantaDocumentController::makeUntitledDocumentOfType(const std::string& type)
{
    KorvantaDocument* pDocument = adopt(std::make_unique<KorvantaDocument>(m_run));
    pDocument->setFileType(type);
    // The document is current in both controllers before its template is loaded, so code that runs
    // during the loading already finds it there.
    currentKorvantaDocument_ = pDocument;
    platform::DocumentController::shared().setCurrentDocument(pDocument);
    if (type == kKorvantaDocumentType)
    {
        if (!templatePath_.empty())
            pDocument->loadTemplateWithPath(templatePath_);
        else
            pDocument->loadTemplate();
    }
    return pDocument;
}

KorvantaDocument* KorvantaDocumentController::openUntitledDocumentAndDisplay(bool display)
{
    KorvantaDocument* pDocument = makeUntitledDocumentOfType(kKorvantaDocumentType);
    // Activated first, so that the window is built and the notification heard with this document's
    // core side already active.
    pDocument->GetDoc()->Activate();
    DocumentWindowController* pController = pDocument->makeWindowControllers();
    if (display)
        pController->showWindow();
    CNotificationCenter::GetInstance()->PostNotification(notification::kOnFileNew, pDocument->GetModel());
    return pDocument;
}

KorvantaDocument* KorvantaDocumentController::newDocument()
{
    KorvantaDocument* pDocument = openUntitledDocumentAndDisplay(true);
    // The new document is already counted: 1 means it is alone and its window gets placed, while 2
    // or more leaves the frame as it is.
    if (m_documents.size() == 1)
        if (DocumentWindowController* pController = pDocument->firstWindowController())
            pController->adjustFrame();
    return pDocument;
}

std::vector<std::filesystem::path>
KorvantaDocumentController::fileNamesFromRunningOpenPanel(const std::vector<std::string>& types)
{
    platform::OpenPanel panel;
    panel.setAllowsMultipleSelection(true);
    // Any answer but OK leaves before the remembered folder is touched.
    if (panel.runModalForDirectory(GetDefaultFolder(kModelsFolder), platform::String(), types) !=
        platform::kOKButton)
        return {};
    const std::vector<std::filesystem::path> chosen = panel.filenames();
    // The test guards front(), which is undefined on an empty list. With files chosen from several
    // folders, the first one's folder is remembered.
    if (!chosen.empty())
        SetDefaultFolder(kModelsFolder, chosen.front().parent_path());
    return chosen;
}

KorvantaDocument* KorvantaDocumentController::documentForFileName(const std::filesystem::path& path) const
{
    // The platform controller does the path matching, but may answer a document this controller
    // does not own. The loop lets only owned ones through, and a null answer matches none of them.
    platform::Document* pOpen = platform::DocumentController::shared().documentForFileName(path);
    for (const auto& pOwned : m_documents)
        if (pOwned.get() == pOpen)
            return pOwned.get();
    return nullptr;
}

KorvantaDocument* KorvantaDocumentController::replaceableDocument() const
{
    // The size is tested first, so front() is not reached on an empty list.
    if (m_documents.size() != 1 || !IsUntouched(*m_documents.front()))
        return nullptr;
    return m_documents.front().get();
}

KorvantaDocument*
KorvantaDocumentController::openDocumentWithContentsOfFile(const std::filesystem::path& path, bool display)
{
    // A second document of the same file would let one save silently undo the other's.
    if (KorvantaDocument* pOpen = documentForFileName(path))
    {
        if (DocumentWindowController* pController = pOpen->firstWindowController(); pController && display)
            pController->showWindow();
        return pOpen;
    }
    // This has to be asked before the new document is adopted: afterwards the list would hold two
    // and nothing would count as replaceable.
    KorvantaDocument* pReplaceable = replaceableDocument();
    // Held outside m_documents until the read succeeds, so a failed read leaves the list and the
    // untitled document as they were.
    auto pNew = std::make_unique<KorvantaDocument>(m_run);
    // A package goes to the importers; anything else is read as a model, which says what it is.
    const std::string type = ModelFileCheck::ofName(path).kind() == ModelFileKind::Package
                                 ? kKorvantaKmzType
                                 : kKorvantaDocumentType;
    KorvantaDocument* pDocument = nullptr;
    if (pNew->openFile(path, type))
    {
        pDocument = adopt(std::move(pNew));
        // The untitled window the user never touched gives its place to the file.
        std::optional<platform::Point> place;
        // The state is tested again because the read ran in between: a document that was edited or
        // saved meanwhile keeps its window.
        if (pReplaceable != nullptr && IsUntouched(*pReplaceable))
        {
            // The corner must be taken before close(), while the old window is still there. The y
            // axis points up, so the top is maxY: a frame at x 100, y 200 with height 600 gives
            // the point (100, 800).
            if (DocumentWindowController* pOld = pReplaceable->firstWindowController();
                pOld != nullptr && pOld->window() != nullptr && pOld->window()->isVisible())
                place = platform::Point{pOld->window()->frame().x, pOld->window()->frame().maxY()};
            pReplaceable->close();
        }
        pDocument->GetDoc()->Activate();
        DocumentWindowController* pController = pDocument->makeWindowControllers();
        if (display)
            pController->showWindow();
        if (place && pController->window() != nullptr)
            pController->window()->setFrameTopLeftPoint(*place);
        // The adopted document is counted here. Once a replaced one has left the list, the new
        // document is the only one again.
        if (m_documents.size() == 1)
            pController->adjustFrame();
        if (display)
        {
            pDocument->showVersionWarning();
            // Without a window the report names them.
            if (pController->window() != nullptr)
                ShowDroppedPictures(*pDocument);
        }
    }
    else
    {
        // The document never joined: it goes without a trace.
        pNew.reset();
    }
    // Posted last, so that after a successful read observers find the document adopted and its
    // window made.
    CNotificationCenter::GetInstance()->PostNotification(notification::kOnFileOpen,
                                                         CKorvantaModel::GetActiveModel());
    return pDocument;
}

KorvantaDocument* KorvantaDocumentController::openRecoveredAutoSave(const std::filesystem::path& autoSave,
                                                                    bool display)
{
    auto pNew = std::make_unique<KorvantaDocument>(m_run);
    // The path goes over as UTF-16, which keeps characters a narrow encoding could lose. When the
    // recovery is refused or fails, the document was not yet adopted and is destroyed by the
    // return.
    if (!pNew->GetDoc()->RecoverAutoSave(CString(autoSave.u16string().c_str())))
        return nullptr;
    // The model's path is read only after the recovery, and before the move below empties pNew.
    pNew->setRecoveredFile(pNew->GetModel()->m_loadedPathname.ToUTF8());
    KorvantaDocument* pDocument = adopt(std::move(pNew));
    pDocument->GetDoc()->Activate();
    DocumentWindowController* pController = pDocument->makeWindowControllers();
    if (display)
        pController->showWindow();
    if (m_documents.size() == 1)
        pController->adjustFrame();
    // Its changes were never saved: the document is edited, and its autosave follows the next change.
    pDocument->updateChangeCount(platform::kChangeDone);
    CNotificationCenter::GetInstance()->PostNotification(notification::kOnFileOpen, pDocument->GetModel());
    return pDocument;
}

void KorvantaDocumentController::offerAutoSaves(bool display)
{
    const autosave_list::Entries listed = autosave_list::Read();
    autosave_list::Entries existing;
    for (const std::u16string& entry : listed)
        if (!entry.empty() && platform::FileManager::fileExists(std::filesystem::path(entry)))
            existing.push_back(entry);
    // The list is stored before the first file is offered, so later changes to the stored list are
    // not overwritten by this older copy. With three entries and one file gone, two are written
    // back and two offered; with none gone, nothing is written.
    if (existing != listed)
        autosave_list::Write(existing);
    // The results are not looked at: a refused or unreadable autosave does not keep the next one
    // from being offered.
    for (const std::u16string& entry : existing)
        openRecoveredAutoSave(std::filesystem::path(entry), display);
}

void KorvantaDocumentController::openDocument()
{
    for (const std::filesystem::path& path : fileNamesFromRunningOpenPanel(ModelFileCheck::openPanelTypes()))
        openDocumentWithContentsOfFile(path, true);
}

namespace
{

bool ConfirmSaveOverChangedFile(const KorvantaDocument& document)
{
    platform::AlertRequest request;
    request.title = platform::String::fromUTF8("\u201C" + document.fileName().filename().string() +
                                               "\u201D has been changed by another application since you "
                                               "opened or saved it.");
    request.message = platform::String(u"Saving now writes your version over those changes.");
    request.defaultButton = platform::String(u"Cancel");
    request.alternateButton = platform::String(u"Save Anyway");
    // Cancel is both the default button and the answer to a dismissed alert, so writing over the
    // file takes a deliberate Save Anyway.
    request.cancelAnswer = platform::AlertDefault;
    return platform::runAlert(request) == platform::AlertAlternate;
}

} // namespace

void KorvantaDocumentController::saveDocument()
{
    if (KorvantaDocument* pDocument = currentDocument())
        saveDocument(*pDocument);
}

bool KorvantaDocumentController::saveDocument(KorvantaDocument& document)
{
    const std::filesystem::path& file = document.fileName();
    // An untitled document has an empty name and so falls through to Save As.
    if (!file.empty() && platform::FileManager::isWritable(file))
    {
        // Another program's changes are not written over without the user's word.
        if (document.fileChangedOnDisk() && !ConfirmSaveOverChangedFile(document))
            return false;
        return document.saveDocument();
    }
    // The reason is given only for a file that exists but cannot be written. Untitled documents,
    // and files that have since gone, reach Save As without it.
    if (!file.empty() && platform::FileManager::fileExists(file))
        document.setSaveAsReason(platform::String::fromUTF8(
            "\u201C" + file.filename().string() +
            "\u201D cannot be written (it is read-only): save it under another name."));
    // The answer is false even if the Save As action ran, and also when none is set, so a caller
    // must not take the document as saved.
    runSaveAs(document);
    return false;
}

void KorvantaDocumentController::closeDocument()
{
    // A copy: each close takes its document out of the list on the next turn.
    for (KorvantaDocument* pDocument : documents())
    {
        DocumentWindowController* pController = pDocument->firstWindowController();
        // Going through the window lets an edited document ask first and possibly stay open;
        // without a window there is nothing to ask through, and the document closes directly.
        if (pController != nullptr && pController->window() != nullptr)
            pController->window()->performClose(nullptr);
        else
            pDocument->close();
    }
    // If some document stayed open, the current one is left alone here.
    if (m_documents.empty())
        currentKorvantaDocument_ = nullptr;
}

const platform::ActionTable* KorvantaDocumentController::actionTable() const
{
    using C = KorvantaDocumentController;
    // Built once and shared by later calls. saveDocument is overloaded, so the cast is needed to
    // pick the version without arguments.
    static const platform::ActionTable table = {
        {selector::kNewDocument, platform::Action<&C::newDocument>},
        {selector::kOpenDocument, platform::Action<&C::openDocument>},
        {selector::kSaveDocument, platform::Action<static_cast<void (C::*)()>(&C::saveDocument)>},
        {selector::kCloseDocument, platform::Action<&C::closeDocument>},
    };
    return &table;
}

bool KorvantaDocumentController::validateMenuItem(platform::MenuItem& item)
{
    if (item.action() == selector::kSaveDocument)
        return currentDocument() != nullptr;
    return true;
}

void KorvantaDocumentController::removeDocument(KorvantaDocument* pDocument)
{
    // Both current pointers are dropped before the document leaves the list, so neither can
    // outlive it.
    if (currentKorvantaDocument_ == pDocument)
    {
        currentKorvantaDocument_ = nullptr;
        platform::DocumentController::shared().setCurrentDocument(nullptr);
    }
    auto found = std::find_if(m_documents.begin(), m_documents.end(),
                              [pDocument](const auto& pOwned) { return pOwned.get() == pDocument; });
    // A document that is not owned, or was already removed, ends here, so the last-document action
    // does not run a second time for it.
    if (found == m_documents.end())
        return;
    // Destroyed on the next turn: the caller may be inside the document or its window.
    m_closed.push_back(std::move(*found));
    m_documents.erase(found);
    // One callback empties the whole waiting list. When two documents close in the same turn, the
    // first callback destroys both and the second finds nothing.
    platform::RunLoop::main().performAfterDelay(0.0, [this] { m_closed.clear(); });
    // This runs at once, while the removed document still waits in m_closed.
    if (m_documents.empty() && m_lastClosed)
        m_lastClosed();
}

void KorvantaDocumentController::closeDocumentLater(KorvantaDocument* pDocument)
{
    // The document may be gone by the time this runs, so the captured pointer is only compared
    // with the owned ones and used when it is found among them.
    platform::RunLoop::main().performAfterDelay(0.0,
                                                [this, pDocument]
                                                {
                                                    for (const auto& pOwned : m_documents)
                                                        if (pOwned.get() == pDocument)
                                                        {
                                                            pDocument->close();
                                                            // Closing may change m_documents, so the loop must
                                                            // not take another step.
                                                            return;
                                                        }
                                                });
}

void KorvantaDocumentController::closeAllDocuments()
{
    // The loop ends only because close() takes the document out of m_documents; a close that left
    // it there would repeat forever.
    while (!m_documents.empty())
        m_documents.back()->close();
    currentKorvantaDocument_ = nullptr;
}

void KorvantaDocumentController::windowDidBecomeMain(const platform::Notification& notification)
{
    const KorvantaWindow* pWindow = KorvantaWindow::fromObject(notification.object);
    // Windows of other kinds becoming main leave the current document as it was.
    if (pWindow == nullptr)
        return;
    currentKorvantaDocument_ = documentForWindow(pWindow);
    platform::DocumentController::shared().setCurrentDocument(currentKorvantaDocument_);
}

void KorvantaDocumentController::windowDidResignMain(const platform::Notification&)
{
    // While any model window is still visible the current document is kept, for example when
    // another kind of window comes to the front. It is forgotten only when none is left on the
    // screen.
    for (platform::Window* pWindow : platform::Window::windows())
        if (dynamic_cast<KorvantaWindow*>(pWindow) != nullptr && pWindow->isVisible())
            return;
    currentKorvantaDocument_ = nullptr;
    platform::DocumentController::shared().setCurrentDocument(nullptr);
}

void KorvantaDocumentController::reset()
{
    // The actions are dropped before the documents close; otherwise the last close would run the
    // last-document action in the middle of the reset.
    m_lastClosed = nullptr;
    m_saveAs = nullptr;
    closeAllDocuments();
    // The closed documents are destroyed now, without waiting for the next turn, so this must not
    // be called from inside a document or its window. Callbacks still pending then find an empty
    // list.
    m_closed.clear();
    templatePath_.clear();
    m_run = RunContext();
}

// ---- remembered folders

void SetDefaultFolder(const std::string& kind, const std::filesystem::path& folder)
{
    if (folder.empty())
        return;
    // The kind is appended to the key as it is: "Textures" is stored under
    // "Korvanta.DefaultFolder.Textures".
    platform::UserDefaults::standard().setString("Korvanta.DefaultFolder." + kind, folder.string());
}

std::filesystem::path GetDefaultFolder(const std::string& kind)
{
    const std::optional<std::string> stored =
        platform::UserDefaults::standard().stringForKey("Korvanta.DefaultFolder." + kind);
    // A stored folder that has since been deleted or replaced by a file counts as unset, though
    // its entry stays in the defaults.
    if (!stored || !IsFolder(*stored))
        return std::filesystem::path();
    return *stored;
}

void SetTextureFolder(const std::filesystem::path& folder)
{
    SetDefaultFolder("Textures", folder);
}

std::filesystem::path GetTextureFolder()
{
    // The order is the priority, with the user's own choice first. An unset choice comes back
    // empty, which IsFolder turns down, so the search moves on to the support folders.
    for (const std::filesystem::path& folder :
         {GetDefaultFolder("Textures"), GetLocalSupportFolder("Textures"), GetUserSupportPath("Textures")})
        if (IsFolder(folder))
            return folder;
    return std::filesystem::path();
}
