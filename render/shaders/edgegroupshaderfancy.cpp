#include "render/shaders/edgegroupshaderfancy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>

#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxLineAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/FrameInfo.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/korvanta/ModelLists.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrStackManager.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "foundation/cexception.h"
#include "model/options/renderingoptions.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "platform/base/cores.h"
#include "render/attributefactory.h"
#include "render/graphicsutils.h"
#include "render/shaders/shaderhelper.h"

namespace korvanta::graphics
{

using Qon::korvanta::EdgeProperty;

namespace
{
// A selected group never draws thinner than this.
constexpr int kSelectedMinWidth = 2;

// The profile test reads the two faces around every edge, far apart in memory. The loop over a
// group asks for them ahead, one link of the chain (uses, loops, planes) per stage, so that each
// link has arrived by the time the next one is read.
void PrefetchEdgeTopology(const CEdge* edge, int stage)
{
    CEdgeUse* use = edge ? edge->GetEdgeUse() : nullptr;
    if (!use)
        return;
    CEdgeUse* partner = use->GetPartner();
    if (stage == 0)
    {
        __builtin_prefetch(use);
        if (partner)
            __builtin_prefetch(partner);
        return;
    }
    CLoop* loop = use->GetLoop();
    CLoop* other = partner ? partner->GetLoop() : nullptr;
    if (stage == 1)
    {
        __builtin_prefetch(loop);
        __builtin_prefetch(other);
        return;
    }
    if (loop && loop->GetFace())
        __builtin_prefetch(&loop->GetFace()->GetPlane());
    if (other && other->GetFace())
        __builtin_prefetch(&other->GetFace()->GetPlane());
    // The effects read both end positions too.
    __builtin_prefetch(edge->GetStart());
    __builtin_prefetch(edge->GetEnd());
}
// Eight edges apart per stage, the edge itself first.
void PrefetchAhead(Qon::korvanta::EdgeList* edges, int i, int count)
{
    if (i + 32 < count)
        __builtin_prefetch(edges->get(i + 32));
    if (i + 24 < count)
        PrefetchEdgeTopology(edges->get(i + 24), 0);
    if (i + 16 < count)
        PrefetchEdgeTopology(edges->get(i + 16), 1);
    if (i + 8 < count)
        PrefetchEdgeTopology(edges->get(i + 8), 2);
}

// Numbers the vertices of a run of edges in the order they are first met; a block of a frame's lines
// holds at most 65,536 of them, which 16-bit indices reach. A small table of the vertices met lately finds a
// vertex again: the edges of a face or a solid follow one another, so a vertex comes back within a few edges.
// One the table has let go of is numbered anew, which costs only its room in the array: a hash table of every
// vertex, or a number kept on each, would cost more memory than the sharing saves. The same edges from a
// restart number alike, so a second walk finds the numbers the first one counted.
class VertexNumbering
{
public:
    static constexpr unsigned int kMostVertices = 0x10000;

    // A table for a run of this many edges: a short run's is no larger than it needs.
    explicit VertexNumbering(size_t edges)
    {
        size_t slots = 16;
        while (slots < kMostSlots && slots < 4 * edges)
            slots *= 2;
        slots_.resize(slots);
        shift_ = 64;
        for (size_t n = slots; n > 1; n /= 2)
            --shift_;
    }

    void Restart()
    {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        count_ = 0;
    }
    bool HasRoomForEdge() const { return count_ + 2 <= kMostVertices; }
    unsigned int Count() const { return count_; }

    uint32_t Number(const CVertex* vertex, bool& fresh)
    {
        const uint64_t key = reinterpret_cast<uintptr_t>(vertex);
        Slot& slot = slots_[(size_t)((key * 0x9E3779B97F4A7C15ull) >> shift_)];
        fresh = slot.vertex != vertex || slot.vertex == nullptr;
        if (fresh)
        {
            slot.vertex = vertex;
            slot.number = count_++;
        }
        return slot.number;
    }

private:
    static constexpr size_t kMostSlots = 4096;
    struct Slot
    {
        const CVertex* vertex = nullptr;
        uint32_t number = 0;
    };
    std::vector<Slot> slots_;
    unsigned int shift_ = 64;
    unsigned int count_ = 0;
};

// A segment's end as the buckets hold it.
Qon::Math::qxVec3f SegmentEnd(const tavrel::geometry::CPoint3d& p)
{
    return Qon::Math::qxVec3f((float)p.X(), (float)p.Y(), (float)p.Z());
}

// The window a tile of a picture narrows the frustum to, where the group reaches past it: an edge
// group of a large model reaches into every tile, while most of its segments lie in one, so each
// segment is tested as a bound of its own would be.
class TileWindow
{
public:
    explicit TileWindow(Qon::Sg::qxCommonTraversal* traversal)
    {
        auto* culling = dynamic_cast<Qon::Sg::qxFrustCullTraversal*>(traversal);
        // A group found wholly inside has switched the test off for what lies below it.
        if (!culling || !culling->hasCullWindow() ||
            (culling->_modeMask & Qon::Sg::qxFrustCullTraversal::FRUST_CULL) == 0)
            return;
        culling_ = culling;
        matrix_ = traversal->getCompositeMatrix();
    }
    bool Narrows() const { return culling_ != nullptr; }
    // reach: the pixels a segment's drawing reaches past it, or negative for the window's own.
    bool Misses(const Qon::Math::qxVec3f& a, const Qon::Math::qxVec3f& b, float reach) const
    {
        return culling_->missesSegment(a, b, matrix_, reach);
    }

private:
    const Qon::Sg::qxFrustCullTraversal* culling_ = nullptr;
    Qon::Math::qxMatrix44f matrix_;
};

// An indexed line geometry whose segments can be read: its indices, and where its positions lie.
struct IndexedLines
{
    const unsigned char* indices = nullptr;
    bool wide = false;
    size_t segments = 0;
    const unsigned char* positions = nullptr;
    size_t stride = 0;
    unsigned int vertices = 0;
};

bool ReadIndexedLines(const Qon::Attrs::qxGeometryAttr* geometry, IndexedLines* lines)
{
    const Qon::Gfx::qxIndexArray* indices = geometry ? geometry->getIndexArray() : nullptr;
    const Qon::Gfx::qxVertexArray* vertices = geometry ? geometry->getVertexArray() : nullptr;
    if (!indices || !vertices || geometry->_primType != Qon::Gfx::QX_GFX_DRAW_LINES ||
        geometry->_offset != 0 || !indices->getData() || !vertices->getData())
        return false;
    const Qon::Gfx::qxVertexLayout layout(vertices->getVertexFormat());
    if (layout.position < 0 ||
        Qon::Gfx::qxVertexLayout::elementSize(Qon::Gfx::QX_GFX_VERTEX_COMPONENT_POSITION, layout.format) !=
            (int)sizeof(Qon::Math::qxVec3f))
        return false;
    lines->wide = indices->getWidth() == Qon::Gfx::qxIndexArray::k32Bit;
    lines->indices = indices->getData();
    lines->segments = std::min<size_t>(geometry->_numPrims, indices->getCount() / 2);
    lines->positions = vertices->getData() + layout.position;
    lines->stride = (size_t)layout.stride;
    lines->vertices = vertices->getVertexCount();
    return true;
}

unsigned int IndexAt(const IndexedLines& lines, size_t i)
{
    if (lines.wide)
    {
        uint32_t index = 0;
        std::memcpy(&index, lines.indices + 4 * i, sizeof index);
        return index;
    }
    uint16_t index = 0;
    std::memcpy(&index, lines.indices + 2 * i, sizeof index);
    return index;
}

// Whether segment i may reach into the window; one naming a vertex past the array is kept for the
// drawing to refuse as it would have.
bool SegmentReaches(const IndexedLines& lines, size_t i, const TileWindow& window, float reach)
{
    const unsigned int a = IndexAt(lines, 2 * i), b = IndexAt(lines, 2 * i + 1);
    if (a >= lines.vertices || b >= lines.vertices)
        return true;
    Qon::Math::qxVec3f ends[2];
    std::memcpy(&ends[0], lines.positions + (size_t)a * lines.stride, sizeof ends[0]);
    std::memcpy(&ends[1], lines.positions + (size_t)b * lines.stride, sizeof ends[1]);
    return !window.Misses(ends[0], ends[1], reach);
}

// The runs of a geometry's segments a tile draws, [first, first + count), in their order: those that
// reach into the window, joined across the shortest gaps between them when there would be more than
// kTileRunsMax. A segment beyond the window draws no pixel of the tile, so a joined gap changes no
// pixel, while each run is a draw of its own. Never more than twice the bound are held at once.
struct SegmentRun
{
    size_t first = 0;
    size_t count = 0;
};

void JoinShortestGaps(std::vector<SegmentRun>* runs, size_t most)
{
    if (runs->size() <= most)
        return;
    std::vector<size_t> gaps(runs->size() - 1);
    for (size_t r = 0; r + 1 < runs->size(); ++r)
        gaps[r] = (*runs)[r + 1].first - ((*runs)[r].first + (*runs)[r].count);
    // The longest gap joined, and how many as long are joined from the left, so that ties join the
    // same gaps whatever the order the selection leaves them in.
    const size_t joins = runs->size() - most;
    std::vector<size_t> sorted = gaps;
    std::nth_element(sorted.begin(), sorted.begin() + (std::ptrdiff_t)(joins - 1), sorted.end());
    const size_t longest = sorted[joins - 1];
    size_t shorter = 0;
    for (size_t gap : gaps)
        shorter += gap < longest ? 1 : 0;
    size_t as_long = joins - shorter;
    std::vector<SegmentRun> joined;
    joined.reserve(most);
    joined.push_back(runs->front());
    for (size_t r = 1; r < runs->size(); ++r)
    {
        const size_t gap = gaps[r - 1];
        const bool join = gap < longest || (gap == longest && as_long > 0);
        if (gap == longest && join)
            --as_long;
        if (join)
            joined.back().count = (*runs)[r].first + (*runs)[r].count - joined.back().first;
        else
            joined.push_back((*runs)[r]);
    }
    runs->swap(joined);
}

template <class Reaches>
std::vector<SegmentRun> RunsReaching(size_t segments, const Reaches& reaches, size_t most)
{
    std::vector<SegmentRun> runs;
    runs.reserve(2 * most + 1);
    for (size_t i = 0; i < segments; ++i)
    {
        if (!reaches(i))
            continue;
        if (!runs.empty() && runs.back().first + runs.back().count == i)
            ++runs.back().count;
        else
        {
            if (runs.size() == 2 * most)
                JoinShortestGaps(&runs, most);
            runs.push_back({i, 1});
        }
    }
    JoinShortestGaps(&runs, most);
    return runs;
}

// The lines less the segments that lie wholly beyond the window, each style's segments in their order:
// what a segment beyond the window would draw falls outside the tile. `reaches` holds how far each
// geometry's lines reach past their segments, in pixels (negative: unknown). The tile draws each
// geometry's runs from its own arrays, which are not copied: `together` tells how many of the entries
// made, one a run, draw under each style. A geometry that keeps all its segments, or cannot be read,
// is drawn as it is; one that keeps none is drawn with its first, so that the frame's draws of each
// state keep their order (draws under one state are drawn together, at that state's first draw).
EdgeGroupShaderFancy::StyledLines LinesInWindow(const EdgeGroupShaderFancy::StyledLines& lines,
                                                const std::vector<float>& reaches, const TileWindow& window,
                                                std::vector<size_t>* together)
{
    std::vector<IndexedLines> readable(lines.size());
    std::vector<size_t> first(lines.size() + 1, 0);
    for (size_t g = 0; g < lines.size(); ++g)
    {
        if (!ReadIndexedLines(lines[g].second.get(), &readable[g]))
            readable[g] = IndexedLines{};
        first[g + 1] = first[g] + readable[g].segments;
    }
    // Every segment's answer, a bit at its own place, on as many threads as the count gives: each run
    // writes whole words of its own.
    constexpr size_t kRun = 16384;
    static_assert(kRun % 64 == 0);
    std::vector<uint64_t> reached((first.back() + 63) / 64, 0);
    platform::RunInRuns(
        first.back(), kRun,
        [&](size_t begin, size_t end)
        {
            size_t g = (size_t)(std::upper_bound(first.begin(), first.end(), begin) - first.begin()) - 1;
            for (size_t at = begin; at < end; ++at)
            {
                while (at >= first[g + 1])
                    ++g;
                if (SegmentReaches(readable[g], at - first[g], window, reaches[g]))
                    reached[at / 64] |= uint64_t{1} << (at % 64);
            }
        });
    EdgeGroupShaderFancy::StyledLines narrowed;
    narrowed.reserve(lines.size());
    together->clear();
    together->reserve(lines.size());
    for (size_t g = 0; g < lines.size(); ++g)
    {
        const IndexedLines& read = readable[g];
        auto reaches_at = [&](size_t i)
        {
            const size_t at = first[g] + i;
            return ((reached[at / 64] >> (at % 64)) & 1u) != 0;
        };
        std::vector<SegmentRun> runs =
            RunsReaching(read.segments, reaches_at, EdgeGroupShaderFancy::kTileRunsMax);
        if (!read.indices || (runs.size() == 1 && runs[0].count == read.segments))
        {
            narrowed.push_back(lines[g]);
            together->push_back(1);
            continue;
        }
        if (runs.empty())
            runs.push_back({0, 1});
        for (const SegmentRun& run : runs)
        {
            Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> geometry;
            geometry.adopt(Qon::Attrs::qxGeometryAttr1_5::_instantiateFromPool(nullptr));
            geometry->setVertexArray(lines[g].second->getVertexArray());
            geometry->configureIndexArray(lines[g].second->getIndexArray());
            geometry->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_LINES, (unsigned int)run.count,
                                         (unsigned int)(2 * run.first), 0);
            narrowed.emplace_back(lines[g].first, std::move(geometry));
        }
        together->push_back(runs.size());
    }
    return narrowed;
}
} // namespace

// What an edge list's frames keep while the options stay as they were: the vertices of its edges in
// one vertex array (each once, as the edges share them), each edge's two ways of being drawn, and the
// lines of the last frame's eye. Each style's line geometry draws the vertices through an index array
// of its edges' ends, so a frame only makes the profile test and, where its outcome changed, rewrites
// indices.
struct EdgeLinePlan
{
    static constexpr uint8_t kDrawsNothing = 0xFF;
    // A frame may draw a list more than once (a component's instances): each draw has lines of its
    // own, since the frame's draws are made only after every group has been visited. Past this many
    // in one frame, the draws decide their lines afresh.
    static constexpr size_t kMostDrawsAFrame = 16;

    struct Kind
    {
        EdgeLineChoice choice;
        // Indices into styles; -1 draws nothing.
        int profile = -1;
        int plain = -1;
    };
    struct Draw
    {
        // Per style, the vertex indices the geometry draws (two an edge), and the geometry; the
        // lines are the styles with edges, in style order.
        std::vector<std::vector<uint32_t>> indices;
        std::vector<Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr>> geometries;
        EdgeGroupShaderFancy::StyledLines lines;
    };

    EdgeOptionsKey options{};
    std::vector<uint8_t> kinds;
    // Each edge's two vertices, as numbers into vertices.
    std::vector<uint32_t> ends;
    std::vector<Kind> kind_table;
    std::vector<EdgeStyle> styles;
    Qon::qxSmartPointer<Qon::Gfx::qxVertexArray> vertices;
    std::vector<Draw> draws;
    int frame = -1;
    size_t drawn = 0;
    // A frame's decisions, before they are compared with what a draw holds.
    std::vector<std::vector<uint32_t>> decided;
    // Those of each part of a large list, decided at once, before they join in the parts' order.
    std::vector<std::vector<std::vector<uint32_t>>> part_decided;
};

namespace
{
std::shared_ptr<EdgeLinePlan> MakePlan(const EdgeEffects& effects, Qon::korvanta::EdgeList* edges,
                                       const std::vector<EdgeShape>& shapes)
{
    auto plan = std::make_shared<EdgeLinePlan>();
    plan->options = effects.OptionsKey();
    const int count = edges->getCount();
    plan->kinds.assign((size_t)count, EdgeLinePlan::kDrawsNothing);
    std::vector<EdgeLineChoice> choices;
    std::map<EdgeStyle, int> styles;
    for (int i = 0; i < count; ++i)
    {
        const CEdge* edge = edges->get(i);
        if (!edge || !shapes[(size_t)i].complete)
            continue;
        const EdgeLineChoice choice = effects.ChooseLines(edge);
        if (!choice.draws_plain && !choice.draws_profile)
            continue;
        auto found = std::find(choices.begin(), choices.end(), choice);
        if (found == choices.end())
        {
            if (choices.size() >= EdgeLinePlan::kDrawsNothing)
                return nullptr;
            choices.push_back(choice);
            found = choices.end() - 1;
        }
        plan->kinds[(size_t)i] = (uint8_t)(found - choices.begin());
        if (choice.draws_plain)
            styles.emplace(choice.plain, 0);
        if (choice.draws_profile)
            styles.emplace(choice.profile, 0);
    }
    for (auto& [style, index] : styles)
    {
        index = (int)plan->styles.size();
        plan->styles.push_back(style);
    }
    for (const EdgeLineChoice& choice : choices)
    {
        EdgeLinePlan::Kind kind;
        kind.choice = choice;
        kind.plain = choice.draws_plain ? styles[choice.plain] : -1;
        kind.profile = choice.draws_profile ? styles[choice.profile] : -1;
        plan->kind_table.push_back(kind);
    }
    // Every vertex of an edge that may be drawn once, and each such edge's two vertex numbers.
    plan->ends.assign(2 * (size_t)count, 0);
    // Room for every end, of which only the pages written are made: the points never move as they grow.
    std::vector<Qon::Math::qxVec3f> points;
    points.reserve(2 * (size_t)count);
    VertexNumbering numbering((size_t)count);
    for (int i = 0; i < count; ++i)
    {
        if (plan->kinds[(size_t)i] == EdgeLinePlan::kDrawsNothing)
            continue;
        const CEdge* edge = edges->get(i);
        const EdgeShape& shape = shapes[(size_t)i];
        const CVertex* ends[2] = {edge->GetStart(), edge->GetEnd()};
        const tavrel::geometry::CPoint3d* positions[2] = {&shape.start, &shape.end};
        for (int e = 0; e < 2; ++e)
        {
            bool fresh = false;
            plan->ends[2 * (size_t)i + (size_t)e] = numbering.Number(ends[e], fresh);
            if (fresh)
                points.push_back(SegmentEnd(*positions[e]));
        }
    }
    if (points.empty())
        return nullptr;
    Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> holder =
        CreatePositionGeometry(points.data(), (unsigned int)points.size());
    plan->vertices = holder->getVertexArray();
    if (!plan->vertices || plan->vertices->getVertexCount() != points.size())
        return nullptr;
    plan->decided.resize(plan->styles.size());
    return plan;
}

// The index array holding exactly the indices.
void SetIndices(Qon::Attrs::qxGeometryAttr* geometry, const std::vector<uint32_t>& indices)
{
    Qon::qxSmartPointer<Qon::Gfx::qxIndexArray> array(geometry->getIndexArray());
    if (!array)
        array.adopt(Qon::Gfx::qxIndexArray::_instantiateFromPool(nullptr));
    if (!array->configure((unsigned int)indices.size(), 0, Qon::Gfx::qxIndexArray::k32Bit, nullptr))
        return;
    Qon::Gfx::qxComponentEditInfo edit;
    if (!indices.empty() && array->lock(&edit) == Qon::kSuccess)
    {
        std::memcpy(edit._data, indices.data(), indices.size() * sizeof(uint32_t));
        array->unlock(&edit, 0);
    }
    geometry->configureIndexArray(array.get());
    geometry->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_LINES, (unsigned int)indices.size() / 2, 0, 0);
}
} // namespace

EdgeGroupShaderFancy::EdgeGroupShaderFancy(AttributeFactory* attr_factory, bool keeps_lines)
    : attr_factory_(attr_factory), keeps_lines_(keeps_lines)
{
    KV_ASSERT(attr_factory != NULL);
}

EdgeGroupShaderFancy::~EdgeGroupShaderFancy() = default;

Qon::Sg::QX_TRAVERSAL_RETURN EdgeGroupShaderFancy::Shade(Qon::korvanta::EdgeGroup* edge_group,
                                                         Qon::Sg::qxCommonTraversal* traversal)
{
    if (!edge_group || !traversal)
    {
        KV_ASSERT((edge_group != NULL) && (traversal != NULL));
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    if (!ShouldDraw(edge_group->_edgeProperty, traversal))
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    if (!keeps_lines_)
    {
        if (const StyledLines* planned = PlannedLines(edge_group, traversal))
        {
            DrawLines(*planned, edge_group, traversal);
            return Qon::Sg::QX_TRAVERSAL_CONTINUE;
        }
        const StyledLines lines = FirstLines(edge_group, traversal);
        if (!lines.empty())
            DrawLines(lines, edge_group, traversal);
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    ViewTransforms view;
    if (!view.Initialize(traversal))
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    // Lines kept for this group serve only the list and the view they were decided for.
    const auto found = kept_.find(edge_group);
    if (found != kept_.end() && found->second.edges.get() == edge_group->_edgeList &&
        found->second.view == view)
    {
        DrawKeptLines(found->second.lines, edge_group, traversal);
        return Qon::Sg::QX_TRAVERSAL_CONTINUE;
    }
    KeptLines& kept = kept_[edge_group];
    kept.edges = edge_group->_edgeList;
    kept.view = view;
    kept.lines = FirstLines(edge_group, traversal);
    DrawKeptLines(kept.lines, edge_group, traversal);
    return Qon::Sg::QX_TRAVERSAL_CONTINUE;
}

const EdgeGroupShaderFancy::StyledLines*
EdgeGroupShaderFancy::PlannedLines(Qon::korvanta::EdgeGroup* edge_group,
                                   Qon::Sg::qxCommonTraversal* traversal)
{
    Qon::korvanta::EdgeList* edges = edge_group ? edge_group->_edgeList : nullptr;
    const int count = edges ? edges->getCount() : 0;
    if (!attr_factory_ || !traversal || count <= 0)
        return nullptr;
    EdgeEffects effects;
    if (!effects.Initialize(traversal) || !effects.OnlyProfilesDependOnTheEye())
        return nullptr;
    EdgeShapeCache& cache = attr_factory_->GetEdgeShapes();
    const std::vector<EdgeShape>* shapes = KeptShapes(edges, traversal);
    if (!shapes || shapes->size() != (size_t)count)
        return nullptr;
    std::shared_ptr<EdgeLinePlan>& plan = cache.PlanOf(edges);
    if (!plan || plan->options != effects.OptionsKey() || plan->kinds.size() != (size_t)count)
    {
        plan = MakePlan(effects, edges, *shapes);
        if (!plan)
            return nullptr;
    }
    Qon::korvanta::FrameInfo* frame_info = Qon::korvanta::FrameInfo::GetFrameInfo(traversal);
    const int frame = frame_info ? frame_info->frame_number_ : 0;
    if (plan->frame != frame)
    {
        plan->frame = frame;
        plan->drawn = 0;
    }
    if (plan->drawn >= EdgeLinePlan::kMostDrawsAFrame)
        return nullptr;
    if (plan->draws.size() <= plan->drawn)
    {
        plan->draws.emplace_back();
        plan->draws.back().indices.resize(plan->styles.size());
        plan->draws.back().geometries.resize(plan->styles.size());
    }
    EdgeLinePlan::Draw& draw = plan->draws[plan->drawn++];

    const uint8_t* kinds = plan->kinds.data();
    const uint32_t* ends = plan->ends.data();
    const EdgeLinePlan::Kind* table = plan->kind_table.data();
    const EdgeShape* shape = shapes->data();
    // Each edge is decided alone: a large list is decided in parts at once, each part's indices
    // following those of the parts before it.
    const unsigned part_count = platform::PartsFor((size_t)count);
    plan->part_decided.resize(part_count > 1 ? part_count : 0);
    for (std::vector<std::vector<uint32_t>>& decided : plan->part_decided)
        decided.resize(plan->styles.size());
    platform::RunInParts(part_count, (size_t)count,
                         [&](unsigned part, size_t begin, size_t end)
                         {
                             std::vector<std::vector<uint32_t>>& decided =
                                 part_count > 1 ? plan->part_decided[part] : plan->decided;
                             for (std::vector<uint32_t>& indices : decided)
                                 indices.clear();
                             for (size_t i = begin; i < end; ++i)
                             {
                                 if (kinds[i] == EdgeLinePlan::kDrawsNothing)
                                     continue;
                                 const EdgeLinePlan::Kind& kind = table[kinds[i]];
                                 int style = kind.plain;
                                 if (kind.choice.tested &&
                                     effects.IsSilhouette(edges->get((int)i), &shape[i]))
                                     style = kind.profile;
                                 if (style < 0)
                                     continue;
                                 std::vector<uint32_t>& indices = decided[(size_t)style];
                                 indices.push_back(ends[2 * i]);
                                 indices.push_back(ends[2 * i + 1]);
                             }
                         });
    if (part_count > 1)
        for (size_t style = 0; style < plan->styles.size(); ++style)
        {
            std::vector<uint32_t>& indices = plan->decided[style];
            indices.clear();
            for (const std::vector<std::vector<uint32_t>>& decided : plan->part_decided)
                indices.insert(indices.end(), decided[style].begin(), decided[style].end());
        }

    bool changed = false;
    for (size_t style = 0; style < plan->styles.size(); ++style)
    {
        if (plan->decided[style] == draw.indices[style] &&
            (draw.geometries[style] || draw.indices[style].empty()))
            continue;
        changed = true;
        draw.indices[style].swap(plan->decided[style]);
        if (draw.indices[style].empty())
            continue;
        Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr>& geometry = draw.geometries[style];
        if (!geometry)
        {
            geometry.adopt(Qon::Attrs::qxGeometryAttr1_5::_instantiateFromPool(nullptr));
            geometry->setVertexArray(plan->vertices.get());
        }
        SetIndices(geometry.get(), draw.indices[style]);
    }
    if (changed || draw.lines.empty())
    {
        draw.lines.clear();
        for (size_t style = 0; style < plan->styles.size(); ++style)
            if (!draw.indices[style].empty() && draw.geometries[style])
                draw.lines.emplace_back(plan->styles[style], draw.geometries[style]);
    }
    return &draw.lines;
}

bool EdgeGroupShaderFancy::ShouldDraw(const EdgeProperty& key, Qon::Sg::qxCommonTraversal* traversal)
{
    CRenderingOptions* render_options = GetFrameRenderOptions(traversal);
    if (!render_options)
        return false;
    if (render_options->GetEdgeType() == 1 && !key.hidden && !key.soft)
        return false;
    if (key.highlighted)
        return true;
    if (render_options->GetEdgeDisplayMode() == 0 && !render_options->GetDrawSilhouettes())
        return false;
    if (key.soft && !render_options->GetDrawHidden() && !render_options->GetDrawSilhouettes())
        return false;
    return IsEdgeVisible(traversal, key);
}

bool EdgeGroupShaderFancy::FillBuckets(Qon::korvanta::EdgeGroup* edge_group,
                                       Qon::Sg::qxCommonTraversal* traversal, EdgeBuckets* buckets)
{
    if (!edge_group || !traversal)
    {
        KV_ASSERT((edge_group != NULL) && (traversal != NULL));
        return false;
    }
    EdgeEffects effects;
    if (!effects.Initialize(traversal))
        return false;
    Qon::korvanta::EdgeList* edges = edge_group->_edgeList;
    FillBucketsFrom(effects, edges, KeptShapes(edges, traversal), buckets);
    return true;
}

const std::vector<EdgeShape>* EdgeGroupShaderFancy::KeptShapes(Qon::korvanta::EdgeList* edges,
                                                               Qon::Sg::qxCommonTraversal* traversal)
{
    // The group's positions and faces as kept since its second frame: the frame's work is what the
    // view decides, the edges themselves are only asked for their flags.
    if (!attr_factory_ || !edges || edges->getCount() <= 0)
        return nullptr;
    const Qon::korvanta::FrameInfo* frame_info = Qon::korvanta::FrameInfo::GetFrameInfo(traversal);
    return attr_factory_->GetEdgeShapes().GetForFrame(edges, frame_info ? frame_info->frame_number_ : 0);
}

void EdgeGroupShaderFancy::FillBucketsFrom(EdgeEffects& effects, Qon::korvanta::EdgeList* edges,
                                           const std::vector<EdgeShape>* kept, EdgeBuckets* buckets)
{
    const int count = edges ? edges->getCount() : 0;
    effects.ExpectEdges(static_cast<size_t>(count));
    if (kept != nullptr)
    {
        const std::vector<EdgeShape>& shapes = *kept;
        for (int i = 0; i < count; ++i)
        {
            if (i + 16 < count)
                __builtin_prefetch(edges->get(i + 16));
            const CEdge* edge = edges->get(i);
            if (!edge)
            {
                KV_ASSERT(edge != NULL);
                continue;
            }
            effects.AddEdge(edge, &shapes[(size_t)i], buckets);
        }
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        PrefetchAhead(edges, i, count);
        const CEdge* edge = edges->get(i);
        if (!edge)
        {
            KV_ASSERT(edge != NULL);
            continue;
        }
        effects.AddEdge(edge, buckets);
    }
}

EdgeGroupShaderFancy::StyledLines EdgeGroupShaderFancy::FirstLines(Qon::korvanta::EdgeGroup* edge_group,
                                                                   Qon::Sg::qxCommonTraversal* traversal)
{
    StyledLines lines;
    if (!edge_group || !traversal)
    {
        KV_ASSERT((edge_group != NULL) && (traversal != NULL));
        return lines;
    }
    EdgeEffects effects;
    if (!effects.Initialize(traversal))
        return lines;
    Qon::korvanta::EdgeList* edges = edge_group->_edgeList;
    const std::vector<EdgeShape>* kept = KeptShapes(edges, traversal);
    if (effects.OnlyProfilesDependOnTheEye() && DecideLines(effects, edges, kept, &lines))
        return lines;
    EdgeBuckets buckets;
    FillBucketsFrom(effects, edges, kept, &buckets);
    return MakeLines(buckets);
}

bool EdgeGroupShaderFancy::DecideLines(const EdgeEffects& effects, Qon::korvanta::EdgeList* edges,
                                       const std::vector<EdgeShape>* kept, StyledLines* lines)
{
    constexpr uint8_t kNoLine = 0xFF;
    const int count = edges ? edges->getCount() : 0;
    // Each edge's style, as an index into the styles its part met. The drawn edges' vertices are
    // numbered in blocks of consecutive edges, each block's vertices in an array of their own that
    // every style's lines of the block draw through 16-bit indices. Each edge is decided alone, so a
    // large group is decided in parts at once, each part over its own edges and blocks, and the
    // parts' styles are merged in their order.
    struct Block
    {
        size_t begin = 0, end = 0;
        unsigned int vertices = 0;
        // Per style of the part.
        std::vector<unsigned int> segments;
        Qon::qxSmartPointer<Qon::Gfx::qxVertexArray> array;
        Qon::Gfx::qxComponentEditInfo positions;
        std::vector<Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr>> geometries;
        std::vector<Qon::qxSmartPointer<Qon::Gfx::qxIndexArray>> indices;
        std::vector<uint16_t*> index_data;
    };
    struct Part
    {
        std::vector<EdgeStyle> styles;
        std::vector<uint8_t> to_merged;
        std::vector<Block> blocks;
        bool too_many_styles = false;
    };
    const unsigned part_count = platform::PartsFor((size_t)count);
    std::vector<Part> parts(part_count);
    std::vector<uint8_t> style_of((size_t)count, kNoLine);
    platform::RunInParts(
        part_count, (size_t)count,
        [&](unsigned part, size_t begin, size_t end)
        {
            Part& mine = parts[part];
            VertexNumbering numbering(end - begin);
            mine.blocks.emplace_back().begin = begin;
            for (int i = (int)begin; i < (int)end; ++i)
            {
                if (!kept)
                    PrefetchAhead(edges, i, count);
                const CEdge* edge = edges->get(i);
                if (!edge)
                {
                    KV_ASSERT(edge != NULL);
                    continue;
                }
                const EdgeShape* shape = kept && (*kept)[(size_t)i].complete ? &(*kept)[(size_t)i] : nullptr;
                const EdgeLineChoice choice = effects.ChooseLines(edge);
                const EdgeStyle* style = choice.draws_plain ? &choice.plain : nullptr;
                if (choice.tested && (shape ? effects.IsSilhouette(edge, shape) : effects.IsSilhouette(edge)))
                    style = choice.draws_profile ? &choice.profile : nullptr;
                if (!style)
                    continue;
                auto found = std::find(mine.styles.begin(), mine.styles.end(), *style);
                if (found == mine.styles.end())
                {
                    if (mine.styles.size() >= kNoLine)
                    {
                        mine.too_many_styles = true;
                        return;
                    }
                    mine.styles.push_back(*style);
                    found = mine.styles.end() - 1;
                }
                const size_t index = (size_t)(found - mine.styles.begin());
                if (!numbering.HasRoomForEdge())
                {
                    mine.blocks.back().end = (size_t)i;
                    mine.blocks.back().vertices = numbering.Count();
                    numbering.Restart();
                    mine.blocks.emplace_back().begin = (size_t)i;
                }
                bool fresh = false;
                numbering.Number(edge->GetStart(), fresh);
                numbering.Number(edge->GetEnd(), fresh);
                Block& block = mine.blocks.back();
                if (block.segments.size() <= index)
                    block.segments.resize(index + 1, 0);
                style_of[(size_t)i] = (uint8_t)index;
                ++block.segments[index];
            }
            mine.blocks.back().end = end;
            mine.blocks.back().vertices = numbering.Count();
        });
    // The styles of all parts.
    std::vector<EdgeStyle> styles;
    for (Part& part : parts)
    {
        if (part.too_many_styles)
            return false;
        part.to_merged.resize(part.styles.size());
        for (size_t s = 0; s < part.styles.size(); ++s)
        {
            auto found = std::find(styles.begin(), styles.end(), part.styles[s]);
            if (found == styles.end())
            {
                if (styles.size() >= kNoLine)
                    return false;
                styles.push_back(part.styles[s]);
                found = styles.end() - 1;
            }
            part.to_merged[s] = (uint8_t)(found - styles.begin());
        }
    }
    // Each block's vertex array holds exactly its vertices, and each of its styles' index arrays
    // exactly their segments.
    for (Part& part : parts)
        for (Block& block : part.blocks)
        {
            if (block.vertices == 0)
                continue;
            Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> holder;
            holder.adopt(Qon::Attrs::qxGeometryAttr1_5::_instantiateFromPool(nullptr));
            Qon::Gfx::qxVertexArray* vertices = ConfigureVertexArrayForWriting(
                holder.get(), Qon::Gfx::qxVertexFormat::kPositions, block.vertices, 1);
            block.positions._component = Qon::Gfx::QX_GFX_VERTEX_COMPONENT_POSITION;
            if (!vertices || vertices->getVertexCount() != block.vertices ||
                vertices->lock(&block.positions) != Qon::kSuccess)
                return false;
            block.array = vertices;
            block.geometries.resize(block.segments.size());
            block.indices.resize(block.segments.size());
            block.index_data.resize(block.segments.size(), nullptr);
            for (size_t s = 0; s < block.segments.size(); ++s)
            {
                if (block.segments[s] == 0)
                    continue;
                block.indices[s].adopt(Qon::Gfx::qxIndexArray::_instantiateFromPool(nullptr));
                Qon::Gfx::qxComponentEditInfo edit;
                if (!block.indices[s]->configure(2 * block.segments[s], 0, Qon::Gfx::qxIndexArray::k16Bit,
                                                 nullptr) ||
                    block.indices[s]->lock(&edit) != Qon::kSuccess)
                    return false;
                block.index_data[s] = static_cast<uint16_t*>(edit._data);
                block.geometries[s].adopt(Qon::Attrs::qxGeometryAttr1_5::_instantiateFromPool(nullptr));
                block.geometries[s]->setVertexArray(vertices);
            }
        }
    // The numbering again, block for block as it was made: a vertex's first meeting writes it.
    platform::RunInParts(
        part_count, (size_t)count,
        [&](unsigned part, size_t begin, size_t end)
        {
            VertexNumbering numbering(end - begin);
            for (Block& block : parts[part].blocks)
            {
                numbering.Restart();
                if (block.vertices == 0)
                    continue;
                std::vector<uint16_t*> next = block.index_data;
                auto* positions = static_cast<unsigned char*>(block.positions._data);
                const size_t stride = block.positions._stride;
                for (size_t i = block.begin; i < block.end; ++i)
                {
                    const uint8_t s = style_of[i];
                    if (s == kNoLine)
                        continue;
                    const CEdge* edge = edges->get((int)i);
                    const EdgeShape* shape = kept && (*kept)[i].complete ? &(*kept)[i] : nullptr;
                    const CVertex* ends[2] = {edge->GetStart(), edge->GetEnd()};
                    for (int e = 0; e < 2; ++e)
                    {
                        bool fresh = false;
                        const uint16_t number = static_cast<uint16_t>(numbering.Number(ends[e], fresh));
                        if (fresh)
                        {
                            const Qon::Math::qxVec3f point = SegmentEnd(
                                shape ? (e == 0 ? shape->start : shape->end) : ends[e]->GetPosition());
                            std::memcpy(positions + (size_t)number * stride, &point, sizeof point);
                        }
                        *next[s]++ = number;
                    }
                }
            }
        });
    for (Part& part : parts)
        for (Block& block : part.blocks)
        {
            if (!block.array)
                continue;
            block.array->unlock(&block.positions, 0);
            for (size_t s = 0; s < block.geometries.size(); ++s)
            {
                if (!block.geometries[s])
                    continue;
                Qon::Gfx::qxComponentEditInfo edit;
                edit._data = block.index_data[s];
                block.indices[s]->unlock(&edit, 0);
                block.geometries[s]->configureIndexArray(block.indices[s].get());
                block.geometries[s]->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_LINES, block.segments[s], 0, 0);
            }
        }
    // In the order the buckets would draw them: style by style, each style's blocks in the order of
    // the edges.
    std::vector<size_t> order(styles.size());
    for (size_t s = 0; s < order.size(); ++s)
        order[s] = s;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return styles[a] < styles[b]; });
    for (size_t s : order)
        for (Part& part : parts)
            for (size_t local = 0; local < part.to_merged.size(); ++local)
            {
                if (part.to_merged[local] != s)
                    continue;
                for (Block& block : part.blocks)
                    if (local < block.geometries.size() && block.geometries[local])
                        lines->emplace_back(styles[s], block.geometries[local]);
            }
    return true;
}

void EdgeGroupShaderFancy::DrawBuckets(const EdgeBuckets& buckets, Qon::korvanta::EdgeGroup* edge_group,
                                       Qon::Sg::qxCommonTraversal* traversal)
{
    if (buckets.empty() || !attr_factory_)
        return;
    DrawLines(MakeLines(buckets), edge_group, traversal);
}

EdgeGroupShaderFancy::StyledLines EdgeGroupShaderFancy::MakeLines(const EdgeBuckets& buckets)
{
    StyledLines lines;
    lines.reserve(buckets.size());
    for (const auto& [style, points] : buckets)
    {
        const unsigned int n = (unsigned int)points.size();
        Qon::qxSmartPointer<Qon::Attrs::qxGeometryAttr> geometry = CreatePositionGeometry(points.data(), n);
        geometry->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_LINES, n / 2, 0, 0);
        lines.emplace_back(style, std::move(geometry));
    }
    return lines;
}

int EdgeGroupShaderFancy::DrawnWidth(const EdgeStyle& style, const EdgeProperty& key)
{
    // A stored width beyond the widest line kept is drawn at it.
    int width = std::min<int>(style.width, kLineWidthMax);
    if (key.highlighted && width <= 1)
        width = kSelectedMinWidth;
    return width;
}

void EdgeGroupShaderFancy::DrawKeptLines(const StyledLines& lines, Qon::korvanta::EdgeGroup* edge_group,
                                         Qon::Sg::qxCommonTraversal* traversal)
{
    // The lines are the whole picture's, decided once for every tile; each tile draws those that
    // reach into it.
    const TileWindow window(traversal);
    if (!window.Narrows() || !attr_factory_)
    {
        DrawLines(lines, edge_group, traversal);
        return;
    }
    // A line reaches half its width past its segment on either side, and past its ends at most the
    // half width's diagonal. Each style draws at a width of its own where it has one, else at the
    // width around it; one kept in force over everything inside it wins over both.
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    const Qon::Sg::qxAttrStack* widths =
        stack_mgr ? stack_mgr->getStack(Qon::Attrs::qxLineWidthAttr::getClassTypeSafe(), 0) : nullptr;
    const auto* around =
        widths ? dynamic_cast<const Qon::Attrs::qxLineWidthAttr*>(widths->getTopOrDefault()) : nullptr;
    const bool overridden =
        widths && widths->_cachedOverride >= 0 && widths->_cachedOverride < widths->getDepth();
    std::vector<float> reaches(lines.size(), -1.0f);
    for (size_t g = 0; g < lines.size(); ++g)
    {
        const int width = DrawnWidth(lines[g].first, edge_group->_edgeProperty);
        const Qon::Attrs::qxLineWidthAttr* drawn = around;
        if (width > 1 && !overridden)
            drawn = attr_factory_->GetLineWidth(width);
        if (drawn && std::isfinite(drawn->_width) && drawn->_width > 0.0f)
            reaches[g] = std::ceil(0.75f * drawn->_width) + 2.0f;
    }
    // The runs serve this frame alone: they go at the next frame, whose traversal no longer holds the
    // draws made of them.
    const Qon::korvanta::FrameInfo* frame_info = Qon::korvanta::FrameInfo::GetFrameInfo(traversal);
    const int frame = frame_info ? frame_info->frame_number_ : 0;
    if (frame != tile_frame_)
    {
        tile_lines_.clear();
        tile_frame_ = frame;
    }
    std::vector<size_t> together;
    StyledLines narrowed = LinesInWindow(lines, reaches, window, &together);
    DrawLines(narrowed, edge_group, traversal, false, &together);
    tile_lines_.insert(tile_lines_.end(), std::make_move_iterator(narrowed.begin()),
                       std::make_move_iterator(narrowed.end()));
}

void EdgeGroupShaderFancy::DrawLines(const StyledLines& lines, Qon::korvanta::EdgeGroup* edge_group,
                                     Qon::Sg::qxCommonTraversal* traversal, bool kept_by_shader,
                                     const std::vector<size_t>* together)
{
    if (!edge_group || !traversal)
    {
        KV_ASSERT((edge_group != NULL) && (traversal != NULL));
        return;
    }
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal->getAttrStackManager();
    if (!stack_mgr)
    {
        KV_ASSERT(stack_mgr != NULL);
        return;
    }
    Qon::Attrs::qxNonRefCountedAttrList* attr_list = edge_group->_attrList;
    if (!attr_list)
    {
        KV_ASSERT(attr_list != NULL);
        return;
    }
    KV_ASSERT(attr_list->getCount() == 0);
    if (lines.empty() || !attr_factory_)
        return;
    if (!geometry_shader_)
        geometry_shader_.adopt(Qon::korvanta::GeometryShader::_instantiateFromPool(nullptr));
    if (!geometry_attrs_)
        geometry_attrs_.adopt(Qon::Attrs::qxAttrList::_instantiateFromPool(nullptr));
    const EdgeProperty& key = edge_group->_edgeProperty;
    size_t next = 0;
    for (size_t drawn = 0; next < lines.size(); ++drawn)
    {
        const size_t from = next;
        const size_t share = together && drawn < together->size() ? (*together)[drawn] : 1;
        next = std::min(lines.size(), from + std::max<size_t>(share, 1));
        const EdgeStyle& style = lines[from].first;
        Qon::Attrs::qxColorAttr* color_attr = nullptr;
        if (style.color_index == -1)
        {
            Qon::korvanta::MaterialAttr* material_attr = GetEdgeMaterialAttr(key, traversal, attr_factory_);
            color_attr = material_attr ? material_attr->_color : attr_factory_->GetColor(kColorForeground);
        }
        else
        {
            color_attr = attr_factory_->GetColor(style.color_index);
        }
        if (color_attr)
            attr_list->append(color_attr);
        else
            KV_ASSERT(color_attr != NULL);
        if (style.stipple_index != -1)
        {
            if (Qon::Attrs::qxAttr* pattern = attr_factory_->GetLineStipple(style.stipple_index))
                attr_list->append(pattern);
            if (Qon::Attrs::qxAttr* state = attr_factory_->GetState(kStateLineStipple, true))
                attr_list->append(state);
        }
        const int width = DrawnWidth(style, key);
        if (width > 1)
        {
            if (Qon::Attrs::qxAttr* width_attr = attr_factory_->GetLineWidth(width))
                attr_list->append(width_attr);
        }
        const int count = attr_list->getCount();
        for (int i = 0; i < count; ++i)
            stack_mgr->fastPushAttr(attr_list->get(i));

        for (size_t g = from; g < next; ++g)
        {
            if (kept_by_shader)
                geometry_attrs_->append(lines[g].second.get());
            geometry_shader_->addGeometryAttr(lines[g].second.get());
        }
        traversal->dispatch(geometry_shader_.get());

        for (int i = 0; i < count; ++i)
            stack_mgr->fastPopAttr(attr_list->get(i));
        // The list holds no references: the factory keeps the attributes.
        attr_list->resizeAndSetCount(0, (int)sizeof(Qon::Attrs::qxAttr*));
        for (size_t g = from; g < next; ++g)
            geometry_shader_->removeGeometryAttr(0);
    }
}

} // namespace korvanta::graphics
