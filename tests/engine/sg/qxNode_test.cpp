/*
 * Checks that nodes and groups stay in step as the graph changes. A group's child list and its
 * children's parent lists mirror each other, and flags picked by a static mask travel from a child
 * up through all its parents, to be worked out again when a child leaves. References are counted
 * by hand in places, so the order of creating, appending and releasing matters. Two tests restart
 * the engine to watch class registration from an empty state, where a class has no meta object
 * until it is asked for or registered.
 */
#include "engine/sg/qxNode.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMetaEnum.h"
#include "engine/core/qxMetaObject.h"
#include "engine/sg/qxSwitch.h"
#include "engine/sg/qxTransform.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;

namespace
{
class qxNodeTest : public qxSgEngineTest
{
};

// Copies the parents in order and keeps repeats: a group that holds the node twice appears twice.
std::vector<qxNode*> parentsOf(const qxNode* node)
{
    std::vector<qxNode*> out;
    for (int i = 0; i < node->getParentCount(); ++i)
        out.push_back(node->getParent(i));
    return out;
}
} // namespace

TEST_F(qxNodeTest, RegisteringGroupRegistersNodeBeforeAndNodeListAfter)
{
    // A fresh engine without the library registered.
    Qon::qxReleaseVorthex();
    // The release has to come first. While the fixture's reference is held, another one would only
    // join the running engine, where the classes are already registered.
    Qon::qxRefVorthex(3200);
    EXPECT_EQ(qxNode::getClassMeta(), nullptr);
    qxGroup::dazRegister();
    ASSERT_NE(qxNode::getClassMeta(), nullptr);
    EXPECT_TRUE(qxNode::getClassMeta()->hasInternals());
    ASSERT_NE(qxNodeList::getClassMeta(), nullptr);
    EXPECT_TRUE(qxNodeList::getClassMeta()->hasInternals());
    EXPECT_TRUE(qxGroup::getClassMeta()->isOfType(qxNode::getClassMeta()));
    qxGroup::dazRegister(); // a second time changes nothing
    auto g = qxMake<qxGroup>();
    EXPECT_EQ(g->getRefCount(), 1u);
}

TEST_F(qxNodeTest, AbstractClassesMakeNoInstanceAndDynamicCastFollowsTheClass)
{
    // The old abstract time transform is made as its concrete successor.
    qxSmartPointer<qxTimeTransform> old;
    // _instantiateFromPool returns an object that already carries one reference, so it is adopted;
    // taking a further one would leave the object alive for good.
    old.adopt(qxTimeTransform::_instantiateFromPool(nullptr));
    ASSERT_FALSE(old.isNull());
    EXPECT_TRUE(old->isOfExactType(qxTimeTransform1_5::getClassMeta()));
    EXPECT_EQ(qxTransformSource::_instantiateFromPool(nullptr), nullptr);
    auto t = qxMake<qxTransform>();
    // The cast follows the class hierarchy: a transform is a group and keeps its address, a plain
    // node is not and gives null, and null goes in and out unharmed.
    EXPECT_EQ(qxGroup::dynamicCast(t.get()), t.get());
    EXPECT_EQ(qxGroup::dynamicCast(nullptr), nullptr);
    auto n = qxMake<qxNode>();
    EXPECT_EQ(qxGroup::dynamicCast(n.get()), nullptr);
}

TEST_F(qxNodeTest, ParentLinksFollowAppendAndRemove)
{
    auto a = qxMake<qxGroup>();
    auto b = qxMake<qxGroup>();
    auto leaf = qxMake<qxNode>();

    struct Step
    {
        const char* what;
        qxGroup* group;
        bool append; // else remove the first occurrence
        int answer;
        std::vector<qxNode*> parents;
    };
    // The steps build on each other. Appending answers the new child count, removing answers the
    // index the child had, or -1 if it was not there. Each occurrence has its own parent entry,
    // and removal takes the first: {a, b, a} becomes {b, a}.
    const Step steps[] = {
        {"append to a", a, true, 1, {a}},
        {"append to b", b, true, 1, {a, b}},
        {"append to a again", a, true, 2, {a, b, a}},
        {"remove from a (index 0)", a, false, 0, {b, a}},
        {"remove from b", b, false, 0, {a}},
        {"remove from b again", b, false, -1, {a}},
        {"remove last from a", a, false, 0, {}},
    };
    for (const Step& s : steps)
    {
        int answer = s.append ? s.group->appendChild(leaf) : s.group->removeChild(leaf.get());
        EXPECT_EQ(answer, s.answer) << s.what;
        EXPECT_EQ(parentsOf(leaf), s.parents) << s.what;
    }
    // The count is back to the test's own reference, so each append took one and each successful
    // removal gave it back.
    EXPECT_EQ(leaf->getRefCount(), 1u);
    EXPECT_EQ(a->appendChild(nullptr), -1);
    // An index past the end gives a null pointer and leaves the list alone.
    EXPECT_TRUE(a->removeChild(5).isNull());
    EXPECT_EQ(a->getChildCount(), 0);
}

TEST_F(qxNodeTest, RemovedChildIsHandedBackWithItsReference)
{
    auto g = qxMake<qxGroup>();
    qxNode* child = qxNode::_instantiateFromPool(nullptr);
    g->appendChild(child);
    child->release(); // the group holds the only reference now
    // The group's reference passes to the returned pointer. If the group dropped it first, the
    // child would be destroyed on the way out; a count of 1 also shows that none was added.
    qxSmartPointer<qxNode> back = g->removeChild(0);
    ASSERT_EQ(back.get(), child);
    EXPECT_EQ(child->getRefCount(), 1u);
    EXPECT_EQ(child->getParentCount(), 0);
}

TEST_F(qxNodeTest, ReleasingAGroupLeavesNoParentBehind)
{
    auto leaf = qxMake<qxNode>();
    {
        auto g = qxMake<qxGroup>();
        g->appendChild(leaf);
        g->appendChild(leaf);
        EXPECT_EQ(leaf->getParentCount(), 2);
    }
    // Parent entries are plain back links that hold no reference, so the dying group has to remove
    // both of its own, or the leaf would be left with pointers to a freed group.
    EXPECT_EQ(leaf->getParentCount(), 0);
    EXPECT_EQ(leaf->getRefCount(), 1u);
}

TEST_F(qxNodeTest, FlagPropagation)
{
    // root -> mid -> {x, y}; each case adds a transform or sets flags and checks every node's flags.
    struct Case
    {
        const char* what;
        int rootFlags, midFlags;
    };
    auto root = qxMake<qxGroup>();
    auto mid = qxMake<qxGroup>();
    auto other = qxMake<qxGroup>();
    root->appendChild(mid);
    EXPECT_EQ(root->getFlags(), 0);

    auto t1 = qxMake<qxTransform>();
    auto t2 = qxMake<qxTransform>();
    EXPECT_EQ(t1->getFlags(), qxNode::HAS_TRANSFORM);
    auto hidden = qxMake<qxNode>();
    hidden->setFlags(qxNode::IS_INVISIBLE | qxNode::HAS_LIGHT, true);

    struct Step
    {
        const char* what;
        std::function<void()> act;
        int root, mid;
    };
    // The numbers are flag bits: 2 is HAS_TRANSFORM and 1 is HAS_LIGHT. The steps are cumulative,
    // so removing t1 cannot just clear the bit: t2 still brings it, and only after t2 goes do mid
    // and then root drop to 0.
    const Step steps[] = {
        {"transform appended under mid", [&] { mid->appendChild(t1); }, 2, 2},
        {"second transform", [&] { mid->appendChild(t2); }, 2, 2},
        {"first removed: the second still brings the bit", [&] { mid->removeChild(t1.get()); }, 2, 2},
        {"second removed: cleared upwards", [&] { mid->removeChild(t2.get()); }, 0, 0},
        {"light and invisible: only the light travels", [&] { mid->appendChild(hidden); }, 1, 1},
        {"removed again", [&] { mid->removeChild(hidden.get()); }, 0, 0},
        {"transform under a second parent of mid",
         [&]
         {
             other->appendChild(mid);
             mid->appendChild(t1);
         },
         2, 2},
    };
    for (const Step& s : steps)
    {
        s.act();
        EXPECT_EQ(root->getFlags(), s.root) << s.what;
        EXPECT_EQ(mid->getFlags(), s.mid) << s.what;
    }
    // In the last step mid has two parents, and the bit must reach both of them, not only the one
    // it was first appended to.
    EXPECT_EQ(other->getFlags(), qxNode::HAS_TRANSFORM);

    // A transform never loses its own inherent flag when its last transform child goes.
    auto outer = qxMake<qxTransform>();
    auto inner = qxMake<qxTransform>();
    outer->appendChild(inner);
    outer->removeChild(inner.get());
    EXPECT_EQ(outer->getFlags(), qxNode::HAS_TRANSFORM);

    // A wider propagation mask lets the invisible bit travel too.
    unsigned int saved = qxNode::getPropagationMask();
    // The mask is static and applies to every node, so the old value is put back at the end; left
    // widened, it would change the flags expected in other tests.
    qxNode::setPropagationMask(saved | qxNode::IS_INVISIBLE);
    auto g = qxMake<qxGroup>();
    g->appendChild(hidden);
    EXPECT_EQ(g->getFlags(), qxNode::IS_INVISIBLE | qxNode::HAS_LIGHT);
    qxNode::setPropagationMask(saved);
}

TEST_F(qxNodeTest, InsertGroupAboveTakesTheNodesPlaceUnderEveryParent)
{
    auto p1 = qxMake<qxGroup>();
    auto p2 = qxMake<qxGroup>();
    auto before = qxMake<qxNode>();
    auto n = qxMake<qxNode>();
    auto g = qxMake<qxGroup>();
    p1->appendChild(before);
    p1->appendChild(n);
    p2->appendChild(n);
    // The new group takes over the node's index under each parent, 1 in p1 and 0 in p2, so
    // siblings keep their order. The node itself ends up with the group as its only parent,
    // entered once although two parents were replaced.
    n->insertGroupAbove(g);
    EXPECT_EQ(p1->getChild(1), g.get());
    EXPECT_EQ(p2->getChild(0), g.get());
    EXPECT_EQ(p1->getChildCount(), 2);
    EXPECT_EQ(parentsOf(g), (std::vector<qxNode*>{p1, p2}));
    EXPECT_EQ(parentsOf(n), (std::vector<qxNode*>{g}));
    EXPECT_EQ(g->getChild(0), n.get());
}

TEST_F(qxNodeTest, PostFileReadReconcilesParentLists)
{
    auto g = qxMake<qxGroup>();
    auto a = qxMake<qxNode>();
    auto b = qxMake<qxNode>();
    // As a reader leaves them: children listed, parent lists out of step.
    g->_childList->append(a);
    g->_childList->append(a);
    g->_childList->append(b);
    b->addParent(g);
    b->addParent(g);
    // The list was filled without appendChild(), so no parent entry was made for a. Reconciling
    // goes by the number of occurrences: a is listed twice and has none, so two are added; b is
    // listed once and has two, so one goes.
    g->postFileRead();
    EXPECT_EQ(parentsOf(a), (std::vector<qxNode*>{g, g}));
    EXPECT_EQ(parentsOf(b), (std::vector<qxNode*>{g}));
}

TEST_F(qxNodeTest, TransformabilityAndFindingNamedNodes)
{
    auto root = qxMake<qxGroup>();
    auto shared = qxMake<qxNode>();
    auto g1 = qxMake<qxGroup>();
    root->setName("root");
    shared->setName("leaf");
    root->appendChild(g1);
    g1->appendChild(shared);
    EXPECT_TRUE(root->isTransformable());
    auto g2 = qxMake<qxGroup>();
    g2->appendChild(shared);
    // A second parent makes the shared node untransformable, and the answer for root changes with
    // it although root itself was not touched: the question is passed down to the descendants.
    EXPECT_FALSE(shared->isTransformable());
    EXPECT_FALSE(root->isTransformable());

    // The search starts with the given node itself, and both name and type have to match: "leaf"
    // is found as a node but not as a group.
    EXPECT_EQ(qxNode::findNamedNodeOfType(root, "root", qxGroup::getClassTypeSafe()), root.get());
    EXPECT_EQ(qxNode::findNamedNodeOfType(root, "leaf", qxNode::getClassTypeSafe()), shared.get());
    EXPECT_EQ(qxNode::findNamedNodeOfType(root, "leaf", qxGroup::getClassTypeSafe()), nullptr);
    EXPECT_EQ(qxNode::findNamedNodeOfType(root, "none", qxNode::getClassTypeSafe()), nullptr);
}

TEST_F(qxNodeTest, NodeFlagsMetaEnumListsNineEntries)
{
    Core::qxMetaEnum* e = qxNode::getNODE_FLAGSMetaEnum();
    ASSERT_NE(e, nullptr);
    // The enum description is built once, and later calls return the same object.
    EXPECT_EQ(e, qxNode::getNODE_FLAGSMetaEnum());
    EXPECT_EQ(e->getEnumCount(), 9);
    EXPECT_STREQ(e->getIndexedEnumName(8).c_str(), "ENDBIT");
    // Entries are numbered from 0, so 8 is the last of nine. The value is stored with the name and
    // does not follow from the index.
    EXPECT_EQ(e->getIndexedEnumValue(8), 64);
}

TEST_F(qxNodeTest, LazyMetaObjectIsCompletedByRegistration)
{
    Qon::qxReleaseVorthex();
    Qon::qxRefVorthex(3200);
    EXPECT_EQ(qxSwitch::getClassMeta(), nullptr);
    // The lazy call creates only an empty meta object. Asking for the safe type then completes
    // that same object in place, so pointers taken early stay valid.
    Core::qxMetaObject* lazy = qxSwitch::getClassTypeLazy();
    ASSERT_NE(lazy, nullptr);
    EXPECT_FALSE(lazy->hasInternals());
    EXPECT_EQ(qxSwitch::getClassTypeSafe(), lazy);
    EXPECT_TRUE(lazy->hasInternals());
    // Its parents and the classes it needs came on the way.
    EXPECT_TRUE(qxGroup::getClassMeta()->hasInternals());
    EXPECT_TRUE(qxBitMask::getClassMeta()->hasInternals());
    // Registering the whole library afterwards registers only the rest.
    Qon::libQXSg_dazRegister();
    // Registering the library must find the class already done and keep its meta object; a new one
    // would leave the pointer held here out of date.
    EXPECT_EQ(qxSwitch::getClassMeta(), lazy);
    EXPECT_NE(Core::qxMetaObject::findType("qxLod"), nullptr);
}
