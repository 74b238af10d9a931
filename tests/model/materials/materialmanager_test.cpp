/*
 * Tests the material list: naming, lookup, import, removal, purging, iteration, loading and
 * storing, GL textures and the placement kept beside the current material. Tests build materials
 * with the helpers below, put them in the fixture's own list and compare what the list hands back.
 * The current material is held apart from the listed ones and need not be among them, so several
 * tests clear it before erasing it. Most tests suspend undo; the purge test records operations
 * instead, to undo and redo them.
 */
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <string>
#include <vector>

#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "image/imagerep.h"
#include "model/materials/dib.h"
#include "model/materials/facetexturecoords.h"
#include "model/materials/material.h"
#include "model/materials/texture.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "tests/support/gltesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/notificationlog_helpers.h"

using tavrel::imageutils::ImageRep;
using tavrel::utils::CColor;

namespace
{

// Notes the kind and the material of each material notification in the order of posting, from the
// moment it is created.
struct Recorder : kvtest::NotificationValues<MaterialNotificationData, std::pair<int, CMaterial*>>
{
    Recorder()
        : NotificationValues("Material Notification", [](MaterialNotificationData* pData)
                             { return std::make_pair(pData->kind, pData->pMaterial); })
    {
    }
};

// Returns an unlisted material. A test that does not add it to a list has to erase it itself.
CMaterial* NewMaterial(const char16_t* name, CColor color = CColor(10, 20, 30, 255))
{
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(name);
    pMaterial->SetColor(color);
    return pMaterial;
}

// A textured material whose bitmap is w x h pixels of RGB.
CMaterial* NewTextured(const char16_t* name, int w, int h, const char16_t* file = u"brick.jpg")
{
    CMaterial* pMaterial = NewMaterial(name);
    auto* pDib = new CDib;
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 3));
    // The bytes depend on the index alone and wrap at 256 (index 37 gives 259, stored as 3). Two
    // materials made with the same size therefore have equal pictures in separate bitmaps.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7);
    pDib->Create(w, h, 24, pixels.data(), 1.0);
    pMaterial->SetTexture(new CTexture(file, pDib, 2.0, 3.0));
    pMaterial->SetType(kMaterialTexture);
    // The colour follows the picture's average, so materials with equal pictures also agree in
    // colour when they are compared or looked up.
    pMaterial->SetColor(pMaterial->GetTexture()->GetAverageColor());
    return pMaterial;
}

// Converts to UTF-8 so that names can be compared with plain literals and streamed into failure
// messages.
std::string Text(const CString& s)
{
    return s.ToUTF8();
}

// Each test owns a list outside any component; entities are deleted when erased unless a test opens
// an undo operation.
class MaterialManager : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        CUndoSuspend suspend(true);
        m_pList = new CMaterialManager;
    }
    void TearDown() override
    {
        {
            CUndoSuspend suspend(true);
            m_pList->EraseAll();
            delete m_pList;
        }
        ModelTest::TearDown();
    }
    CMaterialManager* m_pList = nullptr;
};

} // namespace

TEST_F(MaterialManager, UniqueAndAutomaticNames)
{
    CUndoSuspend suspend(true);
    // Asking for a name does not reserve it: the same "*1" comes back until a material with that
    // name is added.
    EXPECT_EQ(Text(m_pList->GetUniqueAutoName()), "*1");
    m_pList->AddMaterial(NewMaterial(u"*2"));
    EXPECT_EQ(Text(m_pList->GetUniqueAutoName()), "*1");
    m_pList->AddMaterial(NewMaterial(u"*1"));
    // The lowest free number is used. With only "*2" listed it is 1; with both "*2" and "*1"
    // listed it is 3.
    EXPECT_EQ(Text(m_pList->GetUniqueAutoName()), "*3");

    // The digits at the end are cut before numbering, so "Brick7" gives "Brick1" although "Brick7"
    // itself is free.
    EXPECT_EQ(Text(m_pList->GetUniqueName(CString(u"Brick7"))), "Brick1");
    m_pList->AddMaterial(NewMaterial(u"Brick1"));
    EXPECT_EQ(Text(m_pList->GetUniqueName(CString(u"Brick12"))), "Brick2");

    CMaterial* pCurrent = NewMaterial(u"wood1");
    m_pList->SetCurrentMaterial(pCurrent); // not listed, still counts
    // The current material "wood1" blocks "Wood1", which shows that names are compared without
    // regard to case.
    EXPECT_EQ(Text(m_pList->GetUniqueName(CString(u"Wood"))), "Wood2");
    // Cleared before the material is erased, so the list is not left pointing at it.
    m_pList->SetCurrentMaterial(nullptr);
    pCurrent->Erase();

    m_pList->AddMaterial(NewMaterial(u"Wood"));
    ASSERT_NE(m_pList->GetMaterialByName(CString(u"WOOD")), nullptr);
    // An empty name matches nothing, rather than the first material.
    EXPECT_EQ(m_pList->GetMaterialByName(CString()), nullptr);
    const CString saved = CMaterial::s_displayPrefix;
    // An automatic name is shown with this prefix in place of its star, and the lookup accepts
    // that shown form: "Color_4" finds "*4".
    CMaterial::s_displayPrefix = u"Color_";
    m_pList->AddMaterial(NewMaterial(u"*4"));
    EXPECT_EQ(Text(m_pList->GetMaterialByName(CString(u"Color_4"))->GetName()), "*4");
    // The prefix is static and shared by all materials, so it is put back for the tests that
    // follow.
    CMaterial::s_displayPrefix = saved;
}

TEST_F(MaterialManager, ColorMaterialsAreReusedByExactColour)
{
    CUndoSuspend suspend(true);
    CMaterial* pRed = m_pList->GetColorMaterial(CColor(255, 0, 0, 255));
    EXPECT_EQ(Text(pRed->GetName()), "*1");
    EXPECT_EQ(m_pList->GetColorMaterial(CColor(255, 0, 0, 255)), pRed);
    // Alpha is part of the match here: the same red at 128 gets its own material, unlike in
    // IsSameMaterial, which ignores alpha.
    CMaterial* pHalf = m_pList->GetColorMaterial(CColor(255, 0, 0, 128));
    EXPECT_NE(pHalf, pRed);
    EXPECT_EQ(Text(pHalf->GetName()), "*2");
    // Three requests leave two materials, since the repeated red was found and not added again.
    EXPECT_EQ(m_pList->GetCount(), 2);
    EXPECT_EQ(pRed->GetParent(), m_pList);
}

TEST_F(MaterialManager, SameMaterialRules)
{
    CUndoSuspend suspend(true);
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        bool same;
    } cases[] = {{u"*1", u"*22", true},
                 {u"Brick1", u"brick22", true},
                 {u"Brick", u"Bricks", false},
                 {u"Brick", u"*1", false}};
    // Both materials have the helper's default colour, so only the names decide. Digits at the end
    // and case are ignored: "Brick1" and "brick22" both come down to "brick".
    for (const Case& c : cases)
    {
        CMaterial* pA = NewMaterial(c.a);
        CMaterial* pB = NewMaterial(c.b);
        EXPECT_EQ(pA->IsSameMaterial(pB), c.same) << Text(CString(c.a)) << " " << Text(CString(c.b));
        pA->Erase();
        pB->Erase();
    }
    CMaterial* pA = NewMaterial(u"A", CColor(1, 2, 3, 255));
    CMaterial* pB = NewMaterial(u"A", CColor(1, 2, 3, 10));
    EXPECT_TRUE(pA->IsSameMaterial(pB)); // alpha is ignored
    pB->SetUseTransparency(true);
    EXPECT_FALSE(pA->IsSameMaterial(pB));
    CMaterial* pT1 = NewTextured(u"T", 4, 4);
    CMaterial* pT2 = NewTextured(u"T", 4, 4);
    CMaterial* pT3 = NewTextured(u"T", 4, 8);
    EXPECT_TRUE(pT1->IsSameMaterial(pT2));
    // The names are equal but the pictures are 4 x 4 and 4 x 8, which is enough to tell the
    // materials apart.
    EXPECT_FALSE(pT1->IsSameMaterial(pT3));
    EXPECT_FALSE(pT1->IsSameMaterial(pA));
    for (CMaterial* p : {pA, pB, pT1, pT2, pT3})
        p->Erase();
}

TEST_F(MaterialManager, ImportCopiesWithOwnTextureAndUniqueName)
{
    CUndoSuspend suspend(true);
    CMaterial* pListed = NewTextured(u"Brick", 4, 4);
    m_pList->AddMaterial(pListed);
    CMaterial* pOutside = NewTextured(u"Brick", 4, 4);
    // With true, an equal material already in the list is returned and nothing is copied. Here the
    // two are equal in content but are separate objects.
    EXPECT_EQ(m_pList->ImportMaterial(pOutside, true), pListed);
    // A material that is in the list already is handed back as it is, even when reuse is not asked
    // for.
    EXPECT_EQ(m_pList->ImportMaterial(pListed, false), pListed);
    CMaterial* pCopy = m_pList->ImportMaterial(pOutside, false);
    ASSERT_NE(pCopy, pOutside);
    EXPECT_EQ(Text(pCopy->GetName()), "Brick1");
    ASSERT_NE(pCopy->GetTexture(), nullptr);
    // The copy shares neither the texture nor the bitmap with its source, so the source can be
    // erased further down without harming it.
    EXPECT_NE(pCopy->GetTexture(), pOutside->GetTexture());
    EXPECT_NE(pCopy->GetTexture()->GetDib(), pOutside->GetTexture()->GetDib());
    EXPECT_EQ(pCopy->GetTexture()->GetParent(), pCopy);
    // With true the bitmaps are compared by content, with false by identity. The outside bitmap is
    // not in the list itself, so only the first search finds something. The imported copy matches
    // too, but pListed comes first.
    EXPECT_EQ(m_pList->FindMaterialByDib(pOutside->GetTexture()->GetDib(), true), pListed);
    EXPECT_EQ(m_pList->FindMaterialByDib(pOutside->GetTexture()->GetDib(), false), nullptr);
    EXPECT_EQ(m_pList->FindMaterialByTextureFile(CString(u"BRICK.JPG")), pListed);
    EXPECT_EQ(m_pList->FindMaterial(pListed->GetColor(), u"brick.jpg", 2.0, 3.0, false), pListed);
    // Without a file name a textured material is no match, even though its colour and scales
    // agree.
    EXPECT_EQ(m_pList->FindMaterial(pListed->GetColor(), nullptr, 2.0, 3.0, false), nullptr);
    pOutside->Erase();

    CMaterial* pCurrent = NewMaterial(u"Paint");
    m_pList->SetCurrentMaterial(pCurrent);
    // With true the result is guaranteed to be in the list. The material set before was not, so a
    // different object comes back, and callers must go on with the returned pointer.
    CMaterial* pEnsured = m_pList->GetCurrentMaterial(true);
    EXPECT_TRUE(m_pList->HasMaterial(pEnsured));
    EXPECT_NE(pEnsured, pCurrent);
    pCurrent->Erase();
}

TEST_F(MaterialManager, RemovingTheCurrentMaterialNotifiesCurrentFirst)
{
    CUndoSuspend suspend(true);
    CMaterial* pMaterial = NewMaterial(u"M");
    m_pList->AddMaterial(pMaterial);
    m_pList->SetCurrentMaterial(pMaterial);
    // Created after the material is added and made current, so only the notifications of the
    // removal are recorded.
    Recorder recorder;
    EXPECT_TRUE(m_pList->RemoveMaterial(pMaterial));
    ASSERT_EQ(recorder.values.size(), 2u);
    // Kind 3 with null arrives first, then kind 1 with the removed material. Observers thus learn
    // that there is no current material before they hear of the removal.
    EXPECT_EQ(recorder.values[0], std::make_pair(3, static_cast<CMaterial*>(nullptr)));
    EXPECT_EQ(recorder.values[1], std::make_pair(1, pMaterial));
    // Removing only detaches the material. It still exists and the test has to erase it.
    EXPECT_EQ(pMaterial->GetParent(), nullptr);
    // No material left: reported.
    testing::internal::CaptureStderr();
    // An index outside the list prints an assertion message and gives null; the program goes on.
    EXPECT_EQ(m_pList->GetAt(0), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    pMaterial->Erase();
}

TEST_F(MaterialManager, PurgeUnusedUnderUndo)
{
    CMaterial* pUsed = nullptr;
    CMaterial* pUnused = nullptr;
    CMaterial* pCurrent = nullptr;
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    pUsed = NewMaterial(u"Used");
    pUnused = NewMaterial(u"Unused");
    pCurrent = NewMaterial(u"Current");
    for (CMaterial* p : {pUsed, pUnused, pCurrent})
        m_pList->AddMaterial(p);
    // The reference is what makes this material count as used. Being in the list is not enough.
    pUsed->AddReference(false);
    m_pList->SetCurrentMaterial(pCurrent);
    pUndo->CommitOperation(0);

    EXPECT_TRUE(m_pList->HasUnusedMaterials());
    pUndo->StartOperation(2);
    m_pList->PurgeUnused();
    pUndo->CommitOperation(0);
    // Of the three only pUnused goes. The current material has no reference but is kept, and it
    // does not count as unused afterwards either.
    EXPECT_EQ(m_pList->GetCount(), 2);
    EXPECT_FALSE(m_pList->HasMaterial(pUnused));
    EXPECT_TRUE(m_pList->HasMaterial(pCurrent));
    EXPECT_FALSE(m_pList->HasUnusedMaterials());

    pUndo->Undo();
    ASSERT_EQ(m_pList->GetCount(), 3);
    // The very same object is back in the list, so a purge inside an operation must keep the
    // entity alive for undo.
    EXPECT_TRUE(m_pList->HasMaterial(pUnused));
    pUndo->Redo();
    EXPECT_EQ(m_pList->GetCount(), 2);
    m_pList->SetCurrentMaterial(nullptr);
}

TEST_F(MaterialManager, IteratorsSkipImageMaterials)
{
    CUndoSuspend suspend(true);
    CMaterial* pImage = NewMaterial(u"Img");
    pImage->SetUsedByImage(true);
    m_pList->AddMaterial(NewMaterial(u"A"));
    m_pList->AddMaterial(pImage);
    EXPECT_EQ(m_pList->CountMaterials(false), 1);
    EXPECT_EQ(m_pList->CountMaterials(true), 2);
    // The plain iterator leaves out materials used by images, while the material iterator below
    // visits them too. The caller owns either one.
    std::unique_ptr<IEntityIterator> it(m_pList->CreateIterator());
    int n = 0;
    for (CEntity* p = nullptr; it->Next(p);)
        ++n;
    EXPECT_EQ(n, 1);
    std::unique_ptr<IEntityIterator> all(m_pList->CreateMaterialIterator());
    n = 0;
    for (CEntity* p = nullptr; all->Next(p);)
        ++n;
    EXPECT_EQ(n, 2);
    // Removes just the image material. "A" is unused as well but stays, leaving one of two.
    m_pList->PurgeUnusedImageMaterials();
    EXPECT_EQ(m_pList->CountMaterials(true), 1);
}

// The list with a plain and a textured material survives every file version the program writes.
TEST_F(MaterialManager, RoundTripsPerFileVersion)
{
    CUndoSuspend suspend(true);
    m_pList->AddMaterial(NewMaterial(u"Plain", CColor(9, 8, 7, 255)));
    CMaterial* pTextured = NewTextured(u"Brick", 6, 4);
    pTextured->SetUseTransparency(true);
    pTextured->SetTransparency(0.3);
    m_pList->AddMaterial(pTextured);
    m_pList->SetCurrentMaterial(pTextured);
    // (1 - 0.3) * 255 is about 178.5, and the whole part, 178, is expected.
    EXPECT_EQ(pTextured->GetTexture()->GetAlpha(), 178);

    const struct
    {
        int version;
        UINT textureSchema, dibSchema;
    } versions[] = {{KORVANTA5_0, 4, 2}, {KORVANTA6_0, 6, 3}, {KORVANTA7_0, 6, 3}};
    for (const auto& v : versions)
    {
        // Has to be set before storing, since it decides the form in which the objects are
        // written.
        CVersionInfo::SetFileVersion(v.version);
        Bytes bytes = StoreBytes([&](CArchive& ar) { ar.WriteObject(m_pList); });
        // The stored bytes are read with a map built by hand that names the schema of each class.
        // It has to agree with the version just written, hence the texture and bitmap columns in
        // the table.
        auto* pMap = new CVersionMap;
        pMap->SetClassVersion(RUNTIME_CLASS(CMaterialManager), 4);
        pMap->SetClassVersion(RUNTIME_CLASS(CMaterial), 12);
        pMap->SetClassVersion(RUNTIME_CLASS(CTexture), v.textureSchema);
        pMap->SetClassVersion(RUNTIME_CLASS(CDib), v.dibSchema);
        pMap->SetClassVersion(RUNTIME_CLASS(CEntity), 3);
        CVersionMap::SetCurrentMap(pMap);
        CMaterialManager* pBack = nullptr;
        LoadBytes(bytes, [&](CArchive& ar) { ar >> pBack; });
        // Reset before the assertions, so that a failing one does not leave this map in force for
        // later tests.
        CVersionMap::SetCurrentMap(nullptr);
        ASSERT_NE(pBack, nullptr);
        ASSERT_EQ(pBack->GetCount(), 2) << v.version;
        auto* pPlain = static_cast<CMaterial*>(pBack->GetAt(0));
        auto* pBrick = static_cast<CMaterial*>(pBack->GetAt(1));
        EXPECT_EQ(Text(pPlain->GetName()), "Plain");
        EXPECT_EQ(pPlain->GetType(), kMaterialColor);
        EXPECT_TRUE(pBrick->IsSameMaterial(pTextured)) << v.version;
        EXPECT_TRUE(pBrick->IsTextured());
        EXPECT_EQ(pBrick->GetTexture()->GetParent(), pBrick);
        EXPECT_EQ(pBrick->GetTexture()->GetWidth(), 6);
        EXPECT_EQ(pBrick->GetTexture()->GetAlpha(), 178);
        // The current material comes back as the same object as the listed one, not as a second
        // copy.
        EXPECT_EQ(pBack->GetCurrentMaterial(), pBrick);
        EXPECT_EQ(pBrick->GetParent(), pBack);
        pBack->EraseAll();
        delete pBack;
    }
    m_pList->SetCurrentMaterial(nullptr);
}

TEST_F(MaterialManager, OlderListDropsAnUnlistedCurrentMaterial)
{
    CUndoSuspend suspend(true);
    CMaterial* pOutside = NewMaterial(u"Loose");
    m_pList->AddMaterial(NewMaterial(u"Kept"));
    m_pList->SetCurrentMaterial(pOutside);
    // Written as the newest form but with the unlisted current material, then read as schema 3,
    // which has one more (here absent) material reference after it.
    Bytes bytes = StoreBytes(
        [&](CArchive& ar)
        {
            ar << static_cast<LONG>(1);
            ar.WriteObject(m_pList->GetAt(0));
            ar.WriteObject(pOutside);
            ar.WriteObject(nullptr);
        });
    auto* pMap = new CVersionMap;
    pMap->SetClassVersion(RUNTIME_CLASS(CMaterialManager), 3);
    pMap->SetClassVersion(RUNTIME_CLASS(CMaterial), 12);
    CVersionMap::SetCurrentMap(pMap);
    CMaterialManager back;
    // Calls Serialize directly because the bytes start with the count, with no object record for
    // the list itself in front.
    LoadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    CVersionMap::SetCurrentMap(nullptr);
    // The listed material is kept; the loose one is dropped and no current material is left.
    EXPECT_EQ(back.GetCount(), 1);
    EXPECT_EQ(back.GetCurrentMaterial(), nullptr);
    back.EraseAll();
    m_pList->SetCurrentMaterial(nullptr);
    pOutside->Erase();
}

TEST_F(MaterialManager, LyingCountIsRefused)
{
    CUndoSuspend suspend(true);
    auto* pMap = new CVersionMap;
    pMap->SetClassVersion(RUNTIME_CLASS(CMaterialManager), 0);
    CVersionMap::SetCurrentMap(pMap);
    // Six bytes in all, far too few for the materials they announce. Loading has to stop with an
    // exception and leave the list empty.
    Bytes bytes = {0xFF, 0xFF, 0xFF, 0x0F, 0, 0};
    CMaterialManager back;
    bool bRefused = false;
    try
    {
        LoadBytes(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    }
    catch (CArchiveException* e)
    {
        // MFC throws its exceptions by pointer, so the handler has to release the object with
        // Delete().
        e->Delete();
        bRefused = true;
    }
    CVersionMap::SetCurrentMap(nullptr);
    EXPECT_TRUE(bRefused);
    EXPECT_EQ(back.GetCount(), 0);
}

TEST_F(MaterialManager, TransparencyChangeFreesGLTextures)
{
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    CUndoSuspend suspend(true);
    CMaterial* pTextured = NewTextured(u"Brick", 300, 128);
    m_pList->AddMaterial(pTextured);
    m_pList->PrepareGLTextures(1.0, false, true, false);
    // The GL name is kept in a local because the texture reports 0 once it is freed.
    const GLuint name = pTextured->GetTexture()->GetGLTexture();
    ASSERT_NE(name, 0u);
    EXPECT_TRUE(glIsTexture(name));
    GLint width = 0;
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    // The width is raised to the next power of two: 300 becomes 512.
    EXPECT_EQ(width, 512);

    // The whole record, as the settings post it: other observers read the settings too.
    RenderingOptionsChange change{1, nullptr};
    CNotificationCenter::GetInstance()->PostNotification("Rendering Options Change", &change);
    EXPECT_TRUE(glIsTexture(name));
    // Code 1 left the texture alone; code 38 frees it and resets the stored name to 0.
    change.code = 38;
    CNotificationCenter::GetInstance()->PostNotification("Rendering Options Change", &change);
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(pTextured->GetTexture()->GetGLTexture(), 0u);

    m_pList->PrepareGLTextures(1.0, true, true, false);
    // Not compared with the earlier name, because GL may hand out a freed number again.
    const GLuint again = pTextured->GetTexture()->GetGLTexture();
    ASSERT_TRUE(glIsTexture(again));
    pTextured->SetColor(CColor(1, 200, 3, 255)); // a tint change frees the texture too
    pTextured->SetType(kMaterialColorizedTexture);
    EXPECT_FALSE(glIsTexture(again));
}

TEST_F(MaterialManager, CurrentPlacementIsACopyWithoutPointPairs)
{
    CUndoSuspend suspend(true);
    CMaterial* pListed = NewMaterial(u"Listed");
    m_pList->AddMaterial(pListed);
    CFaceTextureSide placement;
    tavrel::geometry::CMatrix3x3 scale;
    scale.SetScale(2.0, 3.0);
    placement.SetMatrix(scale, true);
    // Gives the original one point pair, so that its absence from the list's copy can be seen.
    CTexturePointPair pair;
    pair.second = tavrel::geometry::CPoint2d(1, 1);
    placement.m_pointPairs.push_back(pair);

    m_pList->SetCurrentMaterial(pListed, &placement);
    const CFaceTextureSide* pCopy = m_pList->GetCurrentPlacement();
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, &placement);
    // Equality does not look at point pairs: the original has one, the copy has none, and they
    // still compare equal.
    EXPECT_EQ(*pCopy, placement);
    EXPECT_TRUE(pCopy->m_pointPairs.empty());
    // Handing back the record the list holds keeps it.
    m_pList->SetCurrentPlacement(pCopy);
    // The argument is the list's own record here. Freeing the old one before copying would read
    // freed memory, so the same pointer must survive.
    EXPECT_EQ(m_pList->GetCurrentPlacement(), pCopy);

    // An invalid copy makes the list invalid outside mode 2.
    CFaceTextureSide broken;
    // Index 8 is the last element of the 3 x 3 matrix, and a zero there makes the placement
    // invalid.
    broken.m_matrix[8] = 0.0;
    m_pList->SetCurrentPlacement(&broken);
    CValidityStatusMap statuses;
    EXPECT_EQ(m_pList->CheckValidity(0, &statuses), 2);
    // Mode 2 does not report the broken placement, and the status map may be null.
    EXPECT_EQ(m_pList->CheckValidity(2, nullptr), 0);

    // Removing the current material drops the copy; a plain current material has none.
    m_pList->Remove(pListed);
    EXPECT_EQ(m_pList->GetCurrentPlacement(), nullptr);
    // The material is no longer listed but can still be made current. Setting it again without a
    // placement drops the copy made here.
    m_pList->SetCurrentMaterial(pListed, &placement);
    m_pList->SetCurrentMaterial(pListed);
    EXPECT_EQ(m_pList->GetCurrentPlacement(), nullptr);
    m_pList->SetCurrentMaterial(nullptr);
    pListed->Erase();
}
