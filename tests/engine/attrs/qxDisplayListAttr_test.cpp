/*
 * Draws small rectangles through geometry sets, display lists and render lists, and compares the
 * pixels and traced calls of the different routes. A set first draws its members directly; with a
 * render list state it records them on the next apply and from then on replays the list by its
 * handle. Resetting a set or destroying a render list attribute deletes the list in the context,
 * while a display list only points at its attributes and never owns them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/attrs/qxDisplayListAttr.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/gfx/qxVertexArray.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Gfx::qxVertexFormat;
using Math::qxVec3f;

namespace
{

// A strip rectangle [x0, x1] x [y0, y1] in clip space.
qxSmartPointer<qxGeometryAttr1_5> makeRectangle(float x0, float y0, float x1, float y1)
{
    qxSmartPointer<qxGeometryAttr1_5> geometry;
    geometry.adopt(qxGeometryAttr1_5::_instantiateFromPool(nullptr));
    geometry->configureVertexArray(qxVertexFormat(qxVertexFormat::kPositions), 4, 0, nullptr);
    // Strip order, bottom pair then top pair: the corners 0, 1, 2 and 1, 2, 3 make the two
    // triangles that fill the rectangle.
    const qxVec3f corners[4] = {{x0, y0, 0}, {x1, y0, 0}, {x0, y1, 0}, {x1, y1, 0}};
    for (unsigned int i = 0; i < 4; ++i)
        geometry->setPosition(i, corners[i]);
    geometry->configurePrimitive(Gfx::QX_GFX_DRAW_TRIANGLE_STRIP, 1, 0, 0);
    geometry->setPrimitiveLength(0, 4);
    return geometry;
}

// Builds a set from borrowed members. The set keeps its own reference to the list, so the one from
// the pool is released here; the list in turn references the members, which is why a test can
// watch their counts fall.
qxSmartPointer<qxGeometrySetAttr> makeSet(std::initializer_list<qxGeometryAttr*> members)
{
    qxSmartPointer<qxGeometrySetAttr> set;
    set.adopt(qxGeometrySetAttr::_instantiateFromPool(nullptr));
    qxGeometryAttrList* list = qxGeometryAttrList::_instantiateFromPool(nullptr);
    for (qxGeometryAttr* member : members)
        list->append(member);
    set->setGeometryAttrList(list);
    list->release();
    return set;
}

// Counts the calls that draw or bind geometry.
int geometryCalls(const std::vector<std::string>& calls)
{
    // rfind with position 0 can match only at the start, so it works as a prefix test. The
    // prefixes are loose: "draw" also counts drawMultiple, and a call that matches adds 1.
    int n = 0;
    for (const std::string& call : calls)
        n += call.rfind("draw", 0) == 0 || call.rfind("setVertexArray", 0) == 0;
    return n;
}

} // namespace

class qxGeometrySetDrawTest : public qxAttrsGfxTest
{
protected:
    // Clears the target, applies the attribute and returns the pixels. The trace is emptied after
    // the clear and colour calls and copied before the pixels are read, so applied holds nothing
    // but what the attribute itself sent. The fixed colour makes frames from different routes
    // comparable.
    std::vector<unsigned int> drawFrame(qxAttr* attr)
    {
        context->setClearColor(0xFF000000u);
        context->clearRenderDestination(Gfx::QX_GFX_CLEAR_COLOR | Gfx::QX_GFX_CLEAR_DEPTH);
        context->setColor(0xFF00FFFFu);
        calls.clear();
        attr->apply(context);
        applied = calls;
        return readPixels();
    }

    std::vector<std::string> applied; // the calls of the last frame's apply
};

TEST_F(qxGeometrySetDrawTest, RecordedSetReplaysTheSamePixelsWithoutItsGeometry)
{
    qxSmartPointer<qxGeometryAttr1_5> left = makeRectangle(-1, -1, -0.5f, 1);
    qxSmartPointer<qxGeometryAttr1_5> top = makeRectangle(0, 0, 1, 1);
    qxSmartPointer<qxGeometrySetAttr> set = makeSet({left.get(), top.get()});

    const std::vector<unsigned int> immediate = drawFrame(set);
    // Two members, each with one bind and one draw: 2 x 2 = 4.
    EXPECT_EQ(geometryCalls(applied), 4);
    EXPECT_EQ(set->getRenderListHandle(), -1);

    set->setRenderListState(qxGeometrySetAttr::USE_RENDER_LIST);
    const std::vector<unsigned int> recordedFrame = drawFrame(set);
    ASSERT_GE(set->getRenderListHandle(), 0);
    // The frame that records also executes the list once, so it shows the same picture as the
    // immediate frame and nothing flickers out.
    EXPECT_EQ(recorded("createRenderList").size(), 1u);
    EXPECT_EQ(recorded("executeRenderList").size(), 1u);
    EXPECT_EQ(recordedFrame, immediate);

    const std::vector<unsigned int> replayed = drawFrame(set);
    EXPECT_EQ(replayed, immediate);
    EXPECT_EQ(geometryCalls(applied), 0);
    EXPECT_EQ(applied, std::vector<std::string>{"executeRenderList(" +
                                                std::to_string(set->getRenderListHandle()) + ")"});
    EXPECT_EQ(set->getGeometryAttrList()->getCount(), 2); // the geometry is kept

    // Reset deletes the list; the next apply records again.
    const int handle = set->getRenderListHandle();
    // The render list state survives the reset; only the handle goes back to -1, which is what
    // makes the next apply record afresh.
    set->reset();
    EXPECT_EQ(set->getRenderListHandle(), -1);
    EXPECT_EQ(recorded("deleteRenderList"),
              std::vector<std::string>{"deleteRenderList(" + std::to_string(handle) + ")"});
    EXPECT_EQ(drawFrame(set), immediate);
    EXPECT_EQ(recorded("createRenderList").size(), 1u);
}

TEST_F(qxGeometrySetDrawTest, DeletingTheOriginalKeepsDrawingThroughTheList)
{
    qxSmartPointer<qxGeometryAttr1_5> left = makeRectangle(-1, -1, 0, 1);
    qxSmartPointer<qxGeometrySetAttr> set = makeSet({left.get()});
    const std::vector<unsigned int> immediate = drawFrame(set);
    set->setRenderListState(qxGeometrySetAttr::USE_RENDER_LIST_DELETE_ORIGINAL);
    EXPECT_EQ(drawFrame(set), immediate);
    // Once recorded, the members are dropped from the set, so the next frame can come only from
    // the render list.
    EXPECT_EQ(set->getGeometryAttrList()->getCount(), 0);
    EXPECT_EQ(left->getRefCount(), 1u); // the set gave up its reference
    EXPECT_EQ(drawFrame(set), immediate);
}

// When the context returns no handle, the set switches itself back to immediate drawing. The apply
// that finds this out draws nothing; the one after it draws the usual way, with one bind and one
// draw for the single member.
TEST_F(qxAttrsEngineTest, GeometrySetFallsBackWhenNoListCanBeMade)
{
    // A context that is not realised makes no render lists.
    qxSmartPointer<Gfx::qxOglVisualContext> idle;
    idle.adopt(Gfx::qxOglVisualContext::_instantiateFromPool(nullptr));
    std::vector<std::string> calls;
    // The callback takes no captures, so the vector travels through the user pointer.
    idle->setCallTrace([](void* user, const char* call)
                       { static_cast<std::vector<std::string>*>(user)->push_back(call); },
                       &calls);
    qxSmartPointer<qxGeometryAttr1_5> left = makeRectangle(-1, -1, 0, 1);
    qxSmartPointer<qxGeometrySetAttr> set = makeSet({left.get()});
    set->setRenderListState(qxGeometrySetAttr::USE_RENDER_LIST);
    set->apply(idle);
    EXPECT_EQ(calls, std::vector<std::string>{"createRenderList()"}); // nothing drawn this time
    EXPECT_EQ(set->getRenderListState(), qxGeometrySetAttr::IMMEDIATE);
    calls.clear();
    set->apply(idle);
    EXPECT_EQ(geometryCalls(calls), 2);
    EXPECT_EQ(calls.front(), "setVertexArray(object)");
}

TEST_F(qxAttrsEngineTest, DisplayListAppliesInOrderAndForgetsOnReset)
{
    qxSmartPointer<qxDisplayListAttr> list;
    list.adopt(qxDisplayListAttr::_instantiateFromPool(nullptr));
    ASSERT_TRUE(list && list->getContents());
    qxSmartPointer<qxTestUnitAttr> a, b;
    a.adopt(qxTestUnitAttr::_instantiateFromPool(nullptr));
    b.adopt(qxTestUnitAttr::_instantiateFromPool(nullptr));
    a->_value = 3;
    b->_value = 9;
    EXPECT_EQ(list->append(a), 0);
    qxAttr* more[] = {b.get(), a.get()};
    list->append(more, 2);
    ASSERT_EQ(list->getCount(), 3);
    // The attribute is in the list twice, yet its count is still 1. Whoever fills a display list
    // must therefore keep the attributes alive for as long as the list may be applied.
    EXPECT_EQ(a->getRefCount(), 1u); // recorded, not referenced

    qxSmartPointer<Gfx::qxOglVisualContext> idle;
    idle.adopt(Gfx::qxOglVisualContext::_instantiateFromPool(nullptr));
    std::vector<std::string> calls;
    idle->setCallTrace([](void* user, const char* call)
                       { static_cast<std::vector<std::string>*>(user)->push_back(call); },
                       &calls);
    list->apply(idle);
    EXPECT_EQ(calls, (std::vector<std::string>{"setStencilRefVal(3)", "setStencilRefVal(9)",
                                               "setStencilRefVal(3)"}));

    // The list is now a, null, a and, after growing to 6, three more nulls. Empty entries are
    // skipped, so two calls remain.
    list->set(1, nullptr);
    list->setCount(6); // grows with empty entries
    EXPECT_EQ(list->getCount(), 6);
    EXPECT_EQ(list->get(5), nullptr);
    calls.clear();
    list->apply(idle);
    EXPECT_EQ(calls.size(), 2u);

    qxSmartPointer<qxDisplayListAttr> other;
    other.adopt(qxDisplayListAttr::_instantiateFromPool(nullptr));
    other->append(b);
    list->concatenate(other->getContents());
    // Concatenating appends after the empty tail: six entries were there, so b lands at index 6.
    EXPECT_EQ(list->get(6), b.get());

    list->reset();
    EXPECT_EQ(list->getCount(), 0);
    EXPECT_EQ(b->_value, 9);
    EXPECT_EQ(b->getRefCount(), 1u);
}

TEST_F(qxGeometrySetDrawTest, RenderListAttributeReplaysByHandleAndDeletesItsList)
{
    qxSmartPointer<qxRenderListAttr> attr;
    attr.adopt(qxRenderListAttr::_instantiateFromPool(nullptr));
    EXPECT_EQ(attr->_handle, -1);
    // A handle of -1 means no list, and apply then sends nothing.
    attr->apply(context);
    EXPECT_TRUE(calls.empty());

    qxSmartPointer<qxGeometryAttr1_5> left = makeRectangle(-1, -1, 0, 1);
    const int handle = context->createRenderList();
    ASSERT_GE(handle, 0);
    // Calls between begin and end go into the list, so the geometry applied here is what the
    // handle replays later.
    context->beginRenderListDraw(handle);
    left->apply(context);
    ASSERT_TRUE(context->endRenderListDraw());
    attr->_handle = handle;
    // The attribute now owns the handle. It needs the context as well, because its destruction has
    // to delete the list there.
    attr->setVisualContext(context);
    const std::vector<unsigned int> replayed = drawFrame(attr);
    EXPECT_EQ(applied, std::vector<std::string>{"executeRenderList(" + std::to_string(handle) + ")"});
    // This second drawFrame overwrites applied, so the trace of the replay has to be checked
    // before it.
    EXPECT_EQ(replayed, drawFrame(left));

    calls.clear();
    attr.adopt(nullptr); // destruction deletes the list
    EXPECT_EQ(calls, std::vector<std::string>{"deleteRenderList(" + std::to_string(handle) + ")"});
}

} // namespace Qon::Attrs
