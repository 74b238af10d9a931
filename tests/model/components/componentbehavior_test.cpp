/*
 * Checks how a component behaviour is stored, loaded, undone and repaired. The size and round-trip
 * test writes for several file versions and reads the result back, while the old-schema test feeds
 * hand-built bytes through ReadBehavior. What a load yields depends on both the class schema and
 * the global g_loadedFileVersion, so the helpers and tests set that global before loading and put
 * the saved value back afterwards.
 */
#include "model/components/componentbehavior.h"

#include <gtest/gtest.h>

#include "model/undo/versioninfo.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/records_helpers.h"

namespace
{

// Behaviours made, read and written on their own, outside any operation: no undo is recorded unless a
// test asks for it.
using ComponentBehaviorTest = UnrecordedModelTest;

// The bytes a behaviour writes after its entity part.
size_t BehaviorBytes(CComponentBehavior& behavior)
{
    // The whole record is measured and the base class part, written alone by the qualified call,
    // is subtracted. The sizes in the tests therefore don't depend on what CEntity stores.
    const Bytes whole = StoreBytes([&](CArchive& ar) { behavior.Serialize(ar); });
    const Bytes entity = StoreBytes([&](CArchive& ar) { behavior.CEntity::Serialize(ar); });
    return whole.size() - entity.size();
}

// The bytes hold only the behaviour's own fields, so the schema has to be supplied from outside
// through the scope.
CComponentBehavior ReadBehavior(const Bytes& bytes, UINT schema, int major, int minor, int build)
{
    const CVersionInfo saved = g_loadedFileVersion;
    g_loadedFileVersion.m_major = major;
    g_loadedFileVersion.m_minor = minor;
    g_loadedFileVersion.m_buildNumber = build;
    kvtest::SchemaScope scope({{RUNTIME_CLASS(CComponentBehavior), schema}});
    CComponentBehavior behavior;
    LoadBytes(bytes, [&](CArchive& ar) { behavior.Serialize(ar); });
    g_loadedFileVersion = saved;
    return behavior;
}

TEST_F(ComponentBehaviorTest, RecordSizesAndRoundTripsByFileVersion)
{
    struct Case
    {
        int version;
        size_t bytes;
        bool bKeepsSunFlag;
        bool bKeepsWord;
    };
    // Two one-byte flags and a four-byte type make 6 bytes. Version 4 adds a flag byte, giving 7,
    // and version 7 adds a four-byte word, giving 11.
    const Case cases[] = {{KORVANTA3_0, 6, false, false},
                          {KORVANTA4_0, 7, false, false},
                          {KORVANTA5_0, 7, true, false},
                          {KORVANTA6_0, 7, true, false},
                          {KORVANTA7_0, 11, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        CComponentBehavior behavior;
        behavior.m_bAlign = true;
        behavior.m_alignmentType = 2;
        behavior.m_bCutOpening = true;
        behavior.m_bAlwaysFaceCamera = true;
        behavior.m_bShadowsFaceSun = true;
        behavior.m_settingWord = 77;
        kvtest::FileVersionScope scope(c.version);
        EXPECT_EQ(BehaviorBytes(behavior), c.bytes);
        const Bytes bytes = StoreBytes([&](CArchive& ar) { behavior.Serialize(ar); });
        CComponentBehavior read;
        const CVersionInfo saved = g_loadedFileVersion;
        g_loadedFileVersion.m_major = c.version / 1000;
        // With minor 1 the version 5 case reads as 5.1, not as the 5.0 whose builds have a rule of
        // their own in the next test.
        g_loadedFileVersion.m_minor = 1;
        LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
        g_loadedFileVersion = saved;
        EXPECT_TRUE(read.m_bAlign);
        EXPECT_EQ(read.m_alignmentType, 2);
        EXPECT_TRUE(read.m_bCutOpening);
        EXPECT_EQ(read.m_bAlwaysFaceCamera, c.version >= KORVANTA4_0);
        EXPECT_EQ(read.m_bShadowsFaceSun, c.bKeepsSunFlag);
        EXPECT_EQ(read.m_settingWord, c.bKeepsWord ? 77 : 0);
    }
}

TEST_F(ComponentBehaviorTest, OldSchemasAndTheBuild150Rule)
{
    // Schema 1: cut byte and an ignored-by-absence alignment type; align is implied.
    const CComponentBehavior one = ReadBehavior(kvtest::ByteWriter().U8(1).Bytes(), 1, 3, 0, 0);
    EXPECT_TRUE(one.m_bAlign);
    EXPECT_TRUE(one.m_bCutOpening);
    EXPECT_EQ(one.m_alignmentType, 0);
    // Schema 2 still has no align byte: one byte for the cut, then the type as an integer.
    const CComponentBehavior two = ReadBehavior(kvtest::ByteWriter().U8(0).I32(3).Bytes(), 2, 3, 0, 0);
    EXPECT_TRUE(two.m_bAlign);
    EXPECT_FALSE(two.m_bCutOpening);
    EXPECT_EQ(two.m_alignmentType, 3);

    // Schema 4 with flag byte 1: version 5.0 build 150 turned the shadows, build 151 did not.
    const Bytes faceCamera = kvtest::ByteWriter().U8(0).U8(0).I32(0).U8(1).Bytes();
    EXPECT_TRUE(ReadBehavior(faceCamera, 4, 5, 0, 150).m_bShadowsFaceSun);
    EXPECT_FALSE(ReadBehavior(faceCamera, 4, 5, 0, 151).m_bShadowsFaceSun);
    EXPECT_TRUE(ReadBehavior(faceCamera, 4, 5, 0, 151).m_bAlwaysFaceCamera);
    // Version 4 files know no sun flag; later files read bit 1.
    const Bytes both = kvtest::ByteWriter().U8(0).U8(0).I32(0).U8(3).Bytes();
    EXPECT_FALSE(ReadBehavior(both, 4, 4, 0, 0).m_bShadowsFaceSun);
    EXPECT_TRUE(ReadBehavior(both, 4, 6, 0, 0).m_bShadowsFaceSun);
    // Schema 5 adds the setting word.
    const CComponentBehavior five =
        ReadBehavior(kvtest::ByteWriter().U8(1).U8(0).I32(1).U8(0).I32(-5).Bytes(), 5, 7, 1, 0);
    EXPECT_EQ(five.m_settingWord, -5);
    EXPECT_FALSE(five.m_bAlwaysFaceCamera);
}

TEST_F(ComponentBehaviorTest, SunFlagWithoutFaceCameraIsNotStored)
{
    CComponentBehavior behavior;
    behavior.m_bShadowsFaceSun = true;
    kvtest::FileVersionScope scope(KORVANTA6_0);
    const Bytes bytes = StoreBytes([&](CArchive& ar) { behavior.Serialize(ar); });
    // Version 6 has no setting word, so the flag byte is the last one. It stays 0 although the sun
    // flag is set, because face camera is off.
    EXPECT_EQ(bytes.back(), 0); // the flag byte
}

TEST_F(ComponentBehaviorTest, SettersRecordUndoAndTheCheckRepairsTheType)
{
    auto* pBehavior = new CComponentBehavior;
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    g_bUndoRecording = true;
    pUndo->StartOperation(1);
    pBehavior->SetAlign(true);
    // Both setters run inside one operation, so the single Undo below takes back the alignment and
    // the type together.
    pBehavior->SetAlignmentType(3);
    pUndo->CommitOperation(3, true);
    EXPECT_TRUE(pBehavior->GetAlign());
    pUndo->Undo();
    EXPECT_FALSE(pBehavior->GetAlign());
    EXPECT_EQ(pBehavior->GetAlignmentType(), 0);
    pUndo->Redo();
    EXPECT_EQ(pBehavior->GetAlignmentType(), 3);

    CUndoSuspend suspend(true);
    pBehavior->m_alignmentType = 7;
    // Type 7 goes unreported with argument 2, and is counted as one problem with argument 0. The
    // call with 1 then finds nothing left, and the type is back at 0.
    EXPECT_EQ(pBehavior->CheckValidity(2, nullptr), 0);
    EXPECT_EQ(pBehavior->CheckValidity(0, nullptr), 1);
    EXPECT_EQ(pBehavior->CheckValidity(1, nullptr), 0);
    EXPECT_EQ(pBehavior->GetAlignmentType(), 0);
    // The history is emptied before the behaviour is erased, so no recorded step is left referring
    // to it.
    pUndo->Reset();
    pBehavior->Erase();
}

} // namespace
