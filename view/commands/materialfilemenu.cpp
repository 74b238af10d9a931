/*
 * Builds a two-item menu for one material file and passes the file's path to the handlers through
 * a function-local static, because AddFunctionItem accepts only a plain function without
 * arguments. CreateMaterialFileMenu stores the path when it builds the menu; the handler that runs
 * copies it, acts on it and empties it, so running another item of the same menu finds no path and
 * does nothing.
 */
#include "view/commands/materialfilemenu.h"

#include "foundation/fileutils.h"
#include "foundation/foundationnotifications.h"
#include "foundation/msgbox.h"
#include "foundation/notificationcenter.h"
#include "foundation/unitsoptions.h"
#include "model/materials/materialpersister.h"
#include "view/commands/command.h"

namespace
{

// The file the menu was built for; forgotten once a command has run.
CString& KeptPath()
{
    static CString path;
    return path;
}

void OnDeleteMaterialFile()
{
    const CString path = KeptPath();
    if (!path.IsEmpty() && AfxMessageBox(kDeleteMaterialFileQuestion, MB_YESNO) == IDYES)
    {
        tavrel::utils::DeleteFile(ustring(static_cast<LPCTSTR>(path)));
        MaterialNotificationData data = {5, nullptr, path};
        CNotificationCenter::GetInstance()->PostNotification(notification::kMaterial, &data);
    }
    // Reached after a No answer too, so each menu asks at most once.
    KeptPath().Empty();
}

void OnAddMaterialFile()
{
    const CString path = KeptPath();
    if (!path.IsEmpty())
        AddMaterialFileToModel(path);
    KeptPath().Empty();
}

} // namespace

CKorvantaMenu* CreateMaterialFileMenu(const CString& path)
{
    if (path.IsEmpty())
        return nullptr;
    CKorvantaMenu* pMenu = CreateMenu(0);
    if (pMenu == nullptr)
        return nullptr;
    KeptPath() = path;
    pMenu->AddFunctionItem(kDeleteMaterialFileItem, OnDeleteMaterialFile, 0, 0);
    pMenu->AddFunctionItem(kAddMaterialFileItem, OnAddMaterialFile, 0, 0);
    return pMenu;
}
