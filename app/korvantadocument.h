// KorvantaDocument: the application's document class. It owns the CMacKorvantaDoc that holds the model
// and forwards reading, writing, closing and the autosave timer to it. KorvantaController is the window
// controller that shows the document's model view. Beside them the shell services that find the view
// or document of a model.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/document.h"
#include "platform/runloop.h"

class CKorvantaModel;
class CMacKorvantaDoc;
class ISketchView;

class KorvantaDocument : public platform::Document
{
public:
    // Loads the preferences and the options once per run, before the first document is made.
    KorvantaDocument();
    ~KorvantaDocument() override;

    CMacKorvantaDoc* GetDoc() const { return m_pDoc.get(); }
    CKorvantaModel* GetModel() const;

    bool readFromFile(const std::filesystem::path& path, const std::string& type) override;
    bool writeToFile(const std::filesystem::path& path, const std::string& type) override;
    bool writeToCurrentFile(const std::filesystem::path& path, const std::string& type);
    // Counts a Save As, then saves as usual.
    bool saveDocumentAs(const std::filesystem::path& path) override;
    void loadTemplate();
    void loadTemplateWithPath(const std::filesystem::path& path);
    // Back to the file's contents as last saved; false when it cannot be read.
    bool revertToSaved();
    void close() override;

    // Passes the change on, then a done change to the document's autosave.
    void updateChangeCount(int change) override;
    platform::String displayName() const override;
    bool isEmpty() const;

    // A one-shot timer sending onAutosave, scheduled only when none is held.
    void startAutosaveTimer(double seconds);
    void stopAutosaveTimer();
    void onAutosave();
    bool hasAutosaveTimer() const { return m_autosaveTimer != 0; }

    // Section display toggles of the View menu.
    void sectionToggleDisplay();
    void sectionToggleActivation();
    void sectionHideAll();
    void sectionUnhideAll();

private:
    std::unique_ptr<CMacKorvantaDoc> m_pDoc;
    platform::RunLoop::Id m_autosaveTimer = 0;
};

class KorvantaController : public platform::WindowController
{
public:
    KorvantaController() = default;
    ~KorvantaController() override;

    // The model view of the window; not owned.
    ISketchView* view() const { return m_pView; }
    void setView(ISketchView* pView) { m_pView = pView; }
    KorvantaDocument* korvantaDocument() const;
    // Redraws the view.
    void invalidateView();
    // The window became main: its document becomes the current one and its view the active one.
    void windowDidBecomeMain();

    // The controller that shows the view, or null.
    static KorvantaController* controllerForView(ISketchView* pView);

private:
    ISketchView* m_pView = nullptr;
};

// The view of the open document whose model it is; null when no window shows it.
ISketchView* FindViewForModel(CKorvantaModel* pModel);
// The open KorvantaDocument whose model it is; null asks for the active model's.
KorvantaDocument* FindKorvantaDocumentForModel(CKorvantaModel* pModel);
