// The pictures of a model being read: each decoded within one budget for the whole model, and each one
// that does not decode or does not fit left out alone, named once, while the model opens with all the
// rest and saves what it holds. The pictures are made here: an arithmetic-coded JPEG (a few hundred
// bytes for any size), a one-bit Deflate TIFF, PNGs that declare more than they hold, a GIF cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "foundation/messagelog.h"
#include "image/fileimage.h"
#include "image/imagerep.h"
#include "model/components/component.h"
#include "model/materials/dib.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/materials/picturereadscope.h"
#include "model/materials/texture.h"
#include "model/root/korvantamodel.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "platform/base/clock.h"
#include "tests/support/allocationmeter.h"
#include "tests/support/model_helpers.h"
#include "tests/support/picture_helpers.h"
#include "tests/support/topology_helpers.h"

using tavrel::utils::CColor;

namespace
{

using kvtest::ArithmeticJpeg;
using kvtest::GifCutShort;
using kvtest::GreyPng;
using kvtest::kPngSignature;
using kvtest::OneBitDeflateTiff;
using kvtest::PngDeclaring;
using kvtest::PngDeclaringChunk;
using kvtest::ProgressiveJpegOfScans;
using kvtest::WithFrameSize;
using kvtest::WithoutEndMarker;
using Pixels = std::vector<unsigned char>;

struct HeldPictures
{
    std::vector<CTexture*> textures;
    std::vector<CWatermark*> screenImages;
};

HeldPictures PicturesOf(CKorvantaModel& model)
{
    HeldPictures held;
    CMaterialManager* pMaterials = model.GetRootComponent()->GetMaterialManager();
    for (int i = 0; i < pMaterials->GetCount(); ++i)
        if (auto* pMaterial = dynamic_cast<CMaterial*>(pMaterials->GetAt(i)))
            held.textures.push_back(pMaterial->GetTexture());
    CWatermarkManager* pScreen = model.GetWatermarkManager();
    for (int i = 0; i < pScreen->GetCount(); ++i)
        if (pScreen->GetAt(i) != nullptr)
            held.screenImages.push_back(pScreen->GetAt(i));
    return held;
}

// The decoded bytes of every picture the model holds, each counted once.
uint64_t DecodedBytes(CKorvantaModel& model)
{
    std::vector<const CDib*> seen;
    uint64_t total = 0;
    const HeldPictures held = PicturesOf(model);
    auto count = [&](const CDib* pDib)
    {
        if (pDib == nullptr || pDib->GetImageRep() == nullptr ||
            std::find(seen.begin(), seen.end(), pDib) != seen.end())
            return;
        seen.push_back(pDib);
        total += static_cast<uint64_t>(pDib->GetImageRep()->GetImageSize());
    };
    for (const CTexture* pTexture : held.textures)
        count(pTexture != nullptr ? pTexture->GetDib() : nullptr);
    for (const CWatermark* pScreen : held.screenImages)
        count(pScreen->GetDib());
    return total;
}

std::string DescribeAll(const std::vector<CDroppedPicture>& dropped)
{
    std::string text;
    for (const CDroppedPicture& picture : dropped)
        text += std::string(picture.Describe().ToUTF8()) + "\n";
    return text;
}

CDroppedPicture Dropped(CDroppedPicture::Holder holder, const char16_t* name, CDroppedPicture::Reason reason)
{
    CDroppedPicture dropped;
    dropped.m_holder = holder;
    dropped.m_name = name;
    dropped.m_reason = reason;
    return dropped;
}

class PictureReadTest : public ModelTest
{
protected:
    void TearDown() override
    {
        CPictureReadScope::SetModelBudget(kDefaultBudget);
        CVersionInfo::SetFileVersion(KORVANTA7_0);
        ModelTest::TearDown();
    }

    static Bytes Write(CKorvantaModel& model)
    {
        CVersionInfo::SetFileVersion(KORVANTA7_0);
        // The pictures that did not decode are written as the model holds them: the check before the
        // write has its say on the error stream, which is not what these tests look at.
        testing::internal::CaptureStderr();
        Bytes bytes = StoreBytes([&model](CArchive& ar) { model.Serialize(ar); });
        testing::internal::GetCapturedStderr();
        return bytes;
    }

    static bool Read(CKorvantaModel& model, Bytes bytes)
    {
        CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
        return model.Load(file);
    }

    static constexpr uint64_t kDefaultBudget = 256ull << 20;
};

} // namespace

TEST_F(PictureReadTest, TheModelsBudgetIs256MB)
{
    EXPECT_EQ(CPictureReadScope::GetModelBudget(), kDefaultBudget);
    CPictureReadScope scope(10);
    EXPECT_EQ(CPictureReadScope::Current(), &scope);
    EXPECT_TRUE(scope.Take(6));
    EXPECT_FALSE(scope.Take(5));
    EXPECT_TRUE(scope.Take(4));
    scope.Give(3);
    EXPECT_EQ(scope.GetTaken(), 7u);
    {
        CPictureReadScope inner(0);
        CPictureReadScope::NoteDropped(CDroppedPicture::kTexture, u"a.png", CDroppedPicture::kUndecodable);
        EXPECT_EQ(inner.GetDropped().size(), 1u);
    }
    EXPECT_EQ(CPictureReadScope::Current(), &scope);
    EXPECT_TRUE(scope.GetDropped().empty());
}

// Each picture as the texture of a material and as a screen image: kept in its own depth when it
// decodes within the budget, else left out and named, with the texture's average colour kept.
TEST_F(PictureReadTest, EachPictureAsATextureAndAsAScreenImage)
{
    struct Case
    {
        const char* what;
        Pixels bytes;
        uint32_t format;
        uint64_t budget;
        int reason; // 0: kept
        int width, height, bitsPerPixel;
    } cases[] = {
        {"an arithmetic JPEG within the budget", ArithmeticJpeg(1024, 1024, 3, 90), FileImage::kFormatJPEG,
         8u << 20, 0, 1024, 1024, 24},
        {"an arithmetic JPEG of the largest size", WithFrameSize(ArithmeticJpeg(16, 16, 3, 90), 16384, 8192),
         FileImage::kFormatJPEG, kDefaultBudget, CDroppedPicture::kOverBudget, 0, 0, 0},
        {"a one-bit Deflate TIFF", OneBitDeflateTiff(2048, 2048), FileImage::kFormatTIFF, 16u << 20, 0, 2048,
         2048, 8},
        {"a one-bit Deflate TIFF beyond the budget", OneBitDeflateTiff(2048, 2048), FileImage::kFormatTIFF,
         3u << 20, CDroppedPicture::kOverBudget, 0, 0, 0},
        {"a PNG declaring a huge picture", PngDeclaring(65535, 2048), FileImage::kFormatPNG, kDefaultBudget,
         CDroppedPicture::kUndecodable, 0, 0, 0},
        {"a PNG of its signature alone", kPngSignature, FileImage::kFormatPNG, kDefaultBudget,
         CDroppedPicture::kUndecodable, 0, 0, 0},
        {"a GIF cut short", GifCutShort(), FileImage::kFormatGIF, kDefaultBudget,
         CDroppedPicture::kUndecodable, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CColor average(10, 20, 30, 255);
        auto* pWritten = new CKorvantaModel;
        kvtest::AddTexturedMaterial(*pWritten, u"Cloth", c.bytes, c.format, average);
        kvtest::AddScreenImage(*pWritten, u"Logo", c.bytes, c.format);
        const Bytes file = Write(*pWritten);
        pWritten->Release();

        CPictureReadScope::SetModelBudget(c.budget);
        auto* pRead = new CKorvantaModel;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(Read(*pRead, file));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        const HeldPictures held = PicturesOf(*pRead);
        ASSERT_EQ(held.textures.size(), 1u);
        ASSERT_EQ(held.screenImages.size(), 1u);
        ASSERT_NE(held.textures[0], nullptr);
        EXPECT_LE(DecodedBytes(*pRead), c.budget);
        if (c.reason == 0)
        {
            EXPECT_TRUE(CPictureReadScope::GetDroppedPictures(pRead).empty());
            for (const CDib* pDib : {held.textures[0]->GetDib(), held.screenImages[0]->GetDib()})
            {
                ASSERT_NE(pDib, nullptr);
                EXPECT_EQ(pDib->GetWidth(), c.width);
                EXPECT_EQ(pDib->GetHeight(), c.height);
                EXPECT_EQ(pDib->GetBitsPerPixel(), c.bitsPerPixel);
            }
        }
        else
        {
            const auto reason = static_cast<CDroppedPicture::Reason>(c.reason);
            const std::vector<CDroppedPicture> expected = {
                Dropped(CDroppedPicture::kTexture, u"Cloth", reason),
                Dropped(CDroppedPicture::kScreenImage, u"Logo", reason)};
            EXPECT_EQ(CPictureReadScope::GetDroppedPictures(pRead), expected);
            EXPECT_EQ(held.textures[0]->GetDib(), nullptr);
            EXPECT_EQ(held.textures[0]->GetAverageColor(), average);
            EXPECT_EQ(held.screenImages[0]->GetDib(), nullptr);
        }
        pRead->Release();
    }
}

// The one-bit TIFF keeps its white and black as grey bytes, whichever way round the file has them.
TEST_F(PictureReadTest, AOneBitTiffDecodesToGreyBytes)
{
    Pixels tiff = OneBitDeflateTiff(16, 2);
    FileImage file;
    ASSERT_TRUE(file.SetData(static_cast<uint32_t>(tiff.size()), tiff.data(), -1));
    tavrel::imageutils::ImageRep image;
    ASSERT_TRUE(image.DecodeFileImage(file));
    EXPECT_EQ(image.GetBytesPerPixel(), 1);
    EXPECT_EQ(image.GetBits()[0], 255);
    EXPECT_EQ(image.GetBits()[31], 255);
}

// Twenty-four textures of a kilobyte or less that each decode to 3 MB: the first ones that fit are
// kept, every other one is named once, and the model holds no more than the budget.
TEST_F(PictureReadTest, TwentyFourTexturesShareTheBudget)
{
    auto* pWritten = new CKorvantaModel;
    std::vector<std::u16string> names;
    for (int i = 0; i < 24; ++i)
    {
        names.push_back(u"cloth" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".jpg");
        const Pixels jpeg = ArithmeticJpeg(1024, 1024, 3, static_cast<unsigned char>(10 * i));
        EXPECT_LT(jpeg.size(), 1024u);
        kvtest::AddTexturedMaterial(*pWritten, names.back().c_str(), jpeg, FileImage::kFormatJPEG,
                                    CColor(1, 2, 3, 255));
    }
    const Bytes file = Write(*pWritten);
    pWritten->Release();

    const uint64_t budget = 16u << 20;
    CPictureReadScope::SetModelBudget(budget);
    auto* pRead = new CKorvantaModel;
    ASSERT_TRUE(Read(*pRead, file));
    const HeldPictures held = PicturesOf(*pRead);
    ASSERT_EQ(held.textures.size(), 24u);
    const int kept = static_cast<int>(budget / (3u * 1024 * 1024));
    std::vector<CDroppedPicture> expected;
    for (int i = 0; i < 24; ++i)
    {
        EXPECT_EQ(held.textures[static_cast<size_t>(i)]->GetDib() != nullptr, i < kept) << i;
        if (i >= kept)
            expected.push_back(Dropped(CDroppedPicture::kTexture, names[static_cast<size_t>(i)].c_str(),
                                       CDroppedPicture::kOverBudget));
    }
    EXPECT_EQ(CPictureReadScope::GetDroppedPictures(pRead), expected);
    EXPECT_LE(DecodedBytes(*pRead), budget);
    pRead->Release();
}

// A model with a cube, a good texture and screen image, and a texture and a screen image that do not
// decode: it opens with its geometry and counts, names the two, and saves what it holds, which reads
// back as saved.
TEST_F(PictureReadTest, AnUndecodableTextureAndScreenImageLeaveTheModelWhole)
{
    // The save time is part of the bytes.
    platform::VirtualClockScope clock(1767225600.0);
    auto* pWritten = new CKorvantaModel;
    {
        CUndoSuspend suspend(true);
        kvtest::Topology cube = kvtest::BuildUnitCube();
        std::vector<CEntity*> faces(cube.m_faces.begin(), cube.m_faces.end());
        pWritten->GetRootComponent()->AddEntities(faces);
    }
    const Pixels good = ArithmeticJpeg(16, 16, 3, 200);
    kvtest::AddTexturedMaterial(*pWritten, u"good.jpg", good, FileImage::kFormatJPEG, CColor(1, 2, 3, 255));
    kvtest::AddTexturedMaterial(*pWritten, u"broken.png", kPngSignature, FileImage::kFormatPNG,
                                CColor(40, 50, 60, 255));
    kvtest::AddScreenImage(*pWritten, u"Cut", GifCutShort(), FileImage::kFormatGIF);
    kvtest::AddScreenImage(*pWritten, u"Fine", good, FileImage::kFormatJPEG);
    const int elements = pWritten->GetRootComponent()->GetElementCount();
    const Bytes file = Write(*pWritten);
    pWritten->Release();

    auto* pRead = new CKorvantaModel;
    ASSERT_TRUE(Read(*pRead, file));
    const std::vector<CDroppedPicture> expected = {
        Dropped(CDroppedPicture::kTexture, u"broken.png", CDroppedPicture::kUndecodable),
        Dropped(CDroppedPicture::kScreenImage, u"Cut", CDroppedPicture::kUndecodable)};
    EXPECT_EQ(CPictureReadScope::GetDroppedPictures(pRead), expected);
    EXPECT_EQ(pRead->GetRootComponent()->GetElementCount(), elements);
    HeldPictures held = PicturesOf(*pRead);
    ASSERT_EQ(held.textures.size(), 2u);
    ASSERT_EQ(held.screenImages.size(), 2u);
    EXPECT_NE(held.textures[0]->GetDib(), nullptr);
    EXPECT_EQ(held.textures[1]->GetDib(), nullptr);
    EXPECT_EQ(held.textures[1]->GetAverageColor(), CColor(40, 50, 60, 255));
    EXPECT_EQ(held.screenImages[0]->GetDib(), nullptr);
    EXPECT_NE(held.screenImages[1]->GetDib(), nullptr);
    EXPECT_EQ(DescribeAll(CPictureReadScope::GetDroppedPictures(pRead)),
              "The picture of the texture \u201Cbroken.png\u201D was left out: it could not be read.\n"
              "The picture of the screen image \u201CCut\u201D was left out: it could not be read.\n");

    // Saved, it holds what it held: the texture without its picture, and the screen images that have a
    // picture (a list writes no screen image without one). Read again, nothing is left out, and its
    // bytes hold.
    const Bytes saved = Write(*pRead);
    auto* pReopened = new CKorvantaModel;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Read(*pReopened, saved));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(CPictureReadScope::GetDroppedPictures(pReopened).empty());
    EXPECT_EQ(pReopened->GetRootComponent()->GetElementCount(), elements);
    held = PicturesOf(*pReopened);
    ASSERT_EQ(held.textures.size(), 2u);
    ASSERT_EQ(held.screenImages.size(), 1u);
    EXPECT_NE(held.textures[0]->GetDib(), nullptr);
    EXPECT_EQ(held.textures[1]->GetDib(), nullptr);
    EXPECT_EQ(held.textures[1]->GetAverageColor(), CColor(40, 50, 60, 255));
    EXPECT_EQ(held.screenImages[0]->GetName(), CString(u"Fine"));
    EXPECT_NE(held.screenImages[0]->GetDib(), nullptr);
    EXPECT_EQ(Write(*pReopened), saved);
    pReopened->Release();
    pRead->Release();
}

namespace
{

// pictureAa, pictureBa, ... pictureZa, pictureAb, ...
std::u16string NameOf(int i)
{
    return u"picture" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
           std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
}

// A model of count pictures of the bytes, as textures or as screen images, written as a file holds it.
Bytes ModelOf(const Pixels& bytes, uint32_t format, int count, bool bScreenImages)
{
    auto* pModel = new CKorvantaModel;
    for (int i = 0; i < count; ++i)
    {
        const std::u16string name = NameOf(i);
        if (bScreenImages)
            kvtest::AddScreenImage(*pModel, name.c_str(), bytes, format);
        else
            kvtest::AddTexturedMaterial(*pModel, name.c_str(), bytes, format, CColor(1, 2, 3, 255));
    }
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    testing::internal::CaptureStderr();
    Bytes file = StoreBytes([pModel](CArchive& ar) { pModel->Serialize(ar); });
    testing::internal::GetCapturedStderr();
    pModel->Release();
    return file;
}

constexpr uint64_t kMB = 1u << 20;

} // namespace

// The pictures hostile models are made of, once or a hundred times over, as textures and as screen
// images: each model opens with every picture it cannot hold named, and at no moment does its read
// hold more than its budget and a little for the model itself, whatever the pictures declare.
TEST_F(PictureReadTest, HostilePicturesOpenWithinTheBudget)
{
    if (!kvtest::AllocationMeter::Available())
        GTEST_SKIP() << "the heap is metered through the address sanitizer";
    const Pixels text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'};
    const struct
    {
        const char* what;
        Pixels bytes;
        uint32_t format;
        int count;
        CDroppedPicture::Reason reason;
        int kept;
    } cases[] = {
        {"a PNG of 102 bytes whose chunk declares 2 GB", PngDeclaringChunk("tEXt", 0x7ffffff0, text),
         FileImage::kFormatPNG, 1, CDroppedPicture::kUndecodable, 0},
        {"a progressive arithmetic JPEG of 9000 x 9000", ProgressiveJpegOfScans(9000, 9000, 0),
         FileImage::kFormatJPEG, 1, CDroppedPicture::kOverBudget, 0},
        // 241 MB decoded fit the budget; its coefficients beside them, 482 MB more, do not.
        {"a progressive arithmetic JPEG of 2512 x 32032", ProgressiveJpegOfScans(2512, 32032, 0),
         FileImage::kFormatJPEG, 1, CDroppedPicture::kOverBudget, 0},
        {"25 progressive arithmetic JPEGs of 5700 x 5700 without their end",
         WithoutEndMarker(ProgressiveJpegOfScans(5700, 5700, 0)), FileImage::kFormatJPEG, 25,
         CDroppedPicture::kUndecodable, 0},
        {"100 of them", WithoutEndMarker(ProgressiveJpegOfScans(5700, 5700, 0)), FileImage::kFormatJPEG, 100,
         CDroppedPicture::kUndecodable, 0},
        // 7.29 MB each decoded, a byte a pixel: 36 fit in 256 MB.
        {"100 one-bit PNGs of 2700 x 2700", GreyPng(2700, 2700, 1), FileImage::kFormatPNG, 100,
         CDroppedPicture::kOverBudget, 36},
    };
    for (const auto& c : cases)
        for (bool bScreenImages : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (bScreenImages ? " as screen images" : " as textures"));
            EXPECT_LT(c.bytes.size(), 2048u);
            const Bytes file = ModelOf(c.bytes, c.format, c.count, bScreenImages);
            auto* pRead = new CKorvantaModel;
            {
                kvtest::AllocationMeter meter;
                ASSERT_TRUE(Read(*pRead, file));
                EXPECT_LE(meter.GetPeak(), kDefaultBudget + 16 * kMB);
                EXPECT_FALSE(meter.Overflowed());
            }
            const std::vector<CDroppedPicture>& dropped = CPictureReadScope::GetDroppedPictures(pRead);
            ASSERT_EQ(dropped.size(), static_cast<size_t>(c.count - c.kept));
            for (const CDroppedPicture& picture : dropped)
            {
                EXPECT_EQ(picture.m_reason, c.reason);
                EXPECT_EQ(picture.m_holder,
                          bScreenImages ? CDroppedPicture::kScreenImage : CDroppedPicture::kTexture);
            }
            EXPECT_LE(DecodedBytes(*pRead), kDefaultBudget);
            pRead->Release();
            ClearMessageLog();
        }
}

// Every scan of a progressive picture is decoding work, and a model's pictures share one allowance of
// it: the pictures whose scans would take more than is left are left out, however small their files.
TEST_F(PictureReadTest, TheModelsPicturesShareOneAllowanceOfWork)
{
    // 16 MB allow 128 M samples of work; each picture's four rounds of ten scans take 59 M.
    CPictureReadScope::SetModelBudget(16 * kMB);
    const Pixels jpeg = ProgressiveJpegOfScans(1024, 1024, 3);
    EXPECT_LT(jpeg.size(), 2048u);
    auto* pRead = new CKorvantaModel;
    ASSERT_TRUE(Read(*pRead, ModelOf(jpeg, FileImage::kFormatJPEG, 6, false)));
    const HeldPictures held = PicturesOf(*pRead);
    ASSERT_EQ(held.textures.size(), 6u);
    std::vector<CDroppedPicture> expected;
    for (size_t i = 0; i < held.textures.size(); ++i)
    {
        EXPECT_EQ(held.textures[i]->GetDib() != nullptr, i < 2) << i;
        if (i >= 2)
            expected.push_back(Dropped(CDroppedPicture::kTexture, NameOf(static_cast<int>(i)).c_str(),
                                       CDroppedPicture::kOverWork));
    }
    EXPECT_EQ(CPictureReadScope::GetDroppedPictures(pRead), expected);
    EXPECT_EQ(
        DescribeAll({expected.front()}),
        "The picture of the texture \u201CpictureCa\u201D was left out: it would take too long to decode.\n");
    pRead->Release();
}

// A picture that decodes only to be refused at its end keeps the share of the budget it would have
// held: the pictures after it find that much less, so no number of them can decode for ever.
TEST_F(PictureReadTest, APictureRefusedAfterItsDecodeKeepsItsShare)
{
    // 1024 x 1024 grey: 1 MB each, the first five with half their rows' data. Three shares leave one
    // MB, which holds a picture but not its decoder beside it.
    CPictureReadScope::SetModelBudget(4 * kMB);
    auto* pWritten = new CKorvantaModel;
    for (int i = 0; i < 5; ++i)
        kvtest::AddTexturedMaterial(
            *pWritten, (u"half" + std::u16string(1, static_cast<char16_t>(u'a' + i))).c_str(),
            GreyPng(1024, 1024, 8, 512, 2000), FileImage::kFormatPNG, CColor(1, 2, 3, 255));
    kvtest::AddTexturedMaterial(*pWritten, u"whole", GreyPng(1024, 1024, 8), FileImage::kFormatPNG,
                                CColor(1, 2, 3, 255));
    const Bytes file = Write(*pWritten);
    pWritten->Release();
    auto* pRead = new CKorvantaModel;
    ASSERT_TRUE(Read(*pRead, file));
    const std::vector<CDroppedPicture> expected = {
        Dropped(CDroppedPicture::kTexture, u"halfa", CDroppedPicture::kUndecodable),
        Dropped(CDroppedPicture::kTexture, u"halfb", CDroppedPicture::kUndecodable),
        Dropped(CDroppedPicture::kTexture, u"halfc", CDroppedPicture::kUndecodable),
        Dropped(CDroppedPicture::kTexture, u"halfd", CDroppedPicture::kOverBudget),
        Dropped(CDroppedPicture::kTexture, u"halfe", CDroppedPicture::kOverBudget),
        Dropped(CDroppedPicture::kTexture, u"whole", CDroppedPicture::kOverBudget)};
    EXPECT_EQ(CPictureReadScope::GetDroppedPictures(pRead), expected);
    pRead->Release();
}

// A model whose second screen image is cut short is refused as damaged; read five times over, it holds
// no more than none: the first screen image and its picture go with each failed read.
TEST_F(PictureReadTest, ADamagedModelOpenedFiveTimesHoldsNothing)
{
    if (!kvtest::AllocationMeter::Available())
        GTEST_SKIP() << "the heap is metered through the address sanitizer";
    auto* pWritten = new CKorvantaModel;
    kvtest::AddScreenImage(*pWritten, u"First", GreyPng(1024, 1024, 8), FileImage::kFormatPNG);
    kvtest::AddScreenImage(*pWritten, u"Second", GreyPng(1024, 1024, 8), FileImage::kFormatPNG);
    const Bytes file = Write(*pWritten);
    pWritten->Release();
    // Cut inside the second picture's bytes: the last IDAT of the file.
    size_t cut = 0;
    for (size_t i = 0; i + 4 <= file.size(); ++i)
        if (std::equal(file.begin() + static_cast<long>(i), file.begin() + static_cast<long>(i) + 4, "IDAT"))
            cut = i + 8;
    ASSERT_GT(cut, file.size() / 2);
    const Bytes damaged(file.begin(), file.begin() + static_cast<long>(cut));
    auto open = [&damaged]
    {
        auto* pRead = new CKorvantaModel;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Read(*pRead, damaged));
        testing::internal::GetCapturedStderr();
        pRead->Release();
        ClearMessageLog();
    };
    open();
    kvtest::AllocationMeter meter;
    for (int i = 0; i < 5; ++i)
        open();
    EXPECT_LT(meter.GetHeld(), 64u * 1024);
}
