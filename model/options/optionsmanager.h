// The managers that keep the named option sets (COptionsProvider) of a model: one prototype
// manager for the application, filled by the model's registration (RegisterModelClasses), and one
// manager per model made of clones of the prototypes, which stores the model-bound values in the model
// file.
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "foundation/cobject.h"
#include "foundation/optionsprovider.h"

class CArchive;

class COptionsManager : public CObject
{
public:
    COptionsManager() = default;
    ~COptionsManager() override;
    COptionsManager(const COptionsManager&) = delete;
    COptionsManager& operator=(const COptionsManager&) = delete;

    // The prototype manager, null before the first registration.
    static COptionsManager* GetInstance() { return s_pOptionsManager; }
    // Takes ownership of the prototype.
    static void RegisterPrototype(COptionsProvider* pPrototype);
    static void DeleteInstance();
    // A manager of clones of the prototypes (empty without prototypes); the caller owns it.
    static COptionsManager* Create();
    // Copies every value of the source into the prototype of the same name; false without one.
    static bool UpdatePrototype(COptionsProvider* pSource);
    static void ResetPrototypes();
    // The name the units options' stored defaults reach their prototype by (through the foundation's
    // host, model/root/modelfoundationhost.h).
    static bool ApplyProvider(COptionsProvider* pSource) { return UpdatePrototype(pSource); }

    int GetProviderCount() const { return static_cast<int>(m_providers.size()); }
    // Null for an index out of range.
    COptionsProvider* GetProvider(int i) const;
    // Exact (case-sensitive) comparison; a null name is the empty name.
    COptionsProvider* GetProviderByName(LPCTSTR name) const;
    void SetValue(LPCTSTR provider, const CString& key, const tavrel::utils::CTypedValue& value);
    // Takes ownership of the provider.
    void AddProvider(COptionsProvider* pProvider);
    void ApplyAll();
    void ResetProviders();
    // The names a model uses when it becomes active and when it resets its options.
    void MakeProvidersCurrent() { ApplyAll(); }
    void ResetProvidersToDefaults() { ResetProviders(); }

    void Serialize(CArchive& ar) override;

private:
    std::vector<COptionsProvider*> m_providers;

    static COptionsManager* s_pOptionsManager;
};
