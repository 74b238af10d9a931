// CEdge: the straight segment of the boundary representation. It joins two vertices, is shared by the
// loops of any number of faces through its radial ring of edge uses, and may belong to a curve.
#pragma once

#include <vector>

#include "geometry/point3d.h"
#include "model/entity/drawingelement.h"
#include "model/entity/drawlayer.h"
#include "model/entity/entityinherit.h"
#include "model/topology/enumtopology.h"
#include "model/topology/lineprovider.h"

class CArcCurve;
class CComponent;
class CCurve;
class CLayer;
class CRenderingOptions;
class IModelView;
class IPickHelper;

namespace tavrel::geometry
{
class CLine3d;
class CPlane;
class CRay3d;
} // namespace tavrel::geometry

class CEdge : public CEntityInherit<CDrawingElement, CEdge, KVR_Edge>
{
    DECLARE_SERIAL(CEdge)
    friend CEntityInherit;

public:
    CEdge();
    CEdge(CVertex* pStart, CVertex* pEnd, bool bJoin);
    CEdge& operator=(const CEdge&) = delete;
    ~CEdge() override;

    void Serialize(CArchive& ar) override;
    void Erase() override;
    bool CollectRelatedEntities(CEntitySet& set) override;
    void AddBounds(tavrel::geometry::CBoundingBox3d& box) override;
    void AddTransformedBounds(const tavrel::geometry::CTransformation& transform,
                              tavrel::geometry::CBoundingBox3d& box) override;
    bool PassesBoundsTest(const tavrel::geometry::IGeomFilter& test) override;
    bool UsesContextColor() override;
    // Erases the edge and heals the faces on both sides.
    bool EraseFrom(CComponent* pComponent) override;
    tavrel::geometry::CLine3d GetLine() const;

    CVertex* GetStart() const { return m_pStart; }
    CVertex* GetEnd() const { return m_pEnd; }
    bool UsesVertex(const CVertex* pVertex) const { return pVertex == m_pStart || pVertex == m_pEnd; }
    CVertex* GetOtherVertex(const CVertex* pVertex) const;
    CVertex* GetCommonVertex(const CEdge* pOther) const;
    void SetStart(CVertex* pVertex, bool bJoin);
    void SetEnd(CVertex* pVertex, bool bJoin);
    bool ReplaceVertex(CVertex* pOldVertex, CVertex* pNewVertex);
    // Drops a vertex that is being destroyed: no undo record, no bookkeeping on the vertex.
    void ForgetVertex(const CVertex* pVertex);

    CEdgeUse* GetEdgeUse() const { return m_pEdgeUse; }
    void SetEdgeUse(CEdgeUse* pEdgeUse);
    int CountEdgeUses() const;
    CEnumEdgeUse* EnumEdgeUses() const;
    CEnumLoop* EnumLoops() const;
    CEnumFace* EnumFaces() const;
    bool HasFace(const CFace* pFace) const;
    CEdgeUse* GetEdgeUseOnFace(const CFace* pFace) const;
    CLoop* GetLoopOnFace(const CFace* pFace) const;
    CEdgeUse* GetEdgeUseOfLoop(const CLoop* pLoop) const;
    bool IsUsedByLoop(const CLoop* pLoop) const { return GetEdgeUseOfLoop(pLoop) != nullptr; }
    bool IsFirstFace(const CFace* pFace) const;
    CFace* GetCommonFace(const CEdge* pOther) const;
    int CountFacesInPlane(const tavrel::geometry::CPlane& plane) const;
    void EraseEdgeUses();

    using CDrawingElement::IsSmooth;
    using CDrawingElement::IsSoft;
    bool IsSoft(const CRenderingOptions* pOptions) const;
    bool IsSmooth(const CRenderingOptions* pOptions) const;
    void SetSoftAndSmooth(bool bSoft, bool bSmooth);

    double GetLength() const;
    tavrel::geometry::CPoint3d GetMidPoint() const;

    CCurve* GetCurve() const { return m_pCurve; }
    int GetCurveDirection();
    void ClearCurveDirection() { CurveDirectionSlot() = 0; }
    // Joins the curve (one reference more); never releases the previous one.
    void SetCurve(CCurve* pCurve);
    int GetCurveEdges(std::vector<CEdge*>& edges) const;
    void MarkCurve();
    // Every edge of this edge's curve becomes a plain edge and the curve goes.
    void DissolveCurve();

    CArcCurve* GetArcCurve() const;

    // ---- editing the topology around the edge
    // The new edge from v to the old end, or NULL; the new edge is in no component yet.
    CEdge* Split(CVertex* pVertex);
    // As Split, with the new edge added to the parent and each half merged with an existing edge
    // that joins the same vertices.
    CEdge* SplitAndMerge(CVertex* pVertex);
    // n pieces of the edge, or of the true arc whose last edge it is; the new edges go to pOut.
    void Divide(int n, std::vector<CEdge*>* pOut);
    // Takes over the other edge's uses (same vertices) and repairs the faces; the caller erases it.
    void MergeWith(CEdge* pOther, CComponent* pOwner);
    // this - v - other becomes this edge alone.
    bool MergeCollinear(CEdge* pOther, CVertex* pVertex, CComponent* pOwner, bool bMergeAtEnds);
    bool EraseWithHealing(CComponent* pOwner, bool bCheckOrientation, bool bMergeAtEnds);
    bool FindMergeableFaces(CFace** ppFirst, CFace** ppSecond, bool bCheckOrientation);
    static bool FacesFitOnePlane(CFace* pFace1, CFace* pFace2);
    CLoop* FindInnerLoop() const;
    void RemoveInnerLoops();
    void AdoptMaterialFrom(CEdge* pOther);
    void AdoptLayerFrom(CEdge* pOther);
    CVertex* SetLength(double length);
    bool CanSetLength() const;
    bool IsSilhouetteFor(const tavrel::geometry::CVector3d& direction) const;
    // Seen from the view's eye (perspective) or along its view direction (parallel), in the view's
    // current local coordinates.
    KV_DRAW_LAYER bool IsSilhouette(IModelView* pView) const;
    // The on-screen length of a segment in pixels of the view's output. A point that does not
    // project (in the eye's plane) leaves the model length measured in pixels at the midpoint.
    KV_DRAW_LAYER static double GetScreenLength(const tavrel::geometry::CPoint3d& p1,
                                                const tavrel::geometry::CPoint3d& p2, IModelView* pView);
    tavrel::geometry::CUnitVector3d GetDirectionAt(const tavrel::geometry::CPoint3d& point) const;

    // ---- drawing, picking and export (edgedraw.cpp), shadows (edgeshadows.cpp)
    // Line stipples of hidden and soft edges drawn while hidden geometry is shown.
    static constexpr unsigned short kHiddenEdgeStipple = 0x3333;
    static constexpr unsigned short kSoftEdgeStipple = 0x0F0F;
    // Drawing modes of DrawWithOptions and DrawEdge.
    enum EDrawMode
    {
        kDrawPlain = 1,
        kDrawSketch = 2,
        kDrawEffects = 3
    };
    KV_DRAW_LAYER void Draw(IModelView* pView) override;
    KV_DRAW_LAYER void DrawWithOptions(IModelView* pView, int mode);
    // The points may be clipped by section planes and moved by line extensions.
    KV_DRAW_LAYER void DrawEdge(IModelView* pView, tavrel::geometry::CPoint3d& p1,
                                tavrel::geometry::CPoint3d& p2, int mode);
    KV_DRAW_LAYER void DrawStyledEdge(const tavrel::geometry::CPoint3d& p1,
                                      const tavrel::geometry::CPoint3d& p2, IModelView* pView, double width);
    KV_DRAW_LAYER void DrawJitteredEdge(const tavrel::geometry::CPoint3d& p1,
                                        const tavrel::geometry::CPoint3d& p2, IModelView* pView,
                                        double width);
    // hiddenStyle: 0 solid, 1 hidden (0x3333), 2 soft or hidden geometry shown (0x0F0F).
    KV_DRAW_LAYER void DrawEdgeStroke(const tavrel::geometry::CPoint3d& p1,
                                      const tavrel::geometry::CPoint3d& p2, IModelView* pView,
                                      int hiddenStyle, bool bHighlighted, bool bLocked, bool bFlagged,
                                      double width);
    // Moves the ends outwards by "LineExtension" pixels where the edge meets others at a corner.
    KV_DRAW_LAYER void ComputeEdgeExtension(tavrel::geometry::CPoint3d& p1, tavrel::geometry::CPoint3d& p2,
                                            IModelView* pView);
    KV_DRAW_LAYER bool IsVisible(IModelView* pView) override;
    KV_DRAW_LAYER tavrel::utils::CColor GetDrawColor(IModelView* pView) override;
    KV_DRAW_LAYER void AddScreenBounds(IModelView* pView, tavrel::geometry::CBoundingBox3d& box) override;
    KV_DRAW_LAYER bool IsDrawableIn(IModelView* pView);
    // False when the view's active section planes cut the whole segment away; clips it otherwise.
    KV_DRAW_LAYER static bool ClipSegmentToSections(IModelView* pView, tavrel::geometry::CPoint3d& p1,
                                                    tavrel::geometry::CPoint3d& p2);
    KV_DRAW_LAYER int Pick(IPickHelper& pick) override;
    KV_DRAW_LAYER bool GetPickDepth(IPickHelper& pick, double& dNear, double& dFar) override;
    // 1 with the point of the segment closest to the ray, 4 when they are parallel.
    int Intersect(const tavrel::geometry::CRay3d& ray, tavrel::geometry::CPoint3d& point) override;
    using CDrawingElement::IntersectPickRay;
    // The segment's point closest to the ray, when it lies on the ray within its range.
    bool IntersectPickRay(const tavrel::geometry::CLine3d& ray, tavrel::geometry::CPoint3d& point,
                          bool bSkipHidden);
    bool IntersectPickRay(const tavrel::geometry::CLine3d& line, double, tavrel::geometry::CPoint3d& hit,
                          CInstancePath&, bool bSkipHidden) override
    {
        return IntersectPickRay(line, hit, bSkipHidden);
    }
    int GetArcInferencePoint(tavrel::geometry::CPoint3d& point) const;
    // The profile counter of one shadow pass: set by the edge's own shadow drawing from the faces
    // that use it, consumed by those faces' volume sides.
    short GetShadowCount() const { return ShadowCountSlot(); }
    void SetShadowCount(short count) { ShadowCountSlot() = count; }
    // Sets the profile counter from the faces the shadow pass classified; draws the edge's own
    // shadow where it casts one.
    KV_DRAW_LAYER void DrawShadows(IModelView* pView, CShadowDrawContext& context) override;
    KV_DRAW_LAYER bool IsShadowCaster(IModelView* pView, const CShadowDrawContext& context);
    // A curve goes out whole through its first edge: an arc as an arc, any other as a polyline.
    KV_DRAW_LAYER bool ExportGeometry(IGeometryExportSink& sink) override;

    // The curves met while a model or a copy is read, settled once every object is in memory.
    static void ClearLoadedCurveEdges();
    static void ResolveLoadedCurves(bool bEraseOrphans);
    // After a failed read: each curve held by one of the edges, or by an edge the read made, counts the
    // edges among them that hold it, whatever its record said, so that every holder can let go of it
    // once and the last one erases it.
    static void CountCurveHolders(const std::vector<CEdge*>& edges);
    // After a failed read: the edges read with a curve that still hold it let go of it, and those no
    // component came to hold are erased.
    static void ReleaseLoadedCurves();
    static int RebuildCurveChain(CCurve* pCurve, CEdge* pFrom, int count);

protected:
    // The undo snapshot: links copied as they are, nothing registered.
    CEdge(const CEdge& other);

private:
    void SwapOwn(CEdge& other);
    int CheckOwnValidity(int mode, CValidityStatusMap* pStatuses);

    void SetEndpoint(CVertex*& rpField, CVertex* pVertex, bool bJoin);
    void RegisterWithVertices(bool bJoin);
    // Reading: proves the edge's full check where everything it looks at is at hand, before the
    // edge lists itself at its vertices.
    void SettleReadEdge();
    static void NoteLoadedCurveEdge(CEdge* pEdge);
    // Takes back NoteLoadedCurveEdge for an edge that a failed read frees.
    static void ForgetLoadedCurveEdge(CEdge* pEdge);
    void DivideArc(int n, std::vector<CEdge*>* pOut);
    void RepairFacesAfterMerge(CComponent* pOwner);

    CVertex* m_pStart;
    CVertex* m_pEnd;
    CCurve* m_pCurve;
    CEdgeUse* m_pEdgeUse;
    // The curve direction (0, 1 or 2) and the shadow count live in the drawing element's spare room:
    // a model holds two edges a face.
    std::int16_t& CurveDirectionSlot() { return m_subclassShorts[0]; }
    std::int16_t CurveDirectionSlot() const { return m_subclassShorts[0]; }
    std::int16_t& ShadowCountSlot() { return m_subclassShorts[1]; }
    std::int16_t ShadowCountSlot() const { return m_subclassShorts[1]; }
};

// Walks an edge's radial ring from its entry; forward only.
// Process-wide switches of edge drawing.
// Edges are clipped to the view's active section planes (on at start).
extern bool g_bClipEdgesToSections;
// The shadow volume of an edge is closed by caps and counted with face culling (on at start).
extern bool g_bEdgeShadowVolumeCaps;
// The renderer of stroke edges stays open after an edge (off at start).
extern bool g_bLeaveStrokeRendererOpen;

class CEnumEdgeUseEdge : public CEnumEdgeUse
{
public:
    explicit CEnumEdgeUseEdge(const CEdge* pEdge);
    void Reset() override { m_pCurrent = nullptr; }
    // The backward walk of the base stays callable beside the forward one overridden here.
    using CEnumEdgeUse::Next;
    bool Next(CEdgeUse*& out) override;

private:
    CEdgeUse* m_pEntry;
    CEdgeUse* m_pCurrent = nullptr;
};

class CEnumLoopEdge : public CEnumLoop
{
public:
    explicit CEnumLoopEdge(const CEdge* pEdge) : m_uses(pEdge) {}
    void Reset() override { m_uses.Reset(); }
    bool Next(CLoop*& out) override;

private:
    CEnumEdgeUseEdge m_uses;
};

class CEnumFaceEdge : public CEnumFace
{
public:
    explicit CEnumFaceEdge(const CEdge* pEdge) : m_uses(pEdge) {}
    void Reset() override { m_uses.Reset(); }
    bool Next(CFace*& out) override;

private:
    CEnumEdgeUseEdge m_uses;
};
