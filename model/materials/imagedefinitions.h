// Image definitions: the component definitions of the image type that place a picture file in the
// model as one textured rectangle, one model unit per pixel; found again by the file, brought up to
// date when the file changes.
#pragma once

#include "foundation/CString.h"

class CComponentDefinition;
class CImage;
class CKorvantaModel;

// A new image entity of the file's definition (made or refreshed first); null when the file is no
// picture.
CImage* CreateImageFromFile(CKorvantaModel* pModel, const CString& path);
// The definition already made for the file, refreshed when asked and the file is newer, else a new one.
CComponentDefinition* GetImageDefinitionForFile(CKorvantaModel* pModel, const CString& path, bool bReload);
// The first image definition whose picture's file name is the path, letter case ignored.
CComponentDefinition* FindImageDefinitionForFile(CKorvantaModel* pModel, const CString& path);
// A new image definition in the model's definition list, with its material in the material list;
// null (and nothing added) when the file is no readable picture.
CComponentDefinition* CreateImageDefinition(CKorvantaModel* pModel, const CString& path);
// Gives the definition the file's picture and scales its rectangle to the new pixel size.
bool ReplaceImageDefinitionTexture(CKorvantaModel* pModel, CComponentDefinition* pDefinition,
                                   const CString& path);
// The image's material of the model, made as one undo step.
void AddMaterialFromImage(CImage* pImage);
// Whether no material of the model shows the image's bitmap.
bool IsImageMaterialMissing(CImage* pImage);
