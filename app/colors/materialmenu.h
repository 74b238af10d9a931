// The context menu of a material of the model: delete it, replace it (only while the debug menu
// shows), save it, save or edit its texture, measure its area and select what uses it. The menu
// keeps its material until a command that ends with the material runs; nothing in the application
// opens the menu yet.
#pragma once

class CKorvantaMenu;
class CMaterial;

enum
{
    kDeleteMaterialItem = 21865,
    kReplaceMaterialItem = 20676,
    kSaveMaterialAsItem = 20677,
    kSaveTextureItem = 57770,
    kEditTextureItem = 24148,
    kMaterialAreaItem = 20703,
    kSelectMaterialUsersItem = 20728,
    kCreateMaterialItem = 57756,
};

// A new menu the caller owns. Uses are counted again first, so that the items that need a used
// material are off for one no entity uses. Without a material it offers creating one alone.
CKorvantaMenu* CreateMaterialMenu(CMaterial* pMaterial);
// The material the menu keeps; null once forgotten, or once it has left the active model.
CMaterial* GetMaterialMenuMaterial();
