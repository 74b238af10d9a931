/*
 * Drives the attribute stack manager through pushes, pops, overrides, light states, flushes and
 * resets, and compares the attributes it lists by address and order. Small attribute classes stand
 * in for real ones, so each has its own stacks and its own default without touching graphics
 * state. The fixture registers them first, then sets up a manager with a null context, shared
 * defaults and shared capabilities. Stack indices live in the class meta objects and are shared by
 * all managers, so several tests set up a second manager and check that both still agree. Tests
 * that change a global limit put it back at their end.
 */
#include "engine/sg/qxAttrStackManager.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/attrs/qxAttrDefaultManager.h"
#include "engine/attrs/qxLightAttr.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxMetaObject.h"
#include "engine/core/qxRegistry.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/gfx/qxCapabilityManager.h"
#include "engine/sg/qxCompositeMatrix.h"
#include "engine/sg/qxObjectPool.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Qon::Attrs::qxAttr;
using Qon::Attrs::qxLightAttr;
using Qon::Attrs::qxLightStateAttr;
using Qon::Attrs::qxNonRefCountedAttrList;

namespace Qon::Sg
{
// Two plain attribute classes and one with a unit per capability code 8, for the stacks.
class qxTestPlainAttr : public Attrs::qxVisualAttribute
{
    QX_DECLARE_CLASS(qxTestPlainAttr)
public:
    qxTestPlainAttr() {}
    QX_VISUAL_ATTRIBUTE_OPERATIONS
    static void dazRegisterInitialize();
    static Core::qxMetaField* k_value;
    int _value;
};
// Adds no fields, but has a meta object of its own, which is what gives it separate stacks and a
// separate default. The flush tests need two such classes to see the order in which stacks are
// listed.
class qxTestOtherAttr : public qxTestPlainAttr
{
    QX_DECLARE_CLASS(qxTestOtherAttr)
public:
    qxTestOtherAttr() {}
};
// Left out of SetUp on purpose: the tests that need a class registered after a manager exists call
// dazRegister on it themselves.
class qxTestLateAttr : public qxTestPlainAttr
{
    QX_DECLARE_CLASS(qxTestLateAttr)
public:
    qxTestLateAttr() {}
};
class qxTestUnitAttr : public qxTestPlainAttr
{
    QX_DECLARE_CLASS(qxTestUnitAttr)
public:
    qxTestUnitAttr() {}
    short getUnitID() const override { return _unit; }
    void setUnitID(short unit) override { _unit = unit; }
    // The number of stacks depends on the capabilities given to setup: 4 with qxTestFourUnits, and
    // 1 when there are no capabilities at all.
    int getUnitCount(Gfx::qxCapabilityManager* c) override { return c ? c->getIntegerCapability(8) : 1; }
    static void dazRegisterInitialize();
    static Core::qxMetaField* k_unit;
    short _unit;
};
// Capabilities of a context with four texture units.
class qxTestFourUnits : public Gfx::qxCapabilityManager
{
    QX_DECLARE_CLASS(qxTestFourUnits)
public:
    qxTestFourUnits() {}
    // Answers only the code that qxTestUnitAttr asks for; every other capability reads as 0.
    int getIntegerCapability(int code) const override { return code == 8 ? 4 : 0; }
};

Core::qxMetaField* qxTestPlainAttr::k_value = nullptr;
Core::qxMetaField* qxTestUnitAttr::k_unit = nullptr;
QX_IMPLEMENT_CLASS(qxTestPlainAttr, Attrs::qxVisualAttribute, &qxTestPlainAttr::dazRegisterInitialize,
                   nullptr, nullptr)
QX_IMPLEMENT_CLASS(qxTestOtherAttr, qxTestPlainAttr, nullptr, nullptr, nullptr)
QX_IMPLEMENT_CLASS(qxTestLateAttr, qxTestPlainAttr, nullptr, nullptr, nullptr)
QX_IMPLEMENT_CLASS(qxTestUnitAttr, qxTestPlainAttr, &qxTestUnitAttr::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_CLASS(qxTestFourUnits, Gfx::qxCapabilityManager, nullptr, nullptr, nullptr)
void qxTestPlainAttr::apply(Gfx::qxVisualContext*) {}
void qxTestPlainAttr::synchronizeDefault(Gfx::qxVisualContext*) {}
void qxTestPlainAttr::dazRegisterInitialize()
{
    static const Core::qxFieldDeclaration fields[] = {
        QX_FIELD(qxTestPlainAttr, _value, Core::qxIntMetaField)};
    Core::qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}
void qxTestUnitAttr::dazRegisterInitialize()
{
    static const Core::qxFieldDeclaration fields[] = {
        QX_FIELD(qxTestUnitAttr, _unit, Core::qxShortMetaField)};
    Core::qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}
} // namespace Qon::Sg

namespace
{
// Holds a manager together with the objects it was set up with. The attributes pushed by a test
// are kept alive by that test's own smart pointers.
class qxAttrStackManagerTest : public qxSgEngineTest
{
protected:
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        // These classes are registered before setup, so they already have their place when the
        // manager is built. The late class is missing here, because its registration is itself
        // under test.
        qxTestPlainAttr::dazRegister();
        qxTestOtherAttr::dazRegister();
        qxTestUnitAttr::dazRegister();
        defaults = qxMake<Attrs::qxGenericAttrDefaultManager>();
        capabilities = qxMake<Gfx::qxGenericCapabilityManager>();
        manager = qxMake<qxAttrStackManager>();
        manager->setup(nullptr, defaults, capabilities);
        list = qxMake<qxNonRefCountedAttrList>();
    }
    void TearDown() override
    {
        // Released in reverse order of use: the list and the manager go before the defaults and
        // capabilities the manager was set up with, and all of them before the engine is taken
        // down by the base class.
        list = nullptr;
        manager = nullptr;
        defaults = nullptr;
        capabilities = nullptr;
        qxSgEngineTest::TearDown();
    }

    // The value only tells instances apart for the reader. Expectations compare addresses, so two
    // attributes with equal values would still count as different.
    template <class C> qxSmartPointer<C> attr(int value)
    {
        auto a = qxMake<C>();
        a->_value = value;
        return a;
    }
    // Copies the flushed list into a vector of plain pointers, so that one comparison checks the
    // count, the identity and the order of the entries.
    std::vector<qxAttr*> flushed() const
    {
        std::vector<qxAttr*> out;
        for (int i = 0; i < list->getCount(); ++i)
            out.push_back(static_cast<qxAttr*>(list->get(i)));
        return out;
    }
    // The default of unit 0, which is the entry a flush lists once the stack of a class without
    // units has become empty.
    qxAttr* defaultOf(Core::qxMetaObject* type) const { return manager->getDefaultAttr(type, 0); }

    qxSmartPointer<Attrs::qxGenericAttrDefaultManager> defaults;
    qxSmartPointer<Gfx::qxGenericCapabilityManager> capabilities;
    qxSmartPointer<qxAttrStackManager> manager;
    qxSmartPointer<qxNonRefCountedAttrList> list;
};
} // namespace

// Checks the layout that setup produces: valid indices, an exact default for each class, and no
// index used as the start of two classes.
TEST_F(qxAttrStackManagerTest, EveryAttributeClassHasStacksWithItsDefault)
{
    Core::qxMetaObject* plain = qxTestPlainAttr::getClassMeta();
    // An index of -1 marks a class without stacks, so this must hold before the index is used to
    // look one up.
    ASSERT_GE(plain->_id, 0);
    qxAttrStack* stack = manager->getStack(plain, 0);
    ASSERT_NE(stack, nullptr);
    ASSERT_NE(stack->_default, nullptr);
    EXPECT_TRUE(stack->_default->isOfExactType(plain));
    // With nothing pushed the two getters differ: getTopOrDefault falls back to the default, while
    // getTop returns null.
    EXPECT_EQ(manager->getTopOrDefault(plain), stack->_default);
    EXPECT_EQ(manager->getTop(plain), nullptr);
    // The light states get the configured number of slots, the lights one stack.
    Core::qxMetaObject* states = qxLightStateAttr::getClassMeta();
    // Slots count from 0, so a limit of 256 makes 255 the last unit that must have a stack.
    EXPECT_NE(manager->getStack(states, getSgMaxLightStateCount() - 1), nullptr);
    EXPECT_NE(manager->getStack(qxLightAttr::getClassMeta(), 0), nullptr);
    // Stack indices are shared: another manager uses the same ones.
    auto second = qxMake<qxAttrStackManager>();
    second->setup(nullptr, defaults, capabilities);
    // No two classes share a first index.
    for (int i = 0; i < _gAttrMetaObjectList->getCount(); ++i)
        for (int j = i + 1; j < _gAttrMetaObjectList->getCount(); ++j)
            EXPECT_NE(_gAttrMetaObjectList->get(i)->_id, _gAttrMetaObjectList->get(j)->_id);
    // The second setup has the same capabilities and so needs no extra room; both managers must
    // cover the same range of indices.
    EXPECT_EQ(second->getNumAttrs(), manager->getNumAttrs());
    EXPECT_NE(second->getStack(plain, 0), nullptr);
}

// Checks the incremental flush, which lists only stacks whose effective attribute differs from
// what the last flush left, one entry per stack.
TEST_F(qxAttrStackManagerTest, PushFlushAndPopSequences)
{
    Core::qxMetaObject* plain = qxTestPlainAttr::getClassMeta();
    auto a = attr<qxTestPlainAttr>(1);
    auto b = attr<qxTestPlainAttr>(2);
    auto o = attr<qxTestOtherAttr>(3);
    qxAttr* d = defaultOf(plain);
    qxAttr* od = defaultOf(qxTestOtherAttr::getClassMeta());
    struct Step
    {
        const char* what;
        std::function<void()> act;
        std::vector<qxAttr*> incremental;
    };
    // The steps run in order on one manager, so each expected list depends on the state left by
    // the steps before it. Moving or removing one changes what the later ones see.
    const Step steps[] = {
        {"push A: A listed", [&] { manager->pushAttr(a); }, {a}},
        {"pop A: the default listed", [&] { manager->popAttr(a); }, {d}},
        {"push and pop A between flushes: nothing",
         [&]
         {
             // The stack is marked as changed by the push, but its top is the default again when
             // the flush comes, so nothing may be listed.
             manager->pushAttr(a);
             manager->popAttr(a);
         },
         {}},
        {"push A, B, other: in the order the stacks changed",
         [&]
         {
             // The plain stack changes twice here but gets a single entry with its final top. The
             // other class changed first and is listed first, which gives o, b and not o, a, b.
             manager->pushAttr(o);
             manager->pushAttr(a);
             manager->pushAttr(b);
         },
         {o, b}},
        {"pop B: back to A", [&] { manager->popAttr(plain); }, {a}},
        {"pop A and other",
         [&]
         {
             // Both stacks become empty, so their defaults are listed, again in the order of the
             // pops.
             manager->popAttr(a);
             manager->popAttr(o);
         },
         {d, od}},
    };
    for (const Step& s : steps)
    {
        s.act();
        // The list is not emptied by the test between steps; flushUpdateAttrs does that itself,
        // which is why each expectation holds the entries of one step only.
        manager->flushUpdateAttrs(list);
        EXPECT_EQ(flushed(), s.incremental) << s.what;
    }
    // Without emptying, a flush appends.
    list->_count = 0;
    // Puts in an entry by hand through the base list's append, so that there is something
    // flushUpdateAttrsNoReset could wrongly drop.
    list->qxTDataList<Core::qxObject*>::append(a.get());
    manager->pushAttr(b);
    manager->flushUpdateAttrsNoReset(list);
    EXPECT_EQ(flushed(), (std::vector<qxAttr*>{a, b}));
}

// Checks that the outermost override decides: neither a plain attribute nor a second override
// pushed inside it has an effect until it is popped.
TEST_F(qxAttrStackManagerTest, OverridesWinAgainstEverythingInsideThem)
{
    Core::qxMetaObject* plain = qxTestPlainAttr::getClassMeta();
    qxAttrStack* stack = manager->getStack(plain, 0);
    qxAttr* d = defaultOf(plain);
    auto o1 = attr<qxTestPlainAttr>(1);
    auto o2 = attr<qxTestPlainAttr>(2);
    auto p = attr<qxTestPlainAttr>(3);
    struct Step
    {
        const char* what;
        std::function<void()> act;
        qxAttr* effective;
        // Position in the stack of the override that decides, counted from the bottom, or -1 when
        // none is active.
        int cachedOverride;
    };
    // In the first half O1 is at position 0, P at 1 and O2 at 2, and the cached position stays 0
    // until O1 goes. Later P lies at 0 and O2 goes on top of it, so the cached position is 1.
    // Popping O2 must bring back -1, or P would stay hidden.
    const Step steps[] = {
        {"override O1", [&] { manager->pushOverride(o1); }, o1, 0},
        {"plain P inside", [&] { manager->pushAttr(p); }, o1, 0},
        {"second override O2 inside", [&] { manager->pushOverride(o2); }, o1, 0},
        {"O2 popped", [&] { manager->popOverride(o2); }, o1, 0},
        {"P popped", [&] { manager->popAttr(p); }, o1, 0},
        {"O1 popped: default", [&] { manager->popOverride(o1); }, d, -1},
        {"plain P alone", [&] { manager->pushAttr(p); }, p, -1},
        {"override O2 above P", [&] { manager->pushOverride(o2); }, o2, 1},
        {"O2 popped: P again", [&] { manager->popOverride(o2); }, p, -1},
    };
    for (const Step& s : steps)
    {
        s.act();
        EXPECT_EQ(manager->getTopOrDefault(plain), s.effective) << s.what;
        EXPECT_EQ(stack->_cachedOverride, s.cachedOverride) << s.what;
    }
}

// Checks the full flush, which compares with the defaults and not with the previous flush, so an
// unchanged attribute is listed again each time.
TEST_F(qxAttrStackManagerTest, RootFlushListsWhatDiffersFromTheDefaults)
{
    Core::qxMetaObject* plain = qxTestPlainAttr::getClassMeta();
    Core::qxMetaObject* other = qxTestOtherAttr::getClassMeta();
    auto a = attr<qxTestPlainAttr>(1);
    auto o = attr<qxTestOtherAttr>(2);
    manager->pushAttr(o);
    manager->pushAttr(a);
    EXPECT_TRUE(manager->_stackChanged);
    manager->flushAttrs(list);
    EXPECT_EQ(flushed(), (std::vector<qxAttr*>{o, a}));
    // The push raised this flag and the flush lowers it.
    EXPECT_FALSE(manager->_stackChanged);
    manager->popAttr(o);
    manager->flushAttrs(list);
    EXPECT_EQ(flushed(), (std::vector<qxAttr*>{a}));
    // With o popped its stack is back at the default, so the flush must drop it from the root list
    // as well as from the output. Only the plain stack stays, hence the count of 1 below.
    EXPECT_FALSE(manager->getStack(other, 0)->_hasChangedFromRoot);
    EXPECT_TRUE(manager->getStack(plain, 0)->_hasChangedFromRoot);
    EXPECT_EQ(manager->_attrRootUpdateList->getCount(), 1);
    // Nothing has changed since the last flush, yet a must be listed again because it still
    // differs from the default.
    manager->flushAttrs(list);
    EXPECT_EQ(flushed(), (std::vector<qxAttr*>{a}));
    manager->popAttr(a);
    manager->flushAttrs(list);
    EXPECT_TRUE(flushed().empty());
}

// Checks when the callback of a class runs and what it is given: the attribute on top and the data
// pointer set on the manager.
TEST_F(qxAttrStackManagerTest, PopFunctionSeesTheTopAndItsData)
{
    Core::qxMetaObject* plain = qxTestPlainAttr::getClassMeta();
    // Static, so that the lambda can reach it without a capture. It therefore outlives the test
    // body and has to be cleared before use.
    static std::vector<std::pair<qxAttr*, void*>> calls;
    calls.clear();
    manager->setPopFunction(plain, [](qxAttr* a, void* data) { calls.push_back({a, data}); });
    int data = 0;
    // The data pointer is set without naming a class, unlike the function itself.
    manager->setPopFunctionData(&data);
    auto a = attr<qxTestPlainAttr>(1);
    auto o = attr<qxTestPlainAttr>(2);
    manager->pushAttr(a);
    manager->popAttr(a);
    manager->pushOverride(o);
    // The stack is now o with a above it. The first popOverride finds a on top and makes no call,
    // the second finds o and does. Together with the popAttr before, three pops give two calls.
    manager->pushAttr(a);
    manager->popOverride(o); // the top is not o: no call
    manager->popOverride(o);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], (std::pair<qxAttr*, void*>{a, &data}));
    EXPECT_EQ(calls[1], (std::pair<qxAttr*, void*>{o, &data}));
}

// Leaves an override and a plain attribute on the stack, so that reset has to clear the depth, the
// cached override and the pending changes together.
TEST_F(qxAttrStackManagerTest, ResetReturnsEveryStackToItsDefault)
{
    Core::qxMetaObject* plain = qxTestPlainAttr::getClassMeta();
    auto a = attr<qxTestPlainAttr>(1);
    manager->pushOverride(a);
    manager->pushAttr(a);
    manager->reset();
    EXPECT_EQ(manager->getTopOrDefault(plain), defaultOf(plain));
    EXPECT_EQ(manager->getStack(plain, 0)->getDepth(), 0);
    EXPECT_EQ(manager->getStack(plain, 0)->_cachedOverride, -1);
    // The pushes before the reset were never flushed. They must not show up now, not even as a
    // return to the default.
    manager->flushUpdateAttrs(list);
    EXPECT_TRUE(flushed().empty());
    manager->flushAttrs(list);
    EXPECT_TRUE(flushed().empty());
}

// Follows two lights through slot assignment. A light gets the next free slot when its state is
// first pushed, and its handle is the first index of the class plus that slot.
TEST_F(qxAttrStackManagerTest, LightStatesTakeSlotsPerLight)
{
    Core::qxMetaObject* states = qxLightStateAttr::getClassMeta();
    auto l1 = qxMake<qxLightAttr>();
    auto l2 = qxMake<qxLightAttr>();
    auto on1 = qxMake<qxLightStateAttr>();
    on1->setLight(l1);
    on1->setState(true);
    auto on2 = qxMake<qxLightStateAttr>();
    on2->setLight(l2);
    on2->setState(true);
    auto none = qxMake<qxLightStateAttr>();

    manager->pushLightState(none, false); // without a light: nothing
    manager->pushLightState(on1, false);
    // The push without a light took no slot, so the first real light still gets slot 0.
    EXPECT_EQ(manager->getLightAttrHandle(on1), states->_id + 0);
    auto* slot0 = qxLightStateAttr::dynamicCast(manager->getDefaultAttr(states, 0));
    ASSERT_NE(slot0, nullptr);
    EXPECT_EQ(slot0->_light, l1.get()); // the slot's default switches this light off
    EXPECT_FALSE(slot0->_enabled);
    EXPECT_TRUE(manager->getLightState(l1));
    EXPECT_FALSE(manager->getLightState(l2)); // no slot
    manager->pushLightState(on2, false);
    EXPECT_EQ(manager->getLightAttrHandle(on2), states->_id + 1);
    EXPECT_EQ(manager->getAttrHandleSafe(on2), states->_id + 1);
    manager->flushUpdateAttrs(list);
    EXPECT_EQ(flushed(), (std::vector<qxAttr*>{on1, on2}));
    // Popping leaves the slot with its light. The next flush therefore lists the slot's default,
    // which names l1 and is disabled, and so turns off the right light.
    manager->popLightState(on1, false);
    EXPECT_FALSE(manager->getLightState(l1));
    manager->flushUpdateAttrs(list);
    EXPECT_EQ(flushed(), (std::vector<qxAttr*>{slot0}));
    manager->popLightState(on2, false);

    manager->reset();
    // Reset also cuts the link from the slot's default to the light, so the slot can serve another
    // one.
    EXPECT_EQ(slot0->_light, nullptr);
    manager->pushLightState(on2, true); // after a reset the slots start again from 0
    // The second light had slot 1 before the reset and gets slot 0 now, so a handle must not be
    // kept across a reset.
    EXPECT_EQ(manager->getLightAttrHandle(on2), states->_id + 0);
    EXPECT_TRUE(manager->getLightState(l2));
    manager->popLightState(on2, true);
    EXPECT_FALSE(manager->getLightState(l2));
}

// Lowers the limit to 1 after the manager has been set up, so it is the push that has to refuse
// the second light.
TEST_F(qxAttrStackManagerTest, LightsBeyondTheSlotLimitAreIgnored)
{
    // The limit is a global that outlives the test. Only EXPECT checks stand between here and the
    // last line, so a failure cannot skip putting it back.
    int saved = QX_SG_MAX_LIGHT_STATE_COUNT;
    QX_SG_MAX_LIGHT_STATE_COUNT = 1;
    auto l1 = qxMake<qxLightAttr>();
    auto l2 = qxMake<qxLightAttr>();
    auto s1 = qxMake<qxLightStateAttr>();
    s1->setLight(l1);
    s1->setState(true);
    auto s2 = qxMake<qxLightStateAttr>();
    s2->setLight(l2);
    s2->setState(true);
    manager->pushLightState(s1, false);
    manager->pushLightState(s2, false);
    EXPECT_TRUE(manager->getLightState(l1));
    EXPECT_FALSE(manager->getLightState(l2));
    manager->popLightState(s2, false); // no slot: nothing popped
    EXPECT_TRUE(manager->getLightState(l1));
    QX_SG_MAX_LIGHT_STATE_COUNT = saved;
}

// In this mode the light changes are recorded one by one and come before the stack changes,
// although a was pushed first.
TEST_F(qxAttrStackManagerTest, SimpleLightManagementListsLightStatesFirst)
{
    manager->_simpleLightMgr = true;
    auto light = qxMake<qxLightAttr>();
    auto on = qxMake<qxLightStateAttr>();
    on->setLight(light);
    on->setState(true);
    auto a = attr<qxTestPlainAttr>(1);
    manager->pushAttr(a);
    manager->pushLightState(on, false);
    // With stacks alone a push and pop between flushes would cancel out. Here both are listed: the
    // state itself, then a disabled one for the same light.
    manager->popLightState(on, false);
    manager->flushUpdateAttrs(list);
    std::vector<qxAttr*> out = flushed();
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], on.get());
    auto* off = qxLightStateAttr::dynamicCast(out[1]);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->_light, light.get());
    EXPECT_FALSE(off->_enabled);
    EXPECT_EQ(out[2], a.get());
    // The disabled state came from the pool, so one entry is in use until reset hands it back.
    EXPECT_EQ(manager->_lightDisableAttrPool->getFreeIndex(), 1);
    manager->reset();
    EXPECT_EQ(manager->_lightDisableAttrPool->getFreeIndex(), 0);
}

// Checks that shared indices are renumbered when a manager needs more units than the earlier ones,
// and that the earlier manager moves its stacks along.
TEST_F(qxAttrStackManagerTest, ManagerWithMoreUnitsMovesLaterClassesUpEverywhere)
{
    // At least one class known after the unit class, whatever the library registered before it.
    qxTestLateAttr::dazRegister();
    Core::qxMetaObject* units = qxTestUnitAttr::getClassMeta();
    ASSERT_NE(manager->getStack(units, 0), nullptr);
    // Taken before the second setup, since that call changes the indices stored in the meta
    // objects.
    int unitsAt = units->_id;
    // Classes known after the unit class, and where they stand now.
    std::vector<std::pair<Core::qxMetaObject*, int>> later;
    bool after = false;
    for (int i = 0; i < _gAttrMetaObjectList->getCount(); ++i)
    {
        Core::qxMetaObject* c = _gAttrMetaObjectList->get(i);
        // Tested before the flag is updated below, so the unit class itself is not among the later
        // ones.
        if (after)
            later.push_back({c, c->_id});
        after = after || c == units;
    }
    ASSERT_FALSE(later.empty());
    int before = manager->getNumAttrs();

    auto four = qxMake<qxTestFourUnits>();
    auto second = qxMake<qxAttrStackManager>();
    // This setup asks for four units where one index was reserved, which pushes the classes behind
    // it upwards in the first manager too.
    second->setup(nullptr, defaults, four);
    // Multi-unit classes known before it (texture classes) may move the unit class itself; the class
    // right behind moves up by the three extra units more; classes further on by at least that.
    int moved = units->_id - unitsAt;
    EXPECT_GE(moved, 0);
    // If the unit class stood at 10 and the next class at 11, and nothing before them grew, the
    // next class must now be at 14, which leaves 10 to 13 for the units.
    EXPECT_EQ(later.front().first->_id, later.front().second + moved + 3);
    for (auto& [c, id] : later)
        EXPECT_GE(c->_id, id + 3) << c->getName();
    EXPECT_GE(manager->getNumAttrs(), before + 3);
    EXPECT_GE(second->getNumAttrs(), manager->getNumAttrs()); // the last class needs no room behind it
    // Four stacks in the second manager, one and a gap of null entries in the first.
    for (int k = 0; k < 4; ++k)
        EXPECT_NE(second->getStack(units, k), nullptr) << k;
    EXPECT_NE(manager->getStack(units, 0), nullptr);
    // The first manager has capabilities for one unit only, so it keeps null entries where the
    // second has stacks. Code that walks the indices has to expect them.
    EXPECT_EQ(manager->getStack(units, 1), nullptr);
    // Both still find the later classes' stacks at the shared indices.
    Core::qxMetaObject* next = later.front().first;
    EXPECT_NE(manager->getStack(next, 0), nullptr);
    // A stack that is merely present would not prove the move; its default must be of the class
    // that now owns the index.
    EXPECT_EQ(manager->getStack(next, 0)->_default->getMeta(), next);
    EXPECT_EQ(second->getStack(next, 0)->_default->getMeta(), next);
}

// Checks that the limit is taken from the registry on first use, that the fallback of 256 is
// stored there, and that later registry changes have no effect.
TEST_F(qxAttrStackManagerTest, MaxLightStateCountIsReadOnceAndWrittenWhenMissing)
{
    int saved = QX_SG_MAX_LIGHT_STATE_COUNT;
    // A value of -1 stands for not read yet and forces the next call to go to the registry.
    QX_SG_MAX_LIGHT_STATE_COUNT = -1;
    EXPECT_EQ(getSgMaxLightStateCount(), 256);
    int stored = 0;
    EXPECT_TRUE(Core::DazCore->_registry->getValue(7, "maxLightStateCount", stored, 0, false));
    EXPECT_EQ(stored, 256);
    Core::DazCore->_registry->setValue(7, "maxLightStateCount", 8);
    EXPECT_EQ(getSgMaxLightStateCount(), 256); // read once
    QX_SG_MAX_LIGHT_STATE_COUNT = saved;
    EXPECT_EQ(qxGetNumUnits(qxLightAttr::getClassMeta()), 1);
    // A class without units reports 0, although it still has one stack, reached as unit 0.
    EXPECT_EQ(qxGetNumUnits(qxTestPlainAttr::getClassMeta()), 0);
}

// Checks that registering a class while managers are alive extends all of them at once, with no
// new setup.
TEST_F(qxAttrStackManagerTest, ClassRegisteredLaterGetsStacksInEveryLiveManager)
{
    auto second = qxMake<qxAttrStackManager>();
    second->setup(nullptr, defaults, capabilities);
    // The new class must go behind the highest index in use by either manager, otherwise it would
    // take a place that one of them already fills.
    int top = std::max(manager->getNumAttrs(), second->getNumAttrs());
    qxTestLateAttr::dazRegister();
    Core::qxMetaObject* late = qxTestLateAttr::getClassMeta();
    EXPECT_EQ(late->_id, top);
    for (qxAttrStackManager* m : {manager.get(), second.get()})
    {
        ASSERT_NE(m->getStack(late, 0), nullptr);
        EXPECT_TRUE(m->getStack(late, 0)->_default->isOfExactType(late));
        EXPECT_EQ(m->getNumAttrs(), top + 1);
    }
    // An abstract class or a class that is no attribute gets nothing.
    EXPECT_EQ(Attrs::qxVisualAttribute::getClassMeta()->_id, -1);
    auto late1 = qxMake<qxTestLateAttr>();
    manager->pushAttr(late1);
    EXPECT_EQ(manager->getTopOrDefault(late), late1.get());
    manager->popAttr(late1);
}
