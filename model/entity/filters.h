// Entity match filters: small predicates over entities, combinable with and, or and not, applied
// directly or through a filtering iterator. None owns the objects it points to.
#pragma once

#include <typeinfo>
#include <vector>

#include "model/entity/entityset.h"

class CEntity;
class CFace;
class CLayer;
class CMaterial;

class IEntityMatch
{
public:
    virtual bool Matches(CEntity* pEntity) = 0;
    // A walk tells the match when it descends into a component or instance and when it leaves it.
    virtual void EnterContainer(CEntity* pEntity) {}
    virtual void LeaveContainer(CEntity* pEntity) {}
    virtual ~IEntityMatch() = default;
};

class CInSetMatch : public IEntityMatch
{
public:
    explicit CInSetMatch(const CEntitySet* pSet) : m_pSet(pSet) {}
    bool Matches(CEntity* pEntity) override;

    const CEntitySet* m_pSet;
};

class CNotInSetMatch : public IEntityMatch
{
public:
    explicit CNotInSetMatch(const CEntitySet* pSet) : m_pSet(pSet) {}
    bool Matches(CEntity* pEntity) override;

    const CEntitySet* m_pSet;
};

class CAndMatch : public IEntityMatch
{
public:
    CAndMatch(IEntityMatch* pFirst, IEntityMatch* pSecond) : m_pFirst(pFirst), m_pSecond(pSecond) {}
    bool Matches(CEntity* pEntity) override;

    IEntityMatch* m_pFirst;
    IEntityMatch* m_pSecond;
};

class COrMatch : public IEntityMatch
{
public:
    COrMatch(IEntityMatch* pFirst, IEntityMatch* pSecond) : m_pFirst(pFirst), m_pSecond(pSecond) {}
    bool Matches(CEntity* pEntity) override;

    IEntityMatch* m_pFirst;
    IEntityMatch* m_pSecond;
};

class CNotMatch : public IEntityMatch
{
public:
    explicit CNotMatch(IEntityMatch* pMatch) : m_pMatch(pMatch) {}
    bool Matches(CEntity* pEntity) override;

    IEntityMatch* m_pMatch;
};

// The exact dynamic class: derived classes do not match.
class CTypeMatch : public IEntityMatch
{
public:
    explicit CTypeMatch(const std::type_info& type) : m_pType(&type) {}
    bool Matches(CEntity* pEntity) override;

    const std::type_info* m_pType;
};

// Drawing elements on a layer; NULL stands for the default layer.
class CLayerMatch : public IEntityMatch
{
public:
    explicit CLayerMatch(CLayer* pLayer) : m_pLayer(pLayer) {}
    bool Matches(CEntity* pEntity) override;

    CLayer* m_pLayer;
};

class CParentMatch : public IEntityMatch
{
public:
    explicit CParentMatch(CEntity* pParent) : m_pParent(pParent) {}
    bool Matches(CEntity* pEntity) override;

    CEntity* m_pParent;
};

// Faces showing a material on one side (NULL: the default material). A face without a material of
// its own shows the material of the innermost painted component or instance the walk entered.
class CMaterialSideMatch : public IEntityMatch
{
public:
    explicit CMaterialSideMatch(CMaterial* pMaterial) : m_pMaterial(pMaterial) {}
    bool Matches(CEntity* pEntity) override;
    void EnterContainer(CEntity* pEntity) override;
    void LeaveContainer(CEntity* pEntity) override;

    CMaterial* m_pMaterial;
    std::vector<CMaterial*> m_materialStack;

protected:
    virtual CMaterial* GetSideMaterial(CFace* pFace) const = 0;
};

class CMaterialFrontMatch : public CMaterialSideMatch
{
public:
    using CMaterialSideMatch::CMaterialSideMatch;

protected:
    CMaterial* GetSideMaterial(CFace* pFace) const override;
};

class CMaterialBackMatch : public CMaterialSideMatch
{
public:
    using CMaterialSideMatch::CMaterialSideMatch;

protected:
    CMaterial* GetSideMaterial(CFace* pFace) const override;
};

// The entities of another iterator that a match accepts (all of them without a match).
class CFilteredIterator : public IEntityIterator
{
public:
    CFilteredIterator(IEntityIterator* pIterator, IEntityMatch* pMatch)
        : m_pIterator(pIterator), m_pMatch(pMatch)
    {
    }
    void Reset() override;
    bool Next(CEntity*& out) override;

    IEntityIterator* m_pIterator;
    IEntityMatch* m_pMatch;
};
