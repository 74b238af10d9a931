/*
 * Builds the context menu for one material and runs its items. The item handlers take no
 * arguments, so the material travels from menu creation to handler through one static pointer,
 * which a second menu overwrites. Handlers read it back through a getter that first checks it
 * against the active material manager. Use counts are refreshed while the menu is built, because
 * they decide which items are greyed.
 */
#include "app/colors/materialmenu.h"

#include "app/colors/materialcmds.h"
#include "model/components/component.h"
#include "model/entity/selectioncommands.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "tools/document/baseeditdoc.h"
#include "tools/document/edittexturehelper.h"
#include "view/commands/command.h"
#include "view/document/basedoc.h"
#include "view/document/shellservices.h"

namespace
{

// Returned by reference so that callers can both read and assign the one pointer. It is not owned,
// so handlers go through GetMaterialMenuMaterial instead of reading it here.
CMaterial*& KeptMaterial()
{
    static CMaterial* s_pMaterial = nullptr;
    return s_pMaterial;
}

void ForgetMaterial()
{
    KeptMaterial() = nullptr;
}

void OnDeleteMaterial()
{
    MaterialCmds::Delete(GetMaterialMenuMaterial());
    ForgetMaterial();
}

void OnReplaceMaterial()
{
    MaterialCmds::Replace(GetMaterialMenuMaterial());
    ForgetMaterial();
}

void OnSaveMaterialAs()
{
    MaterialCmds::SaveAs(GetMaterialMenuMaterial());
}

void OnMaterialArea()
{
    MaterialCmds::Area(GetMaterialMenuMaterial());
    ForgetMaterial();
}

void OnCreateMaterial()
{
    MaterialCmds::CreateMaterial();
}

void OnSaveTexture()
{
    CMaterial* pMaterial = GetMaterialMenuMaterial();
    // Checked again when the item runs, since the material may have been erased or have lost its
    // texture after the menu was built.
    if (pMaterial != nullptr && pMaterial->GetTexture() != nullptr)
        MaterialCmds::SaveTexture(TextureDib(pMaterial->GetTexture()),
                                  pMaterial->GetTexture()->GetFileName());
}

void OnEditTexture()
{
    CMaterial* pMaterial = GetMaterialMenuMaterial();
    if (pMaterial == nullptr)
        return;
    // Without an edit document the texture is still edited, with a null monitor.
    auto* pDocument = dynamic_cast<CBaseEditDoc*>(FindDocumentForModel(nullptr));
    EditMaterialTexture(pMaterial, pDocument != nullptr ? pDocument->GetEditTextureMonitor(true) : nullptr);
}

void OnSelectMaterialUsers()
{
    if (CMaterial* pMaterial = GetMaterialMenuMaterial())
    {
        SelectAllWithMaterial(CKorvantaModel::GetActiveModel(), pMaterial);
        InvalidateActiveView();
    }
    ForgetMaterial();
}

void CountMaterialUses()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    CMaterialManager* pManager = GetActiveMaterialManager();
    if (pModel == nullptr || pManager == nullptr || pModel->GetRootComponent() == nullptr)
        return;
    // Cleared before the component tree adds its references; otherwise a second menu would count
    // the same uses twice.
    pManager->ResetReferenceCounts();
    pModel->GetRootComponent()->AddMaterialReferences();
}

} // namespace

CMaterial* GetMaterialMenuMaterial()
{
    // A material erased since the menu was made is no longer in the list: never touched again.
    CMaterialManager* pManager = GetActiveMaterialManager();
    if (KeptMaterial() != nullptr && (pManager == nullptr || !pManager->HasMaterial(KeptMaterial())))
        ForgetMaterial();
    return KeptMaterial();
}

CKorvantaMenu* CreateMaterialMenu(CMaterial* pMaterial)
{
    CUndoSuspend suspend(true);
    CKorvantaMenu* pMenu = CreateMenu(0);
    // Assigned before the null test, so a menu without a material also drops the one kept by an
    // earlier menu.
    KeptMaterial() = pMaterial;
    if (pMaterial == nullptr)
    {
        pMenu->AddFunctionItem(UINT(kCreateMaterialItem), OnCreateMaterial, 0, 0);
        return pMenu;
    }
    CountMaterialUses();
    // Has to follow the recount: a count of 0 gives the disabled flag, any other count gives 0,
    // which leaves the item enabled.
    const UINT offUnlessUsed = pMaterial->GetReferenceCount() != 0 ? 0u : UINT(kMenuItemDisabled);
    pMenu->AddFunctionItem(UINT(kDeleteMaterialItem), OnDeleteMaterial, 0, 0);
    if (IsDebugMenuDisplayed())
        pMenu->AddFunctionItem(UINT(kReplaceMaterialItem), OnReplaceMaterial, offUnlessUsed, 0);
    pMenu->AddFunctionItem(UINT(kSaveMaterialAsItem), OnSaveMaterialAs, 0, 0);
    pMenu->AddFunctionItem(UINT(kSaveTextureItem), OnSaveTexture,
                           pMaterial->IsTextured() ? 0u : UINT(kMenuItemDisabled), 0);
    pMenu->AddFunctionItem(UINT(kEditTextureItem), OnEditTexture,
                           pMaterial->GetTexture() != nullptr ? 0u : UINT(kMenuItemDisabled), 0);
    pMenu->AddSeparator();
    pMenu->AddFunctionItem(UINT(kMaterialAreaItem), OnMaterialArea, offUnlessUsed, 0);
    pMenu->AddFunctionItem(UINT(kSelectMaterialUsersItem), OnSelectMaterialUsers, offUnlessUsed, 0);
    return pMenu;
}
