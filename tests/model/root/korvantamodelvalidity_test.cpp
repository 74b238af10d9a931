// Identical images shared after reading, images loaded with sharing, and the model check's fatal parts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/messagelog.h"
#include "foundation/ustring.h"
#include "image/fileimage.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/viewpage.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

namespace
{

// Puts textured materials into the model, each with an image object of its own, so that two
// materials can hold equal pictures in separate objects before the model shares them.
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
        std::vector<unsigned char> pixels(4 * 4 * 3, shade);
        pDib->Create(4, 4, 24, pixels.data(), 1.0);
        pDib->EnsureFileImage();
        // Ownership passes along the chain from image to texture, material and manager; the tests
        // delete none of these.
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
    // The pictures are equal but still two objects. Without this the sharing below would prove
    // nothing.
    ASSERT_NE(pSecond->GetTexture()->GetDib(), pShared);
    const std::string said = CapturedOutput(
        [this]
        {
            CUndoSuspend suspend(true);
            m_pModel->ShareIdenticalDibs();
        });
    EXPECT_EQ(said, "");
    // The first material's image is the one kept, and the second material is turned to it.
    EXPECT_EQ(pSecond->GetTexture()->GetDib(), pShared);
    EXPECT_NE(pOther->GetTexture()->GetDib(), pShared);
    // The textures of First and Second both hold the image. With a lower count, one of them
    // letting go could free it under the other.
    EXPECT_EQ(pShared->GetReferenceCount(), 2);
    // An image with no equal in the model is answered with itself.
    EXPECT_EQ(m_pModel->FindSharedDib(pOther->GetTexture()->GetDib()), pOther->GetTexture()->GetDib());
}

TEST_F(ModelImagesTest, LoadDibWithSharingAnswersTheModelsImage)
{
    CMaterial* pMaterial = Textured(u"Brick", 0x22);
    CDib* pImage = pMaterial->GetTexture()->GetDib();
    // The extension follows the image's own encoding, so the file name and the bytes written agree
    // when the file is loaded again.
    const std::filesystem::path file =
        m_prefsDir / ("brick." + FileImage::ExtensionFromFormat(pImage->GetFileImage()->format_).utf8());
    ASSERT_TRUE(pImage->GetFileImage()->WriteFile(ustring(file.string())));
    const CString path(ustring(file.string()).c_str());
    // With sharing, the picture in the file is matched to one the model holds and that object is
    // returned, so it is not the caller's to delete. Without sharing, a new object with the same
    // picture comes back, which the caller deletes.
    EXPECT_EQ(m_pModel->LoadDib(path, true), pImage);
    CDib* pCopy = m_pModel->LoadDib(path, false);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, pImage);
    EXPECT_TRUE(pCopy->IsSameImage(pImage));
    delete pCopy;
    EXPECT_EQ(m_pModel->LoadDib(CString(), true), nullptr);
}

TEST_F(ModelImagesTest, AMissingPartIsFatalInEveryMode)
{
    // The pointer is kept and put back below, as the last check needs the model whole. The checks
    // in between are EXPECTs, which do not leave the test, so it is put back even when one of them
    // fails.
    CShadowInfo* pShadow = m_pModel->m_pShadowInfo;
    m_pModel->m_pShadowInfo = nullptr;
    for (int mode : {0, 1, 2})
    {
        // Cleared in each pass, so that a message found belongs to this mode and not to the one
        // before.
        ClearMessageLog();
        EXPECT_EQ(m_pModel->CheckValidity(mode, true), 3);
        EXPECT_FALSE(GetMessageLog().IsEmpty());
    }
    m_pModel->m_pShadowInfo = pShadow;
    ClearMessageLog();
    EXPECT_EQ(m_pModel->CheckValidity(0, true), 0);
}

// A scene whose photograph was stored as a proxy: nothing changes while the file stays as it was; a
// newer file is read again, and a file gone only changes the time seen.
TEST_F(ModelImagesTest, SceneBackgroundsReloadWhenTheirFilesChange)
{
    const std::filesystem::path file = m_prefsDir / "photo.png";
    // Works on a copy, since the file is overwritten and removed further down.
    std::filesystem::copy_file(std::filesystem::path(KV_TEST_DATA) / "image" / "grey.png", file);
    CViewPage* pPage = m_pModel->AddPhotoMatchPage(CString(ustring(file.string()).c_str()), nullptr, nullptr,
                                                   CBackgroundImageSource::kStoreProxy, 0, 0, 0, 1);
    ASSERT_NE(pPage, nullptr);
    CBackgroundImage* pPhoto = pPage->GetBackgroundImage();
    CDib* pFirst = pPhoto->GetDib();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_FALSE(m_pModel->ReloadPageBackgroundImages());
    EXPECT_EQ(pPhoto->GetDib(), pFirst);

    // Another picture, newer than the one read.
    const auto readTime = std::filesystem::last_write_time(file);
    std::filesystem::copy_file(std::filesystem::path(KV_TEST_DATA) / "image" / "grey_alpha.png", file,
                               std::filesystem::copy_options::overwrite_existing);
    // Two copies made in quick succession can carry the same time in whole seconds, so the new
    // file is set 10 seconds past the one read first.
    std::filesystem::last_write_time(file, readTime + std::chrono::seconds(10));
    EXPECT_TRUE(m_pModel->ReloadPageBackgroundImages());
    EXPECT_GT(pPhoto->GetCurrentFileTime(), pPhoto->GetFileTime());
    ASSERT_NE(pPhoto->GetDib(), nullptr);
    // The first image may be gone after the reload, so its pointer serves only as an address to
    // compare.
    EXPECT_NE(pPhoto->GetDib(), pFirst);
    EXPECT_EQ(pPhoto->GetDib()->GetReferenceCount(), 1);

    std::filesystem::remove(file);
    CDib* pSecond = pPhoto->GetDib();
    // True stands here for the changed time and not for a new picture: the time seen becomes 0,
    // and the picture read last stays in use.
    EXPECT_TRUE(m_pModel->ReloadPageBackgroundImages());
    EXPECT_EQ(pPhoto->GetCurrentFileTime(), CTime(0));
    EXPECT_EQ(pPhoto->GetDib(), pSecond);
}
