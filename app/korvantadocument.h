// KorvantaDocument: the application's document class. It owns the CMacKorvantaDoc that holds the model
// and forwards reading, writing, closing and the autosave timer to it, and its model window's controller
// (app/korvantacontroller.h).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "app/korvantacontroller.h"
#include "foundation/CString.h"
#include "platform/document.h"
#include "platform/runloop.h"

class CKorvantaModel;
class CMacKorvantaDoc;
class ISketchView;
class CToolManager;

// Document types of the document-type list.
extern const char* const kKorvantaDocumentType; // "Korvanta Document"
extern const char* const kKorvantaKmzType;      // "Korvanta KMZ"

// The title shown for a path: its last component, without a final ".kvr" in any case.
platform::String DisplayNameOfPath(const std::filesystem::path& path);
// The file version a save writes for the index chosen in the save panel (7000 for unknown ones).
int FileVersionForSaveAsIndex(int index);

class KorvantaDocument : public platform::Document
{
public:
    // Loads the preferences and the options once per run, before the first document is made.
    KorvantaDocument();
    ~KorvantaDocument() override;

    CMacKorvantaDoc* GetDoc() const { return m_pDoc.get(); }
    CKorvantaModel* GetModel() const;
    // The window controller of the document's model window; null before it has one.
    KorvantaController* firstController() const;
    // Adds the document's own window controller (once) and answers it.
    KorvantaController* makeWindowControllers();

    // A KMZ package opens as a new untitled document whose import follows on the next turn; a model
    // file is read through the core document, which shows why one cannot be read.
    bool readFromFile(const std::filesystem::path& path, const std::string& type) override;
    // Writes the file version chosen in the save panel (see setSaveAsTypeIndex).
    bool writeToFile(const std::filesystem::path& path, const std::string& type) override;
    // Writes the current file version always.
    bool writeToCurrentFile(const std::filesystem::path& path, const std::string& type);
    // Counts a Save As, then saves as usual.
    bool saveDocumentAs(const std::filesystem::path& path) override;
    // A new name: a model that had another file becomes a new model (new GUID, no "ModelID"); the
    // title follows the name.
    void setFileName(const std::filesystem::path& fileName) override;
    // The save panel's file-version choice; the panel selects item 0 each time it is prepared.
    void setSaveAsTypeIndex(int index) { m_saveAsTypeIndex = index; }
    int saveAsTypeIndex() const { return m_saveAsTypeIndex; }
    void prepareSavePanel();

    void loadTemplate();
    void loadTemplateWithPath(const std::filesystem::path& path);
    // Back to the file's contents as last saved; false when it cannot be read.
    bool revertToSaved();
    // Detaches the tool manager from the model window's view, closes the core document and empties
    // the model, stops the timer, then leaves the document controller.
    void close() override;

    // Passes the change on, then a done change to the document's autosave.
    void updateChangeCount(int change) override;
    // The name autosave files take ("Untitled", "Untitled 2" ... while unsaved).
    platform::String displayName() const override;
    // The window's title: the file's display name, or the lower-cased untitled text.
    platform::String title() const;
    bool isEmpty() const;

    // The model read was written by an older major file version and the user has not suppressed
    // the warning for this one.
    bool shouldShowVersionWarning() const { return m_bShouldShowVersionWarning; }
    // The end of the warning: the alternate answer (0) suppresses it for the current major version.
    void verWarningEnd(int returnCode);

    // A one-shot timer sending onAutosave, scheduled only when none is held.
    void startAutosaveTimer(double seconds);
    void stopAutosaveTimer();
    void onAutosave();
    bool hasAutosaveTimer() const { return m_autosaveTimer != 0; }
    platform::RunLoop::Id autosaveTimer() const { return m_autosaveTimer; }

    // Section display toggles of the View menu.
    void sectionToggleDisplay();
    void sectionToggleActivation();
    void sectionHideAll();
    void sectionUnhideAll();

    // The importer of KMZ packages, called on the turn after such a file was read (none imports
    // anything yet; tests record the calls).
    static std::function<void(const std::filesystem::path&)>& kmzImporter();

private:
    std::unique_ptr<KorvantaController> m_pOwnController;
    std::unique_ptr<CMacKorvantaDoc> m_pDoc;
    platform::RunLoop::Id m_autosaveTimer = 0;
    int m_saveAsTypeIndex = 0;
    bool m_bShouldShowVersionWarning = false;
    bool m_bClosing = false;
    bool m_bWriting = false;
    CString m_pathBeforeWrite;
};
