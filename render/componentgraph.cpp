/*
 * Keeps a scene graph in step with a model's components. Notifications merely record in
 * update_params_ what has changed; Update then rebuilds the whole graph or just the recorded
 * components, and clears the record. BuildComponent makes one node per component and enters it in
 * node_map_, so that a definition placed many times is built once and shared by its instances,
 * each under its own transform. When a component is rebuilt, its new node takes the old one's
 * place under the parents the old one had. Once a full update is pending, further notifications
 * add nothing.
 */
#include "render/componentgraph.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxGeometry.h"
#include "engine/sg/qxTransform.h"
#include "engine/utils/qxUtilsFields.h"
#include "foundation/cexception.h"
#include "geometry/boundingbox.h"
#include "geometry/plane.h"
#include "geometry/transformation.h"
#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/entity/entity.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/edge.h"
#include "model/topology/face.h"
#include "model/topology/polyline3d.h"
#include "platform/base/cores.h"
#include "render/builders/constructionlinebuilder.h"
#include "render/builders/constructionpointbuilder.h"
#include "render/builders/coordinatesystembuilder.h"
#include "render/builders/edgebuilder.h"
#include "render/builders/facebuilder.h"
#include "render/builders/polylinebuilder.h"
#include "render/builders/sectioncutbuilder.h"
#include "render/builders/sectionplanebuilder.h"
#include "render/graphicsutils.h"

namespace korvanta::graphics
{

using Qon::qxSmartPointer;
using Qon::korvanta::ComponentInstanceProperty;

namespace
{

// Rendering-options change codes that reach every component.
constexpr int kChangeDisplayColorByLayer = 16;
constexpr int kChangeDrawHidden = 26;
// For a definition of this type BuildComponent leaves the edges out and asserts that it holds no
// instances, construction geometry, polylines or section planes.
constexpr int kDefinitionTypeImage = 2;

// The twelve lines of a box over its corners (bit 0 of a corner's index selects the maximum x,
// bit 1 the maximum y, bit 2 the maximum z).
constexpr unsigned int kBoxLines[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7,
                                        7, 6, 6, 4, 0, 4, 1, 5, 3, 7, 2, 6};

// Three-way result with false before true, so that several comparisons can be chained and the
// first nonzero one decides.
int CompareFlags(bool a, bool b)
{
    return a == b ? 0 : (a ? 1 : -1);
}

// One run's keys of one kind of element: each key, the count of the run's elements filed under it
// and, once the runs are joined, the list it goes into and where in it the run's first one lies.
template <class Key> struct RunKeys
{
    std::vector<Key> keys;
    // Parallel to keys. Note fills counts during the first walk; lists and firsts stay empty until
    // JoinRuns sizes them.
    std::vector<size_t> counts, lists, firsts;
    size_t last = 0;

    // The run's number of the key. A run's elements nearly always share one: the last one met is
    // looked at first.
    template <class Less> uint32_t Note(const Key& key, Less less)
    {
        // Two keys are the same when neither is less than the other. This is also how the std::map
        // in JoinRuns decides, so a run and the joined lists agree on what one key is.
        auto same = [&](size_t k) { return !less(key, keys[k]) && !less(keys[k], key); };
        if (last < keys.size() && same(last))
        {
            ++counts[last];
            return (uint32_t)last;
        }
        // A linear search, cheap as long as a run holds few different keys.
        for (size_t k = 0; k < keys.size(); ++k)
            if (same(k))
            {
                last = k;
                ++counts[k];
                return (uint32_t)k;
            }
        // The new key's number is its index. It stays valid because keys are added at the end and
        // not removed.
        keys.push_back(key);
        counts.push_back(1);
        last = keys.size() - 1;
        return (uint32_t)last;
    }
};

// Numbers the keys of every run for the whole component and gives each run's keys their lists and
// first places, the runs in their order; the lists, one a key, are made at their size.
template <class Key, class Less, class Element>
std::vector<std::pair<Key, std::vector<Element*>>> JoinRuns(std::vector<RunKeys<Key>*> runs, Less less)
{
    // The map only finds a key's list number. The lists themselves stand in the order in which the
    // keys first turn up across the runs, not in key order.
    std::map<Key, size_t, Less> numbers(less);
    std::vector<std::pair<Key, std::vector<Element*>>> lists;
    std::vector<size_t> sizes;
    for (RunKeys<Key>* run : runs)
    {
        run->lists.resize(run->keys.size());
        run->firsts.resize(run->keys.size());
        for (size_t k = 0; k < run->keys.size(); ++k)
        {
            // lists.size() is the number the next list will get; it is stored only if the key is
            // new, otherwise the number found stays.
            auto [found, added] = numbers.try_emplace(run->keys[k], lists.size());
            if (added)
            {
                lists.emplace_back(run->keys[k], std::vector<Element*>());
                sizes.push_back(0);
            }
            run->lists[k] = found->second;
            // The places taken so far are where this run's share begins. If run 0 files 5 elements
            // under a key and run 1 files 3, their firsts are 0 and 5 and the list ends up with 8
            // places.
            run->firsts[k] = sizes[found->second];
            sizes[found->second] += run->counts[k];
        }
    }
    // Sizes are final only after the last run has been counted. Resizing now, once per list, means
    // that the second walk writes into storage that no longer moves.
    for (size_t list = 0; list < lists.size(); ++list)
        lists[list].second.resize(sizes[list]);
    return lists;
}

// Files a large component's edges and faces with their builders on a few threads, in two walks of
// runs that the threads take as they come free (one slowed by the machine's other work holds up no
// others), and hands the other elements to build_other in the component's order. The first walk notes
// each element's key among its run's own; the runs' keys are then joined in the runs' order, which
// gives every run its places in each key's list, and the second walk writes each element into its
// place: each list holds its elements in the component's order, as filed one after the other. The
// lists are made on this thread at their size: in its heap, the picture's large arrays reuse them once
// they are let go of, where lists grown on other threads would stay in those threads' heaps.
void FileInRuns(const std::vector<CDrawingElement*>& elements, unsigned threads, bool is_image_component,
                FaceBuilder& face_builder, EdgeBuilder& edge_builder,
                const std::function<void(CDrawingElement*)>& build_other)
{
    // A tag holds the kind in its two top bits and the key's number in the 30 bits below. The kind
    // bit keeps the tag of a face or edge with key number 0 apart from the tag 0 of an element
    // filed nowhere.
    constexpr uint32_t kFace = 1u << 31, kEdge = 1u << 30, kNumber = kEdge - 1;
    const size_t count = elements.size();
    const size_t run_count = 4 * (size_t)threads;
    // Rounded up so that the runs cover all elements: 1000 elements on 4 threads give 16 runs of
    // (1000 + 15) / 16 = 63, room for 1008. The minimum of 1 keeps the divisions by run_size valid
    // when there are no elements.
    const size_t run_size = std::max<size_t>((count + run_count - 1) / run_count, 1);
    struct Run
    {
        RunKeys<Qon::korvanta::FaceProperty> faces;
        RunKeys<Qon::korvanta::EdgeProperty> edges;
        std::vector<CDrawingElement*> others;
    };
    std::vector<Run> runs(run_count);
    // Each element's kind and its key's number in its run; 0 for one filed nowhere. Written whole by
    // the first walk, its pages are first touched by the threads that write them.
    std::unique_ptr<uint32_t[]> tags(new uint32_t[count]);
    platform::RunInRuns(count, run_size,
                        [&](size_t begin, size_t end)
                        {
                            // Relies on begin being a multiple of run_size, which makes the
                            // quotient the run's index. Each run has its own Run, so the walk
                            // needs no lock.
                            Run& run = runs[begin / run_size];
                            for (size_t i = begin; i < end; ++i)
                            {
                                CComponent::FetchElementAhead(elements, i);
                                // The array comes uninitialised from new, so the 0 must be written
                                // before any of the ways out of this pass of the loop.
                                tags[i] = 0;
                                CDrawingElement* element = elements[i];
                                if (!element || !element->IsDrawingElement())
                                    continue;
                                const int type = element->GetEntityType();
                                if (type == KVR_Face)
                                {
                                    Qon::korvanta::FaceProperty key;
                                    // When FiledKey refuses the face its tag stays 0 and the
                                    // second walk passes over it.
                                    if (FaceBuilder::FiledKey(static_cast<CFace*>(element), &key))
                                        tags[i] = kFace | run.faces.Note(key, FaceKeyLess());
                                }
                                // An image's outline is no edge of the model's.
                                else if (type == KVR_Edge)
                                {
                                    // A refused edge, like one of an image, ends here with tag 0;
                                    // it does not fall through to the other elements.
                                    Qon::korvanta::EdgeProperty key;
                                    if (!is_image_component &&
                                        EdgeBuilder::FiledKey(static_cast<CEdge*>(element), &key))
                                        tags[i] = kEdge | run.edges.Note(key, EdgeKeyLess());
                                }
                                else
                                    run.others.push_back(element);
                            }
                        });
    // Pointers into runs, taken in run order because JoinRuns hands out places in that order. The
    // vector must not grow from here on.
    std::vector<RunKeys<Qon::korvanta::FaceProperty>*> face_runs;
    std::vector<RunKeys<Qon::korvanta::EdgeProperty>*> edge_runs;
    for (Run& run : runs)
    {
        face_runs.push_back(&run.faces);
        edge_runs.push_back(&run.edges);
    }
    auto face_lists = JoinRuns<Qon::korvanta::FaceProperty, FaceKeyLess, CFace>(face_runs, FaceKeyLess());
    auto edge_lists = JoinRuns<Qon::korvanta::EdgeProperty, EdgeKeyLess, CEdge>(edge_runs, EdgeKeyLess());
    // Must use the same count and run_size as the first walk, or begin / run_size would pick a Run
    // whose key numbers do not belong to these tags.
    platform::RunInRuns(count, run_size,
                        [&](size_t begin, size_t end)
                        {
                            Run& run = runs[begin / run_size];
                            // Working copies of the first places, moved on with each element
                            // written.
                            std::vector<size_t> face_next = run.faces.firsts, edge_next = run.edges.firsts;
                            for (size_t i = begin; i < end; ++i)
                            {
                                const uint32_t tag = tags[i];
                                const uint32_t number = tag & kNumber;
                                // The run's key number leads to the joined list, and the cursor to
                                // the next free place in the run's own stretch of it. The
                                // stretches of different runs do not overlap, so threads can write
                                // into one list at once.
                                if (tag & kFace)
                                    face_lists[run.faces.lists[number]].second[face_next[number]++] =
                                        static_cast<CFace*>(elements[i]);
                                else if (tag & kEdge)
                                    edge_lists[run.edges.lists[number]].second[edge_next[number]++] =
                                        static_cast<CEdge*>(elements[i]);
                            }
                        });
    tags.reset();
    for (auto& [key, faces] : face_lists)
        face_builder.AddFaces(key, std::move(faces));
    for (auto& [key, edges] : edge_lists)
        edge_builder.AddEdges(key, std::move(edges));
    // Held back until both walks are over, because build_other changes builders and a map that
    // have no lock. Taking the runs in order restores the component's order.
    for (const Run& run : runs)
        for (CDrawingElement* element : run.others)
            build_other(element);
}

} // namespace

// The id is read once, here; a null entity gets 0. Comparing keys later uses the stored id and the
// pointer's value, without looking into the entity, so a stored key can still be searched for
// after its entity is gone.
EntityKey::EntityKey(const CEntity* entity_)
    : id(entity_ ? static_cast<unsigned int>(std::abs(entity_->GetId())) : 0u), entity(entity_)
{
}

bool EntityKey::operator<(const EntityKey& other) const
{
    if (entity == other.entity)
        return false;
    // A null entity sorts before all others.
    if (!entity || !other.entity)
        return !entity;
    // Ids come before addresses, so that the order does not depend on where the entities lie in
    // memory. Entities whose ids have the same absolute value are told apart by address.
    if (id != other.id)
        return id < other.id;
    return std::less<const CEntity*>()(entity, other.entity);
}

// Sorts by material, then layer, then the flags. Instances that compare equal share one group,
// which stores a single key, so a property left out here would be lost for all but the group's
// first instance.
bool ComponentInstanceKeyLess::operator()(const ComponentInstanceProperty& a,
                                          const ComponentInstanceProperty& b) const
{
    if (int c = CompareEntityOrder(static_cast<const CEntity*>(a.material),
                                   static_cast<const CEntity*>(b.material)))
        return c < 0;
    if (int c =
            CompareEntityOrder(static_cast<const CEntity*>(a.layer), static_cast<const CEntity*>(b.layer)))
        return c < 0;
    const int flags[] = {CompareFlags(a.hidden, b.hidden), CompareFlags(a.selected, b.selected),
                         CompareFlags(a.receives_shadows, b.receives_shadows),
                         CompareFlags(a.locked, b.locked), CompareFlags(a.mirrored, b.mirrored)};
    // The first flag that differs decides: a hidden instance sorts after a visible one whatever
    // their selection says.
    for (int c : flags)
        if (c)
            return c < 0;
    // Equal keys must give false, as std::map requires of its ordering.
    return false;
}

ComponentGraph::ComponentGraph() : model_(nullptr), rendering_options_(nullptr), render_context_(nullptr) {}

ComponentGraph::~ComponentGraph()
{
    node_map_.clear();
    update_params_.changed_components.clear();
    update_params_.erased_definitions.clear();
    axes_ = static_cast<Qon::Sg::qxNode*>(nullptr);
    root_ = static_cast<Qon::Sg::qxGroup*>(nullptr);
}

bool ComponentGraph::Initialize(CKorvantaModel* model, RenderContext* render_context)
{
    // On a null argument the graph is left as it was.
    if (!model || !render_context)
        return false;
    model_ = model;
    rendering_options_ = model->GetRenderingOptions();
    render_context_ = render_context;
    // The builders are given the address of build_context_, so it has to be filled before the
    // first component is built.
    build_context_.rendering_options_ = rendering_options_;
    build_context_.render_context_ = render_context_;
    // An earlier root is let go first. The new one is empty; RebuildRoot fills it during a full
    // update.
    root_ = static_cast<Qon::Sg::qxGroup*>(nullptr);
    root_.adopt(Qon::Sg::qxGroup::_instantiateFromPool(nullptr));
    return root_.get() != nullptr;
}

// ---- recording

void ComponentGraph::RecordPartial(CComponent* component)
{
    // Overwrites the type without a check: callers must have ruled out a pending full update, or
    // it would be cut down to a partial one. The set takes a component changed several times just
    // once.
    update_params_.type = UPDATE_PARTIAL;
    update_params_.changed_components.insert(EntityKey(component));
}

void ComponentGraph::OnRenderingOptionsChange(const RenderingOptionsChange* notification)
{
    if (!notification)
    {
        KV_ASSERT(notification != NULL);
        return;
    }
    // A full update already covers whatever this change could ask for.
    if (update_params_.type == UPDATE_FULL)
        return;
    // Changes matching none of these tests are not recorded and leave the graph as it is.
    if (notification->code == kChangeDisplayColorByLayer || notification->code == kChangeDrawHidden ||
        SectionCutBuilder::IsRelevantChange(notification) ||
        SectionPlaneBuilder::IsRelevantChange(notification) ||
        ConstructionGeometryBuilder::IsRelevantNotification(notification))
        update_params_.type = UPDATE_FULL;
}

void ComponentGraph::OnEntityChanged(CEntity* entity)
{
    if (!entity)
    {
        KV_ASSERT(entity != NULL);
        return;
    }
    if (update_params_.type == UPDATE_FULL)
        return;
    CComponent* component = nullptr;
    const int type = entity->GetEntityType();
    switch (type)
    {
    case KVR_ComponentInstance:
    case KVR_ConstructionLine:
    case KVR_ConstructionPoint:
    case KVR_Edge:
    case KVR_Face:
    case KVR_Group:
    case KVR_Image:
    case KVR_Layer:
    case KVR_Polyline3d:
    case KVR_SectionPlane:
    case KVR_Vertex:
    case KVR_FaceTextureCoords:
        // These entities have no node of their own in node_map_, so the component that holds them
        // is the one to rebuild. The cast gives null if the parent is no component, and the change
        // is then dropped.
        component = dynamic_cast<CComponent*>(entity->GetParentComponent());
        break;
    case KVR_Component:
    case KVR_ComponentDefinition:
        // A component stands for itself: its own node is rebuilt, not that of the components it is
        // placed in.
        component = static_cast<CComponent*>(entity);
        break;
    default:
        return;
    }
    // Components of another model have no place in this graph.
    if (!component || component->GetModel() != model_)
        return;
    if (type == KVR_Layer)
        update_params_.type = UPDATE_FULL;
    else
        RecordPartial(component);
}

void ComponentGraph::OnComponentNotification(const ComponentNotificationData* notification)
{
    if (!notification)
    {
        KV_ASSERT(notification != NULL);
        return;
    }
    CComponentDefinition* definition = notification->pDefinition;
    if (!definition)
    {
        KV_ASSERT(definition != NULL);
        return;
    }
    if (update_params_.type == UPDATE_FULL)
        return;
    if (definition->GetModel() == model_ && notification->kind == kComponentRemoved)
    {
        // Set directly instead of through RecordPartial, because the definition goes into the
        // erased set, which outranks the changed one in PartialUpdate.
        update_params_.type = UPDATE_PARTIAL;
        update_params_.erased_definitions.insert(EntityKey(definition));
    }
}

void ComponentGraph::OnTransactionEnd()
{
    if (update_params_.type == UPDATE_FULL || !model_)
        return;
    // The active component is recorded even if no entity of it reported a change.
    CComponent* active_comp = model_->GetActiveComponent();
    if (!active_comp)
        KV_ASSERT(active_comp != NULL);
    else
        update_params_.changed_components.insert(EntityKey(active_comp));
    // Cut lines cross component borders: every component showing a cut is rebuilt.
    if (rendering_options_ && (rendering_options_->GetSectionDisplayFlags() & kSectionDisplayCuts))
    {
        CComponent* root = model_->GetRootComponent();
        if (root && root->GetActiveSectionPlane())
            update_params_.changed_components.insert(EntityKey(root));
        // Covers the case of no root component too: definitions is then null and the loop is
        // skipped.
        if (CDefinitionList* definitions = root ? root->GetDefinitions() : nullptr)
            for (CComponentDefinition* definition : definitions->GetDefinitions())
                if (definition && definition->GetActiveSectionPlane())
                    update_params_.changed_components.insert(EntityKey(definition));
    }
    update_params_.type = UPDATE_PARTIAL;
}

// ---- updating

bool ComponentGraph::Update()
{
    // Copied because the record is reset before the return. The result tells that a pass was run,
    // not that a node really changed.
    const UpdateType type = update_params_.type;
    if (type == UPDATE_PARTIAL)
        PartialUpdate();
    else if (type == UPDATE_FULL)
        FullUpdate();
    // Reset after the pass, since FullUpdate and PartialUpdate assert the type and PartialUpdate
    // walks the two sets.
    update_params_.type = UPDATE_NONE;
    update_params_.changed_components.clear();
    update_params_.erased_definitions.clear();
    return type != UPDATE_NONE;
}

void ComponentGraph::FullUpdate()
{
    KV_ASSERT(update_params_.type == UPDATE_FULL);
    // Must happen before the rebuild, as BuildComponent would otherwise hand back the old nodes.
    // The axes node is kept, since it belongs to no component.
    node_map_.clear();
    RebuildRoot();
}

void ComponentGraph::RebuildRoot()
{
    if (!root_)
        return;
    // Counting down keeps the remaining indices valid while children are removed.
    for (int i = root_->getChildCount() - 1; i >= 0; --i)
        root_->removeChild(i);
    // The stored bound covered the children just removed.
    Qon::Utils::qxSetReference(root_.get(), Qon::Sg::qxNode::k_bound, nullptr);
    CComponent* root_component = model_ ? model_->GetRootComponent() : nullptr;
    if (!root_component)
        return;
    qxSmartPointer<Qon::Sg::qxNode> node = BuildComponent(root_component);
    if (node)
        root_->appendChild(node.get());
}

void ComponentGraph::PartialUpdate()
{
    KV_ASSERT(update_params_.type == UPDATE_PARTIAL);
    // Erased definitions go first and are looked up by their stored keys alone.
    for (const EntityKey& erased : update_params_.erased_definitions)
        RemoveComponent(erased);
    for (const EntityKey& changed : update_params_.changed_components)
    {
        // This test has to come before the pointer is used, as an erased definition may no longer
        // exist. A component without a node is not in the graph yet; it is built when an instance
        // of it is reached.
        if (update_params_.erased_definitions.count(changed) || !node_map_.count(changed))
            continue;
        auto* component = static_cast<CComponent*>(const_cast<CEntity*>(changed.entity));
        auto* definition = component->GetEntityType() == KVR_ComponentDefinition
                               ? static_cast<CComponentDefinition*>(component)
                               : nullptr;
        // A definition without instances is not drawn, so its node is dropped. If it is placed
        // again, BuildComponent finds no entry and builds it afresh. Anything that is not a
        // definition is rebuilt without this test.
        if (!definition || definition->GetInstanceCount() > 0)
            RebuildComponent(component);
        else
            RemoveComponent(changed);
    }
}

// Makes just this component's node anew. Definitions placed inside it are still in node_map_, so
// their existing nodes are hung into the new one.
bool ComponentGraph::RebuildComponent(CComponent* component)
{
    auto it = node_map_.find(EntityKey(component));
    if (it == node_map_.end())
        return false;
    // Holds the old node past the erase below, because ReplaceNode still needs its links to its
    // parents.
    qxSmartPointer<Qon::Sg::qxNode> old_node = it->second;
    // Without the erase BuildComponent would find the entry and return the old node.
    node_map_.erase(it);
    qxSmartPointer<Qon::Sg::qxNode> new_node = BuildComponent(component);
    if (!new_node)
        return false;
    ReplaceNode(old_node.get(), new_node.get());
    return true;
}

// Takes a key, not a component, so that it also works for one that no longer exists. Having no
// node to remove counts as success.
bool ComponentGraph::RemoveComponent(const EntityKey& component)
{
    auto it = node_map_.find(component);
    if (it != node_map_.end())
    {
        qxSmartPointer<Qon::Sg::qxNode> old_node = it->second;
        node_map_.erase(it);
        ReplaceNode(old_node.get(), nullptr);
    }
    return true;
}

// Puts new_node under the parents of old_node; a null new_node just takes the old one out.
void ComponentGraph::ReplaceNode(Qon::Sg::qxNode* old_node, Qon::Sg::qxNode* new_node)
{
    if (!old_node)
        return;
    Qon::Utils::qxSetReference(old_node, Qon::Sg::qxNode::k_bound, nullptr);
    // A copy of the list, because removeChild below changes the parents of old_node while the loop
    // is running.
    std::vector<Qon::Sg::qxNode*> parents;
    for (int i = 0; i < old_node->getParentCount(); ++i)
        parents.push_back(old_node->getParent(i));
    // The bounds of everything above the old node included its extent, so they are dropped all the
    // way up.
    for (Qon::Sg::qxNode* parent : parents)
        InvalidateBounds(parent);
    for (auto it = parents.rbegin(); it != parents.rend(); ++it)
    {
        auto* group = dynamic_cast<Qon::Sg::qxGroup*>(*it);
        if (!group)
            continue;
        group->removeChild(old_node);
        // Appended, so the new node comes after its siblings and does not take over the old one's
        // position.
        if (new_node)
            group->appendChild(new_node);
    }
}

// Climbs through all parents, as a shared definition can hang under many instances. An ancestor
// reached by several paths is visited once per path, and the climb ends only because the graph has
// no cycles.
void ComponentGraph::InvalidateBounds(Qon::Sg::qxNode* node)
{
    if (!node)
        return;
    Qon::Utils::qxSetReference(node, Qon::Sg::qxNode::k_bound, nullptr);
    for (int i = 0; i < node->getParentCount(); ++i)
        InvalidateBounds(node->getParent(i));
}

Qon::Sg::qxNode* ComponentGraph::FindNode(CComponent* component) const
{
    auto it = node_map_.find(EntityKey(component));
    return it == node_map_.end() ? nullptr : it->second.get();
}

// ---- building

qxSmartPointer<Qon::Sg::qxNode> ComponentGraph::BuildComponent(CComponent* component)
{
    if (!component)
    {
        KV_ASSERT(component);
        return qxSmartPointer<Qon::Sg::qxNode>();
    }
    // This is where sharing happens: of ten instances of one definition the first builds the node
    // and the other nine get the same one back.
    auto found = node_map_.find(EntityKey(component));
    if (found != node_map_.end())
        return found->second;

    qxSmartPointer<Qon::Sg::qxNode> node;
    bool is_image_component = false;
    if (component->GetEntityType() != KVR_ComponentDefinition)
    {
        qxSmartPointer<Qon::korvanta::RootComponent> root_node;
        root_node.adopt(Qon::korvanta::RootComponent::_instantiateFromPool(nullptr));
        root_node->_component = component;
        node = root_node.get();
    }
    else
    {
        auto* definition = static_cast<CComponentDefinition*>(component);
        qxSmartPointer<Qon::korvanta::ComponentDefinition> definition_node;
        definition_node.adopt(Qon::korvanta::ComponentDefinition::_instantiateFromPool(nullptr));
        definition_node->_definition = definition;
        // The box and the axes are set as separate fields of the definition's node, not appended
        // as children with its content.
        qxSmartPointer<Qon::Sg::qxGeometry> bounds = MakeBoundsGeometry(definition->GetBounds());
        Qon::Utils::qxSetReference(definition_node.get(),
                                   Qon::korvanta::ComponentDefinition::k_componentBounds, bounds.get());
        Qon::Utils::qxSetReference(definition_node.get(), Qon::korvanta::ComponentDefinition::k_componentAxes,
                                   GetAxesNode());
        is_image_component = definition->GetType() == kDefinitionTypeImage;
        node = definition_node.get();
    }
    if (!node)
        return node;
    // Entered first, so that a definition met again among its own contents finds its node.
    node_map_[EntityKey(component)] = node;
    auto* component_node = static_cast<Qon::Sg::qxGroup*>(node.get());

    // Done before the first face is filed, so that the normals are up to date for whatever reads
    // them from there on.
    if (CVertexNormalCalculator* normals = component->GetVertexNormals())
        normals->Calculate(component);

    // Faces, edges and other content go below content_parent, which becomes the clip node if a
    // section plane is active. The cut and the section plane symbols go to component_node instead,
    // outside the clipping.
    Qon::Sg::qxGroup* content_parent = component_node;
    if (CSectionPlane* section_plane = component->GetActiveSectionPlane())
    {
        KV_ASSERT(!is_image_component);
        qxSmartPointer<Qon::korvanta::ClipPlane> clip_node;
        clip_node.adopt(Qon::korvanta::ClipPlane::_instantiateFromPool(nullptr));
        const tavrel::geometry::CPlane& plane = section_plane->GetPlane();
        const double coefficients[4] = {plane.A(), plane.B(), plane.C(), plane.D()};
        float values[4];
        ToVec4f(values, coefficients);
        clip_node->_plane = Qon::Math::qxVec4f(values[0], values[1], values[2], values[3]);
        component_node->appendChild(clip_node.get());
        if (SectionCutBuilder::IsSectionCutVisible(section_plane, rendering_options_))
        {
            SectionCutBuilder cut_builder(&build_context_);
            qxSmartPointer<Qon::Sg::qxAttrSet> cut = cut_builder.Build(section_plane);
            if (cut)
                component_node->appendChild(cut.get());
        }
        // A raw pointer that outlives clip_node's scope. It stays valid because the clip node has
        // already been appended to the component's node.
        content_parent = clip_node.get();
    }

    // The builders only collect while the elements are gone through; their nodes are made
    // afterwards, grouped by kind.
    FaceBuilder face_builder(&build_context_, component);
    EdgeBuilder edge_builder(&build_context_, component);
    PolylineBuilder polyline_builder(&build_context_);
    ConstructionLineBuilder construction_line_builder(&build_context_);
    ConstructionPointBuilder construction_point_builder(&build_context_);
    SectionPlaneBuilder section_plane_builder(&build_context_);
    // Instances are sorted in here by their properties. Their definitions are built after the
    // component's own geometry, and that is where the recursion into nested components takes
    // place.
    InstanceMap instance_map;

    // Any element but an edge or a face is built in the component's order by its own builder.
    auto build_other = [&](CDrawingElement* element)
    {
        switch (element->GetEntityType())
        {
        case KVR_ComponentInstance:
        case KVR_Group:
        case KVR_Image:
        {
            KV_ASSERT(!is_image_component);
            auto* instance = dynamic_cast<CComponentInstance*>(element);
            if (!instance)
            {
                KV_ASSERT(instance != NULL);
                return;
            }
            ComponentInstanceProperty key;
            // Fills in the properties shared with other elements; the three set below exist for
            // instances alone. The key has to be complete before it is used in the map.
            GetElementProperty(instance, &key);
            key.receives_shadows = instance->ReceivesShadows();
            key.locked = instance->IsLocked();
            key.mirrored = instance->GetTransform().IsMirrored();
            instance_map[key].push_back(instance);
            return;
        }
        case KVR_ConstructionLine:
            KV_ASSERT(!is_image_component);
            if (ConstructionGeometryBuilder::IsVisible(element, rendering_options_))
                construction_line_builder.Add(static_cast<CConstructionLine*>(element));
            return;
        case KVR_ConstructionPoint:
            KV_ASSERT(!is_image_component);
            if (ConstructionGeometryBuilder::IsVisible(element, rendering_options_))
                construction_point_builder.Add(static_cast<CConstructionPoint*>(element));
            return;
        case KVR_Polyline3d:
            KV_ASSERT(!is_image_component);
            if (NodeBuilder::IsElementVisible(element, rendering_options_))
                polyline_builder.AddPolyline(static_cast<CPolyline3d*>(element));
            return;
        case KVR_SectionPlane:
        {
            KV_ASSERT(!is_image_component);
            auto* section_plane = static_cast<CSectionPlane*>(element);
            if (SectionPlaneBuilder::ShouldBuild(section_plane, rendering_options_))
                section_plane_builder.Add(section_plane);
            return;
        }
        // Other kinds of elements add nothing to the graph.
        default:
            return;
        }
    };
    const std::vector<CDrawingElement*>& elements = component->GetElements();
    // Below two threads the plain loop files the elements one by one. Both ways apply the same
    // rules: null entries and entities that are no drawing elements are skipped, as are an image's
    // edges.
    const unsigned threads = platform::PartsFor(elements.size());
    if (threads < 2)
    {
        for (size_t i = 0; i < elements.size(); ++i)
        {
            CComponent::FetchElementAhead(elements, i);
            CDrawingElement* element = elements[i];
            if (!element || !element->IsDrawingElement())
                continue;
            const int type = element->GetEntityType();
            if (type == KVR_Face)
                face_builder.AddFace(static_cast<CFace*>(element));
            // An image's outline is no edge of the model's.
            else if (type == KVR_Edge)
            {
                if (!is_image_component)
                    edge_builder.AddEdge(static_cast<CEdge*>(element));
            }
            else
                build_other(element);
        }
    }
    else
        FileInRuns(elements, threads, is_image_component, face_builder, edge_builder, build_other);

    // Here and below, a builder that collected nothing is not asked to build, and a null result is
    // not appended.
    if (face_builder.GetFaceCount() > 0)
    {
        auto faces = face_builder.Build();
        if (faces)
            content_parent->appendChild(faces.get());
    }
    if (edge_builder.GetEdgeCount() > 0)
    {
        qxSmartPointer<Qon::korvanta::EdgeGraph> edges = edge_builder.BuildEdgeGraph();
        if (edges)
            content_parent->appendChild(edges.get());
    }
    if (polyline_builder.GetPolylineCount() > 0)
    {
        qxSmartPointer<Qon::Sg::qxGroup> polylines = polyline_builder.BuildPolylineGraph();
        if (polylines)
            content_parent->appendChild(polylines.get());
    }
    if (construction_line_builder.count > 0)
    {
        qxSmartPointer<Qon::Sg::qxGroup> lines = construction_line_builder.Build();
        if (lines)
            content_parent->appendChild(lines.get());
    }
    if (construction_point_builder.count > 0)
    {
        qxSmartPointer<Qon::Sg::qxGroup> points = construction_point_builder.Build();
        if (points)
            content_parent->appendChild(points.get());
    }
    if (section_plane_builder.NumSectionPlanes() > 0)
    {
        qxSmartPointer<Qon::Sg::qxAttrSet> planes = section_plane_builder.Build();
        // Not content_parent: the symbol of the active plane would otherwise be clipped by that
        // same plane.
        if (planes)
            component_node->appendChild(planes.get());
    }
    if (!instance_map.empty())
    {
        qxSmartPointer<Qon::Sg::qxGroup> instances;
        instances.adopt(Qon::Sg::qxGroup::_instantiateFromPool(nullptr));
        // The map walks its keys in sorted order, so the groups' order does not depend on the
        // order of the elements.
        for (const auto& [key, list] : instance_map)
        {
            qxSmartPointer<Qon::korvanta::ComponentInstanceGroup> group = BuildInstanceGroup(list, key);
            if (group)
                instances->appendChild(group.get());
        }
        content_parent->appendChild(instances.get());
    }
    return node;
}

qxSmartPointer<Qon::korvanta::ComponentInstanceGroup>
ComponentGraph::BuildInstanceGroup(const std::vector<CComponentInstance*>& instances,
                                   const ComponentInstanceProperty& key)
{
    // One group per key, holding for each instance a set with a reference to the instance and a
    // transform, below which hangs the definition's node.
    qxSmartPointer<Qon::korvanta::ComponentInstanceGroup> group;
    group.adopt(Qon::korvanta::ComponentInstanceGroup::_instantiateFromPool(nullptr));
    if (!group)
        return group;
    group->_compInstProperty = key;
    for (CComponentInstance* instance : instances)
    {
        qxSmartPointer<Qon::Sg::qxAttrSet> set;
        set.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
        qxSmartPointer<Qon::korvanta::ComponentInstanceAttr> instance_attr;
        instance_attr.adopt(Qon::korvanta::ComponentInstanceAttr::_instantiateFromPool(nullptr));
        // The set is made per instance because the definition's node is shared and cannot tell
        // which instance it is reached through.
        instance_attr->_instance = instance;
        set->appendAttr(instance_attr.get());
        qxSmartPointer<Qon::Sg::qxTransform> transform;
        transform.adopt(Qon::Sg::qxTransform::_instantiateFromPool(nullptr));
        Qon::Math::qxMatrix44f matrix;
        ToMatrix44f(instance->GetTransform(), matrix);
        transform->setMatrix(&matrix);
        // Recurses into the definition, or finds its node if it was built before. If there is no
        // definition, BuildComponent asserts and returns null, and the transform is left without a
        // child.
        qxSmartPointer<Qon::Sg::qxNode> definition_node = BuildComponent(instance->GetDefinition());
        if (definition_node)
            transform->appendChild(definition_node.get());
        set->appendChild(transform.get());
        group->appendChild(set.get());
    }
    return group;
}

Qon::Sg::qxNode* ComponentGraph::GetAxesNode()
{
    // Built at the first call and then shared by all definition nodes, across full updates too. If
    // the builder returns null the next call tries again. axes_ holds the reference; callers get a
    // bare pointer.
    if (!axes_)
    {
        CoordinateSystemBuilder builder(&build_context_);
        qxSmartPointer<Qon::Sg::qxAttrSet> axes = builder.Build();
        axes_ = axes.get();
    }
    return axes_.get();
}

// Makes a wire box of 8 corners and 12 lines. GetCorner has to number the corners as kBoxLines
// expects: its second line joins corners 1 and 3, which differ in bit 1, so it runs along y at the
// maximum x.
qxSmartPointer<Qon::Sg::qxGeometry>
ComponentGraph::MakeBoundsGeometry(const tavrel::geometry::CBoundingBox3d& box)
{
    qxSmartPointer<Qon::Sg::qxGeometry> geometry;
    geometry.adopt(Qon::Sg::qxGeometry::_instantiateFromPool(nullptr));
    if (!geometry)
        return geometry;
    qxSmartPointer<Qon::Math::qxAABox> bound;
    bound.adopt(Qon::Math::qxAABox::_instantiateFromPool(nullptr));
    qxSmartPointer<Qon::Attrs::qxGeometryAttr> lines = CreatePositionGeometry(8);
    for (unsigned int i = 0; i < 8; ++i)
    {
        const tavrel::geometry::CPoint3d corner = box.GetCorner((int)i);
        SetBoundedPosition(lines.get(), i,
                           Qon::Math::qxVec3f((float)corner.X(), (float)corner.Y(), (float)corner.Z()),
                           bound.get());
    }
    qxSmartPointer<Qon::Gfx::qxIndexArray> indices;
    indices.adopt(Qon::Gfx::qxIndexArray::_instantiateFromPool(nullptr));
    // 24 indices are two for each of the 12 lines; 16 bits are ample for corner numbers 0 to 7.
    indices->configure(24, 0, Qon::Gfx::qxIndexArray::k16Bit, nullptr);
    for (unsigned int i = 0; i < 24; ++i)
        indices->setIndex(i, kBoxLines[i]);
    lines->configureIndexArray(indices.get());
    lines->configurePrimitive(Qon::Gfx::QX_GFX_DRAW_LINES, 12, 0, 0);
    // The bound handed along with each corner above becomes the geometry's own.
    Qon::Utils::qxSetReference(geometry.get(), Qon::Sg::qxNode::k_bound, bound.get());
    geometry->addGeometryAttr(lines.get());
    return geometry;
}

} // namespace korvanta::graphics
