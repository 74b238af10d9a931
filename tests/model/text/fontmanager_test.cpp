#include "model/text/fontmanager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cfile.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/root/korvantamodel.h"
#include "model/text/dimensionlinear.h"
#include "model/text/dimensionradial.h"
#include "model/text/dimensionstyle.h"
#include "model/text/font.h"
#include "model/text/text.h"
#include "model/text/textstyle.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "tests/support/archivetesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/records_helpers.h"

using namespace kvtest;

namespace
{

class FontManagerTest : public ::ModelTest
{
protected:
    void SetUp() override
    {
        ::ModelTest::SetUp();
        m_pManager = m_pModel->GetFontManager();
        m_pUndo = m_pModel->GetUndoManager();
    }

    CKvFont* Font(const char16_t* face, int points, int kind = kTextCacheImage, double worldSize = 1.0)
    {
        CUndoSuspend suspend(true);
        return m_pManager->GetFont(face, false, false, points, kind, false, worldSize);
    }

    CFontManager* m_pManager = nullptr;
    CUndoManager* m_pUndo = nullptr;
};

} // namespace

TEST_F(FontManagerTest, SharesFontsByAttributes)
{
    // The model's styles hold the default font already.
    ASSERT_EQ(m_pManager->GetCount(), 1);
    CKvFont* pArial = Font(u"Arial", 12);
    EXPECT_EQ(Font(u"ARIAL", 12, kTextCacheImage, 1.0005), pArial);
    EXPECT_NE(Font(u"Arial", 12, kTextCacheOutline), pArial);
    EXPECT_NE(Font(u"Arial", 12, kTextCacheImage, 1.002), pArial);
    EXPECT_NE(Font(u"Arial", 13), pArial);
    EXPECT_EQ(m_pManager->GetCount(), 5);
    EXPECT_EQ(pArial->GetRefCount(), 0);
    EXPECT_EQ(pArial->GetParent(), m_pManager);
    m_pManager->Add(pArial);
    EXPECT_EQ(m_pManager->GetCount(), 5);
    EXPECT_EQ(
        CapturedOutput([&] { EXPECT_EQ(m_pManager->GetAt(-1), nullptr); }).find("failed assertion `0'") !=
            std::string::npos,
        true);
    std::unique_ptr<IEntityIterator> pIterator(m_pManager->CreateIterator());
    int visited = 0;
    for (CEntity* pEntity = nullptr; pIterator->Next(pEntity);)
        ++visited;
    EXPECT_EQ(visited, 5);
    CUndoSuspend suspend(true);
    CFontManager empty;
    std::unique_ptr<IEntityIterator> pEmpty(empty.CreateIterator());
    CEntity* pNone = nullptr;
    EXPECT_FALSE(pEmpty->Next(pNone));
}

TEST_F(FontManagerTest, ReleasingTheLastReferenceErasesAndUndoRestores)
{
    CKvFont* pFont = Font(u"Arial", 12);
    {
        CUndoSuspend suspend(true);
        pFont->AddRef();
    }
    m_pUndo->StartOperation(1);
    pFont->Release();
    m_pUndo->CommitOperation(0);
    EXPECT_FALSE(m_pManager->Contains(pFont));
    m_pUndo->Undo();
    ASSERT_TRUE(m_pManager->Contains(pFont));
    EXPECT_EQ(pFont->GetRefCount(), 1);
    EXPECT_EQ(pFont->GetParent(), m_pManager);
    m_pUndo->Redo();
    EXPECT_FALSE(m_pManager->Contains(pFont));
}

// Undo snapshots of a style point at its old font without a reference: a font released while undo is
// off must outlive them.
TEST_F(FontManagerTest, FontReleasedWithUndoOffOutlivesSnapshots)
{
    CTextStyle* pStyle = m_pModel->GetTextStyle();
    m_pUndo->StartOperation(1);
    pStyle->SetArrowType(1); // the snapshot holds the default font
    m_pUndo->CommitOperation(0);
    CKvFont* pOther = Font(u"Arial", 20);
    {
        CUndoSuspend suspend(true);
        pStyle->SetLeaderFont(pOther, false);
        pStyle->SetScreenFont(pOther, false);
        m_pModel->GetDimensionStyle()->SetFont(pOther, false);
    }
    EXPECT_EQ(m_pManager->GetCount(), 1);
    // Undo swaps the snapshot back in: the style points at the old font again, which is still alive.
    m_pUndo->Undo();
    CKvFont* pRestored = pStyle->GetLeaderFont();
    ASSERT_NE(pRestored, nullptr);
    EXPECT_EQ(pRestored->GetFaceName().ToUTF8(), "Lucida Grande");
    // Its references went with undo off, so the undo could not bring them back: closing the model lets
    // go of a font that counts none, which is reported, and frees nothing twice.
    testing::internal::CaptureStderr();
    CKorvantaModel::SetActiveModel(nullptr);
    delete m_pModel;
    m_pModel = nullptr;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `m_refCount'"),
              std::string::npos);
}

TEST_F(FontManagerTest, StoresOnlyUsedFontsBeforeVersion6)
{
    CKvFont* pUnused = Font(u"Unused", 9);
    CKvFont* pScreen = Font(u"Screen", 9);
    CKvFont* pDimension = Font(u"Dimension", 9);
    {
        CUndoSuspend suspend(true);
        m_pModel->GetTextStyle()->SetScreenFont(pScreen, false);
        m_pModel->GetDimensionStyle()->SetFont(pDimension, false);
    }
    const auto stored = [&](int version)
    {
        CVersionInfo::SetFileVersion(version);
        CFontUseCounts counts;
        Bytes bytes = Store([&](CArchive& ar) { m_pManager->Serialize(ar); });
        CVersionInfo::SetFileVersion(KORVANTA7_0);
        // Past the entity part (a null reference in both versions): the count.
        LONG count = 0;
        std::memcpy(&count, bytes.data() + 2, 4);
        return count;
    };
    // Version 5: the leader font (the default) and the dimension style's font.
    EXPECT_EQ(stored(KORVANTA5_0), 2);
    EXPECT_EQ(stored(KORVANTA6_0), 4);
    (void)pUnused;
}

TEST_F(FontManagerTest, RoundTripAndLoadErasesDroppedFonts)
{
    Font(u"Arial", 12);
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    Bytes bytes = Store([&](CArchive& ar) { m_pManager->Serialize(ar); });
    FileVersionScope scope(KORVANTA7_0);
    CUndoSuspend suspend(true);
    // The table read into holds a font nobody uses and one a holder keeps.
    CFontManager read;
    CKvFont* pDropped = Font(u"Dropped", 8);
    CKvFont* pHeld = Font(u"Held", 8);
    m_pManager->Remove(pDropped);
    m_pManager->Remove(pHeld);
    read.Add(pDropped);
    read.Add(pHeld);
    pHeld->AddRef();
    Load(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    // The two stored fonts, then the held one; the unused one is gone (the leak check sees it).
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_EQ(static_cast<CKvFont*>(read.GetAt(1))->GetFaceName().ToUTF8(), "Arial");
    EXPECT_EQ(read.GetAt(1)->GetParent(), &read);
    EXPECT_EQ(read.GetAt(2), pHeld);
    read.EraseAll();
}

TEST_F(FontManagerTest, ValidityCountsUsersAndRepairs)
{
    CKvFont* pDefault = m_pModel->GetTextStyle()->GetLeaderFont();
    ASSERT_EQ(pDefault->GetRefCount(), 3); // leader, screen and dimension style
    CKvFont* pUnused = Font(u"Unused", 9);
    {
        CUndoSuspend suspend(true);
        pDefault->SetRefCount(5);
    }
    struct Case
    {
        int mode;
        int status;
        bool bUnusedStays;
        int refCount;
    } cases[] = {{0, 1, true, 5}, {1, 0, false, 3}};
    for (const Case& c : cases)
    {
        m_pUndo->StartOperation(1);
        ClearMessageLog();
        EXPECT_EQ(m_pManager->CheckValidity(c.mode, nullptr), c.status);
        const CString log = GetMessageLog();
        EXPECT_NE(log.Find(MessageText(21923u, 1)), -1);
        EXPECT_NE(log.Find(MessageText(21924u, 1)), -1);
        m_pUndo->CommitOperation(0, true);
        EXPECT_EQ(m_pManager->Contains(pUnused), c.bUnusedStays);
        EXPECT_EQ(pDefault->GetRefCount(), c.refCount);
    }
    // Undo puts the unused font back.
    m_pUndo->Undo();
    EXPECT_TRUE(m_pManager->Contains(pUnused));
    // A font in use but missing from the table comes back with its count.
    {
        CUndoSuspend suspend(true);
        m_pManager->Remove(pDefault);
    }
    m_pUndo->StartOperation(1);
    ClearMessageLog();
    EXPECT_EQ(m_pManager->CheckValidity(1, nullptr), 0);
    const CString log = GetMessageLog();
    EXPECT_NE(log.Find(MessageText(21925u, 1)), -1) << log.ToUTF8();
    m_pUndo->CommitOperation(0, true);
    EXPECT_TRUE(m_pManager->Contains(pDefault));
    EXPECT_EQ(pDefault->GetRefCount(), 3);
    ClearMessageLog();
}

TEST_F(FontManagerTest, CountsByVersion)
{
    CKvFont* pScreen = Font(u"Screen", 9);
    {
        CUndoSuspend suspend(true);
        m_pModel->GetTextStyle()->SetScreenFont(pScreen, false);
    }
    CKvFont* pLeader = m_pModel->GetTextStyle()->GetLeaderFont();
    struct Case
    {
        int version;
        int leaderCount;
        bool bScreen;
    } cases[] = {{5, 2, false}, {6, 2, true}};
    for (const Case& c : cases)
    {
        CFontUseCounts counts;
        CFontManager::CountFontUsers(m_pModel, c.version, counts);
        EXPECT_EQ(counts[pLeader], c.leaderCount) << c.version; // leader and dimension style
        EXPECT_EQ(counts.count(pScreen) == 1, c.bScreen) << c.version;
    }
}

TEST_F(FontManagerTest, TextsWithAFontOfTheirOwnCountAsUsers)
{
    CKvFont* pOwn = Font(u"Own", 14);
    CUndoSuspend suspend(true);
    auto* pWithFont = new CText(u"a", 0.5, 0.5);
    pWithFont->SetFont(pOwn, false);
    auto* pWithout = new CText(u"b", 0.5, 0.5);
    m_pModel->GetRootComponent()->AddEntity(pWithFont);
    m_pModel->GetRootComponent()->AddEntity(pWithout);
    CFontUseCounts counts;
    CFontManager::CountFontUsers(m_pModel, 5, counts);
    EXPECT_EQ(counts[pOwn], 1);
    EXPECT_EQ(counts[m_pModel->GetTextStyle()->GetLeaderFont()], 2)
        << "a text without a font uses the style's";
    ClearMessageLog();
    EXPECT_EQ(m_pManager->CheckValidity(0, nullptr), 0) << GetMessageLog().ToUTF8();
    m_pModel->GetRootComponent()->EraseEntity(pWithFont);
    m_pModel->GetRootComponent()->EraseEntity(pWithout);
}

TEST_F(FontManagerTest, DimensionsWithAFontOfTheirOwnCountFromVersionSix)
{
    CKvFont* pOwn = Font(u"Own", 14);
    CUndoSuspend suspend(true);
    CKvFont* pStyleFont = m_pModel->GetDimensionStyle()->GetFont();
    int before[7] = {};
    for (int version : {5, 6})
    {
        CFontUseCounts counts;
        CFontManager::CountFontUsers(m_pModel, version, counts);
        before[version] = counts[pStyleFont];
    }
    auto* pWithFont = new CDimensionLinear(CPointRef(tavrel::geometry::CPoint3d(0, 0, 0)),
                                           CPointRef(tavrel::geometry::CPoint3d(1, 0, 0)));
    pWithFont->SetFont(pOwn, false);
    auto* pWithout = new CDimensionRadial;
    m_pModel->GetRootComponent()->AddEntity(pWithFont);
    m_pModel->GetRootComponent()->AddEntity(pWithout);
    for (int version : {5, 6})
    {
        CFontUseCounts counts;
        CFontManager::CountFontUsers(m_pModel, version, counts);
        EXPECT_EQ(counts.count(pOwn) == 1, version >= 6) << version;
        // The dimension without a font holds no reference on the style's: the style alone counts it.
        EXPECT_EQ(counts[pStyleFont], before[version]) << version;
    }
    ClearMessageLog();
    EXPECT_EQ(m_pManager->CheckValidity(0, nullptr), 0) << GetMessageLog().ToUTF8();
    m_pModel->GetRootComponent()->EraseEntity(pWithFont);
    m_pModel->GetRootComponent()->EraseEntity(pWithout);
}

TEST_F(FontManagerTest, ReadsAHandBuiltTable)
{
    SchemaScope schemas{
        {RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CKvFont), 1}, {RUNTIME_CLASS(CFontManager), 0}};
    CUndoSuspend suspend(true);
    CFontManager read;
    Load(ReadFixture("fontmanager_two.bin"), [&](CArchive& ar) { read.Serialize(ar); });
    // The null entry is skipped.
    ASSERT_EQ(read.GetCount(), 1);
    auto* pFont = static_cast<CKvFont*>(read.GetAt(0));
    EXPECT_EQ(pFont->GetFaceName().ToUTF8(), "Verdana");
    EXPECT_EQ(pFont->GetParent(), &read);
    // A font another table holds is refused: here the font read first, taken by one table, then a
    // table that names it again (class record 1, the font object 2).
    ByteWriter bytes;
    bytes.NewClass("CKvFont", 1).Append(ReadFixture("font_schema1.bin")).Null().I32(1).Ref(2);
    CFontManager claimer, second;
    EXPECT_TRUE(LoadFails(bytes.Bytes(),
                          [&](CArchive& ar)
                          {
                              CKvFont* pClaimed = nullptr;
                              ar >> pClaimed;
                              claimer.Add(pClaimed);
                              second.Serialize(ar);
                          }));
    EXPECT_EQ(second.GetCount(), 0);
    claimer.EraseAll();
    read.EraseAll();
}

// Texts lie among many other elements, in the root and in definitions: the count finds each one a
// component holds, whether it was added, taken out again or read from a file, and nothing else.
TEST_F(FontManagerTest, TextsAreCountedWhereverTheirComponentsHoldThem)
{
    CKvFont* pOwn = Font(u"Own", 14);
    CUndoSuspend suspend(true);
    CComponent* pRoot = m_pModel->GetRootComponent();
    CString name(u"Label");
    CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, 0);
    pRoot->GetDefinitions()->AddDefinition(pDefinition, false);
    std::vector<CText*> texts;
    for (CComponent* pComponent : {pRoot, static_cast<CComponent*>(pDefinition)})
    {
        for (int i = 0; i < 3; ++i)
            pComponent->AddEntity(new CEdge(new CVertex(tavrel::geometry::CPoint3d(i, 0, 0)),
                                            new CVertex(tavrel::geometry::CPoint3d(i, 1, 0)), false));
        auto* pText = new CText(u"t", 0.5, 0.5);
        pText->SetFont(pOwn, false);
        pComponent->AddEntity(pText);
        texts.push_back(pText);
    }
    const auto ownUsers = [](CKorvantaModel* pModel)
    {
        CFontUseCounts counts;
        CFontManager::CountFontUsers(pModel, 6, counts);
        int users = 0;
        for (const auto& [pFont, nUsers] : counts)
            if (pFont->GetFaceName() == CString(u"Own"))
                users += nUsers;
        return users;
    };
    EXPECT_EQ(ownUsers(m_pModel), 2);
    pRoot->EraseEntity(texts[0]);
    EXPECT_EQ(ownUsers(m_pModel), 1);

    CVersionInfo::SetFileVersion(KORVANTA7_0);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store | CArchive::bNoFlushOnDelete);
        m_pModel->Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    auto* pRead = new CKorvantaModel(false);
    CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
    ASSERT_TRUE(pRead->Load(in));
    EXPECT_EQ(ownUsers(pRead), 1);
    pRead->Release();
}
