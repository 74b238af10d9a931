#include "render/shaders/clipplaneshader.h"

#include <vector>

#include <gtest/gtest.h>

#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxClipPlaneAttr.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrStackManager.h"
#include "model/options/renderingoptions.h"
#include "tests/render/faceframe_helpers.h"

namespace korvanta::graphics
{

namespace
{
using tavrel::utils::CColor;
const CColor kFront(200, 200, 200, 255);
const CColor kBlack(0, 0, 0, 255);

class ClipPlaneShaderTest : public FaceFrameTest
{
protected:
    void SetUp() override
    {
        FaceFrameTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        options_->SetFaceFrontColor(kFront);
        options_->SetRenderMode(2);
        factory_->InvalidateDefaultMaterials();
    }
    static Qon::qxSmartPointer<Qon::korvanta::ClipPlane> Plane(float a, float b, float c, float d)
    {
        Qon::qxSmartPointer<Qon::korvanta::ClipPlane> plane;
        plane.adopt(Qon::korvanta::ClipPlane::_instantiateFromPool(nullptr));
        plane->_plane = Qon::Math::qxVec4f(a, b, c, d);
        return plane;
    }
};
} // namespace

TEST_F(ClipPlaneShaderTest, NestedPlanesEachCutWhatLiesBelowThem)
{
    // The outer plane keeps x >= 0; the inner one, below it, keeps y <= -20 as well.
    Qon::qxSmartPointer<Qon::korvanta::ClipPlane> outer = Plane(1, 0, 0, 0);
    Qon::qxSmartPointer<Qon::korvanta::ClipPlane> inner = Plane(0, -1, 0, -20);
    outer->appendChild(Build({Square(-30, 10, 60)}));
    outer->appendChild(inner.get());
    inner->appendChild(Build({Square(-30, -40, 30)}));
    struct Case
    {
        int flags;
        bool cut;
    };
    for (const Case& c : {Case{3, true}, Case{1, false}})
    {
        options_->SetSectionDisplayFlags(c.flags);
        std::vector<unsigned char> image = Lit(outer);
        EXPECT_TRUE(ColourAt(image, P(15, 20, 0), kFront)) << c.flags;
        EXPECT_TRUE(ColourAt(image, P(-15, 20, 0), c.cut ? kBlack : kFront)) << c.flags;
        EXPECT_TRUE(ColourAt(image, P(-10, -30, 0), c.cut ? kBlack : kFront)) << c.flags;
        EXPECT_TRUE(ColourAt(image, P(-5, -15, 0), c.cut ? kBlack : kFront)) << c.flags;
        EXPECT_TRUE(ColourAt(image, P(-2, -30, 0), c.cut ? kBlack : kFront)) << c.flags;
        EXPECT_TRUE(ColourAt(image, P(-5, -30, 0), c.cut ? kBlack : kFront)) << c.flags;
    }
}

TEST_F(ClipPlaneShaderTest, PlanesTakeTheNextUnitInEyeSpaceJustInsideTheKeptSide)
{
    options_->SetSectionDisplayFlags(2);
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal_->getAttrStackManager();
    ASSERT_NE(stack_mgr, nullptr);
    EXPECT_EQ(ClipPlaneShader::NextClipPlaneUnit(traversal_.get()), 0);

    Qon::qxSmartPointer<Qon::korvanta::ClipPlane> node = Plane(0.6f, 0.8f, 0, -2);
    Qon::qxSmartPointer<Qon::Attrs::qxNonRefCountedAttrList> list;
    list.adopt(Qon::Attrs::qxNonRefCountedAttrList::_instantiateFromPool(nullptr));
    auto* shader = static_cast<ClipPlaneShader*>(library_.clip_plane_shader_);
    shader->GetAttributes(traversal_.get(), list.get(), node.get());
    ASSERT_EQ(list->getCount(), 2);
    auto* plane = static_cast<Qon::Attrs::qxClipPlaneAttr*>(list->get(0));
    ASSERT_TRUE(plane->isOfType(Qon::Attrs::qxClipPlaneAttr::getClassTypeSafe()));
    EXPECT_EQ(plane->getUnitID(), 0);
    // Under the identity the plane stays, moved 0.001 into its kept side.
    EXPECT_FLOAT_EQ(plane->_plane.x, 0.6f);
    EXPECT_FLOAT_EQ(plane->_plane.y, 0.8f);
    EXPECT_FLOAT_EQ(plane->_plane.w, -2.001f);
    EXPECT_TRUE(list->get(1)->isOfType(Qon::Attrs::qxClipPlaneStateAttr::getClassTypeSafe()));
    EXPECT_EQ(list->get(1)->getUnitID(), 0);

    // With a plane in force the next unit follows it; past the last unit there is none.
    stack_mgr->fastPushAttr(plane);
    EXPECT_EQ(ClipPlaneShader::NextClipPlaneUnit(traversal_.get()), 1);
    const int units = plane->getUnitCount(stack_mgr->_capabilityManager);
    ASSERT_GT(units, 1);
    Qon::qxSmartPointer<Qon::Attrs::qxClipPlaneAttr> last;
    last.adopt(Qon::Attrs::qxClipPlaneAttr::_instantiateFromPool(nullptr));
    last->setUnitID((short)(units - 1));
    stack_mgr->fastPushAttr(last.get());
    EXPECT_EQ(ClipPlaneShader::NextClipPlaneUnit(traversal_.get()), -1);
    list->remove(0, list->getCount());
    shader->GetAttributes(traversal_.get(), list.get(), node.get());
    EXPECT_EQ(list->getCount(), 0);
    stack_mgr->fastPopAttr(last.get());
    stack_mgr->fastPopAttr(plane);
}

} // namespace korvanta::graphics
