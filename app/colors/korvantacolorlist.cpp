#include "app/colors/korvantacolorlist.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/common/korvantacolor.h"
#include "app/common/materialutils.h"
#include "foundation/CString.h"
#include "foundation/filepath.h"
#include "foundation/supportfolders.h"
#include "image/fileimage.h"
#include "model/entity/attribute.h"
#include "model/entity/attributecontainer.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialpersister.h"
#include "model/materials/texture.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/string.h"
#include "platform/colors/colorpanel.h"

namespace fs = std::filesystem;

namespace
{

const char kMaterialsFolder[] = "Materials";

bool g_bMaterialLibrariesLoaded = false;

CString ToCString(const std::string& text)
{
    return CString(platform::String::fromUTF8(text));
}

fs::path PathOf(const CString& text)
{
    return PathFromCString(text);
}

// The "Materials" folders of the user's, the machine's and the site's support folders, in that order;
// a support folder that is missing gives none.
std::vector<fs::path> MaterialsFolders()
{
    std::vector<fs::path> folders;
    for (const fs::path& folder :
         {GetUserSupportPath(kMaterialsFolder), GetLocalSupportFolder(kMaterialsFolder),
          GetNetworkSupportFolder(kMaterialsFolder)})
    {
        if (!folder.empty())
            folders.push_back(folder);
    }
    return folders;
}

bool IsHidden(const fs::path& path)
{
    const std::string name = path.filename().string();
    return name.empty() || name[0] == '.';
}

bool HasMaterialExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".kvm";
}

// The entries directly inside the folder that are (or are not) directories and are not hidden, by
// name; files must be material files. Nothing for a folder that cannot be read.
std::vector<fs::path> FolderEntries(const fs::path& folder, bool bDirectories)
{
    std::vector<fs::path> entries;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return entries;
    for (const fs::directory_entry& entry : it)
    {
        const fs::path& path = entry.path();
        if (IsHidden(path))
            continue;
        std::error_code typeError;
        const bool bDirectory = entry.is_directory(typeError);
        if (typeError || bDirectory != bDirectories)
            continue;
        if (!bDirectories && (!entry.is_regular_file(typeError) || !HasMaterialExtension(path)))
            continue;
        entries.push_back(path);
    }
    // Enumeration order is the file system's; the lists show libraries and colours by name.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Attribute containers handed to library colours: a colour never owns its container, and the colour
// may travel anywhere (the panel, other lists, the pasteboard's copies), so they stay for the process.
void KeepForProcess(CAttributeContainer* pContainer)
{
    static auto* s_pKept = new std::vector<CAttributeContainer*>;
    s_pKept->push_back(pContainer);
}

// Copies of the material's attributes in a container of their own, or null when it has none.
CAttributeContainer* CopyAttributes(const CMaterial* pMaterial)
{
    const CAttributeContainer* pSource = pMaterial->GetAttributeContainer();
    if (pSource == nullptr || pSource->GetCount() == 0)
        return nullptr;
    auto* pCopy = new CAttributeContainer;
    for (int i = 0; i < pSource->GetCount(); ++i)
    {
        if (const CAttribute* pAttribute = pSource->GetAt(i))
        {
            if (CAttribute* pClone = pAttribute->CloneAttribute())
                pCopy->AddAttribute(pClone);
        }
    }
    KeepForProcess(pCopy);
    return pCopy;
}

// The library colour of a material read from a file; null when the material has no colour form.
std::shared_ptr<KorvantaColor> ColorOfLibraryMaterial(CMaterial* pMaterial)
{
    const std::string name = pMaterial->GetName().ToUTF8();
    const tavrel::utils::CColor color = pMaterial->GetColor();
    const double red = color.GetRed() / 255.0;
    const double green = color.GetGreen() / 255.0;
    const double blue = color.GetBlue() / 255.0;
    const double alpha = pMaterial->GetUseTransparency() ? 1.0 - pMaterial->GetTransparency() : 1.0;
    std::shared_ptr<KorvantaColor> result;
    if (pMaterial->IsColorOnly())
        result = KorvantaColor::colorWithName(name, red, green, blue, alpha);
    else if (pMaterial->IsTextured())
    {
        CTexture* pTexture = pMaterial->GetTexture();
        CDib* pDib = TextureDib(pTexture);
        platform::BitmapImageRep* pBitmap = pDib != nullptr ? pDib->GetBitmapImageRep() : nullptr;
        if (pBitmap == nullptr)
        {
            platform::logLine("Cannot find image in material texture\n\n");
            return nullptr;
        }
        // A library keeps its textures as textures; the colorize type travels with them.
        result = KorvantaColor::colorWithName(name, kMaterialTexture, *pBitmap, pTexture->GetXScale(),
                                              pTexture->GetYScale(), pMaterial->GetColorizeType(), red, green,
                                              blue, alpha);
        result->setImageFilename(pTexture->GetFileName().ToUTF8());
        if (const FileImage* pFileImage = pDib->GetFileImage())
        {
            auto pCopy = std::make_unique<FileImage>();
            if (pCopy->CopyFrom(*pFileImage))
                result->setImageFileRep(std::move(pCopy));
        }
    }
    if (result != nullptr)
        result->setAttributes(CopyAttributes(pMaterial));
    return result;
}

// The list's name of a library folder: its last component.
std::string FolderName(const std::string& folder)
{
    fs::path path(folder);
    while (path.has_relative_path() && path.filename().empty())
        path = path.parent_path();
    return path.filename().string();
}

// The colour-list file of the name directly inside the folder (the extension in any case).
fs::path SingleFileIn(const fs::path& materialsFolder, const std::string& name)
{
    for (const fs::path& file : FolderEntries(materialsFolder, false))
    {
        if (platform::String::fromUTF8(file.stem().string())
                .caseInsensitiveCompare(platform::String::fromUTF8(name)) == 0)
            return file;
    }
    return fs::path();
}

} // namespace

KorvantaColorList::KorvantaColorList(std::string name) : platform::ColorList(std::move(name)) {}

std::shared_ptr<KorvantaColorList> KorvantaColorList::listForKvmDir(const std::string& folder)
{
    auto list = std::make_shared<KorvantaColorList>(FolderName(folder));
    list->m_kvmDirname = folder;
    return list;
}

std::string KorvantaColorList::pathForMaterialLibrary(const std::string& name)
{
    if (name.empty())
        return std::string();
    const CString file = ToCString(name + ".kvm");
    return FindSupportFolder(file, CString(u"Materials")).ToUTF8();
}

bool KorvantaColorList::materialLibraryExists(const std::string& name)
{
    if (name.empty())
        return false;
    if (!pathForMaterialLibrary(name).empty())
        return true;
    for (const fs::path& materials : MaterialsFolders())
    {
        const fs::path found = FindFileInFolder(fs::path(name), materials, fs::path());
        std::error_code error;
        if (!found.empty() && fs::is_directory(found, error))
            return true;
    }
    return false;
}

std::vector<std::string> KorvantaColorList::allMaterialLibraries()
{
    const std::vector<fs::path> materialsFolders = MaterialsFolders();
    for (const fs::path& materials : materialsFolders)
    {
        for (const fs::path& file : FolderEntries(materials, false))
            ConvertMaterialDescriptionFile(ToCString(file.string()));
    }
    std::vector<std::string> libraries;
    libraries.reserve(20);
    for (const fs::path& materials : materialsFolders)
    {
        for (const fs::path& folder : FolderEntries(materials, true))
            libraries.push_back(folder.string());
    }
    return libraries;
}

void KorvantaColorList::loadMaterialLibraries()
{
    if (!platform::ColorPanel::sharedColorPanelExists())
        return;
    platform::ColorPanel& panel = platform::ColorPanel::shared();
    for (const std::string& folder : allMaterialLibraries())
        panel.attachColorList(listForKvmDir(folder));
    g_bMaterialLibrariesLoaded = true;
}

bool KorvantaColorList::materialLibrariesLoaded()
{
    return g_bMaterialLibrariesLoaded;
}

bool KorvantaColorList::loadKvmDir()
{
    if (m_bKvmDirLoaded)
        return true;
    m_bKvmDirLoaded = true;
    if (m_kvmDirname.empty())
        return false;
    for (const fs::path& file : FolderEntries(fs::path(m_kvmDirname), false))
    {
        CUndoSuspend suspend;
        CMaterial* pMaterial = LoadMaterialFile(ToCString(file.string()));
        if (pMaterial == nullptr)
            continue;
        std::shared_ptr<KorvantaColor> color = ColorOfLibraryMaterial(pMaterial);
        pMaterial->DiscardOwnedObjects(true);
        pMaterial->Erase();
        if (color == nullptr)
            continue;
        // Two files of one material name: the first keeps the key, as a key names one colour.
        if (std::find(m_keys.begin(), m_keys.end(), color->materialName()) != m_keys.end())
            continue;
        // Reading is no change of the list: nothing is announced.
        m_keys.push_back(color->materialName());
        m_colors.push_back(color);
    }
    return true;
}

std::vector<std::string> KorvantaColorList::allKeys()
{
    loadKvmDir();
    return platform::ColorList::allKeys();
}

platform::ColorRef KorvantaColorList::colorWithKey(const std::string& key)
{
    loadKvmDir();
    return platform::ColorList::colorWithKey(key);
}

void KorvantaColorList::setColor(const platform::ColorRef& color, const std::string& key)
{
    loadKvmDir();
    platform::ColorList::setColor(color, key);
}

void KorvantaColorList::insertColor(const platform::ColorRef& color, const std::string& key, size_t index)
{
    loadKvmDir();
    platform::ColorList::insertColor(color, key, index);
}

void KorvantaColorList::removeColorWithKey(const std::string& key)
{
    loadKvmDir();
    platform::ColorList::removeColorWithKey(key);
}

bool KorvantaColorList::writeToFile(const std::string& folder)
{
    std::string target = folder.empty() ? m_kvmDirname : folder;
    if (target.empty())
    {
        m_bKvmDirLoaded = true;
        // The support folder is made here, where something is written into it.
        const CString materials = ToCString(GetUserSupportPath(kMaterialsFolder).string());
        if (materials.IsEmpty() || GetUserSupportFolder().empty() || !EnsureDirectory(materials))
            return false;
        target = (PathOf(materials) / name()).string();
        m_kvmDirname = target;
    }
    std::error_code error;
    if (!fs::exists(target, error))
        fs::create_directory(target, error);
    if (!fs::is_directory(target, error))
        return false;
    bool bAllWritten = true;
    for (const std::string& key : allKeys())
    {
        const platform::ColorRef color = colorWithKey(key);
        if (color == nullptr || color->isDefaultColor())
            continue;
        CUndoSuspend suspend;
        auto* pMaterial = new CMaterial;
        ApplyColorToMaterial(pMaterial, color);
        pMaterial->SetName(ToCString(key));
        const fs::path file = fs::path(target) / PathOf(MakeMaterialFileName(pMaterial));
        // A file of that name that may not be read was never read into the list: it is not written
        // over unread, and the colour stays unsaved until it can be.
        if (platform::FileManager::fileType(file) != platform::FileType::None &&
            !platform::FileManager::isReadable(file))
        {
            if (m_toldUnreadable.insert(file.string()).second)
                platform::logLine("The colour file " + file.string() +
                                  " cannot be read: it is left as it is, and the colour " + key +
                                  " is not saved until it can be read.");
            bAllWritten = false;
        }
        else if (!SaveMaterialFile(pMaterial, ToCString(file.string())))
            bAllWritten = false;
        pMaterial->SetTexture(nullptr);
        pMaterial->DiscardOwnedObjects(true);
        pMaterial->Erase();
    }
    return bAllWritten;
}

bool KorvantaColorList::isEditable() const
{
    if (m_kvmDirname.empty())
        return true;
    // A folder not made yet is made in its parent by the next write.
    fs::path folder(m_kvmDirname);
    std::error_code error;
    while (!folder.empty() && !fs::exists(folder, error) && folder.has_parent_path() &&
           folder.parent_path() != folder)
        folder = folder.parent_path();
    return platform::FileManager::isWritable(folder);
}

void KorvantaColorList::removeFile()
{
    bool bRemovedAny = false;
    std::string shown;
    std::error_code error;
    fs::path single;
    if (!m_kvmDirname.empty())
        single = SingleFileIn(fs::path(m_kvmDirname).parent_path(), name());
    else
    {
        for (const fs::path& materials : MaterialsFolders())
        {
            single = SingleFileIn(materials, name());
            if (!single.empty())
                break;
        }
    }
    if (!single.empty())
    {
        shown = single.string();
        if (fs::remove(single, error))
            bRemovedAny = true;
    }
    if (!m_kvmDirname.empty())
    {
        const fs::path folder(m_kvmDirname);
        if (shown.empty())
            shown = folder.string();
        for (const fs::path& file : FolderEntries(folder, false))
        {
            if (fs::remove(file, error))
                bRemovedAny = true;
        }
        // Only an empty folder goes: what else the user keeps there stays.
        if (fs::is_directory(folder, error) && fs::is_empty(folder, error) && fs::remove(folder, error))
            bRemovedAny = true;
    }
    if (!bRemovedAny)
    {
        if (shown.empty())
            shown = name();
        platform::AlertRequest request;
        request.title = platform::String(u"Korvanta");
        request.message = platform::String::fromUTF8("Cannot remove " + shown);
        platform::runAlert(request);
    }
    const platform::ColorListRef self = weak_from_this().lock();
    if (self != nullptr && platform::ColorPanel::sharedColorPanelExists())
        platform::ColorPanel::shared().detachColorList(self);
}
