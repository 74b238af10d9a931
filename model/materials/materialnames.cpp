#include "model/materials/materialnames.h"

#include <string>

#include "model/materials/material.h"
#include "platform/base/bundle.h"

CString LocalizedMaterialName(const CString& name)
{
    int length = name.GetLength();
    if (length < 2 || name[0] != u'[' || name[length - 1] != u']')
        return name;
    CString inner = name.Mid(1, length - 2);
    std::u16string key(inner.GetString() != nullptr ? inner.GetString() : u"");
    if (auto text = platform::Bundle::main().findLocalizedString(platform::String(key), "Material"))
        return CString(text->c_str());
    return inner;
}

CString LocalizedMaterialName(LPCTSTR name)
{
    return LocalizedMaterialName(CString(name != nullptr ? name : u""));
}

CString LocalizedMaterialDisplayName(const CMaterial* pMaterial)
{
    if (pMaterial == nullptr)
        return CString();
    return LocalizedMaterialName(pMaterial->GetDisplayName());
}
