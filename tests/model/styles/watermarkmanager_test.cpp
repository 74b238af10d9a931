#include "model/styles/watermarkmanager.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/cexception.h"
#include "foundation/notificationcenter.h"
#include "model/materials/dib.h"
#include "model/styles/watermark.h"
#include "model/undo/undomanager.h"
#include "model/undo/versionmap.h"
#include "tests/support/allocationmeter.h"
#include "tests/support/model_helpers.h"
#include "tests/support/notificationlog_helpers.h"

namespace
{

struct Codes : kvtest::NotificationValues<WatermarkNotificationData, std::pair<int, CWatermark*>>
{
    Codes()
        : NotificationValues("Watermark Notification", [](WatermarkNotificationData* pData)
                             { return std::make_pair(pData->code, pData->pWatermark); })
    {
    }
};

CWatermark* NewWatermark(const char16_t* name, bool bBackground, bool bPicture = true, int side = 2)
{
    auto* pWatermark = new CWatermark(name);
    pWatermark->SetBackground(bBackground);
    if (bPicture)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(side) * side * 3, 0x80);
        auto* pDib = new CDib;
        pDib->Create(side, side, 24, pixels.data(), 1.0);
        pWatermark->SetDib(pDib);
    }
    return pWatermark;
}

// A list as the schema stores it: schema 1 leads with a list of its own (here of the same two).
Bytes StoredList(CEntity& manager, UINT schema, CWatermark* pFirst, CWatermark* pSecond)
{
    return StoreBytes(
        [&](CArchive& ar)
        {
            manager.CEntity::Serialize(ar);
            if (schema <= 1)
            {
                ar << LONG(2);
                ar.WriteObject(pFirst);
                ar.WriteObject(pSecond);
            }
            ar << LONG(3);
            ar.WriteObject(pFirst);
            ar.WriteObject(nullptr);
            ar.WriteObject(pSecond);
        });
}

std::vector<CWatermark*> List(const CWatermarkManager& manager)
{
    std::vector<CWatermark*> list;
    for (int i = 0; i < manager.GetCount(); ++i)
        list.push_back(manager.GetAt(i));
    return list;
}

class WatermarkManagerTest : public UnrecordedModelTest
{
};

} // namespace

TEST_F(WatermarkManagerTest, TheDividerStaysBetweenTheGroups)
{
    CWatermarkManager manager(m_pModel);
    CWatermark* pOver = NewWatermark(u"Over", false);
    CWatermark* pUnder = NewWatermark(u"Under", true);
    CWatermark* pUnder2 = NewWatermark(u"Under2", true);
    Codes codes;
    manager.AddWatermark(pOver);
    EXPECT_EQ(List(manager), (std::vector<CWatermark*>{nullptr, pOver}));
    manager.AddWatermark(pUnder);
    manager.AddWatermark(pUnder2);
    manager.AddWatermark(pUnder2);
    EXPECT_EQ(List(manager), (std::vector<CWatermark*>{pUnder, pUnder2, nullptr, pOver}));
    EXPECT_EQ(codes.values.size(), 3u);
    EXPECT_EQ(manager.GetAt(-1), nullptr);
    EXPECT_EQ(manager.GetAt(manager.GetCount()), nullptr);
    EXPECT_EQ(pUnder->GetRefCount(), 1u);

    manager.RemoveWatermark(pOver);
    manager.RemoveWatermark(pUnder);
    EXPECT_EQ(List(manager), (std::vector<CWatermark*>{pUnder2, nullptr}));
    // The last one takes the divider with it.
    manager.RemoveWatermark(pUnder2);
    EXPECT_EQ(manager.GetCount(), 0);

    // A background image on an empty list comes first.
    CWatermark* pAlone = NewWatermark(u"Alone", true);
    manager.AddWatermark(pAlone);
    EXPECT_EQ(List(manager), (std::vector<CWatermark*>{pAlone, nullptr}));
    codes.values.clear();
    manager.Reset();
    ASSERT_EQ(codes.values.size(), 1u);
    EXPECT_EQ(codes.values[0], std::make_pair(7, pAlone));
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST_F(WatermarkManagerTest, SetWatermarksKeepsSharedScreenImagesAlive)
{
    CWatermarkManager manager(m_pModel);
    CWatermark* pShared = NewWatermark(u"Shared", false);
    CWatermark* pGone = NewWatermark(u"Gone", true);
    manager.AddWatermark(pShared);
    manager.AddWatermark(pGone);
    CWatermark* pNew = NewWatermark(u"New", false);
    manager.SetWatermarks({nullptr, pNew, pShared});
    // pGone went with its last holder; pShared lives on (ASan would report its use otherwise).
    EXPECT_EQ(List(manager), (std::vector<CWatermark*>{nullptr, pNew, pShared}));
    EXPECT_EQ(pShared->GetRefCount(), 1u);
    EXPECT_EQ(pShared->GetName(), CString(u"Shared"));
    // A lone divider is an empty list to adding.
    manager.SetWatermarks({nullptr});
    EXPECT_EQ(manager.GetCount(), 1);
    CWatermark* pOver = NewWatermark(u"Over", false);
    manager.AddWatermark(pOver);
    EXPECT_EQ(List(manager), (std::vector<CWatermark*>{nullptr, pOver}));
    Codes codes;
    manager.Reset();
    EXPECT_EQ(codes.values.at(0), std::make_pair(7, static_cast<CWatermark*>(nullptr)));
}

TEST_F(WatermarkManagerTest, UniqueNames)
{
    CWatermarkManager manager(m_pModel);
    EXPECT_EQ(manager.MakeUniqueWatermarkName(u"Image7"), CString(u"Image1"));
    manager.AddWatermark(NewWatermark(u"image1", false));
    EXPECT_FALSE(manager.IsWatermarkNameUnique(u"IMAGE1"));
    EXPECT_EQ(manager.MakeUniqueWatermarkName(u"Image7"), CString(u"Image2"));
    EXPECT_EQ(manager.MakeUniqueWatermarkName(u"42"), CString(u"1"));
    EXPECT_EQ(manager.FindWatermarkByName(u"Image1"), nullptr);
    EXPECT_NE(manager.FindWatermarkByName(u"image1"), nullptr);
    manager.Reset();
}

TEST_F(WatermarkManagerTest, StoredListsAndTheirRepairs)
{
    CWatermarkManager written(m_pModel);
    CWatermark* pUnder = NewWatermark(u"Under", true);
    written.AddWatermark(pUnder);
    written.AddWatermark(NewWatermark(u"Bare", false, false));
    written.AddWatermark(NewWatermark(u"Over", false));
    Bytes bytes = StoreBytes([&](CArchive& ar) { written.Serialize(ar); });
    written.Reset();

    CWatermarkManager read(m_pModel);
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    ASSERT_EQ(read.GetCount(), 3);
    EXPECT_EQ(read.GetAt(0)->GetName(), CString(u"Under"));
    EXPECT_EQ(read.GetAt(1), nullptr);
    EXPECT_EQ(read.GetAt(2)->GetName(), CString(u"Over"));
    EXPECT_EQ(read.GetAt(2)->GetRefCount(), 1u);
    read.Reset();

    // A single screen image gets its divider back: after a background image, before an overlay.
    for (bool bBackground : {true, false})
    {
        CWatermarkManager single(m_pModel);
        single.SetWatermarks({NewWatermark(u"One", bBackground)});
        Bytes one = StoreBytes([&](CArchive& ar) { single.Serialize(ar); });
        single.Reset();
        CWatermarkManager repaired(m_pModel);
        LoadBytes(one, [&](CArchive& ar) { repaired.Serialize(ar); });
        ASSERT_EQ(repaired.GetCount(), 2);
        EXPECT_EQ(repaired.GetAt(bBackground ? 1 : 0), nullptr);
        repaired.Reset();
    }
}

TEST_F(WatermarkManagerTest, OlderSchemasCarryALeadingList)
{
    // Schema 1: a leading list (one screen image the list does not hold, one it does), then the list.
    CWatermarkManager source(m_pModel);
    CWatermark* pKept = NewWatermark(u"Kept", false);
    CWatermark* pDropped = NewWatermark(u"Dropped", false);
    Bytes bytes = StoreBytes(
        [&](CArchive& ar)
        {
            CEntity* pEntity = &source;
            pEntity->CEntity::Serialize(ar);
            ar << LONG(2);
            ar.WriteObject(pDropped);
            ar.WriteObject(pKept);
            ar << LONG(2);
            ar.WriteObject(nullptr);
            ar.WriteObject(pKept);
        });
    delete pDropped;
    delete pKept;
    auto* pMap = new CVersionMap;
    for (CRuntimeClass* pClass : {RUNTIME_CLASS(CEntity), RUNTIME_CLASS(CWatermark), RUNTIME_CLASS(CDib)})
        pMap->SetClassVersion(pClass, CVersionMap::GetClassVersion(pClass));
    pMap->SetClassVersion(RUNTIME_CLASS(CWatermarkManager), 1);
    CVersionMap::SetCurrentMap(pMap);
    CWatermarkManager read(m_pModel);
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    CVersionMap::SetCurrentMap(nullptr);
    ASSERT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetAt(0), nullptr);
    EXPECT_EQ(read.GetAt(1)->GetName(), CString(u"Kept"));
    read.Reset();
}

// A read cut short anywhere from the end of the first screen image on, in either schema, fails and
// lets go of everything it read, the first screen image and its decoded picture too.
TEST_F(WatermarkManagerTest, AReadCutShortLetsGoOfWhatItRead)
{
    if (!kvtest::AllocationMeter::Available())
        GTEST_SKIP() << "the heap is metered through the address sanitizer";
    for (UINT schema : {1u, 2u})
    {
        SCOPED_TRACE(schema);
        CWatermarkManager source(m_pModel);
        CWatermark* pFirst = NewWatermark(u"First", true, true, 64);
        CWatermark* pSecond = NewWatermark(u"Second", false, true, 64);
        const Bytes bytes = StoredList(source, schema, pFirst, pSecond);
        // The first screen image's object ends where its name's last character and its picture end,
        // a little after half the file: every cut from the middle on is inside the second entry or
        // after it.
        delete pFirst;
        delete pSecond;
        auto* pMap = new CVersionMap;
        for (CRuntimeClass* pClass : {RUNTIME_CLASS(CEntity), RUNTIME_CLASS(CWatermark), RUNTIME_CLASS(CDib)})
            pMap->SetClassVersion(pClass, CVersionMap::GetClassVersion(pClass));
        pMap->SetClassVersion(RUNTIME_CLASS(CWatermarkManager), schema);
        CVersionMap::SetCurrentMap(pMap);
        int failed = 0;
        auto readCut = [&](size_t cut)
        {
            CWatermarkManager read(m_pModel);
            try
            {
                LoadBytes(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)),
                          [&](CArchive& ar) { read.Serialize(ar); });
            }
            catch (CException* e)
            {
                e->Delete();
                ++failed;
            }
            read.Reset();
        };
        // What the first read of a kind makes once for the rest of the program is made before metering.
        readCut(bytes.size() / 2);
        for (size_t cut = bytes.size() / 2; cut < bytes.size(); ++cut)
        {
            kvtest::AllocationMeter meter;
            readCut(cut);
            ASSERT_EQ(meter.GetHeld(), 0u) << "cut at " << cut << " of " << bytes.size();
        }
        EXPECT_EQ(failed, 1 + static_cast<int>(bytes.size() - bytes.size() / 2));
        CVersionMap::SetCurrentMap(nullptr);
    }
}
