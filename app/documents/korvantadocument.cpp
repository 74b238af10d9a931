/*
 * Ties one model file to the platform's document machinery: reading, writing, titles, closing,
 * reverting, autosave and the sheets that ask the user. The model work goes through m_pDoc, while
 * the base class keeps the file name and the change count. A save runs through writeVersion and is
 * completed by setFileName; the two share m_bWriting and m_pathBeforeWrite. A close runs from the
 * question in canCloseDocument, possibly over the Save As panel, to korvantaDocumentShouldClose,
 * which tears down the core and passes the answer on. Sheets that work on the document afterwards
 * reach it through the weak m_self.
 */
#include "app/documents/korvantadocument.h"

#include "app/actions/applicationnotifications.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/documentglue.h"
#include "app/documents/fonttracker.h"
#include "app/documents/mackorvantadoc.h"
#include "app/documents/modelfilecheck.h"
#include "app/documents/templatemanager.h"
#include "app/modelview/documentwindowcontroller.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/plugins/pluginmanager.h"
#include "foundation/CString.h"
#include "foundation/cexception.h"
#include "foundation/filepath.h"
#include "foundation/msgbox.h"
#include "foundation/notificationcenter.h"
#include "foundation/supportfolders.h"
#include "model/components/component.h"
#include "model/entity/layermanager.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "platform/application/alert.h"
#include "platform/application/filepanel.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "platform/base/files.h"
#include "platform/base/notifications.h"
#include "platform/base/pathtext.h"
#include "platform/menus/menu.h"
#include "platform/printing/printing.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/popupbutton.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tools/document/edittexturehelper.h"
#include "view/document/preferences.h"
#include "view/sketchview.h"
#include "view/toolmanager.h"
#include "viewapi/isketchview.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace
{

constexpr UINT kUntitledTitle = 20353;
const char kSource[] = "app/korvantadocument";
const char kModelFileType[] = "kvr";
// The globe viewer's two layers.
const char16_t kTerrainLayerName[] = u"Orvinia Terrain";
const char16_t kSnapshotLayerName[] = u"Orvinia Snapshot";
// The items of the file-version choice, one per version a save can write.
constexpr int kSaveAsTypeCount = 5;

// The zero delay puts the import behind the work of the present turn, so readFromFile has returned
// and the new untitled document exists when the plugin manager runs. The path is captured by value
// because the caller's string is gone by then.
void ImportOnTheNextTurn(const std::string& path)
{
    platform::RunLoop::main().performAfterDelay(0, [=] { KvrPluginManager::pluginManager().doImport(path); });
}

// "SuppressVersionWarning" holds "major.minor.build" of the version the user stopped the warning
// for; a text that does not read so counts as the current version.
bool VersionWarningAllowed(int64_t reference)
{
    const std::string text =
        platform::UserDefaults::standard().stringForKey("SuppressVersionWarning").value_or(std::string());
    // An empty or one-character text counts as no choice, and the warning is allowed. Longer text
    // that does not parse leaves number equal to reference, and since equal is not less, the
    // warning stays off.
    if (text.size() <= 1)
        return true;
    int major = 0, minor = 0, build = 0;
    int64_t number = reference;
    if (std::sscanf(text.c_str(), "%d.%d.%d", &major, &minor, &build) == 3)
        number = CVersionInfo::MakeVersionNumber(major, minor, build);
    return number < reference;
}

int CurrentMajorVersion()
{
    return CVersionInfo::GetFileVersion() / 1000;
}

} // namespace

const char* const kKorvantaDocumentType = "Korvanta Document";
const char* const kKorvantaKmzType = "Korvanta KMZ";

platform::String DisplayNameOfPath(const std::filesystem::path& path)
{
    std::string name = path.filename().string();
    // The length test keeps size() - 4 from wrapping round on short names. The extension is
    // compared in lower case, so House.KVR is shown as House, while House.kmz keeps its ending.
    if (name.size() >= 4)
    {
        std::string extension = name.substr(name.size() - 4);
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (extension == ".kvr")
            name.erase(name.size() - 4);
    }
    return platform::shownPathString(name);
}

// The indices follow the order of the pop-up's items: 0 gives 7000 and 4 gives 3000. Index 0 has
// no case of its own, and an index outside the list, such as -1, also falls to the newest version.
int FileVersionForSaveAsIndex(int index)
{
    switch (index)
    {
    case 1:
        return 6000;
    case 2:
        return 5000;
    case 3:
        return 4000;
    case 4:
        return 3000;
    default:
        return 7000;
    }
}

KorvantaDocument::KorvantaDocument(const RunContext& run) : m_run(run)
{
    // The options have to be loaded before the model document is made. Undo recording is then
    // suspended until the constructor ends, so that building the model leaves no undo step.
    InitializeModelLayer();
    setFileType(kKorvantaDocumentType);
    CUndoSuspend suspend(true);
    m_pDoc = std::make_unique<CMacKorvantaDoc>(this);
    if (platform::UserDefaults::standard().boolForKey("DisableAutoSave"))
        m_pDoc->SetAutoSaveAllowed(false);
    m_pFontTracker = std::make_unique<CFontTracker>(m_pDoc.get());
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(
        this,
        [this](const platform::Notification& n)
        {
            // The notification is a broadcast: only a change to this document's own model
            // refreshes the tracker. The test of newModel keeps a change to no model from matching
            // a document that has none.
            const auto* pChange = static_cast<const ModelChangeNotification*>(n.object);
            if (pChange != nullptr && pChange->newModel != nullptr && pChange->newModel == GetModel())
                m_pFontTracker->Refresh();
        },
        notification::kModelChanged);
    center.addObserver(
        this, [this](const platform::Notification&) { m_pFontTracker->Refresh(); },
        notification::kKeyWindowChanged);
    platform::DocumentController::shared().addDocument(this);
}

KorvantaDocument::~KorvantaDocument()
{
    // The controller leaves the document's list before it is destroyed, so the list is not left
    // with a dangling pointer to it.
    if (m_pOwnController)
        removeWindowController(m_pOwnController.get());
    m_pOwnController.reset();
    stopAutosaveTimer();
    platform::DocumentController::shared().removeDocument(this);
    // The observers capture this and use m_pFontTracker, so they go before the tracker does. The
    // tracker in turn goes before m_pDoc, whose model its destructor still needs.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    CUndoSuspend suspend(true);
    m_pFontTracker.reset();
    m_pDoc.reset();
}

CKorvantaModel* KorvantaDocument::GetModel() const
{
    return m_pDoc ? m_pDoc->GetModel() : nullptr;
}

DocumentWindowController* KorvantaDocument::makeWindowControllers()
{
    if (!m_pOwnController)
    {
        m_pOwnController = DocumentWindowController::make(m_run);
        addWindowController(m_pOwnController.get());
        // The window's actions on one model come to the document after the controller.
        m_pOwnController->setNextResponder(this);
    }
    return m_pOwnController.get();
}

DocumentWindowController* KorvantaDocument::firstWindowController() const
{
    // The base class lists plain window controllers, so the cast picks the first one of this
    // application's kind. Callers must expect null for a document without a window.
    for (platform::WindowController* pController : windowControllers())
        if (auto* pWindow = dynamic_cast<DocumentWindowController*>(pController))
            return pWindow;
    return nullptr;
}

bool KorvantaDocument::readFromFile(const std::filesystem::path& path, const std::string& type)
{
    // A KMZ is not read into this document: a new untitled document is made and the import is
    // queued for it. True tells the caller that the file has been taken on, not that the import
    // succeeded.
    if (type == kKorvantaKmzType)
    {
        KorvantaDocumentController::shared().makeUntitledDocumentOfType(kKorvantaKmzType);
        ImportOnTheNextTurn(path.string());
        return true;
    }
    if (!m_pDoc)
        return false;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName(notification::kWillLoadModel, this);
    bool bOpened = false;
    // The check comes before OpenFile, so a file it refuses is reported to the user and does not
    // touch the model.
    if (const ModelFileCheck file = ModelFileCheck::ofFile(path); !file.opens())
        AfxMessageBox(file.message());
    else
        bOpened = m_pDoc->OpenFile(CStringFromPath(path));
    center.postNotificationName(notification::kDidLoadModel, this);
    if (!bOpened)
        return false;
    // The model's reading leaves the file version at the current one.
    const int64_t reference = static_cast<int64_t>(CurrentMajorVersion()) * 1000000;
    // The warning needs both a file of an older version and a user who has not silenced it for the
    // current one; showVersionWarning reads the flag later. With a current file version of 7000
    // the reference is 7 * 1000000 = 7000000.
    m_bShouldShowVersionWarning =
        m_pDoc->GetOpenedKind() == ModelFileKind::OlderVersion && VersionWarningAllowed(reference);
    return true;
}

// Only the answer 0 silences the warning. With a current file version of 7000 it stores "7.0.0",
// which VersionWarningAllowed parses again; a later major version raises the reference and so
// allows the warning once more.
void KorvantaDocument::verWarningEnd(int returnCode)
{
    if (returnCode != 0)
        return;
    platform::UserDefaults::standard().setString("SuppressVersionWarning",
                                                 std::to_string(CurrentMajorVersion()) + ".0.0");
}

bool KorvantaDocument::writeToFile(const std::filesystem::path& path, const std::string&)
{
    return writeVersion(path, saveAsTypeIndex());
}

bool KorvantaDocument::writeToCurrentFile(const std::filesystem::path& path, const std::string&)
{
    return writeVersion(path, 0);
}

// Does not go through writeVersion: neither the change count nor the writing flag is touched here,
// because writing a copy does not make this document a saved one.
bool KorvantaDocument::writeCopyToFile(const std::filesystem::path& path)
{
    if (!m_pDoc || refuseFileOpenElsewhere(path))
        return false;
    CVersionInfo::SetFileVersion(FileVersionForSaveAsIndex(saveAsTypeIndex()));
    return m_pDoc->WriteCopy(CStringFromPath(path));
}

bool KorvantaDocument::writeVersion(const std::filesystem::path& path, int saveAsTypeIndex)
{
    if (!m_pDoc)
        return false;
    CVersionInfo::SetFileVersion(FileVersionForSaveAsIndex(saveAsTypeIndex));
    // The write records the new path in the model: setFileName compares with the one before.
    m_pathBeforeWrite = GetModel()->m_loadedPathname;
    // On success the flag stays set until setFileName consumes it together with m_pathBeforeWrite.
    // On failure it is cleared, or a later setFileName would compare with the path kept for a
    // write that did not succeed.
    m_bWriting = true;
    const bool bSaved = m_pDoc->SaveToFile(CStringFromPath(path));
    if (bSaved)
        updateChangeCount(platform::kChangeCleared);
    else
        m_bWriting = false;
    return bSaved;
}

bool KorvantaDocument::keepBackupFile() const
{
    return Preferences::GetSaveBackup();
}

void KorvantaDocument::setSaveAsTypeIndex(int index)
{
    m_saveAsTypeIndex = index;
    if (m_pSaveAsTypeCombo != nullptr)
        m_pSaveAsTypeCombo->selectItemAtIndex(index);
}

// While the pop-up exists its selection is the truth; m_saveAsTypeIndex stands in before it is
// built and after closeCoreDocument has dropped it.
int KorvantaDocument::saveAsTypeIndex() const
{
    return m_pSaveAsTypeCombo != nullptr ? m_pSaveAsTypeCombo->indexOfSelectedItem() : m_saveAsTypeIndex;
}

// The "ModelSaveOptions" view: the file-version choice, newest first, and the custom icon box.
void KorvantaDocument::buildSaveOptions()
{
    auto pView = std::make_unique<platform::View>(platform::Rect{0, 0, 340, 64});
    auto label = std::make_unique<platform::TextField>(platform::Rect{10, 36, 100, 20});
    label->setStringValue(platform::String(u"File version:"));
    label->setEditable(false);
    label->setDrawsBackground(false);
    pView->addSubview(std::move(label));
    // The titles are derived from the version table, so index 0 reads "Korvanta 7" (7000 / 1000)
    // and index 4 reads "Korvanta 3".
    auto combo = std::make_unique<platform::PopUpButton>(platform::Rect{115, 34, 180, 24});
    for (int index = 0; index < kSaveAsTypeCount; ++index)
        combo->addItemWithTitle(platform::String::fromUTF8(
            "Korvanta " + std::to_string(FileVersionForSaveAsIndex(index) / 1000)));
    // The view takes ownership and addSubview hands back the bare pointer kept here. It is valid
    // only as long as m_pSavePanelAccessoryView holds the view.
    m_pSaveAsTypeCombo = static_cast<platform::PopUpButton*>(pView->addSubview(std::move(combo)));
    auto check = std::make_unique<platform::Button>(platform::Rect{10, 8, 250, 20});
    check->setButtonType(platform::kSwitchButton);
    check->setTitle("Create custom icon");
    check->setTarget(this);
    check->setAction("onCustomIconChecked:");
    m_pCustomIconCheck = static_cast<platform::Button*>(pView->addSubview(std::move(check)));
    m_pSavePanelAccessoryView = std::move(pView);
}

void KorvantaDocument::prepareSavePanel(platform::SavePanel* pPanel)
{
    // A document with a file is saved beside it; a new one where models were last kept (else the
    // panel's own start: the documents folder).
    if (pPanel != nullptr)
        pPanel->setDirectory(!fileName().empty() ? fileName().parent_path()
                                                 : GetDefaultFolder(kModelsFolder));
    if (!m_pSavePanelAccessoryView)
        buildSaveOptions();
    // The view is reused between panels, so its controls are set anew each time: the icon box from
    // the preferences, the version back to the newest. buildSaveOptions must have run by now,
    // since the icon box is used without a null check.
    m_bCustomIconChecked = platform::UserDefaults::standard().boolForKey("CreateCustomIcon");
    m_pCustomIconCheck->setState(m_bCustomIconChecked ? platform::kOnState : platform::kOffState);
    setSaveAsTypeIndex(0);
    if (pPanel != nullptr)
        pPanel->setAccessoryView(m_pSavePanelAccessoryView.get());
}

void KorvantaDocument::runSaveAsPanel()
{
    auto panel = std::make_shared<platform::SavePanel>();
    panel->setRequiredFileType(kModelFileType);
    prepareSavePanel(panel.get());
    // A file that could not be saved in place is saved anew beside it; a recovered model is offered its
    // own file's name and folder: the user confirms writing there.
    if (!m_saveAsReason.empty())
    {
        // The exchange empties the reason, so the title appears on this one panel and not on the
        // next.
        panel->setTitle(std::exchange(m_saveAsReason, platform::String()));
        panel->setDirectory(fileName().parent_path());
    }
    const std::filesystem::path& named = fileName().empty() ? m_recoveredFile : fileName();
    if (fileName().empty() && m_recoveredFile.has_parent_path())
        panel->setDirectory(m_recoveredFile.parent_path());
    const platform::String name = named.empty() ? platform::String(displayName().units() + u".kvr")
                                                : platform::pathString(named.filename());
    DocumentWindowController* pController = firstWindowController();
    std::weak_ptr<KorvantaDocument*> self = m_self;
    // The sheet keeps the panel until it ends; the document may have gone by then.
    panel->beginSheetForDirectory(panel->directory(), name,
                                  pController != nullptr ? pController->window() : nullptr,
                                  [self, panel](int returnCode)
                                  {
                                      if (const std::shared_ptr<KorvantaDocument*> pAlive = self.lock())
                                          (*pAlive)->savePanelDidEnd(*panel, returnCode);
                                  });
}

void KorvantaDocument::savePanelDidEnd(platform::SavePanel& panel, int returnCode)
{
    // Taken out first, so that a pending close is answered once and a later Save As panel cannot
    // find it. Cancel, an empty name and a failed save all leave bSaved false, which answers the
    // close with no.
    const CloseAnswer closeAfterSave = std::exchange(m_closeAfterSave, nullptr);
    bool bSaved = false;
    if (returnCode == platform::kOKButton && !panel.filename().empty())
    {
        const int chosen = saveAsTypeIndex();
        bSaved = saveDocumentAs(panel.filename());
        if (bSaved)
        {
            m_saveAsTypeIndex = chosen;
            SetDefaultFolder(kModelsFolder, panel.filename().parent_path());
        }
    }
    if (closeAfterSave)
        korvantaDocumentShouldClose(bSaved, closeAfterSave);
}

bool KorvantaDocument::hasOrviniaLayers() const
{
    // Any link of this chain may be missing, which gives false. Both layers must be found; one
    // alone is not enough.
    CKorvantaModel* pModel = GetModel();
    CComponent* pRoot = pModel != nullptr ? pModel->GetRootComponent() : nullptr;
    CLayerManager* pLayers = pRoot != nullptr ? pRoot->GetLayerManager() : nullptr;
    return pLayers != nullptr && pLayers->FindLayer(kTerrainLayerName) != nullptr &&
           pLayers->FindLayer(kSnapshotLayerName) != nullptr;
}

void KorvantaDocument::onCustomIconChecked(bool bChecked)
{
    // setFileName decides on the icon from the stored value, not from this member, so the box has
    // to reach the user defaults before the save is done.
    m_bCustomIconChecked = bChecked;
    platform::UserDefaults::standard().setBool("CreateCustomIcon", bChecked);
}

void KorvantaDocument::showVersionWarning()
{
    if (!m_bShouldShowVersionWarning)
        return;
    const platform::Bundle& bundle = platform::Bundle::main();
    platform::AlertRequest request;
    request.title = platform::String(u"Korvanta");
    // What a save will do is said only when the file can be saved in place.
    const bool bWritable = !fileName().empty() && platform::FileManager::isWritable(fileName());
    request.message = bundle.localizedString(
        platform::String(bWritable ? u"OlderVersionWarning" : u"OlderVersionWarningReadOnly"));
    request.alternateButton = bundle.localizedString(platform::String(u"OlderVersionWarningSuppress"));
    DocumentWindowController* pController = firstWindowController();
    // The answer only touches the user defaults: it may come after the document has gone.
    platform::runAlertSheet(pController != nullptr ? pController->window() : nullptr, request,
                            [](int returnCode) { verWarningEnd(returnCode); });
}

void KorvantaDocument::setFileName(const std::filesystem::path& fileName)
{
    platform::Document::setFileName(fileName);
    // Saved to a file of its own, the model is that file's.
    m_bRecovered = false;
    CKorvantaModel* pModel = GetModel();
    if (pModel != nullptr)
    {
        const CString path = CStringFromPath(fileName);
        // During a write the model already carries the new path, so the one kept by writeVersion
        // is compared instead. A model loaded from /a/x.kvr and written to /a/y.kvr gets a new
        // GUID; written to /a/x.kvr it keeps the old one, and so does a new model, whose loaded
        // path is empty.
        const CString loaded = m_bWriting ? m_pathBeforeWrite : pModel->m_loadedPathname;
        m_bWriting = false;
        if (!loaded.IsEmpty() && loaded != path)
        {
            // Saved under another name the model is another model.
            CGuid guid = pModel->GetGuid();
            guid.Generate();
            pModel->SetGuid(guid);
            if (CComponent* pRoot = pModel->GetRootComponent())
                pRoot->RemoveModelID();
        }
        pModel->m_loadedPathname = path;
        CNotificationCenter::GetInstance()->PostNotification(notification::kModelNameChanged, nullptr);
    }
    if (DocumentWindowController* pController = firstWindowController())
        if (pController->window() != nullptr)
            pController->window()->setTitle(pController->windowTitleForDocumentDisplayName(title()));
    if (platform::UserDefaults::standard().boolForKey("CreateCustomIcon"))
        addCustomIcon();
}

bool KorvantaDocument::refuseFileOpenElsewhere(const std::filesystem::path& path)
{
    // Two windows on one file: whichever saved last would silently undo the other's work.
    platform::Document* pOpen = platform::DocumentController::shared().documentForFileName(path);
    if (pOpen == nullptr || pOpen == this)
        return false;
    // The title of the other document's window is preferred, as that is what the user sees; the
    // display name serves a document without a window.
    platform::String window = pOpen->displayName();
    if (auto* pOther = dynamic_cast<KorvantaDocument*>(pOpen))
        if (DocumentWindowController* pController = pOther->firstWindowController();
            pController != nullptr && pController->window() != nullptr)
            window = pController->window()->title();
    platform::AlertRequest request;
    request.title = platform::String(u"Korvanta");
    request.message =
        platform::String::fromUTF8(path.string() + ": the file is open in the window \u201C" + window.utf8() +
                                   "\u201D. Close that window first, or save under another name.");
    platform::runAlert(request);
    return true;
}

bool KorvantaDocument::saveDocumentAs(const std::filesystem::path& path)
{
    // Refusing comes before counting, so a save that is turned down does not count as a Save As.
    if (refuseFileOpenElsewhere(path))
        return false;
    Preferences::CountSaveAs();
    return platform::Document::saveDocumentAs(path);
}

void KorvantaDocument::loadTemplate()
{
    m_pDoc->LoadTemplate(CTemplateManager::GetDefaultTemplatePath().c_str());
}

void KorvantaDocument::loadTemplateWithPath(const std::filesystem::path& path)
{
    // An empty path leaves the model as it is. Otherwise the path is normalised as text, without
    // looking at the disk: /a/./b/../c.kvr becomes /a/c.kvr.
    if (path.empty())
        return;
    m_pDoc->LoadTemplate(CStringFromPath(path.lexically_normal()));
}

bool KorvantaDocument::revertToSaved()
{
    if (fileName().empty())
        return false;
    // Nothing of the revert, the read included, may become an undo step.
    CUndoSuspend suspend(true);
    // The old contents go first, so that the file is not read on top of them. Activation and both
    // notifications follow whatever the read answered; only the returned value tells the caller
    // whether it succeeded.
    m_pDoc->DeleteContents();
    const bool bRead = openFile(fileName(), fileType());
    m_pDoc->Activate();
    platform::NotificationCenter::defaultCenter().postNotificationName(notification::kModelDidRevert, this);
    CNotificationCenter::GetInstance()->PostNotification(notification::kOnFileOpen,
                                                         CKorvantaModel::GetActiveModel());
    return bRead;
}

void KorvantaDocument::revertDocumentToSaved()
{
    if (fileName().empty())
        return;
    // Without changes there is nothing to lose, so the revert runs at once. Otherwise it waits for
    // the sheet's answer, which may come after this function has returned.
    if (!isDocumentEdited())
    {
        revertToSaved();
        return;
    }
    platform::AlertRequest request;
    request.title = platform::String::fromUTF8(
        "Do you want to revert to the most recently saved version of \u201C" + title().utf8() + "\u201D?");
    request.message = platform::String(u"Your current changes will be lost.");
    request.defaultButton = platform::String(u"Revert");
    request.alternateButton = platform::String(u"Cancel");
    request.cancelAnswer = platform::AlertAlternate;
    DocumentWindowController* pController = firstWindowController();
    std::weak_ptr<KorvantaDocument*> self = m_self;
    platform::runAlertSheet(pController != nullptr ? pController->window() : nullptr, request,
                            [self](int returnCode)
                            {
                                if (const std::shared_ptr<KorvantaDocument*> pAlive = self.lock();
                                    pAlive && returnCode == platform::AlertDefault)
                                    (*pAlive)->revertToSaved();
                            });
}

void KorvantaDocument::closeCoreDocument()
{
    // Reached from korvantaDocumentShouldClose and again from close. The flag makes the second
    // call do nothing, as the model must be torn down only once.
    if (m_bCoreClosed)
        return;
    m_bCoreClosed = true;
    DocumentWindowController* pController = firstWindowController();
    // The lines these checks name are fixed: the text reaches the error stream on a user's road (a
    // package's document has no window), and must not move with every edit above it.
    if (pController == nullptr)
        AfxAssertFailedLine(kSource, 473, "controller != nil");
    else if (pController->GetView() != nullptr)
    {
        // A window without a view is ordinary until model windows get their content.
        if (auto* pView = dynamic_cast<CSketchView*>(pController->GetView()))
            pView->MakeCurrent();
        else
            AfxAssertFailedLine(kSource, 480, "documentView != NULL");
    }
    // The window may outlive the document for a moment: its tools must not reach the closed one.
    if (pController != nullptr)
        pController->setToolManager(nullptr);
    {
        // Emptying the model must not be recorded as an undo step. OnClose gets true when the user
        // has settled what happens to the changes or there were none, and it runs while the model
        // still has its contents.
        CUndoSuspend suspend(true);
        m_pDoc->OnClose(m_bCloseDecided || !isDocumentEdited());
        m_pDoc->DeleteContents();
    }
    stopAutosaveTimer();
    // The version choice is kept as it was chosen; the view and the print options go.
    m_saveAsTypeIndex = saveAsTypeIndex();
    // The bare pointers are cleared before the view that owns their controls is destroyed. With
    // the pop-up null, saveAsTypeIndex falls back to the member just stored.
    m_pSaveAsTypeCombo = nullptr;
    m_pCustomIconCheck = nullptr;
    m_pSavePanelAccessoryView.reset();
    m_pPrintJob->release();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void KorvantaDocument::close()
{
    if (m_bClosing)
        return;
    m_bClosing = true;
    closeCoreDocument();
    if (m_pOwnController && m_pOwnController->window() != nullptr)
    {
        platform::Window* pWindow = m_pOwnController->window();
        // The controller lets go of its view as if the user closed the window.
        m_pOwnController->windowWillClose();
        // windowWillClose has just been called by hand; without a delegate the window cannot
        // report its closing to the controller a second time.
        pWindow->setDelegate(nullptr);
        if (pWindow->isVisible())
            pWindow->close();
    }
    platform::Document::close();
    KorvantaDocumentController::shared().removeDocument(this);
}

// An unedited document is answered before this function returns. Otherwise the answer comes from
// the sheet, or later still from the Save As panel, so callers must not count on having it on
// return.
void KorvantaDocument::canCloseDocument(CloseAnswer answer)
{
    if (!isDocumentEdited())
    {
        korvantaDocumentShouldClose(true, answer);
        return;
    }
    const platform::Bundle& bundle = platform::Bundle::main();
    platform::AlertRequest request;
    request.title = platform::String(u"Korvanta");
    // The title goes in as it is, never read as a format.
    std::u16string message = bundle.localizedString(platform::String(u"SaveChangesQuestion")).units();
    if (const size_t at = message.find(u"%@"); at != std::u16string::npos)
        message.replace(at, 2, title().units());
    // Its changes exist only in the autosave it was read from: Don't Save lets them go for good.
    if (m_bRecovered)
        message +=
            u"\n\nThis model was recovered from its autosave after the program ended without saving it; "
            u"Don't Save deletes the recovered changes.";
    request.message = platform::String(message.c_str(), message.size());
    request.defaultButton = bundle.localizedString(platform::String(u"Save"));
    request.alternateButton = bundle.localizedString(platform::String(u"Don't Save"));
    request.otherButton = bundle.localizedString(platform::String(u"Cancel"));
    // Dismissing the sheet counts as Cancel, so it does not drop the changes; only the explicit
    // Don't Save does.
    request.cancelAnswer = platform::AlertOther;
    request.destructiveAnswer = platform::AlertAlternate;
    DocumentWindowController* pController = firstWindowController();
    std::weak_ptr<KorvantaDocument*> self = m_self;
    platform::runAlertSheet(pController != nullptr ? pController->window() : nullptr, request,
                            [self, answer = std::move(answer)](int returnCode)
                            {
                                const std::shared_ptr<KorvantaDocument*> pAlive = self.lock();
                                if (!pAlive)
                                    return;
                                KorvantaDocument* pDocument = *pAlive;
                                bool bShouldClose = returnCode == platform::AlertAlternate;
                                if (returnCode == platform::AlertDefault)
                                {
                                    const std::filesystem::path& file = pDocument->fileName();
                                    // The controller's save: another program's changes are
                                    // not written over without the user's word.
                                    if (KorvantaDocumentController::savesInPlace(file))
                                        bShouldClose =
                                            KorvantaDocumentController::shared().saveDocument(*pDocument);
                                    else
                                    {
                                        // Answered once the Save As panel has ended: saved, the
                                        // document closes (and a quit goes on to the next one).
                                        pDocument->m_closeAfterSave = answer;
                                        // True means that a panel has been started and
                                        // savePanelDidEnd gives the answer. Otherwise the pending
                                        // answer is withdrawn, and the close is answered with no
                                        // below.
                                        if (KorvantaDocumentController::shared().runSaveAs(*pDocument))
                                            return;
                                        pDocument->m_closeAfterSave = nullptr;
                                    }
                                }
                                pDocument->korvantaDocumentShouldClose(bShouldClose, answer);
                            });
}

void KorvantaDocument::korvantaDocumentShouldClose(bool bShouldClose, const CloseAnswer& answer)
{
    if (bShouldClose && m_pDoc)
    {
        // Set before closeCoreDocument, which passes it to OnClose: after Don't Save the document
        // still counts as edited, and only this flag says that the matter is settled.
        m_bCloseDecided = true;
        closeCoreDocument();
    }
    if (answer)
        answer(this, bShouldClose);
}

void KorvantaDocument::canCloseDocumentWithAnswer(std::function<void(bool)> answer)
{
    canCloseDocument(
        [answer = std::move(answer)](KorvantaDocument*, bool bShouldClose)
        {
            if (answer)
                answer(bShouldClose);
        });
}

void KorvantaDocument::updateChangeCount(int change)
{
    platform::Document::updateChangeCount(change);
    if (change == platform::kChangeDone)
        m_pDoc->ClearModified();
}

platform::String KorvantaDocument::displayName() const
{
    return platform::Document::displayName();
}

platform::String KorvantaDocument::title() const
{
    platform::String name;
    // The file's name comes first, then that of the file the model was recovered from, then the
    // untitled text from the resources in lower case. A model recovered from House.kvr thus reads
    // "House (Recovered)".
    if (!fileName().empty())
        name = DisplayNameOfPath(fileName());
    else if (!m_recoveredFile.empty())
        name = DisplayNameOfPath(m_recoveredFile);
    else
    {
        CString untitled;
        untitled.LoadString(kUntitledTitle);
        name = platform::String(static_cast<LPCTSTR>(untitled)).lowercase();
    }
    if (!m_bRecovered)
        return name;
    return platform::String::fromUTF8(name.utf8() + " (Recovered)");
}

void KorvantaDocument::setRecovered(bool bRecovered)
{
    m_bRecovered = bRecovered;
    if (DocumentWindowController* pController = firstWindowController())
        if (pController->window() != nullptr)
            pController->window()->setTitle(pController->windowTitleForDocumentDisplayName(title()));
}

bool KorvantaDocument::isEmpty() const
{
    return m_pDoc->IsEmpty();
}

std::shared_ptr<platform::PrintInfo> KorvantaDocument::printInfo()
{
    // The shared settings are copied on first use, so changes made for this document do not alter
    // the shared ones. Later calls return the same copy.
    if (!m_printInfo)
        m_printInfo = std::make_shared<platform::PrintInfo>(*platform::PrintInfo::sharedPrintInfo());
    return m_printInfo;
}

bool KorvantaDocument::printViewDefinition(CViewDefinition& definition)
{
    DocumentWindowController* pController = firstWindowController();
    CMacKorvantaView* pView = pController != nullptr ? pController->GetMacView() : nullptr;
    if (pView == nullptr)
        return false;
    // Assigned by value: the viewport size set below changes the caller's definition, not the
    // window's. When the function returns false, the caller's definition is left as it was.
    definition = *pView->GetViewDefinition();
    // The window's view draws in its screen's pixels; a print has the view's proportions in points,
    // which a point of a pixel and a half would round differently than a plain screen does.
    int width = 0, height = 0;
    definition.GetViewportSizeInPoints(pView->GetPixelScale(), width, height);
    definition.SetViewportSize(width, height);
    return true;
}

platform::Window* KorvantaDocument::printWindow()
{
    DocumentWindowController* pController = firstWindowController();
    return pController != nullptr ? pController->window() : nullptr;
}

void KorvantaDocument::runPrintSetup()
{
    platform::sendAction("runDocumentSetup:", nullptr, this);
}

void KorvantaDocument::startAutosaveTimer(double seconds)
{
    // A running timer keeps its first deadline: a second call with other seconds is ignored until
    // the timer has fired or been stopped.
    if (m_autosaveTimer != 0 && platform::RunLoop::main().isTimerValid(m_autosaveTimer))
        return;
    m_autosaveTimer = platform::RunLoop::main().performAfterDelay(seconds,
                                                                  [this]
                                                                  {
                                                                      // Zeroed before onAutosave, so that a new timer can
                                                                      // be started from within it. The callback holds a
                                                                      // bare this, which is why closeCoreDocument and the
                                                                      // destructor both stop the timer.
                                                                      m_autosaveTimer = 0;
                                                                      onAutosave();
                                                                  });
}

void KorvantaDocument::stopAutosaveTimer()
{
    // An id of 0 stands for no timer, so stopping twice cancels nothing the second time.
    if (m_autosaveTimer != 0)
        platform::RunLoop::main().cancelTimer(m_autosaveTimer);
    m_autosaveTimer = 0;
}

void KorvantaDocument::onAutosave()
{
    m_pDoc->OnAutosave();
}

// Whether section planes show and whether they cut are display settings, as the window's other ones
// are: changed with undo recording off, so that no operation needs to be open. The file stores them,
// so the change marks the document edited.
void KorvantaDocument::sectionToggleDisplay()
{
    {
        // The inner block ends the suspension before the change is counted.
        CUndoSuspend suspend;
        m_pDoc->ToggleSectionPlanes();
    }
    updateChangeCount(platform::kChangeDone);
}

void KorvantaDocument::sectionToggleActivation()
{
    {
        CUndoSuspend suspend;
        m_pDoc->ToggleSectionCuts();
    }
    updateChangeCount(platform::kChangeDone);
}

void KorvantaDocument::sectionHideAll()
{
    // The flag gives the direction: true hides the planes, false in sectionUnhideAll brings them
    // back.
    m_pDoc->HideSectionPlanes(true);
}

void KorvantaDocument::sectionUnhideAll()
{
    m_pDoc->HideSectionPlanes(false);
}
