// CAttribute: the base of data objects that travel with an entity (named dictionaries, texture
// placement). One attribute may be held by several containers; it counts them and erases itself when
// the last one lets go.
#pragma once

#include "model/entity/entityinherit.h"

class CAttribute : public CEntityInherit<CEntity, CAttribute, KVR_Attribute>
{
    DECLARE_SERIAL(CAttribute)
    friend CEntityInherit;

public:
    CAttribute();
    // A copy keeps the stored word and starts with no holders.
    CAttribute(const CAttribute& other);
    CAttribute& operator=(const CAttribute&) = delete;
    ~CAttribute() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;

    virtual DWORD AddReference();
    // Erases the attribute when no holder is left; answers the count left.
    virtual DWORD ReleaseReference();
    virtual DWORD GetReferenceCount() const;
    virtual CAttribute* CloneAttribute() const;
    virtual bool ShouldSave() const;
    virtual bool MatchesName(const CString& name) const;

    // A copy for another entity, recorded as created while undo records and given a new id.
    CAttribute* Duplicate() const;

    DWORD m_nStoredWord;
    DWORD m_nRefCount;

private:
    void SwapOwn(CAttribute& other);
    void SwapMismatched();
};
