// Conversions between the interface's colour objects and the model's materials, textures and
// bitmaps: the material a colour stands for (found or made), the colour of a material, changing a
// material to a colour, model bitmaps and thumbnails from platform images, and texture files found
// in the support folders. Plain functions; the only state is the cached default texture size.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CString.h"
#include "model/materials/materialnames.h"
#include "model/materials/materialspec.h"

class CDib;
class CMaterial;
class CMaterialManager;
struct FileImage;

namespace platform
{
class BitmapImageRep;
class Color;
class Image;
using ColorRef = std::shared_ptr<Color>; // as platform/colors/colors.h has it
} // namespace platform

// The colour as the model's description of a material: how to find the one it stands for and how to set
// up a new one (the picture of a texture is made only then).
CMaterialSpec MaterialSpecForColor(const platform::ColorRef& color);
// The material the colour stands for: found, or made, named and added to the manager (an undoable
// addition). Null for a default colour (the default material), a null colour or no manager.
CMaterial* MaterialForColor(const platform::ColorRef& color, CMaterialManager* pManager);
// The manager's material that the colour stands for, or null.
CMaterial* FindMaterialForColor(const platform::ColorRef& color, CMaterialManager* pManager);
// Gives a new material the colour's name (made unique in the manager) or the manager's next
// automatic name.
void NameMaterialFromColor(CMaterial* pMaterial, const platform::ColorRef& color, CMaterialManager* pManager);
// Sets up a (normally new) material from the colour: attributes, colour, texture, type, transparency.
void ApplyColorToMaterial(CMaterial* pMaterial, const platform::ColorRef& color);
// Changes an existing material to the colour (UpdateMaterialFromSpec), a material made transparent
// arming the automatic transparency of the active view's options, and announces the change
// ("Material Notification", code 2); true when its transparency changed.
bool UpdateMaterialFromColor(CMaterial* pMaterial, const platform::ColorRef& color);
// The colour object of the material, bound to it; the shared default colour for null.
platform::ColorRef ColorForMaterial(CMaterial* pMaterial);
// The material name of a material colour, the image name of a pattern colour; empty otherwise.
std::string NameOfColor(const platform::ColorRef& color);

// The material's thumbnail: its texture (colorized when it says so) or 64 x 64 pixels of its colour.
// A new bitmap without holders, or null.
CDib* MaterialThumbnailDib(CMaterial* pMaterial);
// Model bitmaps from platform images; each answers a new bitmap without holders (or the active
// model's identical bitmap), or null.
CDib* DibFromBitmapImageRep(const platform::BitmapImageRep* pBitmap);
CDib* DibFromImage(const platform::Image* pImage);
CDib* DibFromImageData(const std::vector<unsigned char>& data);
CDib* DibFromImageFileRep(const FileImage* pFileImage);

// Texture files: the path when a file is there, else the support folders "Textures" then
// "Materials", else (for a name without extension) the name with "jpg", "png", "jpeg", "tif" in
// "Textures". Empty when none.
CString FindTextureFile(const CString& path);
// The folder of the file FindTextureFile finds; empty when none.
CString TextureFileFolder(const CString& path);
// The bare file name of a texture in a support "Textures" folder, else the path.
CString TexturePathForStorage(const CString& path);
// Replaces the path by the file FindTextureFile finds; false, path unchanged, when none.
bool ResolveTextureFilePath(CString& path);

// The size (inches) proposed for one repetition of a new texture: 36 for inch and foot models, one
// metre for metric ones, until set.
double GetDefaultTextureSize();
// A value below 0.0001 makes the next read work it out again.
void SetDefaultTextureSize(double size);

// "tif", "png" (GIF too) or "jpg" after the first bytes; empty for anything else.
std::string ImageExtensionForData(const unsigned char* bytes, size_t length);
std::string ImageExtensionForData(const std::vector<unsigned char>& data);

// Drops the data block the active material manager keeps with its current material.
void ClearCurrentMaterialData();
