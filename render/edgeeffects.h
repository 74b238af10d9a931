// Edge effects of a display style: for every model edge of an edge group, whether it is drawn, in
// which colour, stipple and width, and which segments make it up (the edge itself, lengthened past
// its corners, thickened near the eye, jittered as if drawn by hand, with emphasised ends). The
// segments are sorted into one vertex list per style so the fancy edge-group shader draws each style
// in one call. Geometry stays in the edge group's coordinates; only the decisions use eye, window
// and world coordinates.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "engine/korvanta/ModelLists.h"
#include "engine/math/qxMatrix44.h"
#include "engine/math/qxVec.h"
#include "geometry/point3d.h"
#include "geometry/unitvector3d.h"
#include "geometry/vector3d.h"

class CEdge;
class CKorvantaModel;
class CRenderingOptions;
class CVertex;

namespace Qon::Sg
{
class qxCommonTraversal;
}

namespace korvanta::graphics
{

// The bucket key; buckets draw in this order (colour index first, ascending).
struct EdgeStyle
{
    int color_index = -1;
    int stipple_index = -1;
    int width = 1;

    bool operator<(const EdgeStyle& other) const
    {
        return std::tie(color_index, stipple_index, width) <
               std::tie(other.color_index, other.stipple_index, other.width);
    }
    bool operator==(const EdgeStyle& other) const = default;
};

// Each pair of consecutive points is one segment.
using EdgeBuckets = std::map<EdgeStyle, std::vector<Qon::Math::qxVec3f>>;

// The viewing state of a traversal at one edge group, in the engine's row-vector convention.
class ViewTransforms
{
public:
    ViewTransforms() = default;

    bool Initialize(const Qon::Sg::qxCommonTraversal* traversal);

    tavrel::geometry::CPoint3d GetEyePosition() const;
    tavrel::geometry::CUnitVector3d GetParallelViewDirection() const;
    bool IsPerspective() const;
    tavrel::geometry::CPoint3d ModelPointToEye(const tavrel::geometry::CPoint3d& point) const;
    tavrel::geometry::CPoint3d EyePointToModel(const tavrel::geometry::CPoint3d& point) const;
    tavrel::geometry::CPoint3d ModelPointToClip(const tavrel::geometry::CPoint3d& point) const;
    tavrel::geometry::CPoint3d ModelPointToWindow(const tavrel::geometry::CPoint3d& point) const;
    tavrel::geometry::CUnitVector3d ModelVectorToEye(const tavrel::geometry::CVector3d& vector) const;
    tavrel::geometry::CUnitVector3d EyeVectorToModel(const tavrel::geometry::CVector3d& vector) const;
    tavrel::geometry::CUnitVector3d LocalVectorToWorld(const tavrel::geometry::CVector3d& vector) const;
    double PixelsToModelSize(double pixels, const tavrel::geometry::CPoint3d& point) const;
    double GetNormalizedDepth(double eye_distance) const;

    // Exactly the same view: the effects decide every edge alike under both.
    bool operator==(const ViewTransforms& other) const = default;

    Qon::Math::qxMatrix44f model_view_;
    Qon::Math::qxMatrix44f inverse_model_view_;
    Qon::Math::qxMatrix44f projection_;
    Qon::Math::qxMatrix44f composite_;
    Qon::Math::qxMatrix44f local_to_world_;
    int viewport_width_ = 0;
    int viewport_height_ = 0;
    float pixel_scale_ = 1.0f;
    Qon::Math::qxVec4f pixel_to_model_scale_;
};

// What the effects read of an edge that only an edit of the model changes: its end positions and
// the faces around it (their normals, and whether each face's loop runs against the edge). Kept
// side by side for a whole group, a frame reads them in one sweep instead of walking from every
// edge through its uses and loops to its faces.
struct EdgeShape
{
    tavrel::geometry::CPoint3d start;
    tavrel::geometry::CPoint3d end;
    tavrel::geometry::CVector3d normals[2];
    bool reversed[2] = {false, false};
    // Faces around the edge; with more than two the profile test walks the model's uses instead.
    int face_count = 0;
    // False for an edge without both end vertices, which the effects skip.
    bool complete = false;

    static EdgeShape Of(const CEdge* edge);
};

struct EdgeLinePlan;

// The shapes of the edges of every edge group drawn with effects, kept from frame to frame for as
// long as the group's edge list lives. An edit of a component makes its edge groups anew, each with
// a new list, so a kept list always describes its edges as they are; the shapes of a list that only
// this cache still holds are dropped by the next sweep.
class EdgeShapeCache
{
public:
    EdgeShapeCache() = default;
    EdgeShapeCache(const EdgeShapeCache&) = delete;
    EdgeShapeCache& operator=(const EdgeShapeCache&) = delete;

    // The shapes of the list's edges in list order, made on first use.
    const std::vector<EdgeShape>& Get(Qon::korvanta::EdgeList* list);
    // A frame's view of Get: null in the frame that first draws a list, which reads the model itself,
    // as a picture drawn once never reads the shapes again (also when that frame asks more than once);
    // from a later frame on, Get's shapes. `frame` is the scene's frame number.
    const std::vector<EdgeShape>* GetForFrame(Qon::korvanta::EdgeList* list, int frame);
    // What the frames of the list keep besides its shapes (see EdgeGroupShaderFancy); it goes with them.
    std::shared_ptr<EdgeLinePlan>& PlanOf(Qon::korvanta::EdgeList* list) { return entries_[list].plan; }
    void DropUnused();
    size_t size() const { return entries_.size(); }

private:
    struct Entry
    {
        Qon::qxSmartPointer<Qon::korvanta::EdgeList> list;
        std::vector<EdgeShape> shapes;
        // Whether shapes holds the list's shapes, not only that a frame has drawn the list.
        bool made = false;
        // The frame that first drew the list.
        int first_frame = 0;
        std::shared_ptr<EdgeLinePlan> plan;
    };
    std::unordered_map<const Qon::korvanta::EdgeList*, Entry> entries_;
};

// The working record of one edge.
struct StyledEdge
{
    const CEdge* edge = nullptr;
    int color_index = -1;
    int stipple_index = -1;
    int width = 1;
    tavrel::geometry::CPoint3d start;
    tavrel::geometry::CPoint3d end;
    tavrel::geometry::CPoint3d mid;
    tavrel::geometry::CUnitVector3d direction;
    double length = 0.0;

    EdgeStyle Style() const { return EdgeStyle{color_index, stipple_index, width}; }
};

// How an edge is drawn when the profile test is the only decision that depends on the eye: in one
// style as a profile and another otherwise (either may be none), each the edge's own segment.
struct EdgeLineChoice
{
    bool draws_profile = false;
    EdgeStyle profile;
    bool draws_plain = false;
    EdgeStyle plain;
    // False when both outcomes are alike and the test is not made.
    bool tested = false;

    bool operator==(const EdgeLineChoice& other) const = default;
};

// The option values the effects read; the same key, the same decisions for the same edges and eye.
using EdgeOptionsKey = std::array<int, 14>;

class EdgeEffects
{
public:
    EdgeEffects() = default;
    EdgeEffects(const EdgeEffects&) = delete;
    EdgeEffects& operator=(const EdgeEffects&) = delete;

    // Must succeed before edges are added: the frame information and the viewing state are read.
    bool Initialize(const Qon::Sg::qxCommonTraversal* traversal);
    void AddEdge(const CEdge* edge, EdgeBuckets* buckets);
    // The same with the edge's shape as the group's cache keeps it (its positions and faces are
    // read from there rather than from the model); null reads the model.
    void AddEdge(const CEdge* edge, const EdgeShape* shape, EdgeBuckets* buckets);

    // Whether the options leave only the profile test to the eye: no extensions, depth cue, jitter,
    // end strokes or axis colours, which place or widen each segment by what the view shows.
    bool OnlyProfilesDependOnTheEye() const;
    // Under OnlyProfilesDependOnTheEye, what AddEdge makes of the edge with and without the profile.
    EdgeLineChoice ChooseLines(const CEdge* edge) const;
    EdgeOptionsKey OptionsKey() const;

    int GetColorIndex(const CEdge* edge) const;
    int GetAxisColorIndex(const CEdge* edge) const;
    bool IsSilhouette(const CEdge* edge) const;
    bool IsSilhouette(const CEdge* edge, const EdgeShape* shape) const;
    const ViewTransforms& view() const { return view_; }

    // Buckets made from here on reserve room for this many edges' segments, so that a frame's
    // buckets grow without copying.
    void ExpectEdges(size_t count) { expected_edges_ = count; }
    void AddSegment(const EdgeStyle& style, const tavrel::geometry::CPoint3d& a,
                    const tavrel::geometry::CPoint3d& b, EdgeBuckets* buckets) const;
    void AddJitteredSegment(const EdgeStyle& style, const tavrel::geometry::CPoint3d& a,
                            const tavrel::geometry::CPoint3d& b, EdgeBuckets* buckets) const;

private:
    void InitStyledEdge(const CEdge* edge, const EdgeShape* shape, StyledEdge& record) const;
    bool ApplySilhouette(StyledEdge& record, const EdgeShape* shape) const;
    bool ApplyExtensions(StyledEdge& record) const;
    bool GetExtension(const CVertex* vertex, const StyledEdge& record,
                      tavrel::geometry::CVector3d& out) const;
    tavrel::geometry::CVector3d GetPixelVector(double pixels, const tavrel::geometry::CPoint3d& point,
                                               const tavrel::geometry::CUnitVector3d& direction) const;
    void ApplyDepthCue(StyledEdge& record) const;
    void AddStyledEdge(const CEdge* edge, const EdgeShape* shape, EdgeBuckets* buckets) const;
    void AddSoftEdge(const CEdge* edge, const EdgeShape* shape, EdgeBuckets* buckets) const;
    void AddHiddenEdge(const CEdge* edge, const EdgeShape* shape, EdgeBuckets* buckets) const;
    void ApplyEndpoints(StyledEdge& record, EdgeBuckets* buckets) const;
    void AddEndpoint(bool at_end, const StyledEdge& record, EdgeBuckets* buckets) const;
    void AddMaybeJittered(const EdgeStyle& style, const tavrel::geometry::CPoint3d& a,
                          const tavrel::geometry::CPoint3d& b, EdgeBuckets* buckets) const;

    CKorvantaModel* korvanta_model_ = nullptr;
    CRenderingOptions* render_options_ = nullptr;
    ViewTransforms view_;
    // What the profile test needs of the view, the same for every edge of the group: the eye under
    // a perspective, else the viewing direction.
    bool perspective_ = false;
    tavrel::geometry::CPoint3d eye_;
    tavrel::geometry::CVector3d view_direction_;
    size_t expected_edges_ = 0;
    // The bucket last added to: runs of edges share a style. Buckets only grow while effects fill
    // them, and map entries stay where they are, so the pointer stays good.
    mutable const EdgeBuckets* last_buckets_ = nullptr;
    mutable EdgeStyle last_style_;
    mutable std::vector<Qon::Math::qxVec3f>* last_points_ = nullptr;
};

} // namespace korvanta::graphics
