// CAttributeNamed: a named dictionary of typed values attached to an entity (the model's geographic
// reference, definition properties, dynamic component attributes). Keys are case-sensitive and kept in
// code-unit order.
#pragma once

#include <map>

#include "foundation/typedvalue.h"
#include "foundation/ustring.h"
#include "model/entity/attribute.h"
#include "model/entity/entityinherit.h"

class CAttributeNamed : public CEntityInherit<CAttribute, CAttributeNamed, KVR_AttributeNamed>
{
    DECLARE_SERIAL(CAttributeNamed)
    friend CEntityInherit;

public:
    using ValueMap = std::map<ustring, tavrel::utils::CTypedValue>;

    // The dictionary of dynamic components; files before 7 may not hold it.
    static constexpr const char16_t* kDynamicAttributes = u"dynamic_attributes";

    CAttributeNamed();
    // A value whose upper 16 bits are 0 names a string resource.
    explicit CAttributeNamed(LPCTSTR lpszName);
    CAttributeNamed(const CAttributeNamed& other);
    CAttributeNamed& operator=(const CAttributeNamed&) = delete;
    ~CAttributeNamed() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    bool ShouldSave() const override;
    bool MatchesName(const CString& name) const override;

    const CString& GetName() const { return m_name; }
    // An empty value when the key is absent.
    tavrel::utils::CTypedValue GetValue(const CString& key) const;
    tavrel::utils::CTypedValue GetValueRequired(const CString& key) const;
    void SetValue(const CString& key, const tavrel::utils::CTypedValue& value);
    tavrel::utils::CTypedValue DeleteValue(const CString& key);
    const ValueMap& GetValues() const { return m_values; }
    DWORD GetExtraWord() const { return m_extraWord; }
    void SetExtraWord(DWORD word) { m_extraWord = word; }

private:
    void SwapOwn(CAttributeNamed& other);

    CString m_name;
    ValueMap m_values;
    DWORD m_extraWord;
};
