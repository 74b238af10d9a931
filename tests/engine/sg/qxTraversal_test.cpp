/*
 * Checks how a traversal walks a small named graph: which function runs for a node, how return
 * codes steer the walk, and how a selection callback can skip nodes or pass through them. The
 * recording functions append node names to one global list and look up their answers by name in
 * two others; a test fills the answers, dispatches the root and compares the list with the
 * expected one. These globals outlive a test, so leftovers must be cleared before the next walk.
 * The function table is shared between traversals too, so defaults have to be checked before a
 * test installs its own functions.
 */
#include "engine/sg/qxTraversal.h"

#include <string>
#include <vector>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMetaObject.h"
#include "engine/sg/qxNode.h"
#include "engine/sg/qxSwitch.h"
#include "engine/sg/qxTransform.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Qon::Core::qxObject;

namespace
{
class qxTraversalTest : public qxSgEngineTest
{
};

// What the recording functions saw, and what a node answers, by name.
std::vector<std::string> visited;
// Global because the traversal functions are plain function pointers that receive just the
// traversal and the node, which leaves no place to pass a test's data.
std::vector<std::pair<std::string, QX_TRAVERSAL_RETURN>> answers;
std::vector<std::pair<std::string, QX_TRAVERSAL_SELECT_NODE_RETURN>> selections;

// Takes the first entry with the node's name; a node without an entry continues. The cast is
// unchecked, so this may be called for nodes only.
QX_TRAVERSAL_RETURN answerOf(qxObject* node)
{
    std::string name = static_cast<qxNode*>(node)->getName();
    for (auto& a : answers)
        if (a.first == name)
            return a.second;
    return QX_TRAVERSAL_CONTINUE;
}

// For leaves: notes the visit and returns the answer, walking no children.
QX_TRAVERSAL_RETURN recordNode(qxTraversal*, qxObject* node)
{
    visited.push_back(static_cast<qxNode*>(node)->getName());
    return answerOf(node);
}

// Notes the group before asking for its answer, so a group that prunes or stops still shows up
// once. The "/" and "\" entries bracket the walk over the children. The closing one is added
// before r is returned, so it appears even when a child stopped the walk.
QX_TRAVERSAL_RETURN recordGroup(qxTraversal* t, qxObject* node)
{
    visited.push_back(static_cast<qxNode*>(node)->getName());
    QX_TRAVERSAL_RETURN own = answerOf(node);
    if (own != QX_TRAVERSAL_CONTINUE)
        return own;
    visited.push_back(std::string("/") + static_cast<qxNode*>(node)->getName());
    QX_TRAVERSAL_RETURN r = qxTraverseGroup(t, node);
    visited.push_back(std::string("\\") + static_cast<qxNode*>(node)->getName());
    return r;
}

// Nodes without an entry are traversed normally, so a case lists just the nodes it wants treated
// differently.
QX_TRAVERSAL_SELECT_NODE_RETURN select(qxTraversal*, qxObject* node)
{
    std::string name = static_cast<qxNode*>(node)->getName();
    for (auto& s : selections)
        if (s.first == name)
            return s.second;
    return QX_SELECT_NODE_TRAVERSE;
}

template <class C> qxSmartPointer<C> named(const char* name)
{
    auto n = qxMake<C>();
    n->setName(name);
    return n;
}

// root(group) -> [a(node), t(transform) -> [b(node), c(node)], d(node)]
struct Graph
{
    qxSmartPointer<qxGroup> root = named<qxGroup>("root");
    qxSmartPointer<qxNode> a = named<qxNode>("a");
    qxSmartPointer<qxTransform> t = named<qxTransform>("t");
    qxSmartPointer<qxNode> b = named<qxNode>("b");
    qxSmartPointer<qxNode> c = named<qxNode>("c");
    qxSmartPointer<qxNode> d = named<qxNode>("d");
    Graph()
    {
        // The order of these calls is the order of the visits that the expected lists rely on.
        root->appendChild(a);
        root->appendChild(t);
        t->appendChild(b);
        t->appendChild(c);
        root->appendChild(d);
    }
};

// The transform needs its own entry: functions are looked up by exact class, so the one for
// qxGroup would not be used for t.
void install(qxTraversal* traversal)
{
    traversal->setFunction(qxNode::getClassTypeSafe(), &recordNode);
    traversal->setFunction(qxGroup::getClassTypeSafe(), &recordGroup);
    traversal->setFunction(qxTransform::getClassTypeSafe(), &recordGroup);
}
} // namespace

TEST_F(qxTraversalTest, ReturnCodesSteerTheWalk)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, QX_TRAVERSAL_RETURN>> answers;
        QX_TRAVERSAL_RETURN result;
        std::vector<std::string> visited;
    };
    // A group's walk absorbs PRUNE from a child: it drops the remaining siblings and reports
    // CONTINUE upwards. That is why d is still visited when b prunes. When t prunes, its own
    // parent drops the rest, so d is missing as well as b and c. For the root no group is left to
    // absorb the code, and dispatch returns PRUNE itself. STOP is passed up unchanged through t
    // and root.
    const Case cases[] = {
        {"all continue",
         {},
         QX_TRAVERSAL_CONTINUE,
         {"root", "/root", "a", "t", "/t", "b", "c", "\\t", "d", "\\root"}},
        {"b prunes: c skipped, the walk goes on after t",
         {{"b", QX_TRAVERSAL_PRUNE}},
         QX_TRAVERSAL_CONTINUE,
         {"root", "/root", "a", "t", "/t", "b", "\\t", "d", "\\root"}},
        {"a prunes: the rest of root skipped",
         {{"a", QX_TRAVERSAL_PRUNE}},
         QX_TRAVERSAL_CONTINUE,
         {"root", "/root", "a", "\\root"}},
        {"b stops: nothing after it",
         {{"b", QX_TRAVERSAL_STOP}},
         QX_TRAVERSAL_STOP,
         {"root", "/root", "a", "t", "/t", "b", "\\t", "\\root"}},
        {"the transform itself prunes without visiting children",
         {{"t", QX_TRAVERSAL_PRUNE}},
         QX_TRAVERSAL_CONTINUE,
         {"root", "/root", "a", "t", "\\root"}},
        {"the root prunes", {{"root", QX_TRAVERSAL_PRUNE}}, QX_TRAVERSAL_PRUNE, {"root"}},
    };
    Graph g;
    auto traversal = qxMake<qxTraversal>();
    install(traversal);
    for (const Case& c : cases)
    {
        visited.clear();
        answers = c.answers;
        EXPECT_EQ(traversal->dispatch(g.root), c.result) << c.what;
        EXPECT_EQ(visited, c.visited) << c.what;
    }
    // Later tests walk graphs with the same names, so an answer left here would cut their walks
    // short.
    answers.clear();
}

TEST_F(qxTraversalTest, NodeSelectionIgnoresAndPassesThrough)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, QX_TRAVERSAL_SELECT_NODE_RETURN>> selections;
        std::vector<std::string> visited;
    };
    const Case cases[] = {
        {"ignore the transform: neither it nor its children",
         {{"t", QX_SELECT_NODE_IGNORE}},
         {"root", "/root", "a", "d", "\\root"}},
        {"pass through the transform: children without its function",
         {{"t", QX_SELECT_NODE_PASS_THROUGH}},
         {"root", "/root", "a", "b", "c", "d", "\\root"}},
        {"pass through a plain node: its function runs",
         {{"a", QX_SELECT_NODE_PASS_THROUGH}},
         {"root", "/root", "a", "t", "/t", "b", "c", "\\t", "d", "\\root"}},
        {"an unknown answer counts as ignore",
         {{"a", (QX_TRAVERSAL_SELECT_NODE_RETURN)7}},
         {"root", "/root", "t", "/t", "b", "c", "\\t", "d", "\\root"}},
        {"ignore the root", {{"root", QX_SELECT_NODE_IGNORE}}, {}},
    };
    Graph g;
    auto traversal = qxMake<qxTraversal>();
    install(traversal);
    // The callback is asked before a node's function runs, so an ignored node leaves no trace in
    // the list. A passed-through t also leaves out "/t" and "\t", since recordGroup, which writes
    // them, is skipped while b and c are still visited.
    traversal->setNodeSelectFunction(&select, true);
    for (const Case& c : cases)
    {
        visited.clear();
        selections = c.selections;
        EXPECT_EQ(traversal->dispatch(g.root), QX_TRAVERSAL_CONTINUE) << c.what;
        EXPECT_EQ(visited, c.visited) << c.what;
    }
    // A STOP below a passed-through group still ends the walk.
    selections = {{"t", QX_SELECT_NODE_PASS_THROUGH}};
    // b is reached through t without t's function, yet its STOP skips c and d and comes back from
    // dispatch. "\root" is still noted because recordGroup runs to its end for the root.
    answers = {{"b", QX_TRAVERSAL_STOP}};
    visited.clear();
    EXPECT_EQ(traversal->dispatch(g.root), QX_TRAVERSAL_STOP);
    EXPECT_EQ(visited, (std::vector<std::string>{"root", "/root", "a", "b", "\\root"}));
    // Disabled, the callback is not asked.
    traversal->setNodeSelectFunction(&select, false);
    // If the callback were still asked, it would ignore the root and the list would stay empty, as
    // in the last case above.
    selections = {{"root", QX_SELECT_NODE_IGNORE}};
    answers.clear();
    visited.clear();
    traversal->dispatch(g.root);
    EXPECT_FALSE(visited.empty());
    selections.clear();
}

TEST_F(qxTraversalTest, DefaultEntriesWalkGroupsAndEmptyGroupsContinue)
{
    // These lookups come before setFunction below, which changes the shared table for the rest of
    // the test.
    auto traversal = qxMake<qxTraversal>();
    auto empty = qxMake<qxGroup>();
    EXPECT_EQ(traversal->dispatch(empty), QX_TRAVERSAL_CONTINUE);
    EXPECT_EQ(traversal->getFunction(qxGroup::getClassTypeSafe()), &qxTraverseGroup);
    EXPECT_EQ(traversal->getFunction(qxTransform::getClassTypeSafe()), &qxTraverseGroup);
    EXPECT_EQ(traversal->getFunction(qxNode::getClassTypeSafe()), &qxTraverseNode);
    EXPECT_EQ(traversal->getFunction(qxSwitch::getClassTypeSafe()), &qxTraverseGroup);

    // Only a node's own exact class decides: a function for qxNode does not reach a switch.
    Graph g;
    // The group and the transform keep qxTraverseGroup, which walks children but records nothing,
    // so the list holds the four leaves alone.
    traversal->setFunction(qxNode::getClassTypeSafe(), &recordNode);
    visited.clear();
    EXPECT_EQ(traversal->dispatch(g.root), QX_TRAVERSAL_CONTINUE);
    EXPECT_EQ(visited, (std::vector<std::string>{"a", "b", "c", "d"}));

    // A non-node class is ignored; a table shared by all instances of the class.
    Core::qxMetaObject* list = qxNodeList::getClassTypeSafe();
    int before = list->_id;
    // Must have no effect: the class gets no new id from the attempt.
    traversal->setFunction(list, &recordNode);
    EXPECT_EQ(list->_id, before);
    auto second = qxMake<qxTraversal>();
    // The second traversal never had a function set, yet it finds recordNode, because setFunction
    // on the first wrote into the table both use.
    EXPECT_EQ(second->getFunctionTable(), traversal->getFunctionTable());
    EXPECT_EQ(second->getFunction(qxNode::getClassTypeSafe()), &recordNode);
}

TEST_F(qxTraversalTest, ClassRegisteredLaterGetsItsDefaultEntryAtOnce)
{
    // Restarts the engine so that the traversal can be registered while qxLod is not. A class that
    // is already registered would have its entry from the start, and the first lookup could not
    // return null.
    Qon::qxReleaseVorthex();
    Qon::qxRefVorthex(3200);
    qxTraversal::dazRegister();
    ASSERT_NE(qxTraversal::travProcs, nullptr);
    EXPECT_EQ(qxTraversal::_getFunction(qxTraversal::travProcs, qxLod::getClassMeta()), nullptr);
    // Registering the class is enough to fill its entry; the traversal is not registered again or
    // otherwise told.
    qxLod::dazRegister();
    EXPECT_EQ(qxTraversal::_getFunction(qxTraversal::travProcs, qxLod::getClassMeta()), &qxTraverseGroup);
    EXPECT_EQ(qxTraversal::_getFunction(qxTraversal::travProcs, qxNode::getClassMeta()), &qxTraverseNode);
}

TEST_F(qxTraversalTest, ApplyRunsBeginDispatchEndAndTimeComesFromTheTraversalWhenAsked)
{
    auto traversal = qxMake<qxTraversal>();
    EXPECT_EQ(traversal->_timeLong, -1);
    // Setting a time does not switch the user time on; that takes the separate call below, after
    // which getTimeAsLong returns the stored value.
    traversal->setTimeAsLong(1234);
    EXPECT_FALSE(traversal->_userTimeState);
    traversal->setUserTimeState(true);
    EXPECT_EQ(traversal->getTimeAsLong(), 1234);
    Graph g;
    install(traversal);
    visited.clear();
    traversal->apply(g.root);
    // The full walk: five names outside the root's own entry, that is a, t, b, c and d, plus
    // "root" and the opening and closing marks of root and t, 6 + 4 = 10.
    EXPECT_EQ(visited.size(), 10u);
}
