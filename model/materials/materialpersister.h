// Material files (".kvm"): document packages whose document part holds one material's XML form,
// with its texture picture as a referenced file; and the functions that load, save, identify and
// name them and add one to the active model.
#pragma once

#include "foundation/CString.h"
#include "xml/documentpersister.h"

class CDib;
class CMaterial;

class CMaterialPersister : public tavrel::DocumentPersister
{
public:
    CMaterialPersister();
    explicit CMaterialPersister(CMaterial* pMaterial);
    ~CMaterialPersister() override;

    bool WriteDocumentProperties(const ustring& path) override;
    bool WriteThumbnail(const ustring& path) override;
    void WriteDocument(tavrel::IXMLOutput* out) override;
    bool ReadThumbnail(const ustring& path) override;
    bool ReadDocument(tavrel::IXMLInput* in) override;
    // Whether the package's properties name the material generator (letter case ignored).
    virtual bool IsMaterialPackage(const ustring& path);

private:
    CMaterial* m_pMaterial;
};

// A new material the caller owns, or null when the file is no readable material file.
CMaterial* LoadMaterialFile(const CString& path);
bool SaveMaterialFile(CMaterial* pMaterial, const CString& path);
bool IsMaterialFile(const CString& path);
// The display name (bracketed built-in names localised) plus ".kvm", characters that file names
// of other systems refuse turned into "_".
CString MakeMaterialFileName(const CMaterial* pMaterial);
// Loads the file and adds its material to the active model as one undo step; null (and no step)
// when loading failed or the model holds a matching material already.
CMaterial* AddMaterialFileToModel(const CString& path);
// The thumbnails and the texture files found outside the file come from the model's host (modelhost.h).

// Turns a colour-list file (a material description file) into a folder of material files beside it,
// named after the file; false when that folder exists already (a file is converted once) or the file
// cannot be read.
bool ConvertColorFileToMaterials(const CString& path);
// The name the colour lists use for the same conversion.
inline bool ConvertMaterialDescriptionFile(const CString& path)
{
    return ConvertColorFileToMaterials(path);
}
