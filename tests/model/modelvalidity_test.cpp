// Identical images shared after reading, images loaded with sharing, and the model check's fatal parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/image/fileimage.h"
#include "macapp/cppwrapper/messagelog.h"
#include "model/component.h"
#include "model/dib.h"
#include "model/material.h"
#include "model/materialmanager.h"
#include "model/texture.h"
#include "model/undomanager.h"
#include "tests/model/model_helpers.h"

namespace
{

// Each material made here gets a CDib object of its own, even when the pixels are equal, so the
// tests can tell a shared image from an equal one by comparing pointers.
class ModelImagesTest : public ModelTest
{
protected:
    // A textured material whose picture is 4 x 4 pixels of the shade, encoded as PNG.
    CMaterial* Textured(const char16_t* name, unsigned char shade)
    {
        CUndoSuspend suspend(true);
        auto* pMaterial = new CMaterial;
        pMaterial->SetName(name);
        auto* pDib = new CDib;
        // 4 * 4 pixels of three bytes make 48 bytes, all of the same value. The picture is an even
        // grey, whatever the order of the channels.
        std::vector<unsigned char> pixels(4 * 4 * 3, shade);
        pDib->Create(4, 4, 24, pixels.data(), 1.0);
        pDib->EnsureFileImage();
        pMaterial->SetTexture(new CTexture(u"picture.png", pDib, 10.0, 10.0));
        pMaterial->SetType(kMaterialTexture);
        m_pModel->GetRootComponent()->GetMaterialManager()->AddMaterial(pMaterial);
        return pMaterial;
    }
};

} // namespace

TEST_F(ModelImagesTest, IdenticalImagesEndSharedAndTheCountsHold)
{
    CMaterial* pFirst = Textured(u"First", 0x40);
    CMaterial* pSecond = Textured(u"Second", 0x40);
    CMaterial* pOther = Textured(u"Other", 0xC0);
    CDib* pShared = pFirst->GetTexture()->GetDib();
    // Without two separate bitmaps at the start, finding one bitmap afterwards would prove
    // nothing.
    ASSERT_NE(pSecond->GetTexture()->GetDib(), pShared);
    const std::string said = CapturedOutput(
        [this]
        {
            CUndoSuspend suspend(true);
            m_pModel->ShareIdenticalDibs();
        });
    EXPECT_EQ(said, "");
    EXPECT_EQ(pSecond->GetTexture()->GetDib(), pShared);
    EXPECT_NE(pOther->GetTexture()->GetDib(), pShared);
    // One reference for each of the two textures; the raw pointer pShared adds none.
    EXPECT_EQ(pShared->GetReferenceCount(), 2);
    // An image with no twin in the model is answered with itself.
    EXPECT_EQ(m_pModel->FindSharedDib(pOther->GetTexture()->GetDib()), pOther->GetTexture()->GetDib());
}

TEST_F(ModelImagesTest, LoadDibWithSharingAnswersTheModelsImage)
{
    CMaterial* pMaterial = Textured(u"Brick", 0x22);
    CDib* pImage = pMaterial->GetTexture()->GetDib();
    const std::filesystem::path file =
        m_prefsDir / ("brick." + FileImage::ExtensionFromFormat(pImage->GetFileImage()->format_).utf8());
    ASSERT_TRUE(pImage->GetFileImage()->WriteFile(ustring(file.string())));
    const CString path(ustring(file.string()).c_str());
    // The file holds the same picture as the Brick material, so the model's own bitmap comes back.
    // With sharing off the call makes a new bitmap, which the test has to delete.
    EXPECT_EQ(m_pModel->LoadDib(path, true), pImage);
    CDib* pCopy = m_pModel->LoadDib(path, false);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, pImage);
    EXPECT_TRUE(pCopy->IsSameImage(pImage));
    delete pCopy;
    // An empty path yields null, even with sharing on.
    EXPECT_EQ(m_pModel->LoadDib(CString(), true), nullptr);
}

TEST_F(ModelImagesTest, AMissingPartIsFatalInEveryMode)
{
    // The pointer is kept aside so the same object can be put back before the last check, which
    // expects a whole model again.
    CShadowInfo* pShadow = m_pModel->m_pShadowInfo;
    m_pModel->m_pShadowInfo = nullptr;
    for (int mode : {0, 1, 2})
    {
        // Cleared on each pass, so a message left by one mode can't satisfy the check of the next.
        ClearMessageLog();
        // The answer is 3 in modes 0, 1 and 2 alike: none of them fills in the missing part.
        EXPECT_EQ(m_pModel->CheckValidity(mode, true), 3);
        EXPECT_FALSE(GetMessageLog().IsEmpty());
    }
    m_pModel->m_pShadowInfo = pShadow;
    ClearMessageLog();
    EXPECT_EQ(m_pModel->CheckValidity(0, true), 0);
}
