// The shader of edge groups in frames with edge effects (profiles, extensions, depth cue, jitter,
// end strokes, colours by axis): the effects turn the group's edges into segments sorted by style,
// and each style is drawn as one line geometry under its colour, stipple and width.
#pragma once

#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/qxSmartPointer.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "render/edgeeffects.h"

namespace Qon::Attrs
{
class qxAttrList;
class qxGeometryAttr;
} // namespace Qon::Attrs
namespace Qon::korvanta
{
class GeometryShader;
struct EdgeProperty;
} // namespace Qon::korvanta

namespace korvanta::graphics
{

class AttributeFactory;

class EdgeGroupShaderFancy : public Qon::korvanta::EdgeGroupShader
{
public:
    // A shader that keeps its groups' lines keeps them for the frames of one picture drawn in tiles:
    // every tile sees the same edges from the same eye, so what the first decided holds for the others.
    explicit EdgeGroupShaderFancy(AttributeFactory* attr_factory, bool keeps_lines = false);
    ~EdgeGroupShaderFancy() override;

    using StyledLines = std::vector<std::pair<EdgeStyle, Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr>>>;

    Qon::Sg::QX_TRAVERSAL_RETURN Shade(Qon::korvanta::EdgeGroup* edge_group,
                                       Qon::Sg::qxCommonTraversal* traversal) override;

    // The group's lines for this frame's eye from what its earlier frames kept (the edges' segments,
    // and how each is drawn as a profile and otherwise): only the profile test is made again. Null
    // before a group's second frame, or when the options decide more than profiles by the eye.
    const StyledLines* PlannedLines(Qon::korvanta::EdgeGroup* edge_group,
                                    Qon::Sg::qxCommonTraversal* traversal);

    // The group's lines for a frame that keeps nothing of its earlier ones. Where the options leave
    // only the profile test to the eye, every edge makes at most its own segment in one style: each
    // edge's style is decided first, then the segments go straight into an array of each style's exact
    // size, in the order of the edges. Otherwise the effects fill buckets, which are then copied into
    // arrays. Either way the lines are the buckets' segments, in the buckets' order.
    StyledLines FirstLines(Qon::korvanta::EdgeGroup* edge_group, Qon::Sg::qxCommonTraversal* traversal);

    bool ShouldDraw(const Qon::korvanta::EdgeProperty& key, Qon::Sg::qxCommonTraversal* traversal);
    bool FillBuckets(Qon::korvanta::EdgeGroup* edge_group, Qon::Sg::qxCommonTraversal* traversal,
                     EdgeBuckets* buckets);
    void DrawBuckets(const EdgeBuckets& buckets, Qon::korvanta::EdgeGroup* edge_group,
                     Qon::Sg::qxCommonTraversal* traversal);

    // Every line geometry this shader made; they live as long as the shader, so the frame's
    // gathered draws can use them until the next frame replaces the shader.
    Qon::Attrs::qxAttrList* geometry_attrs() const { return geometry_attrs_.get(); }
    bool keeps_lines() const { return keeps_lines_; }
    // The lines the last frame drawn in a tile drew from the kept ones, narrowed to the tile: runs of
    // the kept geometries' segments, drawn from the kept arrays, at most kTileRunsMax of each.
    const StyledLines& tile_lines() const { return tile_lines_; }
    static constexpr size_t kTileRunsMax = 64;

private:
    // The lines a group was drawn with, and the view they were decided for.
    struct KeptLines
    {
        Qon::qxSmartPointer<Qon::korvanta::EdgeList> edges;
        ViewTransforms view;
        StyledLines lines;
    };

    StyledLines MakeLines(const EdgeBuckets& buckets);
    // The shapes the cache keeps for the list from its second frame on (asking counts as its frame).
    const std::vector<EdgeShape>* KeptShapes(Qon::korvanta::EdgeList* edges,
                                             Qon::Sg::qxCommonTraversal* traversal);
    static void FillBucketsFrom(EdgeEffects& effects, Qon::korvanta::EdgeList* edges,
                                const std::vector<EdgeShape>* kept, EdgeBuckets* buckets);
    // False, adding no lines, when the edges use more styles than an edge's index holds or an array
    // cannot be made.
    static bool DecideLines(const EdgeEffects& effects, Qon::korvanta::EdgeList* edges,
                            const std::vector<EdgeShape>* kept, StyledLines* lines);
    // kept_by_shader: the geometries are kept with the shader's own (geometry_attrs), else by the
    // caller for as long as the frame's draws may use them. together: how many consecutive geometries
    // draw under each style, the first's (else one each).
    void DrawLines(const StyledLines& lines, Qon::korvanta::EdgeGroup* edge_group,
                   Qon::Sg::qxCommonTraversal* traversal, bool kept_by_shader = true,
                   const std::vector<size_t>* together = nullptr);
    // The width a style's lines are given (above 1: a width attribute of their own).
    static int DrawnWidth(const EdgeStyle& style, const Qon::korvanta::EdgeProperty& key);
    // The kept lines, less those that reach no pixel of the frame's tile.
    void DrawKeptLines(const StyledLines& lines, Qon::korvanta::EdgeGroup* edge_group,
                       Qon::Sg::qxCommonTraversal* traversal);

    AttributeFactory* attr_factory_;
    Qon::qxSmartPointer<Qon::korvanta::GeometryShader> geometry_shader_;
    Qon::qxSmartPointer<Qon::Attrs::qxAttrList> geometry_attrs_;
    bool keeps_lines_;
    std::unordered_map<const Qon::korvanta::EdgeGroup*, KeptLines> kept_;
    StyledLines tile_lines_;
    int tile_frame_ = -1;
};

} // namespace korvanta::graphics
