// KorvantaDocument: the application's document class. It owns the CMacKorvantaDoc that holds the model
// and forwards reading, writing, closing and the autosave timer to it, and its model window's controller
// (app/modelview/documentwindowcontroller.h).
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/modelview/runcontext.h"
#include "app/printing/korvantaprintjob.h"
#include "foundation/CString.h"
#include "platform/application/document.h"
#include "platform/base/runloop.h"

class CKorvantaModel;
class CBaseDoc;
class CMacKorvantaDoc;
class ISketchView;
class CToolManager;
class DocumentWindowController;
class CFontTracker;
class PrintOptions;
namespace platform
{
class Button;
class FontManager;
class MenuItem;
class PopUpButton;
class SavePanel;
class View;
class PrintInfo;
} // namespace platform

// Document types of the document-type list.
extern const char* const kKorvantaDocumentType; // "Korvanta Document"
extern const char* const kKorvantaKmzType;      // "Korvanta KMZ"

// The title shown for a path: its last component, without a final ".kvr" in any case.
platform::String DisplayNameOfPath(const std::filesystem::path& path);
// The file version a save writes for the index chosen in the save panel (7000 for unknown ones).
int FileVersionForSaveAsIndex(int index);

class KorvantaDocument : public platform::Document, public KorvantaPrintJob::Client
{
public:
    // Loads the preferences and the options once per run, before the first document is made. The run
    // is the one the document is made in (the document controller's), handed to its window's
    // controller.
    explicit KorvantaDocument(const RunContext& run = {});
    ~KorvantaDocument() override;

    CMacKorvantaDoc* GetDoc() const { return m_pDoc.get(); }
    CKorvantaModel* GetModel() const;
    // The window controller of the document's model window; null before it has one.
    DocumentWindowController* firstWindowController() const;
    const RunContext& runContext() const { return m_run; }
    // Adds the document's own window controller (once) and answers it.
    DocumentWindowController* makeWindowControllers();

    // A KMZ package opens as a new untitled document whose import follows on the next turn; a model
    // file that the file system lets be read (ModelFileCheck) is read through the core document. Each
    // shows why one cannot be read.
    bool readFromFile(const std::filesystem::path& path, const std::string& type) override;
    // Writes the file version chosen in the save panel (see setSaveAsTypeIndex).
    bool writeToFile(const std::filesystem::path& path, const std::string& type) override;
    // Writes the current file version always.
    bool writeToCurrentFile(const std::filesystem::path& path, const std::string& type);
    // Save a Copy: writes the chosen file version to another file and leaves the document alone: its
    // file, its model's GUID and ModelID, its autosave and its edited state stay as they were. A file
    // another window has open is refused, as Save As refuses it.
    bool writeCopyToFile(const std::filesystem::path& path);
    // Whether a save over an existing file keeps the previous one beside it ("SaveBackup").
    bool keepBackupFile() const;
    // Counts a Save As, then saves as usual; a file another window has open is refused with an alert
    // naming that window.
    bool saveDocumentAs(const std::filesystem::path& path) override;
    // A new name: a model that had another file becomes a new model (new GUID, no "ModelID"); the
    // title follows the name.
    void setFileName(const std::filesystem::path& fileName) override;
    // The save panel's file-version choice (the item selected in its accessory view once that is
    // made); the panel selects item 0 each time it is prepared.
    void setSaveAsTypeIndex(int index);
    int saveAsTypeIndex() const;
    // Item 0 of the file-version choice, the custom icon check as stored; the panel (when given) opens
    // in the remembered "Models" folder with the "ModelSaveOptions" accessory view, made the first
    // time.
    void prepareSavePanel(platform::SavePanel* pPanel = nullptr);
    // The save panel's accessory view (file version and custom icon); null until a panel was
    // prepared, and again after the document closed.
    platform::View* savePanelAccessoryView() const { return m_pSavePanelAccessoryView.get(); }
    platform::PopUpButton* saveAsTypeCombo() const { return m_pSaveAsTypeCombo; }
    platform::Button* customIconCheck() const { return m_pCustomIconCheck; }
    // File > Save As...: the save panel as a sheet on the model window; its answer goes to
    // savePanelDidEnd.
    void runSaveAsPanel();
    // Said by the next Save As panel, when Save became Save As for a reason the user should hear.
    void setSaveAsReason(const platform::String& reason) { m_saveAsReason = reason; }
    // OK saves under the chosen name in the chosen file version; a save that fails says why (the
    // document keeps its file, its version choice and its edits). After the close question's Save, the
    // question is answered then: yes once saved, no when cancelled or not saved.
    void savePanelDidEnd(platform::SavePanel& panel, int returnCode);
    // The model has both globe-viewer layers, "Orvinia Terrain" and "Orvinia Snapshot".
    bool hasOrviniaLayers() const;
    // The save panel's custom icon check box: its state is stored as "CreateCustomIcon".
    bool customIconChecked() const { return m_bCustomIconChecked; }
    void onCustomIconChecked(bool bChecked);
    // Saved files get no custom icon on this system.
    void addCustomIcon() {}

    void loadTemplate();
    void loadTemplateWithPath(const std::filesystem::path& path);
    // Back to the file's contents as last saved, with undo recording suspended throughout; false when
    // it cannot be read.
    bool revertToSaved();
    // File > Revert: an edited document asks first, as a sheet on its window (Revert, Cancel: Escape
    // and the close button keep the edits), then goes back to its file.
    void revertDocumentToSaved();
    // Detaches the tool manager from the model window's view, closes the core document and empties
    // the model, stops the timer, then leaves the document controller. The autosave of edits the
    // user was not asked about stays for the next start.
    void close() override;

    // The document's print options while it has made them (null before, and after it closed).
    const std::shared_ptr<PrintOptions>& currentPrintOptions() const
    {
        return m_pPrintJob->currentPrintOptions();
    }

    // Hears whether the document may close.
    using CloseAnswer = std::function<void(KorvantaDocument* pDocument, bool bShouldClose)>;
    // Asks whether the document may close: an edited one first asks the user, as a sheet on its
    // window, to save it (Save, Don't Save, Cancel; Save of a file that cannot be written runs the
    // Save As panel, and the answer waits for it: yes once saved, no when it was cancelled). When it may
    // close, the core document is closed before the answer (see korvantaDocumentShouldClose). The answer
    // comes from the run loop when the user was asked, and never after the document has gone.
    void canCloseDocument(CloseAnswer answer);
    // With a yes: the view's tool manager detached, the core document closed and its model emptied,
    // the timer stopped and the notifications left. Then, in every case, the answer.
    void korvantaDocumentShouldClose(bool bShouldClose, const CloseAnswer& answer);
    // The close alert above, for a quit's review of the edited documents.
    void canCloseDocumentWithAnswer(std::function<void(bool bShouldClose)> answer) override;

    // Passes the change on, then a done change to the document's autosave.
    void updateChangeCount(int change) override;
    // The name autosave files take ("Untitled", "Untitled 2" ... while unsaved).
    platform::String displayName() const override;
    // The window's title: the file's display name, that of the file a recovered autosave was made
    // for, or the lower-cased untitled text; a recovered document's adds " (Recovered)" until it is
    // saved.
    platform::String title() const;
    // A document read back from an autosave has no file of its own: its title and its Save As
    // panel (name and folder) come from the file the autosave was made for.
    void setRecoveredFile(const std::filesystem::path& path) { m_recoveredFile = path; }
    const std::filesystem::path& recoveredFile() const { return m_recoveredFile; }
    // Read back from an autosave and not saved since: the title and the close question say so.
    void setRecovered(bool bRecovered);
    bool isRecovered() const { return m_bRecovered; }
    bool isEmpty() const;
    // Follows the document's selection and tools for the font panel.
    CFontTracker* fontTracker() const { return m_pFontTracker.get(); }
    // ---- printing: the road is the print job's (app/printing/korvantaprintjob.h)
    // The document's print info: a copy of the application's shared one, made on first use.
    std::shared_ptr<platform::PrintInfo> printInfo() override;
    // printOptions (made on first use, loaded from the model on every call) and
    // continuePrintOperation (the print past the warning; nothing without a model view) are the
    // job's, reached through KorvantaPrintJob::Client.
    KorvantaPrintJob& printJob() override { return *m_pPrintJob; }

    // ---- what the print job takes from the document
    CKorvantaModel* printModel() override { return GetModel(); }
    // The model window's view's; null without a model view.
    bool printViewDefinition(CViewDefinition& definition) override;
    platform::Window* printWindow() override;
    platform::String printJobTitle() override { return title(); }
    // Sends runDocumentSetup: as the document, so the setup sheet goes on to print.
    void runPrintSetup() override;

    // The model read was written by an older major file version and the user has not suppressed
    // the warning for this one.
    bool shouldShowVersionWarning() const { return m_bShouldShowVersionWarning; }
    // The end of the warning: the alternate answer (0) suppresses it for the current major version.
    static void verWarningEnd(int returnCode);
    // Shows the warning as a sheet on the document's window when it is due: the alternate button
    // ends it with 0 and so suppresses it for this major version.
    void showVersionWarning();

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

    // ---- actions of the model window that act on one model (korvantadocumentactions.cpp)
    const platform::ActionTable* actionTable() const override;
    // Enables and checks the items of the document's actions, and titles Undo, Redo and Hide/Unhide.
    bool validateMenuItem(platform::MenuItem& item) override;
    void cut();
    void copy();
    // Model data is pasted; image data is not supported (a beep).
    void paste();
    void pasteInPlace();
    void popTool();
    // Panels of the kit found by class name; nothing happens while none is registered.
    void showMoveAxesPanel(void* sender);
    void computeFaceArea(int mode);
    // One undo step: every selected drawing element takes the opposite of the first one's flag.
    void toggleCastShadows();
    void toggleReceiveShadows();
    // The font panel's change goes to the selected texts and dimensions, else (with the text tool
    // active) to the model's default text font.
    void changeFont(const platform::FontManager& sender);
    // Starts a print through the job: a sheet on the window warns first when the options cannot be
    // kept or the page count is out of the ordinary.
    void printShowingPrintPanel(bool bShowPanel) { m_pPrintJob->printShowingPrintPanel(bShowPanel); }

private:
    void closeCoreDocument();
    // True, after an alert naming the window, when another document has the file open.
    bool refuseFileOpenElsewhere(const std::filesystem::path& path);
    // Writes the file version of that save-panel choice; the change count clears when it succeeds.
    bool writeVersion(const std::filesystem::path& path, int saveAsTypeIndex);

    void buildSaveOptions();

    RunContext m_run;
    std::unique_ptr<DocumentWindowController> m_pOwnController;
    std::unique_ptr<CMacKorvantaDoc> m_pDoc;
    std::unique_ptr<CFontTracker> m_pFontTracker;
    std::unique_ptr<KorvantaPrintJob> m_pPrintJob = std::make_unique<KorvantaPrintJob>(*this);
    std::shared_ptr<platform::PrintInfo> m_printInfo;
    platform::RunLoop::Id m_autosaveTimer = 0;
    int m_saveAsTypeIndex = 0;
    std::unique_ptr<platform::View> m_pSavePanelAccessoryView;
    platform::PopUpButton* m_pSaveAsTypeCombo = nullptr;
    platform::Button* m_pCustomIconCheck = nullptr;
    // The close question's answer while its Save runs the Save As panel: heard when the panel ends.
    CloseAnswer m_closeAfterSave;
    platform::String m_saveAsReason;
    bool m_bShouldShowVersionWarning = false;
    bool m_bCustomIconChecked = false;
    bool m_bClosing = false;
    bool m_bCoreClosed = false;
    // The user answered the close alert (or nothing was unsaved): the autosave has done its work.
    bool m_bCloseDecided = false;
    // Lets the end of a sheet find out whether the document still exists.
    std::shared_ptr<KorvantaDocument*> m_self = std::make_shared<KorvantaDocument*>(this);
    bool m_bWriting = false;
    CString m_pathBeforeWrite;
    std::filesystem::path m_recoveredFile;
    bool m_bRecovered = false;
};

// The selection's shadow flag (casts: true, receives: false): 0 without a document or with an empty
// selection; over the selected drawing elements -1 when there is none or their flags differ, else the
// common flag.
int GetSelectionShadowState(CBaseDoc* pDocument, bool bCasts);
