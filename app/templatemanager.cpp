/*
 * Looks up the default template's path afresh on each call, preferences first and then the
 * localised data file, and keeps no copy of its own.
 */
#include "app/templatemanager.h"

#include "foundation/CString.h"
#include "foundation/profile.h"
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
    // Slashes are trimmed on both sides of the joint, so "/res/Templates/" and "/a.kvr" give
    // "/res/Templates/a.kvr".
    while (!folder.empty() && folder.back() == u'/')
        folder.pop_back();
    size_t start = 0;
    while (start < name.size() && name[start] == u'/')
        ++start;
    return folder + u"/" + name.substr(start);
}

void CTemplateManager::SetDefaultTemplate(const ustring& path)
{
    // An empty path clears the choice, since both readers take empty text as none.
    WriteProfileString(kSection, kKey, path.c_str());
}

bool CTemplateManager::HasDefaultTemplate()
{
    return !GetProfileString(kSection, kKey, u"").IsEmpty();
}
