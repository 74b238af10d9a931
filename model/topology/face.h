// CFace: the planar polygon of the boundary representation: a plane and its loops, the first the
// outer boundary, the others holes. The front material is the drawing element's; the back is the
// face's own.
#pragma once

#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "model/entity/drawingelement.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"
#include "model/entity/simplearray.h"
#include "model/topology/enumtopology.h"

// Loop counts at or above this in a file are taken for corruption.
constexpr LONG kMaxStoredLoops = 100000;

class CArchive;
class CComponent;
class CEntitySet;
class CInstancePath;
class CShadowDrawContext;
class IGeometryExportSink;
class IModelView;
class IPickHelper;

// Flags BeginSide hands EndSide, each a GL state to undo.
enum : unsigned
{
    kSideTexture = 1,
    kSideDepthWritesOff = 2,
    kSideAlphaTest = 4,
    kSideStipple = 8,
    kSideTextureMatrix = 16
};

// Where a side's material came from.
enum
{
    kSideMaterialNone = 0,
    kSideMaterialOwn = 1,
    kSideMaterialLayer = 3,
    kSideMaterialInherited = 4
};

// Working bit 18 of the flag word: a vertex normal of the face differs from its plane normal.
constexpr unsigned kFaceSmoothShading = 0x00040000u;

class CFace : public CEntityInherit<CDrawingElement, CFace, KVR_Face>
{
    DECLARE_SERIAL(CFace)
    friend CEntityInherit;

public:
    // Edge classes of Boolean face operations, kept in the edges' flag words.
    enum EBoolEdgeClass
    {
        kEdgeUnknown = 0,
        kEdgeInside = 1,
        kEdgeOutside = 2,
        kEdgeOnBoth = 3,
        kEdgeInFirst = 4,
        kEdgeInSecond = 5,
        kEdgeDegenerate = 6
    };

    CFace();
    // The outer loop from ordered edges.
    CFace(int count, CEdge** edges, const tavrel::geometry::CPlane& plane);
    // Adopts a loop; the plane turns round when the loop runs clockwise about it.
    CFace(const tavrel::geometry::CPlane& plane, CLoop* pOuter);
    CFace& operator=(const CFace&) = delete;
    ~CFace() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    bool CollectRelatedEntities(CEntitySet& set) override;
    void Transform(const tavrel::geometry::CTransformation& transform) override;
    // Read from a file and listed by its component: proves the face for the run after the read when
    // that run would find it sound (nothing to report or repair).
    void SettleReadFace();
    void AddBounds(tavrel::geometry::CBoundingBox3d& box) override;
    void AddTransformedBounds(const tavrel::geometry::CTransformation& transform,
                              tavrel::geometry::CBoundingBox3d& box) override;
    bool PassesBoundsTest(const tavrel::geometry::IGeomFilter& test) override;
    tavrel::geometry::CBoundingBox3d GetBoundingBox() override;
    void CopyPropertiesFrom(const CDrawingElement* pOther) override;

    int CountLoops() const { return m_loops.GetSize(); }
    CLoop* GetLoop(int index) const;
    CLoop* GetOuterLoop() const { return m_loops.IsEmpty() ? nullptr : m_loops[0]; }
    bool HasLoop(const CLoop* pLoop) const;
    const CShortArray<CLoop*>& GetLoops() const { return m_loops; }
    int CountEdges() const;
    tavrel::geometry::CPoint3d GetFirstPoint() const;

    CEnumLoop* EnumLoops() const;
    CEnumEdgeUse* EnumEdgeUses() const;
    CEnumEdge* EnumEdges() const;
    CEnumVertex* EnumVertices() const;

    void AddLoop(CLoop* pLoop);
    // Appends the loop as it runs, outer or not, for faces that only collect loops (Boolean results).
    void AppendLoop(CLoop* pLoop);
    void SetOuterLoop(CLoop* pLoop);
    void RemoveLoop(CLoop* pLoop, bool bErase);
    void RemoveInnerLoops();
    void ReversePlane();
    void Reverse();

    // ---- plane and topology operations
    // Fits the plane to the outer loop; with bStore keeps a successful fit and turns the plane so
    // that the outer loop runs counter-clockwise. pPlane receives the fit.
    bool ComputePlane(tavrel::geometry::CPlane* pPlane, bool bStore);
    // Cuts the face along a chain joining two vertices of pLoop; the new face is in no component.
    CFace* SplitAlongEdges(int nEdges, CEdge** edges, CLoop* pLoop);
    // Joins the other face across the shared edge; the caller erases the other face.
    void MergeWith(CFace* pFace, CEdge* pEdge);
    void MergeAcrossEdge(CFace* pFace, CEdge* pEdge) { MergeWith(pFace, pEdge); }
    bool IsExactlyPlanar();
    int CollectSmoothSurface(CEntitySet& set);
    bool IsInSmoothSurface();
    // 0 no edge, 1 inside, 8 around the face, 16 off the plane, 32 anything else.
    int ClassifyLoop(CLoop* pLoop, bool bOuterOnly, const tavrel::geometry::CTransformation* pXform);
    // The coordinate left out when the face is projected to 2D.
    int GetProjectionAxis() const;
    int GetDominantAxis() const { return GetProjectionAxis(); }

    // ---- loop housekeeping
    // Inner loops outside the outer loop (with bTestOutside) to rpOutside; then, among the remaining
    // ones, loops inside another inner loop to rpNested and loops equal to another to rpDuplicate.
    void ClassifyInnerLoops(std::vector<CLoop*>& outside, std::vector<CLoop*>& nested,
                            std::vector<CLoop*>& duplicate, bool bTestOutside);
    void RemoveStrayInnerLoops();
    // Splits loops at edges they use twice and gives the pieces their faces; answers the new faces
    // (in no component yet).
    std::vector<CFace*> RepairLoopsSharingEdges();
    // The inner loop of another face in this plane that runs along this face's whole outer loop.
    CLoop* FindFilledHole() const;
    CEdge* FindSharedEdge(const CFace* pOther) const;
    // Joins two loops of this face through the chain from eStart at vStart to eEnd at vEnd; the outer
    // loop stays and the other is removed and erased.
    bool JoinLoops(CVertex* vStart, CEdge* eStart, CLoop* pLoop1, CVertex* vEnd, CEdge* eEnd, CLoop* pLoop2);

    // ---- face algorithms
    // Status bits: 1 inside, 2 on an edge, 4 on a vertex, 8 outside, 16 off the plane.
    int ClassifyPoint(const tavrel::geometry::CPoint3d& p, double tolerance, bool bIgnoreOpenings);
    double GetArea(const tavrel::geometry::CTransformation* pTransform = nullptr);
    // Whether the front side turns towards the view's camera, the face placed in the model through
    // the instances on the path, or without one through the instances the view is in; true without a
    // camera to ask.
    KV_DRAW_LAYER bool IsFrontFacing(IModelView* pView, const CInstancePath* pPath = nullptr) const;
    int Intersect(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& point) override;
    bool IntersectPickRay(const tavrel::geometry::CRay3d& ray) override;
    // length below 1e30 limits the ray; the hit point goes to out.
    bool IntersectPickRay(const tavrel::geometry::CRay3d& ray, double length, tavrel::geometry::CPoint3d& out,
                          double tolerance, bool bSkipHidden);
    // The same on a pick line: a bounded end limits the ray.
    bool IntersectPickRay(const tavrel::geometry::CLine3d& line, double scale,
                          tavrel::geometry::CPoint3d& hit, CInstancePath& path, bool bSkipHidden) override;
    // The vertex or edge within the tolerance of the point, else the face.
    CEntity* FindNearestBoundaryElement(const tavrel::geometry::CPoint3d& point);
    // Distance from the ray's origin to a picked vertex, or to the closest point of a picked edge.
    double DistanceToPicked(const tavrel::geometry::CRay3d& ray, CEntity* pPicked);
    // The line common to both planes; false when they are parallel.
    bool IntersectPlanes(CFace* pOther, tavrel::geometry::CRay3d& line);
    void OrientNeighbours(std::vector<CFace*>& queue);
    // Turns every face reachable across shared edges to agree with this one.
    void OrientConnectedFaces(CEntitySet& visited);
    void OrientConnectedFaces();
    CFace* FindNextFaceAround(CEdgeUse* pUse);
    double MaxDistanceFromEdgeLine(CEdge* pEdge);
    bool MergeLoops(CLoop* pLoop1, CLoop* pLoop2, CEdge* pEdge);
    CLoop* JoinLoopsAtEdge(CEdgeUse* pEdgeUse1, CEdgeUse* pEdgeUse2);
    void TakeLayerFrom(CFace* pOther);
    void TakeMaterialsFrom(CFace* pOther);
    // Copies one side of the other face's texture placement into the same side here.
    bool CopyTextureCoords(CFace* pFrom, bool bFront);
    // Splits the loop that uses the edge twice; an outer piece becomes a new face (in no component).
    CLoop* SplitLoopAtEdge(CEdge* pEdge);
    void MoveContainedLoops(CFace* pNewFace);
    // After the other face was split off or given a loop of this one: instances glued to this face
    // whose centre lies on the other face are glued to it instead.
    void TransferGluedInstances(CFace* pOther);
    void TransferGluedInstancesByCentre(CFace* pOther);
    // 0 when no loop of this face touches a loop of the other (CLoop::Touches otherwise).
    int FindLoopContact(CFace* pOther);
    static void AddSplitResults(CComponent* pOwner, CDrawingElement* pSource,
                                const std::vector<CFace*>& faces, const std::vector<CEdge*>& edges);

    // ---- triangulation of faces that left their plane
    // True when every vertex lies on the plane (the face's own plane for null); a triangle must also
    // fit a plane with the same normal.
    bool IsPlanar(const tavrel::geometry::CPlane* pPlane);
    // Replaces the face by planar pieces in the parent; the face is erased when the answer is true.
    bool Triangulate(CComponent* pParent, CVertex* pHint, std::vector<CFace*>& newFaces,
                     std::vector<CEdge*>& newEdges, bool bKeepGlued);
    static bool MakeTriangle(CVertex* pV1, CVertex* pV2, CVertex* pV3, bool bSoft, bool bSmooth,
                             std::vector<CEdge*>& newEdges, std::vector<CFace*>& newFaces,
                             const tavrel::geometry::CPlane& plane);
    // The edge joining the vertices, or a new one (listed); null for one vertex twice.
    static CEdge* FindOrMakeEdge(CVertex* pV1, CVertex* pV2, bool bSoft, bool bSmooth,
                                 std::vector<CEdge*>* pNewEdges);
    static void AddReplacements(CComponent* pParent, CFace* pOld, const std::vector<CFace*>& newFaces,
                                const std::vector<CEdge*>& newEdges);
    static void MoveDrivingRelationships(CFace* pOld, const std::vector<CFace*>& newFaces);

    // ---- display, texture and output
    KV_DRAW_LAYER bool IsVisible(IModelView* pView) override;
    KV_DRAW_LAYER CMaterial* GetDrawMaterial(IModelView* pView) override;
    KV_DRAW_LAYER tavrel::utils::CColor GetDrawColor(IModelView* pView) override;
    // The front or back material in the view: by layer, the face's own, or the one enclosing instances
    // pushed; null in render mode 5. pSource receives a kSideMaterial code.
    KV_DRAW_LAYER CMaterial* GetSideMaterial(IModelView* pView, bool bFront, int* pSource = nullptr);
    // bDrawing: the drawing loop's alpha, from the options' model-transparency amount.
    KV_DRAW_LAYER tavrel::utils::CColor GetSideColor(IModelView* pView, bool bFront, bool bDrawing = false);
    KV_DRAW_LAYER bool UsesTransparency(IModelView* pView, bool bFront);
    KV_DRAW_LAYER bool BlocksPicking(IModelView* pView);
    KV_DRAW_LAYER bool HasTranslucentTextureOnSide(IModelView* pView, bool bFront);
    KV_DRAW_LAYER CMaterial* GetExportMaterial(IGeometryExportSink* pSink);
    KV_DRAW_LAYER tavrel::utils::CColor GetColor(IGeometryExportSink* pSink);
    using CDrawingElement::GetColor;
    // GL state for drawing one side; EndSide undoes what the returned flags name.
    KV_DRAW_LAYER unsigned BeginSide(IModelView* pView, bool bFront, CMaterial* pMaterial, bool bTextured);
    KV_DRAW_LAYER void EndSide(unsigned flags, CMaterial* pMaterial);
    // Texture coordinates generated from model positions for the side; kSideTextureMatrix when a
    // texture matrix was pushed.
    KV_DRAW_LAYER unsigned SetupTexture(IModelView* pView, bool bFront, CMaterial* pMaterial);
    KV_DRAW_LAYER void EndTexture(unsigned flags);
    // The face through the display tessellator, with vertex normals when smooth shading asks for them.
    KV_DRAW_LAYER void DrawTessellated(IModelView* pView, bool bFront);

    // ---- drawing
    KV_DRAW_LAYER void Draw(IModelView* pView) override;
    KV_DRAW_LAYER void DrawFill(IModelView* pView, bool bFront);
    KV_DRAW_LAYER void DrawGeometry(IModelView* pView, bool bFront);
    KV_DRAW_LAYER void DrawClipped(IModelView* pView);
    KV_DRAW_LAYER void DrawSelectionHighlight(IModelView* pView);
    // The single convex loop as one polygon through the view.
    KV_DRAW_LAYER void DrawConvexPolygon(IModelView* pView);
    // Smooth shading sends each corner's normal; an instance-layer pass draws flat.
    KV_DRAW_LAYER bool SendsCornerNormals(IModelView* pView) const;

    // ---- shadows
    // 0 casts none, 1 ground only, 2 opaque (volume sides), 3 sides and the face as a cap.
    KV_DRAW_LAYER int GetShadowClass(CShadowDrawContext& context, IModelView* pView);
    KV_DRAW_LAYER void DrawShadows(IModelView* pView, CShadowDrawContext& context) override;

    // ---- picking: 0 missed, 1 hit (recorded), 2 on or cut away by an active section plane
    KV_DRAW_LAYER int Pick(IPickHelper& pick) override;
    KV_DRAW_LAYER int PickPlanar(IPickHelper& pick);
    KV_DRAW_LAYER bool GetPickDepth(IPickHelper& pick, double& dNear, double& dFar) override;
    // Faces hide what lies behind them in that view: not wireframe and no model transparency.
    KV_DRAW_LAYER static bool AreFacesOpaque(IModelView* pView);

    // ---- export
    KV_DRAW_LAYER bool ExportGeometry(IGeometryExportSink& sink) override;

    CMaterial* GetBackMaterial() const { return m_pBackMaterial; }
    void SetBackMaterial(CMaterial* pMaterial);
    const tavrel::geometry::CPlane& GetPlane() const { return m_plane; }
    tavrel::geometry::CUnitVector3d GetNormal() const;
    // The smoothed normal of the corner at the edge use's start, else the face normal.
    tavrel::geometry::CUnitVector3d GetVertexNormal(const CEdgeUse* pEdgeUse) const;
    // Working bit 18: some corner's vertex normal differs from the plane normal.
    bool HasSmoothShading() const { return (m_flags & kFaceSmoothShading) != 0; }
    void SetSmoothShading(bool bOn)
    {
        m_flags = bOn ? (m_flags | kFaceSmoothShading) : (m_flags & ~kFaceSmoothShading);
    }
    void SetPlane(const tavrel::geometry::CPlane& plane);

protected:
    // The undo snapshot: the same loops, the back material without a reference.
    CFace(const CFace& other);

private:
    void SwapOwn(CFace& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    // Inner loops with a vertex outside this face's outer loop move to the other face.
    void MoveOutsideLoops(CFace* pOther);
    void TransferGlued(CFace* pOther, bool bByCentre);
    void AddOuterLoopPositions(tavrel::geometry::CBoundingBox3d& box,
                               const tavrel::geometry::CTransformation* pTransform) const;
    void ReadBackMaterial(CArchive& ar, UINT nSchema);
    KV_DRAW_LAYER int PickWindow(IPickHelper& pick);
    KV_DRAW_LAYER int PickBoundary(IPickHelper& pick);
    KV_DRAW_LAYER void DrawGroundShadow(IModelView* pView, CShadowDrawContext& context);
    KV_DRAW_LAYER void DrawVolumeTwoPass(IModelView* pView, CShadowDrawContext& context, int shadowClass);
    KV_DRAW_LAYER void DrawVolumeSinglePass(IModelView* pView, CShadowDrawContext& context, int shadowClass);

    tavrel::geometry::CPlane m_plane;
    CShortArray<CLoop*> m_loops;
    CMaterial* m_pBackMaterial;
};

// While it lasts, the faces read on this thread leave their loops' convexity, and the faces a
// component lists their proofs (SettleReadFace), to the outermost scope's Finish, which works them out
// for all the faces of the read together, in parts over the cores: a large model's read then does not
// stop for them face after face, nor does a model of many small definitions work out each one's few
// faces on one core. Scopes nest; an inner one's Finish hands what it took to the scope around it when
// that one reads from the same archive (a read of another file keeps its faces). One left by an
// exception does nothing: what it took goes with the failed read.
class CFaceReadLater
{
public:
    explicit CFaceReadLater(const CArchive* pArchive = nullptr);
    ~CFaceReadLater();
    CFaceReadLater(const CFaceReadLater&) = delete;
    CFaceReadLater& operator=(const CFaceReadLater&) = delete;

    // True when a scope on this thread takes the face; false where the caller works it out now.
    static bool Take(CFace* pFace);
    // The same for the proofs of the faces a component has listed.
    static bool TakeListed(const std::vector<CFace*>& faces);
    // The loops' convexity first, then the proofs, which the read may have spoilt meanwhile.
    void Finish();
    // Proves each face as SettleReadFace does, in parts over the cores: a proof reads nothing another
    // one writes.
    static void SettleInParts(const std::vector<CFace*>& faces);

private:
    std::vector<CFace*> m_faces;
    std::vector<CFace*> m_listed;
    const CArchive* m_pArchive;
    CFaceReadLater* m_pOuter;
    int m_nUncaught;
};

class CEnumLoopArray : public CEnumLoop
{
public:
    explicit CEnumLoopArray(const CShortArray<CLoop*>* pLoops) : m_pLoops(pLoops) {}
    void Reset() override { m_index = 0; }
    bool Next(CLoop*& out) override;

private:
    const CShortArray<CLoop*>* m_pLoops;
    int m_index = 0;
};

// Every use of every loop: the outer loop first, each loop in ring order.
class CEnumEdgeUseFace : public CEnumEdgeUse
{
public:
    explicit CEnumEdgeUseFace(const CFace* pFace);
    ~CEnumEdgeUseFace() override;
    CEnumEdgeUseFace(const CEnumEdgeUseFace&) = delete;
    CEnumEdgeUseFace& operator=(const CEnumEdgeUseFace&) = delete;
    void Reset() override;
    // The backward walk of the base stays callable beside the forward one overridden here.
    using CEnumEdgeUse::Next;
    bool Next(CEdgeUse*& out) override;

private:
    CEnumLoopArray* m_pLoops;
    CEnumEdgeUse* m_pCurrent = nullptr;
    bool m_bDone = false;
};
