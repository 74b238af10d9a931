/*
 * Writes a material's bitmap to an image file, hands the file to an editor and loads it back once
 * its modification time has moved on. EditMaterialTexture picks a path, saves, opens the editor
 * and then records the path with the monitor; CheckForChanges later compares recorded times with
 * the disk and reloads inside one undo operation. From the first record on, the monitor listens to
 * the undo manager, so that records of erased materials and textures go before their raw pointers
 * dangle. The switches are read from the profile at the moment of use, and the path helpers near
 * the end find names that are not taken.
 */
#include "tools/document/edittexturehelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/cexception.h"
#include "foundation/filepath.h"
#include "foundation/fileutils.h"
#include "foundation/msgbox.h"
#include "foundation/profile.h"
#include "image/fileimage.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/application/workspace.h"
#include "platform/base/files.h"
#include "view/commands/command.h"

namespace
{

// The three switch names serve both as profile keys and as menu captions, so rewording one also
// loses the setting stored under the old name.
constexpr char16_t kEditTextureSection[] = u"Edit Texture";
constexpr char16_t kOverwriteFiles[] = u"Overwrite Files";
constexpr char16_t kSaveWithKvr[] = u"Save With Kvr";
constexpr char16_t kEraseFiles[] = u"Erase Files";
constexpr UINT kWriteFailedMessage = 20333;
constexpr UINT kEditorFailedMessage = 24149;
constexpr UINT kReloadOperationName = 24155;

// The default counts while nothing is stored for the key. Toggle, menu tick and use must pass the
// same default for a key, or they would disagree until the first toggle.
bool ReadPreference(const char16_t* key, bool bDefault)
{
    return GetProfileBool(kEditTextureSection, key, bDefault ? TRUE : FALSE) != FALSE;
}

void TogglePreference(const char16_t* key, bool bDefault)
{
    // Stores the opposite of the effective value: the first toggle of a switch that defaults to on
    // writes FALSE.
    WriteProfileBool(kEditTextureSection, key, ReadPreference(key, bDefault) ? FALSE : TRUE);
}

std::string FileSystemPath(const CString& path)
{
    return PathFromCString(path).native();
}

// Takes the name for this process: created empty and exclusively, so an existing file (or a link
// planted under the name) is never written through.
bool ClaimFile(const CString& path)
{
    const int fd =
        open(FileSystemPath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    // MakeUniqueFilePath reads errno after this returns to tell a taken name from other failures,
    // so no call that may change it belongs before the return.
    if (fd < 0)
        return false;
    // The empty file stays behind as the claim on the name; the export writes into it later.
    close(fd);
    return true;
}

bool Exists(const CString& path)
{
    struct stat status;
    // lstat looks at the link itself, so a symbolic link whose target is missing still counts as a
    // taken name, where stat would report nothing there.
    return lstat(FileSystemPath(path).c_str(), &status) == 0;
}

CString TrimmedEditor()
{
    CString editor = GetImageEditorPath();
    editor.TrimLeft();
    editor.TrimRight();
    return editor;
}

} // namespace

// ---- the records

bool EditedTextureFile::Set(const CString& path, CMaterial* pMaterial)
{
    m_path = path;
    m_pMaterial = pMaterial;
    // The fields are filled in even when the result is false, so a caller must drop the record
    // then, as AddFile does.
    m_modTime = GetFileModificationTime(path);
    return m_modTime != 0;
}

void EditedTextureFile::Reload()
{
    // Read before the load: if the editor saves again while the file is being loaded, the recorded
    // time is the older one and the next check sees a change.
    const int64_t modTime = GetFileModificationTime(m_path);
    if (modTime == 0 || m_pMaterial == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return;
    }
    if (m_pMaterial->SetTextureFile(m_path))
        m_modTime = modTime;
    else
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
}

// ---- the monitor

EditTextureFileMonitor::EditTextureFileMonitor(CKorvantaModel* pModel) : m_pModel(pModel) {}

EditTextureFileMonitor::~EditTextureFileMonitor()
{
    // The undo manager was handed this object's address and must be told to forget it before the
    // object goes.
    if (m_bListening)
        StopListening();
}

bool EditTextureFileMonitor::AddFile(const CString& path, CMaterial* pMaterial)
{
    // The path is the key, so a path has one record, while a material can have several when each
    // edit writes a new file.
    const int index = FindFile(path);
    if (index >= 0)
    {
        EditedTextureFile& file = m_files[static_cast<size_t>(index)];
        file.m_pMaterial = pMaterial;
        // The file has just been written again by the export. With the old time kept, the next
        // check would take that write for an edit made by the user.
        file.m_modTime = GetFileModificationTime(path);
        return true;
    }
    EditedTextureFile file;
    if (!file.Set(path, pMaterial))
        return false;
    // StartListening does nothing when already listening, so this matters for the first record and
    // after CheckForChanges has stopped listening on an empty list.
    if (!m_bListening)
        StartListening();
    m_files.push_back(file);
    return true;
}

CString EditTextureFileMonitor::GetFileForMaterial(CMaterial* pMaterial) const
{
    for (const EditedTextureFile& file : m_files)
    {
        if (file.m_pMaterial == pMaterial)
            return file.m_path;
    }
    return CString();
}

int EditTextureFileMonitor::FindFile(const CString& path) const
{
    for (size_t i = 0; i < m_files.size(); ++i)
    {
        if (m_files[i].m_path == path)
            return static_cast<int>(i);
    }
    return -1;
}

void EditTextureFileMonitor::RemoveFile(const CString& path)
{
    // AddFile keeps paths unique, so the search can end at the first match. The condition tests i
    // before lowering it: three records give 2, 1, 0, and the unsigned index is never used after
    // wrapping.
    for (size_t i = m_files.size(); i-- > 0;)
    {
        if (m_files[i].m_path == path)
        {
            RemoveEntry(static_cast<int>(i));
            return;
        }
    }
}

void EditTextureFileMonitor::RemoveEntry(int index)
{
    // An index out of range is ignored, including the -1 that FindFile returns for an unknown
    // path.
    if (index >= 0 && index < GetFileCount())
        m_files.erase(m_files.begin() + index);
}

void EditTextureFileMonitor::RemoveMaterial(CMaterial* pMaterial)
{
    // Walking from the back keeps the indices still to be visited valid, since an erase moves the
    // later elements alone.
    for (size_t i = m_files.size(); i-- > 0;)
    {
        if (m_files[i].m_pMaterial == pMaterial)
            m_files.erase(m_files.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void EditTextureFileMonitor::ClearFiles(bool bEraseFiles)
{
    // The files go first because their paths are read from the records. Listening is left on; the
    // next CheckForChanges finds the list empty and ends it.
    if (bEraseFiles)
    {
        for (const EditedTextureFile& file : m_files)
            tavrel::utils::DeleteFile(ustring(static_cast<LPCTSTR>(file.m_path)));
    }
    m_files.clear();
}

void EditTextureFileMonitor::StartListening()
{
    if (m_bListening)
        return;
    // Without an undo manager m_bListening stays false, so a later AddFile tries again.
    if (m_pModel == nullptr || m_pModel->GetUndoManager() == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return;
    }
    m_pModel->GetUndoManager()->AddListener(this);
    m_bListening = true;
}

void EditTextureFileMonitor::StopListening()
{
    if (!m_bListening)
        return;
    if (m_pModel != nullptr && m_pModel->GetUndoManager() != nullptr)
        m_pModel->GetUndoManager()->RemoveListener(this);
    m_bListening = false;
}

// Works in stages: sort the records into changed and gone, choose one file for each material, copy
// the chosen records, drop the gone ones, then reload.
void EditTextureFileMonitor::CheckForChanges()
{
    // A nested call made while a check is under way returns here and leaves the records and the
    // open operation alone.
    if (m_bBusy)
        return;
    // The removal methods can empty the list from inside a listener callback and do not unregister
    // there; it happens here, at the next check.
    if (m_files.empty())
    {
        StopListening();
        return;
    }
    m_bBusy = true;
    // These pointers lead into m_files and hold as long as the vector is not changed, so gone
    // files are noted by path and removed later.
    std::vector<EditedTextureFile*> changed;
    std::vector<CString> gone;
    for (EditedTextureFile& file : m_files)
    {
        const int64_t modTime = GetFileModificationTime(file.m_path);
        if (modTime == 0)
            gone.push_back(file.m_path);
        else if (modTime > file.m_modTime)
            changed.push_back(&file);
    }
    // The newest changed file of each material is the one the user saved last.
    std::vector<std::pair<EditedTextureFile*, int64_t>> kept;
    for (EditedTextureFile* pFile : changed)
    {
        const int64_t modTime = GetFileModificationTime(pFile->m_path);
        bool bSameMaterial = false;
        for (auto& [pKept, keptTime] : kept)
        {
            if (pKept->m_pMaterial != pFile->m_pMaterial)
                continue;
            bSameMaterial = true;
            // For two files of one material with times 100 and 250, the entry for 100 is replaced
            // by the one for 250. On equal times the earlier record stays.
            if (modTime > keptTime)
            {
                pKept = pFile;
                keptTime = modTime;
            }
        }
        if (!bSameMaterial)
            kept.emplace_back(pFile, modTime);
    }
    // Reloading erases old textures: the records are copied so the list may change meanwhile.
    std::vector<EditedTextureFile> toReload;
    for (const auto& entry : kept)
        toReload.push_back(*entry.first);
    // Must follow the copying above: an erase shifts the elements that changed and kept point to.
    for (const CString& path : gone)
        RemoveFile(path);

    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    CUndoManager* pUndo = pModel != nullptr ? pModel->GetUndoManager() : nullptr;
    // Without an active model or its undo manager nothing is loaded and the recorded times stay
    // old, so the same changes are found at the next check.
    if (!toReload.empty() && pUndo != nullptr)
    {
        // An operation still open is aborted first, so that the reload becomes a step of its own
        // and does not mix with half-finished work.
        if (pUndo->GetCurrentOperation() != nullptr)
            pUndo->AbortOperation(0, true);
        pUndo->StartOperation(kReloadOperationName);
        // Loading a new picture erases the material's old texture. While this flag is set,
        // OnEntityErased ignores that, or it would drop the record being reloaded.
        m_bReloading = true;
        for (EditedTextureFile& file : toReload)
        {
            file.Reload();
            // Looked up again by path because the list may have changed during the load. After a
            // failed load the copy still holds the old time, so the file goes on counting as
            // changed.
            const int index = FindFile(file.m_path);
            if (index >= 0)
                m_files[static_cast<size_t>(index)].m_modTime = file.m_modTime;
        }
        m_bReloading = false;
        if (pModel->GetRootComponent() != nullptr)
            pModel->GetRootComponent()->ResetDisplayCache();
        pUndo->CommitOperation(3);
    }
    m_bBusy = false;
}

void EditTextureFileMonitor::OnEntityErased(CEntity* pEntity)
{
    if (pEntity == nullptr)
        return;
    if (pEntity->GetEntityType() == KVR_Material)
    {
        // Applies during a reload too: once the material is erased, no record may keep its
        // pointer.
        RemoveMaterial(static_cast<CMaterial*>(pEntity));
        return;
    }
    // A texture erased outside a reload means the material's picture was replaced or removed by
    // something else, so the exported files no longer stand for it and their records are dropped.
    // The files themselves stay on disk.
    if (m_bReloading || pEntity->GetEntityType() != KVR_Texture)
        return;
    auto* pMaterial = dynamic_cast<CMaterial*>(pEntity->GetParent());
    if (pMaterial == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "material != NULL");
        return;
    }
    RemoveMaterial(pMaterial);
}

void EditTextureFileMonitor::OnModelEvent(CKorvantaModel*)
{
    // Forgets all records whichever model the event names, and deletes the files unless the user
    // has switched that off.
    ClearFiles(ReadPreference(kEraseFiles, true));
}

// ---- editing

void EditMaterialTexture(CMaterial* pMaterial, EditTextureFileMonitor* pMonitor)
{
    CTexture* pTexture = pMaterial != nullptr ? pMaterial->GetTexture() : nullptr;
    CDib* pDib = pTexture != nullptr ? pTexture->GetDib() : nullptr;
    if (pMaterial == nullptr || pTexture == nullptr || pDib == nullptr || pMonitor == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "0");
        return;
    }
    CString path;
    // A recorded path is reused and skips the naming below. With the switch off, or for a first
    // edit, path stays empty and a new name is made.
    if (ReadPreference(kOverwriteFiles, true))
        path = pMonitor->GetFileForMaterial(pMaterial);
    bool bClaimed = false;
    if (path.IsEmpty())
    {
        CString name = CMaterial::MakeDisplayName(pTexture->GetFileName());
        if (name.IsEmpty())
            name = pMaterial->GetDisplayName();
        name = CString(tavrel::utils::GetFileName(ustring(static_cast<LPCTSTR>(name)), false).c_str());
        // Only a stored PNG image keeps ".png"; other formats, and a bitmap with no stored file
        // image, are exported as ".jpg".
        const FileImage* pStored = pDib->GetFileImage();
        const CString extension(pStored != nullptr && pStored->format_ == FileImage::kFormatPNG ? u".png"
                                                                                                : u".jpg");
        CString folder;
        if (ReadPreference(kSaveWithKvr, false))
        {
            CKorvantaModel* pModel = pMaterial->GetModel();
            if (pModel == nullptr)
                AfxAssertFailedLine(__FILE__, __LINE__, "0");
            else if (!pModel->m_loadedPathname.IsEmpty())
                folder = GetFolderOfPath(pModel->m_loadedPathname);
        }
        if (folder.IsEmpty())
            folder = GetTemporaryFolder();
        if (folder.IsEmpty())
        {
            AfxMessageBox(kWriteFailedMessage, MB_OK);
            return;
        }
        // Both folder helpers return a trailing "/", so joining is plain concatenation: "/tmp/u/"
        // + "Brick" + ".jpg".
        path = MakeUniqueFilePath(folder + name + extension);
        // Tells a new name from a recorded file: a failed save deletes the former and must not
        // delete the latter, which may hold the user's edits.
        bClaimed = true;
    }
    if (!pDib->SaveToFile(path))
    {
        // A name taken for this export leaves nothing behind.
        if (bClaimed)
            tavrel::utils::DeleteFile(ustring(static_cast<LPCTSTR>(path)));
        AfxMessageBox(kWriteFailedMessage, MB_OK);
        return;
    }
    const CString editor = TrimmedEditor();
    if (!platform::Workspace::openFile(FileSystemPath(path), editor.ToUTF8()))
    {
        AfxMessageBox(kEditorFailedMessage, MB_OK);
        return;
    }
    // Comes after the save because AddFile stores the file's current time; recorded earlier, the
    // export itself would look like a change.
    pMonitor->AddFile(path, pMaterial);
}

void CheckTextureFileChanges(EditTextureFileMonitor* pMonitor)
{
    if (pMonitor != nullptr)
        pMonitor->CheckForChanges();
}

// ---- names and preferences

int64_t GetFileModificationTime(const CString& path)
{
    // stat follows symbolic links, so a link reports the time of its target. Failures other than a
    // missing file also give 0 and are treated as the file being gone.
    struct stat status;
    if (stat(FileSystemPath(path).c_str(), &status) != 0)
        return 0;
    // Widened to 64 bits before multiplying: 12 s and 5 ns give 12000000005. The nanoseconds let
    // two saves within one second differ.
    return static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

// If the path is free but someone takes it between the test and the claim, the claim fails with
// EEXIST and numbering starts. An existing number is replaced, not nested: with "Brick(2).jpg"
// taken, the first candidate is "Brick(1).jpg", not "Brick(2)(1).jpg".
CString MakeUniqueFilePath(const CString& path)
{
    // A name that cannot be created for another reason than being taken fails at the write.
    if (!Exists(path) && (ClaimFile(path) || errno != EEXIST))
        return path;
    CString base;
    CString extension;
    SplitNumberedFileName(path, base, extension);
    for (int n = 1;; ++n)
    {
        CString candidate;
        candidate.Format(u"%s(%d)%s", static_cast<LPCTSTR>(base), n, static_cast<LPCTSTR>(extension));
        if (ClaimFile(candidate))
            return candidate;
        // Anything but a taken name (a missing folder, no permission) would fail for every number.
        if (errno != EEXIST)
            return candidate;
    }
}

void SplitNumberedFileName(const CString& path, CString& base, CString& extension)
{
    const int dot = path.ReverseFind(u'.');
    if (dot < 0)
    {
        base = path;
        extension.Empty();
    }
    else
    {
        base = path.Left(dot);
        extension = path.Mid(dot);
    }
    const int length = base.GetLength();
    if (length == 0 || base[length - 1] != u')')
        return;
    const int open = base.ReverseFind(u'(');
    // -1 means no "(" at all; 0 would leave an empty base, so "(2).jpg" keeps "(2)" as its base.
    if (open < 1)
        return;
    // Only digits count as a number, so "Brick(old)" stays whole. Empty brackets pass the loop
    // without a test, and "Brick()" becomes "Brick".
    for (int i = open + 1; i < length - 1; ++i)
    {
        if (base[i] < u'0' || base[i] > u'9')
            return;
    }
    base = base.Left(open);
}

CString GetFolderOfPath(const CString& path)
{
    CString folder = path;
    folder.Replace(u"\\", u"/");
    const int slash = folder.ReverseFind(u'/');
    // slash + 1 keeps the separator: "C:\models\a.kvr" becomes "C:/models/".
    folder = slash >= 0 ? folder.Left(slash + 1) : CString();
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != u'/')
        folder += u"/";
    if (folder.IsEmpty())
        folder = u"/";
    return folder;
}

CString GetTemporaryFolder()
{
    const std::filesystem::path folder = platform::userTemporaryDirectory();
    // Returned without the "/", so that the caller's IsEmpty test notices the failure instead of
    // writing to the root folder.
    if (folder.empty())
        return CString();
    return CStringFromPath(folder) + CString(u"/");
}

CString GetImageEditorPath()
{
    return GetProfileString(u"Preferences", u"Image Editor", u"");
}

// The menu takes a plain function without arguments for an item, so each switch has its own small
// function that fixes key and default.
void ToggleOverwriteEditedFiles()
{
    TogglePreference(kOverwriteFiles, true);
}

void ToggleSaveEditedFilesWithModel()
{
    TogglePreference(kSaveWithKvr, false);
}

void ToggleEraseEditedFiles()
{
    TogglePreference(kEraseFiles, true);
}

CKorvantaMenu* CreateEditTextureOptionsMenu()
{
    CKorvantaMenu* pMenu = CreateMenu(0);
    // Ticks are worked out while the menu is built and use the same defaults as the toggle
    // functions.
    const auto checked = [](const char16_t* key, bool bDefault)
    { return ReadPreference(key, bDefault) ? UINT(kMenuItemChecked) : 0u; };
    pMenu->AddFunctionItem(kEraseFiles, ToggleEraseEditedFiles, checked(kEraseFiles, true), 0);
    pMenu->AddFunctionItem(kSaveWithKvr, ToggleSaveEditedFilesWithModel, checked(kSaveWithKvr, false), 0);
    pMenu->AddFunctionItem(kOverwriteFiles, ToggleOverwriteEditedFiles, checked(kOverwriteFiles, true), 0);
    return pMenu;
}
