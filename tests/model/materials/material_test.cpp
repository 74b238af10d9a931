/*
 * A material is checked through its whole life: reference count, notifications, undo, texture,
 * stored records, validity and drawing. Most tests build a CMaterial directly with undo suspended
 * and look at it after each change; the undo tests suspend only creation and the final Erase, and
 * record one operation between. Tests of older records must set the current version map before
 * Serialize, because it is static state that tells the reader which schema the bytes follow. A
 * material that is not handed to a manager is normally ended with Erase.
 */
#include "model/materials/material.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <limits>

#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/entity/layer.h"
#include "model/materials/dib.h"
#include "model/materials/materialmanager.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/root/geomarchive.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "model/undo/versionmap.h"
#include "tests/support/gltesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/notificationlog_helpers.h"
#include "tests/support/record_helpers.h"
#include "tests/support/recordingview_helpers.h"
#include "viewapi/imodelview.h"

using tavrel::utils::CColor;

using kvtest::ReadInvalidInput;
using kvtest::ReadRecordInput;
using kvtest::RecordReading;

namespace
{

// Collects the kind of each material notification in order of arrival. In the tests below, 6 comes
// with a reference change, 2 with a setter that changed something and 4 with an undo.
struct KindRecorder : kvtest::NotificationValues<MaterialNotificationData, int>
{
    KindRecorder()
        : NotificationValues("Material Notification",
                             [](MaterialNotificationData* pData) { return pData->kind; })
    {
    }
};

using MaterialTest = ModelTest;

TEST_F(MaterialTest, ReferenceCountNeverGoesBelowZero)
{
    CUndoSuspend suspend(true);
    CMaterial* pMaterial = new CMaterial;
    KindRecorder recorder;
    // The flag decides whether the change is announced. The calls with true give three
    // notifications, including the refused removal at zero, and the two with false give none.
    pMaterial->AddReference(true);
    pMaterial->AddReference(false);
    EXPECT_EQ(pMaterial->GetReferenceCount(), 2);
    pMaterial->RemoveReference(true);
    pMaterial->RemoveReference(false);
    // Reported, stays at 0.
    testing::internal::CaptureStderr();
    // The failed assertion is written to stderr and the call returns, so the text can be captured
    // and the count checked afterwards.
    pMaterial->RemoveReference(true);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `m_refCount > 0'"),
              std::string::npos);
    EXPECT_EQ(pMaterial->GetReferenceCount(), 0);
    EXPECT_EQ(recorder.values, (std::vector<int>{6, 6, 6}));
    pMaterial->Erase();
}

TEST_F(MaterialTest, SettersNotifyAndUndoSwapsTheWholeState)
{
    CMaterial* pMaterial = nullptr;
    {
        // Creation stays out of the undo history, so the undo below takes back the changes and not
        // the material itself.
        CUndoSuspend suspend(true);
        pMaterial = new CMaterial;
    }
    EXPECT_EQ(pMaterial->GetName(), CString(u"<auto>"));
    EXPECT_EQ(pMaterial->GetEntityType(), KVR_Material);
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    KindRecorder recorder;
    pUndo->StartOperation(1);
    pMaterial->SetName(u"Brick");
    pMaterial->SetColor(CColor(200, 100, 50, 255));
    // Setting the same colour again sends nothing. The next call is silent too, since 0.5004 lies
    // only 0.0004 from the default 0.5. That leaves four notifications: name, colour, the switch
    // and 0.25.
    pMaterial->SetColor(CColor(200, 100, 50, 255));
    pMaterial->SetTransparency(0.5004); // within the tolerance of 0.5
    pMaterial->SetUseTransparency(true);
    pMaterial->SetTransparency(0.25);
    pUndo->CommitOperation(3, true);
    EXPECT_EQ(recorder.values, (std::vector<int>{2, 2, 2, 2}));
    EXPECT_TRUE(pMaterial->IsTransparent());
    EXPECT_FALSE(pMaterial->HasOpaqueParts());

    recorder.values.clear();
    // The whole state is put back in one go, so there is a single notification of kind 4 instead
    // of one for each setter.
    pUndo->Undo();
    EXPECT_EQ(pMaterial->GetName(), CString(u"<auto>"));
    EXPECT_EQ(pMaterial->GetColor().GetRGBA(), 0u);
    EXPECT_FALSE(pMaterial->GetUseTransparency());
    EXPECT_EQ(pMaterial->GetTransparency(), 0.5);
    EXPECT_EQ(recorder.values, (std::vector<int>{4}));
    pUndo->Redo();
    EXPECT_EQ(pMaterial->GetName(), CString(u"Brick"));
    EXPECT_EQ(pMaterial->GetTransparency(), 0.25);
    // The closing Erase is not recorded, so it adds no step to the history.
    CUndoSuspend suspend(true);
    pMaterial->Erase();
}

TEST_F(MaterialTest, DisplayNamesOfAutomaticMaterials)
{
    EXPECT_EQ(CMaterial::MakeDisplayName(CString(u"*Color_001")), CString(u"*Color_001"));
    // The prefix is static and shared by all materials, so it is saved here and put back at the
    // end; otherwise later tests would see "[Auto] ". Before it is set, the name comes back
    // unchanged, star included. Afterwards the prefix takes the place of the star, while names
    // without one and empty names stay as they are.
    CString saved = CMaterial::s_displayPrefix;
    CMaterial::s_displayPrefix = u"[Auto] ";
    EXPECT_EQ(CMaterial::MakeDisplayName(CString(u"*Color_001")), CString(u"[Auto] Color_001"));
    EXPECT_EQ(CMaterial::MakeDisplayName(CString(u"Brick")), CString(u"Brick"));
    EXPECT_EQ(CMaterial::MakeDisplayName(CString()), CString());
    CMaterial::s_displayPrefix = saved;
}

TEST_F(MaterialTest, RecordRoundTripAndOlderSchemas)
{
    CUndoSuspend suspend(true);
    CMaterial* pMaterial = new CMaterial;
    pMaterial->SetName(u"Glass");
    pMaterial->SetColor(CColor(10, 20, 30, 255));
    pMaterial->SetUseTransparency(true);
    pMaterial->SetTransparency(0.75);
    // WriteObject stores the class along with the data, so the reader can create the object
    // itself. The tests that call Serialize directly need an existing material instead.
    Bytes bytes = StoreBytes([&](CArchive& ar) { ar.WriteObject(pMaterial); });
    CMaterial* pRead = nullptr;
    LoadBytes(bytes, [&](CArchive& ar) { ar >> pRead; });
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->GetName(), CString(u"Glass"));
    EXPECT_EQ(pRead->GetColor(), CColor(10, 20, 30, 255));
    EXPECT_TRUE(pRead->GetUseTransparency());
    EXPECT_EQ(pRead->GetTransparency(), 0.75);
    EXPECT_EQ(pRead->GetType(), kMaterialColor);
    pRead->Erase();
    pMaterial->Erase();

    // Schema 11 turns transparency on from the amount; schema 6 has no colour and becomes grey.
    struct Case
    {
        UINT schema;
        Bytes body;
        bool useTrans;
        CColor color;
    };
    auto text = [](Bytes b) { return b; };
    // A string is stored as a length byte followed by its characters, here one character.
    Bytes name = {0x01, 'M'};
    Bytes schema11 = name;
    // In order: no texture, no image flag, the four colour bytes and an empty secondary name.
    schema11.insert(schema11.end(), {0, 0, 1, 2, 3, 255, 0});
    for (int i = 0; i < 8; ++i) // LONG type, LONG colorize
        schema11.push_back(0);
    // Schema 11 stores no switch. An amount of 0.0005 is too small to count as transparent, so the
    // switch is expected to stay off.
    const double trans = 0.0005;
    const BYTE* p = reinterpret_cast<const BYTE*>(&trans);
    schema11.insert(schema11.end(), p, p + 8);
    Bytes schema6 = name;
    schema6.insert(schema6.end(), {0, 0});
    const Case cases[] = {
        {11, text(schema11), false, CColor(1, 2, 3, 255)},
        {6, text(schema6), false, CColor(64, 64, 64, 255)},
    };
    for (const Case& c : cases)
    {
        // The body has no version of its own, so the map has to name the schema before Serialize
        // runs. Reading it under another schema would shift the fields.
        auto* pMap = new CVersionMap;
        pMap->SetClassVersion(RUNTIME_CLASS(CMaterial), c.schema);
        CVersionMap::SetCurrentMap(pMap);
        CMaterial* pOld = new CMaterial;
        LoadBytes(c.body,
                  [&](CArchive& ar)
                  {
                      pOld->Serialize(ar);
                      // Checked inside the callback, while the archive exists. Zero bytes left
                      // shows that the schema consumed its fields exactly, neither too few nor too
                      // many.
                      EXPECT_EQ(ar.GetBytesLeft(), 0u) << c.schema;
                  });
        EXPECT_EQ(pOld->GetUseTransparency(), c.useTrans) << c.schema;
        EXPECT_EQ(pOld->GetColor(), c.color) << c.schema;
        EXPECT_EQ(pOld->GetName(), CString(u"M"));
        pOld->Erase();
    }
    // Without this, later tests would read with the schema of the last case.
    CVersionMap::SetCurrentMap(nullptr);
}

TEST_F(MaterialTest, TruncatedTextureRecordIsRefused)
{
    CUndoSuspend suspend(true);
    Bytes body = {0x01, 'T', 1}; // name, has-texture, and no texture record
    auto* pMap = new CVersionMap;
    pMap->SetClassVersion(RUNTIME_CLASS(CMaterial), 12);
    CVersionMap::SetCurrentMap(pMap); // no CEntity entry: the entity part is empty
    CMaterial* pMaterial = new CMaterial;
    // No real cause is expected to match -1, so a read that throws nothing fails the comparison
    // below.
    int cause = -1;
    try
    {
        LoadBytes(body, [&](CArchive& ar) { pMaterial->Serialize(ar); });
    }
    catch (CArchiveException* e)
    {
        cause = e->m_cause;
        // Archive exceptions are thrown as pointers, so the handler has to release them itself.
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile);
    pMaterial->Erase();
}

// Makes a plain textured material with a 12 x 12 repeat. The bytes run 40, 100, 160 over and over,
// so each pixel has the same colour and the average does not depend on the size. The callers
// suspend undo around the call and erase the result themselves.
CMaterial* NewTexturedMaterial(int w, int h)
{
    auto* pMaterial = new CMaterial;
    auto* pDib = new CDib;
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 3));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(40 + i % 3 * 60);
    pDib->Create(w, h, 24, pixels.data(), 1.0);
    pMaterial->SetTexture(new CTexture(u"wall.png", pDib, 12.0, 12.0));
    pMaterial->SetType(kMaterialTexture);
    return pMaterial;
}

TEST_F(MaterialTest, TypesTintAndDropTheTexture)
{
    CUndoSuspend suspend(true);
    CMaterial* pMaterial = NewTexturedMaterial(4, 4);
    pMaterial->SetColor(CColor(200, 0, 0, 255));
    CTexture* pTexture = pMaterial->GetTexture();
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(pTexture->GetParent(), pMaterial);
    EXPECT_FALSE(pTexture->GetColorizeColor().IsSet()); // type 1 without transparency: untouched
    EXPECT_TRUE(pMaterial->IsTextured());
    // A plain texture is shown by its average colour, although the material has a red of its own.
    // Once the type is colorized, that red becomes both the tint and the display colour.
    EXPECT_EQ(pMaterial->GetDisplayColor(), pTexture->GetAverageColor());

    pMaterial->SetType(kMaterialColorizedTexture);
    EXPECT_EQ(pTexture->GetColorizeColor(), CColor(200, 0, 0, 255));
    EXPECT_EQ(pMaterial->GetDisplayColor(), CColor(200, 0, 0, 255));
    // Colorize type 1 tints without shifting the hue, and the texture hears of it at once.
    pMaterial->SetColorizeType(1);
    EXPECT_FALSE(pTexture->GetShiftHue());
    double h = 0, s = 0, l = 0;
    // Starts as true so that the false checked below must come from the call.
    bool bShift = true;
    EXPECT_TRUE(pMaterial->GetColorizeOffsets(h, s, l, bShift));
    EXPECT_FALSE(bShift);

    pMaterial->SetUseTransparency(true);
    pMaterial->SetTransparency(0.3);
    // (1 - 0.3) x 255 is 178.5, and the fraction is dropped.
    EXPECT_EQ(pTexture->GetAlpha(), 178);
    EXPECT_TRUE(pMaterial->IsTransparent());

    // Going back to a plain colour removes the texture, so pTexture must not be used after this
    // line.
    pMaterial->SetType(kMaterialColor);
    EXPECT_EQ(pMaterial->GetTexture(), nullptr);
    EXPECT_FALSE(pMaterial->IsTextured());
    pMaterial->Erase();
}

TEST_F(MaterialTest, TexturedRecordsOfOlderSchemas)
{
    CUndoSuspend suspend(true);
    CMaterial* pMaterial = NewTexturedMaterial(3, 2);
    pMaterial->SetName(u"Wall");
    // Chosen to differ from the texture's average, so the last check can tell whether the stored
    // colour or the average won.
    pMaterial->SetColor(CColor(1, 2, 3, 255));
    // Serialize writes only the body, without a class header, to match the direct Serialize call
    // that reads it back.
    Bytes bytes = StoreBytes([&](CArchive& ar) { pMaterial->Serialize(ar); });
    // Taken before Erase, since the texture goes with its material.
    const CColor average = pMaterial->GetTexture()->GetAverageColor();
    pMaterial->Erase();

    // The nested objects are read through the map as well, so the texture, the bitmap and the
    // entity part each need their schema next to the material's.
    auto* pMap = new CVersionMap;
    pMap->SetClassVersion(RUNTIME_CLASS(CMaterial), 12);
    pMap->SetClassVersion(RUNTIME_CLASS(CTexture), 6);
    pMap->SetClassVersion(RUNTIME_CLASS(CDib), 3);
    pMap->SetClassVersion(RUNTIME_CLASS(CEntity), 3);
    CVersionMap::SetCurrentMap(pMap);
    CMaterial* pBack = new CMaterial;
    LoadBytes(bytes, [&](CArchive& ar) { pBack->Serialize(ar); });
    CVersionMap::SetCurrentMap(nullptr);
    EXPECT_EQ(pBack->GetType(), kMaterialTexture);
    ASSERT_NE(pBack->GetTexture(), nullptr);
    // The parent link must point to the new material; it is set up again when the record is read.
    EXPECT_EQ(pBack->GetTexture()->GetParent(), pBack);
    EXPECT_EQ(pBack->GetTexture()->GetWidth(), 3);
    // A type-1 material takes its texture's average colour.
    EXPECT_EQ(pBack->GetColor(), average);
    pBack->Erase();
}

TEST_F(MaterialTest, ValidityOfTransparencyAndType)
{
    CUndoSuspend suspend(true);
    struct Case
    {
        double trans;
        // The slack above 1 is small: 1.0005 passes as valid, while 1.01 and -0.5 give status 1.
        int status;
    } cases[] = {{1.0005, 0}, {1.01, 1}, {-0.5, 1}};
    for (const Case& c : cases)
    {
        CMaterial* pMaterial = new CMaterial;
        // The id and the name are filled in so that transparency is the only thing left to
        // complain about.
        pMaterial->AssignNewId();
        pMaterial->SetName(u"M");
        pMaterial->SetTransparency(c.trans);
        CValidityStatusMap statuses;
        // With 0 the check only reports. With 1 it repairs and returns 0, and the bad amount has
        // become 0.0. The valid 1.0005 is not part of that last check.
        EXPECT_EQ(pMaterial->CheckValidity(0, &statuses), c.status) << c.trans;
        CValidityStatusMap fixes;
        EXPECT_EQ(pMaterial->CheckValidity(1, &fixes), 0) << c.trans;
        if (c.status != 0)
        {
            EXPECT_EQ(pMaterial->GetTransparency(), 0.0);
        }
        pMaterial->Erase();
    }
    CMaterial* pMaterial = new CMaterial;
    pMaterial->AssignNewId();
    // An empty name gives status 2, apart from the 1 for transparency.
    pMaterial->SetName(u"");
    CValidityStatusMap statuses;
    EXPECT_EQ(pMaterial->CheckValidity(0, &statuses), 2);
    pMaterial->Erase();
}

TEST_F(MaterialTest, TextureFileSetsSizeColourAndType)
{
    CUndoSuspend suspend(true);
    CMaterial* pMaterial = new CMaterial;
    const CString path((std::string(KV_TEST_DATA) + "/image/rgb.jpg").c_str());
    ASSERT_TRUE(pMaterial->SetTextureFile(path));
    EXPECT_EQ(pMaterial->GetType(), kMaterialTexture);
    ASSERT_NE(pMaterial->GetTexture(), nullptr);
    // A material without a texture so far gets a repeat of 12 x 12. The next picture keeps the
    // height of 12 and only the width moves, to 18.
    EXPECT_DOUBLE_EQ(pMaterial->GetTexture()->GetXScale(), 12.0);
    EXPECT_DOUBLE_EQ(pMaterial->GetTexture()->GetYScale(), 12.0);
    EXPECT_EQ(pMaterial->GetColor(), pMaterial->GetTexture()->GetAverageColor());
    // A picture of another aspect ratio keeps the repeat's height.
    ASSERT_TRUE(pMaterial->SetTextureFile(CString((std::string(KV_TEST_DATA) + "/image/rgba.png").c_str())));
    EXPECT_DOUBLE_EQ(pMaterial->GetTexture()->GetYScale(), 12.0);
    EXPECT_DOUBLE_EQ(pMaterial->GetTexture()->GetXScale(), 18.0);
    // A file that cannot be loaded is reported through the return value.
    EXPECT_FALSE(pMaterial->SetTextureFile(CString(u"/no/such/file.png")));
    pMaterial->Erase();
}

// The pixel bytes of a material's texture (empty without a texture or bitmap).
std::vector<unsigned char> TexturePixels(const CMaterial* pMaterial)
{
    const CTexture* pTexture = pMaterial->GetTexture();
    const CDib* pDib = pTexture != nullptr ? pTexture->GetDib() : nullptr;
    if (pDib == nullptr)
        return {};
    const unsigned char* p = pDib->GetPixelData();
    // Counts three bytes a pixel and no row padding, so 2 x 2 gives 12 bytes. That suits 24-bit
    // bitmaps such as NewTexturedMaterial makes. The bytes are copied, so they can still be
    // compared after the material was erased and brought back.
    return std::vector<unsigned char>(p, p + pDib->GetWidth() * pDib->GetHeight() * 3);
}

TEST_F(MaterialTest, ErasingATexturedMaterialUndoesAndRedoesWithItsTexture)
{
    CMaterial* pMaterial = nullptr;
    {
        CUndoSuspend suspend(true);
        pMaterial = NewTexturedMaterial(2, 2);
    }
    // Kept to show that undo returns the same texture object and not a rebuilt one.
    CTexture* pTexture = pMaterial->GetTexture();
    const std::vector<unsigned char> pixels = TexturePixels(pMaterial);
    ASSERT_EQ(pixels.size(), 12u);
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    // Recorded this time, so the texture has to survive the Erase for as long as the step can be
    // undone.
    pMaterial->Erase();
    pUndo->CommitOperation(3, true);
    pUndo->Undo();
    EXPECT_EQ(pMaterial->GetTexture(), pTexture);
    EXPECT_TRUE(pMaterial->IsTextured());
    EXPECT_EQ(TexturePixels(pMaterial), pixels);
    // A second round, because a texture given up during redo would pass the first undo and be
    // missing only here.
    pUndo->Redo();
    pUndo->Undo();
    EXPECT_TRUE(pMaterial->IsTextured());
    EXPECT_EQ(TexturePixels(pMaterial), pixels);
    CUndoSuspend suspend(true);
    pMaterial->Erase();
}

TEST_F(MaterialTest, SwitchingToColourUndoesWithTheTexture)
{
    CMaterial* pMaterial = nullptr;
    {
        CUndoSuspend suspend(true);
        pMaterial = NewTexturedMaterial(2, 2);
    }
    const std::vector<unsigned char> pixels = TexturePixels(pMaterial);
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    // This one call changes the type and drops the texture, so undo has to restore both together,
    // and redo has to drop the texture again.
    pMaterial->SetType(kMaterialColor);
    pUndo->CommitOperation(3, true);
    EXPECT_EQ(pMaterial->GetTexture(), nullptr);
    pUndo->Undo();
    EXPECT_TRUE(pMaterial->IsTextured());
    EXPECT_EQ(TexturePixels(pMaterial), pixels);
    pUndo->Redo();
    EXPECT_EQ(pMaterial->GetTexture(), nullptr);
    CUndoSuspend suspend(true);
    pMaterial->Erase();
}

TEST_F(MaterialTest, AMaterialThatEndsWithoutEraseTakesItsTexture)
{
    CUndoSuspend suspend(true);
    // A layer whose read failed deletes its material; the texture must not outlive it.
    auto* pLayer = new CLayer;
    // This material belongs to the layer, so the test never erases it.
    CMaterial* pMaterial = pLayer->GetMaterial();
    ASSERT_NE(pMaterial, nullptr);
    CMaterial* pTextured = NewTexturedMaterial(2, 2);
    *pMaterial = *pTextured;
    // The assignment must have given the layer's material a texture that does not depend on the
    // source, since the source is erased before the check.
    pTextured->Erase();
    ASSERT_NE(pMaterial->GetTexture(), nullptr);
    // Ends the material through its owner, without Erase. No expectation follows: a texture freed
    // twice would show as a crash, one left behind only in a leak checker.
    delete pLayer;
}

TEST_F(MaterialTest, StoredTransparencyOutOfRangeIsRepairedOnRead)
{
    CUndoSuspend suspend(true);
    // Schema 11 body: name, a texture without bitmap inline (schema 6), no image flag, colour, no
    // secondary name, type 1, colorize 0, then the transparency.
    auto body = [](double trans)
    {
        Bytes b = {0x01, 'M', 1, 0, 0};
        for (double scale : {12.0, 12.0})
        {
            const BYTE* p = reinterpret_cast<const BYTE*>(&scale);
            b.insert(b.end(), p, p + 8);
        }
        // The first five bytes close the texture part. Then come the image flag, the material
        // colour 16, 32, 48, 255, the empty secondary name and two 4-byte numbers, of which the
        // first is type 1.
        b.insert(b.end(), {0x00, 64, 64, 64, 255, 0, 16, 32, 48, 255, 0x00, 1, 0, 0, 0, 0, 0, 0, 0});
        const BYTE* p = reinterpret_cast<const BYTE*>(&trans);
        b.insert(b.end(), p, p + 8);
        return b;
    };
    struct Case
    {
        double stored;
        double read;
        BYTE alpha;
    } cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 0.0, 255},
        {std::numeric_limits<double>::infinity(), 0.0, 255},
        {-3.0e105, 0.0, 255},
        {1.0e300, 0.0, 255},
        {0.4, 0.4, 153},
        {1.0005, 1.0005, 0},
    };
    for (const Case& c : cases)
    {
        auto* pMap = new CVersionMap;
        pMap->SetClassVersion(RUNTIME_CLASS(CMaterial), 11);
        pMap->SetClassVersion(RUNTIME_CLASS(CTexture), 6);
        CVersionMap::SetCurrentMap(pMap);
        // The repair marks are static, so they are cleared for each case; otherwise the first
        // repair would also count for the cases after it.
        CEntity::ClearSerializeRepairs();
        CMaterial* pMaterial = new CMaterial;
        LoadBytes(body(c.stored), [&](CArchive& ar) { pMaterial->Serialize(ar); });
        EXPECT_EQ(pMaterial->GetTransparency(), c.read) << c.stored;
        // A repair is expected exactly when the value changed. NaN fits in without special
        // treatment, as it compares unequal to 0.0.
        EXPECT_EQ(CEntity::WasRepaired(false, KVR_Material), c.read != c.stored) << c.stored;
        ASSERT_NE(pMaterial->GetTexture(), nullptr);
        EXPECT_EQ(pMaterial->GetTexture()->GetAlpha(), c.alpha) << c.stored;
        pMaterial->Erase();
    }
    CVersionMap::SetCurrentMap(nullptr);
    CEntity::ClearSerializeRepairs();

    // The same through the record reader, with transparency switched on.
    const RecordReading reading =
        ReadRecordInput(ReadInvalidInput("model_record_material_transparency_nan.bin"));
    // The record is repaired and kept rather than refused, so one entity comes out.
    EXPECT_FALSE(reading.m_bRefused);
    EXPECT_EQ(reading.m_entities, 1);
}

TEST_F(MaterialTest, OlderSchemasFromStoredFixtures)
{
    CUndoSuspend suspend(true);
    struct Case
    {
        const char* file;
        UINT schema;
        const char16_t* name;
        bool bTexture;
        // These old records carry a reference count, which is read back as stored: 2, 3 and 4. The
        // schema 8 fixture is expected to give 0.
        int refCount;
    } cases[] = {
        {"material_schema2.bin", 2, u"Old", false, 2},
        {"material_schema3_texture_reference.bin", 3, u"Ref", true, 3},
        {"material_schema4_texture.bin", 4, u"Inline", true, 4},
        {"material_schema8_texture.bin", 8, u"Eight", true, 0},
    };
    for (const Case& c : cases)
    {
        // Adds the fixture's name to failure messages, since the cases share the same checks.
        SCOPED_TRACE(c.file);
        const Bytes bytes = ReadFixture(c.file);
        ASSERT_FALSE(bytes.empty());
        auto* pMap = new CVersionMap;
        pMap->SetClassVersion(RUNTIME_CLASS(CMaterial), c.schema);
        pMap->SetClassVersion(RUNTIME_CLASS(CTexture), 4);
        pMap->SetClassVersion(RUNTIME_CLASS(CDib), 1);
        CVersionMap::SetCurrentMap(pMap);
        CMaterial* pMaterial = new CMaterial;
        LoadBytes(bytes,
                  [&](CArchive& ar)
                  {
                      pMaterial->Serialize(ar);
                      EXPECT_EQ(ar.GetBytesLeft(), 0u);
                  });
        // Cleared straight after the read, so the checks below and the next case do not depend on
        // this map.
        CVersionMap::SetCurrentMap(nullptr);
        EXPECT_EQ(pMaterial->GetName(), CString(c.name));
        EXPECT_EQ(pMaterial->GetReferenceCount(), c.refCount);
        EXPECT_FALSE(pMaterial->GetUseTransparency());
        CTexture* pTexture = pMaterial->GetTexture();
        if (c.bTexture)
        {
            ASSERT_NE(pTexture, nullptr);
            // Holds for a texture stored inline as well as for one stored as a reference: both
            // must end up owned by the material.
            EXPECT_EQ(pTexture->GetParent(), pMaterial);
            EXPECT_EQ(pTexture->GetWidth(), 3);
            EXPECT_EQ(pTexture->GetHeight(), 2);
            EXPECT_EQ(pTexture->GetXScale(), 24.0);
            // Type 1 without a stored type, and the texture's average colour as the colour.
            EXPECT_EQ(pMaterial->GetType(), kMaterialTexture);
            EXPECT_TRUE(pMaterial->IsTextured());
            EXPECT_EQ(pMaterial->GetColor(), pTexture->GetAverageColor());
        }
        else
        {
            EXPECT_EQ(pTexture, nullptr);
            EXPECT_EQ(pMaterial->GetType(), kMaterialColor);
            // Without a texture to take an average from, the colour falls back to grey 64.
            EXPECT_EQ(pMaterial->GetColor(), CColor(64, 64, 64, 255));
        }
        if (c.schema == 8)
        {
            EXPECT_EQ(pMaterial->GetSecondaryName(), CString(u"second"));
        }
        pMaterial->Erase();
    }
}

TEST_F(MaterialTest, TheSchema12RecordIsPinned)
{
    CUndoSuspend suspend(true);
    CMaterial* pMaterial = new CMaterial;
    // The fields get values that differ from the defaults, such as 0.25 instead of 0.5, so a field
    // that is dropped or swapped changes the bytes.
    pMaterial->SetName(u"Brick");
    pMaterial->SetColor(CColor(200, 100, 50, 255));
    pMaterial->SetSecondaryName(u"x");
    pMaterial->SetColorizeType(1);
    pMaterial->SetTransparency(0.25);
    pMaterial->SetUseTransparency(true);
    // Set before storing, so that the record is written for the file version the fixture belongs
    // to.
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    const Bytes fixture = ReadFixture("material_schema12.bin");
    // Compared byte by byte: a change to the written layout fails here even if the reader was
    // changed along with it. The second half reads the fixture and not the fresh output, which
    // tests the reader on its own.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { pMaterial->Serialize(ar); }), fixture);
    pMaterial->Erase();

    auto* pMap = new CVersionMap;
    pMap->SetClassVersion(RUNTIME_CLASS(CMaterial), 12);
    pMap->SetClassVersion(RUNTIME_CLASS(CEntity), 3);
    CVersionMap::SetCurrentMap(pMap);
    CMaterial* pRead = new CMaterial;
    LoadBytes(fixture, [&](CArchive& ar) { pRead->Serialize(ar); });
    CVersionMap::SetCurrentMap(nullptr);
    EXPECT_EQ(pRead->GetName(), CString(u"Brick"));
    EXPECT_EQ(pRead->GetColor(), CColor(200, 100, 50, 255));
    EXPECT_EQ(pRead->GetSecondaryName(), CString(u"x"));
    EXPECT_EQ(pRead->GetType(), kMaterialColor);
    EXPECT_EQ(pRead->GetColorizeType(), 1);
    EXPECT_EQ(pRead->GetTransparency(), 0.25);
    EXPECT_TRUE(pRead->GetUseTransparency());
    pRead->Erase();
}

} // namespace

TEST_F(MaterialTest, AppliesItsColourToTheView)
{
    CUndoSuspend suspend(true);
    CMaterial* pMaterial = new CMaterial;
    pMaterial->SetColor(CColor(200, 100, 50, 255));
    // The manager takes the material over, so this test does not erase it.
    m_pModel->m_root->GetMaterialManager()->AddMaterial(pMaterial);
    kvtest::RecordingView view;
    struct Case
    {
        bool useTrans;
        double trans;
        int alpha;
    };
    // Alpha is (1 - amount) x 255 when the switch is on, so 0.4 gives 153. Off means 255 whatever
    // the amount. SetTransparency accepts values outside 0 to 1, and alpha is held to its range:
    // -0.5 gives 255 and 2.0 gives 0.
    for (const Case& c : {Case{false, 0.4, 255}, Case{true, 0.4, 153}, Case{true, 0.0, 255},
                          Case{true, 1.0, 0}, Case{true, -0.5, 255}, Case{true, 2.0, 0}})
    {
        pMaterial->SetUseTransparency(c.useTrans);
        pMaterial->SetTransparency(c.trans);
        pMaterial->ApplyToView(&view);
        EXPECT_EQ(view.GetColor(), CColor(200, 100, 50, static_cast<unsigned char>(c.alpha))) << c.trans;
    }
    // Colour 0 leaves the view's colour alone.
    pMaterial->SetColor(CColor());
    // The view counts calls from its creation on, so the check compares with the count before the
    // call instead of with zero.
    const int before = view.Count("SetColor");
    pMaterial->ApplyToView(&view);
    EXPECT_EQ(view.Count("SetColor"), before);
}

TEST_F(MaterialTest, TexturedMaterialsBindTheirTextureUnlessComponentsAreColoured)
{
    // Declared first, so the context outlives the GL calls below, including the release of the
    // texture.
    kvtest::GLScope gl;
    KV_REQUIRE_GL(gl);
    CUndoSuspend suspend(true);
    CKorvantaModel* pModel = m_pModel;
    CMaterial* pMaterial = new CMaterial;
    pModel->m_root->GetMaterialManager()->AddMaterial(pMaterial);
    ASSERT_TRUE(pMaterial->SetTextureFile(CString((std::string(KV_TEST_DATA) + "/image/rgb.jpg").c_str())));
    kvtest::RecordingView view;
    view.answers.pModel = pModel;

    // While components are drawn in their own colours the texture is not even uploaded: its GL
    // name stays 0, and one SetColor call is made.
    view.PushComponentColorMode(kCCSibling);
    pMaterial->ApplyToView(&view);
    EXPECT_EQ(pMaterial->GetTexture()->GetGLTexture(), 0u);
    EXPECT_EQ(view.Count("SetColor"), 1); // drawn in its colour instead

    // The former mode is removed before the next is pushed, so the modes do not pile up.
    view.PopComponentColorMode();
    view.PushComponentColorMode(kCCActive);
    pMaterial->ApplyToView(&view);
    // The GL texture is made on the first textured draw. It must then be a real name, be bound,
    // and have 2D texturing switched on. SetColor still stands at 1, so this path sets no colour.
    const GLuint name = pMaterial->GetTexture()->GetGLTexture();
    EXPECT_NE(name, 0u);
    EXPECT_TRUE(glIsTexture(name));
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), name);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(view.Count("SetColor"), 1);
    // Released by hand while the context still exists.
    pMaterial->GetTexture()->ReleaseGLTexture();
}

TEST_F(MaterialTest, TextureFilesShareTheModelsIdenticalBitmap)
{
    CUndoSuspend suspend(true);
    CMaterialManager* pList = m_pModel->m_root->GetMaterialManager();
    CMaterial* pFirst = new CMaterial;
    CMaterial* pSecond = new CMaterial;
    // No two materials of a model share a name.
    pFirst->SetName(u"First");
    pSecond->SetName(u"Second");
    pList->AddMaterial(pFirst);
    pList->AddMaterial(pSecond);
    const CString path((std::string(KV_TEST_DATA) + "/image/rgb.jpg").c_str());
    ASSERT_TRUE(pFirst->SetTextureFile(path));
    // The first load puts this bitmap into the model; the second material must end up with the
    // same pointer, which gives a count of 2, one for each texture.
    CDib* pDib = pFirst->GetTexture()->GetDib();
    EXPECT_EQ(m_pModel->FindSharedDib(pDib), pDib);
    ASSERT_TRUE(pSecond->SetTextureFile(path));
    EXPECT_EQ(pSecond->GetTexture()->GetDib(), pDib);
    EXPECT_EQ(pDib->GetReferenceCount(), 2);

    // Another picture is not shared; a bitmap with the same bytes found through the model is.
    CDib other;
    const CString png((std::string(KV_TEST_DATA) + "/image/rgb.png").c_str());
    ASSERT_TRUE(other.LoadFromFile(png));
    EXPECT_EQ(m_pModel->FindSharedDib(&other), nullptr);
    CDib same;
    ASSERT_TRUE(same.LoadFromFile(path));
    EXPECT_EQ(m_pModel->FindSharedDib(&same), pDib);
    // With true, the model's own bitmap comes back, and the caller must not delete it. With false,
    // the caller gets a separate bitmap and has to delete it, as below.
    EXPECT_EQ(m_pModel->LoadDib(path, true), pDib);
    CDib* pOwn = m_pModel->LoadDib(path, false);
    ASSERT_NE(pOwn, nullptr);
    EXPECT_NE(pOwn, pDib);
    delete pOwn;
    EXPECT_EQ(m_pModel->LoadDib(CString(), true), nullptr);
    EXPECT_EQ(m_pModel->LoadDib(CString(u"/no/such/file.png"), true), nullptr);
    // Searching for null is reported as a failed assertion and still returns null, so stderr is
    // captured around the call.
    testing::internal::CaptureStderr();
    EXPECT_EQ(m_pModel->FindSharedDib(nullptr), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    ClearMessageLog();
}
