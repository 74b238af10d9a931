// Summaries of model files read without loading them: result codes, images, properties and units.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/carchive.h"
#include "foundation/cfile.h"
#include "image/imagerep.h"
#include "model/entity/attributenamed.h"
#include "model/materials/dib.h"
#include "model/root/modelmetadata.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "tests/support/archivetesting.h"
#include "tests/support/model_helpers.h"

using tavrel::utils::CTypedValue;

namespace
{

// Turns the fixture's model into file bytes at a chosen version and puts bytes on disk, so the
// static readers of CKorvantaModel get a path and nothing of the live model.
class ModelSummaryTest : public ModelTest
{
protected:
    // Each byte of the picture is the same, so the size is what tells two pictures apart in the
    // checks. The buffer has no row padding: 8 x 6 pixels of three bytes make 144 bytes.
    CDib* Picture(int width, int height)
    {
        auto* pDib = new CDib;
        std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 3), 0x5A);
        pDib->Create(width, height, 24, pixels.data(), 1.0);
        pDib->EnsureFileImage();
        return pDib;
    }
    Bytes Write(int fileVersion)
    {
        // The file version is static state and is not put back here; it stays in force for the
        // rest of the test until the next Write sets another.
        CVersionInfo::SetFileVersion(fileVersion);
        return StoreBytes([this](CArchive& ar) { m_pModel->Serialize(ar); });
    }
    CString SaveAs(const char* name, const Bytes& bytes)
    {
        // A name used twice overwrites the earlier file. The stream closes, and so flushes, when
        // the method returns, which is before the caller can hand the path to a reader.
        const std::filesystem::path path = m_prefsDir / name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return CString(ustring(path.string()).c_str());
    }
};

} // namespace

TEST_F(ModelSummaryTest, SummaryOfASevenThousandFile)
{
    // The thumbnail and the preview differ in width, 8 against 16, so a reader that took the wrong
    // one fails the width checks.
    m_pModel->SetThumbnail(Picture(8, 6));
    m_pModel->SetPreviewThumbnail(Picture(16, 12));
    // A name that is just the word null is read back as an empty name, while the description,
    // which only begins with those letters, is kept whole.
    m_pModel->SetName(CString(u"null"));
    m_pModel->SetDescription(CString(u"Nullable things"));
    m_pModel->SetTags(CString(u"shed, garden"));
    {
        CUndoSuspend suspend(true);
        // The list runs from oldest to newest and ends in a number. The metadata text checked
        // below is second, separator, first: the order is turned round and the 7, which is no
        // text, is left out.
        std::vector<CTypedValue> names{CTypedValue(u"first"), CTypedValue(u"second"), CTypedValue(7)};
        m_pModel->GetModelProperties()->SetValue(CString(u"Contributors"), CTypedValue(names));
    }
    const CString path = SaveAs("summary.kvr", Write(KORVANTA7_0));

    CDib* pPreview = nullptr;
    // The name starts with a text so that the empty name expected below shows that the reader
    // assigned it and did not just leave it alone.
    CString name(u"kept?"), description, tags, units;
    EXPECT_EQ(CKorvantaModel::ReadFileSummary(path, pPreview, name, description, tags, units), 0);
    ASSERT_NE(pPreview, nullptr);
    EXPECT_EQ(pPreview->GetWidth(), 16);
    // The image read belongs to the caller, who deletes it.
    delete pPreview;
    EXPECT_EQ(name, CString());
    EXPECT_EQ(description, CString(u"Nullable things"));
    EXPECT_EQ(tags, CString(u"shed, garden"));
    EXPECT_FALSE(units.IsEmpty());

    CDib* pThumbnail = nullptr;
    CString thumbnailText;
    EXPECT_EQ(CKorvantaModel::ReadFileThumbnail(path, pThumbnail, thumbnailText), 0);
    ASSERT_NE(pThumbnail, nullptr);
    EXPECT_EQ(pThumbnail->GetWidth(), 8);
    // The text that comes with the thumbnail is the description, not the name.
    EXPECT_EQ(thumbnailText, CString(u"Nullable things"));
    delete pThumbnail;

    ModelMetadata* pRecord = CKorvantaModel::ReadFileMetadata(path);
    ASSERT_NE(pRecord, nullptr);
    ASSERT_NE(pRecord->m_pThumbnail, nullptr);
    ASSERT_NE(pRecord->m_pPreview, nullptr);
    EXPECT_EQ(pRecord->m_name, CString());
    EXPECT_EQ(pRecord->m_tags, CString(u"shed, garden"));
    CString separator;
    // The separator is loaded from the string resource, so the expected text follows the resource
    // instead of repeating its wording.
    separator.LoadString(21621);
    EXPECT_EQ(pRecord->m_contributorsText, CString(u"second") + separator + CString(u"first"));
    EXPECT_FALSE(pRecord->m_units.IsEmpty());
    delete pRecord;
    // The current map is static, so one left set would outlast the reader that set it and still be
    // there for the next read or store.
    EXPECT_EQ(CVersionMap::GetCurrentMap(), nullptr);
}

TEST_F(ModelSummaryTest, OlderFilesGiveWhatTheyHold)
{
    m_pModel->SetThumbnail(Picture(8, 6));
    m_pModel->SetName(CString(u"Shed"));
    m_pModel->SetDescription(CString(u"old one"));
    const CString v6 = SaveAs("v6.kvr", Write(KORVANTA6_0));
    CDib* pPreview = nullptr;
    CString name(u"untouched"), description(u"untouched"), tags, units;
    // Code 2 leaves the caller's texts as they were, so they say nothing about the file unless the
    // code is looked at first.
    EXPECT_EQ(CKorvantaModel::ReadFileSummary(v6, pPreview, name, description, tags, units), 2);
    EXPECT_EQ(pPreview, nullptr);
    EXPECT_EQ(name, CString(u"untouched"));
    EXPECT_EQ(description, CString(u"untouched"));

    // The metadata reader answers for a version 5 file with what that form holds. The model is
    // still named Shed, so the empty name below shows that the name does not come from such a
    // file.
    const CString v5 = SaveAs("v5.kvr", Write(KORVANTA5_0));
    ModelMetadata* pRecord = CKorvantaModel::ReadFileMetadata(v5);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_NE(pRecord->m_pThumbnail, nullptr);
    EXPECT_EQ(pRecord->m_pPreview, nullptr);
    EXPECT_EQ(pRecord->m_description, CString(u"old one"));
    EXPECT_TRUE(pRecord->m_name.IsEmpty());
    EXPECT_TRUE(pRecord->m_tags.IsEmpty());
    EXPECT_FALSE(pRecord->m_isDynamic);
    delete pRecord;
    EXPECT_EQ(CVersionMap::GetCurrentMap(), nullptr);
}

TEST_F(ModelSummaryTest, ResultCodesOfTheFileForms)
{
    const Bytes good = Write(KORVANTA7_0);
    const CString missing = CString(ustring((m_prefsDir / "missing.kvr").string()).c_str());
    // A short text reads as an 8-bit string that is not the header; a longer one ends the reading.
    const CString word = SaveAs("word.kvr", Bytes{4, 't', 'e', 'x', 't'});
    // Without a length byte in front, the letter t, 0x74, is itself taken as the length: 116
    // characters are announced and three bytes follow, so the read runs out. The file before it
    // announces 4 and has 4, so a whole string is read and then refused.
    const CString text = SaveAs("text.kvr", Bytes{'t', 'e', 'x', 't'});
    // The first 200 bytes reach past the GUID, so its reader succeeds, but they end before the
    // other readers have what they need.
    const CString truncated = SaveAs("cut.kvr", Bytes(good.begin(), good.begin() + 200));
    struct Case
    {
        const CString* path;
        int guid;
        int thumbnail;
        int summary;
        bool bMetadata;
    };
    // After the path come the codes of the GUID, thumbnail and summary readers and whether a
    // record is returned. Code 1 goes with a missing file and 2 with a string that is not the
    // header. A read that breaks off gives 3 from the GUID reader and 4 from the other two.
    const Case cases[] = {{&missing, 1, 1, 1, false},
                          {&word, 2, 2, 2, false},
                          {&text, 3, 4, 4, false},
                          {&truncated, 0, 4, 4, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(ustring(static_cast<LPCTSTR>(*c.path)).utf8());
        CGuid guid;
        EXPECT_EQ(CKorvantaModel::ReadFileGuid(*c.path, guid), c.guid);
        // A made-up address shows that a failing reader still sets the pointer to null. It must
        // not be followed or deleted.
        CDib* pImage = reinterpret_cast<CDib*>(1);
        CString a, b, d, e;
        EXPECT_EQ(CKorvantaModel::ReadFileThumbnail(*c.path, pImage, a), c.thumbnail);
        EXPECT_EQ(pImage, nullptr);
        EXPECT_EQ(CKorvantaModel::ReadFileSummary(*c.path, pImage, a, b, d, e), c.summary);
        EXPECT_EQ(pImage, nullptr);
        ModelMetadata* pRecord = CKorvantaModel::ReadFileMetadata(*c.path);
        EXPECT_EQ(pRecord != nullptr, c.bMetadata);
        delete pRecord;
        EXPECT_EQ(CVersionMap::GetCurrentMap(), nullptr);
    }
    // A file cut inside the GUID: the GUID reader fails with 3 and a null GUID.
    const CString cutGuid = SaveAs("cut_guid.kvr", Bytes(good.begin(), good.begin() + 60));
    CGuid guid;
    // Starts from a GUID that is not null, so the last check shows that the failing reader cleared
    // it.
    guid.Generate();
    EXPECT_EQ(CKorvantaModel::ReadFileGuid(cutGuid, guid), 3);
    EXPECT_TRUE(guid.IsNull());
}

// The summary readers take the leading block through the model reader's own routines: the old
// header text reads, another letter case is no model, a newer model schema stops every reader
// but the GUID's, and none leaves a current version map behind.
TEST_F(ModelSummaryTest, CraftedLeadingBlocksAnswerAsForTheModelReader)
{
    const Bytes good = Write(KORVANTA7_0);
    // The header is an archive string: a three-byte marker, a length byte and 14 characters of two
    // bytes, 4 + 28 = 32 bytes. What is left can be put behind another header text.
    const Bytes afterHeader(good.begin() + 32, good.end());
    struct Case
    {
        const char* name;
        Bytes bytes;
        int guid;
        int thumbnail;
        int summary;
        bool bMetadata;
    };
    // Codes 2 and 4 tell two failures apart: a foreign header or a newer schema is refused with 2,
    // while a file cut at 300 bytes breaks off the read and gives 4.
    const Case cases[] = {
        {"header.kvr", good, 0, 0, 0, true},
        {"tamblor.kvr", Cat({ArchiveString(u"Tamblor page"), afterHeader}), 0, 0, 0, true},
        {"lower.kvr", Cat({ArchiveString(u"korvanta model"), afterHeader}), 2, 2, 2, false},
        {"newer.kvr", NewerModelSchemaFile(), 0, 2, 2, false},
        {"cut_map.kvr", Bytes(good.begin(), good.begin() + 300), 0, 4, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const CString path = SaveAs(c.name, c.bytes);
        CGuid guid;
        EXPECT_EQ(CKorvantaModel::ReadFileGuid(path, guid), c.guid);
        // Code 0 alone does not show that the GUID was filled in.
        if (c.guid == 0 && c.bytes.size() > 40)
        {
            EXPECT_FALSE(guid.IsNull());
        }
        CDib* pImage = reinterpret_cast<CDib*>(1);
        CString a, b, d, e;
        EXPECT_EQ(CKorvantaModel::ReadFileThumbnail(path, pImage, a), c.thumbnail);
        // The delete counts on the reader having replaced the made-up address: with an image on
        // success, or with null on failure, where delete does nothing.
        delete pImage;
        pImage = reinterpret_cast<CDib*>(1);
        EXPECT_EQ(CKorvantaModel::ReadFileSummary(path, pImage, a, b, d, e), c.summary);
        delete pImage;
        ModelMetadata* pRecord = CKorvantaModel::ReadFileMetadata(path);
        EXPECT_EQ(pRecord != nullptr, c.bMetadata);
        delete pRecord;
        EXPECT_EQ(CVersionMap::GetCurrentMap(), nullptr);
    }
    CGuid guid;
    // Writes over the file of the same name from the table. The loop only asked for a GUID that is
    // not null; here its value is compared.
    EXPECT_EQ(CKorvantaModel::ReadFileGuid(SaveAs("newer.kvr", NewerModelSchemaFile()), guid), 0);
    EXPECT_EQ(guid, FixedGuid());
}

// Scene options that hold text where their times belong: a damaged file, which the readers that come
// to the options answer as a failed read through their own result, the archive forms through the
// archive's error, printing nothing; the thumbnail reader stops before the options and reads.
TEST_F(ModelSummaryTest, OptionsOfTheWrongKindAreADamagedFile)
{
    const Bytes bytes = ReadInvalidFixture("model_scene_options_of_text.kvr");
    const CString path = SaveAs("options.kvr", bytes);
    // The capture runs until GetCapturedStderr below, so a line printed by one of the readers in
    // between fails the test.
    testing::internal::CaptureStderr();
    CGuid guid;
    EXPECT_EQ(CKorvantaModel::ReadFileGuid(path, guid), 0);
    CDib* pImage = reinterpret_cast<CDib*>(1);
    CString a, b, d, e;
    EXPECT_EQ(CKorvantaModel::ReadFileThumbnail(path, pImage, a), 0);
    delete pImage;
    pImage = reinterpret_cast<CDib*>(1);
    EXPECT_EQ(CKorvantaModel::ReadFileSummary(path, pImage, a, b, d, e), 4);
    EXPECT_EQ(pImage, nullptr);
    EXPECT_EQ(CKorvantaModel::ReadFileMetadata(path), nullptr);
    CDib* pPreview = nullptr;
    EXPECT_TRUE(kvtest::LoadFails(bytes, [&](CArchive& ar)
                                  { CKorvantaModel::ReadFileSummary(ar, pPreview, a, b, d, e); }));
    EXPECT_EQ(pPreview, nullptr);
    // Deletes what comes back, so a record returned by a read that did not fail is not leaked on
    // top of the failed check.
    EXPECT_TRUE(kvtest::LoadFails(bytes, [](CArchive& ar) { delete CKorvantaModel::ReadFileMetadata(ar); }));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(CVersionMap::GetCurrentMap(), nullptr);
}
