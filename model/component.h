// CComponent: the container of model geometry. The model root holds one for its top-level contents;
// it holds its drawing elements in insertion order and owns the model's layer and material managers.
#pragma once

#include <memory>
#include <vector>

#include "model/drawingelement.h"
#include "model/entityset.h"

class CLayerManager;
class CMaterialManager;
class CRelationshipMap;
class CVertexNormalCalculator;

class CComponent : public CDrawingElement
{
    DECLARE_DYNCREATE(CComponent)

public:
    CComponent();
    ~CComponent() override;
    CComponent& operator=(const CComponent&) = delete;

    void Erase() override;
    // Checks the component and, with a result map, each of its elements (edges, then faces, then
    // the rest); in mode 1 an element that must go is erased.
    int CheckValidity(int mode, CValidityStatusMap* pStatuses) override;
    // The components whose check is running, innermost last.
    static const std::vector<CComponent*>& GetComponentsUnderCheck();
    static void ClearComponentsUnderCheck();
    CEntity* Clone() const override;
    void Swap(CEntity& other) override;
    CKorvantaModel* GetModel() const override;
    int GetEntityType() const override;

    // Erases every element (undo-recorded).
    virtual void EraseAll();
    virtual int GetElementCount() const;
    virtual bool ContainsElement(CEntity* pEntity) const;
    // Plain container operations: nothing is recorded for undo.
    virtual void AddElement(CEntity* pEntity);
    virtual bool RemoveElement(CEntity* pEntity);
    virtual void RemoveAllElements();
    virtual CDrawingElement* GetElementAt(int index) const;
    // A new iterator over the elements; the caller deletes it.
    virtual IEntityIterator* CreateIterator() const;

    // Content operations recorded with the open undo operation while undo records.
    CEntity* AddEntity(CEntity* pEntity);
    bool RemoveEntity(CEntity* pEntity);
    // Removes and erases the element; answers whether it was in the component.
    bool EraseEntity(CDrawingElement* pElement);

    // The relationships among the component's entities (asserted non-null).
    CRelationshipMap* GetRelationships() const;
    // Removes the relationship from the map and erases it.
    void EraseRelationship(CRelationship* pRelationship);

    CLayerManager* GetLayerManager() const { return m_pLayerManager; }
    CMaterialManager* GetMaterialManager() const { return m_pMaterialManager; }
    const std::vector<CDrawingElement*>& GetElements() const { return m_elements; }
    // The smoothed vertex normals of the component's faces, created empty on first use.
    CVertexNormalCalculator* GetVertexNormals();

    // The component's IEntityContainer view (what undo records as the container): it forwards to the
    // element operations, and its EraseAll only empties the lists.
    IEntityContainer* GetContainer() { return &m_container; }
    // The component whose view a container is, or null.
    static CComponent* FromContainer(IEntityContainer* pContainer);

    // Set by the model root for its own component; null in definitions.
    CKorvantaModel* m_pModel;

protected:
    // The undo snapshot: the drawing-element part only.
    CComponent(const CComponent& other);

private:
    class CContainerView : public IEntityContainer
    {
    public:
        explicit CContainerView(CComponent* pOwner) : m_pOwner(pOwner) {}
        int GetCount() const override { return m_pOwner->GetElementCount(); }
        bool IsEmpty() const override { return m_pOwner->m_elements.empty(); }
        bool Contains(CEntity* pEntity) const override { return m_pOwner->ContainsElement(pEntity); }
        void Add(CEntity* pEntity) override { m_pOwner->AddElement(pEntity); }
        bool Remove(CEntity* pEntity) override { return m_pOwner->RemoveElement(pEntity); }
        void EraseAll() override { m_pOwner->RemoveAllElements(); }
        CEntity* GetAt(int index) const override;
        IEntityIterator* CreateIterator() const override { return m_pOwner->CreateIterator(); }

        CComponent* m_pOwner;
    };

    static bool IsAnnotationType(int type);
    bool IsRecording() const;

    std::vector<CDrawingElement*> m_elements;
    std::vector<CDrawingElement*> m_annotations;
    CRelationshipMap* m_pRelationships;
    CMaterialManager* m_pMaterialManager;
    CLayerManager* m_pLayerManager;
    CContainerView m_container;
    std::unique_ptr<CVertexNormalCalculator> m_pVertexNormals;
};

// Walks a component's elements; adding or removing elements meanwhile is not allowed.
class CComponentEntityIterator : public IEntityIterator
{
public:
    explicit CComponentEntityIterator(const CComponent* pComponent);
    void Reset() override;
    bool Next(CEntity*& out) override;

private:
    const CComponent* m_pComponent;
    size_t m_position;
};
