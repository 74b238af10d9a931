/*
 * Checks how CVersionMap ties class names to schema numbers per file version, and how such a map
 * is stored in and read from an archive. Expected records are built byte by byte or taken from
 * fixtures and compared with what StoreBytes yields; ReadMap turns bytes back into a map whose
 * entries are compared in turn. Some tests also set the current map, static state that decides
 * what GetClassVersion answers, so the order of setting, asking and clearing matters.
 */
#include "model/undo/versionmap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/cexception.h"
#include "model/components/component.h"
#include "model/entity/drawingelement.h"
#include "model/entity/entity.h"
#include "model/materials/material.h"
#include "model/topology/vertex.h"
#include "model/undo/versioninfo.h"
#include "tests/support/model_helpers.h"

namespace
{

// The current map is static and outlives a test. Left in place, it would make GetClassVersion in
// the next test answer from its entries, giving 0 for a class it lacks where the class's own
// schema is expected.
class VersionMapTest : public ::testing::Test
{
protected:
    void TearDown() override { CVersionMap::SetCurrentMap(nullptr); }
};

// The archive's 16-bit string form of a short text.
void AppendString(Bytes& bytes, const std::string& text)
{
    // The three bytes mark a 16-bit string, and the fourth holds its length in characters, not
    // bytes. A single length byte does only for texts shorter than 255 characters. "CEntity" gives
    // FF FE FF 07 and then 14 bytes of text.
    bytes.insert(bytes.end(), {0xFF, 0xFE, 0xFF, static_cast<BYTE>(text.size())});
    for (char ch : text)
    {
        bytes.push_back(static_cast<BYTE>(ch));
        bytes.push_back(0);
    }
}

void AppendLong(Bytes& bytes, LONG value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<BYTE>(static_cast<DWORD>(value) >> (8 * i)));
}

// The caller owns the returned map and deletes it. An archive exception passes through to the
// caller, which the tests of damaged records depend on.
CVersionMap* ReadMap(const Bytes& bytes)
{
    CVersionMap* pMap = nullptr;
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
    for (const Case& c : cases)
    {
        const long long expected[] = {c.v3, c.v4, c.v5, c.v6, c.v7};
        for (int i = 0; i < 5; ++i)
        {
            // File versions lie 1000 apart, so i = 2 asks for the version 5 map and is matched
            // with expected[2], the v5 column.
            const CVersionMap* pMap = CVersionMap::GetVersionMap(KORVANTA3_0 + 1000 * i);
            ASSERT_NE(pMap, nullptr);
            EXPECT_EQ(pMap->Find(c.pClass->m_lpszClassName), expected[i])
                << c.pClass->m_lpszClassName << " V" << 3 + i;
        }
        // Without a current map a persistent class reads by its own record's schema.
        if (c.pClass->m_wSchema != 0xFFFF)
        {
            // MFC gives 0xFFFF to classes that can't be serialized, so they are left out. For the
            // others the VERSIONABLE_SCHEMA flag is dropped from the answer: CEntity's record
            // holds the flag combined with 3 and the answer is 3.
            EXPECT_EQ(CVersionMap::GetClassVersion(c.pClass), static_cast<UINT>(c.v7));
            EXPECT_EQ(c.pClass->m_wSchema, VERSIONABLE_SCHEMA | static_cast<UINT>(c.v7));
        }
    }
    // A number that is no known file version gives null rather than a nearby map.
    EXPECT_EQ(CVersionMap::GetVersionMap(4500), nullptr);
}

TEST_F(VersionMapTest, CurrentMapAnswersItsEntryOrZero)
{
    auto* pMap = new CVersionMap;
    pMap->SetClassVersion(RUNTIME_CLASS(CEntity), 1);
    CVersionMap::SetCurrentMap(pMap);
    EXPECT_EQ(CVersionMap::GetClassVersion(RUNTIME_CLASS(CEntity)), 1u);
    // While a current map is set it alone decides: a class it lacks reads as 0, not as the 9 of
    // its own record.
    EXPECT_EQ(CVersionMap::GetClassVersion(RUNTIME_CLASS(CDrawingElement)), 0u);
    CVersionMap::SetCurrentMap(new CVersionMap);
    EXPECT_EQ(CVersionMap::GetClassVersion(RUNTIME_CLASS(CEntity)), 0u);
    CVersionMap::SetCurrentMap(nullptr);
    EXPECT_EQ(CVersionMap::GetClassVersion(RUNTIME_CLASS(CEntity)), 3u);
}

TEST_F(VersionMapTest, RecordBytesAndRoundTrip)
{
    CVersionMap map;
    map.SetClassVersion(RUNTIME_CLASS(CEntity), 3);
    map.SetClassVersion(RUNTIME_CLASS(CDrawingElement), 9);
    Bytes bytes = StoreBytes([&](CArchive& ar) { ar.WriteObject(&map); });

    // The class record holds the tag FFFF for a class new to this archive, schema 0 and the name
    // length 11, each a 16-bit number with the low byte first. The class name follows in 8-bit
    // characters, unlike the names of the entries.
    Bytes expected = {0xFF, 0xFF, 0x00, 0x00, 0x0B, 0x00};
    for (char ch : std::string("CVersionMap"))
        expected.push_back(static_cast<BYTE>(ch));
    AppendString(expected, "CDrawingElement"); // byte order of the names
    AppendLong(expected, 9);
    AppendString(expected, "CEntity");
    AppendLong(expected, 3);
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
    EXPECT_EQ(pRead->GetEntries(), CVersionMap::GetVersionMap(KORVANTA7_0)->GetEntries());
    EXPECT_FALSE(CVersionMap::HasNewerClasses(pRead));
    delete pRead;
}

TEST_F(VersionMapTest, OldNamesAreRenamedOnReading)
{
    Bytes bytes = {0xFF, 0xFF, 0x00, 0x00, 0x0B, 0x00};
    for (char ch : std::string("CVersionMap"))
        bytes.push_back(static_cast<BYTE>(ch));
    // Each old name is stored under its present one with the value untouched: CTamblorDoc with 10
    // is found as CKorvantaModel with 10, and the old name finds nothing.
    AppendString(bytes, "CTamblorDoc");
    AppendLong(bytes, 10);
    AppendString(bytes, "CAnnotation");
    AppendLong(bytes, 9);
    AppendString(bytes, "CTamblorPage");
    AppendLong(bytes, 1);
    AppendString(bytes, "End-Of-Version-Map");
    // The name alone ends the map: a value other than 0 changes nothing, and the end mark doesn't
    // become an entry.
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
    // The name is whole but its number is missing, so the bytes run out in the middle of an entry.
    AppendString(bytes, "CEntity");
    int cause = -1;
    try
    {
        ReadMap(bytes);
    }
    catch (CArchiveException* e)
    {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile);
}

TEST_F(VersionMapTest, EveryMapHoldsTheWholeTableInByteOrder)
{
    struct Case
    {
        int fileVersion;
        size_t entries;
        size_t recordBytes; // the class record included
    };
    // An entry takes 8 bytes plus 2 for each character of its name. The 17-byte class record and
    // the 44-byte end mark come on top. From version 5 to 6 the map gains 4 entries and 148 bytes:
    // 4 times 8, plus 2 times 58 characters.
    const Case cases[] = {
        {KORVANTA3_0, 45, 1439}, {KORVANTA4_0, 51, 1643}, {KORVANTA5_0, 51, 1643},
        {KORVANTA6_0, 55, 1791}, {KORVANTA7_0, 55, 1791},
    };
    // Index i pairs this array with cases, so both must keep the same order of versions.
    void (*const stores[])(CArchive&) = {CVersionMap::StoreV3Map, CVersionMap::StoreV4Map,
                                         CVersionMap::StoreV5Map, CVersionMap::StoreV6Map,
                                         CVersionMap::StoreV7Map};
    for (int i = 0; i < 5; ++i)
    {
        const Case& c = cases[i];
        const CVersionMap* pMap = CVersionMap::GetVersionMap(c.fileVersion);
        ASSERT_NE(pMap, nullptr);
        EXPECT_EQ(pMap->GetEntries().size(), c.entries) << c.fileVersion;
        Bytes bytes = StoreBytes([&](CArchive& ar) { stores[i](ar); });
        EXPECT_EQ(bytes.size(), c.recordBytes) << c.fileVersion;

        // Walk the record by hand: class record, then (string, value) pairs in byte-wise order.
        ASSERT_GE(bytes.size(), 17u);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{0xFF, 0xFF, 0x00, 0x00, 0x0B, 0x00}));
        size_t at = 17;
        std::vector<std::pair<std::string, LONG>> pairs;
        while (at + 4 <= bytes.size())
        {
            ASSERT_EQ(bytes[at], 0xFF);
            ASSERT_EQ(bytes[at + 1], 0xFE);
            ASSERT_EQ(bytes[at + 2], 0xFF);
            const size_t length = bytes[at + 3];
            at += 4;
            std::string name;
            for (size_t k = 0; k < length; ++k, at += 2)
                name += static_cast<char>(bytes[at]);
            LONG value = static_cast<LONG>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                           static_cast<DWORD>(bytes[at + 3]) << 24);
            at += 4;
            pairs.emplace_back(name, value);
        }
        // Landing exactly on the end rules out stray bytes behind the last pair; the loop alone
        // would also stop with up to 3 left over.
        EXPECT_EQ(at, bytes.size());
        ASSERT_EQ(pairs.size(), c.entries + 1);
        EXPECT_EQ(pairs.back(), (std::pair<std::string, LONG>("End-Of-Version-Map", 0)));
        // The bound leaves out the end mark, whose place is last by rule and not by sorting.
        // Strict less-than also rules out a name stored twice.
        for (size_t k = 1; k + 1 < pairs.size(); ++k)
            EXPECT_LT(pairs[k - 1].first, pairs[k].first);

        CVersionMap* pRead = ReadMap(bytes);
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(pRead->GetEntries(), pMap->GetEntries());
        EXPECT_FALSE(CVersionMap::HasNewerClasses(pRead));
        delete pRead;
    }
    // Names of the table's columns checked by hand.
    const CVersionMap* pV3 = CVersionMap::GetVersionMap(KORVANTA3_0);
    const CVersionMap* pV7 = CVersionMap::GetVersionMap(KORVANTA7_0);
    EXPECT_EQ(pV3->Find("CCamera"), -1);
    EXPECT_EQ(pV3->Find("CRenderingOptions"), 22);
    EXPECT_EQ(pV7->Find("CBackgroundImage"), 9);
    EXPECT_EQ(pV7->Find("CWatermarkManager"), 2);
    EXPECT_EQ(pV7->Find("CKorvantaModel"), 22);
    EXPECT_EQ(pV7->Find("CVersionMap"), -1);
    EXPECT_EQ(pV7->Find("CVersionInfo"), -1);
}

TEST_F(VersionMapTest, StoredMapsMatchTheHandBuiltRecords)
{
    struct Case
    {
        const char* fixture;
        void (*store)(CArchive&);
        int fileVersion;
    };
    const Case cases[] = {
        {"versionmap_v3.bin", CVersionMap::StoreV3Map, KORVANTA3_0},
        {"versionmap_v7.bin", CVersionMap::StoreV7Map, KORVANTA7_0},
    };
    for (const Case& c : cases)
    {
        const Bytes fixture = ReadFixture(c.fixture);
        ASSERT_FALSE(fixture.empty()) << c.fixture;
        // Fixed bytes catch what a round trip can't: a mistake made alike in writing and reading.
        EXPECT_EQ(StoreBytes([&](CArchive& ar) { c.store(ar); }), fixture) << c.fixture;
        CVersionMap* pRead = ReadMap(fixture);
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(pRead->GetEntries(), CVersionMap::GetVersionMap(c.fileVersion)->GetEntries());
        delete pRead;
    }
    int cause = -1;
    try
    {
        // The record holds no count of entries, so the end mark is the reader's sign to stop.
        // Without it the reader asks for one more entry and meets the end of the bytes.
        ReadMap(ReadInvalidFixture("versionmap_no_terminator.bin"));
    }
    catch (CArchiveException* e)
    {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile);
}

// Every class a file of any version may name is registered by the model's registration, so that the
// reader can make it; its class record carries the version 7 schema as a versionable schema.
TEST_F(VersionMapTest, EveryClassOfTheTableIsRegisteredWithItsSchema)
{
    // With no map set, GetClassVersion answers from the class records, and those are what this
    // test compares with the table.
    CVersionMap::SetCurrentMap(nullptr);
    std::set<std::string> named;
    for (int version : {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
    {
        const CVersionMap* pMap = CVersionMap::GetVersionMap(version);
        ASSERT_NE(pMap, nullptr) << version;
        for (const auto& [name, schema] : pMap->GetEntries())
        {
            named.insert(name);
            EXPECT_NE(CRuntimeClass::FromName(name.c_str()), nullptr)
                << name << " (file version " << version << ")";
        }
    }
    const CVersionMap* pV7 = CVersionMap::GetVersionMap(KORVANTA7_0);
    for (const std::string& name : named)
    {
        const CRuntimeClass* pClass = CRuntimeClass::FromName(name.c_str());
        const long long v7 = pV7->Find(name.c_str());
        // Names skipped here still fail the test: an unregistered class was reported in the loop
        // above, and a name missing from version 7 makes the sizes below differ.
        if (pClass == nullptr || v7 < 0)
            continue;
        EXPECT_EQ(pClass->m_wSchema, VERSIONABLE_SCHEMA | static_cast<UINT>(v7)) << name;
        EXPECT_EQ(CVersionMap::GetClassVersion(pClass), static_cast<UINT>(v7)) << name;
    }
    EXPECT_EQ(named.size(), pV7->GetEntries().size()) << "a class of an older file is gone from version 7";
}

TEST_F(VersionMapTest, ClassVersionsFollowTheCurrentMap)
{
    CVersionMap::SetCurrentMap(nullptr);
    // These records are made by hand and not registered; a map entry is matched to them by the
    // name alone.
    CRuntimeClass renderingOptions = {
        "CRenderingOptions", 0, VERSIONABLE_SCHEMA | 35, nullptr, nullptr, nullptr};
    CRuntimeClass camera = {"CCamera", 0, VERSIONABLE_SCHEMA | 5, nullptr, nullptr, nullptr};
    EXPECT_EQ(CVersionMap::GetClassVersion(&renderingOptions), 35u);
    EXPECT_EQ(CVersionMap::GetClassVersion(RUNTIME_CLASS(CVertex)), 0u);
    CVersionMap::SetCurrentMap(new CVersionMap(*CVersionMap::GetVersionMap(KORVANTA3_0)));
    // Version 3 has no CCamera, so the 5 in the record is passed over. In the same way
    // CRenderingOptions drops from its own 35 to the 22 of version 3.
    EXPECT_EQ(CVersionMap::GetClassVersion(&camera), 0u);
    EXPECT_EQ(CVersionMap::GetClassVersion(&renderingOptions), 22u);
    EXPECT_EQ(CVersionMap::GetClassVersion(nullptr), 0u);
}

TEST_F(VersionMapTest, NewerFileTest)
{
    struct Case
    {
        const char* name;
        UINT schema;
        bool newer;
    };
    // A class counts as newer when the version 7 map lacks it or holds a smaller number: 35 passes
    // for CRenderingOptions, 36 doesn't. CCircularArc, CHiddenEntities and CExportOptions are
    // exempt, so even 99 passes for the first.
    const Case cases[] = {
        {"CCircularArc", 99, false},      {"CHiddenEntities", 5, false},  {"CExportOptions", 0, false},
        {"CNoSuchClass", 0, true},        {"CEntity", 3, false},          {"CEntity", 4, true},
        {"CDrawingElement", 9, false},    {"CDrawingElement", 10, true},  {"CRenderingOptions", 36, true},
        {"CRenderingOptions", 35, false}, {"CBackgroundImage", 9, false}, {"CWatermarkManager", 3, true},
        {"CHiddenEntity", 0, true}, // only the exact exempt names
    };
    EXPECT_FALSE(CVersionMap::HasNewerClasses(nullptr));
    CVersionMap empty;
    EXPECT_FALSE(CVersionMap::HasNewerClasses(&empty));
    for (const Case& c : cases)
    {
        CRuntimeClass record = {c.name, 0, 0, nullptr, nullptr, nullptr};
        CVersionMap map;
        map.SetClassVersion(&record, c.schema);
        EXPECT_EQ(CVersionMap::HasNewerClasses(&map), c.newer) << c.name << " " << c.schema;
    }
}

} // namespace
