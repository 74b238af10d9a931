/*
 * Puts a picture component in the plane of a blue wall and checks which of the two is seen, by
 * viewing side and by whether the picture is glued to the wall. The fixture builds both in the
 * model, hangs them in a scene graph and gives each surface its own colour, so one pixel names the
 * winner. One test reads rendered pixels, the other asks the shader for its offset index directly.
 * Gluing is not undone within a test, so the case tables list the free cases first.
 */
#include "render/shaders/imagefaceshader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/sg/qxAttrSet.h"
#include "engine/sg/qxAttrStackManager.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/entity/relationship.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/modelimage.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/topology/face.h"
#include "tests/render/faceframe_helpers.h"

namespace korvanta::graphics
{

namespace
{
using tavrel::utils::CColor;
const CColor kBlue(0, 0, 255, 255);
const CColor kBack(0, 100, 160, 255);
const CColor kRed(255, 0, 0, 255);
const CColor kGreen(0, 255, 0, 255);

class ImageFaceShaderTest : public FaceFrameTest
{
protected:
    void SetUp() override
    {
        FaceFrameTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so without
        // this check the code below would run on a half-built fixture.
        if (IsSkipped() || HasFatalFailure())
            return;
        options_->SetRenderMode(2);
        options_->SetFaceBackColor(kBack);
        factory_->InvalidateDefaultMaterials();
        // A picture of one colour for each side, on the square [-10, 10]^2 of its definition.
        definition_ = m_pModel->CreateDefinition(u"Picture");
        definition_->SetType(CComponentDefinition::kImageComponent);
        // From -10 with side 20 the picture ends at 10, while the wall runs from -30 to 30. Both
        // cover (0, 0) and only the wall covers (20, 20), the two points the pixel test reads.
        CFace* face = Square(-10, -10, 20, 0, definition_);
        face->SetMaterial(Picture(kRed));
        face->SetBackMaterial(Picture(kGreen));
        image_ = static_cast<CImage*>(definition_->CreateInstance());
        m_pModel->GetRootComponent()->AddElement(image_);
        // A blue wall in the picture's plane.
        wall_ = Square(-30, -30, 60);
        wall_->SetMaterial(NewMaterial(kBlue));
    }

    CMaterial* Picture(CColor colour)
    {
        // Four texels of four bytes, all 255 at first; the loop overwrites the first three bytes
        // of each, so the fourth stays 255. Texel 3, for example, starts at byte 12 and byte 15 is
        // left alone.
        std::vector<unsigned char> pixels(2 * 2 * 4, 255);
        for (int texel = 0; texel < 4; ++texel)
        {
            pixels[(size_t)texel * 4] = (unsigned char)colour.GetRed();
            pixels[(size_t)texel * 4 + 1] = (unsigned char)colour.GetGreen();
            pixels[(size_t)texel * 4 + 2] = (unsigned char)colour.GetBlue();
        }
        auto* dib = new CDib;
        dib->Create(2, 2, 32, pixels.data(), 1.0);
        CMaterial* material = NewMaterial(colour);
        material->SetTexture(new CTexture(CString(u"picture.png"), dib, 20, 20));
        material->SetType(kMaterialTexture);
        return material;
    }

    // Makes the wall drive the picture, which is what turns IsGlued() true. Each call adds another
    // relationship, so callers check IsGlued() first.
    void Glue()
    {
        auto* glue = new CRelationship;
        glue->SetDriving(wall_);
        glue->SetDriven(image_);
        m_pModel->GetRootComponent()->GetRelationships()->AddRelationship(glue);
    }

    // The wall's faces, then the picture under its instance, as the component graph hangs them.
    Qon::qxSmartPointer<Qon::Sg::qxGroup> Scene()
    {
        Qon::qxSmartPointer<Qon::Sg::qxGroup> scene;
        scene.adopt(Qon::Sg::qxGroup::_instantiateFromPool(nullptr));
        scene->appendChild(Build({wall_}));
        Qon::qxSmartPointer<Qon::korvanta::ComponentInstanceAttr> instance;
        instance.adopt(Qon::korvanta::ComponentInstanceAttr::_instantiateFromPool(nullptr));
        instance->_instance = image_;
        Qon::qxSmartPointer<Qon::Sg::qxAttrSet> placed;
        // The instance attribute and the picture's face share this set, so the attribute is in
        // force while that face is drawn; the wall hangs outside it.
        placed.adopt(Qon::Sg::qxAttrSet::_instantiateFromPool(nullptr));
        placed->appendAttr(instance.get());
        placed->appendChild(Build({CImage::GetImageFace(definition_)}, definition_));
        scene->appendChild(placed.get());
        return scene;
    }

    void FromBehind()
    {
        view_.makeLookAt(Qon::Math::qxVec3f(0, 0, -100), Qon::Math::qxVec3f(0, 0, 0),
                         Qon::Math::qxVec3f(0, 1, 0));
    }

    CComponentDefinition* definition_ = nullptr;
    CImage* image_ = nullptr;
    CFace* wall_ = nullptr;
};
} // namespace

TEST_F(ImageFaceShaderTest, AGluedPictureShowsOverItsFaceFromTheFrontOnly)
{
    struct Case
    {
        bool glued;
        bool behind;
        CColor seen;
    };
    // From the front a glued picture comes towards the viewer (-1.5), a free one goes away (2.0);
    // from behind the other way round, and the picture shows its back.
    for (const Case& c : {Case{false, false, kBlue}, Case{false, true, kGreen}, Case{true, false, kRed},
                          Case{true, true, kBack}})
    {
        // The fixture lives through the whole loop: once glued, the picture stays so, and a free
        // case listed after a glued one would stop at the assertion below.
        if (c.glued && !image_->IsGlued())
            Glue();
        ASSERT_EQ(image_->IsGlued(), c.glued);
        if (c.behind)
            FromBehind();
        else
            Orthographic();
        std::vector<unsigned char> image = Lit(Scene());
        // Free and from behind, for example, the picture comes towards the viewer and its green
        // back hides the wall; glued and from behind it goes away, and the wall's back colour
        // shows instead.
        EXPECT_TRUE(ColourAt(image, P(0, 0, 0), c.seen)) << c.glued << c.behind;
        // Beside the picture the wall shows: its front in blue, its back in the back colour.
        EXPECT_TRUE(ColourAt(image, P(20, 20, 0), c.behind ? kBack : kBlue)) << c.glued << c.behind;
    }
}

TEST_F(ImageFaceShaderTest, OffsetsFollowGluingAndSide)
{
    Qon::Sg::qxAttrStackManager* stack_mgr = traversal_->getAttrStackManager();
    ASSERT_NE(stack_mgr, nullptr);
    // This must run before the attribute is pushed: with no instance on the stack the shader
    // reports the failed assertion and still returns 2, the index of a free picture on side 0.
    std::string out =
        CapturedOutput([&] { EXPECT_EQ(ImageFaceShader::GetPolygonOffsetIndex(stack_mgr, 0), 2); });
    EXPECT_NE(out.find("failed assertion `instance_attr != NULL'"), std::string::npos);

    Qon::qxSmartPointer<Qon::korvanta::ComponentInstanceAttr> instance;
    instance.adopt(Qon::korvanta::ComponentInstanceAttr::_instantiateFromPool(nullptr));
    instance->_instance = image_;
    stack_mgr->fastPushAttr(instance.get());
    struct Case
    {
        bool glued;
        int side;
        int index;
    };
    // Changing either the gluing or the side swaps 2 and 4, and changing both gives the same index
    // again: free on side 0 and glued on side 1 are both 2.
    for (const Case& c : {Case{false, 0, 2}, Case{false, 1, 4}, Case{true, 0, 4}, Case{true, 1, 2}})
    {
        if (c.glued && !image_->IsGlued())
            Glue();
        EXPECT_EQ(ImageFaceShader::GetPolygonOffsetIndex(stack_mgr, c.side), c.index) << c.glued << c.side;
    }
    // The stack belongs to the traversal, so the attribute pushed above is taken off again before
    // the local pointer to it goes away.
    stack_mgr->fastPopAttr(instance.get());
}

} // namespace korvanta::graphics
