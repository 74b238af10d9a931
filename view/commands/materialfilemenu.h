// The context menu of a material file of a library folder: delete the file (after asking), or add its
// material to the active model. The menu keeps the file's path until one of its commands runs.
#pragma once

#include "foundation/CString.h"

class CKorvantaMenu;

enum
{
    kDeleteMaterialFileItem = 21865,
    kAddMaterialFileItem = 57755,
    kDeleteMaterialFileQuestion = 57772,
};

// A new menu the caller owns; null for an empty path.
CKorvantaMenu* CreateMaterialFileMenu(const CString& path);
