// What the screen-image panels do to the active model: make a screen image from an image file, add
// it, give it a new picture, check and change its name, move it between background and overlay, and
// offer its picture for saving from a context menu. Errors reach the user as message boxes.
#pragma once

#include "foundation/CString.h"
#include "foundation/datatypes.h"

class CKorvantaMenu;
class CWatermark;

enum
{
    kWatermarkChangeOperation = 57757,
    kWatermarkNameUsed = 57906,
    kWatermarkNameEmpty = 57907,
    kSaveWatermarkImageItem = 58017,
};

// A new screen image named uniquely after the base name, not yet in any model and held by nobody;
// null without an active model or when the file is no readable image.
CWatermark* CreateWatermarkFromFile(const CString& path, const CString& baseName);
void AddWatermarkToActiveModel(CWatermark* pWatermark);
bool IsWatermarkInActiveModel(CWatermark* pWatermark);
// False, changing nothing, when the file is no readable image.
bool SetWatermarkImageFile(CWatermark* pWatermark, const CString& path);
// 0, kWatermarkNameUsed (any screen image of the model has the name, in any letter case) or
// kWatermarkNameEmpty; changes nothing.
UINT ValidateWatermarkName(CWatermark* pWatermark, const CString& name);
// ValidateWatermarkName, showing a refusal in a message box.
bool CheckWatermarkName(CWatermark* pWatermark, const CString& name);
bool RenameWatermark(CWatermark* pWatermark, const CString& name, bool bUndoable);
void ToggleWatermarkBackground(CWatermark* pWatermark, bool bUndoable);
void SaveWatermarkImage(CWatermark* pWatermark);
// A menu the caller owns with the one item that saves the screen image's picture; null for none.
CKorvantaMenu* CreateWatermarkContextMenu(CWatermark* pWatermark);
void OnSaveWatermarkImageCommand();
