/*
 * Turns model edges into styled line segments and appends their end points, two per segment, to
 * buckets keyed by colour, stipple and width. An initialisation must succeed first: it reads the
 * matrices, viewport and options of the current traversal, and the later calls work from that
 * state. Each edge is then sorted as hidden, soft or ordinary, tested as a profile where that
 * matters, and, if it is drawn as an ordinary line, passed through extension, depth cue, jitter
 * and end strokes. A separate cache keeps end points and face normals per edge list, so that
 * repeated frames can answer the profile test without walking the model.
 */
#include "render/edgeeffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "engine/attrs/qxModelViewMatrixAttr.h"
#include "engine/attrs/qxViewportAttr.h"
#include "engine/core/qxResult.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "foundation/cexception.h"
#include "geometry/lineutils.h"
#include "geometry/plane.h"
#include "geometry/tolerance.h"
#include "model/components/sketchcs.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/curve.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"

namespace korvanta::graphics
{

using tavrel::geometry::CPoint3d;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{
// cos 45°: an edge within 45 degrees of the sight line is not extended, and an edge meeting another
// at less than 45 degrees does not count as a corner.
constexpr double kCos45 = 0.7071067811;
constexpr int kColorForegroundIndex = 2;
constexpr int kColorHighlightIndex = 7;
// The first of three consecutive indices: GetAxisColorIndex adds the axis number, so axis 0 gives
// 8, axis 1 gives 9 and axis 2 gives 10.
constexpr int kColorRedAxisIndex = 8;
constexpr int kStippleDashedIndex = 0;
constexpr int kStippleDottedIndex = 1;

// Narrows to float, so whatever passes through the matrix helpers below comes back with float
// precision even though the model holds doubles.
Qon::Math::qxVec3f EffectsVec(const CPoint3d& p)
{
    return Qon::Math::qxVec3f((float)p.X(), (float)p.Y(), (float)p.Z());
}

CPoint3d EffectsPoint(const Qon::Math::qxVec3f& v)
{
    return CPoint3d(v.x, v.y, v.z);
}

CUnitVector3d UnitOf(const Qon::Math::qxVec3f& v)
{
    CUnitVector3d unit;
    unit.Set(v.x, v.y, v.z);
    return unit;
}

CVector3d Scaled(const CUnitVector3d& u, double s)
{
    return CVector3d(u.X() * s, u.Y() * s, u.Z() * s);
}

CPoint3d Midpoint(const CPoint3d& a, const CPoint3d& b)
{
    return CPoint3d((a.X() + b.X()) / 2, (a.Y() + b.Y()) / 2, (a.Z() + b.Z()) / 2);
}

// Depth-cue widths: the first bound the normalised depth is below gives the width, past the last
// one the width is 1.
struct DepthCueStep
{
    float bound;
    int width;
};
// The steps array is sized for the longest row; count tells how many entries a row really uses,
// and the rest must not be read.
struct DepthCueRow
{
    int count;
    DepthCueStep steps[9];
};
// Row i serves a maximum width of i + 3. Within a row the bounds must rise, because the search
// stops at the first bound above the depth. With a maximum of 4, a depth of 0.2 fails 0.15, passes
// 0.35 and gives width 3.
const DepthCueRow kDepthCueRows[] = {
    // 2 or 3
    {2, {{0.25f, 3}, {0.5f, 2}}},
    // 4
    {3, {{0.15f, 4}, {0.35f, 3}, {0.5f, 2}}},
    // 5
    {4, {{0.15f, 5}, {0.25f, 4}, {0.35f, 3}, {0.5f, 2}}},
    // 6
    {5, {{0.1f, 6}, {0.2f, 5}, {0.3f, 4}, {0.4f, 3}, {0.5f, 2}}},
    // 7
    {6, {{0.1f, 7}, {0.17f, 6}, {0.25f, 5}, {0.32f, 4}, {0.4f, 3}, {0.5f, 2}}},
    // 8
    {7, {{0.1f, 8}, {0.2f, 7}, {0.25f, 6}, {0.3f, 5}, {0.35f, 4}, {0.4f, 3}, {0.5f, 2}}},
    // 9
    {8, {{0.1f, 9}, {0.15f, 8}, {0.2f, 7}, {0.25f, 6}, {0.3f, 5}, {0.35f, 4}, {0.4f, 3}, {0.5f, 2}}},
    // 10 or more
    {9,
     {{0.05f, 10}, {0.1f, 9}, {0.15f, 8}, {0.2f, 7}, {0.25f, 6}, {0.3f, 5}, {0.4f, 4}, {0.5f, 3}, {0.6f, 2}}},
};

// The profile test along a view direction: true unless the edge's faces turn both sides to it; a
// face seen edge-on counts for neither side, so the outline of a box seen square-on is a profile
// whatever the rounding of its side normals. Fewer than two faces never see both sides, so one walk
// of the ring of uses decides. The direction need not be of unit length: the edge-on bound scales
// with it.
bool IsProfileAlong(const CEdge* edge, const CVector3d& d)
{
    // Both sides of the edge-on comparison are squared, which avoids a square root and lets the
    // direction keep its own length.
    const double edge_on = tavrel::geometry::g_lengthToleranceSquared * d.LengthSquared();
    int sides = 0;
    CEnumEdgeUseEdge walker(edge);
    CEdgeUse* use = nullptr;
    while (walker.Next(use))
    {
        const CFace* face = use->GetFace();
        if (!face)
            continue;
        const tavrel::geometry::CPlane& plane = face->GetPlane();
        const double dot = d.X() * plane.A() + d.Y() * plane.B() + d.Z() * plane.C();
        if (dot * dot <= edge_on)
            continue;
        // Bit 1 stands for a face whose side, corrected by the use's reversed flag, is turned
        // towards the viewer, bit 2 for one turned away. A normal with dot -0.5 on a use that is
        // not reversed sets bit 1; the same normal on a reversed use sets bit 2. Both bits
        // together make 3 and end the walk.
        sides |= ((dot < 0.0) != use->IsReversed()) ? 1 : 2;
        if (sides == 3)
            return false;
    }
    return true;
}

// The same test on a kept shape; the arithmetic is the model walk's, so both answer alike.
bool IsProfileAlong(const EdgeShape& shape, const CVector3d& d)
{
    const double edge_on = tavrel::geometry::g_lengthToleranceSquared * d.LengthSquared();
    int sides = 0;
    // Callers must not pass a shape with more than two faces: face_count goes on counting past the
    // two normals that are stored, and this loop would read beyond them. IsSilhouette screens such
    // shapes out.
    for (int i = 0; i < shape.face_count; ++i)
    {
        const CVector3d& n = shape.normals[i];
        const double dot = d.X() * n.X() + d.Y() * n.Y() + d.Z() * n.Z();
        if (dot * dot <= edge_on)
            continue;
        sides |= ((dot < 0.0) != shape.reversed[i]) ? 1 : 2;
        if (sides == 3)
            return false;
    }
    return true;
}

// CEdge::GetMidPoint of the kept end points.
CPoint3d HalfwayOf(const CPoint3d& a, const CPoint3d& b)
{
    return CPoint3d(0.5 * a.X() + 0.5 * b.X(), 0.5 * a.Y() + 0.5 * b.Y(), 0.5 * a.Z() + 0.5 * b.Z());
}

int DepthCueWidth(int max_width, float depth)
{
    // A maximum of 2 shares the row for 3, and anything above 10 uses the last row, so the index
    // stays within 0 to 7.
    int row = std::clamp(max_width, 3, 10) - 3;
    const DepthCueRow& steps = kDepthCueRows[row];
    for (int i = 0; i < steps.count; ++i)
        if (depth < steps.steps[i].bound)
            return steps.steps[i].width;
    return 1;
}
} // namespace

// ---- EdgeShape and EdgeShapeCache

EdgeShape EdgeShape::Of(const CEdge* edge)
{
    EdgeShape shape;
    // An edge without both vertices yields a shape not marked complete; AddEdge then ignores the
    // shape and goes back to the edge itself.
    if (!edge || !edge->GetStart() || !edge->GetEnd())
        return shape;
    shape.complete = true;
    shape.start = edge->GetStart()->GetPosition();
    shape.end = edge->GetEnd()->GetPosition();
    CEnumEdgeUseEdge walker(edge);
    CEdgeUse* use = nullptr;
    while (walker.Next(use))
    {
        const CFace* face = use->GetFace();
        if (!face)
            continue;
        // Normals are kept for the first two faces, yet the count below runs on, so that a reader
        // can tell an edge with three or more faces and walk the model for it.
        if (shape.face_count < 2)
        {
            const tavrel::geometry::CPlane& plane = face->GetPlane();
            shape.normals[shape.face_count] = CVector3d(plane.A(), plane.B(), plane.C());
            shape.reversed[shape.face_count] = use->IsReversed();
        }
        ++shape.face_count;
    }
    return shape;
}

// Shapes stand in the same order as the edges of the list, one for each index, including edges
// that gave an incomplete shape. The returned reference holds until the shapes are read again or
// DropUnused removes the entry.
const std::vector<EdgeShape>& EdgeShapeCache::Get(Qon::korvanta::EdgeList* list)
{
    Entry& entry = entries_[list];
    const int count = list ? list->getCount() : 0;
    // A list that grew or shrank since its shapes were made is read again.
    if (!entry.made || entry.shapes.size() != (size_t)count)
    {
        entry.list = list;
        entry.made = true;
        entry.shapes.clear();
        entry.shapes.reserve((size_t)count);
        for (int i = 0; i < count; ++i)
            entry.shapes.push_back(EdgeShape::Of(list->get(i)));
    }
    return entry.shapes;
}

// Returns null while the shapes are not worth making. A list first asked for in frame 7 gets null
// for the rest of frame 7, and its shapes are made at the first request in another frame, unless
// Get has already made them. Callers must be ready to work from the edges on null.
const std::vector<EdgeShape>* EdgeShapeCache::GetForFrame(Qon::korvanta::EdgeList* list, int frame)
{
    Entry& entry = entries_[list];
    if (!entry.list)
    {
        // Held from now on, as the shapes would be: the sweep drops the list with its group.
        entry.list = list;
        entry.first_frame = frame;
        return nullptr;
    }
    // A window's first frame asks twice (for a plan, then for its lines): making the shapes then
    // would cost the first picture their fresh memory for nothing.
    if (!entry.made && frame == entry.first_frame)
        return nullptr;
    return &Get(list);
}

void EdgeShapeCache::DropUnused()
{
    for (auto it = entries_.begin(); it != entries_.end();)
    {
        // A count of one means that the cache's own reference is the last one left, so no group
        // uses the list any more and erasing the entry releases it.
        if (!it->second.list || it->second.list->getRefCount() <= 1)
            it = entries_.erase(it);
        else
            ++it;
    }
}

// ---- ViewTransforms

bool ViewTransforms::Initialize(const Qon::Sg::qxCommonTraversal* traversal)
{
    // Fills the object step by step, so after a false return some members may already be new and
    // others not; the result must not be used then.
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal ? traversal->getAttrStackManager() : nullptr;
    if (!stack_mgr)
    {
        KV_ASSERT(stack_mgr != NULL);
        return false;
    }
    auto* mv_attr = static_cast<Qon::Attrs::qxModelViewMatrixAttr*>(
        stack_mgr->getTopOrDefault(Qon::Attrs::qxModelViewMatrixAttr::getClassTypeSafe()));
    auto* projection_attr = static_cast<Qon::Attrs::qxProjectionMatrixAttr*>(
        stack_mgr->getTopOrDefault(Qon::Attrs::qxProjectionMatrixAttr::getClassTypeSafe()));
    if (!mv_attr || !projection_attr)
        return false;
    model_view_ = mv_attr->_m;
    // A singular model-view matrix has no inverse, and both the eye position and the view
    // direction are read from that inverse, so the set-up fails here.
    if (inverse_model_view_.invert(model_view_) != Qon::kSuccess)
        return false;
    projection_ = projection_attr->_m;
    // The traversal's caches are refreshed in place, as every other reader of them does.
    auto* caches = const_cast<Qon::Sg::qxCommonTraversal*>(traversal);
    // The composite is recomputed only when it was made from other attribute objects than the
    // current ones; its two source pointers act as the cache key.
    if (caches->_compositeMat._modelView != mv_attr || caches->_compositeMat._projection != projection_attr)
        caches->_compositeMat.computeCompositeMatrix(mv_attr, projection_attr);
    composite_ = caches->_compositeMat._matrix;
    // The model-view matrix followed by the inverse view cancels the view part and leaves the step
    // from local to world coordinates.
    local_to_world_.multiply(model_view_, traversal->getViewMatrixInverse());
    auto* viewport_attr = static_cast<Qon::Attrs::qxViewportAttr*>(
        stack_mgr->getTopOrDefault(Qon::Attrs::qxViewportAttr::getClassTypeSafe()));
    if (!viewport_attr)
    {
        KV_ASSERT(viewport_attr != NULL);
        return false;
    }
    viewport_width_ = viewport_attr->_w;
    viewport_height_ = viewport_attr->_h;
    pixel_scale_ = 1.0f;
    // Frame information is optional here and the scale stays 1 without it, whereas
    // EdgeEffects::Initialize refuses to go on without it.
    if (Qon::korvanta::FrameInfo* frame_info = Qon::korvanta::FrameInfo::GetFrameInfo(traversal))
        pixel_scale_ = frame_info->pixel_size_scale_;
    Qon::Sg::qxPixelToModelScale& scale = caches->_pixelToModelScale;
    if (scale._modelView != mv_attr || scale._projection != projection_attr ||
        scale._viewport != viewport_attr)
        scale.computePixelToModelScale(mv_attr, projection_attr, viewport_attr);
    pixel_to_model_scale_ = scale._scale;
    return true;
}

// The eye is the origin of eye space, so its model position is simply the translation row of the
// inverse matrix, divided by w when w differs from 1.
CPoint3d ViewTransforms::GetEyePosition() const
{
    double x = inverse_model_view_[12], y = inverse_model_view_[13], z = inverse_model_view_[14];
    double w = inverse_model_view_[15];
    if (std::fabs(w - 1.0) > tavrel::geometry::g_lengthTolerance)
    {
        // Keeps the division below away from zero and from negative values.
        if (w < 0.001)
        {
            KV_ASSERT(false);
            w = 0.001;
        }
        x /= w;
        y /= w;
        z /= w;
    }
    return CPoint3d(x, y, z);
}

// The view looks along negative Z in eye space, so the direction in model space is the negated
// third row of the inverse. It describes the sight lines of a parallel view; in a perspective they
// differ from point to point, and IsSilhouette works them out from the eye.
CUnitVector3d ViewTransforms::GetParallelViewDirection() const
{
    CUnitVector3d direction;
    direction.Set(-inverse_model_view_[8], -inverse_model_view_[9], -inverse_model_view_[10]);
    return direction;
}

// The last matrix element is 0 for a perspective and 1 for a parallel projection; the small band
// absorbs rounding.
bool ViewTransforms::IsPerspective() const
{
    return projection_[15] >= -1e-6f && projection_[15] <= 1e-6f;
}

CPoint3d ViewTransforms::ModelPointToEye(const CPoint3d& point) const
{
    Qon::Math::qxVec3f out;
    out.transformPoint(EffectsVec(point), model_view_);
    return EffectsPoint(out);
}

CPoint3d ViewTransforms::EyePointToModel(const CPoint3d& point) const
{
    Qon::Math::qxVec3f out;
    out.transformPoint(EffectsVec(point), inverse_model_view_);
    return EffectsPoint(out);
}

CPoint3d ViewTransforms::ModelPointToClip(const CPoint3d& point) const
{
    Qon::Math::qxVec3f out;
    out.transformPoint(EffectsVec(point), composite_);
    return EffectsPoint(out);
}

CPoint3d ViewTransforms::ModelPointToWindow(const CPoint3d& point) const
{
    // Under a perspective the clip point is divided by its w: without it window distances grow with
    // the distance from the eye and jitter would misjudge every segment's length on screen.
    Qon::Math::qxVec4f q;
    q.transformPoint(Qon::Math::qxVec4f(EffectsVec(point), 1.0f), composite_);
    // A point in the plane of the eye has a w of about zero and is left undivided, which avoids a
    // division by zero.
    if (std::fabs(q.w) > 1e-20f)
    {
        q.x /= q.w;
        q.y /= q.w;
        q.z /= q.w;
    }
    const double half_w = viewport_width_ / 2.0, half_h = viewport_height_ / 2.0;
    // Maps -1 to 1 onto the viewport's width and height, and depth onto 0 to 1. In a window 800
    // wide, x = 0.5 lands at 400 * 0.5 + 400 = 600. The viewport's own origin is not added, which
    // does not matter for distances between two results.
    return CPoint3d(half_w * q.x + half_w, half_h * q.y + half_h, 0.5 * q.z + 0.5);
}

// The result is a unit vector: the direction survives, but the length of the input and any scale
// in the matrix are lost. The two functions below behave alike.
CUnitVector3d ViewTransforms::ModelVectorToEye(const CVector3d& vector) const
{
    Qon::Math::qxVec3f out;
    out.transformVector(Qon::Math::qxVec3f((float)vector.X(), (float)vector.Y(), (float)vector.Z()),
                        model_view_);
    return UnitOf(out);
}

CUnitVector3d ViewTransforms::EyeVectorToModel(const CVector3d& vector) const
{
    Qon::Math::qxVec3f out;
    out.transformVector(Qon::Math::qxVec3f((float)vector.X(), (float)vector.Y(), (float)vector.Z()),
                        inverse_model_view_);
    return UnitOf(out);
}

CUnitVector3d ViewTransforms::LocalVectorToWorld(const CVector3d& vector) const
{
    Qon::Math::qxVec3f out;
    out.transformVector(Qon::Math::qxVec3f((float)vector.X(), (float)vector.Y(), (float)vector.Z()),
                        local_to_world_);
    return UnitOf(out);
}

// The answer belongs to the given point, since under a perspective a pixel covers more of the
// model farther from the eye. Lengths at two ends of an edge therefore need two calls.
double ViewTransforms::PixelsToModelSize(double pixels, const CPoint3d& point) const
{
    return pixel_to_model_scale_.computeModelSpaceDiameter(EffectsVec(point), (float)pixels * pixel_scale_);
}

// Gives 0 at the near plane and 1 at the far plane, linear in the distance for both kinds of
// projection, unlike a perspective's window depth. For an OpenGL-style matrix both formulas reduce
// to (d - near) / (far - near). With near 1 and far 11, p10 is -1.2 and p14 is -2.2; a distance of
// 6 gives a = -0.1 and -0.1 + 0.6 = 0.5.
double ViewTransforms::GetNormalizedDepth(double eye_distance) const
{
    const float d = (float)eye_distance;
    const float p10 = projection_[10], p14 = projection_[14];
    if (IsPerspective())
    {
        const float a = 0.5f * p10 + 0.5f;
        return a + (1.0f - p10) * 0.5f * (a * 2.0f * d) / p14;
    }
    return (0.5f * p14 + 0.5f) + d * -0.5f * p10;
}

// ---- EdgeEffects

bool EdgeEffects::Initialize(const Qon::Sg::qxCommonTraversal* traversal)
{
    if (!traversal)
    {
        KV_ASSERT(traversal != NULL);
        return false;
    }
    Qon::korvanta::FrameInfo* frame_info = Qon::korvanta::FrameInfo::GetFrameInfo(traversal);
    if (!frame_info)
    {
        KV_ASSERT(frame_info != NULL);
        return false;
    }
    korvanta_model_ = frame_info->model_;
    render_options_ = frame_info->rendering_options_;
    if (!korvanta_model_)
    {
        KV_ASSERT(korvanta_model_ != NULL);
        return false;
    }
    if (!render_options_)
    {
        KV_ASSERT(render_options_ != NULL);
        return false;
    }
    if (!view_.Initialize(traversal))
        return false;
    // Worked out once here because IsSilhouette needs them for each edge it tests; they go stale
    // when the matrices change, so a new traversal state needs a new call.
    perspective_ = view_.IsPerspective();
    eye_ = view_.GetEyePosition();
    const CUnitVector3d direction = view_.GetParallelViewDirection();
    view_direction_ = CVector3d(direction.X(), direction.Y(), direction.Z());
    return true;
}

void EdgeEffects::AddEdge(const CEdge* edge, EdgeBuckets* buckets)
{
    AddEdge(edge, nullptr, buckets);
}

// The shape is optional and must belong to this very edge. It replaces reads of the vertices and
// faces, while flags, selection and curve still come from the edge.
void EdgeEffects::AddEdge(const CEdge* edge, const EdgeShape* shape, EdgeBuckets* buckets)
{
    if (!edge || !buckets)
    {
        KV_ASSERT((edge != NULL) && (buckets != NULL));
        return;
    }
    // Without a successful initialisation there is nothing to decide with.
    if (!render_options_ || !edge->GetStart() || !edge->GetEnd())
        return;
    if (shape && !shape->complete)
        shape = nullptr;
    // The order matters: an edge that is both hidden and soft counts as hidden, so it is dotted
    // and never tested as a profile. ChooseLines has to keep the same order.
    if (edge->IsHiddenFlag())
        AddHiddenEdge(edge, shape, buckets);
    else if (edge->IsSoft())
        AddSoftEdge(edge, shape, buckets);
    else
        AddStyledEdge(edge, shape, buckets);
}

// True when moving the eye can change nothing but the outcome of the profile test, so the lines
// from ChooseLines stay valid. The width limits repeat the early returns of ApplyDepthCue and
// ApplyEndpoints, and colour mode 2 is excluded because it works through the view's matrices. A
// new effect that reads view_ must be added here. Without options the answer is false.
bool EdgeEffects::OnlyProfilesDependOnTheEye() const
{
    const CRenderingOptions* o = render_options_;
    return o && !o->GetExtendLines() && !(o->GetDrawDepthQue() && o->GetDepthQueWidth() >= 2) &&
           !o->GetJitterEdges() && !(o->GetDrawLineEnds() && o->GetLineEndWidth() > 1) &&
           o->GetEdgeColorMode() != 2;
}

// Gathers each option that the edge functions here read, so equal keys mean equal choices as far
// as options go. A newly read option has to join the list, in the position of its field in the
// struct. The leading 1 is set only when there are options.
EdgeOptionsKey EdgeEffects::OptionsKey() const
{
    const CRenderingOptions* o = render_options_;
    if (!o)
        return EdgeOptionsKey{};
    return EdgeOptionsKey{1,
                          o->GetEdgeType(),
                          o->GetDrawSilhouettes(),
                          o->GetSilhouetteWidth(),
                          o->GetEdgeDisplayMode(),
                          o->GetDrawHidden(),
                          o->GetEdgeColorMode(),
                          o->GetExtendLines(),
                          o->GetLineExtension(),
                          o->GetDrawDepthQue(),
                          o->GetDepthQueWidth(),
                          o->GetJitterEdges(),
                          o->GetDrawLineEnds(),
                          o->GetLineEndWidth()};
}

// Follows AddEdge and the functions it calls, with extensions, depth cue, jitter and end strokes off.
EdgeLineChoice EdgeEffects::ChooseLines(const CEdge* edge) const
{
    // Describes the edge's line for both outcomes of the profile test, leaving the test itself to
    // the caller. It must be changed together with AddStyledEdge, AddSoftEdge and AddHiddenEdge,
    // or the two paths will draw different pictures.
    EdgeLineChoice choice;
    if (!edge || !render_options_ || !edge->GetStart() || !edge->GetEnd())
        return choice;
    const bool profiles = render_options_->GetDrawSilhouettes();
    const int color = GetColorIndex(edge);
    const EdgeStyle profile{color, -1, render_options_->GetSilhouetteWidth()};
    // What AddStyledEdge adds for an edge that is no profile.
    const bool styled_plain = render_options_->GetEdgeDisplayMode() != 0 || edge->IsSelected();
    const EdgeStyle plain{color, -1, 1};
    // Hidden and soft edges that are no profile: dotted or dashed, in the highlight colour when
    // selected, else only with hidden edges shown.
    auto marked = [&](int stipple)
    {
        choice.draws_plain = edge->IsSelected() || render_options_->GetDrawHidden();
        choice.plain = EdgeStyle{edge->IsSelected() ? kColorHighlightIndex : color, stipple, 1};
    };
    if (edge->IsHiddenFlag())
        marked(kStippleDottedIndex);
    else if (edge->IsSoft())
    {
        marked(kStippleDashedIndex);
        if (profiles)
        {
            choice.tested = true;
            // A soft edge that is a profile draws nothing under edge type 1, and does not fall
            // back to its dashed line either.
            choice.draws_profile = render_options_->GetEdgeType() != 1;
            choice.profile = profile;
        }
    }
    else
    {
        choice.draws_plain = styled_plain;
        choice.plain = plain;
        if (profiles)
        {
            choice.tested = true;
            choice.draws_profile = true;
            choice.profile = profile;
        }
    }
    // Where no test is needed both outcomes are made equal, so a caller that looks at just one of
    // them still gets the right line.
    if (!choice.tested)
    {
        choice.draws_profile = choice.draws_plain;
        choice.profile = choice.plain;
    }
    return choice;
}

int EdgeEffects::GetColorIndex(const CEdge* edge) const
{
    // Selection wins over the colour mode. Mode 0 answers -1, which is no index into the colours
    // named above.
    if (edge->IsSelected())
        return kColorHighlightIndex;
    switch (render_options_->GetEdgeColorMode())
    {
    case 0:
        return -1;
    case 1:
        return kColorForegroundIndex;
    case 2:
        return GetAxisColorIndex(edge);
    default:
        KV_ASSERT(false);
        return kColorForegroundIndex;
    }
}

int EdgeEffects::GetAxisColorIndex(const CEdge* edge) const
{
    CSketchCS* axes = korvanta_model_ ? korvanta_model_->GetActiveSketchCS() : nullptr;
    if (!axes)
        return kColorForegroundIndex;
    const CPoint3d& a = edge->GetStart()->GetPosition();
    const CPoint3d& b = edge->GetEnd()->GetPosition();
    // Edge positions are local to their component, so the direction is taken to world space before
    // it is compared with the sketch axes.
    CUnitVector3d d = view_.LocalVectorToWorld(CVector3d(b.X() - a.X(), b.Y() - a.Y(), b.Z() - a.Z()));
    for (int i = 0; i < 3; ++i)
    {
        const CUnitVector3d& axis = axes->GetAxis(i);
        CVector3d cross = d.Cross(CVector3d(axis.X(), axis.Y(), axis.Z()));
        // The cross product of two unit vectors has the sine of their angle as its length, so a
        // tiny value means parallel. An edge running against the axis passes as well as one
        // running along it.
        if (cross.LengthSquared() < tavrel::geometry::g_lengthToleranceSquared)
            return kColorRedAxisIndex + i;
    }
    return kColorForegroundIndex;
}

bool EdgeEffects::IsSilhouette(const CEdge* edge) const
{
    return IsSilhouette(edge, nullptr);
}

bool EdgeEffects::IsSilhouette(const CEdge* edge, const EdgeShape* shape) const
{
    // Faces beyond two are not kept: such an edge walks the model.
    if (shape && shape->face_count > 2)
        shape = nullptr;
    CVector3d direction = view_direction_;
    if (perspective_)
    {
        const CPoint3d mid = shape ? HalfwayOf(shape->start, shape->end) : edge->GetMidPoint();
        // Under a perspective each edge has its own sight line, from the eye to its midpoint. Any
        // other point of the edge would put the eye on the same side of its faces, because the
        // edge lies in their planes. The vector is not normalised, which IsProfileAlong allows
        // for.
        direction = CVector3d(mid.X() - eye_.X(), mid.Y() - eye_.Y(), mid.Z() - eye_.Z());
    }
    return shape ? IsProfileAlong(*shape, direction) : IsProfileAlong(edge, direction);
}

void EdgeEffects::InitStyledEdge(const CEdge* edge, const EdgeShape* shape, StyledEdge& record) const
{
    record.edge = edge;
    record.color_index = GetColorIndex(edge);
    record.stipple_index = -1;
    record.width = 1;
    if (shape)
    {
        record.start = shape->start;
        record.end = shape->end;
        record.mid = HalfwayOf(record.start, record.end);
    }
    else
    {
        record.start = edge->GetStart()->GetPosition();
        record.end = edge->GetEnd()->GetPosition();
        record.mid = edge->GetMidPoint();
    }
    // Sets the direction from start to end and keeps the length that Set returns; the extension
    // and end-stroke limits are measured against it.
    record.length = record.direction.Set(record.start, record.end);
}

bool EdgeEffects::ApplySilhouette(StyledEdge& record, const EdgeShape* shape) const
{
    if (!render_options_->GetDrawSilhouettes() || !IsSilhouette(record.edge, shape))
        return false;
    record.width = render_options_->GetSilhouetteWidth();
    return true;
}

CVector3d EdgeEffects::GetPixelVector(double pixels, const CPoint3d& point,
                                      const CUnitVector3d& direction) const
{
    return Scaled(direction, view_.PixelsToModelSize(pixels, point));
}

// Gives the outward offset for one end, or false when that end stays put. The end needs a real
// corner: another edge at the vertex, from a different curve, at more than 45 degrees. On false
// the offset may be untouched, so callers must look at the result first.
bool EdgeEffects::GetExtension(const CVertex* vertex, const StyledEdge& record, CVector3d& out) const
{
    const int num_edges = vertex->CountEdges();
    if (num_edges < 2)
        KV_ASSERT(num_edges > 1);
    if (num_edges < 1)
        return false;
    const CCurve* own_curve = record.edge->GetCurve();
    bool corner = false;
    for (int i = 0; i < num_edges && !corner; ++i)
    {
        const CEdge* other = vertex->GetEdge(i);
        // Segments of the same curve merely continue one another, so their meeting point is not a
        // corner.
        if (!other || other == record.edge || (other->GetCurve() && other->GetCurve() == own_curve))
            continue;
        if (!other->GetStart() || !other->GetEnd())
            continue;
        CUnitVector3d d(other->GetStart()->GetPosition(), other->GetEnd()->GetPosition());
        // The absolute value makes the test independent of which way the other edge runs.
        corner =
            std::fabs(d.Dot(CVector3d(record.direction.X(), record.direction.Y(), record.direction.Z()))) <
            kCos45;
    }
    if (!corner)
        return false;
    out = GetPixelVector(render_options_->GetLineExtension(), vertex->GetPosition(), record.direction);
    // An offset longer than half the edge would swamp it: on an edge of length 10, an offset of 6
    // is dropped, not shortened.
    if (out.Length() > record.length / 2)
    {
        out = CVector3d(0, 0, 0);
        return false;
    }
    return true;
}

bool EdgeEffects::ApplyExtensions(StyledEdge& record) const
{
    if (!render_options_->GetExtendLines())
        return false;
    const CEdge* edge = record.edge;
    const CCurve* curve = edge->GetCurve();
    // Of a curve, only the outer ends of its first and last edges qualify; an edge without a curve
    // may extend at both ends.
    const bool at_start = edge->GetStart()->CountEdges() > 1 && (!curve || curve->GetFirstEdge() == edge);
    const bool at_end = edge->GetEnd()->CountEdges() > 1 && (!curve || curve->GetLastEdge() == edge);
    if (!at_start && !at_end)
        return false;
    CUnitVector3d eye_direction =
        view_.ModelVectorToEye(CVector3d(record.direction.X(), record.direction.Y(), record.direction.Z()));
    if (std::fabs(eye_direction.Z()) > kCos45)
        return false;
    const int extension = render_options_->GetLineExtension();
    if (extension <= 0)
        return false;
    // A cheap refusal before the vertices are searched. With an extension of 5 pixels and a pixel
    // size of 0.1 at the midpoint, an edge shorter than 1.0 stays as it is. GetExtension checks
    // again at each vertex, where the pixel size can differ.
    if (record.length < 2.0 * extension * view_.PixelsToModelSize(1, record.mid))
        return false;
    bool moved = false;
    CVector3d out;
    if (at_start && GetExtension(edge->GetStart(), record, out))
    {
        record.start -= out;
        moved = true;
    }
    if (at_end && GetExtension(edge->GetEnd(), record, out))
    {
        record.end += out;
        moved = true;
    }
    if (!moved)
        return false;
    // Refreshed only after both ends have been judged, so that the second end is measured against
    // the original length. ApplyDepthCue then reads the new midpoint and AddEndpoint the new
    // length.
    record.mid = Midpoint(record.start, record.end);
    record.length = record.start.Distance(record.end);
    return true;
}

void EdgeEffects::ApplyDepthCue(StyledEdge& record) const
{
    const int max_width = render_options_->GetDepthQueWidth();
    if (!render_options_->GetDrawDepthQue() || max_width < 2)
        return;
    CPoint3d eye = view_.ModelPointToEye(record.mid);
    double distance = std::sqrt(eye.X() * eye.X() + eye.Y() * eye.Y() + eye.Z() * eye.Z());
    int width = DepthCueWidth(max_width, (float)view_.GetNormalizedDepth(distance));
    // The cue can widen a line but never thin it: a profile of width 3 keeps its 3 when the depth
    // asks for 2.
    if (width > record.width)
        record.width = width;
}

void EdgeEffects::AddMaybeJittered(const EdgeStyle& style, const CPoint3d& a, const CPoint3d& b,
                                   EdgeBuckets* buckets) const
{
    if (render_options_->GetJitterEdges())
        AddJitteredSegment(style, a, b, buckets);
    else
        AddSegment(style, a, b, buckets);
}

// The order of steps counts. The profile test decides whether there is a line at all, the
// extension moves the midpoint from which the depth cue is taken, and the end strokes come last
// because they start at the moved ends and widen the record after the main line is stored.
void EdgeEffects::AddStyledEdge(const CEdge* edge, const EdgeShape* shape, EdgeBuckets* buckets) const
{
    StyledEdge record;
    InitStyledEdge(edge, shape, record);
    const bool profile = ApplySilhouette(record, shape);
    if (!profile && render_options_->GetEdgeDisplayMode() == 0 && !edge->IsSelected())
        return;
    ApplyExtensions(record);
    ApplyDepthCue(record);
    AddMaybeJittered(record.Style(), record.start, record.end, buckets);
    ApplyEndpoints(record, buckets);
}

// A soft edge seen as a profile is drawn like an ordinary one or, under edge type 1, not at all.
// Otherwise it gets a plain dashed line, when selected or when hidden edges are shown, with no
// extension, depth cue, jitter or end strokes.
void EdgeEffects::AddSoftEdge(const CEdge* edge, const EdgeShape* shape, EdgeBuckets* buckets) const
{
    if (!edge->IsSoft())
        KV_ASSERT(edge->IsSoft(NULL));
    if (render_options_->GetDrawSilhouettes() && IsSilhouette(edge, shape))
    {
        if (render_options_->GetEdgeType() != 1)
            AddStyledEdge(edge, shape, buckets);
        return;
    }
    EdgeStyle style{kColorHighlightIndex, kStippleDashedIndex, 1};
    if (!edge->IsSelected())
    {
        if (!render_options_->GetDrawHidden())
            return;
        style.color_index = GetColorIndex(edge);
    }
    if (shape)
        AddSegment(style, shape->start, shape->end, buckets);
    else
        AddSegment(style, edge->GetStart()->GetPosition(), edge->GetEnd()->GetPosition(), buckets);
}

// Hidden edges are not tested as profiles: they get a thin dotted line when selected or when
// hidden edges are shown, and nothing otherwise.
void EdgeEffects::AddHiddenEdge(const CEdge* edge, const EdgeShape* shape, EdgeBuckets* buckets) const
{
    if (!edge->IsHiddenFlag())
        AfxAssertFailedLine(__FILE__, __LINE__, "edge->IsHidden()");
    EdgeStyle style{kColorHighlightIndex, kStippleDottedIndex, 1};
    if (!edge->IsSelected())
    {
        if (!render_options_->GetDrawHidden())
            return;
        style.color_index = GetColorIndex(edge);
    }
    if (shape)
        AddSegment(style, shape->start, shape->end, buckets);
    else
        AddSegment(style, edge->GetStart()->GetPosition(), edge->GetEnd()->GetPosition(), buckets);
}

void EdgeEffects::ApplyEndpoints(StyledEdge& record, EdgeBuckets* buckets) const
{
    if (!render_options_->GetDrawLineEnds() || render_options_->GetLineEndWidth() <= 1)
        return;
    const CEdge* edge = record.edge;
    CCurve* curve = edge->GetCurve();
    // A closed curve has no ends to stress. On an open one, the strokes go to the outer ends of
    // the first and last edges, so the joints between its segments stay plain.
    if (curve && curve->IsClosed(true))
        return;
    const bool at_start = !curve || curve->GetFirstEdge() == edge;
    const bool at_end = !curve || curve->GetLastEdge() == edge;
    if (!at_start && !at_end)
        return;
    // A width near the largest a file can store is drawn at the widest line anyway: it must not wrap.
    record.width = record.width > std::numeric_limits<int>::max() - 2 ? record.width : record.width + 2;
    if (at_start)
        AddEndpoint(false, record, buckets);
    if (at_end)
        AddEndpoint(true, record, buckets);
}

void EdgeEffects::AddEndpoint(bool at_end, const StyledEdge& record, EdgeBuckets* buckets) const
{
    const int pixel_ext = render_options_->GetLineEndWidth();
    if (pixel_ext < 2)
        KV_ASSERT(pixel_ext > 1);
    const CPoint3d& p = at_end ? record.end : record.start;
    // Points inwards from either end, so the stroke lies on top of the edge's own line instead of
    // lengthening it.
    const CUnitVector3d direction = at_end ? -record.direction : record.direction;
    CVector3d v = GetPixelVector(pixel_ext, p, direction);
    // At most a third of the edge is covered from each end, so the middle stays free of both
    // strokes. On an edge of length 9, a stroke of 4 is cut to 3.
    const double limit = record.length / 3;
    const double length = v.Length();
    if (length > limit)
        v = Scaled(direction, limit);
    CPoint3d q = p + v;
    AddMaybeJittered(record.Style(), p, q, buckets);
}

void EdgeEffects::AddSegment(const EdgeStyle& style, const CPoint3d& a, const CPoint3d& b,
                             EdgeBuckets* buckets) const
{
    // Runs of edges often share a style, so the last bucket is remembered and the map lookup
    // skipped while style and map stay the same. The remembered pointer is good only as long as
    // that entry remains in the map.
    if (last_points_ == nullptr || last_buckets_ != buckets || !(last_style_ == style))
    {
        std::vector<Qon::Math::qxVec3f>& points = (*buckets)[style];
        // Reserves room just once, for a fresh bucket, at two points per expected edge.
        if (points.capacity() == 0)
            points.reserve(2 * expected_edges_);
        last_buckets_ = buckets;
        last_style_ = style;
        last_points_ = &points;
    }
    last_points_->push_back(EffectsVec(a));
    last_points_->push_back(EffectsVec(b));
}

// Replaces one segment by up to three slightly displaced copies, depending on its length on
// screen. Segments under one pixel are dropped, those under ten are drawn unmoved or left out, and
// longer ones get one or two copies plus perhaps one more.
void EdgeEffects::AddJitteredSegment(const EdgeStyle& style, const CPoint3d& a, const CPoint3d& b,
                                     EdgeBuckets* buckets) const
{
    using tavrel::geometry::RandomInRange;
    const double length = view_.ModelPointToWindow(a).Distance(view_.ModelPointToWindow(b));
    if (length < 1.0)
        return;
    const int n = (int)(0.1 * length);
    if (n == 0)
    {
        // Short segments now and then drop out, as a hand-drawn stroke would.
        if (RandomInRange(0.0, length) > 2.0)
            AddSegment(style, a, b, buckets);
        return;
    }
    // m serves both as the base number of copies and as the largest shift in pixels. A length of
    // 15 gives n = 1 and m = 1; a length of 35 gives n = 3 and m = 2, hence two or three copies.
    const int m = std::min(n, 2);
    const int k = m + (RandomInRange(0.0, length) > 10.0 ? 1 : 0);
    // Measured separately at each end, so that the wobble looks equally large on screen when one
    // end is much farther away.
    const double da = view_.PixelsToModelSize(m, a);
    const double db = view_.PixelsToModelSize(m, b);
    for (int copy = 0; copy < k; ++copy)
    {
        // Fresh offsets for each copy, three for each end, move the ends independently; the copies
        // therefore cross or fan out instead of running parallel.
        double offsets[6];
        for (double& offset : offsets)
            offset = RandomInRange(-1, 1);
        CPoint3d a2(a.X() + da * offsets[0], a.Y() + da * offsets[1], a.Z() + da * offsets[2]);
        CPoint3d b2(b.X() + db * offsets[3], b.Y() + db * offsets[4], b.Z() + db * offsets[5]);
        AddSegment(style, a2, b2, buckets);
    }
}

} // namespace korvanta::graphics
