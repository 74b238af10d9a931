#include "model/materials/materialspec.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

using tavrel::utils::CColor;

namespace
{

class MaterialSpecTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        // Materials change freely here, outside any undo operation.
        g_bUndoRecording = false;
    }
    void TearDown() override
    {
        g_bUndoRecording = true;
        ModelTest::TearDown();
    }
    CMaterialManager* Materials() const { return m_pModel->GetRootComponent()->GetMaterialManager(); }
};

CMaterialSpec NamedSpec(const char16_t* name, CColor color, double alpha)
{
    CMaterialSpec spec;
    spec.m_bNamed = true;
    spec.m_name = name;
    spec.m_matchColor = color;
    spec.m_color = color;
    spec.m_alpha = alpha;
    return spec;
}

} // namespace

// A named description finds the manager's material of its name only while type, colour and alpha agree;
// what it does not find it makes, under a name of its own.
TEST_F(MaterialSpecTest, NamedDescriptionsMatchNameTypeColourAndAlpha)
{
    const CColor red(200, 10, 10, 255);
    CMaterial* pRed = MaterialForSpec(Materials(), NamedSpec(u"Red", red, 0.5));
    ASSERT_NE(pRed, nullptr);
    EXPECT_EQ(pRed->GetName(), CString(u"Red"));
    EXPECT_TRUE(pRed->GetUseTransparency());
    EXPECT_DOUBLE_EQ(pRed->GetTransparency(), 0.5);

    struct Case
    {
        const char16_t* name;
        int type;
        CColor color;
        double alpha;
        bool bFound;
    } cases[] = {
        {u"Red", kMaterialColor, red, 0.5, true},
        {u"Blue", kMaterialColor, red, 0.5, false},
        {u"Red", kMaterialTexture, red, 0.5, false},
        {u"Red", kMaterialColor, CColor(10, 10, 200, 255), 0.5, false},
        {u"Red", kMaterialColor, red, 1.0, false},
    };
    for (const Case& c : cases)
    {
        CMaterialSpec spec = NamedSpec(c.name, c.color, c.alpha);
        spec.m_matchType = c.type;
        EXPECT_EQ(FindMaterialForSpec(Materials(), spec), c.bFound ? pRed : nullptr)
            << CString(c.name).ToUTF8() << " " << c.type << " " << c.alpha;
    }

    // Not found, a description of a taken name makes a new material whose name is made unique.
    CMaterial* pOther = MaterialForSpec(Materials(), NamedSpec(u"Red", red, 1.0));
    ASSERT_NE(pOther, pRed);
    EXPECT_NE(pOther->GetName(), CString(u"Red"));
    EXPECT_EQ(Materials()->GetMaterialByName(pOther->GetName()), pOther);
}

// A picture that cannot be made stops the set-up after the colour: no texture, no transparency; the
// material still comes, named. A picture whose average is the colour sets that colour.
TEST_F(MaterialSpecTest, APictureThatCannotBeMadeStopsTheSetUp)
{
    int made = 0;
    CMaterialSpec spec = NamedSpec(u"Tiles", CColor(1, 2, 3, 255), 0.25);
    spec.m_matchType = kMaterialTexture;
    spec.m_type = kMaterialTexture;
    spec.m_makePicture = [&made]() -> CDib*
    {
        ++made;
        return nullptr;
    };
    CMaterial* pTiles = MaterialForSpec(Materials(), spec);
    ASSERT_NE(pTiles, nullptr);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(pTiles->GetName(), CString(u"Tiles"));
    EXPECT_EQ(pTiles->GetColor(), CColor(1, 2, 3, 255));
    EXPECT_EQ(pTiles->GetTexture(), nullptr);
    EXPECT_FALSE(pTiles->GetUseTransparency());

    CMaterialSpec pattern;
    pattern.m_bColorFromPicture = true;
    pattern.m_type = kMaterialTexture;
    pattern.m_textureXScale = 36.0;
    pattern.m_textureYScale = 36.0;
    pattern.m_makePicture = [&made]
    {
        ++made;
        std::vector<unsigned char> pixels(4 * 4 * 3, 90);
        auto* pDib = new CDib;
        pDib->Create(4, 4, 24, pixels.data(), 1.0);
        return pDib;
    };
    CMaterial material;
    ASSERT_TRUE(ApplyMaterialSpec(&material, pattern));
    EXPECT_EQ(made, 2);
    EXPECT_EQ(material.GetType(), kMaterialTexture);
    EXPECT_EQ(material.GetColor().GetRGB(), CColor(90, 90, 90, 255).GetRGB());
    ASSERT_NE(material.GetTexture(), nullptr);
    EXPECT_DOUBLE_EQ(material.GetTexture()->GetXScale(), 36.0);
    // Never part of a model: what it owns goes now.
    material.DiscardOwnedObjects(true);
}
