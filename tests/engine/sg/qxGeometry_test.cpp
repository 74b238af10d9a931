/*
 * Builds small geometry nodes out of a few configured attributes and checks what the node derives
 * from them: the triangle total, the render list state, the entries handed to a draw list, and the
 * vertices after a matrix is folded in. The render list state lives on the node's geometry set and
 * follows the node's flags, but a skinned vertex format overrides the flags with immediate
 * drawing. Tests on the first fixture work without a graphics context. The fixture at the end
 * supplies one, and there a render list has to be recorded before it can be deleted.
 */
#include "engine/sg/qxGeometry.h"

#include <vector>

#include "engine/attrs/qxCullFaceAttr.h"
#include "engine/gfx/qxGfxEnums.h"
#include "engine/gfx/qxVertexArray.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Qon::Attrs::qxGeometryAttr1_5;
using Qon::Attrs::qxGeometrySetAttr;

namespace
{
class qxGeometryTest : public qxSgEngineTest
{
protected:
    // A geometry attribute with vertices of the format and a primitive configuration.
    qxSmartPointer<qxGeometryAttr1_5> geometryAttr(unsigned int format, unsigned int vertices, int type,
                                                   unsigned int prims)
    {
        auto g = qxMake<qxGeometryAttr1_5>();
        g->configureVertexArray(Gfx::qxVertexFormat(format), vertices, 0, nullptr);
        g->configurePrimitive((Gfx::QX_GFX_DRAW)type, prims, 0, 0);
        // Type 4 also needs a length for each primitive. The integer division drops the remainder:
        // 20 vertices in 3 primitives give three lengths of 6, which cover 18. With zero
        // primitives the loop body does not run, so nothing is divided by zero.
        if (type == 4)
            for (unsigned int i = 0; i < prims; ++i)
                g->setPrimitiveLength(i, vertices / prims);
        return g;
    }
};

const unsigned int kPlain = Gfx::qxVertexFormat::kPositions;
// Adding bit 4 to the positions is enough for an attribute to count as skinned in these tests.
const unsigned int kSkinned = Gfx::qxVertexFormat::kPositions | (1u << 4);
} // namespace

TEST_F(qxGeometryTest, NewGeometryDrawsImmediatelyWithItsTriggerOn)
{
    auto g = qxMake<qxGeometry>();
    EXPECT_TRUE(g->_trigger);
    // The plain attribute set is the contrast: its trigger starts off, so the state above is
    // particular to geometry.
    auto set = qxMake<qxAttrSet>();
    EXPECT_FALSE(set->_trigger);
    ASSERT_NE(g->getGeometrySet(), nullptr);
    EXPECT_EQ(g->getGeometrySet()->getRenderListState(), qxGeometrySetAttr::IMMEDIATE);
    // -1 stands for no recorded list, the same value that deleting a list restores.
    EXPECT_EQ(g->getRenderListHandle(), -1);
    // A set shared between nodes would let the flags of one change how the other is drawn. The
    // first set is still alive here, so the two addresses cannot match through reuse.
    EXPECT_NE(g->getGeometrySet(), qxMake<qxGeometry>()->getGeometrySet());
    EXPECT_FALSE(qxGeometry::k_geoSet->isPersistent());
}

TEST_F(qxGeometryTest, TrianglesOfListsAndStrips)
{
    auto g = qxMake<qxGeometry>();
    g->addGeometryAttr(geometryAttr(kPlain, 36, 3, 12));
    g->addGeometryAttr(geometryAttr(kPlain, 20, 4, 3));
    g->addGeometryAttr(geometryAttr(kPlain, 10, 1, 5));  // lines add nothing
    g->addGeometryAttr(qxMake<Attrs::qxCullFaceAttr>()); // nor other attributes
    // The lists give 12. The strips give their vertex count less two for each strip, 20 - 2 * 3 =
    // 14, so the total is 26.
    EXPECT_EQ(g->getTotalTriangles(), 12 + 20 - 6);
    // Taking out the 12 list triangles must show at once in the total.
    g->removeGeometryAttr(0);
    EXPECT_EQ(g->getTotalTriangles(), 14);
}

TEST_F(qxGeometryTest, RenderListStateFollowsFlagsAndSkinning)
{
    struct Case
    {
        const char* what;
        unsigned int format;
        int flags;
        int state;
    };
    // With both flags set, replacing the original wins. A skinned format wins over the flag.
    const Case cases[] = {
        {"no flag", kPlain, 0, qxGeometrySetAttr::IMMEDIATE},
        {"render list", kPlain, qxNode::USE_RENDER_LIST, qxGeometrySetAttr::USE_RENDER_LIST},
        {"render list replacing the original", kPlain, qxNode::USE_RENDER_LIST_DELETE_ORIGINAL,
         qxGeometrySetAttr::USE_RENDER_LIST_DELETE_ORIGINAL},
        {"both flags", kPlain, qxNode::USE_RENDER_LIST | qxNode::USE_RENDER_LIST_DELETE_ORIGINAL,
         qxGeometrySetAttr::USE_RENDER_LIST_DELETE_ORIGINAL},
        {"skinned stays immediate", kSkinned, qxNode::USE_RENDER_LIST, qxGeometrySetAttr::IMMEDIATE},
    };
    for (const Case& c : cases)
    {
        auto g = qxMake<qxGeometry>();
        g->addGeometryAttr(geometryAttr(c.format, 3, 3, 1));
        g->setFlags(c.flags, true);
        EXPECT_EQ(g->getGeometrySet()->getRenderListState(), c.state) << c.what;
        // The state has to fall back when the flags go, so it may not stick once it has been set.
        g->setFlags(0);
        EXPECT_EQ(g->getGeometrySet()->getRenderListState(), qxGeometrySetAttr::IMMEDIATE) << c.what;
    }
}

TEST_F(qxGeometryTest, AppendGeometryGivesAttributesOrTheGeometrySet)
{
    auto g = qxMake<qxGeometry>();
    auto a = geometryAttr(kPlain, 3, 3, 1);
    auto b = geometryAttr(kPlain, 6, 3, 2);
    auto c = geometryAttr(kPlain, 4, 4, 1);
    g->addGeometryAttr(a);
    g->addGeometryAttr(b);
    g->addGeometryAttr(c);
    auto list = qxMake<Attrs::qxNonRefCountedAttrList>();
    appendGeometry(list, g);
    ASSERT_EQ(list->getCount(), 3);
    EXPECT_EQ(list->get(0), a.get());
    EXPECT_EQ(list->get(2), c.get());

    // Setting the count to zero makes the next append start again at slot 0.
    list->_count = 0;
    // With this flag the three attributes give way to a single entry, the geometry set that holds
    // them.
    g->setFlags(qxNode::USE_RENDER_LIST, true);
    appendGeometry(list, g);
    ASSERT_EQ(list->getCount(), 1);
    qxGeometrySetAttr* set = g->getGeometrySet();
    EXPECT_EQ(list->get(0), set);
    Attrs::qxGeometryAttrList* first = set->getGeometryAttrList();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getCount(), 3);
    // The list is not emptied this time, so its count goes from 1 to 2 while the set keeps the
    // attribute list it already built.
    appendGeometry(list, g);
    EXPECT_EQ(set->getGeometryAttrList(), first); // a second call leaves it as it was
    EXPECT_EQ(list->getCount(), 2);
}

TEST_F(qxGeometryTest, FoldingAMatrixLeavesSkinnedAttributesAlone)
{
    auto g = qxMake<qxGeometry>();
    auto plain = geometryAttr(kPlain, 3, 3, 1);
    auto skinned = geometryAttr(kSkinned, 3, 3, 1);
    // Both attributes start from the same point, so a different result can only come from their
    // formats.
    for (auto* attr : {plain.get(), skinned.get()})
        attr->getVertexArray()->setPosition(0, Math::qxVec3f(1, 1, 1));
    g->addGeometryAttr(plain);
    g->addGeometryAttr(skinned);
    EXPECT_TRUE(g->hasSkinnedAttr());
    Math::qxMatrix44f m;
    m.setTranslation(10, 0, 0);
    // The translation goes into the stored vertices: x becomes 1 + 10 = 11 in the plain attribute.
    g->transform(m);
    Math::qxVec3f p;
    ASSERT_TRUE(plain->getVertexArray()->getPosition(0, p));
    EXPECT_EQ(p, Math::qxVec3f(11, 1, 1));
    ASSERT_TRUE(skinned->getVertexArray()->getPosition(0, p));
    EXPECT_EQ(p, Math::qxVec3f(1, 1, 1));
    // Skinned geometry records no render list.
    EXPECT_FALSE(g->createRenderList(nullptr));
}

TEST_F(qxGeometryTest, AttributeSetsHoldTheirAttributesCounted)
{
    auto set = qxMake<qxOverrideAttrSet>();
    auto cull = qxMake<Attrs::qxCullFaceAttr>();
    // One reference belongs to the local pointer and the second to the set.
    set->appendAttr(cull);
    EXPECT_EQ(cull->getRefCount(), 2u);
    EXPECT_EQ(set->getAttr(0), cull.get());
    auto other = qxMake<Attrs::qxAttrList>();
    // Replacing the whole list must release what the old one held, which brings the count back to
    // 1.
    set->setAttrs(other);
    EXPECT_EQ(cull->getRefCount(), 1u);
    EXPECT_EQ(set->getAttrCount(), 0);
    set->setTriggerState(true);
    EXPECT_TRUE(set->_trigger);
    EXPECT_TRUE(qxAttrSet::dynamicCast(set.get()));
}

namespace
{
class qxGeometryGLTest : public qxSgGLTest
{
};
} // namespace

TEST_F(qxGeometryGLTest, RenderListIsRecordedOnceAndForgottenWhenDeleted)
{
    auto g = qxMake<qxGeometry>();
    // Built by hand because geometryAttr belongs to the other fixture.
    auto attr = qxMake<qxGeometryAttr1_5>();
    attr->configureVertexArray(Gfx::qxVertexFormat(Gfx::qxVertexFormat::kPositions), 3, 0, nullptr);
    attr->configurePrimitive((Gfx::QX_GFX_DRAW)3, 1, 0, 0);
    g->addGeometryAttr(attr);
    EXPECT_FALSE(g->deleteRenderList(context)); // nothing recorded yet
    ASSERT_TRUE(g->createRenderList(context));
    int handle = g->getRenderListHandle();
    EXPECT_GE(handle, 0);
    // A repeated call reports success but must keep the handle; a new one would leave the first
    // list without an owner.
    EXPECT_TRUE(g->createRenderList(context)); // already there
    EXPECT_EQ(g->getRenderListHandle(), handle);
    EXPECT_TRUE(g->deleteRenderList(context));
    EXPECT_EQ(g->getRenderListHandle(), -1);
    EXPECT_FALSE(g->deleteRenderList(context));
    g->reset();
}
