// Material descriptions: the comma-separated text files that list a library of materials one record
// after another (read one file at a time: the open file's version is process-wide), the keyword files
// that describe one texture material, and the texture materials made straight from image files,
// bitmaps or pixels.
#pragma once

#include "foundation/CString.h"
#include "foundation/color.h"

class CDib;
class CKorvantaModel;
class CMaterial;
class CMaterialManager;
class CTextFile;
class CTexture;

// One material as a description holds it; made with new, owned and deleted by the caller.
struct MaterialDescription
{
    MaterialDescription();

    CString name;
    int type;
    int colorizeType;
    tavrel::utils::CColor color;
    bool hasTexture;
    CString textureFile;
    double xScale;
    double yScale;
    int textureFromFile;
    // The description file's folder followed by "/"; the caller fills it in.
    CString folder;
    double transparency;
    bool useTransparency;
};

// Opens the file through the reader and reads its header: the version, and for version 2 and above
// the number that follows it (version 1 gives 1). False when the file cannot be opened or its version
// is 0 or no number.
bool OpenMaterialDescriptionFile(CTextFile& file, const CString& path, int* pNumber);
// The next record, or null at the end of the file, at the first malformed record and while no file
// is open.
MaterialDescription* ReadMaterialDescription(CTextFile& file);
// Fills the material from the record; false when the record's texture could not be made.
bool MaterialFromDescription(CMaterial* pMaterial, const MaterialDescription& description, bool bShare);
// Closes the file and forgets its version; always true.
bool CloseMaterialDescriptionFile(CTextFile& file);
// The record's texture with its image loaded by the active model (shared with an identical image when
// asked); the texture is made without image when the file cannot be loaded. Null without texture file.
CTexture* TextureFromDescription(void* pIgnored, const MaterialDescription& description, bool bShare);

CTexture* TextureFromImageFile(CKorvantaModel* pModel, const CString& path, double xScale, double yScale,
                               bool bShare);
// A texture material of the image file, transparent at 0.0 when the image has see-through pixels; null
// when the file is no readable image.
CMaterial* CreateImageMaterial(CKorvantaModel* pModel, const CString& name, const CString& path,
                               bool bUsedByImage);
// A texture material of the bitmap, added to the manager under a unique name made from the file title.
CMaterial* CreateMaterialFromDib(CMaterialManager* pManager, CDib* pDib, double xScale, double yScale,
                                 const CString& fileName);
CTexture* TextureFromPixels(int width, int height, int bitsPerPixel, const void* pixels);
CMaterial* CreateMaterialFromPixels(const CString& name, int width, int height, int bitsPerPixel,
                                    const void* pixels, bool bUsedByImage);
// The name itself when free, else the name (less a trailing "#" number) numbered "%s#%d".
CString GetUniqueMaterialName(CMaterialManager* pManager, const CString& name);

// Whether the file's first line begins with "Material:" (letter case ignored).
bool IsMaterialKeywordFile(const CString& path);
// The "Material:", "Texture:" and "Scale:" lines of the file as a new record; a file that cannot be
// opened gives a record without name and texture.
MaterialDescription* ReadMaterialKeywordFile(const CString& path);
