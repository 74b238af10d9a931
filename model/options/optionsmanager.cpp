/*
 * Holds named option sets in owned provider lists: one static prototype list and, from Create,
 * lists of clones that live apart from it. UpdatePrototype carries values back to the prototype of
 * the same name, so managers made later start with them. Serialize writes the model-bound keys of
 * each provider; on reading it finds the provider by name and sets its values one by one, with a
 * detour for the axes switch of form 1 files.
 */
#include "model/options/optionsmanager.h"

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"

using tavrel::utils::CTypedValue;

COptionsManager* COptionsManager::s_pOptionsManager = nullptr;

namespace
{

// The version of the stored form written by this program.
constexpr LONG kFormVersion = 2;

// Files of form 1 kept the axes switch in an option set of its own, which this program no longer has.
void ApplyLegacyAxisOption(const CString& provider, const CString& key, const CTypedValue& value)
{
    if (provider.CompareNoCase(u"AxisOptions") != 0 || key.CompareNoCase(u"DisplayAxes") != 0)
        return;
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pModel == nullptr || pModel->GetRenderingOptions() == nullptr)
        return;
    const bool bDisplay = value.AsBool();
    // The setter below posts a notification; the suspender is there to hold it back until this
    // function returns.
    CNotificationSuspender suspend;
    pModel->GetRenderingOptions()->SetDisplaySketchAxes(bDisplay);
}

} // namespace

COptionsManager::~COptionsManager()
{
    for (COptionsProvider* pProvider : m_providers)
        delete pProvider;
}

void COptionsManager::RegisterPrototype(COptionsProvider* pPrototype)
{
    if (s_pOptionsManager == nullptr)
        s_pOptionsManager = new COptionsManager;
    s_pOptionsManager->AddProvider(pPrototype);
}

void COptionsManager::DeleteInstance()
{
    delete s_pOptionsManager;
    // Back to null, so that a later RegisterPrototype starts a new manager and GetInstance does
    // not hand out the deleted one.
    s_pOptionsManager = nullptr;
}

COptionsManager* COptionsManager::Create()
{
    auto* pManager = new COptionsManager;
    if (s_pOptionsManager != nullptr)
    {
        for (COptionsProvider* pPrototype : s_pOptionsManager->m_providers)
        {
            // A provider whose Clone returns null is left out, so the new manager can have fewer
            // providers than the prototype list.
            if (COptionsProvider* pClone = pPrototype->Clone())
                pManager->AddProvider(pClone);
        }
    }
    return pManager;
}

bool COptionsManager::UpdatePrototype(COptionsProvider* pSource)
{
    if (s_pOptionsManager == nullptr || pSource == nullptr)
        return false;
    const CString name = pSource->GetName();
    COptionsProvider* pPrototype = s_pOptionsManager->GetProviderByName(name);
    if (pPrototype == nullptr)
        return false;
    // The copy merges: keys the source lacks stay in the prototype. With CNamedOptions, a source
    // of a and b turns a prototype of b and c into a, b and c.
    const int count = pSource->GetCount();
    for (int i = 0; i < count; ++i)
    {
        const CString key = pSource->GetKeyAt(i);
        pPrototype->SetValue(key, pSource->GetValue(key));
    }
    return true;
}

void COptionsManager::ResetPrototypes()
{
    if (s_pOptionsManager != nullptr)
        s_pOptionsManager->ResetProvidersToDefaults();
}

COptionsProvider* COptionsManager::GetProvider(int i) const
{
    const int numProviders = GetProviderCount();
    KV_ASSERT(i >= 0 && i < numProviders);
    if (i < 0 || i >= numProviders)
        return nullptr;
    return m_providers[static_cast<size_t>(i)];
}

COptionsProvider* COptionsManager::GetProviderByName(LPCTSTR name) const
{
    const CString wanted(name != nullptr ? name : u"");
    for (COptionsProvider* pProvider : m_providers)
    {
        // With two providers of one name the first added wins, since AddProvider does not refuse
        // duplicates.
        if (pProvider != nullptr && pProvider->GetName() == wanted)
            return pProvider;
    }
    return nullptr;
}

void COptionsManager::SetValue(LPCTSTR provider, const CString& key, const CTypedValue& value)
{
    if (COptionsProvider* pProvider = GetProviderByName(provider))
        pProvider->SetValue(key, value);
}

void COptionsManager::AddProvider(COptionsProvider* pProvider)
{
    m_providers.push_back(pProvider);
}

void COptionsManager::ApplyAll()
{
    for (COptionsProvider* pProvider : m_providers)
    {
        if (pProvider != nullptr)
            pProvider->Apply();
    }
}

void COptionsManager::ResetProviders()
{
    for (COptionsProvider* pProvider : m_providers)
    {
        if (pProvider != nullptr)
            pProvider->ResetToDefaults();
    }
}

void COptionsManager::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << kFormVersion << static_cast<LONG>(m_providers.size());
        for (COptionsProvider* pProvider : m_providers)
        {
            ar << pProvider->GetName();
            const int count = pProvider->GetCount();
            for (int i = 0; i < count; ++i)
            {
                const CString key = pProvider->GetKeyAt(i);
                if (pProvider->IsStoredInModel(key))
                    ar << key << pProvider->GetValue(key);
            }
            // An empty key closes the provider's list, because the reader stops at the first one.
            // A provider must therefore not offer an empty key of its own.
            ar << CString();
        }
        return;
    }

    LONG version = 0;
    LONG count = 0;
    ar >> version >> count;
    // Every provider takes at least its name and its terminator, so a count beyond the bytes left
    // ends in the archive's own end-of-file error; nothing is allocated by the count.
    for (LONG n = 0; n < count; ++n)
    {
        CString name;
        ar >> name;
        COptionsProvider* pProvider = GetProviderByName(name);
        for (;;)
        {
            CString key;
            ar >> key;
            if (key.IsEmpty())
                break;
            // The value is read before the provider is tested, so the values of an unknown set are
            // passed over and the archive stays in step.
            CTypedValue value;
            ar >> value;
            // The guard covers the setting, not the reading: an archive error above still leaves
            // Serialize.
            try
            {
                if (pProvider != nullptr)
                    pProvider->SetValue(key, value);
                else if (version <= 1)
                    ApplyLegacyAxisOption(name, key, value);
            }
            catch (const tavrel::utils::CConversionError&)
            {
                // A stored value of a type its key cannot take leaves the option as it was.
            }
        }
    }
}
