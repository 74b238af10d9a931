#include "model/materials/materialpersister.h"

#include <vector>

#include "xml/stringconversion.h"
#include "xml/ziparchive.h"
#include "foundation/fileutils.h"
#include "foundation/pathutils.h"
#include "xml/xmlio.h"
#include "xml/xmlnamespaces.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/root/korvantamodel.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/undo/undomanager.h"
#include "platform/bundle.h"

namespace
{

const int kSwatchSize = 64;
const UINT kAddMaterialFileOperation = 20086;

MaterialThumbnailMaker g_thumbnailMaker = nullptr;
TextureFileResolver g_textureFileResolver = nullptr;

tavrel::DocumentPersister::PartDescriptor MaterialPart()
{
    ustring uri(korvanta::kMaterialNamespace);
    return tavrel::DocumentPersister::PartDescriptor(ustring("materialDocument"), tavrel::kDocumentFileName,
                                                     ustring("mat"), uri, uri + ustring(".xsd"));
}

// Bracketed names are the built-in materials' names, shown in the user's language.
CString LocalizedDisplayName(const CMaterial* pMaterial)
{
    CString name = pMaterial->GetDisplayName();
    int length = name.GetLength();
    if (length >= 2 && name[0] == u'[' && name[length - 1] == u']')
    {
        CString inner = name.Mid(1, length - 2);
        std::u16string key(inner.GetString() != nullptr ? inner.GetString() : u"");
        if (auto text = platform::Bundle::main().findLocalizedString(platform::String(key)))
            return CString(text->c_str());
        return inner;
    }
    return name;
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
    CDib* pSwatch = MakeMaterialSwatch(m_pMaterial);
    if (pSwatch == nullptr)
        return false;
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

MaterialThumbnailMaker SetMaterialThumbnailMaker(MaterialThumbnailMaker maker)
{
    MaterialThumbnailMaker previous = g_thumbnailMaker;
    g_thumbnailMaker = maker;
    return previous;
}

TextureFileResolver SetTextureFileResolver(TextureFileResolver resolver)
{
    TextureFileResolver previous = g_textureFileResolver;
    g_textureFileResolver = resolver;
    return previous;
}

CDib* MakeMaterialSwatch(const CMaterial* pMaterial)
{
    if (pMaterial == nullptr)
        return nullptr;
    CTexture* pTexture = pMaterial->GetTexture();
    CDib* pDib = pTexture != nullptr ? pTexture->GetDib() : nullptr;
    if (pDib != nullptr && pDib->HasImage())
        return pDib->CreateResizedCopy(kSwatchSize, kSwatchSize);
    tavrel::utils::CColor color = pMaterial->GetColor();
    std::vector<unsigned char> pixels(static_cast<size_t>(kSwatchSize) * kSwatchSize * 4);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = color.GetRed();
        pixels[i + 1] = color.GetGreen();
        pixels[i + 2] = color.GetBlue();
        pixels[i + 3] = 255;
    }
    auto* pSwatch = new CDib;
    if (!pSwatch->Create(kSwatchSize, kSwatchSize, 32, pixels.data(), 1.0))
    {
        delete pSwatch;
        return nullptr;
    }
    return pSwatch;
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
    CString name = LocalizedDisplayName(pMaterial);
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
        pMaterial->SetName(pManager->GetUniqueName(LocalizedDisplayName(pMaterial)));
    pManager->AddMaterial(pMaterial);
    if (pUndo != nullptr)
        pUndo->CommitOperation(3);
    return pMaterial;
}
