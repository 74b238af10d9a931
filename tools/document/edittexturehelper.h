// Editing a material's picture in an image editor: the texture's bitmap is written to an image file,
// the file is opened in the editor, and the document's monitor loads the file back into the
// material, as one undoable step, whenever it finds the file newer than when it was written.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/CString.h"
#include "model/entity/dbtalker.h"

class CKorvantaMenu;
class CMaterial;

// One exported file. Modification times are nanoseconds since 1970; 0 means no such file.
struct EditedTextureFile
{
    // Stores the path, material and the file's time; false when the file does not exist.
    bool Set(const CString& path, CMaterial* pMaterial);
    // Loads the file into the material's texture; the time is kept when that fails, so the next
    // check tries again.
    void Reload();

    CString m_path;
    int64_t m_modTime = 0;
    CMaterial* m_pMaterial = nullptr;
};

class EditTextureFileMonitor : public CDBListener
{
public:
    explicit EditTextureFileMonitor(CKorvantaModel* pModel);
    // Stops listening; the files stay on disk.
    ~EditTextureFileMonitor() override;
    EditTextureFileMonitor(const EditTextureFileMonitor&) = delete;
    EditTextureFileMonitor& operator=(const EditTextureFileMonitor&) = delete;

    // Records the file for the material (a recorded path is given the material and the file's
    // current time); false when the file does not exist.
    bool AddFile(const CString& path, CMaterial* pMaterial);
    // The first recorded path of the material; empty for none.
    CString GetFileForMaterial(CMaterial* pMaterial) const;
    // Paths compare exactly: two names that differ only in case are two files here.
    int FindFile(const CString& path) const;
    void RemoveFile(const CString& path);
    void RemoveEntry(int index);
    void RemoveMaterial(CMaterial* pMaterial);
    void ClearFiles(bool bEraseFiles);
    void StartListening();
    void StopListening();
    // Drops records whose file is gone and reloads, as one undo step, the newest changed file of
    // each material.
    void CheckForChanges();

    void OnEntityErased(CEntity* pEntity) override;
    void OnModelEvent(CKorvantaModel* pModel) override;

    int GetFileCount() const { return static_cast<int>(m_files.size()); }
    const EditedTextureFile& GetFile(int index) const { return m_files[static_cast<size_t>(index)]; }
    bool IsListening() const { return m_bListening; }

private:
    bool m_bBusy = false;
    bool m_bListening = false;
    bool m_bReloading = false;
    std::vector<EditedTextureFile> m_files;
    CKorvantaModel* m_pModel;
};

// Writes the material's picture to a new file (or, with "Overwrite Files", the material's recorded
// one), opens it in the image editor and records it with the monitor.
void EditMaterialTexture(CMaterial* pMaterial, EditTextureFileMonitor* pMonitor);
// The monitor's change check, when there is a monitor.
void CheckTextureFileChanges(EditTextureFileMonitor* pMonitor);

int64_t GetFileModificationTime(const CString& path);
// The path itself when no file has it, else the first free "base(n)ext" counting from 1. The chosen
// file is created empty, exclusively, so that no one else can take the name before it is written.
CString MakeUniqueFilePath(const CString& path);
// "Brick(2).jpg" gives "Brick" and ".jpg"; a name without a dot has an empty extension.
void SplitNumberedFileName(const CString& path, CString& base, CString& extension);
// The folder part of the path with "/" separators, ending in "/".
CString GetFolderOfPath(const CString& path);
// The per-user temporary folder (only this user may enter it), ending in "/".
CString GetTemporaryFolder();
CString GetImageEditorPath();
void ToggleOverwriteEditedFiles();
void ToggleSaveEditedFilesWithModel();
void ToggleEraseEditedFiles();
// A new menu the caller owns: one item per switch above ("Erase Files", "Save With Kvr", "Overwrite
// Files"), checked while it is on; each item flips its switch.
CKorvantaMenu* CreateEditTextureOptionsMenu();
