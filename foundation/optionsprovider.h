// A named set of options (COptionsProvider): the units options of the foundation and the model's
// option sets share it, and the model's options manager keeps them by name.
#pragma once

#include "foundation/CString.h"
#include "foundation/typedvalue.h"

class COptionsProvider
{
public:
    virtual ~COptionsProvider() = default;

    // Also the section name of the provider's values in the preferences.
    virtual CString GetName() const = 0;
    virtual int GetCount() const = 0;
    // The empty text for an index out of range.
    virtual CString GetKeyAt(int index) const = 0;
    // False, with nothing changed, for a key the provider does not know.
    virtual bool SetValue(const CString& key, const tavrel::utils::CTypedValue& value) = 0;
    // The empty value for a key the provider does not know.
    virtual tavrel::utils::CTypedValue GetValue(const CString& key) const = 0;
    virtual bool IsStoredInModel(const CString& key) const = 0;
    virtual bool IsStoredInPreferences(const CString& key) const = 0;
    virtual void ResetToDefaults() = 0;
    // A new copy owned by the caller; null keeps the provider out of the models.
    virtual COptionsProvider* Clone() const = 0;
    // Makes these the settings the provider class's static accessors answer with.
    virtual void Apply() = 0;

    // The names the units, page, slide-show and named options know these operations by.
    int GetKeyCount() const { return GetCount(); }
    CString GetKeyName(int index) const { return GetKeyAt(index); }
    bool IsKeySaved(const CString& key) const { return IsStoredInModel(key); }
    bool IsStored(const CString& key) const { return IsStoredInModel(key); }
    bool ShouldSaveKey(const CString& key) const { return IsStoredInModel(key); }
};
