/*
 * Reads and writes one model on behalf of a KorvantaDocument and keeps that document's change
 * count in step with the edits. Saving, saving a copy and autosaving share WriteFile, whose
 * behaviour is steered by the flags m_bAutoSaving, m_bQuietWrite and m_bDrawThumbnail set around
 * the call. A failed write leaves its text in m_writeProblem, which goes to an alert or, for an
 * autosave, to the status bar. Commits and undos arrive in OnTransactionEnd, option changes made
 * outside an operation in OnNotify. m_pDocument may be null, and the steps that need it are then
 * skipped.
 */
#include "app/documents/mackorvantadoc.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "app/actions/applicationnotifications.h"
#include "app/common/materialutils.h"
#include "app/documents/appservices.h"
#include "app/documents/korvantadocument.h"
#include "foundation/cexception.h"
#include "foundation/filepath.h"
#include "foundation/msgbox.h"
#include "foundation/notificationcenter.h"
#include "foundation/supportfolders.h"
#include "model/algorithms/facefinder.h"
#include "model/algorithms/mergecontroller.h"
#include "model/components/component.h"
#include "model/entity/entityset.h"
#include "model/entity/selectionset.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/root/savemodelfile.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "platform/base/atomicfile.h"
#include "platform/base/files.h"
#include "platform/base/notifications.h"
#include "platform/base/pathtext.h"
#include "platform/base/string.h"
#include "platform/colors/colorpanel.h"
#include "tools/document/autosavelist.h"
#include "view/document/preferences.h"
#include "view/document/shellservices.h"
#include "viewapi/isketchview.h"

namespace
{

constexpr UINT kWriteFailedMessage = 20333;
constexpr UINT kUntitledModelTitle = 20353;
constexpr UINT kAutoSaveFailedMessage = 20334;
constexpr UINT kMakeFaceOperation = 20057;
constexpr int kThumbnailSize = 128;

const char16_t* const kTooFewEdges = u"You must select at least 3 edges to create a face";

// A message about a file starts with the file's path, so the user knows which one it is.
CString AboutFile(LPCTSTR path, const CString& message)
{
    return ShownPath(path) + CString(u": ") + message;
}

CString AboutFile(LPCTSTR path, UINT messageId)
{
    CString message;
    message.LoadString(messageId);
    return AboutFile(path, message);
}

// Why a file could not be written there, in the system's words; empty when the system sees no reason.
// error is the errno the save failed with (0 when it gave none). A link's save replaces the file it
// leads to, which the reason then names.
CString WriteProblem(LPCTSTR path, int error)
{
    namespace fs = std::filesystem;
    // A full disk or an exhausted quota is tested first, because the folder and file checks below
    // could all pass and hide it.
    if (error == ENOSPC || error == EDQUOT)
        return CString(u"the disk is full");
    // The checks look at the file a link leads to, not at the link. When the two differ, each
    // reason starts with the target, as in "it leads to /b/model, and the folder does not exist".
    const fs::path given = PathFromCString(path);
    const fs::path file = platform::AtomicFileWriter::replacedFile(given);
    const std::string leadsTo =
        file != given ? "it leads to " + platform::shownPathString(file).utf8() + ", and " : std::string();
    // A bare file name has no parent path, so the current folder stands in for it; an empty path
    // would fail the exists check and be reported as a missing folder.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // With an error_code the filesystem calls report failure through their result instead of
    // throwing, so working out the reason cannot itself fail on an unreadable path.
    std::error_code ec;
    if (!fs::exists(folder, ec))
        return CString(platform::String::fromUTF8(leadsTo + "the folder does not exist"));
    if (!fs::is_directory(folder, ec))
        return CString(platform::String::fromUTF8(leadsTo + "there is a file where its folder should be"));
    // The new file is made beside the old one and renamed over it: the folder must take it.
    if (::access(folder.c_str(), W_OK) != 0)
        return CString(
            platform::String::fromUTF8(leadsTo + "the folder cannot be written: " + std::strerror(errno)));
    // A file that does not exist yet is fine here, as the save would create it; access on it would
    // fail and give a misleading reason.
    if (fs::exists(file, ec) && ::access(file.c_str(), W_OK) != 0)
        return CString(
            platform::String::fromUTF8(leadsTo + "the file cannot be written: " + std::strerror(errno)));
    // The errno of the save comes last: the checks above say which folder or file is at fault,
    // while strerror gives just the bare cause.
    if (error != 0)
        return CString(platform::String::fromUTF8(leadsTo + std::strerror(error)));
    // Empty tells WriteFile to fall back on the general message kWriteFailedMessage.
    return CString();
}

} // namespace

CMacKorvantaDoc::CMacKorvantaDoc(KorvantaDocument* pDocument) : m_pDocument(pDocument) {}

// Resolves a link before asking for the backup's name, so the message names the backup of the file
// that was really replaced. The text goes to stderr in any case, and to an alert unless the write
// is quiet.
void CMacKorvantaDoc::TellBackupNotKept(LPCTSTR path)
{
    const std::filesystem::path backup = platform::AtomicFileWriter::backupPath(
        platform::AtomicFileWriter::replacedFile(CString(path).ToUTF8()));
    // The save is done: what stands at the backup's name is the user's, and stays.
    const CString message(
        platform::String::fromUTF8("The model was saved, but its previous version could not be kept as " +
                                   backup.string() + ": something that is not a file has that name."));
    std::fprintf(stderr, "%s\n", message.ToUTF8().c_str());
    if (!m_bQuietWrite)
        AfxMessageBox(message);
}

CMacKorvantaDoc::~CMacKorvantaDoc() = default;

CArchiveReadObserver* CMacKorvantaDoc::RunReadObserver() const
{
    return m_pDocument != nullptr ? m_pDocument->runContext().pReadObserver : nullptr;
}

bool CMacKorvantaDoc::OpenFile(LPCTSTR path)
{
    // The file is read straight into m_model. ModelFileCheck then judges the result, so opens()
    // decides and not bLoaded alone; the kind is recorded for a refused file too.
    const bool bLoaded = m_model.LoadFile(path, RunReadObserver());
    const ModelFileCheck read = ModelFileCheck::ofRead(path, m_model, bLoaded);
    m_openedKind = read.kind();
    if (read.opens())
    {
        // Undo steps refer to the content before the load, so the manager is reset once the file
        // is accepted and before anyone can undo.
        if (CUndoManager* pUndo = GetUndoManager())
            pUndo->Reset();
        return true;
    }
    AfxMessageBox(read.message());
    return false;
}

// The tools are settled before the write so that the file holds what they had pending. The model's
// path changes after a good write alone: a failed save to a new place leaves the model tied to its
// former file.
bool CMacKorvantaDoc::SaveToFile(LPCTSTR path)
{
    PrepareToolsForSave();
    m_bLastSaveSucceeded = WriteFile(path);
    // The autosave of a saved document lies beside the file it was saved to.
    if (m_bLastSaveSucceeded)
        m_model.m_loadedPathname = path;
    DiscardAutoSave();
    return m_bLastSaveSucceeded;
}

bool CMacKorvantaDoc::WriteCopy(LPCTSTR path)
{
    PrepareToolsForSave();
    // The write gives an edited model a new GUID for the file it writes: that is the copy's, and the
    // open model keeps its own until it is saved itself.
    const CGuid guid = m_model.GetGuid();
    const bool bWritten = WriteFile(path, false);
    // The GUID is put back whether or not the write succeeded. WriteFile catches whatever is
    // thrown inside it, so this line is reached after a failure as well.
    m_model.SetGuid(guid);
    return bWritten;
}

// Returns false instead of throwing, with the reason in m_writeProblem. An autosave differs from a
// save in three ways here: it keeps no backup, it passes a callback that notes the file before it
// is put in place, and the model carries m_bAutoSaving while it is written.
bool CMacKorvantaDoc::WriteFile(LPCTSTR path, bool bNoteSaved)
{
    try
    {
        // The view is drawn before the model is written. With thumbnails off the view is not even
        // looked up, which matters when the display may be gone.
        if (ISketchView* pView = m_bDrawThumbnail ? FindViewForModel(&m_model) : nullptr)
            pView->RenderToDib(kThumbnailSize);
        m_model.m_bAutoSaving = m_bAutoSaving;
        // An autosave is no save over the user's file: the backup stays the file before the last save.
        const bool bBackup = !m_bAutoSaving && m_pDocument != nullptr && m_pDocument->keepBackupFile();
        int error = 0;
        int backupError = 0;
        // An autosave's entry records the file before it takes the autosave's place: a run killed
        // between the two leaves a file the list knows either way.
        std::function<void(const std::filesystem::path&)> beforeReplace;
        if (m_bAutoSaving)
            beforeReplace = [this](const std::filesystem::path& temporary)
            { NoteAutoSaveWritten(temporary); };
        const bool bWritten = SaveModelFile(m_model, path, bBackup, &error, &backupError, beforeReplace);
        // Cleared straight after the write, before any alert or notification can run other code
        // that would see the model as still autosaving.
        m_model.m_bAutoSaving = false;
        if (bWritten)
        {
            // A missing backup does not make the save fail: the user is told, and the write still
            // counts as done.
            if (backupError != 0)
                TellBackupNotKept(path);
            if (CUndoManager* pUndo = GetUndoManager(); pUndo != nullptr && bNoteSaved)
                pUndo->NoteFileSaved();
            // The notification takes a non-const pointer, hence the cast; the text belongs to the
            // caller, so observers must neither change it nor keep it.
            CNotificationCenter::GetInstance()->PostNotification(notification::kComponentFolderChanged,
                                                                 const_cast<TCHAR*>(path));
            return true;
        }
        std::printf("WriteToFile failed for %s\n", ShownPath(path).ToUTF8().c_str());
        const CString problem = WriteProblem(path, error);
        m_writeProblem = problem.IsEmpty() ? AboutFile(path, kWriteFailedMessage) : AboutFile(path, problem);
        if (!m_bQuietWrite)
            AfxMessageBox(m_writeProblem);
        return false;
    }
    catch (...)
    {
        // An exception jumps over the reset that follows SaveModelFile, so the flag has to be
        // cleared here too, or the model would stay marked as autosaving.
        m_model.m_bAutoSaving = false;
        std::fprintf(stderr, "Exception caught during document save\n");
        m_writeProblem = AboutFile(path, kWriteFailedMessage);
        if (!m_bQuietWrite)
            AfxMessageBox(m_writeProblem);
        return false;
    }
}

// Unlike OpenFile this gives no result, shows no alert and leaves the undo manager and the opened
// kind untouched.
void CMacKorvantaDoc::LoadTemplate(LPCTSTR path)
{
    m_model.LoadTemplate(path, RunReadObserver());
}

void CMacKorvantaDoc::OnClose(bool bDiscardAutoSave)
{
    if (bDiscardAutoSave)
        DiscardAutoSave();
    else
        StopAutoSaveTimer();
    // The tools are cleared while the model can still be the active one. The active model is then
    // unset before the notification goes out, so observers that ask for it already get null.
    m_toolManager.Clear();
    if (CKorvantaModel::GetActiveModel() == &m_model)
    {
        CKorvantaModel::SetActiveModel(nullptr);
        // This lives on the stack, so observers must not keep the pointer beyond the call.
        ModelChangeNotification change{&m_model, nullptr};
        platform::NotificationCenter::defaultCenter().postNotificationName(notification::kModelChanged,
                                                                           &change);
    }
}

CString CMacKorvantaDoc::GetDisplayName() const
{
    if (m_pDocument == nullptr)
        return CString();
    return CString(m_pDocument->displayName());
}

// Merges the selected edges and builds a face from them inside one undo operation. Both early
// returns come before StartOperation, so they leave no operation open.
void CMacKorvantaDoc::MakeFaceFromSelectedEdges()
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.size() < 3)
    {
        AfxMessageBox(kTooFewEdges);
        return;
    }
    std::vector<CEdge*> edges;
    CEntitySet edgeSet;
    for (CEntity* pEntity : selection)
        if (CEdge* pEdge = dynamic_cast<CEdge*>(pEntity))
        {
            edges.push_back(pEdge);
            edgeSet.Add(pEdge);
        }
    // The selection can hold other entities, so its size is not enough: two edges and a face pass
    // the first test with 3 but stop here with 2.
    if (edges.size() < 3)
    {
        AfxMessageBox(kTooFewEdges);
        return;
    }
    CFaceFinder finder(nullptr);
    CUndoManager* pUndo = GetUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(kMakeFaceOperation, false, false);
    {
        // The inner block ends the merge controller's life before the face finder goes to work on
        // the edges.
        CMergeController merge(m_model.GetActiveComponent(), &edgeSet);
        merge.Merge(false, false, true, nullptr);
    }
    CFace* pFace = nullptr;
    const int code = finder.MakeFaceFromEdges(static_cast<int>(edges.size()), edges.data(), &pFace, nullptr);
    const char16_t* pMessage = nullptr;
    switch (code)
    {
    case kMakeFaceMade:
        // A result of "made" without a face is reported as an unknown error, so that a null face
        // is never added to the component.
        if (pFace != nullptr)
            m_model.AddToActiveComponent(pFace);
        else
            pMessage = u"Unknown error";
        break;
    case kMakeFaceNotPlanar:
        pMessage = u"Selected edges are not planar";
        break;
    case kMakeFaceNotClosed:
        pMessage = u"Selected edges do not form a closed loop";
        break;
    case kMakeFaceTooFewEdges:
        pMessage = u"At least 3 edges are required to define a face";
        break;
    default:
        pMessage = u"Unknown error";
        break;
    }
    if (pMessage != nullptr)
        AfxMessageBox(pMessage);
    // Runs whether or not a face was made, since the operation opened above must be closed on both
    // paths.
    if (pUndo != nullptr)
        pUndo->CommitOperation(3);
    UpdateViews();
}

// Turns the end of an undo transaction into a change count: kinds 0 and 3 count one up, kind 2
// counts one down, others leave it alone. The count must match the undo steps, or undoing back to
// the saved state would not clear the edited mark.
void CMacKorvantaDoc::OnTransactionEnd(int kind, UINT nIDName, UINT flags)
{
    CBaseEditDoc::OnTransactionEnd(kind, nIDName, flags);
    if (m_pDocument == nullptr)
        return;
    // An operation the undo combiner reopens (a colour dragged or typed in steps) commits again, yet
    // stays one undo step: counting it again would leave the document edited after its undo.
    CUndoManager* pUndo = GetModel() != nullptr ? GetModel()->GetUndoManager() : nullptr;
    const UINT nTop = pUndo != nullptr ? pUndo->GetUndoOperationId() : 0;
    if (kind == 0 || kind == 3)
    {
        // Example: operation 7 commits and is counted; reopened, it commits again with 7 on top
        // and is skipped. If the document was saved in between it is no longer edited, so the same
        // 7 counts again. Kind 3 counts regardless, as does an id of 0, which identifies no
        // operation.
        if (kind == 3 || nTop == 0 || nTop != m_nCountedOperationId || !m_pDocument->isDocumentEdited())
            m_pDocument->updateChangeCount(platform::kChangeDone);
        m_nCountedOperationId = nTop;
    }
    else if (kind == 2)
    {
        m_pDocument->updateChangeCount(platform::kChangeUndone);
        // After an undo the operation now on top is taken as counted, so reopening that one does
        // not count twice either.
        m_nCountedOperationId = nTop;
    }
}

void CMacKorvantaDoc::OnNotify(const char* name, void* data)
{
    CBaseEditDoc::OnNotify(name, data);
    if (name == nullptr || data == nullptr || m_pDocument == nullptr)
        return;
    bool bStored = false;
    // The notification's name decides what data points to, so it is compared before the cast.
    // Comparing the pointers then filters out options that belong to another model.
    if (std::strcmp(name, notification::kRenderingOptionsChange) == 0)
        bStored = static_cast<const RenderingOptionsChange*>(data)->pOptions == m_model.GetRenderingOptions();
    else if (std::strcmp(name, notification::kShadow) == 0)
        bStored = static_cast<const ShadowInfoChange*>(data)->pShadowInfo == m_model.GetShadowInfo();
    if (!bStored || !g_bUndoRecording)
        return;
    // Inside an open operation nothing is counted here, because its commit reaches
    // OnTransactionEnd and would count the same change a second time.
    const CUndoManager* pUndo = m_model.GetUndoManager();
    if (pUndo != nullptr && pUndo->GetCurrentOperation() != nullptr)
        return;
    m_pDocument->updateChangeCount(platform::kChangeDone);
}

void CMacKorvantaDoc::UpdateViews()
{
    if (ISketchView* pView = GetActiveView())
        pView->Invalidate(false);
}

// Returns true for Open alone. Discard and Later both give false; the difference is that Discard
// has removed the autosave by then.
bool CMacKorvantaDoc::AskRecoverAutoSave(const CString& path)
{
    const std::filesystem::path file = PathFromCString(path);
    const CString original = OriginalPathOfAutoSave(path);
    std::string name;
    // An autosave without an original path comes from a model that was never saved, so it gets the
    // untitled name and the message leaves out the path in brackets.
    if (original.IsEmpty())
    {
        CString untitled;
        untitled.LoadString(kUntitledModelTitle);
        name = untitled.ToUTF8();
    }
    else
        name = DisplayNameOfPath(PathFromCString(original)).utf8();
    std::string when = "an unknown time";
    struct stat info
    {
    };
    if (::stat(file.c_str(), &info) == 0)
    {
        std::tm local{};
        char text[64];
        // Either call can fail: localtime_r gives null for a time it cannot convert, strftime
        // gives 0 when the text does not fit. The wording "an unknown time" then stays.
        if (::localtime_r(&info.st_mtime, &local) != nullptr &&
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) > 0)
            when = text;
    }
    std::string message = "The model \"" + name + "\"";
    if (!original.IsEmpty())
        message += " (" + ShownPath(original).ToUTF8() + ")";
    message += " was autosaved at " + when +
               " with changes that were not saved before Korvanta ended.\n\n"
               "Open shows it with those changes; Discard deletes the autosave file (" +
               ShownPath(path).ToUTF8() + "); Later keeps it for the next start.";
    platform::AlertRequest request;
    request.title = platform::String(u"Korvanta");
    request.message = platform::String::fromUTF8(message);
    request.defaultButton = platform::String(u"Open");
    request.alternateButton = platform::String(u"Later");
    request.otherButton = platform::String(u"Discard");
    // Dismissing the alert counts as Later, the answer that loses nothing.
    request.cancelAnswer = platform::AlertAlternate;
    request.destructiveAnswer = platform::AlertOther;
    const int answer = platform::runAlert(request);
    if (answer == platform::AlertOther)
    {
        // The offer was of an autosave file of the program's: it goes only while it is still the file
        // a write left, nothing else, nothing recursively.
        autosave_list::Discard(std::u16string(static_cast<LPCTSTR>(path)));
    }
    return answer == platform::AlertDefault;
}

bool CMacKorvantaDoc::OpenRecoveredFile(const CString& autoSavePath, const CString&)
{
    // The second path is not used: the model is read from the autosave file itself, with
    // OpenFile's own alert if that fails.
    return OpenFile(autoSavePath);
}

bool CMacKorvantaDoc::WriteAutoSaveFile()
{
    // Silences the alerts of WriteFile for this one write; since WriteFile does not throw, the
    // flag is sure to be lowered again.
    m_bQuietWrite = true;
    const bool bWritten = WriteFile(m_autoSavePath);
    m_bQuietWrite = false;
    if (bWritten)
    {
        m_autoSaveProblem.Empty();
        return true;
    }
    // A text already present means the status bar has been told, so repeated failures stay silent.
    // A success empties it, and the next failure is shown again.
    if (m_autoSaveProblem.IsEmpty())
    {
        CString prefix;
        prefix.LoadString(kAutoSaveFailedMessage);
        m_autoSaveProblem = prefix + CString(u" ") + m_writeProblem;
        SetStatusPaneText(0, m_autoSaveProblem, true, FindViewForModel(&m_model));
    }
    return false;
}

void CMacKorvantaDoc::AutoSaveBeforeEnding()
{
    if (!IsAutoSaveAllowed() || !Preferences::GetAutoSave())
        return;
    // DoAutoSave takes no argument for this, so the flag carries the wish to WriteFile and is set
    // back for later saves.
    m_bDrawThumbnail = false;
    DoAutoSave();
    m_bDrawThumbnail = true;
}

// Falls back to the home folder when there is no product folder, when the autosave folder cannot
// be created, or when something that is not a folder has its name. A caller therefore gets a path
// in each case.
CString CMacKorvantaDoc::GetAutoSaveFolder()
{
    const std::filesystem::path product = GetUserProductFolder();
    if (!product.empty())
    {
        const std::filesystem::path folder = autosave_list::UserFolder();
        bool bIsFolder = false;
        const bool bExists = platform::FileManager::fileExists(folder, &bIsFolder);
        if ((bExists && bIsFolder) || (!bExists && platform::FileManager::createDirectory(folder, false)))
            return CStringFromPath(folder);
    }
    std::fprintf(stderr, "Cannot get autosave folderr\n");
    return CStringFromPath(platform::homeDirectory());
}

void CMacKorvantaDoc::StartAutoSaveTimer(int milliseconds)
{
    // Dividing by 1000.0 keeps fractions of a second: 1500 gives 1.5, where whole-number division
    // would give 1.
    if (m_pDocument != nullptr)
        m_pDocument->startAutosaveTimer(milliseconds / 1000.0);
}

void CMacKorvantaDoc::StopAutoSaveTimer()
{
    if (m_pDocument != nullptr)
        m_pDocument->stopAutosaveTimer();
}

// Null has two meanings: without a colour or a material manager nothing is changed, while for the
// default colour the current material has been set to none.
CMaterial* CMacKorvantaDoc::GetPaintMaterial()
{
    const platform::ColorRef& color = platform::ColorPanel::shared().color();
    CComponent* pRoot = m_model.GetRootComponent();
    CMaterialManager* pMaterials = pRoot != nullptr ? pRoot->GetMaterialManager() : nullptr;
    if (color == nullptr || pMaterials == nullptr)
        return nullptr;
    // The default colour paints with the default material (none).
    CMaterial* pMaterial = MaterialForColor(color, pMaterials);
    // Painting on with the current material keeps its texture placement; another material drops it.
    const bool bWasCurrent = pMaterials->GetCurrentMaterial() == pMaterial;
    pMaterials->SetCurrentMaterial(pMaterial, bWasCurrent ? pMaterials->GetCurrentPlacement() : nullptr);
    return pMaterial;
}
