/*
 * Checks how a material description, CMaterialSpec, is looked up in a manager, turned into a new
 * material and applied to an existing one. MaterialForSpec finds or makes a material,
 * ApplyMaterialSpec fills one, and UpdateMaterialFromSpec changes one, reports whether its visible
 * transparency changed and may switch on the transparency option. A description's alpha is
 * opacity, so the transparency expected is 1 - alpha. The picture comes from a function that may
 * return null, which ends the work early. The fixture keeps undo recording off; the undo test
 * turns it on again for itself.
 */
#include "model/materials/materialspec.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/notificationlog_helpers.h"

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
        // Recording is a global flag, so it is put back before the model goes, and later tests
        // start with it on.
        g_bUndoRecording = true;
        ModelTest::TearDown();
    }
    CMaterialManager* Materials() const { return m_pModel->GetRootComponent()->GetMaterialManager(); }
};

// Builds a named description with one value for both the colour to look up and the colour to give,
// so that lookup and set-up agree. The types keep their defaults; a test that wants a texture sets
// m_matchType and m_type itself.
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

// A 4 x 4 picture of one grey.
CDib* GreyDib(unsigned char grey)
{
    // Sixteen pixels of three equal bytes, 48 in all. The average is exactly the grey passed in,
    // which a description coloured by its picture relies on.
    std::vector<unsigned char> pixels(4 * 4 * 3, grey);
    auto* pDib = new CDib;
    pDib->Create(4, 4, 24, pixels.data(), 1.0);
    return pDib;
}

// The kinds and materials of "Material Notification" while it lives.
struct MaterialNotices : kvtest::NotificationValues<MaterialNotificationData, std::pair<int, CMaterial*>>
{
    MaterialNotices()
        : NotificationValues("Material Notification", [](MaterialNotificationData* pData)
                             { return std::make_pair(pData->kind, pData->pMaterial); })
    {
    }
};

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

    // The first case repeats the stored values and is found; each other case differs from it in
    // one value and gives null. Alpha 0.5 matches the transparency 1 - 0.5, alpha 1.0 does not.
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
    // Alpha 0.25 would have meant a transparency of 0.75, but transparency comes after the picture
    // in the set-up, so it was not reached.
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
    // A uniform grey of 90 averages to 90, 90, 90. The description gives no m_color, so the colour
    // has to come from the picture.
    EXPECT_EQ(material.GetColor().GetRGB(), CColor(90, 90, 90, 255).GetRGB());
    ASSERT_NE(material.GetTexture(), nullptr);
    EXPECT_DOUBLE_EQ(material.GetTexture()->GetXScale(), 36.0);
    // Never part of a model: what it owns goes now.
    material.DiscardOwnedObjects(true);
}

// An existing material changed to a description keeps what the description leaves out: without a
// picture its texture stays (a plain texture then tinted, colorized by hue; a colorized one keeping its
// colorize type). The answer says whether the transparency it shows changed, a transparency switched
// off counting as none; every change is announced, and once more as a whole, unless the picture
// could not be made. A material made transparent arms the options' automatic transparency.
TEST_F(MaterialSpecTest, UpdatesKeepWhatTheDescriptionLeavesOut)
{
    const CColor grey(90, 90, 90, 255);
    const CColor red(255, 0, 0, 255);
    // What a case expects of the texture afterwards: none, the same object as before, or another
    // object. Kept is checked by pointer, so an equal copy would fail.
    enum Texture
    {
        kNone,
        kKept,
        kNew
    };
    // The material before the update. Transparency and its switch are separate: 0.4 with the
    // switch off is stored but not shown.
    struct Start
    {
        int type;
        int colorizeType;
        double transparency;
        bool bUse;
    };
    const Start texture{kMaterialTexture, 0, 1.0, false};
    const Start colorized{kMaterialColorizedTexture, 0, 1.0, false};
    const Start plain{kMaterialColor, 0, 1.0, false};
    const Start halfClear{kMaterialColor, 0, 0.5, true};
    const Start switchedOff{kMaterialColor, 0, 0.4, false};
    const Start clearTexture{kMaterialTexture, 0, 0.5, true};
    // Returns a function that fills a spec. It captures by value because the loop calls it later,
    // when the arguments are gone.
    const auto colour = [](CColor color, double alpha)
    {
        return [color, alpha](CMaterialSpec& spec)
        {
            spec.m_color = color;
            spec.m_alpha = alpha;
        };
    };
    const auto picture = [grey](int type, int colorizeType)
    {
        return [=](CMaterialSpec& spec)
        {
            spec.m_color = grey;
            spec.m_makePicture = [] { return GreyDib(90); };
            spec.m_textureFile = u"tiles.png";
            spec.m_textureXScale = 24.0;
            spec.m_textureYScale = 24.0;
            spec.m_type = type;
            spec.m_colorizeType = colorizeType;
        };
    };
    struct Case
    {
        const char* what;
        Start start;
        std::function<void(CMaterialSpec&)> describe;
        int type;
        int colorizeType;
        Texture texture;
        CColor color;
        bool bUse;
        double transparency;
        // Compares the transparency shown, a switched-off one being 0. Stored as 0.4 but off, then
        // given alpha 0.6, it goes from 0 to 0.4 and counts as changed although the stored number
        // stays the same.
        bool bChanged;
        // One notice for each value that changes and one for the whole. The tinted texture gives
        // colour, type, colorize type and the whole, 4; made transparent in the same grey, it
        // loses the colour notice but gains transparency and its switch, 5. A picture that cannot
        // be made leaves the colour notice alone, 1.
        size_t notices;
        // Depends on the material being transparent after a finished update, not on a change: the
        // same transparency arms the option too. The picture that cannot be made does not, though
        // its material was transparent before.
        bool bArmed;
    } cases[] = {
        {"a plain texture tinted", texture, colour(red, 1.0), kMaterialColorizedTexture, 1, kKept, red, false,
         1.0, false, 4, false},
        {"a colorized texture keeps its type", colorized, colour(red, 1.0), kMaterialColorizedTexture, 0,
         kKept, red, false, 1.0, false, 2, false},
        {"a texture made transparent", texture, colour(grey, 0.25), kMaterialColorizedTexture, 1, kKept, grey,
         true, 0.75, true, 5, true},
        {"the same transparency", halfClear, colour(grey, 0.5), kMaterialColor, 0, kNone, grey, true, 0.5,
         false, 1, true},
        {"made opaque", halfClear, colour(grey, 1.0), kMaterialColor, 0, kNone, grey, false, 1.0, true, 3,
         false},
        {"a transparency switched off is none", switchedOff, colour(grey, 0.6), kMaterialColor, 0, kNone,
         grey, true, 0.4, true, 2, true},
        {"a picture replaces the texture", texture, picture(kMaterialTexture, 0), kMaterialTexture, 0, kNew,
         grey, false, 1.0, false, 2, false},
        {"a colorized picture", plain, picture(kMaterialColorizedTexture, 1), kMaterialColorizedTexture, 1,
         kNew, grey, false, 1.0, false, 4, false},
        {"a pattern coloured by its picture", plain,
         [](CMaterialSpec& spec)
         {
             spec.m_bColorFromPicture = true;
             spec.m_makePicture = [] { return GreyDib(60); };
             spec.m_type = kMaterialTexture;
         },
         kMaterialTexture, 0, kNew, CColor(60, 60, 60, 255), false, 1.0, false, 4, false},
        {"a picture that cannot be made", clearTexture,
         [red](CMaterialSpec& spec)
         {
             // The colour is applied before the picture is asked for, so red arrives while the old
             // texture, type and transparency stay.
             spec.m_color = red;
             spec.m_makePicture = [] { return static_cast<CDib*>(nullptr); };
             spec.m_type = kMaterialTexture;
         },
         kMaterialTexture, 0, kKept, red, true, 0.5, false, 1, false},
        {"a texture not kept", texture,
         [grey](CMaterialSpec& spec)
         {
             spec.m_color = grey;
             // Overrides the true that the loop sets for each case, which therefore has to come
             // before the call of describe.
             spec.m_bKeepTexture = false;
         },
         kMaterialColor, 0, kNone, grey, false, 1.0, false, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* pMaterial = new CMaterial;
        // The cases share one manager and their materials stay in it, so each needs a name of its
        // own.
        pMaterial->SetName(Materials()->GetUniqueAutoName());
        Materials()->AddMaterial(pMaterial);
        pMaterial->SetColor(grey);
        CTexture* pStone = nullptr;
        if (c.start.type != kMaterialColor)
        {
            pStone = new CTexture(u"stone.png", GreyDib(90), 12.0, 12.0);
            pMaterial->SetTexture(pStone);
        }
        pMaterial->SetType(c.start.type);
        pMaterial->SetColorizeType(c.start.colorizeType);
        pMaterial->SetTransparency(c.start.transparency);
        pMaterial->SetUseTransparency(c.start.bUse);
        CRenderingOptions options;
        // Off at the start, so that finding it on afterwards shows that the update did it.
        options.SetMaterialTransparency(false);
        CMaterialSpec spec;
        spec.m_bKeepTexture = true;
        c.describe(spec);

        // Created after the set-up, whose own notices would otherwise be counted.
        MaterialNotices log;
        EXPECT_EQ(UpdateMaterialFromSpec(pMaterial, spec, &options), c.bChanged);
        EXPECT_EQ(pMaterial->GetType(), c.type);
        EXPECT_EQ(pMaterial->GetColorizeType(), c.colorizeType);
        EXPECT_EQ(pMaterial->GetColor().GetRGB(), c.color.GetRGB());
        EXPECT_EQ(pMaterial->GetUseTransparency(), c.bUse);
        EXPECT_DOUBLE_EQ(pMaterial->GetTransparency(), c.transparency);
        EXPECT_EQ(options.GetMaterialTransparency(), c.bArmed);
        CTexture* pTexture = pMaterial->GetTexture();
        switch (c.texture)
        {
        case kNone:
            EXPECT_EQ(pTexture, nullptr);
            break;
        case kKept:
            EXPECT_EQ(pTexture, pStone);
            break;
        case kNew:
            ASSERT_NE(pTexture, nullptr);
            EXPECT_NE(pTexture, pStone);
            EXPECT_EQ(pTexture->GetFileName(), spec.m_textureFile);
            EXPECT_DOUBLE_EQ(pTexture->GetXScale(), spec.m_textureXScale);
            break;
        }
        EXPECT_EQ(log.values.size(), c.notices);
        for (const auto& [kind, pNoticed] : log.values)
        {
            EXPECT_EQ(kind, 2);
            EXPECT_EQ(pNoticed, pMaterial);
        }
    }
}

// Without options nothing is armed, and without a material nothing happens.
TEST_F(MaterialSpecTest, UpdatesWithoutOptionsOrMaterial)
{
    CMaterialSpec spec;
    spec.m_alpha = 0.5;
    MaterialNotices log;
    EXPECT_FALSE(UpdateMaterialFromSpec(nullptr, spec, nullptr));
    EXPECT_TRUE(log.values.empty());
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(Materials()->GetUniqueAutoName());
    Materials()->AddMaterial(pMaterial);
    // Going from opaque to alpha 0.5 is a visible change, so the answer is true even with no
    // options to arm.
    EXPECT_TRUE(UpdateMaterialFromSpec(pMaterial, spec, nullptr));
    EXPECT_TRUE(pMaterial->GetUseTransparency());
    EXPECT_DOUBLE_EQ(pMaterial->GetTransparency(), 0.5);
}

// An update inside an operation is undone as a whole: the material gets back its colour, its texture,
// its type and its transparency; redone, the update again.
TEST_F(MaterialSpecTest, AnUpdateIsUndoneAsAWhole)
{
    // The fixture switched recording off, and without it the operation would have nothing to undo.
    // TearDown sets the flag to true in any case.
    g_bUndoRecording = true;
    CMaterial* pMaterial = nullptr;
    CTexture* pStone = nullptr;
    {
        // The starting state is made unrecorded, so the undo below goes back to it and not past
        // it. The pointers are declared outside because the checks need them after this block.
        CUndoSuspend suspend(true);
        pMaterial = new CMaterial;
        pMaterial->SetName(Materials()->GetUniqueAutoName());
        Materials()->AddMaterial(pMaterial);
        pMaterial->SetColor(CColor(90, 90, 90, 255));
        pStone = new CTexture(u"stone.png", GreyDib(90), 12.0, 12.0);
        pMaterial->SetTexture(pStone);
        pMaterial->SetType(kMaterialTexture);
    }
    CMaterialSpec spec;
    spec.m_bKeepTexture = true;
    spec.m_color = CColor(0, 0, 255, 255);
    spec.m_alpha = 0.25;
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    // The update makes several separate changes. The operation round them turns them into one
    // step, so one Undo and one Redo are enough.
    pUndo->StartOperation(1);
    EXPECT_TRUE(UpdateMaterialFromSpec(pMaterial, spec, nullptr));
    pUndo->CommitOperation(3, true);

    pUndo->Undo();
    EXPECT_EQ(pMaterial->GetColor(), CColor(90, 90, 90, 255));
    EXPECT_EQ(pMaterial->GetType(), kMaterialTexture);
    EXPECT_EQ(pMaterial->GetColorizeType(), 0);
    // The same object as at the start, not a copy: the update kept the texture, and undo must not
    // replace it.
    EXPECT_EQ(pMaterial->GetTexture(), pStone);
    EXPECT_FALSE(pMaterial->GetUseTransparency());
    pUndo->Redo();
    EXPECT_EQ(pMaterial->GetColor(), CColor(0, 0, 255, 255));
    EXPECT_EQ(pMaterial->GetType(), kMaterialColorizedTexture);
    EXPECT_EQ(pMaterial->GetColorizeType(), 1);
    EXPECT_EQ(pMaterial->GetTexture(), pStone);
    EXPECT_TRUE(pMaterial->GetUseTransparency());
    EXPECT_DOUBLE_EQ(pMaterial->GetTransparency(), 0.75);
}
