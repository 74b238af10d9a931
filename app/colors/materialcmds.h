// Commands of the material panels. None of them is offered yet: each says so in the log and beeps.
#pragma once

#include "foundation/CString.h"

class CDib;
class CMaterial;

namespace MaterialCmds
{

// The area painted with the material.
void Area(CMaterial* pMaterial);
// Replaces the material by another wherever it is used.
void Replace(CMaterial* pMaterial);
// Deletes the material from the model.
void Delete(CMaterial* pMaterial);
// Saves the material as a material file.
void SaveAs(CMaterial* pMaterial);
void CreateMaterial();
void EditMaterial(CMaterial* pMaterial);
// Saves a texture's picture to a file.
void SaveTexture(CDib* pDib, const CString& fileName);

} // namespace MaterialCmds
