// CNamedOptions: the model's open-ended option set. Unlike the other providers it takes any key, so
// that features without a provider of their own (the print settings) keep per-model values in the
// model file.
#pragma once

#include <map>
#include <string>

#include "foundation/optionsprovider.h"

class CNamedOptions : public COptionsProvider
{
public:
    static const char16_t kName[]; // "NamedOptions"

    CNamedOptions() = default;
    CNamedOptions(const CNamedOptions& other) = default;
    CNamedOptions& operator=(const CNamedOptions& other) = default;

    CString GetName() const override;
    int GetCount() const override;
    // The key at that position in byte order of the keys' 8-bit form.
    CString GetKeyAt(int index) const override;
    // An empty value removes the key.
    bool SetValue(const CString& key, const tavrel::utils::CTypedValue& value) override;
    tavrel::utils::CTypedValue GetValue(const CString& key) const override;
    bool IsStoredInModel(const CString& key) const override;
    bool IsStoredInPreferences(const CString& key) const override;
    // The values belong to the model: nothing to reset and nothing to apply.
    void ResetToDefaults() override {}
    COptionsProvider* Clone() const override;
    void Apply() override {}

private:
    // std::string compares its bytes as unsigned char, the order the stored keys keep.
    std::map<std::string, tavrel::utils::CTypedValue> m_options;
};
