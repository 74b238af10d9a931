/*
 * Checks pictures from raw pixels through encoded files and archives to shared ownership. Pictures
 * come from files under KV_TEST_DATA or from small pixel arrays, and files written go to a
 * directory that lives as long as one test. Archive tests depend on state set beforehand: the file
 * version when writing and the class schema when reading. The last test combines the holders of
 * pictures in pairs to check who frees a picture that both have reached.
 */
#include "model/materials/dib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "image/fileimage.h"
#include "image/imagerep.h"
#include "model/components/thumbnail.h"
#include "model/materials/texture.h"
#include "model/scenes/backgroundimage.h"
#include "model/styles/watermark.h"
#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"
#include "platform/base/bundle.h"
#include "platform/images/bitmapimagerep.h"
#include "tests/support/archivetesting.h"
#include "tests/support/modeltesting.h"
#include "tests/support/records_helpers.h"

using namespace kvtest;
using tavrel::imageutils::ImageRep;

namespace
{

// A file that cannot be opened gives an empty result and no error, so tests that expect a failure
// later check for emptiness first.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes ImageFixture(const char* name)
{
    return ReadFile(std::string(KV_TEST_DATA) + "/image/" + name);
}

Bytes ModelFixture(const char* name)
{
    return ReadFile(std::string(KV_TEST_DATA) + "/model/" + name);
}

CString ImagePath(const char* name)
{
    return CString((std::string(KV_TEST_DATA) + "/image/" + name).c_str());
}

// The byte buffer ends with this function, so the picture has to keep what it needs of it. A
// failed load is reported with the file's name, and the empty picture is still returned.
std::unique_ptr<CDib> Loaded(const char* name)
{
    auto pDib = std::make_unique<CDib>();
    Bytes bytes = ImageFixture(name);
    EXPECT_TRUE(pDib->LoadFromMemory(static_cast<unsigned>(bytes.size()), bytes.data())) << name;
    return pDib;
}

// The version is static state and stays set after the call. Each further call in a test sets its
// own.
Bytes StoreFor(int version, CDib& dib)
{
    CVersionInfo::SetFileVersion(version);
    return Store([&](CArchive& ar) { dib.Serialize(ar); });
}

// Copies the bytes because the offset need not be aligned, as with a word that follows picture
// data of odd length. The caller must make sure that four bytes are there.
DWORD Word(const Bytes& bytes, size_t offset)
{
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

class Dib : public CheckedModelTest
{
protected:
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    std::filesystem::path m_dir =
        std::filesystem::temp_directory_path() / ("kv_dib_" + std::to_string(::getpid()));
    Dib() { std::filesystem::create_directories(m_dir); }
    ~Dib() override { std::filesystem::remove_all(m_dir); }
    CString Temp(const char* name) const { return CString((m_dir / name).string().c_str()); }
};

} // namespace

TEST_F(Dib, OwnEncodingIsPNGForAlphaAndJPEGOtherwise)
{
    struct Case
    {
        int bits;
        unsigned format;
        int quality;
    } cases[] = {
        {32, FileImage::kFormatPNG, -1}, {24, FileImage::kFormatJPEG, 70}, {8, FileImage::kFormatJPEG, 70}};
    for (const Case& c : cases)
    {
        CDib dib;
        // The rows take 16, 12 and 4 bytes for the three depths, all multiples of four, so the
        // tight size is also the padded one.
        std::vector<unsigned char> pixels(4 * 3 * (c.bits / 8), 200);
        ASSERT_TRUE(dib.Create(4, 3, c.bits, pixels.data(), 1.0)) << c.bits;
        EXPECT_EQ(dib.GetFileFormat(), c.format) << c.bits;
        // The -1 of the PNG case means there is no quality to compare.
        if (c.quality > 0)
        {
            EXPECT_EQ(dib.GetFileQuality(), c.quality);
        }
        EXPECT_EQ(dib.GetWidth(), 4);
        EXPECT_EQ(dib.GetBitsPerPixel(), c.bits);
    }
    CDib dib;
    // A depth of 16 bits is refused and leaves the picture empty. Null pixels are no reason for
    // refusal, as the next creation shows.
    EXPECT_FALSE(dib.Create(4, 3, 16, nullptr, 1.0));
    EXPECT_FALSE(dib.HasImage());
    // The last argument scales the size: 4 x 2 at 2.0 becomes 8 x 4.
    ASSERT_TRUE(dib.Create(4, 2, 24, nullptr, 2.0));
    EXPECT_EQ(dib.GetWidth(), 8);
    EXPECT_EQ(dib.GetHeight(), 4);
}

TEST_F(Dib, ClassifiesPixelsByAlpha)
{
    CDib rgb;
    ASSERT_TRUE(rgb.Create(2, 2, 24, nullptr, 1.0));
    EXPECT_TRUE(rgb.IsOpaque());
    EXPECT_FALSE(rgb.HasPartialPixels());
    EXPECT_FALSE(rgb.HasClearPixels());
    EXPECT_DOUBLE_EQ(rgb.GetOpaqueFraction(), 1.0);

    // The alphas are 255, 128, 0 and 255: one clear pixel in four gives 0.25, two opaque ones give
    // 0.5, and the one with 128 counts towards neither.
    unsigned char rgba[4 * 4] = {1, 2, 3, 255, 1, 2, 3, 128, 1, 2, 3, 0, 1, 2, 3, 255};
    CDib dib;
    ASSERT_TRUE(dib.Create(2, 2, 32, rgba, 1.0));
    EXPECT_FALSE(dib.IsOpaque());
    EXPECT_TRUE(dib.HasPartialPixels());
    EXPECT_TRUE(dib.HasClearPixels());
    EXPECT_TRUE(dib.HasOpaquePixels());
    EXPECT_DOUBLE_EQ(dib.GetClearFraction(), 0.25);
    EXPECT_DOUBLE_EQ(dib.GetOpaqueFraction(), 0.5);

    // The caller owns the returned array. It holds four bytes a pixel with every alpha raised to
    // 255, and the picture itself is not changed.
    std::unique_ptr<unsigned char[]> opaque(dib.GetOpaquePixels());
    ASSERT_TRUE(opaque);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(opaque[i * 4 + 3], 255);

    ASSERT_TRUE(dib.ConvertAlphaToGrey());
    EXPECT_TRUE(dib.IsOpaque());
    CDib empty;
    // An empty picture has no pixels to divide by and answers zero.
    EXPECT_DOUBLE_EQ(empty.GetClearFraction(), 0.0);
    EXPECT_FALSE(empty.ConvertGreyToAlpha());
}

TEST_F(Dib, ReferenceCountDeletesOnLastRelease)
{
    auto* pDib = new CDib;
    EXPECT_EQ(pDib->AddReference(), pDib);
    pDib->AddReference();
    pDib->Release();
    // Two references less one leave one, so a new picture starts at zero and belongs to nobody
    // until the first reference is added.
    EXPECT_EQ(pDib->GetReferenceCount(), 1);
    pDib->Release(); // deletes; the sanitizer reports a leak otherwise
}

TEST_F(Dib, SameImageComparesFileBytes)
{
    // Two separate loads of one file must compare equal, so it is the content that counts and not
    // the object.
    auto a = Loaded("rgb.jpg");
    auto b = Loaded("rgb.jpg");
    auto c = Loaded("rgba.png");
    EXPECT_TRUE(a->IsSameImage(b.get()));
    EXPECT_TRUE(a->IsSameImage(a.get()));
    EXPECT_FALSE(a->IsSameImage(c.get()));
    EXPECT_FALSE(a->IsSameImage(nullptr));
    CDib empty1, empty2;
    EXPECT_TRUE(empty1.IsSameImage(&empty2));
    EXPECT_FALSE(empty1.IsSameImage(a.get()));

    CDib copy(*a);
    EXPECT_TRUE(copy.IsSameImage(a.get()));
    // The copy has the same image but none of the references, since holders of the original do not
    // hold the copy.
    EXPECT_EQ(copy.GetReferenceCount(), 0);
    EXPECT_EQ(copy.GetWidth(), 16);
}

TEST_F(Dib, CanSaveAsByEncoderOrStoredFormat)
{
    auto gif = Loaded("palette.gif");
    auto jpg = Loaded("rgb.jpg");
    // A GIF can be written as GIF because its stored bytes already are one. The JPEG cannot become
    // a GIF but can be encoded as PNG.
    EXPECT_TRUE(gif->CanSaveAs(u"gif"));
    EXPECT_FALSE(jpg->CanSaveAs(u"gif"));
    EXPECT_TRUE(jpg->CanSaveAs(u"png"));
    EXPECT_FALSE(CDib().CanSaveAs(u"png"));
}

TEST_F(Dib, SaveToFileKeepsStoredBytesOrEncodes)
{
    auto jpg = Loaded("rgb.jpg");
    // The extension names no picture format, so the stored bytes go out unchanged. The .png name
    // below differs from the stored format and forces an encoding.
    ASSERT_TRUE(jpg->SaveToFile(Temp("picture.dat")));
    EXPECT_EQ(ReadFile((m_dir / "picture.dat").string()), ImageFixture("rgb.jpg"));

    ASSERT_TRUE(jpg->SaveToFile(Temp("picture.png")));
    CDib back;
    ASSERT_TRUE(back.LoadFromFile(Temp("picture.png")));
    EXPECT_EQ(back.GetFileFormat(), FileImage::kFormatPNG);
    EXPECT_EQ(back.GetWidth(), 16);

    ASSERT_TRUE(jpg->SaveResizedToFile(Temp("small.png"), 4, 2));
    ASSERT_TRUE(back.LoadFromFile(Temp("small.png")));
    EXPECT_EQ(back.GetWidth(), 4);
    EXPECT_EQ(back.GetHeight(), 2);
    EXPECT_FALSE(CDib().SaveToFile(Temp("nothing.png")));
    // Missing folders are not created; saving just fails.
    EXPECT_FALSE(jpg->SaveToFile(Temp("no/such/folder/x.png")));
}

TEST_F(Dib, ConvertedPixelsAreWhatIsSaved)
{
    // Two mask pixels: alpha 0 and alpha 200.
    const unsigned char mask[] = {255, 255, 255, 0, 255, 255, 255, 200};
    CDib dib;
    ASSERT_TRUE(dib.Create(2, 1, 32, mask, 1.0));
    // Asking for the file image first makes the encoded form exist before the conversion. If the
    // conversion kept it, the old pixels would be saved below.
    ASSERT_NE(dib.GetFileImage(), nullptr);
    ASSERT_TRUE(dib.ConvertAlphaToGrey());
    ASSERT_TRUE(dib.SaveToFile(Temp("grey.png")));
    CDib back;
    ASSERT_TRUE(back.LoadFromFile(Temp("grey.png")));
    const unsigned char* p = back.GetPixelData();
    // Grey is 255 minus alpha: alpha 0 becomes 255 and alpha 200 becomes 55, both with full alpha.
    EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{255, 255, 255, 255, 55, 55, 55, 255}));

    ASSERT_TRUE(back.ConvertGreyToAlpha());
    ASSERT_TRUE(back.SaveToFile(Temp("mask.png")));
    ASSERT_TRUE(dib.LoadFromFile(Temp("mask.png")));
    p = dib.GetPixelData();
    // The way back gives 255 - 255 = 0 and 255 - 55 = 200 on white. The clear pixel must keep its
    // white colour through the PNG too.
    EXPECT_EQ(std::vector<int>(p, p + 8), std::vector<int>(mask, mask + 8));
}

TEST_F(Dib, LoadingRefusesBadData)
{
    CDib dib;
    EXPECT_FALSE(dib.LoadFromFile(Temp("missing.png")));
    const unsigned char junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_FALSE(dib.LoadFromMemory(sizeof junk, junk));
    EXPECT_FALSE(dib.HasImage());
    EXPECT_FALSE(dib.SetFileImage(nullptr));
    // The same object loads a good file after the refusals, so they leave nothing behind that
    // blocks it.
    EXPECT_TRUE(dib.LoadFromFile(ImagePath("rgba.png")));
    EXPECT_EQ(dib.GetWidth(), 3);
    EXPECT_EQ(dib.GetHeight(), 2);
}

TEST_F(Dib, ResizeAndResizedCopies)
{
    auto jpg = Loaded("rgb.jpg");
    // The copy belongs to the caller and keeps the depth of 24 bits.
    std::unique_ptr<CDib> small(jpg->CreateResizedCopy(4, 4));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->GetWidth(), 4);
    EXPECT_EQ(small->GetBitsPerPixel(), 24);
    ASSERT_TRUE(jpg->Resize(8, 2, true));
    EXPECT_EQ(jpg->GetWidth(), 8);
    EXPECT_EQ(jpg->GetFileFormat(), FileImage::kFormatJPEG);
    // Loading the picture's file image into another object shows that the encoded form was made
    // again at 8 x 2, and that it is not still the 16 pixel wide original.
    CDib back;
    ASSERT_TRUE(back.SetFileImage(jpg->GetFileImage()));
    EXPECT_EQ(back.GetWidth(), 8);
    EXPECT_EQ(back.GetHeight(), 2);
}

// The stored form per target version: GIF and TGA become PNG for the older versions, and only the
// newer ones carry the JPEG quality.
TEST_F(Dib, StoresPerFileVersion)
{
    auto gif = Loaded("palette.gif");
    auto jpg = Loaded("rgb.jpg");
    auto png = Loaded("rgba.png");
    const size_t jpgLength = ImageFixture("rgb.jpg").size();
    const size_t gifLength = ImageFixture("palette.gif").size();

    Bytes b = StoreFor(KORVANTA5_0, *gif);
    EXPECT_EQ(Word(b, 0), FileImage::kFormatPNG);
    // A record starts with four bytes of format and four of length, so the length is the whole
    // size less 8.
    EXPECT_EQ(Word(b, 4), b.size() - 8);
    // The conversion to PNG affects what is written; the picture in memory remains a GIF.
    EXPECT_EQ(gif->GetFileFormat(), FileImage::kFormatGIF);

    b = StoreFor(KORVANTA7_0, *gif);
    EXPECT_EQ(Word(b, 0), FileImage::kFormatGIF);
    EXPECT_EQ(Word(b, 4), gifLength);
    EXPECT_EQ(b.size(), 8 + gifLength);

    b = StoreFor(KORVANTA7_0, *jpg);
    ASSERT_EQ(b.size(), 12 + jpgLength);
    // The quality follows the picture data, at offset 8 + length, which makes the record 12 bytes
    // longer than the data. Version 5 and the PNG below leave it out.
    EXPECT_EQ(Word(b, 8 + jpgLength), static_cast<DWORD>(jpg->GetFileQuality()));
    EXPECT_EQ(StoreFor(KORVANTA5_0, *jpg).size(), 8 + jpgLength);
    EXPECT_EQ(StoreFor(KORVANTA7_0, *png).size(), 8 + ImageFixture("rgba.png").size());
    // An unknown version gets the format code only, and both the version and the writer say so.
    testing::internal::CaptureStderr();
    EXPECT_EQ(StoreFor(1234, *png).size(), 4u);
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_NE(report.find("`version == KORVANTA7_0 ||"), std::string::npos) << report;
    EXPECT_NE(report.find("dib.cpp:"), std::string::npos) << report;
}

TEST_F(Dib, RoundTripsPerFileVersion)
{
    auto jpg = Loaded("rgb.jpg");
    for (int version : {KORVANTA3_0, KORVANTA4_0, KORVANTA5_0, KORVANTA6_0, KORVANTA7_0})
    {
        Bytes b = StoreFor(version, *jpg);
        // The reader goes by the schema and not by the version, so the two must match: versions
        // from KORVANTA6_0 on are read with schema 3, the earlier ones with 2.
        SchemaScope schemas({{RUNTIME_CLASS(CDib), version >= KORVANTA6_0 ? 3u : 2u}});
        CDib back;
        Load(b, [&](CArchive& ar) { back.Serialize(ar); });
        // The comparison is of file bytes, so a JPEG that was decoded and encoded again on the way
        // would be likely to fail here.
        EXPECT_TRUE(back.IsSameImage(jpg.get())) << version;
        EXPECT_EQ(back.GetWidth(), 16);
        EXPECT_EQ(back.GetFileFormat(), FileImage::kFormatJPEG);
    }
}

TEST_F(Dib, LoadsOlderSchemas)
{
    struct Case
    {
        const char* fixture;
        UINT schema;
        unsigned format;
        int width;
    } cases[] = {{"dib_schema1_png.bin", 1, FileImage::kFormatPNG, 3},
                 {"dib_schema2_jpeg.bin", 2, FileImage::kFormatJPEG, 16},
                 {"dib_schema3_jpeg.bin", 3, FileImage::kFormatJPEG, 16}};
    for (const Case& c : cases)
    {
        SchemaScope schemas({{RUNTIME_CLASS(CDib), c.schema}});
        CDib dib;
        Bytes b = ModelFixture(c.fixture);
        ASSERT_FALSE(b.empty()) << c.fixture;
        Load(b,
             [&](CArchive& ar)
             {
                 dib.Serialize(ar);
                 // Nothing may be left over: a reader that took a field too few would leave its
                 // bytes behind, where the next object in a real file would start.
                 EXPECT_EQ(ar.GetBytesLeft(), 0u) << c.fixture;
             });
        EXPECT_EQ(dib.GetFileFormat(), c.format) << c.fixture;
        EXPECT_EQ(dib.GetWidth(), c.width) << c.fixture;
    }
    {
        SchemaScope schemas({{RUNTIME_CLASS(CDib), 3u}});
        CDib dib;
        Load(ModelFixture("dib_schema3_jpeg.bin"), [&](CArchive& ar) { dib.Serialize(ar); });
        // 85 comes from the record. It differs from the 70 used for the picture's own encoding, so
        // a default could not pass for it.
        EXPECT_EQ(dib.GetFileQuality(), 85);
    }
    {
        SchemaScope schemas({{RUNTIME_CLASS(CDib), 0u}});
        CDib dib;
        Load(ModelFixture("dib_schema2_jpeg.bin"),
             [&](CArchive& ar)
             {
                 dib.Serialize(ar);
                 // With schema 0 no byte is consumed and no picture results.
                 EXPECT_EQ(ar.GetBytesLeft(), ModelFixture("dib_schema2_jpeg.bin").size());
             });
        EXPECT_FALSE(dib.HasImage());
    }
    {
        SchemaScope schemas({{RUNTIME_CLASS(CDib), 3u}});
        CDib dib;
        // A record with a format but a length of zero is valid and stands for no picture.
        Bytes zero = LittleEndian<DWORD>(FileImage::kFormatPNG);
        Append(zero, LittleEndian<DWORD>(0));
        Load(zero, [&](CArchive& ar) { dib.Serialize(ar); });
        EXPECT_FALSE(dib.HasImage());
        EXPECT_EQ(dib.GetFileImage(), nullptr);
    }
}

TEST_F(Dib, RefusesLyingLength)
{
    SchemaScope schemas({{RUNTIME_CLASS(CDib), 3u}});
    CDib dib;
    Bytes b = ReadFile(std::string(KV_TEST_DATA) + "/invalid/dib_lying_length.bin");
    // A missing fixture would also fail to load and let the test pass for the wrong reason.
    ASSERT_FALSE(b.empty());
    EXPECT_TRUE(LoadFails(b, [&](CArchive& ar) { dib.Serialize(ar); }));
    // The failed read must not leave a partly loaded picture.
    EXPECT_FALSE(dib.HasImage());
}

TEST_F(Dib, ResourceNames)
{
    EXPECT_EQ(CDib::GetResourceImageName(941), CString(u"NoStyleTemplate"));
    // An id without a name gives an empty string, which the resource loader below has to turn into
    // a failure.
    EXPECT_TRUE(CDib::GetResourceImageName(1).IsEmpty());
    EXPECT_EQ(CDib().GetEntityType(), 11);
}

TEST_F(Dib, LoadsTheNamedResourcePictureAsBMP)
{
    // The main bundle is shared by the whole process, so its path is put back at the end. The
    // checks between are EXPECTs, which carry on after a failure and so reach that line.
    const std::filesystem::path saved = platform::Bundle::main().resourcePath();
    platform::Bundle::main().setResourcePath(std::filesystem::path(KV_TEST_DATA) / ".." / ".." / "Resources");
    CDib dib;
    EXPECT_TRUE(dib.LoadFromResource(941));
    EXPECT_EQ(dib.GetFileFormat(), FileImage::kFormatBMP);
    EXPECT_GT(dib.GetWidth(), 0);
    EXPECT_FALSE(dib.LoadFromResource(1)); // no picture has the empty name
    // The failed load also drops the picture that the first one had brought in.
    EXPECT_FALSE(dib.HasImage());
    platform::Bundle::main().setResourcePath(saved);
}

TEST_F(Dib, BitmapForTheUserInterfaceIsMadeOnceAndDroppedWithThePicture)
{
    CDib empty;
    EXPECT_EQ(empty.GetBitmapImageRep(), nullptr);

    std::unique_ptr<CDib> pDib = Loaded("rgba.png");
    platform::BitmapImageRep* pRep = pDib->GetBitmapImageRep();
    ASSERT_NE(pRep, nullptr);
    // The second call returns the same pointer: the bitmap is kept by the picture, and the caller
    // does not delete it.
    EXPECT_EQ(pDib->GetBitmapImageRep(), pRep);
    EXPECT_EQ(pRep->pixelsWide(), pDib->GetWidth());
    EXPECT_EQ(pRep->pixelsHigh(), pDib->GetHeight());
    EXPECT_EQ(pRep->bitsPerPixel(), pDib->GetBitsPerPixel());
    const ImageRep* pImage = pDib->GetImageRep();
    EXPECT_TRUE(
        std::equal(pImage->GetBits(), pImage->GetBits() + pImage->GetImageSize(), pRep->bitmapData()));

    // A new picture makes a new bitmap of its own pixels; a copy of the bitmap starts without one.
    CDib copy(*pDib);
    // The old bitmap must go with the old pixels. Both pictures are 3 pixels wide, so the sample
    // count, 3 for 24 bits, says more than the width.
    ASSERT_TRUE(pDib->Create(3, 2, 24, nullptr, 1.0));
    platform::BitmapImageRep* pNew = pDib->GetBitmapImageRep();
    ASSERT_NE(pNew, nullptr);
    EXPECT_EQ(pNew->pixelsWide(), 3);
    EXPECT_EQ(pNew->samplesPerPixel(), 3);
    EXPECT_NE(copy.GetBitmapImageRep(), nullptr);
    pDib->Clear();
    EXPECT_EQ(pDib->GetBitmapImageRep(), nullptr);
}

namespace
{

// One reader of pictures in model files: how the file carries a holder of a picture (the holder written
// stays alive until the answered function frees it, so that the next one is another object), and how a
// reader makes the holder again, answering the picture it holds and what frees the holder.
struct PictureReader
{
    const char* name;
    // Decides whether two readers may end up with the same object: sharing needs both of them to
    // count.
    bool bCounts; // holds a reference; otherwise keeps a picture of its own
    // Freeing is put off because an archive knows objects by their address. A second holder
    // allocated where a freed first one stood would be taken for the first.
    std::function<std::function<void()>(CArchive&, CDib*)> write;
    std::function<std::pair<CDib*, std::function<void()>>(CArchive&)> read;
};

std::vector<PictureReader> PictureReaders()
{
    using Read = std::pair<CDib*, std::function<void()>>;
    return {
        {"texture", true,
         [](CArchive& ar, CDib* pDib)
         {
             auto* pTexture = new CTexture(u"a.png", pDib, 1.0, 1.0);
             ar.WriteObject(pTexture);
             return std::function<void()>([pTexture] { delete pTexture; });
         },
         [](CArchive& ar)
         {
             CTexture* pTexture = nullptr;
             ar >> pTexture;
             return Read(pTexture->GetDib(), [pTexture] { delete pTexture; });
         }},
        {"component thumbnail", true,
         [](CArchive& ar, CDib* pDib)
         {
             auto* pThumbnail = new CThumbnail(CCamera(), pDib);
             ar.WriteObject(pThumbnail);
             return std::function<void()>([pThumbnail] { delete pThumbnail; });
         },
         [](CArchive& ar)
         {
             CThumbnail* pThumbnail = nullptr;
             ar >> pThumbnail;
             return Read(pThumbnail->GetImage(), [pThumbnail] { delete pThumbnail; });
         }},
        {"background image", true,
         [](CArchive& ar, CDib* pDib)
         {
             auto* pImage = new CBackgroundImage;
             // The reference taken here is the one that the returned function releases, and this
             // frees the holder.
             pImage->AddReference();
             pImage->SetDib(pDib);
             ar.WriteObject(pImage);
             return std::function<void()>([pImage] { pImage->Release(); });
         },
         [](CArchive& ar)
         {
             CBackgroundImage* pImage = nullptr;
             ar >> pImage;
             pImage->AddReference();
             return Read(pImage->GetDib(), [pImage] { pImage->Release(); });
         }},
        {"watermark", true,
         [](CArchive& ar, CDib* pDib)
         {
             auto* pWatermark = new CWatermark(u"Logo");
             pWatermark->AddRef();
             pWatermark->SetDib(pDib);
             ar.WriteObject(pWatermark);
             return std::function<void()>([pWatermark] { pWatermark->Release(); });
         },
         [](CArchive& ar)
         {
             CWatermark* pWatermark = nullptr;
             ar >> pWatermark;
             pWatermark->AddRef();
             return Read(pWatermark->GetDib(), [pWatermark] { pWatermark->Release(); });
         }},
        // The model's thumbnails, the summaries' pictures and the edge strokes read this way.
        {"sole owner", false,
         [](CArchive& ar, CDib* pDib)
         {
             // The picture is written without a holder around it. There is nothing to free, as the
             // caller keeps the picture.
             ar.WriteObject(pDib);
             return std::function<void()>([] {});
         },
         [](CArchive& ar)
         {
             // The picture read this way belongs to the caller outright and is deleted directly,
             // without a reference count.
             CDib* pDib = CDib::ReadOwned(ar);
             return Read(pDib, [pDib] { delete pDib; });
         }},
    };
}

} // namespace

// A broken file can make one picture reachable from two readers through a back-reference. Whichever
// reader comes first and whichever holder goes first, the picture is freed once, after its last holder
// (the address checker watches this test), and a reader that keeps its own never takes another's.
TEST_F(Dib, PictureReachedTwiceThroughABackReferenceIsFreedOnce)
{
    // Two versions, five first readers, five second readers and two orders of freeing make 2 * 5 *
    // 5 * 2 = 100 runs.
    for (const int version : {KORVANTA6_0, KORVANTA7_0})
    {
        FileVersionScope scope(version);
        for (const PictureReader& first : PictureReaders())
        {
            for (const PictureReader& second : PictureReaders())
            {
                for (const bool bFirstGoesFirst : {true, false})
                {
                    SCOPED_TRACE(std::string(first.name) + " then " + second.name + " at " +
                                 std::to_string(version) +
                                 (bFirstGoesFirst ? ", first freed first" : ", second freed first"));
                    std::vector<unsigned char> pixels(4 * 4 * 3, 0x60);
                    auto* pShared = new CDib;
                    ASSERT_TRUE(pShared->Create(4, 4, 24, pixels.data(), 1.0));
                    // The test's own reference keeps the picture alive while the holders come and
                    // go; otherwise freeing the first holder could delete it.
                    pShared->AddReference();
                    // Output is captured from here until the last check of the run, which covers
                    // writing, reading and freeing.
                    testing::internal::CaptureStdout();
                    const Bytes bytes = Store(
                        [&](CArchive& ar)
                        {
                            const std::function<void()> freeFirst = first.write(ar, pShared);
                            // The second holder is written while the first still exists, so the
                            // picture is met again as a known object and stored as a
                            // back-reference.
                            const std::function<void()> freeSecond = second.write(ar, pShared);
                            freeFirst();
                            freeSecond();
                        });
                    // Drops the last reference, so the picture written is gone before anything is
                    // read and the readers have to make their own.
                    pShared->Release();
                    std::pair<CDib*, std::function<void()>> a, b;
                    testing::internal::CaptureStderr();
                    Load(bytes,
                         [&](CArchive& ar)
                         {
                             a = first.read(ar);
                             b = second.read(ar);
                         });
                    const std::string report = testing::internal::GetCapturedStderr();
                    // A background image meeting only a picture another reader keeps as its own reads
                    // none; where its record says the full picture is stored (version 7), it says so.
                    const bool bReported = std::string(second.name) == "background image" &&
                                           b.first == nullptr && version == KORVANTA7_0;
                    EXPECT_EQ(report.find("failed assertion") != std::string::npos, bReported) << report;
                    if (bReported)
                    {
                        EXPECT_NE(report.find("`image_dib_ != NULL'"), std::string::npos);
                    }
                    // The first reader meets the picture in full, so it has to get one whatever
                    // its kind.
                    ASSERT_NE(a.first, nullptr);
                    if (b.first != nullptr)
                    {
                        // The second reader may get none, the same object or a separate one, but
                        // what it gets must show the same image.
                        EXPECT_TRUE(b.first->IsSameImage(a.first));
                        // Shared only between holders that count it.
                        if (b.first == a.first)
                        {
                            EXPECT_TRUE(first.bCounts && second.bCounts);
                            // Exactly one reference for each of the two holders: one fewer would
                            // free the picture early, one more would leak it.
                            EXPECT_EQ(a.first->GetReferenceCount(), 2);
                        }
                    }
                    // Both orders matter, because a wrong count may show only when a particular
                    // holder goes last.
                    if (bFirstGoesFirst)
                    {
                        a.second();
                        b.second();
                    }
                    else
                    {
                        b.second();
                        a.second();
                    }
                    // No picture freed while held, or released too often (a reader that meets none where
                    // it wants one may say so).
                    EXPECT_EQ(testing::internal::GetCapturedStdout().find("reference_count_"),
                              std::string::npos);
                }
            }
        }
    }
}
