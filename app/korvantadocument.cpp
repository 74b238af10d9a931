/*
 * Backs an open model file with a core document, m_pDoc, and ties it to its window. Reads, writes,
 * template loads and section toggles pass straight through to m_pDoc, while closing and reverting
 * first empty the model with undo suspended. The constructor enters the document in the shared
 * DocumentController. The lookups at the end walk that controller's list to get from a model or
 * view to its document or window controller. The autosave timer calls back into the document, so
 * it must be stopped before the document goes.
 */
#include "app/korvantadocument.h"

#include "app/documentglue.h"
#include "app/korvantaeditdoc.h"
#include "foundation/CString.h"
#include "foundation/supportfolders.h"
#include "model/root/activeview.h"
#include "model/undo/undomanager.h"
#include "platform/defaults.h"
#include "platform/notifications.h"
#include "view/document/preferences.h"
#include "viewapi/isketchview.h"

namespace
{

const char* const kModelFileType = "kvr";

CString PathText(const std::filesystem::path& path)
{
    return CString(path.string().c_str());
}

} // namespace

KorvantaDocument::KorvantaDocument()
{
    // Runs ahead of everything else here, so the core document below is made after it.
    PrepareFirstDocument();
    setFileType(kModelFileType);
    m_pDoc = std::make_unique<CMacKorvantaDoc>(this);
    if (platform::UserDefaults::standard().boolForKey("DisableAutoSave"))
        m_pDoc->SetAutoSaveAllowed(false);
    platform::DocumentController::shared().addDocument(this);
}

KorvantaDocument::~KorvantaDocument()
{
    // The timer's callback holds a bare this, so it is cancelled first. The document then leaves
    // the shared list before m_pDoc goes, so no lookup finds it half destroyed.
    stopAutosaveTimer();
    platform::DocumentController::shared().removeDocument(this);
    m_pDoc.reset();
}

CKorvantaModel* KorvantaDocument::GetModel() const
{
    // Null without a core document, so a lookup by model simply passes such a document over.
    return m_pDoc ? m_pDoc->GetModel() : nullptr;
}

bool KorvantaDocument::readFromFile(const std::filesystem::path& path, const std::string&)
{
    return m_pDoc->OpenFile(PathText(path));
}

bool KorvantaDocument::writeToFile(const std::filesystem::path& path, const std::string&)
{
    return m_pDoc->SaveToFile(PathText(path));
}

bool KorvantaDocument::writeToCurrentFile(const std::filesystem::path& path, const std::string& type)
{
    return writeToFile(path, type);
}

bool KorvantaDocument::saveDocumentAs(const std::filesystem::path& path)
{
    // Counted before the save is tried, so a save that fails has been counted too.
    Preferences::IncrementNewModelCount();
    return platform::Document::saveDocumentAs(path);
}

void KorvantaDocument::loadTemplate()
{
    // The default template is the resources' template model, when there is one.
    const CString found = FindSupportFolder(u"default.kvr", u"Templates");
    // Without a template file the document keeps the contents it already has.
    if (!found.IsEmpty())
        m_pDoc->LoadTemplate(found);
}

void KorvantaDocument::loadTemplateWithPath(const std::filesystem::path& path)
{
    m_pDoc->LoadTemplate(PathText(path));
}

bool KorvantaDocument::revertToSaved()
{
    // A document never saved has no file to go back to, so its contents stay untouched.
    if (fileName().empty())
        return false;
    {
        // Emptying the model must not become an undo step. The suspension ends with this block,
        // before the file is read.
        CUndoSuspend suspend(true);
        m_pDoc->DeleteContents();
    }
    const bool bRead = openFile(fileName(), fileType());
    // Activation and the notification follow a failed read too; the old contents are gone by then,
    // and the result tells the caller which case it was.
    m_pDoc->Activate();
    platform::NotificationCenter::defaultCenter().postNotificationName("ModelDidRevert", this);
    return bRead;
}

void KorvantaDocument::close()
{
    {
        // The core document hears of the close while its contents still exist. Only then are they
        // deleted, both with undo suspended.
        CUndoSuspend suspend(true);
        m_pDoc->OnClose();
        m_pDoc->DeleteContents();
    }
    stopAutosaveTimer();
    platform::Document::close();
}

void KorvantaDocument::updateChangeCount(int change)
{
    platform::Document::updateChangeCount(change);
    // Only a done change reaches the core document; other kinds stop at the base class.
    if (change == platform::kChangeDone)
        m_pDoc->OnDocumentChanged();
}

platform::String KorvantaDocument::displayName() const
{
    return platform::Document::displayName();
}

bool KorvantaDocument::isEmpty() const
{
    return m_pDoc->IsEmpty();
}

void KorvantaDocument::startAutosaveTimer(double seconds)
{
    // A pending timer keeps its deadline: after a call with 300 seconds, a second call with 60
    // changes nothing.
    if (m_autosaveTimer != 0 && platform::RunLoop::main().isTimerValid(m_autosaveTimer))
        return;
    m_autosaveTimer = platform::RunLoop::main().performAfterDelay(seconds,
                                                                  [this]
                                                                  {
                                                                      // Cleared before the autosave runs, so that
                                                                      // onAutosave can lead to a new startAutosaveTimer
                                                                      // without the fired timer counting as held.
                                                                      m_autosaveTimer = 0;
                                                                      onAutosave();
                                                                  });
}

void KorvantaDocument::stopAutosaveTimer()
{
    if (m_autosaveTimer != 0)
        platform::RunLoop::main().cancelTimer(m_autosaveTimer);
    m_autosaveTimer = 0;
}

void KorvantaDocument::onAutosave()
{
    m_pDoc->OnAutoSaveTimer();
}

void KorvantaDocument::sectionToggleDisplay()
{
    m_pDoc->ToggleSectionPlanes();
}

void KorvantaDocument::sectionToggleActivation()
{
    m_pDoc->ToggleSectionCuts();
}

void KorvantaDocument::sectionHideAll()
{
    m_pDoc->HideSectionPlanes(true);
}

void KorvantaDocument::sectionUnhideAll()
{
    m_pDoc->HideSectionPlanes(false);
}

// ---- the window controller

KorvantaController::~KorvantaController()
{
    // The active view is shared by all windows, so it is cleared only when it is this window's;
    // another window's view stays active.
    if (m_pView != nullptr && GetActiveView() == m_pView)
        SetActiveView(nullptr);
}

KorvantaDocument* KorvantaController::korvantaDocument() const
{
    return dynamic_cast<KorvantaDocument*>(document());
}

void KorvantaController::invalidateView()
{
    if (m_pView != nullptr)
        m_pView->Invalidate(false);
}

void KorvantaController::windowDidBecomeMain()
{
    KorvantaDocument* pDocument = korvantaDocument();
    platform::DocumentController::shared().setCurrentDocument(pDocument);
    if (pDocument != nullptr)
        pDocument->GetDoc()->Activate();
    // Set last, once the document is current and activated. A window without a document still
    // makes its view the active one.
    SetActiveView(m_pView);
}

KorvantaController* KorvantaController::controllerForView(ISketchView* pView)
{
    if (pView == nullptr)
        return nullptr;
    for (platform::Document* pDocument : platform::DocumentController::shared().documents())
        for (platform::WindowController* pController : pDocument->windowControllers())
        {
            KorvantaController* pKorvanta = dynamic_cast<KorvantaController*>(pController);
            if (pKorvanta != nullptr && pKorvanta->view() == pView)
                return pKorvanta;
        }
    return nullptr;
}

KorvantaDocument* FindKorvantaDocumentForModel(CKorvantaModel* pModel)
{
    // Only direct callers get this fallback: FindViewForModel turns a null model away before it
    // calls here.
    if (pModel == nullptr)
        pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr)
        return nullptr;
    for (platform::Document* pDocument : platform::DocumentController::shared().documents())
    {
        KorvantaDocument* pKorvanta = dynamic_cast<KorvantaDocument*>(pDocument);
        if (pKorvanta != nullptr && pKorvanta->GetModel() == pModel)
            return pKorvanta;
    }
    return nullptr;
}

ISketchView* FindViewForModel(CKorvantaModel* pModel)
{
    if (pModel == nullptr)
        return nullptr;
    KorvantaDocument* pDocument = FindKorvantaDocumentForModel(pModel);
    if (pDocument == nullptr)
        return nullptr;
    // The first controller that has a view wins; a document without such a window gives null.
    for (platform::WindowController* pController : pDocument->windowControllers())
        if (KorvantaController* pKorvanta = dynamic_cast<KorvantaController*>(pController))
            if (pKorvanta->view() != nullptr)
                return pKorvanta->view();
    return nullptr;
}
