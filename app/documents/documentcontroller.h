// KorvantaDocumentController: the shared document controller. It owns the documents it opens or
// makes, follows the model window in front (the current document), starts untitled documents from
// the chosen template, places the first window, tells the model layer when a file was opened or a
// new model started, and turns Save into Save As when the file cannot be written.
//
// Beside it, one remembered folder per kind of file ("Models", "Textures", "Components", "Styles",
// "Images", "Export") in the user defaults under "Korvanta.DefaultFolder.<kind>".
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/modelview/runcontext.h"
#include "platform/base/geometry.h"
#include "platform/views/responder.h"

class KorvantaDocument;
namespace platform
{
class Window;
struct Notification;
} // namespace platform

// It answers the application's document actions after the application's delegate (its next
// responder): File > New and Open..., and Save while no model window is in front of the chain.
class KorvantaDocumentController : public platform::Responder
{
public:
    // Made on first use; the application makes it before the first open-file event.
    static KorvantaDocumentController& shared();
    ~KorvantaDocumentController() override;
    KorvantaDocumentController(const KorvantaDocumentController&) = delete;
    KorvantaDocumentController& operator=(const KorvantaDocumentController&) = delete;

    // The open documents, in the order they were opened.
    std::vector<KorvantaDocument*> documents() const;
    // The document of the model window in front while the application is active, else null.
    KorvantaDocument* currentDocument() const;
    KorvantaDocument* currentKorvantaDocument() const { return currentKorvantaDocument_; }
    KorvantaDocument* documentForWindow(const platform::Window* pWindow) const;

    // A new empty document (owned here) that becomes the current one; one of the model type loads
    // the chosen template, or the default one.
    KorvantaDocument* makeUntitledDocumentOfType(const std::string& type);
    // An untitled model document with its window; posts "On File New" with its model.
    KorvantaDocument* openUntitledDocumentAndDisplay(bool display);
    // File > New: an untitled document with its window, placed when it is the only document.
    KorvantaDocument* newDocument();
    // The open panel in the remembered "Models" folder for the types; the chosen paths (none for
    // Cancel). A choice remembers the folder of its first path as the "Models" folder.
    std::vector<std::filesystem::path> fileNamesFromRunningOpenPanel(const std::vector<std::string>& types);
    // The open document of the file at the path, however the path names it (see
    // platform::DocumentController::documentForFileName); null when none.
    KorvantaDocument* documentForFileName(const std::filesystem::path& path) const;
    // A file already open brings its document's window to the front (with display) and answers that
    // document. Else reads the file into a new document with its window (the first one placed) and
    // posts "On File Open" with the active model, also when the read failed (null then). The only
    // document, when it is untitled and untouched, is closed once the file has been read: the file's
    // window takes its place.
    KorvantaDocument* openDocumentWithContentsOfFile(const std::filesystem::path& path, bool display);
    // Offers the autosave file back (the document's recovery alert); taken, it opens as an edited
    // document with its window (the first one placed), titled for the file it was an autosave of.
    // Null when it was not taken or could not be read.
    KorvantaDocument* openRecoveredAutoSave(const std::filesystem::path& autoSave, bool display);
    // At start: each file of the autosave list that still exists is offered back in turn; the entries
    // of files that are gone leave the list.
    void offerAutoSaves(bool display);
    // File > Open...: the open panel for model files, then each chosen file opens with its window.
    void openDocument();
    // Saves the current document: in place when its file exists and may be written, else as the
    // Save As panel chooses.
    void saveDocument();
    // Saves the document so: in place when its file may be written, else through Save As. False when
    // an in-place write failed (the document says why) or Save As is still to come.
    bool saveDocument(KorvantaDocument& document);
    // Whether Save writes the file in place: it may be written, and for a link, the file it leads to
    // and that file's folder may be written.
    static bool savesInPlace(const std::filesystem::path& file);
    // Asks every document's window to close, as the close button does (an edited one asks first);
    // the current document is forgotten when all closed.
    void closeDocument();

    // newDocument:, openDocument:, saveDocument: and closeDocument:.
    const platform::ActionTable* actionTable() const override;
    // Save needs a current document; the others are always there.
    bool validateMenuItem(platform::MenuItem& item) override;

    // The document leaves the controller (the current one is forgotten) and is destroyed on the next
    // turn; when it was the last one, the last-document action runs.
    void removeDocument(KorvantaDocument* pDocument);
    // Closes the document on the next turn (its window is closing now).
    void closeDocumentLater(KorvantaDocument* pDocument);
    // Closes every document; the current one is forgotten when all closed.
    void closeAllDocuments();

    void windowDidBecomeMain(const platform::Notification& notification);
    void windowDidResignMain(const platform::Notification& notification);

    // The template chosen for new documents; empty means the default one.
    const std::filesystem::path& templatePath() const { return templatePath_; }
    void setTemplatePath(const std::filesystem::path& path) { templatePath_ = path; }

    // Run when the last open document has left (the application ends then, with a display).
    void setLastDocumentClosedAction(std::function<void()> action) { m_lastClosed = std::move(action); }
    // The Save As of a document whose file cannot be written (a panel with a display).
    void setSaveAsAction(std::function<void(KorvantaDocument&)> action) { m_saveAs = std::move(action); }
    // Runs that Save As for the document; false without one (nothing runs then).
    bool runSaveAs(KorvantaDocument& document)
    {
        if (!m_saveAs)
            return false;
        m_saveAs(document);
        return true;
    }

    // The run the documents made from now on are made in: set as a run starts, back to the usual
    // windowed run on reset.
    void setRunContext(const RunContext& run) { m_run = run; }
    const RunContext& runContext() const { return m_run; }

    // Closes and destroys every document and forgets the settings and the run (tests, and the end of a
    // run that goes on in the process).
    void reset();

private:
    KorvantaDocumentController();
    KorvantaDocument* adopt(std::unique_ptr<KorvantaDocument> pDocument);
    // The only document when it is untitled and untouched; else null.
    KorvantaDocument* replaceableDocument() const;
    // Closes the document found replaceable before another was read, when it is still untouched, and
    // answers the top-left corner of its window when that was on the screen.
    std::optional<platform::Point> closeReplaced(KorvantaDocument* pReplaceable);
    // Shows the window of a document just adopted, in the place of a replaced window when there is one.
    void showAdopted(KorvantaDocument& document, std::optional<platform::Point> place, bool display);

    std::vector<std::unique_ptr<KorvantaDocument>> m_documents;
    std::vector<std::unique_ptr<KorvantaDocument>> m_closed;
    KorvantaDocument* currentKorvantaDocument_ = nullptr;
    std::filesystem::path templatePath_;
    RunContext m_run;
    std::function<void()> m_lastClosed;
    std::function<void(KorvantaDocument&)> m_saveAs;
};

// The kind of the remembered folder of model files.
extern const char* const kModelsFolder; // "Models"

// A nil (empty) folder stores nothing.
void SetDefaultFolder(const std::string& kind, const std::filesystem::path& folder);
// The stored folder when it is an existing directory, else empty.
std::filesystem::path GetDefaultFolder(const std::string& kind);
void SetTextureFolder(const std::filesystem::path& folder);
// The stored "Textures" folder, the local support folder's, or the user's: the first that exists.
std::filesystem::path GetTextureFolder();
