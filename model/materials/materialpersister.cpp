#include "model/materials/materialpersister.h"

#include <vector>

#include "foundation/fileutils.h"
#include "foundation/pathutils.h"
#include "foundation/textfile.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialdescription.h"
#include "model/materials/materialmanager.h"
#include "model/materials/materialnames.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelhost.h"
#include "model/undo/undomanager.h"
#include "platform/base/bundle.h"
#include "xml/stringconversion.h"
#include "xml/xmlio.h"
#include "xml/xmlnamespaces.h"
#include "xml/ziparchive.h"

namespace
{

const UINT kAddMaterialFileOperation = 20086;

tavrel::DocumentPersister::PartDescriptor MaterialPart()
{
    ustring uri(korvanta::kMaterialNamespace);
    return tavrel::DocumentPersister::PartDescriptor(ustring("materialDocument"), tavrel::kDocumentFileName,
                                                     ustring("mat"), uri, uri + ustring(".xsd"));
}

CUndoManager* ApplicationUndoManager()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel != nullptr && pModel->GetUndoManager() != nullptr)
        return pModel->GetUndoManager();
    return g_pActiveUndoManager;
}

CMaterialManager* ActiveMaterialManager()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr || pModel->GetRootComponent() == nullptr)
        return nullptr;
    return pModel->GetRootComponent()->GetMaterialManager();
}

} // namespace

CMaterialPersister::CMaterialPersister() : CMaterialPersister(nullptr) {}

CMaterialPersister::CMaterialPersister(CMaterial* pMaterial)
    : tavrel::DocumentPersister(MaterialPart()), m_pMaterial(pMaterial)
{
    m_properties.generatorName = ustring("Material");
    m_properties.generatorVersion = 1.0f;
    m_namespaceConversions = GetKorvantaNamespaceConversionMap();
}

CMaterialPersister::~CMaterialPersister() = default;

bool CMaterialPersister::WriteDocumentProperties(const ustring& path)
{
    if (m_pMaterial != nullptr)
        m_properties.title = CStringToUString(m_pMaterial->GetName());
    return tavrel::DocumentPersister::WriteDocumentProperties(path);
}

bool CMaterialPersister::WriteThumbnail(const ustring& path)
{
    // No thumbnail, no file: a material file always shows its swatch.
    CDib* pSwatch = m_pMaterial != nullptr ? GetModelHost().MakeMaterialThumbnail(m_pMaterial) : nullptr;
    if (pSwatch == nullptr)
        return false;
    // The maker may hand back a bitmap the model holds already; holding it for the write keeps it.
    pSwatch->AddReference();
    bool ok = pSwatch->SaveToFile(UStringToCString(path));
    pSwatch->Release();
    return ok;
}

void CMaterialPersister::WriteDocument(tavrel::IXMLOutput* out)
{
    if (m_pMaterial != nullptr)
        out->WriteObject(static_cast<tavrel::IXMLSerializableObject*>(m_pMaterial));
}

bool CMaterialPersister::ReadThumbnail(const ustring&)
{
    return true;
}

bool CMaterialPersister::ReadDocument(tavrel::IXMLInput* in)
{
    if (m_pMaterial == nullptr)
        return false;
    return in->ReadObject(static_cast<tavrel::IXMLSerializableObject*>(m_pMaterial));
}

bool CMaterialPersister::IsMaterialPackage(const ustring& path)
{
    DocumentPersister* pPrevious = SetCurrent(this);
    bool answer = false;
    ustring folder = GetWorkFolder();
    if (!folder.empty())
    {
        tavrel::utils::CUnzip::Unzip(path, folder);
        BeginRead();
        if (ReadDocumentProperties(tavrel::utils::CombinePath(folder, m_documentProperties.fileName)))
            answer = platform::String(
                         std::u16string(m_properties.generatorName.begin(), m_properties.generatorName.end()))
                         .caseInsensitiveCompare(platform::String(u"Material")) == 0;
        EndRead();
    }
    SetCurrent(pPrevious);
    return answer;
}

CMaterial* LoadMaterialFile(const CString& path)
{
    auto* pMaterial = new CMaterial;
    bool ok;
    {
        CMaterialPersister persister(pMaterial);
        ok = persister.Load(CStringToUString(path));
    }
    if (!ok)
    {
        // Never part of a model: no undo step may take it over, so it is deleted here and now.
        CUndoSuspend suspend;
        pMaterial->Erase();
        return nullptr;
    }
    return pMaterial;
}

bool SaveMaterialFile(CMaterial* pMaterial, const CString& path)
{
    if (pMaterial == nullptr)
        return false;
    CMaterialPersister persister(pMaterial);
    return persister.Save(CStringToUString(path));
}

bool IsMaterialFile(const CString& path)
{
    ustring file = CStringToUString(path);
    if (!tavrel::utils::IsFile(file))
        return false;
    CMaterialPersister persister;
    return persister.IsMaterialPackage(file);
}

CString MakeMaterialFileName(const CMaterial* pMaterial)
{
    CString name = LocalizedMaterialDisplayName(pMaterial);
    name += CString(u".kvm");
    static const char16_t kRefused[] = u"<>:\"/\\|^&*+=[];,?";
    for (const char16_t* p = kRefused; *p != 0; ++p)
        name.Replace(*p, u'_');
    return name;
}

CMaterial* AddMaterialFileToModel(const CString& path)
{
    CUndoManager* pUndo = ApplicationUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(kAddMaterialFileOperation, false, false);
    // With no undo manager there is no operation to record the material in: it is made unrecorded.
    CUndoSuspend unrecorded(pUndo == nullptr);
    CMaterial* pMaterial = LoadMaterialFile(path);
    CMaterialManager* pManager = ActiveMaterialManager();
    if (pMaterial == nullptr || pManager == nullptr || pManager->FindMatchingMaterial(pMaterial) != nullptr)
    {
        // The material was made inside the operation, whose abort frees it; what it owns never
        // entered the model and goes at once.
        bool bOperationOwns = pUndo != nullptr && g_bUndoRecording;
        if (pMaterial != nullptr)
        {
            CUndoSuspend suspend(true);
            pMaterial->DiscardOwnedObjects(true);
            if (!bOperationOwns)
                pMaterial->Erase();
        }
        if (pUndo != nullptr)
            pUndo->AbortOperation(3, true);
        return nullptr;
    }
    if (pManager->GetMaterialByName(pMaterial->GetDisplayName()) != nullptr)
        pMaterial->SetName(pManager->GetUniqueName(LocalizedMaterialDisplayName(pMaterial)));
    pManager->AddMaterial(pMaterial);
    if (pUndo != nullptr)
        pUndo->CommitOperation(3);
    return pMaterial;
}

namespace
{

// The description's texture where it is, beside the description file, or where the application's
// texture search finds it.
bool FindDescriptionTexture(const CString& folder, CString& path)
{
    if (FileExists(path))
        return true;
    const ustring name = tavrel::utils::GetFileName(CStringToUString(path), true);
    CString beside = folder + UStringToCString(name);
    if (!name.empty() && FileExists(beside))
    {
        path = beside;
        return true;
    }
    CString found = path;
    if (GetModelHost().ResolveTextureFile(found) && !found.IsEmpty())
    {
        path = found;
        return true;
    }
    return false;
}

} // namespace

bool ConvertColorFileToMaterials(const CString& path)
{
    const ustring file = CStringToUString(path);
    const ustring directory = tavrel::utils::GetDirectory(file);
    const ustring title = tavrel::utils::GetFileName(file, false);
    const ustring target = tavrel::utils::CombinePath(directory, title);
    if (tavrel::utils::IsDirectory(target))
        return false;
    tavrel::utils::CreateDirectory(target);
    CTextFile reader;
    int number = 0;
    if (!OpenMaterialDescriptionFile(reader, path, &number))
    {
        CloseMaterialDescriptionFile(reader);
        return false;
    }
    const CString folder = UStringToCString(directory);
    while (MaterialDescription* pEntry = ReadMaterialDescription(reader))
    {
        pEntry->folder = folder;
        if (pEntry->hasTexture && !pEntry->textureFile.IsEmpty() && !FileExists(pEntry->textureFile) &&
            !FindDescriptionTexture(pEntry->folder, pEntry->textureFile))
        {
            pEntry->type = kMaterialColor;
            pEntry->hasTexture = false;
        }
        CUndoSuspend suspend(true);
        CMaterial material;
        MaterialFromDescription(&material, *pEntry, false);
        CString name = material.GetName();
        if (name.IsEmpty())
            material.SetName(UStringToCString(title));
        else if (name[0] == u'<' && name[name.GetLength() - 1] == u'>')
        {
            // The colour files' mark of built-in names becomes the materials' localisable one.
            name.Replace(u'<', u'[');
            name.Replace(u'>', u']');
            material.SetName(name);
        }
        SaveMaterialFile(&material, UStringToCString(tavrel::utils::CombinePath(
                                        target, CStringToUString(MakeMaterialFileName(&material)))));
        delete pEntry;
        material.DiscardOwnedObjects(false);
    }
    CloseMaterialDescriptionFile(reader);
    return true;
}
