/*
 * Edits the screen images of whichever model is active at the moment of the call: the model is
 * looked up anew on each use, so nothing ties two calls together except the image pointer the
 * caller passes. A new image is created first and added in a second step. Renaming and switching
 * the background can be wrapped in an undo operation, and the context menu leaves its image in a
 * file-level pointer for the command that follows.
 */
#include "app/inspectors/watermarkeditops.h"

#include "app/documents/appservices.h"
#include "app/documents/korvantadocument.h"

#include "app/colors/materialcmds.h"
#include "foundation/msgbox.h"
#include "model/materials/dib.h"
#include "model/root/korvantamodel.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/undomanager.h"
#include "view/commands/command.h"

namespace
{

// The screen image whose context menu is open; no reference is held.
CWatermark* g_pMenuWatermark = nullptr;

CUndoManager* ActiveUndoManager()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->GetUndoManager() : nullptr;
}

CDib* LoadActiveModelDib(const CString& path)
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel != nullptr ? pModel->LoadDib(path, true) : nullptr;
}

} // namespace

CWatermark* CreateWatermarkFromFile(const CString& path, const CString& baseName)
{
    // The manager is needed before the file is read, because the unique name comes from it. The
    // object is made last, so a failed load leaves nothing to free.
    CWatermarkManager* pManager = GetActiveWatermarkManager();
    if (pManager == nullptr)
        return nullptr;
    CDib* pDib = LoadActiveModelDib(path);
    if (pDib == nullptr)
        return nullptr;
    auto* pWatermark = new CWatermark(pManager->MakeUniqueWatermarkName(baseName));
    pWatermark->SetFileName(path);
    pWatermark->SetDib(pDib);
    return pWatermark;
}

void AddWatermarkToActiveModel(CWatermark* pWatermark)
{
    CWatermarkManager* pManager = GetActiveWatermarkManager();
    if (pManager == nullptr)
        return;
    pManager->AddWatermark(pWatermark);
    // The document changed even when the model held the image already: the user added it.
    if (KorvantaDocument* pDocument = FindKorvantaDocumentForModel(nullptr))
        pDocument->updateChangeCount(platform::kChangeDone);
}

bool IsWatermarkInActiveModel(CWatermark* pWatermark)
{
    CWatermarkManager* pManager = GetActiveWatermarkManager();
    return pManager != nullptr && pManager->Contains(pWatermark);
}

bool SetWatermarkImageFile(CWatermark* pWatermark, const CString& path)
{
    if (pWatermark == nullptr)
        return false;
    // The new picture is loaded before either setter runs, so a failed load leaves the old file
    // name and picture together.
    CDib* pDib = LoadActiveModelDib(path);
    if (pDib == nullptr)
        return false;
    pWatermark->SetFileName(path);
    pWatermark->SetDib(pDib);
    return true;
}

UINT ValidateWatermarkName(CWatermark* pWatermark, const CString& name)
{
    if (name.IsEmpty())
        return kWatermarkNameEmpty;
    // Keeping the exact name must pass before the uniqueness test, where the image would collide
    // with itself. For an image named "Logo", "Logo" gives 0 while "logo" goes on to the test and
    // is refused.
    if (pWatermark != nullptr && pWatermark->GetName().Compare(name) == 0)
        return 0;
    // The screen image itself takes part: a change of letter case alone is refused.
    CWatermarkManager* pManager = GetActiveWatermarkManager();
    if (pManager != nullptr && !pManager->IsWatermarkNameUnique(name))
        return kWatermarkNameUsed;
    return 0;
}

bool CheckWatermarkName(CWatermark* pWatermark, const CString& name)
{
    const UINT error = ValidateWatermarkName(pWatermark, name);
    if (error == 0)
        return true;
    AfxMessageBox(error, MB_OK);
    return false;
}

bool RenameWatermark(CWatermark* pWatermark, const CString& name, bool bUndoable)
{
    CUndoManager* pUndo = ActiveUndoManager();
    // An undo manager is required only for an undoable rename; otherwise pUndo may be null and is
    // not touched below.
    if (bUndoable && pUndo == nullptr)
        return false;
    if (pWatermark == nullptr)
        return false;
    // Checked before the operation starts, so a refused name returns with no undo operation left
    // open.
    if (!CheckWatermarkName(pWatermark, name))
        return false;
    if (bUndoable)
        pUndo->StartOperation(kWatermarkChangeOperation, false, false);
    pWatermark->SetName(name);
    if (bUndoable)
        pUndo->CommitOperation(0);
    return true;
}

void ToggleWatermarkBackground(CWatermark* pWatermark, bool bUndoable)
{
    CUndoManager* pUndo = ActiveUndoManager();
    if ((bUndoable && pUndo == nullptr) || pWatermark == nullptr)
        return;
    if (bUndoable)
        pUndo->StartOperation(kWatermarkChangeOperation, false, false);
    pWatermark->SetBackground(!pWatermark->IsBackground());
    if (bUndoable)
        pUndo->CommitOperation(3);
}

void SaveWatermarkImage(CWatermark* pWatermark)
{
    if (pWatermark != nullptr)
        MaterialCmds::SaveTexture(pWatermark->GetDib(), pWatermark->GetFileName());
}

CKorvantaMenu* CreateWatermarkContextMenu(CWatermark* pWatermark)
{
    if (pWatermark == nullptr)
        return nullptr;
    CKorvantaMenu* pMenu = CreateMenu(0);
    if (pMenu == nullptr)
        return nullptr;
    // Stored once the menu exists. The item's callback takes no argument, so this pointer is how
    // the command learns its image.
    g_pMenuWatermark = pWatermark;
    pMenu->AddFunctionItem(kSaveWatermarkImageItem, &OnSaveWatermarkImageCommand, 0, 0);
    return pMenu;
}

void OnSaveWatermarkImageCommand()
{
    if (g_pMenuWatermark == nullptr)
        return;
    // The pointer is cleared before saving, so running the command again without a new menu does
    // nothing.
    CWatermark* pWatermark = g_pMenuWatermark;
    g_pMenuWatermark = nullptr;
    SaveWatermarkImage(pWatermark);
}
