// CAttributeContainer: the one attribute link of an entity, an ordered list of attributes that it
// holds by reference count rather than owns.
#pragma once

#include "model/entity/entityinherit.h"
#include "model/entity/simplearray.h"

class CAttribute;
class CAttributeNamed;

class CAttributeContainer : public CEntityInherit<CEntity, CAttributeContainer, KVR_AttributeContainer>
{
    DECLARE_SERIAL(CAttributeContainer)
    friend CEntityInherit;

public:
    CAttributeContainer();
    // The undo snapshot: the entity part shared, the same attribute pointers in a new array.
    CAttributeContainer(const CAttributeContainer& other);
    CAttributeContainer& operator=(const CAttributeContainer&) = delete;
    ~CAttributeContainer() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    bool CollectRelatedEntities(CEntitySet& set) override;
    // Lets go of every attribute and frees the list storage, without undo records.
    virtual void ReleaseAll();

    void AddAttribute(CAttribute* pAttribute);
    void RemoveAttribute(CAttribute* pAttribute);
    int GetCount() const { return m_attributes.GetSize(); }
    int GetCapacity() const { return m_attributes.GetCapacity(); }
    CAttribute* GetAt(int index) const;
    CAttribute* FindAttribute(int type, const CString& name) const;
    CAttribute* FindAttributeOfType(int type) const;
    // The dictionary named "GeoReference", or NULL.
    CAttributeNamed* FindGeoReference() const;

private:
    void SwapOwn(CAttributeContainer& other);
    void SwapMismatched();
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    void ReleaseEach();

    CShortArray<CAttribute*> m_attributes;
};
