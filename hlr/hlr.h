// CHlr: one hidden-line run for a printed page. It turns the model as one view sees it into a
// two-dimensional drawing in the print plane (visible edge segments, section-cut segments, regions,
// texts) and hands every element to an IHlrOutput. The run keeps all of its working state (page
// extents, segment sink, items, index, arrangement), so runs never share anything.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/CString.h"
#include "foundation/color.h"
#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "geometry/vector3d.h"
#include "hlr/hider.h"
#include "hlr/hlritem.h"
#include "hlr/hlrsketchview.h"
#include "hlr/hlrvertexindex.h"
#include "hlr/segmentclip.h"
#include "model/algorithms/octree.h"
#include "model/topology/edge.h"
#include "platform/base/cores.h"

namespace tavrel::geometry
{
class CPoint2d;
} // namespace tavrel::geometry
namespace tavrel::utils
{
class IProgressCallback;
} // namespace tavrel::utils

class CComponent;
class CDib;
class CDimension;
class CElementSlice;
class CFace;
class CKorvantaModel;
class CKvFont;
class CLayer;
class CText;
class CVertex;
class IGLTextCache;
class ISketchView;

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
    // A region of the arrangement, its loops as a face's. The regions of a run never overlap one
    // another, so an output may gather them and fill those of one colour together, before the lines
    // that follow them; by default each is filled as a face, in turn.
    virtual void FillRegion(tavrel::utils::CColor colour, CFace* region) { FillFace(colour, region); }
    // A region of one loop given by its corners in loop order (each the position's x and y), as a
    // region's face gives them from its first edge use on. An output that takes it so returns true;
    // by default it does not, and the region is made as a face and filled through FillRegion.
    virtual bool FillRegionLoop(tavrel::utils::CColor /*colour*/,
                                const tavrel::geometry::CPoint2d* /*corners*/, size_t /*count*/)
    {
        return false;
    }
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

    // The small members first, where they fill the padding after the edge's own: a large print makes
    // hundreds of thousands of these.
    tavrel::utils::CColor m_color;
    bool m_bProfile;
    bool m_bHidden;
    // On the list of the part whose regions are being traced.
    bool m_bTracing = false;
    // The sides of the edge that traced regions walk before their edge uses are made (kTracedForward,
    // kTracedBackward): a page's regions are made one at a time as they are filled.
    unsigned char m_tracedSides = 0;
    static constexpr unsigned char kTracedForward = 1;
    static constexpr unsigned char kTracedBackward = 2;
    CEdge* m_pSource;
    // The order the run made its edges in: sets of them follow it, not where they were allocated.
    // Thirty-two bits each, as the edges of a run that made more would take hundreds of gigabytes.
    std::uint32_t m_number = 0;
    // Where the run lists the edge, so that taking it off the list finds it at once; none for an edge
    // the run does not list.
    std::uint32_t m_slot = UINT32_MAX;
};

// A line drawn on top of the regions.
struct CHlrLine
{
    tavrel::geometry::CPoint3d m_from;
    tavrel::geometry::CPoint3d m_to;
    tavrel::utils::CColor m_color;
    bool m_bProfile = false;
    // A piece of a section cut, drawn as one.
    bool m_bSection = false;
};

// One line of vector text waiting for the flush: anchor at its lower left in the print plane, baseline
// to the lower right, up to the upper left; width and height in text space.
class CHlrTextLine
{
public:
    tavrel::geometry::CPoint3d m_anchor;
    tavrel::geometry::CVector3d m_baseline;
    tavrel::geometry::CVector3d m_up;
    double m_width = 0.0;
    double m_height = 0.0;
    CKvFont* m_pFont = nullptr;
    CString m_text;
    tavrel::utils::CColor m_color;
};

// A text tilted against the print plane, drawn as a picture waiting for the flush: lower left corner
// and size in the print plane. The picture is owned.
class CHlrTextImage
{
public:
    CHlrTextImage() = default;
    ~CHlrTextImage();
    CHlrTextImage(const CHlrTextImage&) = delete;
    CHlrTextImage& operator=(const CHlrTextImage&) = delete;

    tavrel::geometry::CPoint3d m_corner;
    CDib* m_pImage = nullptr;
    double m_width = 0.0;
    double m_height = 0.0;
    tavrel::utils::CColor m_color;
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
    // Binds the run to the view it prints through the proxy: the given view, or with null the active
    // document view (fetched again at every run). Entities then draw on the proxy.
    void SetView(ISketchView* pView);
    ISketchView* GetView() const { return m_pView; }
    CHlrSketchView& GetProxy() { return m_proxy; }
    bool IsViewGiven() const { return m_bViewGiven; }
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
    // Hears how far a run has come (SetPercentDone) and is asked now and then whether the user
    // cancelled; a cancel abandons the run, which then answers false. Not owned; null for none.
    void SetProgressCallback(tavrel::utils::IProgressCallback* pProgress) { m_pProgress = pProgress; }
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

    // ---- clip planes and markers
    CHlrClipPlane* GetClipPlanes() const { return m_pClipPlanes; }
    CHlrClipPlane* PushClipPlane();
    void PopClipPlane();
    CEdge* GetFrameMarker() const { return m_pFrameMarker.get(); }
    CEdge* GetCaptureMarker() const { return m_pCaptureMarker.get(); }
    CEdge* GetSectionMarker() const { return m_pSectionMarker.get(); }
    bool IsHideObscuredText() const { return m_bHideObscuredText; }
    void SetHideObscuredText(bool bHide) { m_bHideObscuredText = bHide; }
    void SetHideSectionLines(bool bHide) { m_bHideSectionLines = bHide; }
    bool IsNoHiding() const { return m_bNoHiding; }
    void SetNoHiding(bool bNoHiding) { m_bNoHiding = bNoHiding; }

    // ---- the run sequence (hlrrun.cpp)
    // Draws the root's entities through the output; false when a stage abandoned the run. Shaded
    // overrides the other flags: no hiding off, intersections, all edges and regions on.
    bool Run(CComponent* pRoot, IHlrOutput* pOutput, bool bShaded, bool bNoHiding, bool bFaceIntersections,
             bool bAllEdges, bool bRegions);
    // Only the cut of the root's active section plane; false along the plane without one.
    bool RunSectionSlice(CComponent* pRoot, IHlrOutput* pOutput, bool bAlongSectionPlane, bool bRegions);
    // Emits and releases the captured faces, text lines and text images.
    void Flush();
    // The hider run: items, index, output pass. Counts are null without hiding.
    void CollectAndHide(const int* pCounts, const tavrel::geometry::CTransformation& transform);
    void OutputVisibleLines();

    // ---- the edge and annotation walk (hlroutput.cpp)
    // Everything of one component and its visible instances; M maps the component into print space.
    void OutputEntities(CComponent* pComponent, const tavrel::geometry::CTransformation& M);
    void OutputSectionSlice(CElementSlice* pElement, const tavrel::geometry::CTransformation& M);
    void OutputActiveSectionCut(CComponent* pComponent, const tavrel::geometry::CTransformation& M);
    void RunSectionCut(const tavrel::geometry::CTransformation& M);
    void OutputEdge(CEdge* pEdge, const tavrel::geometry::CTransformation& M);
    void OutputDimension(CDimension* pDimension);
    void OutputText(CText* pText);
    // Whether a point of the view's current coordinates lies on the cut-away side of an active plane.
    bool IsCutAwayByClipPlanes(const tavrel::geometry::CPoint3d& point);
    // A new record in front of the clip-plane list, active when the component's active section plane
    // cuts in the view (its plane carried by M).
    CHlrClipPlane* PushSectionClipPlane(CComponent* pComponent, const tavrel::geometry::CTransformation& M);
    void SetAllEdges(bool bAllEdges) { m_bAllEdges = bAllEdges; }

    // A box in the model's coordinates.
    struct ModelBox
    {
        double low[3];
        double high[3];
    };

    // ---- the arrangement and regions (hlrarrangement.cpp)
    void DrawArrangement();
    void BuildRegions();
    bool TraceFaces(std::vector<CHlrEdge*>& edges, std::vector<CFace*>& regions,
                    std::vector<CFace*>& outlines);
    bool SubtractHoles(std::vector<CFace*>& regions, std::vector<CFace*>& outlines);
    bool GetRegionColor(CFace* pRegion, tavrel::utils::CColor& colour);
    // The colour for a region given by its outer loop's points in loop order.
    bool GetRegionColor(const tavrel::geometry::CPoint2d* polygon, size_t count,
                        tavrel::utils::CColor& colour);
    HlrItem* FindFrontItemAt(const tavrel::geometry::CPoint2d& point);
    // What one search for the item in front needs of its own, so that searches may go side by side.
    struct FrontSearch
    {
        std::vector<int> candidates;
        std::vector<unsigned char> collected;
        // The items by depth and the loop asked about, kept between searches.
        std::vector<std::pair<double, int>> order;
        std::vector<tavrel::geometry::CPoint2d> loop;
    };
    bool GetRegionColor(const tavrel::geometry::CPoint2d* polygon, size_t count,
                        tavrel::utils::CColor& colour, FrontSearch& search) const;
    HlrItem* FindFrontItemAt(const tavrel::geometry::CPoint2d& point, FrontSearch& search) const;
    // Room for a search over the run's items, made on the calling thread.
    void PrepareFrontSearch(FrontSearch& search) const;
    // Each region's fill colour, where the item in front of it gives one.
    void ColourRegions(const std::vector<CFace*>& regions, std::vector<tavrel::utils::CColor>& colours,
                       std::vector<unsigned char>& coloured);
    bool SelectUnusedSourceEdge(CKorvantaModel* pModel);
    int CountFaces();
    // Shaded output without a whole run (the arrangement's own tests).
    void SetShaded(bool bShaded) { m_bShaded = bShaded; }

    // ---- captured primitives and text (hlrcapture.cpp); the proxy hands them on
    // GL modes: 1 lines, 2 line loop, 3 line strip, 9 polygon; the others are ignored.
    void Begin(int mode);
    // A point of model space, already carried by the view's current transformation.
    void Vertex(const tavrel::geometry::CPoint3d& point);
    void End();
    void DrawText(CKvFont* pFont, const tavrel::geometry::CPoint3d& position, const CString& text,
                  int alignment, int justification, const tavrel::utils::CColor* pColour, bool bFrame,
                  bool bDrawText, bool bScreenAligned, const tavrel::geometry::CPlane* pPlane,
                  bool bKeepReadable, IGLTextCache* pCache);
    void AddTextLine(const tavrel::geometry::CPoint3d& anchor, const tavrel::geometry::CVector3d& baseline,
                     const tavrel::geometry::CVector3d& up, double width, double height, CKvFont* pFont,
                     const CString& text, const tavrel::utils::CColor* pColour);
    // Takes the picture.
    void AddTextImage(const tavrel::geometry::CPoint3d& corner, CDib* pImage, double width, double height,
                      const tavrel::utils::CColor* pColour);
    const std::vector<CHlrTextLine*>& GetTextLines() const { return m_textLines; }
    const std::vector<CHlrTextImage*>& GetTextImages() const { return m_textImages; }
    const std::vector<CFace*>& GetCapturedFaces() const { return m_faces; }
    int GetPrimitiveMode() const { return m_primitiveMode; }
    bool IsObscured() const { return m_bObscured; }

private:
    // ---- progress (hlrrun.cpp)
    // The run's stages share its percentage: the next one goes from the percentage reached to the
    // one given, in about that many steps.
    void BeginProgressStage(double endPercent, size_t steps);
    // One step of a long loop; every so many steps the progress callback hears the percentage and
    // is asked for a cancel, which throws HideError.
    void StepProgress()
    {
        if (m_pProgress != nullptr && (++m_progressTicks & 0x3f) == 0)
            ReportProgress();
    }
    void ReportProgress();

    // ---- run helpers (hlrrun.cpp, hlroutput.cpp)
    // Releases what a run abandoned by a stage captured, without emitting it, and the hider's index.
    void AbandonRun();
    tavrel::geometry::CVector3d ComputeShadingLight() const;
    // The lines where items pass through each other, six doubles per segment.
    void CollectAllFaceIntersections(std::vector<double>& segments);
    bool IsProfileEdge(CEdge* pEdge) const;
    void ReleaseOctrees();

    // ---- arrangement helpers (hlrarrangement.cpp)
    void InsertCrossingVertices();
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
    // A new edge between two vertices that no arrangement edge joins yet, listed last.
    CHlrEdge* MakeHlrEdge(CVertex* pStart, CVertex* pEnd, CEdge* pSource, bool bProfile,
                          tavrel::utils::CColor colour, bool bHidden);

    // ---- capture helpers (hlrcapture.cpp)
    void HideOrTestCaptured(const tavrel::geometry::CPoint3d& from, const tavrel::geometry::CPoint3d& to);
    void CapturePolygon();
    void DrawTextBox(const tavrel::geometry::CVector3d& W, const tavrel::geometry::CVector3d& H);
    void DividePrintPoint(tavrel::geometry::CPoint3d& point) const;
    void AddTextLines(const tavrel::geometry::CTransformation& T, const tavrel::geometry::CVector3d& W,
                      const tavrel::geometry::CVector3d& H, CKvFont* pFont,
                      const tavrel::geometry::CPoint3d& position, const CString& text, int justification,
                      const tavrel::utils::CColor& colour);
    void AddTiltedText(const tavrel::geometry::CTransformation& T, const tavrel::geometry::CVector3d& W,
                       const tavrel::geometry::CVector3d& H, CKvFont* pFont, const CString& text,
                       int alignment, int justification, const tavrel::utils::CColor& colour,
                       IGLTextCache* pCache);

    // Moves the end that lies beyond the near plane onto it; false when nothing is left in front.
    bool CutAtNearPlane(tavrel::geometry::CPoint3d& p0, tavrel::geometry::CPoint3d& p1) const;
    void Project(tavrel::geometry::CPoint3d& p) const;
    // Fills the candidate list for a projected segment and keeps only those that can hide it.
    int FindHidingCandidates(const tavrel::geometry::CPoint3d& p0, const tavrel::geometry::CPoint3d& p1);
    // The same into the caller's list, with the caller's flags for the index's query (one byte an item
    // number, all 0): reads the items and the index only.
    int FindHidingCandidates(const tavrel::geometry::CPoint3d& p0, const tavrel::geometry::CPoint3d& p1,
                             std::vector<int>& candidates, unsigned char* collected) const;
    // The candidates of the box that can hide it: boxes overlapping in x, y and depth, planes not seen
    // edge-on. Answers how many of the first found are kept, in their order.
    int KeepHidingCandidates(const HlrItem& box, int* candidates, int found) const;
    // Hides the segments that wait, side by side, and routes their visible pieces in the order the
    // segments came, as if each had been hidden on its own.
    void HidePending();
    int ComputeOutcode(const tavrel::geometry::CPoint3d& p) const;
    bool ClipAtX(tavrel::geometry::CPoint3d& point, const tavrel::geometry::CPoint3d& from,
                 const tavrel::geometry::CPoint3d& to) const;
    bool ClipAtY(tavrel::geometry::CPoint3d& point, const tavrel::geometry::CPoint3d& from,
                 const tavrel::geometry::CPoint3d& to) const;
    bool ClipAtAxis(tavrel::geometry::CPoint3d& point, const tavrel::geometry::CPoint3d& from,
                    const tavrel::geometry::CPoint3d& to, bool bAtX) const;
    void ReleaseWorkingData();
    // The captured faces, text lines and pictures not yet flushed.
    void ReleaseCaptured();
    // Erases a captured face and the edges made for it.
    static void EraseCapturedFace(CFace* pFace);
    bool IsPerspectivePrint() const;
    // The colour of the face's side the viewer sees and how bright its sides are lit, as the view shows
    // the face where the walk has come: the view's material and transformation are the walk's.
    struct FaceShade
    {
        tavrel::utils::CColor sideColour;
        HlrShadeLevels levels;
    };
    FaceShade FaceShadeOf(CFace* pFace);
    // That colour lit by the run's light, the face turned by T.
    void ShadeFaceItem(HlrItem& item, CFace* pFace, const FaceShade& shade,
                       const tavrel::geometry::CTransformation& T) const;
    // Counts the prepared slot as an item.
    void KeepFaceItem(int* pCounter);
    // Whether a face gives no item (no outer loop, or behind a section plane or beyond the near plane),
    // one, or one per triangle left of it where a plane cuts it; asks the clip planes of the walk.
    enum class FaceItemShape
    {
        kNone,
        kWhole,
        kCut
    };
    FaceItemShape ShapeOfFaceItem(CFace* pFace, const tavrel::geometry::CTransformation& T) const;
    // A face the walk met, with what its item asks of the walk's state, and the faces waiting for
    // their items to be made side by side (hlrfaceitems.cpp).
    struct FaceItemJob;
    struct FaceItemBatch;
    struct FaceItemScratch;
    void WalkFaceItems(CComponent* pComponent, const tavrel::geometry::CTransformation& T,
                       FaceItemBatch& batch);
    // The face's item into the slot, from the job alone: false, the slot left initialised, for a face
    // without area.
    bool MakeFaceItem(HlrItem& item, const FaceItemJob& job, const tavrel::geometry::CTransformation& T,
                      FaceItemScratch& scratch, ModelBox& box) const;
    // The waiting faces' items, made in parts into the slots after the last item and then kept in the
    // walk's order.
    void MakeWaitingFaceItems(FaceItemBatch& batch);

    IHlrOutput* m_pOutput = nullptr;
    bool m_bNoHiding = false;
    bool m_bShaded = false;
    bool m_bFaceIntersections = false;
    bool m_bAllEdges = false;
    bool m_bRegions = false;
    bool m_bHideObscuredText = false;
    HlrHiderHeader m_header;
    std::vector<int> m_candidates;
    FrontSearch m_frontSearch;
    // What tracing learnt of each face it made, read again by the stages after it instead of walking
    // the face's loop once more: its outer loop's walk (at first in m_tracedWalk), the vertices of
    // whose points stay where they were, and the points' box. Entries follow the lists' order from
    // where tracing began to append to them.
    struct TracedFace
    {
        const CFace* pFace;
        size_t first;
        size_t count;
        tavrel::geometry::CBoundingBox2d box;
    };
    // The half edge each side of a traced walk starts: its arrangement edge, the lowest bit set where
    // the walk went along it backwards.
    std::vector<std::uintptr_t> m_tracedWalk;
    std::vector<TracedFace> m_tracedRegions;
    std::vector<TracedFace> m_tracedOutlines;
    size_t m_tracedRegionsFrom = 0;
    size_t m_tracedOutlinesFrom = 0;
    bool m_bTracedKept = false;
    // The entry for the face at the index of the list, when tracing made it there and the regions
    // being built are the ones it traced.
    const TracedFace* FindTraced(const std::vector<TracedFace>& traced, size_t from,
                                 const std::vector<CFace*>& list, size_t index) const;
    // Tracing, each region made as it is found or, where bMakeRegions is false, listed as null and
    // left to be made from its entry when it is needed: a large page's regions and their edge uses
    // would otherwise all be held at once.
    bool TraceParts(std::vector<CHlrEdge*>& edges, std::vector<CFace*>& regions,
                    std::vector<CFace*>& outlines, bool bMakeRegions);
    // The points of an entry's walk on the page, as tracing met them.
    void TracedPolygon(const TracedFace& traced, std::vector<tavrel::geometry::CPoint2d>& points) const;
    // The sides an entry's walk marked on its edges, cleared for a region that is never made.
    void ForgetTracedSides(const TracedFace& traced);
    // The region of an entry of m_tracedRegions, made from its walk and kept in the entry.
    CFace* MakeTracedRegion(TracedFace& traced);
    std::vector<tavrel::geometry::CPoint3d> m_points;
    std::vector<double> m_pointParameters;
    CHlrClipScratch m_clipScratch;
    // Hiding a segment reads only the items and their index, which stay as they are while the model's
    // edges are hidden, so the segments of a run of edges wait here and are hidden side by side; their
    // pieces are routed in order once the run ends, before anything else is drawn or any state the
    // routing reads (the view's layers, the clip planes) changes.
    struct PendingSegment
    {
        CEdge* pEdge;
        tavrel::geometry::CPoint3d p0;
        tavrel::geometry::CPoint3d p1;
        int kind;
        unsigned part;
        size_t first;
        size_t count;
    };
    // What one part of the hiding works in and the pieces it found, point pairs.
    struct HidePart
    {
        std::vector<int> candidates;
        std::vector<unsigned char> collected;
        CHlrClipScratch clip;
        std::vector<tavrel::geometry::CPoint3d> clipped;
        std::vector<tavrel::geometry::CPoint3d> pieces;
    };
    // Enough segments that the parts' hand-over costs little beside them, few enough that what waits
    // stays small.
    static constexpr size_t kHideBatch = 1 << 15;
    static constexpr size_t kFirstHidingRoom = 16384;
    bool m_bBatching = false;
    // Set by a whole run, whose items and index serve nothing once its regions' colours are known:
    // they go before the regions are filled and the lines drawn, which then take their room.
    bool m_bItemsEndWithRegions = false;
    void ReleaseItems()
    {
        m_index.Release();
        m_items.Release();
    }
    std::vector<PendingSegment> m_pending;
    std::vector<HidePart> m_hideParts;
    // A full batch hidden on other threads while the walk gathers the next one, in the parts' room
    // (a batch hidden here waits for it first); its pieces are routed before any later segment's.
    std::vector<PendingSegment> m_aside;
    platform::PartsAside m_hidingAside;
    // Lets go of what the waiting segments and the parts held.
    void ReleasePending();
    // How many parts hide `count` waiting segments, their room made in hideParts.
    unsigned PrepareHideParts(size_t count, std::vector<HidePart>& hideParts);
    // Hides pending[begin, end), the part's pieces kept in its room (reads only the items and index).
    void ClipPendingPart(std::vector<PendingSegment>& pending, HidePart& work, unsigned part, size_t begin,
                         size_t end) const;
    // Routes the pieces of hidden segments in their order and empties the list.
    void AddPendingPieces(std::vector<PendingSegment>& pending, const std::vector<HidePart>& hideParts);
    void HidePendingAside();
    // Waits for the batch hidden aside and routes its pieces.
    void FinishHidingAside();
    // Waits for the batch hidden aside and drops it (a run given up or taken down).
    void StopHidingAside();
    // Polygon clipping of face items: points in, points out.
    std::vector<tavrel::geometry::CPoint3d> m_inputVertices;
    std::vector<tavrel::geometry::CPoint3d> m_outputVertices;
    double m_perspectiveDistance = 0.0;
    double m_nearZ = 0.0;
    CHlrClipPlane* m_pClipPlanes = nullptr;
    CComponent* m_pRoot = nullptr;
    ISketchView* m_pView = nullptr;
    tavrel::geometry::CTransformation m_viewTransform;
    // Each face item's box in the model's coordinates, by item index; an item without one
    // (tessellated pieces) has the empty box. Faces whose boxes there stay apart cannot cross, which
    // the face-crossing search asks before it looks for partners on the page.
    std::vector<ModelBox> m_itemModelBoxes;
    tavrel::geometry::CTransformation m_modelFromView;
    bool m_bViewGiven = false;
    std::unique_ptr<CEdge> m_pFrameMarker;
    std::unique_ptr<CEdge> m_pCaptureMarker;
    std::unique_ptr<CEdge> m_pSectionMarker;
    std::vector<CHlrEdge*> m_hlrEdges;
    std::vector<CHlrLine*> m_lines;
    bool m_bClippedAtPage = false;
    bool m_bHideSectionLines = false;

    // Capture of primitives and texts drawn on the proxy.
    bool m_bTestOnly = false;
    bool m_bObscured = false;
    int m_primitiveMode = -1;
    bool m_bFirstVertex = false;
    tavrel::geometry::CPoint3d m_firstVertex;
    tavrel::geometry::CPoint3d m_lastVertex;
    std::vector<tavrel::geometry::CPoint3d> m_polygon;
    // Captured polygons, owned until the flush.
    std::vector<CFace*> m_faces;
    std::vector<CHlrTextLine*> m_textLines;
    std::vector<CHlrTextImage*> m_textImages;
    CHlrSketchView m_proxy;

    tavrel::geometry::CBoundingBox2d m_pageExtents;
    tavrel::geometry::CPoint3d m_lastPoint;
    tavrel::geometry::CVector3d m_shadingLight;
    CHlrItemPool m_items;
    CHlrItemIndex m_index;
    // Arrangement vertices, made on first use.
    std::unique_ptr<CHlrVertexIndex> m_pVertices;
    std::uint32_t m_hlrEdgesMade = 0;

    tavrel::utils::IProgressCallback* m_pProgress = nullptr;
    std::uint64_t m_progressTicks = 0;
    std::uint64_t m_stageFirstTick = 0;
    double m_stageSteps = 1.0;
    double m_stageStart = 0.0;
    double m_stageEnd = 0.0;
};

// The records of the run's clip-plane list whose flag is set (hlroutput.cpp).
int CountActiveClipPlanes(const CHlr& run);
