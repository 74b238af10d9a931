/*
 * Finds the template a new document starts from and describes template files for a chooser. The
 * default lives in one preferences entry, which the setter writes and both the path lookup and the
 * test for a default read, so they must keep using the same section and key. Describing a file
 * tries its document properties first and falls back to the file name and a model thumbnail.
 */
#include "app/documents/templatemanager.h"

#include "foundation/CString.h"
#include "foundation/filepath.h"
#include "foundation/profile.h"
#include "model/materials/dib.h"
#include "model/root/korvantamodel.h"
#include "view/document/datfile.h"

namespace
{

const char16_t kSection[] = u"Preferences";
const char16_t kKey[] = u"DefaultTemplate";

ustring ToUstring(const CString& text)
{
    return ustring(static_cast<LPCTSTR>(text));
}

} // namespace

ustring CTemplateManager::GetTemplatesFolder()
{
    return ToUstring(GetLocalizedResourcePath(*GetLanguageInfo(), CString(u"Templates")));
}

ustring CTemplateManager::GetDefaultTemplatePath()
{
    const CString stored = GetProfileString(kSection, kKey, u"");
    if (!stored.IsEmpty())
        return ToUstring(stored);
    const ustring name = ToUstring(GetI18nString(u"DEFAULT_TEMPLATE", u""));
    if (name.empty())
        return ustring();
    ustring folder = GetTemplatesFolder();
    // Slashes are trimmed on both sides and one is put back: "/res/Templates/" and "/Simple.kvr"
    // give "/res/Templates/Simple.kvr".
    while (!folder.empty() && folder.back() == u'/')
        folder.pop_back();
    size_t start = 0;
    while (start < name.size() && name[start] == u'/')
        ++start;
    return folder + u"/" + name.substr(start);
}

void CTemplateManager::SetDefaultTemplate(const ustring& path)
{
    WriteProfileString(kSection, kKey, path.c_str());
}

bool CTemplateManager::HasDefaultTemplate()
{
    return !GetProfileString(kSection, kKey, u"").IsEmpty();
}

bool LoadTemplateFileAtPath(const std::filesystem::path& path, TemplateDescription& description)
{
    CString unitsText;
    unitsText.LoadString(58037);
    const CString file = CStringFromPath(path);
    CDib* pPreview = nullptr;
    CString name, text, tags, units;
    const int result = CKorvantaModel::ReadDocumentPropertiesSummary(file, pPreview, name, text, tags, units);
    // Starts from an empty description, so tags or a thumbnail from an earlier call do not survive
    // when this file has none.
    description = TemplateDescription();
    description.name = name.IsEmpty() || result != 0 ? ShownPath(path.stem()).ToUTF8() : name.ToUTF8();
    if (result == 0)
    {
        description.templateDescription = text.ToUTF8();
        description.tags = tags.ToUTF8();
        description.units = units.IsEmpty() ? unitsText.ToUTF8() : units.ToUTF8();
        description.thumbnail.reset(pPreview);
        return true;
    }
    // The failed read may have left a preview; it is freed here, since only the success branch
    // hands it to the shared pointer.
    delete pPreview;
    description.units = unitsText.ToUTF8();
    CDib* pThumbnail = nullptr;
    CString ignored;
    if (CKorvantaModel::ReadModelSummary(file, pThumbnail, ignored) == 0)
        description.thumbnail.reset(pThumbnail);
    else
        delete pThumbnail;
    return true;
}
