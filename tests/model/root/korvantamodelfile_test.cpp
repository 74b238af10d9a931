// The model file: the leading bytes and row sizes of each file version, round trips of a model holding
// every kind of content, the reading status of crafted headers, loading, saving and templates.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cfile.h"
#include "foundation/guid.h"
#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/components/componentbehavior.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/definitionlist.h"
#include "model/components/sectionplane.h"
#include "model/components/sketchcs.h"
#include "model/entity/attributecontainer.h"
#include "model/entity/attributenamed.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/relationship.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/picturereadscope.h"
#include "model/materials/texture.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/scenes/backgroundimage.h"
#include "model/scenes/pagelist.h"
#include "model/scenes/viewpage.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/text/textstyle.h"
#include "model/topology/arccurve.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/edge.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/faceenumerators.h"
#include "model/topology/loop.h"
#include "model/topology/polyline3d.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "platform/base/clock.h"
#include "tests/support/allocationmeter.h"
#include "tests/support/model_helpers.h"
#include "tests/support/notificationlog_helpers.h"
#include "tests/support/records_helpers.h"
#include "tests/support/summaryreaders_helpers.h"
#include "tests/support/topology_helpers.h"
#include "xml/Variant.h"

using tavrel::geometry::CPoint3d;

namespace
{

constexpr int kAllVersions[] = {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0};

// The bytes the heap hands out now, by glibc's count; 0 where another allocator stands in (as under
// the address checker), which turns the growth checks off.
size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// A failed read of a broken file leaves the model as a reset leaves it: no element, no material, the
// default layer alone.
void ExpectResetLists(CKorvantaModel& model)
{
    CComponent* pRoot = model.GetRootComponent();
    EXPECT_EQ(pRoot->GetElementCount(), 0);
    EXPECT_EQ(pRoot->GetMaterialManager()->GetCount(), 0);
    EXPECT_EQ(pRoot->GetLayerManager()->GetCount(), 1);
}

class ModelFileTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        m_folder = m_prefsDir / "files";
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        CVersionInfo::SetFileVersion(KORVANTA7_0);
        ModelTest::TearDown();
    }

    CString PathOf(const char* name) const { return CString(ustring((m_folder / name).string()).c_str()); }

    Bytes Write(CKorvantaModel& model, int fileVersion)
    {
        CVersionInfo::SetFileVersion(fileVersion);
        return StoreBytes([&model](CArchive& ar) { model.Serialize(ar); });
    }

    // Reads cut every 7 bytes from the middle of the file on all fail, each into a model of its own
    // that then comes apart (the leak checker sees what a failed read leaves behind).
    void ExpectCutReadsFail(const Bytes& bytes)
    {
        for (size_t size = bytes.size() / 2; size < bytes.size(); size += 7)
        {
            auto* pPartial = new CKorvantaModel;
            testing::internal::CaptureStderr();
            EXPECT_FALSE(Read(*pPartial, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(size))))
                << size;
            testing::internal::GetCapturedStderr();
            pPartial->Release();
        }
    }

    // Reads the bytes into the model as LoadFile does (a failure resets it).
    bool Read(CKorvantaModel& model, Bytes bytes)
    {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        return model.Load(file);
    }

    void WriteFileBytes(const char* name, const Bytes& bytes)
    {
        std::ofstream out(m_folder / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    Bytes ReadFileBytes(const char* name)
    {
        std::ifstream in(m_folder / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Loads the file into a new model and takes it apart again, kLeakRounds times after two rounds
    // that fill the caches that stay; answers the heap's growth over those rounds. An object that one
    // read makes and nobody frees grows it by at least its size every round.
    static constexpr size_t kLeakRounds = 12;
    long HeapGrowthOfFailedReads(const char* name)
    {
        const auto once = [&]
        {
            auto* pModel = new CKorvantaModel;
            testing::internal::CaptureStderr();
            testing::internal::CaptureStdout();
            EXPECT_FALSE(pModel->LoadFile(PathOf(name)));
            testing::internal::GetCapturedStdout();
            testing::internal::GetCapturedStderr();
            ExpectResetLists(*pModel);
            pModel->Release();
        };
        once();
        once();
        const size_t before = HeapInUse();
        for (size_t i = 0; i < kLeakRounds; ++i)
            once();
        return before == 0 ? 0 : static_cast<long>(HeapInUse()) - static_cast<long>(before);
    }

    std::filesystem::path m_folder;
};

} // namespace

TEST_F(ModelFileTest, SevenThousandFileBeginsWithTheLeadingBytes)
{
    platform::VirtualClockScope clock(1767225600.0);
    m_pModel->SetGuid(FixedGuid());
    const Bytes file = Write(*m_pModel, KORVANTA7_0);
    const Bytes expected =
        Cat({ArchiveString(u"Korvanta Model"),
             ArchiveString(u"{7.1.6978}"),
             FixedGuidBytes(),
             {0xFF, 0xFE, 0xFF, 0x00},
             Long(1767225600),
             {0xFF, 0xFF, 0x00, 0x00, 0x0B, 0x00, 'C', 'V', 'e', 'r', 's', 'i', 'o', 'n', 'M', 'a', 'p'}});
    ASSERT_GE(file.size(), expected.size());
    EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(m_pModel->GetGuid(), FixedGuid());
    EXPECT_EQ(m_pModel->GetVersion().GetVersionString(), CString(u"7.1.6978"));
}

TEST_F(ModelFileTest, LeadingRowsTakeTheirSizesAtEveryVersion)
{
    struct Case
    {
        int version;
        std::u16string versionText;
        size_t rows;
    };
    const Case cases[] = {{KORVANTA3_0, u"{3.0.1}", 1521},
                          {KORVANTA4_0, u"{4.0.1}", 1725},
                          {KORVANTA5_0, u"{5.0.1}", 1725},
                          {KORVANTA6_0, u"{6.0.1}", 1877},
                          {KORVANTA7_0, u"{7.1.6978}", 1883}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        const Bytes file = Write(*m_pModel, c.version);
        // Header 32, version text, GUID 16, reserved text 4, time 4, the map's class record 17 and body,
        // reserved values 8, product family 4 from 6000 on.
        const size_t versionRow = 4 + 2 * c.versionText.size();
        const size_t mapStart = 32 + versionRow + 16 + 4 + 4;
        const size_t familyRow = c.version >= KORVANTA6_0 ? 4 : 0;
        ASSERT_GT(file.size(), c.rows);
        EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 32 + static_cast<long>(versionRow)),
                  ArchiveString(c.versionText));
        const size_t reservedAt = c.rows - familyRow - 8;
        EXPECT_EQ(Bytes(file.begin() + static_cast<long>(reservedAt),
                        file.begin() + static_cast<long>(reservedAt) + 8),
                  Cat({Long(2), Long(1200)}));
        if (familyRow != 0)
        {
            EXPECT_EQ(
                Bytes(file.begin() + static_cast<long>(c.rows - 4), file.begin() + static_cast<long>(c.rows)),
                Long(0));
        }
        // The version map ends with its closing entry right before the reserved values.
        const Bytes closing = Cat({ArchiveString(u"End-Of-Version-Map"), Long(0)});
        EXPECT_EQ(Bytes(file.begin() + static_cast<long>(reservedAt - closing.size()),
                        file.begin() + static_cast<long>(reservedAt)),
                  closing);
        EXPECT_GT(reservedAt, mapStart + 17);
        EXPECT_EQ(CVersionInfo::GetFileVersion(), KORVANTA7_0);
    }
}

namespace
{

// A model holding every kind of content built so far.
void FillModel(CKorvantaModel& model)
{
    CUndoSuspend suspend(true);
    CComponent* pRoot = model.GetRootComponent();
    kvtest::Topology cube = kvtest::BuildUnitCube();
    std::vector<CEntity*> faces(cube.m_faces.begin(), cube.m_faces.end());
    pRoot->AddEntities(faces);
    std::vector<CEdge*> arcEdges;
    CArcCurve* pArc = kvtest::BuildArc(3.0, 0.0, 1.5, 6, arcEdges);
    for (CEdge* pEdge : arcEdges)
        pRoot->AddEntity(pEdge);
    pArc->SetParent(pRoot);

    auto* pBrick = new CMaterial;
    pBrick->SetName(u"Brick");
    pBrick->SetColor(tavrel::utils::CColor(200, 40, 30, 255));
    pRoot->GetMaterialManager()->AddMaterial(pBrick);
    auto* pWood = new CMaterial;
    pWood->SetName(u"Wood");
    auto* pDib = new CDib;
    std::vector<unsigned char> pixels(4 * 4 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 11);
    pDib->Create(4, 4, 24, pixels.data(), 1.0);
    pWood->SetTexture(new CTexture(u"wood.png", pDib, 12.0, 6.0));
    pWood->SetType(kMaterialTexture);
    pRoot->GetMaterialManager()->AddMaterial(pWood);
    cube.m_faces[0]->SetMaterial(pBrick);
    cube.m_faces[1]->SetBackMaterial(pWood);

    CLayer* pWalls = pRoot->GetLayerManager()->AddLayer(u"Walls");
    cube.m_faces[2]->SetLayer(pWalls);

    CString name(u"Post");
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
    pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
    pDefinition->AddEntity(new CConstructionPoint(CPoint3d(1.0, 2.0, 3.0)));
    auto* pLine = new CPolyline3d;
    pLine->AddPoint(CPoint3d(0, 0, 0));
    pLine->AddPoint(CPoint3d(0, 0, 5));
    pDefinition->AddEntity(pLine);
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    pRoot->AddEntity(pInstance);
    pRoot->AddEntity(new CSectionPlane(tavrel::geometry::CPlane(0.0, 0.0, 1.0, -0.5)));
    auto* pText = new CText(CString(u"Label"), 0.25, 0.75);
    model.GetTextStyle()->EnsureFont();
    pText->SetFont(model.GetTextStyle()->GetScreenFont(), false);
    pRoot->AddEntity(pText);

    auto* pPage = new CViewPage(u"Front", u"the front", kPageCamera);
    model.GetPages()->InsertPage(pPage, -1);

    model.SetDescription(CString(u"A test model"));
    model.SetName(CString(u"Shed"));
    model.SetCustomColor(3, 0x00FF8040);
    model.m_newImageReferenceState = 2;
}

} // namespace

TEST_F(ModelFileTest, FullModelGivesTheSameBytesWrittenReadAndWrittenAtEveryVersion)
{
    // The save time is part of the bytes: writes that straddle a second must still compare equal.
    platform::VirtualClockScope clock(1767225600.0);
    FillModel(*m_pModel);
    for (int version : kAllVersions)
    {
        SCOPED_TRACE(version);
        const Bytes first = Write(*m_pModel, version);
        CKorvantaModel* pCopy = new CKorvantaModel;
        // A model read back is as valid as the one written: curves live where their edges live.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(Read(*pCopy, first));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(pCopy->GetSerializeStatus(), kSerializeRead);
        const Bytes second = Write(*pCopy, version);
        CKorvantaModel* pThird = new CKorvantaModel;
        ASSERT_TRUE(Read(*pThird, second));
        const Bytes third = Write(*pThird, version);
        // The first read may normalise: from then on the bytes hold.
        EXPECT_EQ(second, third);
        EXPECT_EQ(pCopy->GetRootComponent()->GetElementCount(),
                  m_pModel->GetRootComponent()->GetElementCount());
        EXPECT_EQ(pCopy->GetPages()->GetCount(), 1);
        EXPECT_EQ(pCopy->GetCustomColor(3), 0x00FF8040u);
        EXPECT_EQ(pCopy->GetDescription(), CString(u"A test model"));
        // Members a version lacks keep a fresh model's values, or the values the reading sets.
        EXPECT_EQ(pCopy->m_newImageReferenceState, version == KORVANTA7_0 ? 2 : 0);
        EXPECT_EQ(pCopy->GetUseMipMaps(), version == KORVANTA7_0);
        EXPECT_EQ(pCopy->GetName(), version == KORVANTA7_0 ? CString(u"Shed") : CString());
        EXPECT_EQ(CVersionMap::GetCurrentMap(), nullptr);
        pThird->Release();
        pCopy->Release();
    }
}

// The end of a file: the background (null), the style manager (no attributes, count 0), the screen
// images (no attributes, count 0), then for 7000 the image-reference state and the mip-map flag.
TEST_F(ModelFileTest, StyleManagerRowSitsBetweenTheBackgroundAndTheScreenImages)
{
    CUndoSuspend suspend(true);
    m_pModel->GetStyleManager()->RemoveAllStyles();
    m_pModel->m_newImageReferenceState = 2;
    m_pModel->SetUseMipMaps(true);
    const Bytes nullTag{0x00, 0x00};
    const Bytes sixThousandTail = Cat({nullTag, nullTag, Long(0), nullTag, Long(0)});
    const Bytes sevenThousandTail = Cat({sixThousandTail, Long(2), {0x01}});
    for (const auto& [version, tail] :
         {std::pair{KORVANTA6_0, sixThousandTail}, {KORVANTA7_0, sevenThousandTail}})
    {
        SCOPED_TRACE(version);
        const Bytes file = Write(*m_pModel, version);
        ASSERT_GT(file.size(), tail.size());
        EXPECT_EQ(Bytes(file.end() - static_cast<long>(tail.size()), file.end()), tail);
        // Without the row the count of the screen images would be read as the style manager's.
        auto* pCopy = new CKorvantaModel;
        ASSERT_TRUE(Read(*pCopy, file));
        EXPECT_EQ(pCopy->GetSerializeStatus(), kSerializeRead);
        pCopy->Release();
    }
}

namespace
{

CKvrStyle* NamedStyleForFile(const char16_t* name, int silhouetteWidth)
{
    auto* pStyle = new CKvrStyle;
    pStyle->SetName(CString(name));
    pStyle->GetStyle().SetItem(1007, tavrel::Variant(silhouetteWidth));
    return pStyle;
}

struct StyleNotificationCount : kvtest::NotificationLog
{
    StyleNotificationCount() : NotificationLog("Style Notification") {}
};

} // namespace

// 6000 and 7000 files carry the styles, their order, the selection and the changed flag; older files
// carry none, and the reader builds the styles from the settings just read. A model read to be placed
// as a component reads its styles without telling anyone.
TEST_F(ModelFileTest, StylesTravelWithTheFileFromSixThousandOn)
{
    CKvrStyleManager* pManager = m_pModel->GetStyleManager();
    {
        CUndoSuspend setup(true);
        pManager->RemoveAllStyles();
        pManager->AddStyle(NamedStyleForFile(u"Sketchy", 4));
        CKvrStyle* pPlain = NamedStyleForFile(u"Plain", 5);
        pManager->AddStyle(pPlain);
        pManager->SelectStyle(pPlain, false);
        pManager->SetActiveStyleModified(true);
        m_pModel->GetRenderingOptions()->SetSilhouetteWidth(2);
    }
    for (int version : kAllVersions)
    {
        SCOPED_TRACE(version);
        const Bytes file = Write(*m_pModel, version);
        for (bool bComponent : {false, true})
        {
            // The reader leaves undo to whoever places the component; nothing is recorded here.
            CUndoSuspend suspend(bComponent);
            auto* pCopy = new CKorvantaModel;
            pCopy->m_bLoadingComponent = bComponent;
            StyleNotificationCount notifications;
            ASSERT_TRUE(Read(*pCopy, file));
            const CKvrStyleManager* pRead = pCopy->GetStyleManager();
            if (version >= KORVANTA6_0)
            {
                ASSERT_EQ(pRead->GetCount(), 2);
                EXPECT_EQ(pRead->GetStyles()[0]->GetName(), CString(u"Sketchy"));
                EXPECT_EQ(pRead->GetSelectedStyle(), pRead->GetStyles()[1]);
                EXPECT_TRUE(pRead->IsActiveStyleModified());
                if (bComponent)
                {
                    EXPECT_EQ(notifications.count(), 0);
                }
            }
            else if (!bComponent)
            {
                // One style made from the file's settings.
                ASSERT_EQ(pRead->GetCount(), 1);
                EXPECT_EQ(pRead->GetSelectedStyle()->GetStyle().GetItem(1007), tavrel::Variant(2));
            }
            pCopy->Release();
        }
    }
}

TEST_F(ModelFileTest, ReadingStatusOfCraftedHeaders)
{
    const Bytes good = Write(*m_pModel, KORVANTA7_0);
    const Bytes afterHeader(good.begin() + 32, good.end());
    struct Case
    {
        const char* what;
        Bytes bytes;
        bool bLoaded;
        int status;
    };
    const Case cases[] = {
        {"old header text", Cat({ArchiveString(u"Tamblor page"), afterHeader}), true, kSerializeRead},
        {"other letter case", Cat({ArchiveString(u"korvanta model"), afterHeader}), true,
         kSerializeNotAModel},
        {"ends inside the header", Bytes(good.begin(), good.begin() + 9), true, kSerializeNotAModel},
        {"not a string", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}, true, kSerializeNotAModel},
        {"ends in the version map", Bytes(good.begin(), good.begin() + 300), false, kSerializeRead},
        {"ends in the root component", Bytes(good.begin(), good.end() - 400), false, kSerializeRead},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* pModel = new CKorvantaModel;
        EXPECT_EQ(Read(*pModel, c.bytes), c.bLoaded);
        EXPECT_EQ(pModel->GetSerializeStatus(), c.status);
        EXPECT_EQ(CVersionMap::GetCurrentMap(), nullptr);
        EXPECT_EQ(pModel->GetRootComponent()->GetElementCount(), 0);
        pModel->Release();
    }
}

TEST_F(ModelFileTest, NewerClassesStopTheReadWithTheFilesVersion)
{
    const Bytes file = NewerModelSchemaFile();
    auto* pModel = new CKorvantaModel;
    EXPECT_TRUE(Read(*pModel, file));
    EXPECT_EQ(pModel->GetSerializeStatus(), kSerializeNeedsNewer);
    EXPECT_EQ(pModel->GetVersion().GetVersionString(), CString(u"9.2.17"));
    EXPECT_EQ(pModel->GetGuid(), FixedGuid());
    EXPECT_EQ(CVersionMap::GetCurrentMap(), nullptr);
    pModel->Release();
}

namespace
{

// The camera of files of model schema 10 and below: eye, view direction, up, near, far, perspective,
// field of view, height, centre.
Bytes LegacyCamera()
{
    Bytes bytes;
    for (double d : {0.0, 0.0, 10.0, 0.0, 0.0, -1.0, 0.0, 1.0, 0.0, 1.0, 100.0})
        kvtest::Append(bytes, kvtest::LittleEndian(d));
    bytes.push_back(1);
    for (double d : {30.0, 10.0, 0.0, 0.0, 0.0})
        kvtest::Append(bytes, kvtest::LittleEndian(d));
    return bytes;
}

Bytes NewClassRecord(const char* name)
{
    Bytes bytes{0xFF, 0xFF, 0x00, 0x00, static_cast<BYTE>(std::strlen(name)), 0x00};
    bytes.insert(bytes.end(), name, name + std::strlen(name));
    return bytes;
}

} // namespace

TEST_F(ModelFileTest, EarlyFileWithoutMapReadsItsFlatElementList)
{
    // Version number 1020: no GUID, no map (every class reads schema 0), the camera inline, no rendering
    // options; then the elements as a flat list. A schema-0 drawing element is its colour alone; the
    // second element refers back to the class record (index 1).
    const Bytes file = Cat({ArchiveString(u"Korvanta Model"),
                            ArchiveString(u"{0.1.20}"),
                            Long(0),
                            LegacyCamera(),
                            Long(0),
                            Long(2),
                            NewClassRecord("CDrawingElement"),
                            Long(0x000000FF),
                            {0x01, 0x80},
                            Long(0)});
    auto* pModel = new CKorvantaModel;
    EXPECT_TRUE(Read(*pModel, file));
    EXPECT_EQ(pModel->GetSerializeStatus(), kSerializeRead);
    EXPECT_EQ(pModel->GetRootComponent()->GetElementCount(), 2);
    EXPECT_NEAR(pModel->GetCamera().GetEye().Z(), 10.0, 1e-12);
    EXPECT_NEAR(pModel->GetCamera().GetTarget().Z(), 9.0, 1e-12);
    EXPECT_EQ(CVersionMap::GetCurrentMap(), nullptr);
    pModel->Release();
}

TEST_F(ModelFileTest, OldTextAndMaterialListRows)
{
    // Version number 1060 with a 3000 map that gives the model schema 2: behaviour and description, the
    // camera inline, the pages as a count, then the old text list and the old material list.
    Bytes file;
    {
        CUndoSuspend suspend(true);
        kvtest::FileVersionScope scope(KORVANTA3_0);
        CVersionMap map(*CVersionMap::GetVersionMap(KORVANTA3_0));
        map.SetClassVersion(RUNTIME_CLASS(CKorvantaModel), 2);
        CMaterialManager oldList;
        auto* pOld = new CMaterial;
        pOld->SetName(u"Old brick");
        oldList.AddMaterial(pOld);
        file = StoreBytes(
            [&](CArchive& ar)
            {
                ar << CString(u"Korvanta Model") << CString(u"{0.1.60}");
                FixedGuid().Serialize(ar);
                ar << CString() << static_cast<LONG>(0);
                ar.WriteObject(&map);
                m_pModel->GetBehavior()->Serialize(ar);
                ar << CString(u"old description");
                ar.Write(LegacyCamera().data(), static_cast<UINT>(LegacyCamera().size()));
                m_pModel->GetRenderingOptions()->Serialize(ar);
                ar << static_cast<LONG>(0);
                m_pModel->GetRootComponent()->Serialize(ar);
                m_pModel->GetShadowInfo()->Serialize(ar);
                ar << static_cast<LONG>(0);
                ar << static_cast<LONG>(2) << CString(u"first") << CString(u"second");
                oldList.Serialize(ar);
            });
        oldList.Reset();
        pOld->Erase();
    }
    auto* pModel = new CKorvantaModel;
    ASSERT_TRUE(Read(*pModel, file));
    EXPECT_EQ(pModel->GetSerializeStatus(), kSerializeRead);
    EXPECT_EQ(pModel->GetGuid(), FixedGuid());
    EXPECT_EQ(pModel->GetDescription(), CString(u"old description"));
    CMaterialManager* pMaterials = pModel->GetRootComponent()->GetMaterialManager();
    ASSERT_NE(pMaterials->GetMaterialByName(CString(u"Old brick")), nullptr);
    EXPECT_EQ(pModel->GetPages()->GetCount(), 0);
    pModel->Release();
}

TEST_F(ModelFileTest, SchemaNineteenImageReferenceBool)
{
    // The 6000 file's bytes, its version map claiming model schema 19: the image-reference bool follows
    // the watermarks instead of the two values of 7000.
    const Bytes v6 = Write(*m_pModel, KORVANTA6_0);
    for (bool bFlag : {true, false})
    {
        SCOPED_TRACE(bFlag);
        CVersionMap map(*CVersionMap::GetVersionMap(KORVANTA6_0));
        map.SetClassVersion(RUNTIME_CLASS(CKorvantaModel), 19);
        const Bytes mapBytes = StoreBytes([&map](CArchive& ar) { ar.WriteObject(&map); });
        const Bytes original = StoreBytes([](CArchive& ar) { CVersionMap::StoreV6Map(ar); });
        // Swap the map object: the rest of the 6000 file is unchanged, plus the bool.
        const size_t mapAt = 32 + 18 + 16 + 4 + 4;
        Bytes file(v6.begin(), v6.begin() + static_cast<long>(mapAt));
        file.insert(file.end(), mapBytes.begin(), mapBytes.end());
        file.insert(file.end(), v6.begin() + static_cast<long>(mapAt + original.size()), v6.end());
        file.push_back(bFlag ? 1 : 0);
        auto* pModel = new CKorvantaModel;
        ASSERT_TRUE(Read(*pModel, file));
        EXPECT_EQ(pModel->GetSerializeStatus(), kSerializeRead);
        EXPECT_EQ(pModel->m_newImageReferenceState, bFlag ? 0 : 2);
        EXPECT_FALSE(pModel->GetUseMipMaps());
        pModel->Release();
    }
}

// A file whose options hold a value of a type their key cannot take still loads, the option untouched.
TEST_F(ModelFileTest, OptionValueOfTheWrongTypeDoesNotStopTheRead)
{
    WriteFileBytes("option.kvr", ReadInvalidFixture("modelfile_option_value_of_wrong_type.kvr"));
    auto* pModel = new CKorvantaModel;
    pModel->LoadFile(PathOf("option.kvr"));
    EXPECT_NE(pModel->GetRootComponent(), nullptr);
    pModel->Release();
}

// A file of faces whose loops bring in edges, vertices and edge uses, and a texture whose bitmap holds no
// picture, that fails further on: the failed read frees all it made (the leak checker watches this test).
TEST_F(ModelFileTest, FailedReadFreesEverythingItMade)
{
    WriteFileBytes("loops.kvr", ReadInvalidFixture("modelfile_orphaned_loop_edges.kvr"));
    auto* pModel = new CKorvantaModel;
    EXPECT_FALSE(pModel->LoadFile(PathOf("loops.kvr")));
    EXPECT_EQ(pModel->GetRootComponent()->GetElementCount(), 0);
    pModel->Release();
}

// A broken file whose scene names a style record the style manager never lists: the read fails and
// the stray style is freed once (the leak checker and the heap's own count watch this test).
TEST_F(ModelFileTest, APageStyleNoManagerListsIsFreed)
{
    WriteFileBytes("style.kvr", ReadInvalidFixture("modelfile_page_style_left_unowned.kvr"));
    // No style of a read stays behind.
    EXPECT_LT(HeapGrowthOfFailedReads("style.kvr"), static_cast<long>(kLeakRounds * sizeof(CKvrStyle)));
}

// A broken file whose definition names as its current material one the model's own list holds, and a
// face of the model uses that material afterwards: the definition's list leaves it alone, and the
// failed read frees it once (the address checker and the heap's own count watch this test).
TEST_F(ModelFileTest, ACurrentMaterialAnotherListHoldsStaysInUse)
{
    WriteFileBytes("material.kvr", ReadInvalidFixture("modelfile_current_material_of_another_list.kvr"));
    EXPECT_LT(HeapGrowthOfFailedReads("material.kvr"), static_cast<long>(kLeakRounds * sizeof(CMaterial)));
}

// Sketch axes whose layer record is met for the first time and is in no layer list: the axes take a
// listed layer and the stray record is freed (the leak checker watches this test).
TEST_F(ModelFileTest, SketchAxesOnAnUnlistedLayerTakeAListedOne)
{
    WriteFileBytes("axes.kvr", ReadInvalidFixture("modelfile_sketch_axes_on_unlisted_layer.kvr"));
    auto* pModel = new CKorvantaModel;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(pModel->LoadFile(PathOf("axes.kvr")));
    testing::internal::GetCapturedStderr();
    // The axes have no parent to name their model by: look at the layer they hold themselves.
    CSketchCS* pAxes = pModel->GetActiveSketchCS();
    if (!pAxes->IsOnDefaultLayer())
    {
        CLayerManager* pLayers = pModel->GetRootComponent()->GetLayerManager();
        bool bListed = false;
        for (int i = 0; i < pLayers->GetCount(); ++i)
            bListed = bListed || pLayers->GetAt(i) == pAxes->GetLayer();
        EXPECT_TRUE(bListed);
    }
    pModel->Release();
}

// A broken file names a material of the model's list again in a definition's list: the failed read of the
// definition must not free a material the model's list still holds (the address checker watches the reset).
TEST_F(ModelFileTest, AMaterialNamedByTwoListsIsRefusedAndFreedOnce)
{
    auto* pModel = new CKorvantaModel;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    const bool bRead = Read(*pModel, ReadInvalidFixture("modelfile_material_in_two_lists.kvr"));
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(bRead);
    EXPECT_EQ(pModel->GetRootComponent()->GetElementCount(), 0);
    // What the reset leaves is what a new model holds, each material owned by the model's list.
    auto* pFresh = new CKorvantaModel;
    CMaterialManager* pMaterials = pModel->GetRootComponent()->GetMaterialManager();
    ASSERT_NE(pMaterials, nullptr);
    EXPECT_EQ(pMaterials->GetMaterials().size(),
              pFresh->GetRootComponent()->GetMaterialManager()->GetMaterials().size());
    for (CMaterial* pMaterial : pMaterials->GetMaterials())
        EXPECT_EQ(pMaterial->GetParent(), static_cast<CEntity*>(pMaterials));
    pFresh->Release();
    pModel->Release();
}

// A broken file whose read succeeds lists a face whose loop holds an edge no component lists: the face's
// component takes it, so the model frees it with its vertices, whether the user keeps the model
// unrepaired or has it repaired at once (the repair may drop the face that led to the edge; the leak
// checker watches this test).
TEST_F(ModelFileTest, LoopEdgesNoComponentHoldsJoinTheFacesComponent)
{
    const bool saved = CKorvantaModel::s_bSuspendValidityChecks;
    const bool savedFix = CKorvantaModel::s_bAlwaysFixValidityErrors;
    CKorvantaModel::s_bSuspendValidityChecks = false;
    for (const bool bFix : {false, true})
    {
        SCOPED_TRACE(bFix ? "repaired" : "kept unrepaired");
        CKorvantaModel::s_bAlwaysFixValidityErrors = bFix;
        auto* pModel = new CKorvantaModel;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const bool bRead = Read(*pModel, ReadInvalidFixture("modelfile_loop_edge_left_unowned.kvr"));
        testing::internal::GetCapturedStdout();
        const std::string said = testing::internal::GetCapturedStderr();
        CKorvantaModel::s_bAlwaysFixValidityErrors = savedFix;
        ASSERT_TRUE(bRead);
        EXPECT_EQ(said.find("Validity error found during load") != std::string::npos, !bFix);
        int faces = 0;
        for (CDrawingElement* pElement : pModel->GetRootComponent()->GetElements())
        {
            auto* pFace = dynamic_cast<CFace*>(pElement);
            if (pFace == nullptr)
                continue;
            ++faces;
            for (int i = 0; i < pFace->CountLoops(); ++i)
            {
                CEnumEdgeLoop edges(pFace->GetLoop(i));
                CEdge* pEdge = nullptr;
                while (edges.Next(pEdge))
                    EXPECT_NE(pEdge->GetParent(), nullptr);
            }
        }
        if (!bFix)
        {
            EXPECT_GT(faces, 0);
        }
        pModel->Release();
    }
    CKorvantaModel::s_bSuspendValidityChecks = saved;
}

// Faces and edges of the model, its definitions' among them, as the program's report counts them.
std::pair<int, int> FacesAndEdges(CKorvantaModel& model)
{
    std::pair<int, int> counts;
    std::vector<const CComponent*> components = {model.GetRootComponent()};
    for (const CComponentDefinition* pDefinition :
         model.GetRootComponent()->GetDefinitions()->GetDefinitions())
        components.push_back(pDefinition);
    for (const CComponent* pComponent : components)
    {
        for (CDrawingElement* pElement : pComponent->GetElements())
        {
            counts.first += dynamic_cast<CFace*>(pElement) != nullptr;
            counts.second += dynamic_cast<CEdge*>(pElement) != nullptr;
        }
    }
    return counts;
}

// A damaged file read as the user has it, kept as read or repaired at once, saves a copy that reads
// back with the same faces and edges: the check before the write finds nothing left to repair. Here a
// corner lies so far off its face's plane that no plane can be fitted to the pieces the repair cuts the
// face into: the repair drops them, as the check of the saved model would.
TEST_F(ModelFileTest, ADamagedModelAsLoadedSavesACopyThatReadsBackTheSame)
{
    const bool saved = CKorvantaModel::s_bSuspendValidityChecks;
    const bool savedFix = CKorvantaModel::s_bAlwaysFixValidityErrors;
    CKorvantaModel::s_bSuspendValidityChecks = false;
    const struct
    {
        bool m_bFix;
        int m_faces;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_bFix ? "repaired" : "kept unrepaired");
        CKorvantaModel::s_bAlwaysFixValidityErrors = c.m_bFix;
        auto* pModel = new CKorvantaModel;
        auto* pCopy = new CKorvantaModel;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const bool bRead = Read(*pModel, ReadInvalidFixture("modelfile_repaired_face_lost_by_its_copy.kvr"));
        const std::pair<int, int> loaded = FacesAndEdges(*pModel);
        const Bytes bytes = Write(*pModel, KORVANTA7_0);
        const std::pair<int, int> written = FacesAndEdges(*pModel);
        const bool bReadBack = Read(*pCopy, bytes);
        testing::internal::GetCapturedStdout();
        const std::string said = testing::internal::GetCapturedStderr();
        CKorvantaModel::s_bAlwaysFixValidityErrors = savedFix;
        ASSERT_TRUE(bRead);
        ASSERT_TRUE(bReadBack);
        EXPECT_EQ(loaded.first, c.m_faces);
        EXPECT_EQ(written, loaded);
        EXPECT_EQ(FacesAndEdges(*pCopy), loaded) << said;
        pCopy->Release();
        pModel->Release();
    }
    CKorvantaModel::s_bSuspendValidityChecks = saved;
}

// A load with the check on finds in a file what the full check finds in the model written to it, in
// whatever order the file lists its elements: faces before their edges or after them, an edge of a
// face listed by another component (read before the face or after it), a corner off its faces'
// planes, a plane turned against its loop; a face with a material is sound.
TEST_F(ModelFileTest, ALoadFindsWhatTheFullCheckFindsInTheModelWritten)
{
    const bool saved = CKorvantaModel::s_bSuspendValidityChecks;
    const bool savedFix = CKorvantaModel::s_bAlwaysFixValidityErrors;
    CKorvantaModel::s_bAlwaysFixValidityErrors = false;
    enum class Change
    {
        kNone,
        kEdgesFirst,
        kCornerLifted,
        kPlaneTurned,
        kEdgeInDefinition,
        kFaceInDefinition,
        kMaterial,
    };
    const struct
    {
        const char* m_name;
        Change m_change;
        bool m_bFound;
    } cases[] = {
        {"faces listed before their edges", Change::kNone, false},
        {"edges listed before their faces", Change::kEdgesFirst, false},
        {"a corner lifted off its faces' planes", Change::kCornerLifted, true},
        {"a plane turned against its loop", Change::kPlaneTurned, true},
        {"an edge listed by a definition, read before its face", Change::kEdgeInDefinition, true},
        {"a face listed by a definition, read before its edges", Change::kFaceInDefinition, true},
        {"a face with a material", Change::kMaterial, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        CKorvantaModel::s_bSuspendValidityChecks = true;
        auto* pSource = new CKorvantaModel;
        {
            CUndoSuspend suspend(true);
            CComponent* pRoot = pSource->GetRootComponent();
            kvtest::Topology cube = kvtest::BuildUnitCube();
            std::vector<CEntity*> elements;
            if (c.m_change == Change::kEdgesFirst)
                elements.assign(cube.m_edges.begin(), cube.m_edges.end());
            elements.insert(elements.end(), cube.m_faces.begin(), cube.m_faces.end());
            pRoot->AddEntities(elements);
            CString name(u"Part");
            CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
            pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
            pDefinition->AddEntity(new CConstructionPoint(CPoint3d(1.0, 2.0, 3.0)));
            pRoot->AddEntity(pDefinition->CreateInstance());
            CFace* pFace = cube.m_faces[0];
            switch (c.m_change)
            {
            case Change::kCornerLifted:
                cube.m_vertices[7]->SetPosition(CPoint3d(1.0, 1.0, 1.25));
                break;
            case Change::kPlaneTurned:
                pFace->ReversePlane();
                break;
            case Change::kEdgeInDefinition:
            {
                CEdge* pEdge = pFace->GetOuterLoop()->GetFirstEdgeUse()->GetEdge();
                pRoot->RemoveEntity(pEdge);
                pDefinition->AddEntity(pEdge);
                break;
            }
            case Change::kFaceInDefinition:
                pRoot->RemoveEntity(pFace);
                pDefinition->AddEntity(pFace);
                break;
            case Change::kMaterial:
            {
                auto* pMaterial = new CMaterial;
                pMaterial->SetName(u"Brick");
                pRoot->GetMaterialManager()->AddMaterial(pMaterial);
                pFace->SetMaterial(pMaterial);
                break;
            }
            default:
                break;
            }
        }
        const Bytes bytes = Write(*pSource, KORVANTA7_0);
        CKorvantaModel::s_bSuspendValidityChecks = false;
        ClearMessageLog();
        EXPECT_EQ(pSource->CheckValidity(0, true) != 0, c.m_bFound) << "the model written";
        ClearMessageLog();
        pSource->Release();

        auto* pModel = new CKorvantaModel;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const bool bRead = Read(*pModel, bytes);
        testing::internal::GetCapturedStdout();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(bRead);
        EXPECT_EQ(said.find("Validity error found during load") != std::string::npos, c.m_bFound) << said;
        pModel->Release();
        ClearMessageLog();
    }
    CKorvantaModel::s_bAlwaysFixValidityErrors = savedFix;
    CKorvantaModel::s_bSuspendValidityChecks = saved;
}

// Faces more than one thread works through alone, in one component or spread over definitions each
// too small for a thread of its own: every loop read knows its convexity as its corners give it (the
// grids' darts, quads with one corner pushed in, are concave), and the faces proved as read in parts
// leave the full check just what it finds in the model written.
TEST_F(ModelFileTest, ManyFacesReadTheirConvexityAndTheirProofs)
{
    constexpr int kColumns = 150;
    constexpr int kRows = 140;
    const bool saved = CKorvantaModel::s_bSuspendValidityChecks;
    const bool savedFix = CKorvantaModel::s_bAlwaysFixValidityErrors;
    CKorvantaModel::s_bAlwaysFixValidityErrors = false;
    // A grid of columns x rows quads of its own in the component; bLifted lifts one inner corner off
    // its faces' plane. The darts' corners are pushed in once their faces are made, which keeps the
    // convexity the squares had: the file says every loop is convex, and the read must work it out.
    const auto addGrid = [](CComponent* pComponent, int columns, int rows, bool bLifted)
    {
        std::vector<CVertex*> vertices;
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x <= columns; ++x)
                vertices.push_back(new CVertex(CPoint3d(x, y, 0)));
        auto vertex = [&](int x, int y) { return vertices[static_cast<size_t>(y) * (columns + 1) + x]; };
        std::vector<CEdge*> horizontal;
        std::vector<CEdge*> vertical;
        for (int y = 0; y <= rows; ++y)
            for (int x = 0; x < columns; ++x)
                pComponent->AddElement(
                    horizontal.emplace_back(new CEdge(vertex(x, y), vertex(x + 1, y), false)));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x <= columns; ++x)
                pComponent->AddElement(
                    vertical.emplace_back(new CEdge(vertex(x, y), vertex(x, y + 1), false)));
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
            {
                CEdge* ring[4] = {horizontal[static_cast<size_t>(y) * columns + x],
                                  vertical[static_cast<size_t>(y) * (columns + 1) + x + 1],
                                  horizontal[static_cast<size_t>(y + 1) * columns + x],
                                  vertical[static_cast<size_t>(y) * (columns + 1) + x]};
                pComponent->AddElement(new CFace(4, ring, tavrel::geometry::CPlane(0, 0, 1, 0)));
            }
        // Every seventh inner vertex is pushed into the quad above and to its right.
        for (int y = 1; y < rows; ++y)
            for (int x = 1; x < columns; ++x)
                if ((x + y * columns) % 7 == 0)
                    vertex(x, y)->SetPosition(CPoint3d(x + 0.8, y + 0.8, 0));
        if (bLifted)
            vertex(columns / 2 + 1, rows - 3)->SetPosition(CPoint3d(columns / 2 + 1, rows - 3, 0.5));
    };
    struct Case
    {
        const char* name;
        int definitions; // 0: the grid in the root
        bool bLifted;
    };
    const Case cases[] = {
        {"a flat grid", 0, false},
        {"a corner lifted off its faces' plane", 0, true},
        {"flat grids in definitions", 14, false},
        {"a corner lifted in the last of the definitions", 14, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CKorvantaModel::s_bSuspendValidityChecks = true;
        auto* pSource = new CKorvantaModel;
        {
            CUndoSuspend suspend(true);
            CComponent* pRoot = pSource->GetRootComponent();
            if (c.definitions == 0)
                addGrid(pRoot, kColumns, kRows, c.bLifted);
            for (int d = 0; d < c.definitions; ++d)
            {
                CString name;
                name.Format(u"Strip %d", d);
                CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
                pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
                addGrid(pDefinition, kColumns, kRows / c.definitions, c.bLifted && d == c.definitions - 1);
                pRoot->AddElement(pDefinition->CreateInstance());
            }
        }
        const Bytes bytes = Write(*pSource, KORVANTA7_0);
        pSource->Release();

        CKorvantaModel::s_bSuspendValidityChecks = false;
        ClearMessageLog();
        auto* pModel = new CKorvantaModel;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const bool bRead = Read(*pModel, bytes);
        testing::internal::GetCapturedStdout();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(bRead);
        EXPECT_EQ(said.find("Validity error found during load") != std::string::npos, c.bLifted) << said;

        CUndoSuspend suspend(true);
        std::vector<CComponent*> components = {pModel->GetRootComponent()};
        for (CComponentDefinition* pDefinition : pModel->GetRootComponent()->GetDefinitionsInOrder())
            components.push_back(pDefinition);
        EXPECT_EQ(components.size(), static_cast<size_t>(c.definitions + 1));
        int faces = 0;
        int concave = 0;
        for (CComponent* pComponent : components)
            for (CDrawingElement* pElement : pComponent->GetElements())
            {
                auto* pFace = dynamic_cast<CFace*>(pElement);
                if (pFace == nullptr)
                    continue;
                ++faces;
                CLoop* pLoop = pFace->GetOuterLoop();
                ASSERT_NE(pLoop, nullptr);
                const bool bStored = pLoop->IsConvex();
                EXPECT_EQ(bStored, pLoop->ComputeConvexity(pFace->GetNormal(), false)) << "face " << faces;
                concave += bStored ? 0 : 1;
            }
        // The lifted corner's faces are the check's to repair or let go.
        if (c.bLifted)
            EXPECT_GE(faces, kColumns * kRows - 4);
        else
            EXPECT_EQ(faces, kColumns * kRows);
        EXPECT_GT(concave, kColumns * kRows / 10);
        pModel->Release();
        ClearMessageLog();
    }
    CKorvantaModel::s_bAlwaysFixValidityErrors = savedFix;
    CKorvantaModel::s_bSuspendValidityChecks = saved;
}

// A read counts each material by its uses, in definitions with materials and beside definitions
// without any, front and back alike; the definitions read without one count what they are given after
// the read.
TEST_F(ModelFileTest, MaterialsReadAreCountedByTheirUses)
{
    const auto addSquares = [](CComponent* pComponent)
    {
        CVertex* v[6];
        const double xy[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
        for (int i = 0; i < 6; ++i)
            v[i] = new CVertex(CPoint3d(xy[i][0], xy[i][1], 0));
        auto edge = [&](int a, int b) { return new CEdge(v[a], v[b], false); };
        CEdge* pShared = edge(1, 4);
        CEdge* left[4] = {edge(0, 1), pShared, edge(4, 3), edge(3, 0)};
        CEdge* right[4] = {edge(1, 2), edge(2, 5), edge(5, 4), pShared};
        const tavrel::geometry::CPlane plane(0, 0, 1, 0);
        std::vector<CEntity*> faces{new CFace(4, left, plane), new CFace(4, right, plane)};
        pComponent->AddEntities(faces);
        return std::vector<CFace*>{static_cast<CFace*>(faces[0]), static_cast<CFace*>(faces[1])};
    };
    const auto newDefinition = [](CComponent* pRoot, const char16_t* pszName)
    {
        CString name(pszName);
        CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
        pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
        return pDefinition;
    };
    auto* pSource = new CKorvantaModel;
    {
        CUndoSuspend suspend(true);
        CComponent* pRoot = pSource->GetRootComponent();
        CMaterial* materials[2] = {new CMaterial, new CMaterial};
        materials[0]->SetName(u"Brick");
        materials[1]->SetName(u"Glass");
        for (CMaterial* pMaterial : materials)
            pRoot->GetMaterialManager()->AddMaterial(pMaterial);
        CComponentDefinition* pBare = newDefinition(pRoot, u"Bare");
        addSquares(pBare);
        CComponentDefinition* pFronts = newDefinition(pRoot, u"Fronts");
        for (CFace* pFace : addSquares(pFronts))
            pFace->SetMaterial(materials[0]);
        CComponentDefinition* pBacks = newDefinition(pRoot, u"Backs");
        addSquares(pBacks)[0]->SetBackMaterial(materials[1]);
        for (CComponentDefinition* pDefinition : {pBare, pFronts, pBacks})
            pRoot->AddElement(pDefinition->CreateInstance());
        CComponentInstance* pPainted = pBare->CreateInstance();
        pPainted->SetMaterial(materials[1]);
        pRoot->AddElement(pPainted);
    }
    const Bytes bytes = Write(*pSource, KORVANTA7_0);
    pSource->Release();

    auto* pModel = new CKorvantaModel;
    ASSERT_TRUE(Read(*pModel, bytes));
    CComponent* pRoot = pModel->GetRootComponent();
    CMaterial* pBrick = pRoot->GetMaterialManager()->GetMaterialByName(CString(u"Brick"));
    CMaterial* pGlass = pRoot->GetMaterialManager()->GetMaterialByName(CString(u"Glass"));
    ASSERT_NE(pBrick, nullptr);
    ASSERT_NE(pGlass, nullptr);
    EXPECT_EQ(pBrick->GetReferenceCount(), 2);
    EXPECT_EQ(pGlass->GetReferenceCount(), 2);

    CComponentDefinition* pBare = nullptr;
    for (CComponentDefinition* pDefinition : pRoot->GetDefinitionsInOrder())
        if (pDefinition->GetName() == CString(u"Bare"))
            pBare = pDefinition;
    ASSERT_NE(pBare, nullptr);
    {
        CUndoSuspend suspend(true);
        for (CDrawingElement* pElement : pBare->GetElements())
            if (pElement->GetEntityType() == KVR_Face)
                pElement->SetMaterial(pBrick);
        pRoot->GetMaterialManager()->ResetReferenceCounts();
        pRoot->AddMaterialReferences();
    }
    EXPECT_EQ(pBrick->GetReferenceCount(), 4);
    EXPECT_EQ(pGlass->GetReferenceCount(), 2);
    pModel->Release();
}

// Scenes keep the style their display settings came from and their matched photograph through files
// of 6000 and 7000: the style read back is one the reading model's manager lists, the photograph is
// held by the scene and puts its camera in 2D.
TEST_F(ModelFileTest, ScenesKeepTheirStyleAndPhotograph)
{
    CUndoSuspend suspend(true);
    CKvrStyleManager* pStyles = m_pModel->GetStyleManager();
    auto* pStyle = new CKvrStyle;
    pStyle->SetName(CString(u"Sketchy"));
    pStyles->AddStyle(pStyle);
    pStyles->SelectStyle(pStyle, false);
    auto* pStyled = new CViewPage(u"Styled", u"", kPageCamera | kPageRenderingOptions);
    m_pModel->GetPages()->InsertPage(pStyled, -1);
    pStyled->UpdateFromModel(m_pModel, nullptr, nullptr, 0xfff, false);
    ASSERT_EQ(pStyled->GetStyle(), pStyle);

    auto* pImage = new CBackgroundImage;
    std::vector<unsigned char> pixels(4 * 4 * 4, 0x80);
    auto* pDib = new CDib;
    pDib->Create(4, 4, 32, pixels.data(), 1.0);
    pImage->SetDib(pDib);
    pImage->SetFilePath(PathOf("photo.jpg"));
    auto* pPhoto = new CViewPage(u"Photo", u"", kPageCamera | kPageAxes);
    m_pModel->GetPages()->InsertPage(pPhoto, -1);
    pPhoto->SetBackgroundImage(pImage);
    ASSERT_EQ(pImage->GetReferenceCount(), 1);

    for (const int version : {KORVANTA6_0, KORVANTA7_0})
    {
        const Bytes bytes = Write(*m_pModel, version);
        auto* pRead = new CKorvantaModel;
        ASSERT_TRUE(Read(*pRead, bytes)) << version;
        CPageList* pPages = pRead->GetPages();
        ASSERT_EQ(pPages->GetCount(), 2) << version;
        auto* pReadStyled = dynamic_cast<CViewPage*>(pPages->GetAt(0));
        auto* pReadPhoto = dynamic_cast<CViewPage*>(pPages->GetAt(1));
        ASSERT_NE(pReadStyled, nullptr);
        ASSERT_NE(pReadPhoto, nullptr);
        ASSERT_NE(pReadStyled->GetStyle(), nullptr) << version;
        EXPECT_TRUE(pRead->GetStyleManager()->HasStyle(pReadStyled->GetStyle()));
        EXPECT_EQ(pReadStyled->GetStyle()->GetName(), CString(u"Sketchy"));
        EXPECT_EQ(pReadStyled->GetBackgroundImage(), nullptr);
        CBackgroundImage* pReadImage = pReadPhoto->GetBackgroundImage();
        ASSERT_NE(pReadImage, nullptr) << version;
        EXPECT_EQ(pReadImage->GetReferenceCount(), 1);
        EXPECT_TRUE(pReadPhoto->GetCamera().Is2d());
        pRead->Release();
    }
}

// A file read into a model that holds one replaces what it held; nothing of the old model is left
// unowned when the read succeeds or fails (the leak checker watches this test).
TEST_F(ModelFileTest, ReadingIntoALoadedModelReplacesItsContents)
{
    FillModel(*m_pModel);
    const Bytes good = Write(*m_pModel, KORVANTA7_0);
    auto* pModel = new CKorvantaModel;
    ASSERT_TRUE(Read(*pModel, good));
    CComponent* pRoot = pModel->GetRootComponent();
    const int elements = pRoot->GetElementCount();
    const int definitions = pRoot->GetDefinitions()->GetCount();
    const int materials = pRoot->GetMaterialManager()->GetCount();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Read(*pModel, good));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(pRoot->GetElementCount(), elements);
    EXPECT_EQ(pRoot->GetDefinitions()->GetCount(), definitions);
    EXPECT_EQ(pRoot->GetMaterialManager()->GetCount(), materials);
    EXPECT_FALSE(Read(*pModel, Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2))));
    EXPECT_EQ(pRoot->GetElementCount(), 0);
    EXPECT_EQ(pRoot->GetDefinitions()->GetCount(), 0);
    pModel->Release();
}

// A file that ends anywhere inside a placed instance: the instance the failed read frees is no longer
// counted by its definition, so the reset that follows erases the definition (leak checker).
TEST_F(ModelFileTest, FileEndingInsideAnInstanceLeavesNoDefinitionBehind)
{
    FillModel(*m_pModel);
    const Bytes good = Write(*m_pModel, KORVANTA7_0);
    const std::string className = "CComponentInstance";
    const auto found = std::search(good.begin(), good.end(), className.begin(), className.end());
    ASSERT_NE(found, good.end());
    const size_t start = static_cast<size_t>(found - good.begin());
    // The class record, the element's own part, the definition's reference, the 128-byte transform, the name.
    for (size_t end = start; end < std::min(good.size(), start + 240); ++end)
    {
        SCOPED_TRACE(end);
        auto* pModel = new CKorvantaModel;
        EXPECT_FALSE(Read(*pModel, Bytes(good.begin(), good.begin() + static_cast<long>(end))));
        EXPECT_EQ(pModel->GetRootComponent()->GetDefinitions()->GetCount(), 0);
        pModel->Release();
    }
}

// A face listed before its edges: a file that ends after the face leaves the edges its loops brought in
// to nobody until the failed read hands them to the face's component (the leak checker watches this).
TEST_F(ModelFileTest, FileEndingAfterAFaceFreesTheEdgesItsLoopsBroughtIn)
{
    {
        CUndoSuspend suspend(true);
        CVertex* v[4] = {new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(4, 0, 0)),
                         new CVertex(CPoint3d(4, 4, 0)), new CVertex(CPoint3d(0, 4, 0))};
        CEdge* edges[4] = {new CEdge(v[0], v[1], false), new CEdge(v[1], v[2], false),
                           new CEdge(v[2], v[3], false), new CEdge(v[3], v[0], false)};
        std::vector<CEntity*> faces{new CFace(4, edges, tavrel::geometry::CPlane(0, 0, 1, 0))};
        m_pModel->GetRootComponent()->AddEntities(faces);
    }
    const Bytes good = Write(*m_pModel, KORVANTA7_0);
    const std::string className = "CFace";
    const auto found = std::search(good.begin(), good.end(), className.begin(), className.end());
    ASSERT_NE(found, good.end());
    const size_t start = static_cast<size_t>(found - good.begin());
    testing::internal::CaptureStderr();
    for (size_t end = start; end < std::min(good.size(), start + 700); end += 3)
    {
        auto* pModel = new CKorvantaModel;
        EXPECT_FALSE(Read(*pModel, Bytes(good.begin(), good.begin() + static_cast<long>(end)))) << end;
        EXPECT_EQ(pModel->GetRootComponent()->GetElementCount(), 0) << end;
        pModel->Release();
    }
    testing::internal::GetCapturedStderr();
}

// Curves whose records give them fewer or more edges than hold them: a read that fails anywhere from
// the first curve on, while the curves are being read or after they were settled, frees each curve once
// (the leak and address checkers watch this test).
TEST_F(ModelFileTest, FailedReadsFreeCurvesWhateverCountTheirRecordsGive)
{
    std::vector<CArcCurve*> arcs;
    {
        CUndoSuspend suspend(true);
        CComponent* pRoot = m_pModel->GetRootComponent();
        double radius = 2.0;
        for (int count : {1, 40})
        {
            std::vector<CEdge*> edges;
            arcs.push_back(kvtest::BuildArc(radius, 0.0, 1.5, 6, edges));
            radius += 3.0;
            for (CEdge* pEdge : edges)
                pRoot->AddEntity(pEdge);
            arcs.back()->SetParent(pRoot);
            arcs.back()->SetReferenceCount(count);
        }
    }
    const Bytes good = Write(*m_pModel, KORVANTA7_0);
    // The model's own arcs come apart with the count of their six edges.
    for (CArcCurve* pArc : arcs)
        pArc->SetReferenceCount(6);
    const std::string className = "CArcCurve";
    const auto found = std::search(good.begin(), good.end(), className.begin(), className.end());
    ASSERT_NE(found, good.end());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    for (size_t end = static_cast<size_t>(found - good.begin()); end < good.size(); end += 5)
    {
        auto* pModel = new CKorvantaModel;
        EXPECT_FALSE(Read(*pModel, Bytes(good.begin(), good.begin() + static_cast<long>(end)))) << end;
        EXPECT_EQ(pModel->GetRootComponent()->GetElementCount(), 0) << end;
        pModel->Release();
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
}

TEST_F(ModelFileTest, LoadingFilesFromDisk)
{
    FillModel(*m_pModel);
    const CString good = PathOf("good.kvr");
    ASSERT_TRUE(m_pModel->SaveFile(good));
    const Bytes bytes = ReadFileBytes("good.kvr");
    WriteFileBytes("empty.kvr", {});
    WriteFileBytes("text.kvr", {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
    WriteFileBytes("truncated.kvr",
                   Bytes(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() / 2)));

    auto* pModel = new CKorvantaModel;
    EXPECT_TRUE(pModel->LoadFile(good));
    EXPECT_EQ(pModel->GetSerializeStatus(), kSerializeRead);
    EXPECT_EQ(pModel->m_loadedPathname, good);
    EXPECT_EQ(pModel->GetGuid(), m_pModel->GetGuid());
    // A missing file changes nothing.
    EXPECT_FALSE(pModel->LoadFile(PathOf("missing.kvr")));
    EXPECT_EQ(pModel->m_loadedPathname, good);
    EXPECT_GT(pModel->GetRootComponent()->GetElementCount(), 0);
    // An empty file is not read at all.
    EXPECT_TRUE(pModel->LoadFile(PathOf("empty.kvr")));
    EXPECT_GT(pModel->GetRootComponent()->GetElementCount(), 0);
    // A text file is no model.
    EXPECT_TRUE(pModel->LoadFile(PathOf("text.kvr")));
    EXPECT_EQ(pModel->GetSerializeStatus(), kSerializeNotAModel);
    // A truncated file leaves a reset model without a path.
    EXPECT_FALSE(pModel->LoadFile(PathOf("truncated.kvr")));
    EXPECT_EQ(pModel->GetRootComponent()->GetElementCount(), 0);
    EXPECT_TRUE(pModel->m_loadedPathname.IsEmpty());
    EXPECT_TRUE(pModel->GetGuid().IsNull());
    EXPECT_EQ(CVersionMap::GetCurrentMap(), nullptr);
    pModel->Release();
}

// A file whose records end before its bytes do is damaged: bytes zeroed early in the body read as empty
// lists and null objects and the read stops thousands of bytes short of the end; a sound file with a
// byte more has something after its last record. None opens as an empty or a smaller model that a save
// would then write over the file: the load fails without a word on the error stream (no failed
// assertion), and the model is reset without a path. The files as written still load, and so does a
// file whose texture's picture does not decode or claims more pixels than its bytes can fill: the
// picture alone is left out (refused before it is allocated) and named.
TEST_F(ModelFileTest, RecordsThatEndBeforeTheFileDoesMakeADamagedFile)
{
    const Bytes sound = ReadFixture("modelfile_components_4000.kvr");
    Bytes longer = sound;
    longer.push_back(0);
    const Bytes textured = ReadFixture("modelfile_texture_7000.kvr");
    Bytes brokenPicture = textured;
    const char idat[] = "IDAT";
    const auto chunk = std::search(brokenPicture.begin(), brokenPicture.end(), idat, idat + 4);
    ASSERT_LT(chunk + 12, brokenPicture.end());
    std::fill(chunk + 4, chunk + 12, BYTE(0));
    const struct
    {
        const char* name;
        Bytes bytes;
        bool bLoads;
        size_t dropped; // pictures left out
    } cases[] = {
        {"sound.kvr", sound, true, 0},
        {"zeroed.kvr", ReadInvalidFixture("model_zeroed_body.kvr"), false, 0},
        {"longer.kvr", longer, false, 0},
        {"textured.kvr", textured, true, 0},
        {"broken picture.kvr", brokenPicture, true, 1},
        {"unfilled picture.kvr", ReadInvalidFixture("model_texture_unfilled.kvr"), true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFileBytes(c.name, c.bytes);
        auto* pModel = new CKorvantaModel;
        testing::internal::CaptureStderr();
        EXPECT_EQ(pModel->LoadFile(PathOf(c.name)), c.bLoads);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(pModel->GetSerializeStatus(), kSerializeRead);
        if (c.bLoads)
        {
            EXPECT_EQ(pModel->m_loadedPathname, PathOf(c.name));
            CComponent* pRoot = pModel->GetRootComponent();
            EXPECT_GT(pRoot->GetElementCount() + pRoot->GetMaterialManager()->GetCount(), 0);
            const std::vector<CDroppedPicture>& dropped = CPictureReadScope::GetDroppedPictures(pModel);
            ASSERT_EQ(dropped.size(), c.dropped);
            if (c.dropped == 1)
            {
                EXPECT_EQ(dropped[0].m_holder, CDroppedPicture::kTexture);
                EXPECT_EQ(dropped[0].m_reason, CDroppedPicture::kUndecodable);
            }
        }
        else
        {
            EXPECT_TRUE(pModel->m_loadedPathname.IsEmpty());
            ExpectResetLists(*pModel);
            EXPECT_EQ(pModel->GetRootComponent()->GetDefinitions()->GetCount(), 0);
        }
        EXPECT_EQ(CVersionMap::GetCurrentMap(), nullptr);
        pModel->Release();
    }
}

TEST_F(ModelFileTest, TemplatesForgetWhereTheyCameFrom)
{
    FillModel(*m_pModel);
    const CString good = PathOf("template.kvr");
    ASSERT_TRUE(m_pModel->SaveFile(good));
    WriteFileBytes("text.kvr", {'n', 'o', 't', 'e'});

    auto* pModel = new CKorvantaModel;
    EXPECT_TRUE(pModel->LoadTemplate(good));
    EXPECT_TRUE(pModel->GetGuid().IsNull());
    EXPECT_TRUE(pModel->GetName().IsEmpty());
    EXPECT_TRUE(pModel->GetDescription().IsEmpty());
    EXPECT_TRUE(pModel->m_loadedPathname.IsEmpty());
    EXPECT_GT(pModel->GetRootComponent()->GetElementCount(), 0);

    EXPECT_FALSE(pModel->LoadTemplate(PathOf("text.kvr")));
    EXPECT_EQ(pModel->GetRootComponent()->GetElementCount(), 0);
    EXPECT_EQ(pModel->GetPages()->GetCount(), 0);
    EXPECT_NE(pModel->GetShadowInfo(), nullptr);
    pModel->Release();
}

TEST_F(ModelFileTest, SavingKeepsTheGuidAndNeverHalfWritesTheTarget)
{
    const CString path = PathOf("saved.kvr");
    ASSERT_TRUE(m_pModel->SaveFile(path));
    const CGuid first = m_pModel->GetGuid();
    EXPECT_FALSE(first.IsNull());
    ASSERT_TRUE(m_pModel->SaveFile(path));
    EXPECT_EQ(m_pModel->GetGuid(), first);
    CGuid stored;
    EXPECT_EQ(CKorvantaModel::ReadFileGuid(path, stored), 0);
    EXPECT_EQ(stored, first);
    // No temporary file is left beside the target.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1);

    // A folder that cannot be written: the save fails and the old file stays whole.
    const Bytes before = ReadFileBytes("saved.kvr");
    std::filesystem::permissions(m_folder,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool bRoot = ::geteuid() == 0;
    if (!bRoot)
    {
        EXPECT_FALSE(m_pModel->SaveFile(path));
    }
    std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all);
    EXPECT_EQ(ReadFileBytes("saved.kvr"), before);
    // A folder that does not exist.
    EXPECT_FALSE(m_pModel->SaveFile(PathOf("no/such/folder/x.kvr")));
}

// A new model file gets what the user's umask leaves of read and write for all; a saved-over file keeps
// the permissions its owner gave it.
TEST_F(ModelFileTest, ANewFileFollowsTheUmaskAndASavedOverOneKeepsItsMode)
{
    const mode_t saved = ::umask(022);
    const struct
    {
        mode_t mask;
        std::filesystem::perms expected;
    } cases[] = {
        {002, std::filesystem::perms(0664)},
        {027, std::filesystem::perms(0640)},
        {077, std::filesystem::perms(0600)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mask);
        ::umask(c.mask);
        const std::string name = "new" + std::to_string(c.mask) + ".kvr";
        ASSERT_TRUE(m_pModel->SaveFile(PathOf(name.c_str())));
        EXPECT_EQ(std::filesystem::status(m_folder / name).permissions(), c.expected);
    }
    ::umask(022);
    const CString kept = PathOf("kept.kvr");
    ASSERT_TRUE(m_pModel->SaveFile(kept));
    std::filesystem::permissions(m_folder / "kept.kvr", std::filesystem::perms(0604));
    ASSERT_TRUE(m_pModel->SaveFile(kept));
    EXPECT_EQ(std::filesystem::status(m_folder / "kept.kvr").permissions(), std::filesystem::perms(0604));
    ::umask(saved);
}

TEST_F(ModelFileTest, FatalValidityFailsTheSaveAndTheLoadWithoutEndingTheProcess)
{
    const CString path = PathOf("kept.kvr");
    ASSERT_TRUE(m_pModel->SaveFile(path));
    const Bytes before = ReadFileBytes("kept.kvr");
    // Without its shadow information the model is fatally broken.
    CShadowInfo* pShadow = m_pModel->m_pShadowInfo;
    m_pModel->m_pShadowInfo = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(m_pModel->SaveFile(path));
    const std::string said = testing::internal::GetCapturedStderr();
    m_pModel->m_pShadowInfo = pShadow;
    EXPECT_NE(said.find("Validity error found during save"), std::string::npos);
    EXPECT_EQ(ReadFileBytes("kept.kvr"), before);

    // An instance that places no definition is as fatal read back: written unchecked, its load fails.
    bool bWritten = false;
    {
        CUndoSuspend suspend(true);
        auto* pLost = new CComponentInstance;
        m_pModel->GetRootComponent()->AddEntity(pLost);
        CKorvantaModel::s_bSuspendValidityChecks = true;
        bWritten = m_pModel->SaveFile(PathOf("lost.kvr"));
        CKorvantaModel::s_bSuspendValidityChecks = false;
        m_pModel->GetRootComponent()->EraseEntity(pLost);
    }
    ASSERT_TRUE(bWritten);
    auto* pRead = new CKorvantaModel;
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(pRead->LoadFile(PathOf("lost.kvr")));
    testing::internal::GetCapturedStdout();
    const std::string heard = testing::internal::GetCapturedStderr();
    EXPECT_NE(heard.find("Validity error found during load"), std::string::npos);
    // Nothing of the failed read is kept.
    EXPECT_EQ(pRead->GetRootComponent()->GetElementCount(), 0);
    pRead->Release();
}

// A material that only a face's reference brings in, in no list (a broken file): a whole read gives it
// to the model's list, so that the model owns it and the face keeps its look; a read that fails after
// it frees it with the model. The leak checker watches this test.
TEST_F(ModelFileTest, AMaterialOnlyAFaceNamesJoinsTheModelsList)
{
    const auto facesOf = [](CKorvantaModel& model)
    {
        std::vector<CFace*> faces;
        for (CDrawingElement* pElement : model.GetRootComponent()->GetElements())
            if (pElement != nullptr && pElement->GetEntityType() == KVR_Face)
                faces.push_back(static_cast<CFace*>(pElement));
        return faces;
    };
    auto* pSource = new CKorvantaModel;
    std::vector<CMaterial*> strays;
    {
        CUndoSuspend suspend(true);
        kvtest::Topology cube = kvtest::BuildUnitCube();
        std::vector<CEntity*> faces(cube.m_faces.begin(), cube.m_faces.end());
        pSource->GetRootComponent()->AddEntities(faces);
        auto* pStray = new CMaterial;
        pStray->SetName(u"Stray");
        cube.m_faces[0]->SetMaterial(pStray);
        auto* pBackOnly = new CMaterial;
        pBackOnly->SetName(u"Back only");
        cube.m_faces[1]->SetBackMaterial(pBackOnly);
        strays = {pStray, pBackOnly};
    }
    CKorvantaModel::s_bSuspendValidityChecks = true;
    const Bytes bytes = Write(*pSource, KORVANTA7_0);
    CKorvantaModel::s_bSuspendValidityChecks = false;
    // The source model never owned them either.
    pSource->Release();
    for (CMaterial* pMaterial : strays)
        delete pMaterial;

    auto* pModel = new CKorvantaModel;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Read(*pModel, bytes));
    testing::internal::GetCapturedStderr();
    CMaterialManager* pList = pModel->GetRootComponent()->GetMaterialManager();
    std::vector<std::u16string> names;
    for (CFace* pFace : facesOf(*pModel))
    {
        for (CMaterial* pMaterial : {pFace->GetMaterial(), pFace->GetBackMaterial()})
        {
            if (pMaterial == nullptr)
                continue;
            EXPECT_TRUE(pList->HasMaterial(pMaterial));
            names.emplace_back(static_cast<LPCTSTR>(pMaterial->GetName()));
        }
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Back only", u"Stray"}));
    pModel->Release();

    ExpectCutReadsFail(bytes);
}

// A layer that only an element's reference brings in, in no list (a broken file): the model's layer
// list takes it, whole read or not. The leak checker watches this test.
TEST_F(ModelFileTest, ALayerOnlyAFaceNamesJoinsTheModelsList)
{
    auto* pSource = new CKorvantaModel;
    CLayer* pStray = nullptr;
    {
        CUndoSuspend suspend(true);
        kvtest::Topology cube = kvtest::BuildUnitCube();
        std::vector<CEntity*> faces(cube.m_faces.begin(), cube.m_faces.end());
        pSource->GetRootComponent()->AddEntities(faces);
        pStray = new CLayer;
        pStray->SetName(u"Stray layer");
        cube.m_faces[0]->SetLayer(pStray);
    }
    CKorvantaModel::s_bSuspendValidityChecks = true;
    const Bytes bytes = Write(*pSource, KORVANTA7_0);
    CKorvantaModel::s_bSuspendValidityChecks = false;
    pSource->Release();
    delete pStray;

    auto* pModel = new CKorvantaModel;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Read(*pModel, bytes));
    testing::internal::GetCapturedStderr();
    CLayerManager* pLayers = pModel->GetRootComponent()->GetLayerManager();
    int nOnStray = 0;
    for (CDrawingElement* pElement : pModel->GetRootComponent()->GetElements())
    {
        if (pElement == nullptr || pElement->GetEntityType() != KVR_Face || pElement->GetLayer() == nullptr)
            continue;
        EXPECT_TRUE(pLayers->Contains(pElement->GetLayer()));
        if (CString(pElement->GetLayer()->GetName()).Compare(u"Stray layer") == 0)
            ++nOnStray;
    }
    EXPECT_EQ(nOnStray, 1);
    pModel->Release();

    ExpectCutReadsFail(bytes);
}

// The fuzzer's finds of materials and layers in no list: loading each one and taking the model apart
// again leaves nothing behind and touches nothing freed (the address and leak checkers and the heap's
// own count watch this test).
TEST_F(ModelFileTest, StrayMaterialsAndLayersOfBrokenFilesAreOwnedOnce)
{
    const char* const fixtures[] = {
        // a material a face made, then named by a list as its current material
        "modelfile_face_material_named_current_by_a_list.kvr",
        // the root component's own layer, made by its reference and listed nowhere
        "modelfile_component_layer_in_no_list.kvr",
        // the sketch axes use a material no list holds, which no walk of the components meets
        "modelfile_axes_material_in_no_list.kvr",
    };
    for (const char* fixture : fixtures)
    {
        SCOPED_TRACE(fixture);
        WriteFileBytes("stray.kvr", ReadInvalidFixture(fixture));
        EXPECT_LT(HeapGrowthOfFailedReads("stray.kvr"),
                  static_cast<long>(kLeakRounds * std::min(sizeof(CMaterial), sizeof(CLayer))));
    }
}

namespace
{

// The models the hand-built files hold: a new model whose style manager holds no style, and the same with
// one unit square face on the ground, its edges added after it.
CKorvantaModel* NewFixtureModel(bool bFace)
{
    auto* pModel = new CKorvantaModel;
    pModel->SetGuid(FixedGuid());
    CUndoSuspend suspend(true);
    pModel->GetStyleManager()->RemoveAllStyles();
    if (bFace)
    {
        CVertex* corners[4] = {new CVertex(CPoint3d(0, 0, 0)), new CVertex(CPoint3d(1, 0, 0)),
                               new CVertex(CPoint3d(1, 1, 0)), new CVertex(CPoint3d(0, 1, 0))};
        CEdge* ring[4];
        for (int i = 0; i < 4; ++i)
            ring[i] = new CEdge(corners[i], corners[(i + 1) % 4], false);
        std::vector<CEntity*> face{new CFace(4, ring, tavrel::geometry::CPlane(0.0, 0.0, 1.0, 0.0))};
        pModel->GetRootComponent()->AddEntities(face);
    }
    return pModel;
}

// The save time, the GUID and (from 6000 on) the validity flag differ from writer to writer: both sides
// get them zeroed before the bytes are compared.
// Where the validity flag of a file of this version lies: the LONG before the root component. All that
// precedes it is the same in every hand-built file of a version (no thumbnail, the new model's camera and
// settings), so an empty model finds it: the root's element part, material list and the layer list's
// entity part and count (26 bytes) precede the default layer's class record.
size_t ValidityFlagAt(int version)
{
    CKorvantaModel* pEmpty = NewFixtureModel(false);
    CVersionInfo::SetFileVersion(version);
    const Bytes bytes = StoreBytes([pEmpty](CArchive& ar) { pEmpty->Serialize(ar); });
    pEmpty->Release();
    const std::string layer = "\xFF\xFF\x02\x00\x06\x00"
                              "CLayer";
    const auto at = std::search(bytes.begin(), bytes.end(), layer.begin(), layer.end(),
                                [](BYTE b, char c) { return b == static_cast<BYTE>(c); });
    return at - bytes.begin() >= 30 ? static_cast<size_t>(at - bytes.begin() - 30) : bytes.size();
}

Bytes Masked(Bytes bytes, int version)
{
    const char16_t* versionText = version == KORVANTA7_0   ? u"{7.1.6978}"
                                  : version == KORVANTA6_0 ? u"{6.0.1}"
                                  : version == KORVANTA5_0 ? u"{5.0.1}"
                                                           : u"{4.0.1}";
    const size_t guidAt = ArchiveString(u"Korvanta Model").size() + ArchiveString(versionText).size();
    std::fill(bytes.begin() + static_cast<long>(guidAt), bytes.begin() + static_cast<long>(guidAt + 16), 0);
    const size_t timeAt = guidAt + 16 + 4;
    std::fill(bytes.begin() + static_cast<long>(timeAt), bytes.begin() + static_cast<long>(timeAt + 4), 0);
    if (version >= KORVANTA6_0)
    {
        const size_t flagAt = ValidityFlagAt(version);
        if (flagAt + 4 <= bytes.size())
            std::fill(bytes.begin() + static_cast<long>(flagAt),
                      bytes.begin() + static_cast<long>(flagAt + 4), 0);
    }
    return bytes;
}

} // namespace

// Files of 4000 to 7000 laid out by hand from the record layouts, as other writers make them: ours reads
// each and finds what it holds, and writes the same model to the same bytes.
TEST_F(ModelFileTest, HandBuiltFilesReadAndOurWriterGivesTheirBytes)
{
    struct Case
    {
        const char* fixture;
        int version;
        bool bFace;
    };
    const Case cases[] = {
        {"modelfile_empty_4000.kvr", KORVANTA4_0, false}, {"modelfile_empty_5000.kvr", KORVANTA5_0, false},
        {"modelfile_empty_6000.kvr", KORVANTA6_0, false}, {"modelfile_empty_7000.kvr", KORVANTA7_0, false},
        {"modelfile_face_4000.kvr", KORVANTA4_0, true},   {"modelfile_face_5000.kvr", KORVANTA5_0, true},
        {"modelfile_face_6000.kvr", KORVANTA6_0, true},   {"modelfile_face_7000.kvr", KORVANTA7_0, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fixture);
        const Bytes fixture = ReadFixture(c.fixture);
        auto* pRead = new CKorvantaModel;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(Read(*pRead, fixture));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(pRead->GetSerializeStatus(), kSerializeRead);
        CComponent* pRoot = pRead->GetRootComponent();
        EXPECT_EQ(pRoot->GetElementCount(), c.bFace ? 5 : 0);
        EXPECT_EQ(pRoot->GetLayerManager()->GetCount(), 1);
        EXPECT_EQ(pRoot->GetDefinitions()->GetCount(), 0);
        EXPECT_EQ(pRoot->GetRelationships()->GetCount(), 0);
        EXPECT_EQ(pRead->GetPages()->GetCount(), 0);
        if (c.bFace)
        {
            auto* pFace = dynamic_cast<CFace*>(pRoot->GetElementAt(0));
            ASSERT_NE(pFace, nullptr);
            ASSERT_EQ(pFace->CountLoops(), 1);
            std::vector<CPoint3d> corners;
            CEnumVertexFace vertices(pFace);
            CVertex* pVertex = nullptr;
            while (vertices.Next(pVertex))
                corners.push_back(pVertex->GetPosition());
            const std::vector<CPoint3d> expected{CPoint3d(0, 0, 0), CPoint3d(1, 0, 0), CPoint3d(1, 1, 0),
                                                 CPoint3d(0, 1, 0)};
            EXPECT_EQ(corners, expected);
        }
        pRead->Release();

        platform::VirtualClockScope clock(1767225600.0);
        CKorvantaModel* pModel = NewFixtureModel(c.bFace);
        Bytes written = Write(*pModel, c.version);
        pModel->Release();
        EXPECT_EQ(Masked(written, c.version), Masked(fixture, c.version));
    }
}

// A model read back and written again keeps its bytes: two definitions placed in one pass stay in the
// order the file holds them.
TEST_F(ModelFileTest, SavingAnOpenedFileTwiceGivesTheSameBytes)
{
    platform::VirtualClockScope clock(1767225600.0);
    {
        CUndoSuspend suspend(true);
        CComponent* pRoot = m_pModel->GetRootComponent();
        for (const char16_t* name : {u"Door", u"Window"})
        {
            CString text(name);
            CComponentDefinition* pDefinition = CComponentDefinition::Create(&text, 0);
            pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
            pDefinition->AddEntity(new CConstructionPoint(CPoint3d(1.0, 2.0, 3.0)));
            pRoot->AddEntity(pDefinition->CreateInstance());
        }
    }
    for (int version : {KORVANTA4_0, KORVANTA7_0})
    {
        SCOPED_TRACE(version);
        const Bytes first = Write(*m_pModel, version);
        auto* pOnce = new CKorvantaModel;
        ASSERT_TRUE(Read(*pOnce, first));
        const Bytes second = Write(*pOnce, version);
        auto* pTwice = new CKorvantaModel;
        ASSERT_TRUE(Read(*pTwice, second));
        // The first read may normalise; from then on the bytes hold.
        EXPECT_EQ(Write(*pTwice, version), second);
        pTwice->Release();
        pOnce->Release();
    }
}

namespace
{

// The unit box of the hand-built files: corners 0-3 on the ground, 4-7 above them; the bottom ring, the
// top ring and the uprights; six faces each given counter-clockwise from outside, painted red.
constexpr int kBoxEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                  {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
constexpr int kBoxRings[6][4] = {{3, 2, 1, 0},  {4, 5, 6, 7},   {0, 9, 4, 8},
                                 {1, 10, 5, 9}, {2, 11, 6, 10}, {3, 8, 7, 11}};
constexpr double kBoxPlanes[6][4] = {{0, 0, -1, 0}, {0, 0, 1, -1}, {0, -1, 0, 0},
                                     {1, 0, 0, -1}, {0, 1, 0, -1}, {-1, 0, 0, 0}};

std::vector<CEntity*> NewBoxFaces(CMaterial* pPaint)
{
    CVertex* corners[8];
    for (int i = 0; i < 8; ++i)
        corners[i] = new CVertex(CPoint3d(i == 1 || i == 2 || i == 5 || i == 6 ? 1 : 0,
                                          i == 2 || i == 3 || i == 6 || i == 7 ? 1 : 0, i >= 4 ? 1 : 0));
    CEdge* edges[12];
    for (int i = 0; i < 12; ++i)
        edges[i] = new CEdge(corners[kBoxEdges[i][0]], corners[kBoxEdges[i][1]], false);
    std::vector<CEntity*> faces;
    for (int f = 0; f < 6; ++f)
    {
        CEdge* ring[4];
        for (int i = 0; i < 4; ++i)
            ring[i] = edges[kBoxRings[f][i]];
        const double* p = kBoxPlanes[f];
        auto* pFace = new CFace(4, ring, tavrel::geometry::CPlane(p[0], p[1], p[2], p[3]));
        if (pPaint != nullptr)
            pFace->SetMaterial(pPaint);
        faces.push_back(pFace);
    }
    return faces;
}

CMaterial* NewListedMaterial(CKorvantaModel& model, const char16_t* name, tavrel::utils::CColor colour)
{
    auto* pMaterial = new CMaterial;
    pMaterial->SetName(name);
    pMaterial->SetColor(colour);
    model.GetRootComponent()->GetMaterialManager()->AddMaterial(pMaterial);
    return pMaterial;
}

// Reads a hand-built file as ours must: no message, a read status, then the caller's checks.
CKorvantaModel* ReadHandBuilt(const Bytes& fixture, bool (*read)(CKorvantaModel&, Bytes))
{
    auto* pRead = new CKorvantaModel;
    testing::internal::CaptureStderr();
    const bool bRead = read(*pRead, fixture);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(bRead);
    EXPECT_EQ(pRead->GetSerializeStatus(), kSerializeRead);
    if (!bRead)
    {
        pRead->Release();
        return nullptr;
    }
    return pRead;
}

bool ReadModelBytes(CKorvantaModel& model, Bytes bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    return model.Load(file);
}

} // namespace

// A box of six red faces as another writer lays it out, at each version from 4000: ours finds its
// counts, its material and the faces painted with it, and writes the same box to the same bytes.
TEST_F(ModelFileTest, HandBuiltBoxWithARedMaterialReadsAndWritesTheSameBytes)
{
    for (int version : {KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
    {
        SCOPED_TRACE(version);
        const std::string name = "modelfile_box_" + std::to_string(version) + ".kvr";
        const Bytes fixture = ReadFixture(name.c_str());
        CKorvantaModel* pRead = ReadHandBuilt(fixture, ReadModelBytes);
        ASSERT_NE(pRead, nullptr);
        CComponent* pRoot = pRead->GetRootComponent();
        int faces = 0, edges = 0;
        std::set<CVertex*> vertices;
        CMaterialManager* pMaterials = pRoot->GetMaterialManager();
        ASSERT_EQ(pMaterials->GetCount(), 1);
        CMaterial* pRed = pMaterials->GetMaterials()[0];
        EXPECT_EQ(pRed->GetName(), CString(u"Red"));
        EXPECT_EQ(pRed->GetColor(), tavrel::utils::CColor(255, 0, 0, 255));
        EXPECT_EQ(pRed->GetType(), 0);
        for (int i = 0; i < pRoot->GetElementCount(); ++i)
        {
            CDrawingElement* pElement = pRoot->GetElementAt(i);
            if (auto* pFace = dynamic_cast<CFace*>(pElement))
            {
                ++faces;
                EXPECT_EQ(pFace->GetMaterial(), pRed);
                EXPECT_EQ(pFace->GetBackMaterial(), nullptr);
            }
            else if (auto* pEdge = dynamic_cast<CEdge*>(pElement))
            {
                ++edges;
                vertices.insert(pEdge->GetStart());
                vertices.insert(pEdge->GetEnd());
            }
        }
        EXPECT_EQ(faces, 6);
        EXPECT_EQ(edges, 12);
        EXPECT_EQ(vertices.size(), 8u);
        pRead->Release();

        platform::VirtualClockScope clock(1767225600.0);
        CKorvantaModel* pModel = NewFixtureModel(false);
        {
            CUndoSuspend suspend(true);
            CMaterial* pPaint = NewListedMaterial(*pModel, u"Red", tavrel::utils::CColor(255, 0, 0, 255));
            std::vector<CEntity*> box = NewBoxFaces(pPaint);
            pModel->GetRootComponent()->AddEntities(box);
        }
        const Bytes written = Write(*pModel, version);
        pModel->Release();
        EXPECT_EQ(Masked(written, version), Masked(fixture, version));
    }
}

namespace
{

CGuid GuidOfBytes(int first)
{
    CGuid guid{};
    BYTE bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<BYTE>(first + i);
    std::memcpy(&guid, bytes, sizeof bytes);
    return guid;
}

// A definition as the hand-built files hold it: named, of the given type, holding a box of its own.
CComponentDefinition* NewBoxDefinition(CComponent* pRoot, const char16_t* name, int type, int guidFirst)
{
    CString text(name);
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&text, type);
    pDefinition->SetGuid(GuidOfBytes(guidFirst));
    pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
    std::vector<CEntity*> box = NewBoxFaces(nullptr);
    pDefinition->AddEntities(box);
    return pDefinition;
}

CComponentInstance* Place(CComponent* pRoot, CComponentDefinition* pDefinition,
                          const tavrel::geometry::CTransformation& transform)
{
    CComponentInstance* pInstance = pDefinition->CreateInstance();
    pInstance->SetTransform(transform);
    pRoot->AddEntity(pInstance);
    return pInstance;
}

using tavrel::geometry::CTransformation;

// Built from their stored components, as the file holds them (no negative zeros from axis arithmetic).
CTransformation FromComponents(std::initializer_list<double> matrix,
                               std::initializer_list<double> translation)
{
    CTransformation transform;
    transform.SetComponents(std::data(matrix), std::data(translation), 1.0);
    return transform;
}

const CTransformation kAlongX = FromComponents({1, 0, 0, 0, 1, 0, 0, 0, 1}, {5, 0, 0});
const CTransformation kTurnedAlongY = FromComponents({0, -1, 0, 1, 0, 0, 0, 0, 1}, {0, 5, 0});
const CTransformation kRaised = FromComponents({1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 3});

} // namespace

// A definition placed twice and a group, as another writer lays them out: each definition's own lists and
// relationship map are read inside the definition list, the instances find their definitions and
// transformations, and ours writes the same model to the same bytes.
TEST_F(ModelFileTest, HandBuiltComponentsAndGroupReadAndWriteTheSameBytes)
{
    for (int version : {KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
    {
        SCOPED_TRACE(version);
        const std::string name = "modelfile_components_" + std::to_string(version) + ".kvr";
        const Bytes fixture = ReadFixture(name.c_str());
        CKorvantaModel* pRead = ReadHandBuilt(fixture, ReadModelBytes);
        ASSERT_NE(pRead, nullptr);
        CComponent* pRoot = pRead->GetRootComponent();
        CDefinitionList* pDefinitions = pRoot->GetDefinitions();
        ASSERT_EQ(pDefinitions->GetCount(), 2);
        auto* pChair = dynamic_cast<CComponentDefinition*>(pDefinitions->GetAt(0));
        auto* pGroup = dynamic_cast<CComponentDefinition*>(pDefinitions->GetAt(1));
        ASSERT_NE(pChair, nullptr);
        ASSERT_NE(pGroup, nullptr);
        EXPECT_EQ(pChair->GetName(), CString(u"Chair"));
        EXPECT_EQ(pChair->GetType(), 0);
        EXPECT_EQ(pGroup->GetName(), CString(u"Group#1"));
        EXPECT_EQ(pGroup->GetType(), CComponentDefinition::kGroupComponent);
        EXPECT_EQ(pChair->GetGuid(), GuidOfBytes(0x10));
        for (CComponentDefinition* pDefinition : {pChair, pGroup})
        {
            EXPECT_EQ(pDefinition->GetElementCount(), 18);
            EXPECT_EQ(pDefinition->GetRelationships()->GetCount(), 0);
            EXPECT_EQ(pDefinition->GetParent(), pDefinitions);
        }
        ASSERT_EQ(pRoot->GetElementCount(), 3);
        auto* pFirst = dynamic_cast<CComponentInstance*>(pRoot->GetElementAt(0));
        auto* pSecond = dynamic_cast<CComponentInstance*>(pRoot->GetElementAt(1));
        auto* pGrouped = dynamic_cast<CGroup*>(pRoot->GetElementAt(2));
        ASSERT_NE(pFirst, nullptr);
        ASSERT_NE(pSecond, nullptr);
        ASSERT_NE(pGrouped, nullptr);
        EXPECT_EQ(dynamic_cast<CGroup*>(pFirst), nullptr);
        EXPECT_EQ(pFirst->GetDefinition(), pChair);
        EXPECT_EQ(pSecond->GetDefinition(), pChair);
        EXPECT_EQ(pGrouped->GetDefinition(), pGroup);
        EXPECT_EQ(pChair->GetInstanceCount(), 2);
        EXPECT_EQ(pGroup->GetInstanceCount(), 1);
        // Where each placement puts the box's corner (1, 0, 0).
        const std::pair<CComponentInstance*, CPoint3d> corners[] = {
            {pFirst, CPoint3d(6, 0, 0)}, {pSecond, CPoint3d(0, 6, 0)}, {pGrouped, CPoint3d(1, 0, 3)}};
        for (const auto& [pInstance, expected] : corners)
        {
            CPoint3d corner(1, 0, 0);
            pInstance->GetTransform().Transform(corner);
            EXPECT_EQ(corner, expected);
        }
        pRead->Release();

        platform::VirtualClockScope clock(1767225600.0);
        CKorvantaModel* pModel = NewFixtureModel(false);
        {
            CUndoSuspend suspend(true);
            CComponent* pOwn = pModel->GetRootComponent();
            CComponentDefinition* pOwnChair = NewBoxDefinition(pOwn, u"Chair", 0, 0x10);
            CComponentDefinition* pOwnGroup =
                NewBoxDefinition(pOwn, u"Group#1", CComponentDefinition::kGroupComponent, 0x20);
            Place(pOwn, pOwnChair, kAlongX);
            Place(pOwn, pOwnChair, kTurnedAlongY);
            Place(pOwn, pOwnGroup, kRaised);
        }
        const Bytes written = Write(*pModel, version);
        pModel->Release();
        EXPECT_EQ(Masked(written, version), Masked(fixture, version));
    }
}

// A material with a small picture as another writer lays it out: the picture inline before 6000 and as a
// bitmap object from 6000 on. Ours reads the material, its texture and picture, and writes them back to
// the same bytes.
TEST_F(ModelFileTest, HandBuiltTexturedMaterialReadsAndWritesTheSameBytes)
{
    const Bytes picture = ReadFixture("modelfile_texture_picture.png");
    const tavrel::utils::CColor average(200, 100, 50, 255);
    for (int version : {KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
    {
        SCOPED_TRACE(version);
        const std::string name = "modelfile_texture_" + std::to_string(version) + ".kvr";
        const Bytes fixture = ReadFixture(name.c_str());
        CKorvantaModel* pRead = ReadHandBuilt(fixture, ReadModelBytes);
        ASSERT_NE(pRead, nullptr);
        const std::vector<CMaterial*>& materials =
            pRead->GetRootComponent()->GetMaterialManager()->GetMaterials();
        ASSERT_EQ(materials.size(), 1u);
        CMaterial* pBricks = materials[0];
        EXPECT_EQ(pBricks->GetName(), CString(u"Bricks"));
        EXPECT_EQ(pBricks->GetType(), kMaterialTexture);
        EXPECT_EQ(pBricks->GetColor(), average);
        CTexture* pTexture = pBricks->GetTexture();
        ASSERT_NE(pTexture, nullptr);
        EXPECT_EQ(pTexture->GetFileName(), CString(u"bricks.png"));
        EXPECT_EQ(pTexture->GetXScale(), 2.0);
        EXPECT_EQ(pTexture->GetYScale(), 1.0);
        EXPECT_EQ(pTexture->GetAverageColor(), average);
        CDib* pDib = pTexture->GetDib();
        ASSERT_NE(pDib, nullptr);
        ASSERT_TRUE(pDib->HasImage());
        EXPECT_EQ(pDib->GetWidth(), 2);
        EXPECT_EQ(pDib->GetHeight(), 2);
        EXPECT_EQ(pDib->GetAverageColor(), average);
        pRead->Release();

        platform::VirtualClockScope clock(1767225600.0);
        CKorvantaModel* pModel = NewFixtureModel(false);
        {
            CUndoSuspend suspend(true);
            auto* pOwnDib = new CDib;
            ASSERT_TRUE(pOwnDib->LoadFromMemory(static_cast<unsigned int>(picture.size()), picture.data()));
            auto* pMaterial = new CMaterial;
            pMaterial->SetName(u"Bricks");
            pMaterial->SetColor(average);
            pMaterial->SetTexture(new CTexture(u"bricks.png", pOwnDib, 2.0, 1.0));
            pMaterial->SetType(kMaterialTexture);
            pModel->GetRootComponent()->GetMaterialManager()->AddMaterial(pMaterial);
        }
        const Bytes written = Write(*pModel, version);
        pModel->Release();
        EXPECT_EQ(Masked(written, version), Masked(fixture, version));
    }
}

namespace
{

struct HandBuiltScene
{
    const char16_t* name;
    const char16_t* description;
    CPoint3d eye, target;
    tavrel::geometry::CUnitVector3d up;
};

const HandBuiltScene kHandBuiltScenes[] = {
    {u"Front", u"Looking north", CPoint3d(0, -10, 2), CPoint3d(0, 0, 2),
     tavrel::geometry::CUnitVector3d(0, 0, 1)},
    {u"Plan", u"", CPoint3d(0, 0, 20), CPoint3d(0, 0, 0), tavrel::geometry::CUnitVector3d(0, 1, 0)}};

} // namespace

// Two scenes keeping their cameras, the second selected, as another writer lays them out: ours reads
// their names, descriptions and cameras and the selection, and writes the same scenes to the same bytes.
TEST_F(ModelFileTest, HandBuiltScenesWithTheirCamerasReadAndWriteTheSameBytes)
{
    for (int version : {KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
    {
        SCOPED_TRACE(version);
        const std::string name = "modelfile_scenes_" + std::to_string(version) + ".kvr";
        const Bytes fixture = ReadFixture(name.c_str());
        CKorvantaModel* pRead = ReadHandBuilt(fixture, ReadModelBytes);
        ASSERT_NE(pRead, nullptr);
        CPageList* pPages = pRead->GetPages();
        ASSERT_EQ(pPages->GetCount(), 2);
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(i);
            const HandBuiltScene& expected = kHandBuiltScenes[i];
            auto* pPage = dynamic_cast<CViewPage*>(pPages->GetPage(i));
            ASSERT_NE(pPage, nullptr);
            EXPECT_EQ(pPage->GetName(), CString(expected.name));
            EXPECT_EQ(pPage->GetDescription(), CString(expected.description));
            EXPECT_TRUE(pPage->IsIncludedInAnimation());
            EXPECT_EQ(pPage->GetFlags(), static_cast<UINT>(kPageCamera));
            EXPECT_EQ(pPage->GetCamera().GetEye(), expected.eye);
            EXPECT_EQ(pPage->GetCamera().GetTarget(), expected.target);
            EXPECT_EQ(pPage->GetCamera().GetUp(), expected.up);
        }
        EXPECT_EQ(pPages->GetSelectedPage(), pPages->GetPage(1));
        pRead->Release();

        platform::VirtualClockScope clock(1767225600.0);
        CKorvantaModel* pModel = NewFixtureModel(false);
        {
            CUndoSuspend suspend(true);
            for (const HandBuiltScene& scene : kHandBuiltScenes)
            {
                auto* pPage = new CViewPage(scene.name, scene.description, kPageCamera);
                CCamera camera = pModel->GetCamera();
                camera.SetEyeTargetUp(scene.eye, scene.target, scene.up);
                pPage->UpdateFromModel(pModel, &camera, nullptr, kPageCamera, false);
                pModel->GetPages()->InsertPage(pPage, -1);
            }
            pModel->GetPages()->SetSelectedPage(pModel->GetPages()->GetPage(1));
        }
        const Bytes written = Write(*pModel, version);
        pModel->Release();
        EXPECT_EQ(Masked(written, version), Masked(fixture, version));
    }
}

// The model's place, north, geo-reference and properties through a file at every version: the place
// and north always, the geo-reference (an attribute of the root) from 4000 on, name and tags at 7000
// only; keys the file's geo-reference lacks are filled as it loads.
TEST_F(ModelFileTest, LocationAndModelAttributesTravelThroughAFile)
{
    {
        CUndoSuspend suspend(true);
        CShadowInfo* pShadow = m_pModel->GetShadowInfo();
        pShadow->SetLocation(CString(u"Japan"), CString(u"Tokyo"), 139.692, 35.69, 9.0);
        pShadow->SetNorthAngle(30.0);
        auto* pGeoReference = new CAttributeNamed(u"GeoReference");
        pGeoReference->SetValue(CString(u"Latitude"), tavrel::utils::CTypedValue(35.69));
        pGeoReference->SetValue(CString(u"ZValueCentered"), tavrel::utils::CTypedValue(false));
        m_pModel->GetRootComponent()->AddAttribute(pGeoReference);
        m_pModel->SetName(CString(u"Shed"));
        m_pModel->SetTags(CString(u"wood,red"));
    }
    for (int version : kAllVersions)
    {
        SCOPED_TRACE(version);
        const CString path = PathOf("located.kvr");
        CVersionInfo::SetFileVersion(version);
        ASSERT_TRUE(m_pModel->SaveFile(path));
        auto* pModel = new CKorvantaModel;
        ASSERT_TRUE(pModel->LoadFile(path));
        const CShadowInfo* pShadow = pModel->GetShadowInfo();
        ASSERT_NE(pShadow, nullptr);
        EXPECT_EQ(pShadow->GetCountry(), CString(u"Japan"));
        EXPECT_EQ(pShadow->GetCity(), CString(u"Tokyo"));
        EXPECT_NEAR(pShadow->GetLongitude(), 139.692, 1e-9);
        EXPECT_NEAR(pShadow->GetLatitude(), 35.69, 1e-9);
        EXPECT_NEAR(pShadow->GetTZOffset(), 9.0, 1e-9);
        EXPECT_NEAR(pShadow->GetNorthAngle(), 30.0, 1e-6);

        CAttributeNamed* pGeoReference = pModel->GetGeoReferenceDictionary();
        if (version == KORVANTA3_0)
            EXPECT_EQ(pGeoReference, nullptr);
        else
        {
            ASSERT_NE(pGeoReference, nullptr);
            double latitude = 0.0;
            double longitude = 0.0;
            bool bUses = false;
            bool bCentered = true;
            CString source;
            EXPECT_TRUE(pGeoReference->GetValue(CString(u"Latitude")).GetDouble(latitude));
            EXPECT_EQ(latitude, 35.69);
            EXPECT_TRUE(pGeoReference->GetValue(CString(u"ZValueCentered")).GetBool(bCentered));
            EXPECT_FALSE(bCentered);
            EXPECT_TRUE(pGeoReference->GetValue(CString(u"Longitude")).GetDouble(longitude));
            EXPECT_NEAR(longitude, 139.692, 1e-9);
            EXPECT_TRUE(pGeoReference->GetValue(CString(u"UsesGeoReferencing")).GetBool(bUses));
            EXPECT_TRUE(bUses);
            EXPECT_TRUE(pGeoReference->GetValue(CString(u"LocationSource")).GetString(source));
            EXPECT_EQ(source, CString(u"Orvinia"));
        }
        EXPECT_EQ(pModel->GetName(), version == KORVANTA7_0 ? CString(u"Shed") : CString());
        EXPECT_EQ(pModel->GetTags(), version == KORVANTA7_0 ? CString(u"wood,red") : CString());
        pModel->Release();
    }
    // The writer leaves the model it wrote as it was.
    EXPECT_EQ(m_pModel->GetGeoReferenceDictionary()->GetValue(CString(u"Longitude")).GetType(),
              tavrel::utils::kVtEmpty);
}

// Damaged files are inputs the readers expect: whatever is wrong with one is said through the read's own
// answer, never as a failed assertion on the error stream. Every model file the tests keep, sound and
// damaged, whole and cut short at points through its body, goes through the load and the summary
// readers the file dialog and the program use.
class DamagedModelFileTest : public ModelFileTest
{
protected:
    // What the readers print about the file: the load's and each summary reader's error stream.
    std::string ReadEveryWay(const CString& path)
    {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        auto* pModel = new CKorvantaModel;
        pModel->LoadFile(path);
        pModel->Release();
        kvtest::RunSummaryReaders(path);
        testing::internal::GetCapturedStdout();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(DamagedModelFileTest, NoReaderAssertsOnAKeptFileWholeOrCut)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const char* folder : {"model", "invalid"})
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(KV_TEST_DATA) / folder))
            if (entry.path().extension() == ".kvr")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 30u);
    // Cuts spread evenly through each file, so that reads end inside records of many kinds.
    constexpr size_t kCuts = 12;
    for (const fs::path& file : files)
    {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        const Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::vector<Bytes> inputs = {bytes};
        for (size_t k = 1; k <= kCuts && bytes.size() > kCuts; ++k)
            inputs.emplace_back(bytes.begin(),
                                bytes.begin() + static_cast<long>(bytes.size() * k / (kCuts + 1)));
        for (size_t i = 0; i < inputs.size(); ++i)
        {
            WriteFileBytes("input.kvr", inputs[i]);
            const std::string printed = ReadEveryWay(PathOf("input.kvr"));
            EXPECT_EQ(printed.find("failed assertion"), std::string::npos)
                << inputs[i].size() << " of " << bytes.size() << " bytes:\n"
                << printed;
        }
    }
}

// A model with two entries in each of its lists (materials, layers, definitions, scenes, styles, fonts,
// screen images), each second entry named so that it can be found in the file: a read cut anywhere
// around and inside each second entry fails and holds nothing once its model is gone (nor does the
// leak checker find anything at the end).
TEST_F(ModelFileTest, AReadCutInsideAnyListsSecondEntryLetsGoOfWhatItRead)
{
    if (!kvtest::AllocationMeter::Available())
        GTEST_SKIP() << "the heap is metered through the address sanitizer";
    FillModel(*m_pModel);
    {
        CUndoSuspend suspend(true);
        CComponent* pRoot = m_pModel->GetRootComponent();
        pRoot->GetLayerManager()->AddLayer(u"SecondLayer");
        CString name(u"SecondDefinition");
        CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
        pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
        pDefinition->AddEntity(new CConstructionPoint(CPoint3d(4.0, 5.0, 6.0)));
        pRoot->AddEntity(pDefinition->CreateInstance());
        m_pModel->GetPages()->InsertPage(new CViewPage(u"SecondScene", u"the back", kPageCamera), -1);
        CKvrStyleManager* pStyles = m_pModel->GetStyleManager();
        pStyles->RemoveAllStyles();
        pStyles->AddStyle(NamedStyleForFile(u"FirstStyle", 4));
        pStyles->AddStyle(NamedStyleForFile(u"SecondStyle", 5));
        for (const char16_t* face : {u"FirstFace", u"SecondFace"})
            m_pModel->GetFontManager()->GetFont(face, false, false, 12, 0, false, 0.0);
        for (const char16_t* screen : {u"FirstScreen", u"SecondScreen"})
        {
            auto* pWatermark = new CWatermark(screen);
            std::vector<unsigned char> pixels(32 * 32 * 3, 0x60);
            auto* pDib = new CDib;
            pDib->Create(32, 32, 24, pixels.data(), 1.0);
            pWatermark->SetDib(pDib);
            m_pModel->GetWatermarkManager()->AddWatermark(pWatermark);
        }
    }
    const Bytes file = Write(*m_pModel, KORVANTA7_0);
    auto cutRead = [&](size_t size)
    {
        auto* pPartial = new CKorvantaModel;
        testing::internal::CaptureStderr();
        const bool bRead = Read(*pPartial, Bytes(file.begin(), file.begin() + static_cast<long>(size)));
        testing::internal::GetCapturedStderr();
        pPartial->Release();
        ClearMessageLog();
        return bRead;
    };
    int cuts = 0;
    for (const char16_t* second :
         {u"Wood", u"SecondLayer", u"SecondDefinition", u"SecondScene", u"SecondStyle", u"SecondScreen"})
    {
        // The name as the archive writes it, two bytes a character.
        Bytes name;
        for (const char16_t* c = second; *c != 0; ++c)
            name.insert(name.end(), {static_cast<BYTE>(*c), static_cast<BYTE>(*c >> 8)});
        const auto found = std::search(file.begin(), file.end(), name.begin(), name.end());
        ASSERT_NE(found, file.end()) << std::string(CString(second).ToUTF8());
        const size_t at = static_cast<size_t>(found - file.begin());
        for (size_t size = at - std::min<size_t>(at, 48); size < std::min(file.size(), at + 160); size += 2)
        {
            // Once before metering: the first read to reach a kind of record may make what every later
            // read shares.
            if (cutRead(size))
                continue;
            kvtest::AllocationMeter meter;
            cutRead(size);
            ++cuts;
            ASSERT_EQ(meter.GetHeld(), 0u) << std::string(CString(second).ToUTF8()) << ", cut at " << size;
        }
    }
    EXPECT_GT(cuts, 400);
}
