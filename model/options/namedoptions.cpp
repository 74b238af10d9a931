/*
 * Keeps an open set of typed values in a map sorted by UTF-8 key; reads, writes and removals all
 * convert their key through ToKey, so they agree on the entry. Every key counts as part of the
 * model and none as a preference, so COptionsManager stores the whole set.
 */
#include "model/options/namedoptions.h"

#include "foundation/cexception.h"
#include "model/options/optionsmanager.h"

using tavrel::utils::CTypedValue;

const char16_t CNamedOptions::kName[] = u"NamedOptions";

namespace
{

// Keys are kept as UTF-8 so that every 16-bit key comes back unchanged.
std::string ToKey(const CString& key)
{
    return key.ToUTF8();
}

} // namespace

CString CNamedOptions::GetName() const
{
    return CString(kName);
}

int CNamedOptions::GetCount() const
{
    return static_cast<int>(m_options.size());
}

CString CNamedOptions::GetKeyAt(int index) const
{
    if (index < 0 || index >= GetCount())
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "index >= 0 && index < GetCount()");
        return CString();
    }
    // Map iterators step one entry at a time, so each call walks from the first key. Adding or
    // removing an earlier key shifts the positions.
    auto it = m_options.begin();
    std::advance(it, index);
    return CString(NSString::fromUTF8(it->first));
}

bool CNamedOptions::SetValue(const CString& key, const CTypedValue& value)
{
    if (value.GetType() == tavrel::utils::kVtEmpty)
        m_options.erase(ToKey(key));
    else
        m_options[ToKey(key)] = value;
    return true;
}

CTypedValue CNamedOptions::GetValue(const CString& key) const
{
    auto it = m_options.find(ToKey(key));
    return it != m_options.end() ? it->second : CTypedValue();
}

bool CNamedOptions::IsStoredInModel(const CString&) const
{
    return true;
}

bool CNamedOptions::IsStoredInPreferences(const CString&) const
{
    return false;
}

COptionsProvider* CNamedOptions::Clone() const
{
    return new CNamedOptions(*this);
}
