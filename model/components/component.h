// CComponent: the container of model geometry. The model root holds one for its top-level contents and
// every component definition is one by inheritance. It holds its drawing elements in insertion order,
// keeps the annotating and nesting ones in a second list, owns the sub-containers of a model
// (definitions, relationships, materials, layers) and caches its bounds.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/transformation.h"
#include "model/entity/drawingelement.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"
#include "model/entity/entityset.h"

class CComponentDefinition;
class CDefinitionList;
class CKvFont;
class CFace;
class CLayer;
class CLayerManager;
class CMaterial;
class CMaterialManager;
class CRelationshipMap;
class CInstancePath;
class CSectionPlane;
class CShadowDrawContext;
class CTransparencySorter;
class CVertex;
class CVertexNormalCalculator;
namespace tavrel::geometry
{
class CLine3d;
}

class CComponent : public CEntityInherit<CDrawingElement, CComponent, KVR_Component>
{
    DECLARE_SERIAL(CComponent)
    friend CEntityInherit;

public:
    CComponent();
    // Takes the contents and sub-objects of src; with bTakeOver src is emptied and the elements get
    // the new component as parent, without it both refer to the same ones.
    CComponent(const CComponent& src, bool bTakeOver);
    ~CComponent() override;
    CComponent& operator=(const CComponent&) = delete;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    // The components whose check is running, innermost last.
    static const std::vector<CComponent*>& GetComponentsUnderCheck();
    static void ClearComponentsUnderCheck();
    CKorvantaModel* GetModel() const override;
    void ResetDisplayCache() override;
    void InvalidateTextCache() override;
    void AddBounds(tavrel::geometry::CBoundingBox3d& box) override;
    // The projected extents of every element not hidden, for zooming to what the view shows.
    KV_DRAW_LAYER void AddScreenBounds(IModelView* pView, tavrel::geometry::CBoundingBox3d& box) override;
    void AddTransformedBounds(const tavrel::geometry::CTransformation& transform,
                              tavrel::geometry::CBoundingBox3d& box) override;
    KV_DRAW_LAYER void Draw(IModelView* pView) override;
    KV_DRAW_LAYER void DrawShadows(IModelView* pView, CShadowDrawContext& context) override;
    // 0 not picked, 1 picked, 2 only unpickable elements met.
    KV_DRAW_LAYER int Pick(IPickHelper& pick) override;
    // A component has no depth of its own.
    KV_DRAW_LAYER bool GetPickDepth(IPickHelper& pick, double& dNear, double& dFar) override;
    // The element whose answer lies nearest to the ray's line.
    int Intersect(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& point) override;
    using CDrawingElement::IntersectPickRay;
    // The nearest hit along the line, with the instances leading to the element hit.
    bool IntersectPickRay(const tavrel::geometry::CLine3d& line, double scale,
                          tavrel::geometry::CPoint3d& hit, CInstancePath& path, bool bSkipHidden) override;
    bool IntersectRay(const tavrel::geometry::CRay3d& ray, double scale, tavrel::geometry::CPoint3d& hit,
                      CInstancePath& path, bool bSkipHidden);

    // ---- the component's own operations
    // Erases every element (undo-recorded), last first.
    virtual void EraseAll();
    // Erases every element and resets the sub-objects.
    virtual void DeleteContents();
    // The definitions of the instances among the elements; recursive descends into each at once.
    virtual void CollectDefinitions(CEntitySet& set, bool bRecursive);
    virtual bool CanContain(CComponent* pComponent);
    virtual int GetElementCount() const;
    virtual bool IsEmpty() const;
    virtual bool ContainsElement(CEntity* pEntity) const;
    // Plain container operations: nothing is recorded for undo.
    virtual void AddElement(CEntity* pEntity);
    virtual bool RemoveElement(CEntity* pEntity);
    virtual void RemoveAllElements();
    virtual CDrawingElement* GetElementAt(int index) const;
    // A new iterator over the elements; the caller deletes it.
    virtual IEntityIterator* CreateIterator() const;
    virtual void InvalidateBounds();
    virtual void AddPointToBounds(const tavrel::geometry::CPoint3d& point);
    virtual void AddElementBounds(CDrawingElement* pElement);

    // An iterator that tolerates erasing during the walk (it may skip one element per removal).
    IEntityIterator* CreateSafeIterator() const;
    void CollectElements(std::vector<CDrawingElement*>& out) const;

    // Content operations recorded with the open undo operation while undo records.
    CEntity* AddEntity(CEntity* pEntity);
    bool RemoveEntity(CEntity* pEntity);
    // Removes and erases the element; answers whether it was in the component.
    bool EraseEntity(CDrawingElement* pElement);
    // Adds each entity once; a face brings its edges, a relationship goes to the relationship map.
    void AddEntities(std::vector<CEntity*>& entities);
    // Forgets the contents without touching them; without bKeep also the sub-objects.
    void DetachContents(bool bKeep);
    void AddAnnotation(CDrawingElement* pElement);
    void RemoveAnnotation(CDrawingElement* pElement);
    void ClearAnnotations() { m_annotations.clear(); }
    const std::vector<CDrawingElement*>& GetAnnotations() const { return m_annotations; }

    // ---- bounds
    void ComputeBounds();
    const tavrel::geometry::CBoundingBox3d& GetBounds();
    tavrel::geometry::CPoint3d GetBoundsCenter();
    bool ContainsSectionPlanes();
    bool ContainsConstructionLines();
    tavrel::geometry::CBoundingBox3d GetLocalBounds();
    // Invalidates the bounds unless the point lies strictly inside them.
    void UpdateBoundsForPoint(const tavrel::geometry::CPoint3d& point);
    // Geometry at the point changed.
    void NoteChangedPoint(const tavrel::geometry::CPoint3d& point) { UpdateBoundsForPoint(point); }
    bool IsOutsideBounds(CDrawingElement* pElement);
    bool AreBoundsValid() const { return m_boundsValid; }
    // What a view with these options shows of the component, placed by the transformation.
    static tavrel::geometry::CBoundingBox3d
    GetVisibleBounds(CComponent* pComponent, const tavrel::geometry::CTransformation& transform,
                     const CRenderingOptions& options);
    // Culling against the view's filter: 0 outside, -1 wholly inside (a null filter was pushed, which
    // the caller pops when done), 1 otherwise.
    KV_DRAW_LAYER int TestBoundsInView(IModelView* pView);

    // ---- drawing passes
    // The model root's entry in the stroked-edge view.
    KV_DRAW_LAYER void DrawWithNprEdges(IModelView* pView);
    KV_DRAW_LAYER void DrawOpaquePass(IModelView* pView);
    KV_DRAW_LAYER void DrawSortedPass(IModelView* pView);
    // Faces of the transparency class (0 opaque, 1 translucent), to the sorter when there is one.
    KV_DRAW_LAYER void DrawFaces(IModelView* pView, int transparencyClass, CTransparencySorter* pSorter);
    KV_DRAW_LAYER void DrawEdges(IModelView* pView);
    KV_DRAW_LAYER void DrawOtherElements(IModelView* pView);
    KV_DRAW_LAYER void DrawAnnotations(IModelView* pView);
    KV_DRAW_LAYER void DrawSectionPlanes(IModelView* pView);
    KV_DRAW_LAYER void DrawItemBuffer(IModelView* pView);
    KV_DRAW_LAYER void DrawHighlightedEdges(IModelView* pView);
    // The bounds, grown by that many pixels, as a box of the given line width.
    KV_DRAW_LAYER void DrawBoundingBox(IModelView* pView, double width, int pixels);
    KV_DRAW_LAYER void SetDebugBoundsColor(IModelView* pView);
    // Clears the faces' smoothing marks and edge-use normal indices; true when an edge is smooth.
    bool PrepareSmoothing();
    // Whether the view's component colour mode hides what the component draws.
    KV_DRAW_LAYER static bool IsHiddenByColorMode(IModelView* pView);

    // ---- the shadow pass
    // Whether the contents form closed solids, whose shadow volumes may be drawn more cheaply: 2 when
    // every edge of a face joins exactly two faces of one layer, each shown, casting shadows and
    // letting no light through, and no instance glued to a face cuts an opening; else 1. Kept until
    // SetSolidState(0, ...).
    void ClassifySolid();
    // 0 forces a new classification; recursive also sets every definition's.
    void SetSolidState(int value, bool bRecursive);
    int GetSolidState() const { return m_solidState; }
    void ClearFaceShadowClass();

    // ---- section planes
    // Null without an active plane, when the options hide section cuts, or when the plane is not
    // this component's own.
    CSectionPlane* GetActiveSectionPlane(const CRenderingOptions* pOptions = nullptr) const;
    // Undo-recorded; null deactivates.
    void SetActiveSectionPlane(CSectionPlane* pPlane);
    bool HasOwnActiveSectionPlane();
    // The section planes among the elements, in element order once the bounds are current.
    const std::vector<CSectionPlane*>& GetSectionPlanes();

    // ---- editing in place
    void SetEditTransform(const tavrel::geometry::CTransformation& transform) { m_editTransform = transform; }
    void ResetEditTransform() { m_editTransform.SetIdentity(); }
    const tavrel::geometry::CTransformation& GetEditTransform() const { return m_editTransform; }
    const tavrel::geometry::CTransformation& GetStoredTransform() const { return m_transform; }

    // ---- model-wide walks
    // One reference on every material used here and, recursively, in the definitions.
    void AddMaterialReferences();
    // Applies a transformation stored by an old file, here and in every definition.
    void ApplyStoredTransform();
    // Keeps the last of each "Plexbin" and "TempShadowInfo" dictionary.
    void RemoveDuplicateDictionaries();
    // After a read that failed: every edge here and in the definitions lets go of its curve, so that
    // the curves go before the contents, and the curves met while reading are forgotten.
    void ReleaseCurvesAfterFailedLoad();
    bool HasBehaviors() const;
    CString GetModelID() const;
    void SetModelID(const CString& id);
    void RemoveModelID();
    // Materials in order of first use (own, each element's, a face's back), here and in the definitions.
    void CollectMaterials(std::vector<CMaterial*>& materials);
    // Every use of old (undo-recorded) becomes new, here and in the definitions.
    bool ReplaceMaterial(CMaterial* pOld, CMaterial* pNew);
    // Every material becomes its image in the map; one missing from the map is entered with the
    // image null and so becomes the default material.
    bool RemapMaterials(std::map<CMaterial*, CMaterial*, CEntityOrder>& map);
    bool ReplaceLayer(CLayer* pOld, CLayer* pNew);
    // As RemapMaterials, for layers other than the default layer; null sends to the default layer.
    bool RemapLayers(std::map<CLayer*, CLayer*, CEntityOrder>& map);
    // As RemapMaterials, for the own fonts of texts (undo-recorded, references moved).
    bool RemapFonts(std::map<CKvFont*, CKvFont*, CEntityOrder>& map);
    // The area of the faces the filter accepts (all without one), and of the instances' and groups'
    // definitions placed by the instances; the filter is told each descent.
    class IFaceFilter
    {
    public:
        virtual ~IFaceFilter() = default;
        virtual bool Accept(CFace* pFace) = 0;
        virtual void Enter(CEntity* pEntity) = 0;
        virtual void Leave(CEntity* pEntity) = 0;
    };
    double GetFaceArea(IFaceFilter* pFilter, const tavrel::geometry::CTransformation* pTransform);

    // ---- clean-up commands
    // Joins coplanar faces that look alike (materials and texture placement) across their edge.
    void MergeCoplanarFaces(bool bAllDefinitions, bool bIncludeDefinitions);
    // Turns every connected sheet of faces the way of its first face.
    void OrientFaces(bool bAllDefinitions, bool bIncludeDefinitions);
    // Splits faces of more than three edges that left their plane; true when any was found.
    bool FixNonPlanarFaces();
    // Erases relationships whose entities are gone or elsewhere; true when none had to go.
    bool CheckRelationships();
    // Whether two faces' texture placements give the same (u, v) at every point (within 0.01).
    static bool CompareFaceTextureMapping(bool bFront, CFace* pFaceA, CFace* pFaceB,
                                          const std::vector<tavrel::geometry::CPoint3d>& points);
    // The definitions of the list, in list order; entries of another kind are reported and left out.
    std::vector<CComponentDefinition*> GetDefinitionsInOrder() const;

    // ---- sub-objects
    // Both assert non-null.
    CDefinitionList* GetDefinitions();
    const CDefinitionList* GetDefinitions() const;
    CRelationshipMap* GetRelationships() const;
    // Removes the relationship from the map and erases it.
    void EraseRelationship(CRelationship* pRelationship);
    CLayerManager* GetLayerManager() const { return m_pLayerManager; }
    CMaterialManager* GetMaterialManager() const { return m_pMaterialManager; }
    const std::vector<CDrawingElement*>& GetElements() const { return m_elements; }
    // False while no instance, group or image has ever joined the elements: a walk looking for the
    // definitions placed here has none to find.
    bool MayHoldInstances() const { return m_bMayHoldInstances; }
    // Asks for the element some steps past element i of a walk over the elements, which right after
    // a read lie anywhere in memory: the walk then finds each waiting for it.
    static void FetchElementAhead(const std::vector<CDrawingElement*>& elements, size_t i);
    // The faces, the edges and the other elements, each in element order: the drawing passes walk
    // these instead of every element each frame. Made again after the elements change.
    struct DrawLists
    {
        std::vector<CDrawingElement*> faces;
        std::vector<CDrawingElement*> edges;
        std::vector<CDrawingElement*> others;
    };
    const DrawLists& GetDrawLists() const;
    // The fills of the faces of GetDrawLists(), in its order, kept as arrays: the corners of a face of
    // one convex loop, each with the face's normal, and the triangles OpenGL makes of its polygon as
    // indices into them; the other faces are not kept, and draw themselves. A face's corners and
    // indices end where the next one's begin. Made again after any change of the model.
    struct FaceFills
    {
        std::vector<float> positions;
        std::vector<float> normals;
        std::vector<unsigned> indices;
        std::vector<bool> kept;
        std::vector<int> firstIndex;
        std::vector<int> firstVertex;
    };
    const FaceFills& GetFaceFills() const;
    // The smoothed vertex normals of the component's faces, created empty on first use.
    CVertexNormalCalculator* GetVertexNormals();
    // Every face drops its smooth-shading bit and every corner index goes back to undecided; true
    // when at least one edge of the component is smooth.
    bool ResetVertexNormals();

    // The component's IEntityContainer view (what undo records as the container): it forwards to the
    // element operations, and its EraseAll only empties the lists.
    IEntityContainer* GetContainer() { return &m_container; }
    // The component whose view a container is, or null.
    static CComponent* FromContainer(IEntityContainer* pContainer);

    // Set by the model root for its own component; null in definitions.
    CKorvantaModel* m_pModel;

protected:
    // The undo snapshot: the drawing-element part and the active section plane.
    CComponent(const CComponent& other);
    static bool IsAnnotationType(int type);
    static bool IsComponentType(int type);
    // Notes an element joining m_elements in its lists by kind.
    void NoteElementKind(CDrawingElement* pElement, int type);
    // The elements a walk over display data visits: those that may keep some.
    const std::vector<CDrawingElement*>& ElementsWithDisplayData() const;
    static bool IsInstanceType(int type);
    bool IsRecording() const;

    tavrel::geometry::CBoundingBox3d m_bounds;
    tavrel::geometry::CBoundingBox3d m_localBounds;
    tavrel::geometry::CTransformation m_editTransform;

private:
    void SwapOwn(CComponent& other);
    // Checks the component and, with a result map, each of its elements (edges, then faces, then
    // the rest); in mode 1 an element that must go is erased.
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    class CContainerView : public IEntityContainer
    {
    public:
        explicit CContainerView(CComponent* pOwner) : m_pOwner(pOwner) {}
        int GetCount() const override { return m_pOwner->CComponent::GetElementCount(); }
        bool IsEmpty() const override { return m_pOwner->m_elements.empty(); }
        bool Contains(CEntity* pEntity) const override
        {
            return m_pOwner->CComponent::ContainsElement(pEntity);
        }
        void Add(CEntity* pEntity) override { m_pOwner->CComponent::AddElement(pEntity); }
        bool Remove(CEntity* pEntity) override { return m_pOwner->CComponent::RemoveElement(pEntity); }
        void EraseAll() override { m_pOwner->CComponent::RemoveAllElements(); }
        CEntity* GetAt(int index) const override;
        IEntityIterator* CreateIterator() const override { return m_pOwner->CComponent::CreateIterator(); }

        CComponent* m_pOwner;
    };

    void ReadElements(CArchive& ar);
    // True, with m_bounds made, where the elements are edges and faces alone and many enough to be
    // bounded in parts; false, with m_bounds as it was, otherwise.
    bool BoundEdgesAndFacesInParts();
    void ResetSubObjectParents();
    // Both vertices of every edge let go of the curves of the edges that meet there.
    void ReleaseCurves();
    void ForEachEdgeVertex(const std::function<void(CVertex*)>& visit) const;
    void RecountMaterialReferences();
    void ReadFontManagerRecord(CArchive& ar);

    std::vector<CDrawingElement*> m_elements;
    std::vector<CDrawingElement*> m_annotations;
    // Set once a component joins the elements (a file may hold one there), never cleared: until
    // then the annotations are every element that keeps display data.
    bool m_bMayHoldComponents = false;
    // Set once an instance, a group or an image joins the elements, never cleared.
    bool m_bMayHoldInstances = false;
    // Set while the read that listed the elements lasts, when none of them had a material: the
    // recounts of the material references at the read's end need not walk them.
    bool m_bReadWithoutMaterials = false;
    mutable DrawLists m_drawLists;
    // Set by every change of the elements; the count is a second guard.
    mutable bool m_bDrawListsStale = true;
    mutable size_t m_drawListsCount = 0;
    mutable FaceFills m_faceFills;
    // The model's change count the fills were made at, and the face list they follow.
    mutable unsigned long long m_faceFillsGeneration = 0;
    mutable bool m_bFaceFillsMade = false;
    tavrel::geometry::CTransformation m_transform;
    CRelationshipMap* m_pRelationships;
    CDefinitionList* m_pDefinitions;
    bool m_boundsValid;
    // Set while ComputeBounds runs, so that definitions reached again through their instances
    // answer what they have instead of recomputing without end.
    bool m_computingBounds;
    bool m_hasConstructionLines;
    bool m_hasSectionPlanes;
    CMaterialManager* m_pMaterialManager;
    CLayerManager* m_pLayerManager;
    int m_solidState;
    CSectionPlane* m_pActiveSectionPlane;
    std::vector<CSectionPlane*> m_sectionPlanes;
    int m_sortCount;
    // Components sharing their contents share the table; the last of them to let go deletes it.
    std::shared_ptr<CVertexNormalCalculator> m_pVertexNormals;
    // Made by the sharing copy: the sub-objects stay the source's to end.
    bool m_bSharesContents = false;
    // The boxes of the faces and edges side by side, which a point pick tests before it looks at any
    // element (componentpick.cpp); made again after any change of the model.
    struct PickBoxes
    {
        // A box in floats that holds the element's box in doubles.
        struct Box
        {
            float lo[3];
            float hi[3];
        };
        unsigned long long generation = 0;
        const CDrawingElement* const* elements = nullptr;
        size_t count = 0;
        // Per element: a box to test, or none (an element of another kind, which the pick tests itself).
        std::vector<Box> boxes;
        std::vector<unsigned char> boxed;
    };
    std::shared_ptr<PickBoxes> m_pPickBoxes;
    const PickBoxes& UpdatePickBoxes();
    CContainerView m_container;
    // Set while a drawing, picking or bounds walk is inside the component, so that a definition that
    // contains itself (only a crafted file makes one) ends the walk instead of recursing.
    bool m_bInWalk = false;

    friend class CComponentWalkGuard;
};

// Marks a component as walked for its scope; Entered() is false when the walk had reached it already.
class CComponentWalkGuard
{
public:
    explicit CComponentWalkGuard(CComponent* pComponent);
    ~CComponentWalkGuard();
    CComponentWalkGuard(const CComponentWalkGuard&) = delete;
    CComponentWalkGuard& operator=(const CComponentWalkGuard&) = delete;
    bool Entered() const { return m_pComponent != nullptr; }

private:
    CComponent* m_pComponent;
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

// Walks by index against the current count, so erasing during the walk never reads past the end.
class CComponentSafeEntityIterator : public IEntityIterator
{
public:
    explicit CComponentSafeEntityIterator(const CComponent* pComponent);
    void Reset() override;
    bool Next(CEntity*& out) override;

private:
    const CComponent* m_pComponent;
    int m_index;
};
