/*
 * Picture files are turned into image definitions here, found again by path, refreshed from disk
 * and, in the last test, given a material. The tests write small real files into m_prefsDir, pass
 * their paths to the functions under test and then look at the definition, its face and its
 * material. The first two keep undo recording suspended from start to end. The last suspends it
 * only while it places the image, because it counts the steps that follow.
 */
#include "model/materials/imagedefinitions.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/modelimage.h"
#include "model/materials/texture.h"
#include "model/topology/enumtopology.h"
#include "model/topology/face.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "tests/support/model_helpers.h"

namespace fs = std::filesystem;

namespace
{

// The buffer holds three bytes a pixel with no padding between rows, so 640 x 480 needs 921600
// bytes. A failed ASSERT_TRUE here returns only from this helper; the calling test is marked as
// failed but goes on.
void WritePicture(const fs::path& path, int w, int h)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 3, 200);
    CDib dib;
    ASSERT_TRUE(dib.Create(w, h, 24, pixels.data(), 1.0));
    ASSERT_TRUE(dib.SaveToFile(CString(path.c_str())));
}

// Moves the file's modification time by the seconds.
void Touch(const fs::path& path, int seconds)
{
    // The shift is relative to the time the file has now, so 60 puts it a minute ahead without
    // waiting for the clock.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

class ImageDefinitionsTest : public ModelTest
{
protected:
    CComponent* Root() const { return m_pModel->GetRootComponent(); }
    CMaterialManager* Materials() const { return Root()->GetMaterialManager(); }
    int DefinitionCount() const { return int(Root()->GetDefinitions()->GetDefinitions().size()); }

    // The corners of the definition's picture: the largest x and y.
    static std::pair<double, double> FaceSize(CComponentDefinition* pDefinition)
    {
        // Both maxima start at 0, so the result is the size only for a rectangle that starts at
        // the origin and extends to positive x and y.
        double x = 0, y = 0;
        CFace* pFace = CImage::GetImageFace(pDefinition);
        // No real face can give -1, since the maxima never drop below 0, so a missing face fails
        // the comparison in the caller.
        if (pFace == nullptr)
            return {-1, -1};
        // The enumerator belongs to the caller, which is why it goes into a unique_ptr.
        std::unique_ptr<CEnumVertex> vertices(pFace->EnumVertices());
        CVertex* pVertex = nullptr;
        while (vertices->Next(pVertex))
        {
            x = std::max(x, pVertex->GetPosition().X());
            y = std::max(y, pVertex->GetPosition().Y());
        }
        return {x, y};
    }
};

TEST_F(ImageDefinitionsTest, PicturesBecomeDefinitionsOnePixelAUnitAndFollowTheirFile)
{
    CUndoSuspend suspend(true);
    const fs::path file = m_prefsDir / "Photo.png";
    WritePicture(file, 640, 480);
    const CString path(file.c_str());

    CComponentDefinition* pDefinition = GetImageDefinitionForFile(m_pModel, path, true);
    ASSERT_NE(pDefinition, nullptr);
    EXPECT_EQ(pDefinition->GetType(), CComponentDefinition::kImageComponent);
    EXPECT_EQ(pDefinition->GetName(), CString(u"Image"));
    EXPECT_EQ(pDefinition->GetPath(), path);
    EXPECT_EQ(FaceSize(pDefinition), std::make_pair(640.0, 480.0));
    CFace* pFace = CImage::GetImageFace(pDefinition);
    CMaterial* pMaterial = CImage::GetImageMaterial(pDefinition);
    ASSERT_NE(pMaterial, nullptr);
    // The back of the face must carry the very same material object, not a copy.
    EXPECT_EQ(pFace->GetBackMaterial(), pMaterial);
    EXPECT_TRUE(Materials()->HasMaterial(pMaterial));
    EXPECT_TRUE(pMaterial->GetUsedByImageFlag());
    EXPECT_EQ(pMaterial->GetName(), CString(u"Image1"));
    CTexture* pTexture = pMaterial->GetTexture();
    // One repeat of the texture is as large as the rectangle, so the picture fills it exactly
    // once.
    EXPECT_DOUBLE_EQ(pTexture->GetXScale(), 640.0);
    EXPECT_DOUBLE_EQ(pTexture->GetYScale(), 480.0);

    // The same file in another case finds the same definition; without reload it is never refreshed.
    CString upper = path;
    upper.MakeUpper();
    EXPECT_EQ(FindImageDefinitionForFile(m_pModel, upper), pDefinition);
    // The file is now half as wide and, after the touch, clearly newer than the definition. A call
    // with false must still return the old 640 x 480 rectangle, which shows that the flag and not
    // the file time decides here.
    WritePicture(file, 320, 480);
    Touch(file, 60);
    EXPECT_EQ(GetImageDefinitionForFile(m_pModel, upper, false), pDefinition);
    EXPECT_EQ(FaceSize(pDefinition), std::make_pair(640.0, 480.0));

    // Newer than the definition: the picture is replaced and the rectangle scaled by 0.5 across.
    EXPECT_EQ(GetImageDefinitionForFile(m_pModel, path, true), pDefinition);
    EXPECT_EQ(FaceSize(pDefinition), std::make_pair(320.0, 480.0));
    // The texture is asked for again instead of going through pTexture, because the refresh may
    // have put another object in its place.
    ASSERT_NE(pMaterial->GetTexture(), nullptr);
    EXPECT_EQ(pMaterial->GetTexture()->GetWidth(), 320);
    EXPECT_DOUBLE_EQ(pMaterial->GetTexture()->GetXScale(), 320.0);
    // The refresh works on the existing definition, so the count stays at one.
    EXPECT_EQ(DefinitionCount(), 1);

    // A second file gets its own definition and names.
    const fs::path other = m_prefsDir / "Other.png";
    WritePicture(other, 2, 2);
    CComponentDefinition* pOther = GetImageDefinitionForFile(m_pModel, CString(other.c_str()), true);
    ASSERT_NE(pOther, nullptr);
    EXPECT_NE(pOther, pDefinition);
    // The two names count differently: a second definition gets "#1" appended, while the materials
    // run Image1, Image2.
    EXPECT_EQ(pOther->GetName(), CString(u"Image#1"));
    EXPECT_EQ(CImage::GetImageMaterial(pOther)->GetName(), CString(u"Image2"));
}

TEST_F(ImageDefinitionsTest, FilesThatAreNoPicturesAddNothing)
{
    CUndoSuspend suspend(true);
    const fs::path file = m_prefsDir / "notes.png";
    // The extension says picture but the bytes are text, so the load has to fail on the content.
    FILE* f = std::fopen(file.c_str(), "wb");
    std::fputs("not a picture", f);
    std::fclose(f);
    // Taken as a baseline, since the model may hold materials before the test adds anything.
    const int materials = Materials()->GetCount();
    EXPECT_EQ(CreateImageFromFile(m_pModel, CString(file.c_str())), nullptr);
    EXPECT_EQ(GetImageDefinitionForFile(m_pModel, u"/no/such/picture.png", true), nullptr);
    EXPECT_EQ(DefinitionCount(), 0);
    EXPECT_EQ(Materials()->GetCount(), materials);

    // A picture replaced by something unreadable keeps its rectangle.
    const fs::path picture = m_prefsDir / "picture.png";
    WritePicture(picture, 4, 2);
    CComponentDefinition* pDefinition = CreateImageDefinition(m_pModel, CString(picture.c_str()));
    ASSERT_NE(pDefinition, nullptr);
    // The replacement reports false, and the 4 x 2 rectangle must be left as it was.
    EXPECT_FALSE(ReplaceImageDefinitionTexture(m_pModel, pDefinition, CString(file.c_str())));
    EXPECT_EQ(FaceSize(pDefinition), std::make_pair(4.0, 2.0));
}

TEST_F(ImageDefinitionsTest, MakingTheImagesMaterialIsOneUndoStep)
{
    const fs::path file = m_prefsDir / "Photo.png";
    WritePicture(file, 8, 4);
    CImage* pImage = nullptr;
    {
        // The suspension ends with this block, so placing the image leaves no undo step and the
        // later count sees only AddMaterialFromImage.
        CUndoSuspend suspend(true);
        pImage = CreateImageFromFile(m_pModel, CString(file.c_str()));
        ASSERT_NE(pImage, nullptr);
        Root()->AddElement(pImage);
    }
    EXPECT_TRUE(IsImageMaterialMissing(pImage));
    // The stack size is compared with its value just before the call, so exactly one new step is
    // proved whatever was there already.
    const int before = m_pModel->GetUndoManager()->GetUndoStackSize();
    AddMaterialFromImage(pImage);
    EXPECT_FALSE(IsImageMaterialMissing(pImage));
    EXPECT_EQ(m_pModel->GetUndoManager()->GetUndoStackSize(), before + 1);
    EXPECT_EQ(m_pModel->GetUndoManager()->GetUndoNameId(), 21553u);
    // A single undo must bring back the missing state; if the work were spread over several steps,
    // part of it would remain.
    m_pModel->GetUndoManager()->Undo();
    EXPECT_TRUE(IsImageMaterialMissing(pImage));
}

} // namespace
