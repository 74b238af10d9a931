#include "model/entity/attributenamed.h"

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/messagelog.h"
#include "model/root/korvantamodel.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "xml/stringconversion.h"

using tavrel::utils::CTypedValue;

IMPLEMENT_SERIAL(CAttributeNamed, CAttribute, VERSIONABLE_SCHEMA | 1)

CAttributeNamed::CAttributeNamed() : m_extraWord(0) {}

CAttributeNamed::CAttributeNamed(LPCTSTR lpszName) : m_name(lpszName), m_extraWord(0) {}

CAttributeNamed::CAttributeNamed(const CAttributeNamed& other)
    : CEntityInherit(other), m_name(other.m_name), m_values(other.m_values), m_extraWord(other.m_extraWord)
{
}

CAttributeNamed::~CAttributeNamed() = default;

CTypedValue CAttributeNamed::GetValue(const CString& key) const
{
    auto it = m_values.find(CStringToUString(key));
    return it == m_values.end() ? CTypedValue() : it->second;
}

CTypedValue CAttributeNamed::GetValueRequired(const CString& key) const
{
    using tavrel::utils::kVtEmpty;
    CTypedValue val = GetValue(key);
    KV_ASSERT(val.GetType() != kVtEmpty);
    return val;
}

void CAttributeNamed::SetValue(const CString& key, const CTypedValue& value)
{
    // The stored form ends its list at the first empty key, so one could never be read back.
    KV_ASSERT(!key.IsEmpty());
    if (key.IsEmpty())
        return;
    RecordChange(true);
    m_values[CStringToUString(key)] = value;
}

CTypedValue CAttributeNamed::DeleteValue(const CString& key)
{
    auto it = m_values.find(CStringToUString(key));
    if (it == m_values.end())
        return CTypedValue();
    RecordChange(true);
    CTypedValue old = it->second;
    m_values.erase(it);
    return old;
}

bool CAttributeNamed::MatchesName(const CString& name) const
{
    return m_name.Compare(name) == 0;
}

bool CAttributeNamed::ShouldSave() const
{
    // Dynamic component attributes exist only from version 7 files on.
    return !(CVersionInfo::GetFileVersion() < KORVANTA7_0 && m_name.CompareNoCase(kDynamicAttributes) == 0);
}

void CAttributeNamed::Serialize(CArchive& ar)
{
    CAttribute::Serialize(ar);
    if (ar.IsStoring())
    {
        const int version = CVersionInfo::GetFileVersion();
        if (version == KORVANTA3_0)
        {
            KV_ASSERT(0);
            return;
        }
        ar << m_name;
        for (const auto& [key, value] : m_values)
        {
            ar << UStringToCString(key);
            ar << value;
        }
        ar << CString();
        if (version == KORVANTA7_0)
            ar << m_extraWord;
        return;
    }
    ar >> m_name;
    m_values.clear();
    for (;;)
    {
        CString key;
        if (ReadStoredString(ar, key) == 0)
            break;
        // Stored with characters but empty as text (8-bit text cut at its terminator): taken for the end
        // of the list, the value after it would be misread as what follows the dictionary.
        if (key.IsEmpty())
            AfxThrowArchiveException(CArchiveException::generic);
        CTypedValue value;
        ar >> value;
        m_values[CStringToUString(key)] = value;
    }
    m_extraWord = 0;
    if (CVersionMap::GetClassVersion(RUNTIME_CLASS(CAttributeNamed)) > 0)
        ar >> m_extraWord;
}

void CAttributeNamed::Erase()
{
    RecordChange(true);
    m_values.clear();
    CEntity::Erase();
}

void CAttributeNamed::Transform(const tavrel::geometry::CTransformation& transform)
{
    bool bRecorded = false;
    for (auto& entry : m_values)
    {
        if (!entry.second.ContainsGeometry())
            continue;
        if (!bRecorded)
        {
            RecordChange(true);
            bRecorded = true;
        }
        entry.second.Transform(transform);
    }
}

void CAttributeNamed::SwapOwn(CAttributeNamed& other)
{
    m_values.swap(other.m_values);
}
