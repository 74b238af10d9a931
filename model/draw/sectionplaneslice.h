// The section cut of one active section plane through its component's contents: where the plane cuts
// faces, the edges lying in it, and, through placements, the cuts of nested definitions. The tree
// mirrors the component tree; a definition placed several times with one plane position relative to
// it (in either orientation) is cut once and shared. The section plane caches it and draws it while
// section cuts are shown.
#pragma once

#include <vector>

#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "model/draw/activesectionplanestack.h"

class CComponent;
class CComponentDefinition;
class CGroup;
class CKorvantaModel;
class CMaterial;
class CString;
class CComponentInstance;
class CDrawingElement;
class CEdge;
class CFace;
class IModelView;

class CElementSlice
{
public:
    explicit CElementSlice(CDrawingElement* pElement) : m_pElement(pElement) {}
    CElementSlice(const CElementSlice&) = delete;
    CElementSlice& operator=(const CElementSlice&) = delete;
    virtual ~CElementSlice() = default;
    virtual void Draw(IModelView* pView) = 0;

    CDrawingElement* GetElement() const { return m_pElement; }
    // The element as its kind; null for another kind (the component and placement forms report it).
    CEdge* GetEdge() const;
    CFace* GetFace() const;
    CComponent* GetComponent() const;
    CComponentDefinition* GetDefinition() const;
    CComponentInstance* GetInstance() const;
    // A live element (positive id) that the view shows.
    bool IsVisible(IModelView* pView) const;

protected:
    CDrawingElement* m_pElement;
};

// An edge lying in the cutting plane, as far as the other active planes leave it.
class CEdgeSlice : public CElementSlice
{
public:
    CEdgeSlice(CEdge* pEdge, const tavrel::geometry::CPoint3d& start, const tavrel::geometry::CPoint3d& end);
    void Draw(IModelView* pView) override;

    tavrel::geometry::CPoint3d m_start;
    tavrel::geometry::CPoint3d m_end;
};

class CFaceSlice : public CElementSlice
{
public:
    struct CutSegment
    {
        tavrel::geometry::CPoint3d start;
        tavrel::geometry::CPoint3d end;
        CEdge* pEdge; // the model edge the segment runs along; null across the face
    };

    explicit CFaceSlice(CFace* pFace);
    void Draw(IModelView* pView) override;

    std::vector<CutSegment> m_cutSegments;
};

class CComponentSlice : public CElementSlice
{
public:
    CComponentSlice(CComponent* pComponent, const tavrel::geometry::CPlane& plane);
    ~CComponentSlice() override;
    void Draw(IModelView* pView) override;

    void AddChild(CElementSlice* pChild) { m_children.push_back(pChild); }
    // Made for the same definition with a plane equal within the tolerance, either way round.
    bool IsSliceOf(const CComponent* pComponent, const tavrel::geometry::CPlane& plane) const;

    std::vector<CElementSlice*> m_children;
    CComponentDefinition* m_pCreatedDefinition = nullptr;
    tavrel::geometry::CPlane m_slicePlane;
};

class CDefinitionSlice : public CComponentSlice
{
public:
    using CComponentSlice::CComponentSlice;
};

// A placement of a shared definition cut.
class CInstanceSlice : public CElementSlice
{
public:
    CInstanceSlice(CComponentInstance* pInstance, CDefinitionSlice* pDefinitionSlice);
    void Draw(IModelView* pView) override;

    CDefinitionSlice* m_pDefinitionSlice;
};

class CSectionPlaneSlice
{
public:
    explicit CSectionPlaneSlice(CComponent* pComponent);
    CSectionPlaneSlice(const CSectionPlaneSlice&) = delete;
    CSectionPlaneSlice& operator=(const CSectionPlaneSlice&) = delete;
    virtual ~CSectionPlaneSlice();

    // Once per slice: a second build reports and changes nothing.
    void Build(const tavrel::geometry::CPlane& plane, IModelView* pView);
    CDefinitionSlice* FindDefinitionSlice(const CComponent* pDefinition,
                                          const tavrel::geometry::CPlane& plane) const;
    void Draw(IModelView* pView);
    // The cut as model geometry, an editing operation: a group in the model's active component holding
    // an edge for every cut segment and every edge in the plane, and a component of its own for every
    // nested definition cut, each moved into its plane's frame. Null when nothing is cut.
    CGroup* CreateGroup(CKorvantaModel* pModel, CMaterial* pMaterial, const CString& groupName,
                        const CString& suffix);

    CComponentSlice* GetRoot() const { return m_pRoot; }
    const std::vector<CDefinitionSlice*>& GetDefinitionSlices() const { return m_definitionSlices; }

private:
    void BuildComponentSlice(CComponentSlice* pSlice, const tavrel::geometry::CPlane& plane,
                             IModelView* pView);
    static void FillCreatedDefinition(CComponentSlice* pSlice);

    CComponentSlice* m_pRoot;
    std::vector<CDefinitionSlice*> m_definitionSlices;
    CActiveSectionPlaneStack m_activePlanes;
};
