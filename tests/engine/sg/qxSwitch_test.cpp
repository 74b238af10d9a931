/*
 * Exercises three ways a parent node picks which children to show: a bit mask, elapsed time, and
 * squared distance. Children are added first, since the selectors answer with one of them or with
 * null. The time and distance selectors keep state between calls, so the order of requests is part
 * of what is tested: the first time request fixes the start, and a distance choice can depend on
 * the previous one until a reset.
 */
#include "engine/sg/qxSwitch.h"

#include <vector>

#include "engine/utils/qxUtilsFields.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;

namespace
{
class qxSwitchTest : public qxSgEngineTest
{
};

// The returned vector holds its own reference to each node, so a child taken out of its parent
// stays alive and its raw pointer can still be compared.
std::vector<qxSmartPointer<qxNode>> nodes(int n)
{
    std::vector<qxSmartPointer<qxNode>> out;
    for (int i = 0; i < n; ++i)
        out.push_back(qxMake<qxNode>());
    return out;
}
} // namespace

TEST_F(qxSwitchTest, MaskFollowsChildCountWithoutMovingBits)
{
    auto s = qxMake<qxSwitch>();
    auto n = nodes(3);
    for (auto& c : n)
        s->appendChild(c);
    EXPECT_EQ(s->getChildMask()->getBitCount(), 3u);
    EXPECT_FALSE(s->isChildActive(0)); // a new child is inactive
    s->activateChild(1);
    EXPECT_TRUE(s->isChildActive(1));
    // The bits stay where they are: the former child 2 takes over bit 1 and is now shown.
    EXPECT_EQ(s->removeChild(0), n[0].get());
    EXPECT_EQ(s->getChildMask()->getBitCount(), 2u);
    EXPECT_EQ(s->getChild(1), n[2].get());
    EXPECT_TRUE(s->isChildActive(1));
    EXPECT_FALSE(s->isChildActive(0));
    EXPECT_EQ(s->removeChild(5), nullptr);

    s->activateAllChildren();
    EXPECT_TRUE(s->isChildActive(0) && s->isChildActive(1));
    s->deactivateChild(0);
    EXPECT_FALSE(s->isChildActive(0));
    s->deactivateAllChildren();
    EXPECT_FALSE(s->isChildActive(1));
    // Putting the former child 0 back widens the mask from 2 bits to 3, the same bookkeeping as on
    // append.
    s->insertChild(0, n[0]);
    EXPECT_EQ(s->getChildMask()->getBitCount(), 3u);
    EXPECT_TRUE(s->isChildrenOrdered());
}

TEST_F(qxSwitchTest, TimeSwitchSelection)
{
    struct Case
    {
        int mode;
        double t;
        int child; // -1: none
    };
    // The clock starts at 10 and the children end at 1, 2 and 3, so one pass lasts 3. At 13.5 the
    // elapsed 3.5 wraps to 0.5 under REPEAT, child 0, while BOUNCE runs back to 6 - 3.5 = 2.5,
    // child 2. At 16.5 BOUNCE is on its third pass, at 0.5 again. A time before the start gives
    // child 0.
    const Case cases[] = {
        {qxTimeSwitch::REPEAT, 10.5, 0}, {qxTimeSwitch::REPEAT, 11.5, 1}, {qxTimeSwitch::REPEAT, 12.5, 2},
        {qxTimeSwitch::REPEAT, 13.5, 0}, {qxTimeSwitch::BOUNCE, 12.5, 2}, {qxTimeSwitch::BOUNCE, 13.5, 2},
        {qxTimeSwitch::BOUNCE, 14.5, 1}, {qxTimeSwitch::BOUNCE, 15.5, 0}, {qxTimeSwitch::BOUNCE, 16.5, 0},
        {qxTimeSwitch::CLAMP, 11.5, 1},  {qxTimeSwitch::CLAMP, 20.0, 2},  {qxTimeSwitch::REPEAT, 9.0, 0},
    };
    auto n = nodes(3);
    for (const Case& c : cases)
    {
        auto s = qxMake<qxTimeSwitch>();
        // Appended out of order: each goes to the place of its end time.
        s->appendChild(n[2], 3.0);
        s->appendChild(n[0], 1.0);
        s->appendChild(n[1], 2.0);
        ASSERT_EQ(s->getChild(0), n[0].get());
        s->_playMode = c.mode;
        EXPECT_EQ(s->getNode(10.0), n[0].get()); // the first request starts the clock
        EXPECT_EQ(s->getNode(c.t), n[c.child].get()) << "mode " << c.mode << " at " << c.t;
    }
    auto empty = qxMake<qxTimeSwitch>();
    EXPECT_EQ(empty->getNode(4.0), nullptr);
    // The first request sets the start time even when there is no child to return.
    EXPECT_EQ(empty->_startTime, 4.0);
}

TEST_F(qxSwitchTest, LevelOfDetailSelection)
{
    auto lod = qxMake<qxLod>();
    auto n = nodes(3);
    for (auto& c : n)
        lod->appendChild(c);
    for (float r : {0.0f, 100.0f, 400.0f})
        lod->_rangeList->append(r);

    struct Step
    {
        float d2;
        int child;
    };
    // Ranges are squared distances, so 100 means 10 units. A boundary belongs to the farther
    // child: 99 selects child 0, 100 selects child 1. Steps jump both ways because each call
    // begins from the last selection.
    const Step plain[] = {{50, 0}, {150, 1}, {1e6f, 2}, {399, 1}, {99, 0}, {100, 1}, {0, 0}, {400, 2}};
    for (const Step& s : plain)
    {
        qxNode* chosen = lod->select(s.d2);
        EXPECT_EQ(chosen, s.child < 0 ? nullptr : n[s.child].get()) << s.d2;
        EXPECT_EQ(lod->getLastSelectedLod(), s.child) << s.d2;
    }

    // Hysteresis 1 on boundary 1: child 1 holds down to 81 (9 squared).
    lod->reset();
    qxSmartPointer<Core::qxFloatList> h;
    h.adopt(Core::qxFloatList::_instantiateFromPool(nullptr));
    // Entries line up with _rangeList: 0 for the range at 0, 1 for the one at 100.
    h->append(0.0f);
    h->append(1.0f);
    Utils::qxSetReference(lod, qxLod::k_hysteresisList, h);
    // Order matters. 90 and 81 keep child 1 because it was already chosen; 99 gives child 0
    // because 80.5 had just switched to it. 121 is 11 squared, the boundary distance 10 plus the
    // hysteresis 1.
    const Step hysteresis[] = {{150, 1}, {90, 1}, {81, 1}, {80.5f, 0}, {99, 0}, {121, 1}};
    for (const Step& s : hysteresis)
        EXPECT_EQ(lod->select(s.d2), n[s.child].get()) << s.d2;
}

TEST_F(qxSwitchTest, LevelOfDetailEdges)
{
    auto lod = qxMake<qxLod>();
    auto n = nodes(2);
    lod->appendChild(n[0]);
    lod->appendChild(n[1]);
    for (float r : {10.0f, 100.0f, 400.0f})
        lod->_rangeList->append(r);
    // Below the first range nothing is shown, on the first call after a reset as on any other.
    EXPECT_EQ(lod->select(5), nullptr);
    EXPECT_EQ(lod->select(5), nullptr);
    EXPECT_EQ(lod->getLastSelectedLod(), -1);
    EXPECT_EQ(lod->select(50), n[0].get());
    EXPECT_EQ(lod->select(5), nullptr);
    // A range without a child shows nothing.
    EXPECT_EQ(lod->select(500), nullptr);
    EXPECT_EQ(lod->select(150), n[1].get());

    // Folding a matrix moves the centre.
    Math::qxMatrix44f m;
    m.setTranslation(1, 2, 3);
    lod->transform(m);
    EXPECT_EQ(lod->_center, Math::qxVec3f(1, 2, 3));
    lod->postFileRead();
    // The preceding select(150) had left child 1 chosen, so -1 shows that postFileRead discards
    // the selection state.
    EXPECT_EQ(lod->getLastSelectedLod(), -1);
    EXPECT_EQ(lod->_lastRange, nullptr);
}
