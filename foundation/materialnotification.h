// The payload of "Material Notification", which materials and the units options both post: one
// definition for every poster and listener.
#pragma once

#include "foundation/CString.h"

class CMaterial;

struct MaterialNotificationData
{
    int kind;
    CMaterial* pMaterial;
    CString text;
};
