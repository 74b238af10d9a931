/*
 * Keeps a copy of an option provider's values and swaps it with the live ones, so the same call
 * serves undo and redo. The live provider is looked up by name on each use, and when it is gone
 * nothing is compared or exchanged.
 */
#include "model/undo/undooptions.h"

#include "foundation/optionsprovider.h"
#include "foundation/typedvalue.h"
#include "model/options/optionsmanager.h"
#include "model/root/korvantamodel.h"

using tavrel::utils::CTypedValue;

namespace
{

// Option values are flags, numbers and texts: equal when they read as the same number, or else as
// the same text.
bool SameOptionValue(const CTypedValue& a, const CTypedValue& b)
{
    if (a.GetType() != b.GetType())
        return false;
    double x = 0.0;
    double y = 0.0;
    if (a.GetDouble(x) && b.GetDouble(y))
        return x == y;
    CString s;
    CString t;
    return a.GetString(s) == b.GetString(t) && s == t;
}

} // namespace

CUndoOptions::CUndoOptions(CKorvantaModel* pModel, const COptionsProvider& provider)
    : m_pModel(pModel), m_name(provider.GetName()), m_pKept(provider.Clone())
{
}

// Defaulted here because unique_ptr needs the complete COptionsProvider to delete it, and the
// header only declares that class.
CUndoOptions::~CUndoOptions() = default;
CUndoOptions::CUndoOptions(CUndoOptions&&) noexcept = default;
CUndoOptions& CUndoOptions::operator=(CUndoOptions&&) noexcept = default;

COptionsProvider* CUndoOptions::Live() const
{
    COptionsManager* pManager = m_pModel != nullptr ? m_pModel->GetOptionsManager() : nullptr;
    return pManager != nullptr ? pManager->GetProviderByName(m_name) : nullptr;
}

bool CUndoOptions::HasChanged() const
{
    const COptionsProvider* pLive = Live();
    if (pLive == nullptr || !m_pKept)
        return false;
    // Only the kept keys are compared; a key that exists only in the live provider does not count
    // as a change.
    for (int i = 0; i < m_pKept->GetCount(); ++i)
    {
        const CString key = m_pKept->GetKeyAt(i);
        if (!SameOptionValue(m_pKept->GetValue(key), pLive->GetValue(key)))
            return true;
    }
    return false;
}

void CUndoOptions::Exchange()
{
    COptionsProvider* pLive = Live();
    if (pLive == nullptr || !m_pKept)
        return;
    // The copy is made before any value is set, or the values to be kept next would already be
    // overwritten. With 1 kept and 2 live, one exchange leaves 1 live and 2 kept, and the next
    // turns it back.
    std::unique_ptr<COptionsProvider> pNow(pLive->Clone());
    if (!pNow)
        return;
    for (int i = 0; i < m_pKept->GetCount(); ++i)
    {
        const CString key = m_pKept->GetKeyAt(i);
        const CTypedValue value = m_pKept->GetValue(key);
        if (!SameOptionValue(value, pLive->GetValue(key)))
            pLive->SetValue(key, value);
    }
    m_pKept = std::move(pNow);
}
