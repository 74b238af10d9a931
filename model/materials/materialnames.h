// Names of materials as the user sees them: the built-in materials' bracketed names ("[Brick]") are
// shown through the "Material" strings table; any other name as it is.
#pragma once

#include "foundation/CString.h"

class CMaterial;

// Empty for an empty name; "[text]" (more than one character) becomes the "Material" table's text
// for "text" (the key itself when the table has none); anything else is returned unchanged.
CString LocalizedMaterialName(const CString& name);
CString LocalizedMaterialName(LPCTSTR name);
// The material's display name through LocalizedMaterialName; empty for null.
CString LocalizedMaterialDisplayName(const CMaterial* pMaterial);
