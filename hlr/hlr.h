// CHlr: one hidden-line run for a printed page. It turns the model as one view sees it into a
// two-dimensional drawing in the print plane (visible edge segments, section-cut segments, regions,
// texts) and hands every element to an IHlrOutput. The run keeps all of its working state (page
// extents, segment sink, items, index, arrangement), so runs never share anything.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "geometry/vector3d.h"
#include "foundation/color.h"
#include "hlr/hider.h"
#include "hlr/hlritem.h"
#include "model/topology/edge.h"
#include "model/algorithms/octree.h"

class CComponent;
class CFace;
class CKorvantaModel;
class CKvFont;
class CLayer;
class CString;
class CVertex;
class ISketchView;
class CHlrTextLine;
class CHlrTextImage;

// Receiver of a run's drawing, coordinates in print-plane x and y.
class IHlrOutput
{
public:
    virtual ~IHlrOutput() = default;

    // profile is set for silhouette edges.
    virtual void DrawEdge(tavrel::utils::CColor colour, bool profile, const tavrel::geometry::CPoint3d& from,
                          const tavrel::geometry::CPoint3d& to) = 0;
    virtual void DrawSectionLine(tavrel::utils::CColor colour, const tavrel::geometry::CPoint3d& from,
                                 const tavrel::geometry::CPoint3d& to) = 0;
    // The face's loops (outer and holes) in print-plane x, y.
    virtual void FillFace(tavrel::utils::CColor colour, CFace* face) = 0;
    // Anchor at the lower left; baseline to the lower right, up to the upper left.
    virtual void DrawTextLine(const tavrel::geometry::CPoint3d& anchor,
                              const tavrel::geometry::CVector3d& baseline,
                              const tavrel::geometry::CVector3d& up, double width, double height, bool bold,
                              bool italic, const CString& faceName, const CString& text,
                              const tavrel::utils::CColor* colour) = 0;
    virtual void DrawFontTextLine(const tavrel::geometry::CPoint3d& anchor,
                                  const tavrel::geometry::CVector3d& baseline,
                                  const tavrel::geometry::CVector3d& up, double width, double height,
                                  CKvFont* font, const CString& text,
                                  const tavrel::utils::CColor* colour) = 0;
    virtual void DrawTextImage(const tavrel::geometry::CPoint3d& corner, void* image, double width,
                               double height, const tavrel::utils::CColor* colour) = 0;
};

// The active section plane of one component level during a run.
class CHlrClipPlane
{
public:
    explicit CHlrClipPlane(CHlrClipPlane* pNext) : m_pNext(pNext) {}

    void Set(const tavrel::geometry::CPlane& plane, CLayer* pLayer, tavrel::utils::CColor colour)
    {
        m_flags = 1;
        m_plane = plane;
        m_pLayer = pLayer;
        m_colour = colour;
    }
    bool IsActive() const { return m_flags != 0; }

    int m_flags = 0;
    tavrel::geometry::CPlane m_plane;
    CLayer* m_pLayer = nullptr;
    tavrel::utils::CColor m_colour;
    CHlrClipPlane* m_pNext;
};

// Thrown by a stage to abandon the run.
class HideError
{
};

// An edge of the run's planar arrangement.
class CHlrEdge : public CEdge
{
public:
    CHlrEdge(CVertex* pStart, CVertex* pEnd, CEdge* pSource, bool bProfile, tavrel::utils::CColor colour,
             bool bHidden);
    ~CHlrEdge() override;

    CEdge* m_pSource;
    bool m_bProfile;
    tavrel::utils::CColor m_color;
    bool m_bHidden;
};

// A line drawn on top of the regions.
struct CHlrLine
{
    tavrel::geometry::CPoint3d m_from;
    tavrel::geometry::CPoint3d m_to;
    tavrel::utils::CColor m_color;
    bool m_bProfile = false;
};

// The hider header: sizes of the run's buffers, set from the entity counts.
struct HlrHiderHeader
{
    int maxItemVertices = 0;
    int itemCount = 0;
    int edgeUseCount = 0;
};

class CHlr
{
public:
    CHlr();
    virtual ~CHlr();
    CHlr(const CHlr&) = delete;
    CHlr& operator=(const CHlr&) = delete;

    // ---- set-up
    // Binds the run to the view it prints (the caller's view; read for extents and camera).
    void SetView(ISketchView* pView);
    ISketchView* GetView() const { return m_pView; }
    // The page extents from the view: the frustum carried to the far plane. Null, with the extents
    // left empty, without a view or for a camera whose frustum cannot be carried there.
    const tavrel::geometry::CBoundingBox2d* SetViewExtents(double* pScale);
    const tavrel::geometry::CBoundingBox2d& GetPageExtents() const { return m_pageExtents; }
    void SetPageExtents(const tavrel::geometry::CBoundingBox2d& extents) { m_pageExtents = extents; }
    // The print camera: eye-target distance (negated for parallel views), near plane and the
    // model-to-print transformation. False for a camera without direction, distance or valid up.
    bool SetupPrintCamera();
    // Direct set-up of the print space, for callers that already work in it.
    void SetPrintSpace(double perspectiveDistance, double nearZ)
    {
        m_perspectiveDistance = perspectiveDistance;
        m_nearZ = nearZ;
    }
    double GetPerspectiveDistance() const { return m_perspectiveDistance; }
    double GetNearZ() const { return m_nearZ; }
    const tavrel::geometry::CTransformation& GetViewTransform() const { return m_viewTransform; }
    void SetOutput(IHlrOutput* pOutput) { m_pOutput = pOutput; }
    void SetModes(bool bNoHiding, bool bRegions)
    {
        m_bNoHiding = bNoHiding;
        m_bRegions = bRegions;
    }

    // ---- entity counts: visible faces, loop edge uses in all, most edge uses of one face, most
    // loops of one face, visible edges without faces
    void CountEntities(CComponent* pContainer, int counts[5]);
    int* MakeEntityCounts(CComponent* pContainer);

    // ---- items and hider
    CHlrItemPool& GetItemPool() { return m_items; }
    HlrItem* GetItem(int index) const { return m_items.GetItem(index); }
    int InitHiderHeader(const int counts[5]);
    const HlrHiderHeader& GetHiderHeader() const { return m_header; }
    // Builds the index over the kept items and sizes the run buffers.
    void BuildItemIndex();
    void ReleaseItemIndex();
    CHlrItemIndex& GetItemIndex() { return m_index; }
    void SetShadingLight(const tavrel::geometry::CVector3d& light) { m_shadingLight = light; }
    const tavrel::geometry::CVector3d& GetShadingLight() const { return m_shadingLight; }

    // Outputs one segment given in print space before projection, without the parts behind faces;
    // kind 1 an edge piece, 0 a section line.
    void HideSegment(int kind, CEdge* pEdge, tavrel::geometry::CPoint3d p0, tavrel::geometry::CPoint3d p1);
    bool IsSegmentPartlyHidden(tavrel::geometry::CPoint3d p0, tavrel::geometry::CPoint3d p1,
                               bool bExtentsOnly);
    // Visible pieces of the segment against the first n candidates, as point pairs in the point
    // buffer; answers the number of points.
    int ClipSegmentAgainstFaces(const tavrel::geometry::CPoint3d& p0, const tavrel::geometry::CPoint3d& p1,
                                int n);
    std::vector<tavrel::geometry::CPoint3d>& GetPointBuffer() { return m_points; }
    std::vector<double>& GetPointParameters() { return m_pointParameters; }
    std::vector<int>& GetCandidates() { return m_candidates; }
    // Adds extra points of room to the point buffer and its parameters.
    void GrowPointBuffer(int extra);

    // ---- face intersection lines: the segments (six doubles each) where item i crosses its
    // first n candidates (1-based numbers)
    void CollectFaceIntersections(int i, int nCandidates, const int* candidates,
                                  std::vector<double>& segments);

    // ---- routing of visible pieces
    void AddPoint(int kind, CEdge* pEdge, const tavrel::geometry::CPoint3d& point, bool bMove);
    void ClipSegment(int kind, CEdge* pEdge, const tavrel::geometry::CPoint3d& from,
                     const tavrel::geometry::CPoint3d& to);
    void NoteClippedAtPage(int kind, CEdge* pEdge);
    void EmitEdgeSegment(CEdge* pEdge, const tavrel::geometry::CPoint3d& from,
                         const tavrel::geometry::CPoint3d& to);
    void EmitSectionSegment(const tavrel::geometry::CPoint3d& from, const tavrel::geometry::CPoint3d& to);
    bool HasNoVisibleFace(CEdge* pEdge);
    void AddLine(const tavrel::geometry::CPoint3d& from, const tavrel::geometry::CPoint3d& to,
                 tavrel::utils::CColor colour, bool bProfile);
    CHlrEdge* AddHlrEdge(CVertex* pStart, CVertex* pEnd, CEdge* pSource, bool bProfile,
                         tavrel::utils::CColor colour, bool bHidden);
    void AddPageFrame();
    // The arrangement's shared vertex at a print-plane point.
    CVertex* GetArrangementVertex(const tavrel::geometry::CPoint3d& point);

    const std::vector<CHlrEdge*>& GetHlrEdges() const { return m_hlrEdges; }
    const std::vector<CHlrLine*>& GetLines() const { return m_lines; }
    bool IsClippedAtPage() const { return m_bClippedAtPage; }
    void SetClippedAtPage(bool bClipped) { m_bClippedAtPage = bClipped; }

    // ---- face items (hlrfaceitems.cpp)
    // The items of the visible faces of a component and of the visible instances nested in it, under
    // the transformation into print space, each level clipped by its active section plane. Answers
    // the items made and adds them to the counter.
    int CollectFaceItems(CComponent* pComponent, const tavrel::geometry::CTransformation& T, int* pCounter);
    // The items of one face under the transformation into print space: one with its loops and the
    // openings cut into it, none when it lies behind a section plane or beyond the near plane, or one
    // per clipped triangle when a plane cuts it. A null face only prepares the next slot. Answers the
    // items made and adds them to the counter.
    int AddFaceItem(CFace* pFace, const tavrel::geometry::CTransformation& T, int* pCounter);
    int AddTessellatedFaceItems(CFace* pFace, const tavrel::geometry::CTransformation& T, int* pCounter);
    // The first n points of the input buffer clipped by the active section planes, then, in
    // perspective, by the near plane; the result, its size answered, is in the output buffer.
    int ClipPolygon(int n);
    std::vector<tavrel::geometry::CPoint3d>& GetInputVertices() { return m_inputVertices; }
    const std::vector<tavrel::geometry::CPoint3d>& GetOutputVertices() const { return m_outputVertices; }

    // ---- arrangement and regions (hlrarrangement.cpp)
    // Crossings, splits and merges of the arrangement, the regions in the shaded modes, then its lines.
    void DrawArrangement();
    // Traces, holes and fills the regions of the arrangement.
    void BuildRegions();
    // Every face of the edges' arrangement: clockwise walks (bounded regions) and the outer walks of
    // their connected parts (outlines).
    bool TraceFaces(std::vector<CHlrEdge*>& edges, std::vector<CFace*>& regions, std::vector<CFace*>& outlines);
    // Cuts every outline that lies inside a region out of it.
    bool SubtractHoles(std::vector<CFace*>& regions, std::vector<CFace*>& outlines);
    // The colour of the item in front inside the region; false when there is none.
    bool GetRegionColor(CFace* pRegion, tavrel::utils::CColor& colour);
    // The face item nearest to the eye at the print-plane point, or null.
    HlrItem* FindFrontItemAt(const tavrel::geometry::CPoint2d& point);
    // Diagnostics: selects the source of the first arrangement edge that bounds no traced face while
    // its source bounds a model face (false then); and the number of faces among the arrangement's
    // entries.
    bool SelectUnusedSourceEdge(CKorvantaModel* pModel);
    int CountFaces();
    void SetShaded(bool bShaded) { m_bShaded = bShaded; }

    // ---- clip planes and markers
    CHlrClipPlane* GetClipPlanes() const { return m_pClipPlanes; }
    CHlrClipPlane* PushClipPlane();
    void PopClipPlane();
    CEdge* GetFrameMarker() const { return m_pFrameMarker.get(); }
    CEdge* GetCaptureMarker() const { return m_pCaptureMarker.get(); }
    CEdge* GetSectionMarker() const { return m_pSectionMarker.get(); }
    bool IsHideObscuredText() const { return m_bHideObscuredText; }
    void SetHideSectionLines(bool bHide) { m_bHideSectionLines = bHide; }

private:
    // ---- arrangement helpers (hlrarrangement.cpp)
    void InsertCrossingVertices(const CEdgeOctree& tree);
    void SplitEdgesAtVertices();
    void MergeCollinearEdges();
    void PruneDanglingEdges();
    void DrawArrangementLines();
    // The arrangement edge between two vertices, or null.
    static CHlrEdge* FindHlrEdge(CVertex* pStart, CVertex* pEnd);
    // Adds a piece of a replaced edge: a piece that coincides with an existing edge leaves that edge
    // drawn when either of them is.
    CHlrEdge* AddReplacingEdge(CVertex* pStart, CVertex* pEnd, CEdge* pSource, bool bProfile,
                               tavrel::utils::CColor colour, bool bHidden);
    // Erases an arrangement edge and clears its entry.
    void RemoveHlrEdge(CHlrEdge* pEdge);

    // Moves the end that lies beyond the near plane onto it; false when nothing is left in front.
    bool CutAtNearPlane(tavrel::geometry::CPoint3d& p0, tavrel::geometry::CPoint3d& p1) const;
    void Project(tavrel::geometry::CPoint3d& p) const;
    // Fills the candidate list for a projected segment and keeps only those that can hide it.
    int FindHidingCandidates(const tavrel::geometry::CPoint3d& p0, const tavrel::geometry::CPoint3d& p1);
    int ComputeOutcode(const tavrel::geometry::CPoint3d& p) const;
    bool ClipAtX(tavrel::geometry::CPoint3d& point, const tavrel::geometry::CPoint3d& from,
                 const tavrel::geometry::CPoint3d& to) const;
    bool ClipAtY(tavrel::geometry::CPoint3d& point, const tavrel::geometry::CPoint3d& from,
                 const tavrel::geometry::CPoint3d& to) const;
    bool ClipAtAxis(tavrel::geometry::CPoint3d& point, const tavrel::geometry::CPoint3d& from,
                    const tavrel::geometry::CPoint3d& to, bool bAtX) const;
    void ReleaseWorkingData();
    bool IsPerspectivePrint() const;
    // The colour of the face's side the viewer sees, lit by the run's light.
    void ShadeFaceItem(HlrItem& item, CFace* pFace, const tavrel::geometry::CTransformation& T);
    // Stores the plane and counts the prepared slot as an item.
    void KeepFaceItem(HlrItem& item, const tavrel::geometry::CPlane& plane, int* pCounter);

    IHlrOutput* m_pOutput = nullptr;
    bool m_bNoHiding = false;
    bool m_bShaded = false;
    bool m_bFaceIntersections = false;
    bool m_bAllEdges = false;
    bool m_bRegions = false;
    bool m_bHideObscuredText = false;
    HlrHiderHeader m_header;
    std::vector<int> m_candidates;
    std::vector<tavrel::geometry::CPoint3d> m_points;
    std::vector<double> m_pointParameters;
    // Polygon clipping of face items: points in, points out.
    std::vector<tavrel::geometry::CPoint3d> m_inputVertices;
    std::vector<tavrel::geometry::CPoint3d> m_outputVertices;
    double m_perspectiveDistance = 0.0;
    double m_nearZ = 0.0;
    CHlrClipPlane* m_pClipPlanes = nullptr;
    CComponent* m_pRoot = nullptr;
    ISketchView* m_pView = nullptr;
    tavrel::geometry::CTransformation m_viewTransform;
    bool m_bViewGiven = false;
    std::unique_ptr<CEdge> m_pFrameMarker;
    std::unique_ptr<CEdge> m_pCaptureMarker;
    std::unique_ptr<CEdge> m_pSectionMarker;
    std::vector<CHlrEdge*> m_hlrEdges;
    std::vector<CHlrLine*> m_lines;
    bool m_bClippedAtPage = false;
    bool m_bHideSectionLines = false;

    tavrel::geometry::CBoundingBox2d m_pageExtents;
    tavrel::geometry::CPoint3d m_lastPoint;
    tavrel::geometry::CVector3d m_shadingLight;
    CHlrItemPool m_items;
    CHlrItemIndex m_index;
    // Arrangement vertices, made on first use.
    std::unique_ptr<COctree> m_pOctree;
    // Entry of each arrangement edge in m_hlrEdges, kept while the arrangement stage changes the list;
    // the entries from m_hlrEdgeSlotsSynced on are not indexed yet.
    std::unordered_map<const CHlrEdge*, size_t> m_hlrEdgeSlots;
    size_t m_hlrEdgeSlotsSynced = 0;
};
