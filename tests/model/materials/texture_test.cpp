/*
 * Exercises the texture class through its public calls: setters and their notifications, image
 * preparation for GL, archive forms of several schemas, validity repair, undo, file names and
 * sharing of bitmaps. Bitmaps are reference counted, so a test hands a new one to a texture and
 * then checks the count or the pointer instead of deleting it. The archive tests first set the
 * file version, store to bytes, install a version map that says which schemas the reader should
 * assume, load, and then clear the map. That version and that map are global state, so their order
 * around each store and load matters.
 */
#include "model/materials/texture.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/notificationcenter.h"
#include "image/imagerep.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "tests/support/archivetesting.h"
#include "tests/support/gltesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/notificationlog_helpers.h"

using tavrel::utils::CColor;

namespace
{

// Keeps only the kind of each material notification, so a test can compare plain integers. It sees
// what is sent after its construction, which is why tests create it just before the change they
// watch.
struct Recorder : kvtest::NotificationValues<MaterialNotificationData, int>
{
    Recorder()
        : NotificationValues("Material Notification",
                             [](MaterialNotificationData* pData) { return pData->kind; })
    {
    }
};

// Makes a bitmap whose bytes are all 120. The buffer has no row padding: 4 x 4 at 24 bits gives 48
// bytes, at 8 bits 16. The caller must pass the result on to an owner; here that is a texture in
// each case.
CDib* NewDib(int w, int h, int bits = 24)
{
    auto* pDib = new CDib;
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * bits / 8), 120);
    pDib->Create(w, h, bits, pixels.data(), 1.0);
    return pDib;
}

using Texture = ModelTest;

} // namespace

TEST_F(Texture, DefaultsAndSetters)
{
    CUndoSuspend suspend(true);
    CMaterial* pMaterial = new CMaterial;
    auto* pTexture = new CTexture;
    EXPECT_DOUBLE_EQ(pTexture->GetXScale(), 1.0 / 12.0);
    EXPECT_DOUBLE_EQ(pTexture->GetYScale(), 1.0 / 12.0);
    EXPECT_EQ(pTexture->GetAlpha(), 255);
    EXPECT_EQ(pTexture->GetWidth(), 0);
    EXPECT_EQ(pTexture->GetEntityType(), 37);
    pMaterial->SetTexture(pTexture);

    Recorder recorder;
    pTexture->SetXScale(1.0 / 12.0);
    // Setting the value already held sends nothing; only the real change to 2.0 below is recorded,
    // as kind 2.
    EXPECT_TRUE(recorder.values.empty());
    pTexture->SetXScale(2.0);
    EXPECT_EQ(recorder.values, std::vector<int>{2});

    pTexture->SetFileName(u"Brick.jpg");
    // The name comparison ignores case, so this counts as no change: null comes back and the first
    // spelling stays.
    EXPECT_EQ(pTexture->SetFileName(u"BRICK.JPG"), nullptr);
    EXPECT_EQ(pTexture->GetFileName(), CString(u"Brick.jpg"));

    CDib* pDib = NewDib(4, 4);
    pTexture->SetDib(pDib);
    // The texture is the sole holder, so the test must not delete the bitmap itself.
    EXPECT_EQ(pDib->GetReferenceCount(), 1);
    pTexture->SetColorize(CColor(), true, 0.25);
    // Alpha is the opaque share of 255: (1 - 0.25) * 255 = 191.25, cut to 191.
    EXPECT_EQ(pTexture->GetAlpha(), 191);
    EXPECT_EQ(pTexture->GetAverageColor(), pDib->GetAverageColor());
    pTexture->SetColorize(CColor(200, 10, 10, 255), false, 0.0);
    EXPECT_EQ(pTexture->GetAverageColor(), CColor(200, 10, 10, 255));
    EXPECT_FALSE(pTexture->GetShiftHue());
    pMaterial->Erase(); // erases the texture, which releases the bitmap
}

TEST_F(Texture, PreparedImageIsOwnOrACopy)
{
    CUndoSuspend suspend(true);
    CTexture plain(u"a.png", NewDib(256, 128), 1.0, 1.0);
    // Starts as true so that the check below proves the call clears it.
    bool bOwned = true;
    auto* pImage = plain.GetPreparedImage(-1, true, bOwned);
    EXPECT_FALSE(bOwned);
    // Both 256 and 128 are powers of two, so no copy is needed and the bitmap's own image comes
    // back. Deleting it here would destroy the image under the bitmap.
    EXPECT_EQ(pImage, plain.GetDib()->GetImageRep());

    CTexture odd(u"b.png", NewDib(300, 128), 1.0, 1.0);
    pImage = odd.GetPreparedImage(-1, true, bOwned);
    ASSERT_TRUE(bOwned);
    // Each side is treated separately: 300 goes up to the next power of two, 512, while 128
    // already fits.
    EXPECT_EQ(pImage->GetWidth(), 512);
    EXPECT_EQ(pImage->GetHeight(), 128);
    delete pImage;

    // The size is fine here, so the copy is forced by the pixel format alone: one byte per pixel
    // becomes three, or four when an alpha is given instead of -1.
    CTexture grey(u"c.png", NewDib(4, 4, 8), 1.0, 1.0);
    pImage = grey.GetPreparedImage(-1, false, bOwned);
    ASSERT_TRUE(bOwned);
    EXPECT_EQ(pImage->GetBytesPerPixel(), 3);
    delete pImage;
    pImage = grey.GetPreparedImage(128, false, bOwned);
    ASSERT_TRUE(bOwned);
    EXPECT_EQ(pImage->GetBytesPerPixel(), 4);
    // Alpha is the fourth byte of a pixel, hence index 3.
    EXPECT_EQ(pImage->GetPixelData()[3], 128);
    delete pImage;
}

TEST_F(Texture, StoredFormPerFileVersionAndOlderSchemas)
{
    CUndoSuspend suspend(true);
    CTexture texture(u"pic.png", NewDib(3, 2), 2.5, 4.0);
    CVersionInfo::SetFileVersion(KORVANTA5_0);
    // Calls Serialize directly, so no class header precedes the data and the first byte is the
    // texture's own.
    Bytes old = StoreBytes([&](CArchive& ar) { texture.Serialize(ar); });
    ASSERT_GT(old.size(), 1u);
    EXPECT_EQ(old[0], 1); // the has-bitmap flag leads: no entity part

    // The same bytes are read under three schemas. Only schema 3 expects two more LONGs at the
    // end, so they are appended for that pass alone.
    for (UINT schema : {2u, 3u, 4u})
    {
        Bytes bytes = old;
        if (schema == 3)
        {
            kvtest::Append(bytes, kvtest::LittleEndian<LONG>(7));
            kvtest::Append(bytes, kvtest::LittleEndian<LONG>(8));
        }
        auto* pMap = new CVersionMap;
        pMap->SetClassVersion(RUNTIME_CLASS(CTexture), schema);
        pMap->SetClassVersion(RUNTIME_CLASS(CDib), 2);
        CVersionMap::SetCurrentMap(pMap);
        CTexture back;
        LoadBytes(bytes,
                  [&](CArchive& ar)
                  {
                      back.Serialize(ar);
                      // Zero bytes left shows that schema 3 consumes its two extra LONGs and that
                      // the others read no further than the stored data.
                      EXPECT_EQ(ar.GetBytesLeft(), 0u) << schema;
                  });
        CVersionMap::SetCurrentMap(nullptr);
        EXPECT_TRUE(back.IsSameTexture(&texture)) << schema;
        EXPECT_EQ(back.GetAverageColor(), texture.GetAverageColor());
        ASSERT_NE(back.GetDib(), nullptr);
        EXPECT_EQ(back.GetDib()->GetReferenceCount(), 1);
    }

    CVersionInfo::SetFileVersion(KORVANTA7_0);
    // WriteObject adds the class information that lets the reader create the object, so the loaded
    // texture belongs to the test and is deleted below. The map now needs a CEntity version as
    // well.
    Bytes current = StoreBytes([&](CArchive& ar) { ar.WriteObject(&texture); });
    auto* pMap = new CVersionMap;
    pMap->SetClassVersion(RUNTIME_CLASS(CTexture), 6);
    pMap->SetClassVersion(RUNTIME_CLASS(CDib), 3);
    pMap->SetClassVersion(RUNTIME_CLASS(CEntity), 3);
    CVersionMap::SetCurrentMap(pMap);
    CTexture* pBack = nullptr;
    LoadBytes(current, [&](CArchive& ar) { ar >> pBack; });
    CVersionMap::SetCurrentMap(nullptr);
    ASSERT_NE(pBack, nullptr);
    EXPECT_TRUE(pBack->IsSameTexture(&texture));
    EXPECT_TRUE(pBack->GetDib()->IsSameImage(texture.GetDib()));
    delete pBack;

    // Schema 0: a bitmap reference (NULL here), scales and name, and no colour.
    Bytes zero = {0, 0};
    // The stream is 19 bytes in all: 2 for the null reference, 8 for each scale and 1 for the
    // length of the empty name.
    kvtest::Append(zero, kvtest::LittleEndian<double>(1.5));
    kvtest::Append(zero, kvtest::LittleEndian<double>(2.5));
    zero.push_back(0); // empty name
    auto* pZero = new CVersionMap;
    pZero->SetClassVersion(RUNTIME_CLASS(CTexture), 0);
    CVersionMap::SetCurrentMap(pZero);
    CTexture back;
    LoadBytes(zero,
              [&](CArchive& ar)
              {
                  back.Serialize(ar);
                  EXPECT_EQ(ar.GetBytesLeft(), 0u);
              });
    CVersionMap::SetCurrentMap(nullptr);
    EXPECT_DOUBLE_EQ(back.GetYScale(), 2.5);
    EXPECT_EQ(back.GetDib(), nullptr);
}

TEST_F(Texture, ValidityOfScales)
{
    CUndoSuspend suspend(true);
    // Zero and NaN are two different ways to be invalid. NaN compares false with everything, so a
    // plain test for "not above zero" written as <= 0 would let it through.
    CTexture texture(u"pic.png", NewDib(2, 2), 0.0, std::numeric_limits<double>::quiet_NaN());
    texture.AssignNewId();
    CValidityStatusMap statuses;
    // Two bad scales still give a result of 1, not 2.
    EXPECT_EQ(texture.CheckValidity(0, &statuses), 1);
    CValidityStatusMap fixes;
    // With 1 as first argument nothing is left to report, and both scales have been replaced by
    // 1.0.
    EXPECT_EQ(texture.CheckValidity(1, &fixes), 0);
    EXPECT_DOUBLE_EQ(texture.GetXScale(), 1.0);
    EXPECT_DOUBLE_EQ(texture.GetYScale(), 1.0);
}

TEST_F(Texture, BindsAPowerOfTwoGLTexture)
{
    // Declared before the texture, so it is destroyed after it and outlasts whatever the texture's
    // destructor does.
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    CUndoSuspend suspend(true);
    CTexture texture(u"pic.png", NewDib(300, 128), 1.0, 1.0);
    texture.AssignNewId();
    texture.BindGLTexture(false, true, false, 1.0);
    const GLuint name = texture.GetGLTexture();
    ASSERT_NE(name, 0u);
    GLint width = 0, bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(name));
    // This query reads whichever texture is bound, so it relies on the binding checked just above.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 512);
    const double plane[4] = {1, 0, 0, 0};
    texture.BeginTexGen(plane, plane);
    texture.EndTexGen();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    texture.SetColorize(CColor(), true, 0.5);
    // Changing the colour makes the prepared GL texture stale, so the setter deletes it at once;
    // the old name must not be used after this.
    EXPECT_FALSE(glIsTexture(name));
    // Unlike the bound texture, this name is handed to the caller, who has to delete it.
    GLuint own = texture.CreateGLTexture(false, true, false, 1.0);
    EXPECT_TRUE(glIsTexture(own));
    glDeleteTextures(1, &own);
}

TEST_F(Texture, UndoSwapsScalesAndNameAndDropsTheGLTexture)
{
    CMaterial* pMaterial = nullptr;
    CTexture* pTexture = nullptr;
    {
        // Building the material is kept out of the undo history, so the operation below holds just
        // the two edits.
        CUndoSuspend suspend(true);
        pMaterial = new CMaterial;
        pTexture = new CTexture(u"a.png", NewDib(4, 4), 1.0, 2.0);
        pMaterial->SetTexture(pTexture);
    }
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    pTexture->SetXScale(5.0);
    pTexture->SetFileName(u"b.png");
    pUndo->CommitOperation(0);
    // Created after the commit, so the recorded kinds come from the undo and not from the setters.
    Recorder recorder;
    pUndo->Undo();
    EXPECT_DOUBLE_EQ(pTexture->GetXScale(), 1.0);
    EXPECT_EQ(pTexture->GetFileName(), CString(u"a.png"));
    EXPECT_NE(std::find(recorder.values.begin(), recorder.values.end(), 4), recorder.values.end());
    ASSERT_NE(pTexture->GetDib(), nullptr); // the bitmap stays
    pUndo->Redo();
    EXPECT_DOUBLE_EQ(pTexture->GetXScale(), 5.0);
    // The clean-up should not be recorded either.
    CUndoSuspend suspend(true);
    pMaterial->Erase();
}

TEST(TextureFileNames, ExtensionsAndExportNames)
{
    struct Case
    {
        const char* name;
        const char* extension;
        const char* exported;
    };
    // The extension is what follows the last dot of the last path part, and a leading dot does not
    // start one: "dir.d/noext" and ".hidden" have none. On export jpg, jpeg, tiff and png names
    // stay as they are, other extensions are replaced by png, and a name without one gets ".png"
    // added.
    const Case cases[] = {
        {"wood.jpg", "jpg", "wood.jpg"},
        {"Wood.JPEG", "JPEG", "Wood.JPEG"},
        {"dir/stone.tiff", "tiff", "dir/stone.tiff"},
        {"brick.png", "png", "brick.png"},
        {"grass.gif", "gif", "grass.png"},
        {"a.b/sky.bmp", "bmp", "a.b/sky.png"},
        {"archive.tar.psd", "psd", "archive.tar.png"},
        {"noextension", "", "noextension.png"},
        {"dir.d/noext", "", "dir.d/noext.png"},
        {".hidden", "", ".hidden.png"},
    };
    for (const Case& c : cases)
    {
        // Names the failing row, since all rows share the same two checks.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CTexture::GetFileExtension(CString(c.name)), CString(c.extension));
        EXPECT_EQ(CTexture::GetExportFileName(CString(c.name)), CString(c.exported));
    }
}

TEST_F(Texture, CopiesShareTheModelsIdenticalBitmap)
{
    CUndoSuspend suspend(true);
    CMaterial* pMaterial = new CMaterial;
    // The material has to be in the model, because assignment looks there for an identical bitmap.
    m_pModel->m_root->GetMaterialManager()->AddMaterial(pMaterial);
    ASSERT_TRUE(pMaterial->SetTextureFile(CString((std::string(KV_TEST_DATA) + "/image/rgb.jpg").c_str())));
    CDib* pHeld = pMaterial->GetTexture()->GetDib();

    // A texture outside the model with its own bitmap of the same bytes.
    auto* pLoose = new CDib;
    ASSERT_TRUE(pLoose->LoadFromFile(CString((std::string(KV_TEST_DATA) + "/image/rgb.jpg").c_str())));
    CTexture source(CString(u"rgb.jpg"), pLoose, 10.0, 10.0);
    CTexture copy;
    // Assigned in a separate statement, since an initialiser would call the copy constructor
    // instead of the assignment operator.
    copy = source;
    EXPECT_EQ(copy.GetDib(), pHeld);
    // The two holders are the material's texture and the copy; the loose bitmap gains none.
    EXPECT_EQ(pHeld->GetReferenceCount(), 2);

    // A picture the model does not hold is copied.
    CTexture other(CString(u"a.png"), NewDib(4, 4), 1.0, 1.0);
    CTexture copy2;
    copy2 = other;
    ASSERT_NE(copy2.GetDib(), nullptr);
    EXPECT_NE(copy2.GetDib(), other.GetDib());
    EXPECT_TRUE(copy2.GetDib()->IsSameImage(other.GetDib()));
}

// A bitmap without a picture, shared by two textures in one stream: each texture drops it, the bitmap is
// freed once, and the second reference reads as none (the leak checker watches this test).
TEST_F(Texture, PicturelessBitmapReadIsDroppedAndFreedOnce)
{
    CUndoSuspend suspend(true);
    auto* pEmpty = new CDib;
    CTexture first(u"a.png", pEmpty, 1.0, 1.0);
    CTexture second(u"b.png", pEmpty, 2.0, 2.0);
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    // The writer says it writes a bitmap without a picture (once: the second texture refers back).
    testing::internal::CaptureStderr();
    // Both textures go into one archive, since a back reference only works within a single stream.
    Bytes bytes = StoreBytes(
        [&](CArchive& ar)
        {
            ar.WriteObject(&first);
            ar.WriteObject(&second);
        });
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "failed assertion `file_image_ != NULL && file_image_->IsValid()'"),
              std::string::npos);
    auto* pMap = new CVersionMap;
    pMap->SetClassVersion(RUNTIME_CLASS(CTexture), 6);
    pMap->SetClassVersion(RUNTIME_CLASS(CDib), 3);
    pMap->SetClassVersion(RUNTIME_CLASS(CEntity), 3);
    CVersionMap::SetCurrentMap(pMap);
    CTexture* pFirst = nullptr;
    CTexture* pSecond = nullptr;
    // Read by one archive for the same reason, in the order they were written.
    LoadBytes(bytes, [&](CArchive& ar) { ar >> pFirst >> pSecond; });
    CVersionMap::SetCurrentMap(nullptr);
    ASSERT_NE(pFirst, nullptr);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pFirst->GetDib(), nullptr);
    EXPECT_EQ(pSecond->GetDib(), nullptr);
    // The right scale shows that the reader stayed in step after the dropped reference.
    EXPECT_DOUBLE_EQ(pSecond->GetXScale(), 2.0);
    delete pFirst;
    delete pSecond;
}
