/*
 * Checks CVersionMap's lookup by file version, its archive format and its test for newer classes.
 * Records are put together by hand or with StoreBytes, read back through ReadMap and compared by
 * their entries. GetClassVersion depends on the static current map, so tests that set one switch
 * it in a fixed order and the fixture clears it at the end.
 */
#include "model/versionmap.h"

#include <gtest/gtest.h>

#include "macwin/cexception.h"
#include "model/component.h"
#include "model/drawingelement.h"
#include "model/entity.h"
#include "model/material.h"
#include "model/versioninfo.h"
#include "tests/model/model_helpers.h"

namespace {

// Clearing the static map after each test lets the next one start with classes that answer from
// their own records.
class VersionMapTest : public ::testing::Test
{
protected:
    void TearDown() override { CVersionMap::SetCurrentMap(nullptr); }
};

// The archive's 16-bit string form of a short text.
void AppendString(Bytes& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), {0xFF, 0xFE, 0xFF, static_cast<BYTE>(text.size())});
    for (char ch : text) {
        // Low byte first with a zero high byte is right for ASCII text, which the names here are.
        bytes.push_back(static_cast<BYTE>(ch));
        bytes.push_back(0);
    }
}

void AppendLong(Bytes& bytes, LONG value)
{
    // Lowest byte first, so 9 becomes 09 00 00 00. The cast to DWORD makes the shift work on an
    // unsigned value, so negative numbers are split the same way.
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<BYTE>(static_cast<DWORD>(value) >> (8 * i)));
}

CVersionMap* ReadMap(const Bytes& bytes)
{
    CVersionMap* pMap = nullptr;
    // The archive takes the class record first and makes the object from the class named there, so
    // the bytes must start with that record and not with the first entry.
    LoadBytes(bytes, [&](CArchive& ar) { ar >> pMap; });
    return pMap;
}

TEST_F(VersionMapTest, SchemasOfTheEntityClassesPerFileVersion)
{
    struct Case
    {
        const CRuntimeClass* pClass;
        long long v3, v4, v5, v6, v7;
    };
    const Case cases[] = {
        {RUNTIME_CLASS(CEntity), 2, 3, 3, 3, 3},
        {RUNTIME_CLASS(CDrawingElement), 8, 8, 9, 9, 9},
        {RUNTIME_CLASS(CComponent), 11, 11, 11, 11, 11},
        {RUNTIME_CLASS(CMaterial), 12, 12, 12, 12, 12},
    };
    for (const Case& c : cases) {
        const long long expected[] = {c.v3, c.v4, c.v5, c.v6, c.v7};
        for (int i = 0; i < 5; ++i) {
            const CVersionMap* pMap = CVersionMap::GetVersionMap(KORVANTA3_0 + 1000 * i);
            ASSERT_NE(pMap, nullptr);
            EXPECT_EQ(pMap->Find(c.pClass->m_lpszClassName), expected[i]) << c.pClass->m_lpszClassName << " V" << 3 + i;
        }
        // Without a current map a persistent class reads by its own record's schema.
        if (c.pClass->m_wSchema != 0xFFFF) {
            EXPECT_EQ(CVersionMap::GetClassVersion(c.pClass), static_cast<UINT>(c.v7));
            EXPECT_EQ(c.pClass->m_wSchema, VERSIONABLE_SCHEMA | static_cast<UINT>(c.v7));
        }
    }
    EXPECT_EQ(CVersionMap::GetVersionMap(4500), nullptr);
}

TEST_F(VersionMapTest, CurrentMapAnswersItsEntryOrZero)
{
    auto* pMap = new CVersionMap;
    pMap->SetClassVersion(RUNTIME_CLASS(CEntity), 1);
    CVersionMap::SetCurrentMap(pMap);
    EXPECT_EQ(CVersionMap::GetClassVersion(RUNTIME_CLASS(CEntity)), 1u);
    EXPECT_EQ(CVersionMap::GetClassVersion(RUNTIME_CLASS(CDrawingElement)), 0u);
    CVersionMap::SetCurrentMap(new CVersionMap);
    // The empty map replaces the former one as a whole; the earlier entry 1 for CEntity is not
    // merged in.
    EXPECT_EQ(CVersionMap::GetClassVersion(RUNTIME_CLASS(CEntity)), 0u);
    CVersionMap::SetCurrentMap(nullptr);
    EXPECT_EQ(CVersionMap::GetClassVersion(RUNTIME_CLASS(CEntity)), 3u);
}

TEST_F(VersionMapTest, RecordBytesAndRoundTrip)
{
    CVersionMap map;
    map.SetClassVersion(RUNTIME_CLASS(CEntity), 3);
    map.SetClassVersion(RUNTIME_CLASS(CDrawingElement), 9);
    // WriteObject puts the class record before the entries, which is what lets ReadMap read the
    // bytes.
    Bytes bytes = StoreBytes([&](CArchive& ar) { ar.WriteObject(&map); });

    Bytes expected = {0xFF, 0xFF, 0x00, 0x00, 0x0B, 0x00};
    for (char ch : std::string("CVersionMap"))
        expected.push_back(static_cast<BYTE>(ch));
    AppendString(expected, "CDrawingElement"); // byte order of the names
    AppendLong(expected, 9);
    AppendString(expected, "CEntity");
    AppendLong(expected, 3);
    // The list carries no count, so this name marks its end.
    AppendString(expected, "End-Of-Version-Map");
    AppendLong(expected, 0);
    EXPECT_EQ(bytes, expected);

    CVersionMap* pRead = ReadMap(bytes);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->GetEntries(), map.GetEntries());
    delete pRead;
}

TEST_F(VersionMapTest, WholeV7MapRoundTrips)
{
    Bytes bytes = StoreBytes([&](CArchive& ar) { CVersionMap::StoreV7Map(ar); });
    CVersionMap* pRead = ReadMap(bytes);
    ASSERT_NE(pRead, nullptr);
    // Comparing with the table's own map shows that no entry is lost or changed on the way.
    EXPECT_EQ(pRead->GetEntries(), CVersionMap::GetVersionMap(KORVANTA7_0)->GetEntries());
    EXPECT_FALSE(CVersionMap::HasNewerClasses(pRead));
    delete pRead;
}

TEST_F(VersionMapTest, OldNamesAreRenamedOnReading)
{
    Bytes bytes = {0xFF, 0xFF, 0x00, 0x00, 0x0B, 0x00};
    for (char ch : std::string("CVersionMap"))
        bytes.push_back(static_cast<BYTE>(ch));
    AppendString(bytes, "CTamblorDoc");
    AppendLong(bytes, 10);
    AppendString(bytes, "CAnnotation");
    AppendLong(bytes, 9);
    AppendString(bytes, "CTamblorPage");
    AppendLong(bytes, 1);
    AppendString(bytes, "End-Of-Version-Map");
    AppendLong(bytes, 77);
    CVersionMap* pRead = ReadMap(bytes);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->Find("CKorvantaModel"), 10);
    EXPECT_EQ(pRead->Find("CText"), 9);
    EXPECT_EQ(pRead->Find("CKorvantaPage"), 1);
    EXPECT_EQ(pRead->Find("CTamblorDoc"), -1);
    EXPECT_EQ(pRead->Find("End-Of-Version-Map"), -1);
    delete pRead;
}

TEST_F(VersionMapTest, MapCutShortIsAnArchiveError)
{
    Bytes bytes = {0xFF, 0xFF, 0x00, 0x00, 0x0B, 0x00};
    for (char ch : std::string("CVersionMap"))
        bytes.push_back(static_cast<BYTE>(ch));
    AppendString(bytes, "CEntity");
    // No archive cause is -1, so the check also fails if nothing is thrown.
    int cause = -1;
    try {
        ReadMap(bytes);
    }
    catch (CArchiveException* e) {
        cause = e->m_cause;
        // MFC exceptions are thrown as pointers, and the handler frees them with Delete.
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile);
}

TEST_F(VersionMapTest, NewerFileTest)
{
    struct Case
    {
        const char* name;
        UINT schema;
        bool newer;
    };
    // The limit is the version 7 number itself: CEntity passes with 3 and is newer with 4. An
    // unknown class is newer even with 0, while the first three names are exempt.
    const Case cases[] = {
        {"CCircularArc", 99, false},
        {"CHiddenEntities", 5, false},
        {"CExportOptions", 0, false},
        {"CNoSuchClass", 0, true},
        {"CEntity", 3, false},
        {"CEntity", 4, true},
        {"CDrawingElement", 9, false},
        {"CDrawingElement", 10, true},
    };
    EXPECT_FALSE(CVersionMap::HasNewerClasses(nullptr));
    CVersionMap empty;
    EXPECT_FALSE(CVersionMap::HasNewerClasses(&empty));
    for (const Case& c : cases) {
        // Only the name in this record matters, as the schema is handed to SetClassVersion
        // separately; hence the 0 in its place.
        CRuntimeClass record = {c.name, 0, 0, nullptr, nullptr, nullptr};
        CVersionMap map;
        map.SetClassVersion(&record, c.schema);
        EXPECT_EQ(CVersionMap::HasNewerClasses(&map), c.newer) << c.name << " " << c.schema;
    }
}

} // namespace
