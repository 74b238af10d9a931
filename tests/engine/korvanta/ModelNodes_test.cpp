/*
 * Checks that each kind of model node is handed to the shader in its own slot of a ShaderLibrary,
 * that the property keys sort field by field, and that the nodes' fields start, reset and release
 * as they should. Recording shaders write "name@slot" to one shared log, so a test reads the
 * visiting order from it. The library reaches the nodes through a field on the traversal, so a
 * test fills a library, sets it on the traversal and only then applies it.
 */
#include "engine/korvanta/ModelNodes.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/attrs/qxAttrFields.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/core/qxMetaObject.h"
#include "engine/korvanta/ModelLists.h"
#include "engine/korvanta/ShaderLibrary.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxFrustCullTraversal.h"
#include "engine/sg/qxGeometry.h"
#include "tests/engine/korvanta/korvantaTest_helpers.h"

namespace Qon::korvanta
{

using Sg::QX_TRAVERSAL_CONTINUE;
using Sg::QX_TRAVERSAL_PRUNE;
using Sg::QX_TRAVERSAL_RETURN;
using Sg::QX_TRAVERSAL_STOP;

namespace
{
// What the recording shaders saw: "node name@slot".
std::vector<std::string>& shaded()
{
    // One log serves the recording shaders of all node types, although each is a class of its own.
    // It lives until the program ends, so SetUp clears it before each test.
    static std::vector<std::string> log;
    return log;
}

// Records the node and its slot, visits the children when asked and answers a set result.
template <class Interface, class Node> class Recording : public Interface
{
public:
    Recording(int slot, QX_TRAVERSAL_RETURN answer, bool visitChildren)
        : slot_(slot), answer_(answer), visit_(visitChildren)
    {
    }
    QX_TRAVERSAL_RETURN Shade(Node* node, Sg::qxCommonTraversal* traversal) override
    {
        // Logged before the children are visited, so a parent stands ahead of its children in the
        // log.
        shaded().push_back(std::string(node->getName()) + "@" + std::to_string(slot_));
        // The shader decides whether the traversal goes further down: without this call the
        // children are not reached, whatever answer is returned.
        if (visit_)
            Sg::qxTraverseGroup(traversal, node);
        return answer_;
    }

private:
    int slot_;
    QX_TRAVERSAL_RETURN answer_;
    bool visit_;
};

// Fills every slot (or all but one) with recording shaders.
void fill(ShaderLibrary& library, QX_TRAVERSAL_RETURN answer, bool visit, int leaveEmpty = -1)
{
    // The slot is taken as a reference to a pointer, so the assignment changes the library's own
    // member. A filled slot belongs to the library, which deletes its shader when it is destroyed.
    auto put = [&](auto*& slot, auto* shader, int index)
    {
        // The default of -1 matches no index, so every slot is filled. For the slot left empty the
        // shader has already been made and nobody would own it, so it is deleted here.
        if (index == leaveEmpty)
            delete shader;
        else
            slot = shader;
    };
    // The slot number stands twice: inside the shader for the log, and as the last argument for
    // leaveEmpty. Both must agree with the member being filled, or the log and the skipped slot
    // would no longer match.
    put(library.root_component_shader_, new Recording<RootComponentShader, RootComponent>(0, answer, visit),
        0);
    put(library.component_definition_shader_,
        new Recording<ComponentDefinitionShader, ComponentDefinition>(1, answer, visit), 1);
    put(library.component_instance_group_shader_,
        new Recording<ComponentInstanceGroupShader, ComponentInstanceGroup>(2, answer, visit), 2);
    put(library.edge_graph_shader_, new Recording<EdgeGraphShader, EdgeGraph>(3, answer, visit), 3);
    put(library.edge_group_shader_, new Recording<EdgeGroupShader, EdgeGroup>(4, answer, visit), 4);
    put(library.face_graph_shader_, new Recording<FaceGraphShader, FaceGraph>(5, answer, visit), 5);
    put(library.face_group_shader_, new Recording<FaceGroupShader, FaceGroup>(6, answer, visit), 6);
    put(library.image_face_shader_, new Recording<ImageFaceShader, ImageFace>(7, answer, visit), 7);
    put(library.clip_plane_shader_, new Recording<ClipPlaneShader, ClipPlane>(8, answer, visit), 8);
}

// The name is what the recording shaders print, so it should differ from the other names in the
// graph.
template <class Node> qxSmartPointer<Node> named(const char* name)
{
    auto node = make<Node>();
    node->setName(name);
    return node;
}

// Gives each test an empty log and a fresh traversal that has room for the run-time fields but no
// library yet.
class ModelNodesTest : public KorvantaEngineTest
{
protected:
    void SetUp() override
    {
        KorvantaEngineTest::SetUp();
        // Must come before the traversal is made: an object gets room for these fields only when
        // it is created, and SetShaderLibrary would have no effect on an earlier one.
        registerTraversalFields();
        traversal = make<Sg::qxFrustCullTraversal>();
        traversal->setVisualContext(nullptr);
        shaded().clear();
    }
    void TearDown() override
    {
        // Released while the base fixture is still set up, the reverse of the order in SetUp.
        traversal = nullptr;
        KorvantaEngineTest::TearDown();
    }
    qxSmartPointer<Sg::qxFrustCullTraversal> traversal;
};
} // namespace

TEST_F(ModelNodesTest, EachNodeReachesTheShaderOfItsSlot)
{
    ShaderLibrary library;
    fill(library, QX_TRAVERSAL_CONTINUE, true);
    // The traversal holds a raw pointer and does not own the library, so the library has to stay
    // alive for as long as the traversal is applied.
    ShaderLibrary::SetShaderLibrary(&library, traversal);
    auto root = makeModelGraph();
    traversal->apply(root);
    // The order is depth first: the definition is the root's first child, so its whole subtree
    // (slots 1 to 7) is logged before the clip plane, the root's second child.
    EXPECT_EQ(shaded(),
              (std::vector<std::string>{"root@0", "definition@1", "instances@2", "edges@3", "edgeGroup@4",
                                        "faces@5", "faceGroup@6", "image@7", "clip@8"}));
}

TEST_F(ModelNodesTest, EmptySlotSkipsItsNodesAndWhatLiesBelow)
{
    ShaderLibrary library;
    // Slot 7 is the image face's; its pointer stays null while the other slots are filled.
    fill(library, QX_TRAVERSAL_CONTINUE, true, 7);
    ShaderLibrary::SetShaderLibrary(&library, traversal);
    auto root = makeModelGraph();
    // A face group under the image face: skipped with it.
    auto below = named<FaceGroup>("belowImage");
    auto* definition = static_cast<Sg::qxGroup*>(root->getChild(0));
    // Walks from the definition to its first child, the instance group, and on to that group's
    // second child, the face graph.
    auto* faces = static_cast<Sg::qxGroup*>(static_cast<Sg::qxGroup*>(definition->getChild(0))->getChild(1));
    // The casts above are unchecked. This one tests the type, so a change in the shape of the
    // graph stops the test here and not in a bad append.
    auto* image = ImageFace::dynamicCast(faces->getChild(1));
    ASSERT_NE(image, nullptr);
    image->appendChild(below);
    // Only the image face's own subtree drops out. The clip plane comes later in the walk and is
    // still shaded, so an empty slot does not stop the traversal.
    traversal->apply(root);
    // An image face is a face group, but slot 6 is not its slot.
    EXPECT_EQ(shaded(), (std::vector<std::string>{"root@0", "definition@1", "instances@2", "edges@3",
                                                  "edgeGroup@4", "faces@5", "faceGroup@6", "clip@8"}));
}

TEST_F(ModelNodesTest, WithoutALibraryNothingBelowIsVisited)
{
    ShaderLibrary library;
    // Filled but not set on the traversal, so an entry in the log would mean that a node had found
    // a library by some other way.
    fill(library, QX_TRAVERSAL_CONTINUE, true);
    auto root = makeModelGraph();
    // No library on the traversal: the root continues and its children are never seen.
    EXPECT_EQ(CommonTraverseRootComponent(traversal, root), QX_TRAVERSAL_CONTINUE);
    traversal->apply(root);
    EXPECT_TRUE(shaded().empty());
    // A library with nothing in the root's slot: the same.
    ShaderLibrary empty;
    ShaderLibrary::SetShaderLibrary(&empty, traversal);
    traversal->apply(root);
    EXPECT_TRUE(shaded().empty());
}

TEST_F(ModelNodesTest, ShaderResultsPassBackUnchanged)
{
    // CONTINUE is also what the root answers without a library, so PRUNE and STOP are the cases
    // that prove the shader's own answer comes back.
    for (QX_TRAVERSAL_RETURN answer : {QX_TRAVERSAL_CONTINUE, QX_TRAVERSAL_PRUNE, QX_TRAVERSAL_STOP})
    {
        ShaderLibrary library;
        // The shaders do not visit children here, so each call below concerns one node and returns
        // that node's answer alone.
        fill(library, answer, false);
        ShaderLibrary::SetShaderLibrary(&library, traversal);
        auto root = makeModelGraph();
        // The unchecked casts depend on the child order of makeModelGraph: definition first, clip
        // plane second.
        auto* definition = static_cast<ComponentDefinition*>(root->getChild(0));
        auto* clip = static_cast<ClipPlane*>(root->getChild(1));
        EXPECT_EQ(CommonTraverseRootComponent(traversal, root), answer);
        EXPECT_EQ(CommonTraverseComponentDefinition(traversal, definition), answer);
        EXPECT_EQ(CommonTraverseClipPlane(traversal, clip), answer);
        EXPECT_EQ(traversal->dispatch(definition), answer) << "through the traversal's own dispatch";
        // The library dies at the end of each round while the traversal lives on, so the pointer
        // is taken off first.
        ShaderLibrary::SetShaderLibrary(nullptr, traversal);
    }
}

TEST_F(ModelNodesTest, KeysOrderFieldByFieldAsUnsignedValues)
{
    CompareEdgeProperty less;
    EdgeProperty a, b;
    // Differing in the third byte only (the last flag): ordered by it.
    b.soft = true;
    // The soft flag is 0 in a and 1 in b and the other fields are equal, so a comes first and the
    // reverse question must be false.
    EXPECT_TRUE(less(a, b));
    EXPECT_FALSE(less(b, a));
    // Equal keys: false both ways.
    EXPECT_FALSE(less(a, a));
    // A copy is a separate object with equal fields, so this shows that the values are compared
    // and not the addresses of the keys.
    EdgeProperty c = b;
    EXPECT_FALSE(less(b, c));
    EXPECT_FALSE(less(c, b));
    // A first word with its top bit set sorts after one without.
    EdgeProperty high, low;
    // The expression leaves only the top bit set, 0x8000000000000000 with 64-bit pointers. Read as
    // a signed number it would be negative and sort before 1; read as unsigned it is the larger.
    high.material = reinterpret_cast<const void*>(~(~uintptr_t(0) >> 1));
    low.material = reinterpret_cast<const void*>(uintptr_t(1));
    EXPECT_TRUE(less(low, high));
    EXPECT_FALSE(less(high, low));
    // An earlier field decides before a later one.
    low.soft = true;
    // low now has the greater flag but still comes first: its material is smaller, and soft is
    // looked at only when the materials are equal.
    EXPECT_TRUE(less(low, high));

    CompareFaceProperty faceLess;
    FaceProperty f, g;
    g.layer = reinterpret_cast<const void*>(uintptr_t(8));
    f.front_projective = true;
    EXPECT_TRUE(faceLess(g, f)); // front_projective comes before layer
    EXPECT_FALSE(faceLess(f, f));

    CompareComponentInstanceProperty instanceLess;
    ComponentInstanceProperty p, q;
    q.mirrored = true;
    EXPECT_TRUE(instanceLess(p, q));
    // Now p is greater in locked and q in mirrored. The answer turns to false, so locked is
    // compared before mirrored.
    p.locked = true;
    EXPECT_FALSE(instanceLess(p, q));
}

TEST_F(ModelNodesTest, ModelPointersArePointerSizedAndResetClearsThem)
{
    auto root = make<RootComponent>();
    auto definition = make<ComponentDefinition>();
    EXPECT_EQ(root->_component, nullptr);
    EXPECT_EQ(RootComponent::k_component->_size, sizeof(void*));
    EXPECT_FALSE(RootComponent::k_component->isPersistent());
    // The key is stored whole inside the node, so the field must cover the full struct; a smaller
    // size would leave part of the key out of whatever works through the field.
    EXPECT_EQ(ComponentInstanceGroup::k_compInstProperty->_size, sizeof(ComponentInstanceProperty));
    EXPECT_EQ(FaceGroup::k_faceProperty->_size, sizeof(FaceProperty));
    EXPECT_EQ(EdgeGroup::k_edgeProperty->_size, sizeof(EdgeProperty));
    // Made with the node: the attribute lists; not made: the model lists and the geometries.
    EXPECT_NE(root->_attrList, nullptr);
    auto group = make<FaceGroup>();
    EXPECT_NE(group->_attrList, nullptr);
    EXPECT_EQ(group->_faceList, nullptr);
    EXPECT_EQ(group->_bulkGeometry[0], nullptr);
    EXPECT_EQ(group->_clusteredGeometry[1], nullptr);
    auto instances = make<ComponentInstanceGroup>();
    EXPECT_NE(instances->_overrideAttrList, nullptr);

    // Only a non-null address is needed. It leads to a local int, so resetFields may forget these
    // pointers but must not release what they point to.
    int model = 0;
    root->_component = reinterpret_cast<CComponent*>(&model);
    definition->_definition = reinterpret_cast<CComponentDefinition*>(&model);
    root->resetFields();
    definition->resetFields();
    EXPECT_EQ(root->_component, nullptr);
    EXPECT_EQ(definition->_definition, nullptr);
}

TEST_F(ModelNodesTest, CountedReferencesAreReleasedWithTheNode)
{
    auto group = make<FaceGroup>();
    auto list = make<FaceList>();
    auto geometry = make<Sg::qxGeometry>();
    Attrs::qxSetReference(group, FaceGroup::k_faceList, list);
    // Index 1 is used so that an element other than the first is shown to be counted and released
    // too.
    static_cast<Core::qxObjectRefArrayMetaField*>(FaceGroup::k_bulkGeometry)->set(group, 1, geometry);
    // One count is held by the local pointer and one by the group's field.
    EXPECT_EQ(list->getRefCount(), 2u);
    EXPECT_EQ(geometry->getRefCount(), 2u);
    // Drops the only reference to the group. Its destruction gives back the count it held on the
    // list and on the geometry, which leaves the two local pointers.
    group = static_cast<FaceGroup*>(nullptr);
    EXPECT_EQ(list->getRefCount(), 1u);
    EXPECT_EQ(geometry->getRefCount(), 1u);
}

} // namespace Qon::korvanta
