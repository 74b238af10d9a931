// A decode's allowance: the memory a decoder takes, its own and the picture's, counted before it is
// taken and held to what the allowance has left, and the work of a picture's scans counted. Every
// figure is checked against what the thread really asked the heap for, metered through the
// sanitizer's allocation hooks; the pictures are made here (arithmetic-coded JPEGs of any size and
// any number of scans, PNGs with chunks of any kind and declared length).
#include "paintlib/planybmp.h"
#include "paintlib/planydec.h"
#include "paintlib/pldecodeallowance.h"
#include "paintlib/plexcept.h"
#include "tests/paintlib/paintlib_helpers.h"
#include "tests/support/allocationmeter.h"
#include "tests/support/picturebytes_helpers.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace
{

using kvtest::Pixels;

constexpr uint64_t kMB = 1u << 20;
constexpr uint64_t kNoLimit = UINT64_MAX;
// What the decoders take without counting it: libjpeg's tables, libtiff's directory, giflib's
// records, the exception's text.
constexpr uint64_t kUncounted = 512 * 1024;

struct Decoded
{
    bool bDecoded = false;
    bool bOpened = false;
    int code = PL_ERROK;
    int width = 0, height = 0;
    uint64_t metered = 0;       // the most the thread held while it decoded
    uint64_t counted = 0;       // the most the allowance held
    uint64_t work = 0;          // the work the allowance counted
    bool bRefusedBytes = false; // the allowance refused memory
    bool bRefusedWork = false;  // the allowance refused work
};

// Opens and decodes the bytes under an allowance (none for kNoLimit bytes), metering the thread.
Decoded DecodeWithin(const Pixels& bytes, uint64_t allowed, uint64_t work = kNoLimit)
{
    Decoded d;
    kvtest::AllocationMeter meter;
    {
        std::optional<PLDecodeAllowance> allowance;
        if (allowed != kNoLimit)
            allowance.emplace(allowed, work);
        {
            PLAnyPicDecoder decoder;
            PLAnyBmp bmp;
            try
            {
                decoder.OpenMemory(bytes.data(), static_cast<int>(bytes.size()));
                d.bOpened = true;
                decoder.MakeBmp(&bmp);
                d.bDecoded = true;
                d.width = bmp.GetWidth();
                d.height = bmp.GetHeight();
            }
            catch (const PLTextException& e)
            {
                d.code = e.GetCode();
            }
        }
        if (allowance)
        {
            d.counted = allowance->Get().GetPeakBytes();
            d.work = allowance->Get().GetWorkDone();
            d.bRefusedBytes = allowance->Get().HasRefusedBytes();
            d.bRefusedWork = allowance->Get().HasRefusedWork();
            // Everything taken was given back once the decoder and the bitmap went.
            EXPECT_EQ(allowance->Get().GetBytesHeld(), 0u);
        }
    }
    EXPECT_FALSE(meter.Overflowed());
    d.metered = meter.GetPeak();
    return d;
}

class DecodeAllowanceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!kvtest::AllocationMeter::Available())
            GTEST_SKIP() << "the heap is metered through the address sanitizer";
    }
};

TEST_F(DecodeAllowanceTest, TakesGivesAndRefusesAndTheInnermostIsAsked)
{
    EXPECT_EQ(PLDecodeAllowance::Current(), nullptr);
    PLDecodeAllowance outer(100, 50);
    PLDecodeAllowance::Account& a = outer.Get();
    EXPECT_EQ(PLDecodeAllowance::Current().get(), &a);
    EXPECT_TRUE(a.TakeBytes(60));
    EXPECT_FALSE(a.TakeBytes(41));
    EXPECT_TRUE(a.HasRefusedBytes());
    EXPECT_TRUE(a.TakeBytes(40));
    a.GiveBytes(70);
    EXPECT_EQ(a.GetBytesHeld(), 30u);
    EXPECT_EQ(a.GetBytesLeft(), 70u);
    EXPECT_EQ(a.GetPeakBytes(), 100u);
    a.GiveBytes(1000);
    EXPECT_EQ(a.GetBytesHeld(), 0u);
    EXPECT_TRUE(a.TakeWork(50));
    EXPECT_FALSE(a.HasRefusedWork());
    EXPECT_FALSE(a.TakeWork(1));
    EXPECT_TRUE(a.HasRefusedWork());
    EXPECT_EQ(a.GetWorkDone(), 51u);
    EXPECT_EQ(a.GetWorkLeft(), 0u);
    {
        PLDecodeAllowance inner(0, 0);
        EXPECT_EQ(PLDecodeAllowance::Current().get(), &inner.Get());
    }
    EXPECT_EQ(PLDecodeAllowance::Current().get(), &a);
}

// A bitmap's pixels are taken from the allowance it was made under and given back when they go, also
// when the allowance is gone by then.
TEST_F(DecodeAllowanceTest, ABitmapHoldsItsPixelsInItsAllowance)
{
    PLAnyBmp kept;
    {
        PLDecodeAllowance allowance(1000, 0);
        PLAnyBmp bmp;
        bmp.Create(10, 10, PLPixelFormat::A8R8G8B8);
        EXPECT_EQ(allowance.Get().GetBytesHeld(), 400u);
        EXPECT_THROW(kept.Create(20, 20, PLPixelFormat::A8R8G8B8), PLTextException);
        EXPECT_TRUE(kept.IsEmpty());
        kept.Create(10, 10, PLPixelFormat::R8G8B8);
        EXPECT_EQ(allowance.Get().GetBytesHeld(), 700u);
        bmp.Clear();
        EXPECT_EQ(allowance.Get().GetBytesHeld(), 300u);
    }
    kept.Clear();
    // Outside an allowance nothing is counted or refused.
    kept.Create(1000, 1000, PLPixelFormat::A8R8G8B8);
    EXPECT_FALSE(kept.IsEmpty());
}

// A PNG of about a hundred bytes cut inside a chunk that declares almost 2 GB: however the chunk is
// handled, the file's bytes bound what reading it takes, with an allowance and without one.
TEST_F(DecodeAllowanceTest, APngChunkTakesNoMoreThanItsFileHolds)
{
    const Pixels text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'e', 'l', 'l', 'o'};
    for (const char* type : {"tEXt", "zTXt", "iTXt", "iCCP", "sPLT", "eXIf", "pCAL", "prVW", "IDAT", "PLTE"})
    {
        SCOPED_TRACE(type);
        const Pixels png = kvtest::PngDeclaringChunk(type, 0x7ffffff0, text);
        EXPECT_LT(png.size(), 110u);
        for (uint64_t allowed : {kNoLimit, 256 * kMB})
        {
            const Decoded d = DecodeWithin(png, allowed);
            EXPECT_FALSE(d.bDecoded);
            EXPECT_LT(d.metered, kMB);
        }
    }
}

// The chunks a picture does not need are passed over unread, however much they would inflate to.
TEST_F(DecodeAllowanceTest, ChunksAPictureDoesNotNeedAreNotRead)
{
    const Pixels inflated = kvtest::Deflated(Pixels(16 * kMB, 'x'));
    auto named = [&](const Pixels& prefix)
    {
        Pixels data = prefix;
        data.insert(data.end(), inflated.begin(), inflated.end());
        return data;
    };
    const struct
    {
        const char* type;
        Pixels data;
    } cases[] = {
        {"zTXt", named({'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0})},
        {"iCCP", named({'s', 'R', 'G', 'B', 0, 0})},
        {"iTXt", named({'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 1, 0, 0, 0})},
        {"tEXt", Pixels(200000, 'y')},
        {"prVW", Pixels(200000, 'z')},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        const Decoded d = DecodeWithin(kvtest::PngWithChunk(c.type, c.data), kNoLimit);
        EXPECT_TRUE(d.bDecoded);
        EXPECT_EQ(d.width, 16);
        EXPECT_LT(d.metered, kMB);
    }
}

// A progressive JPEG keeps the coefficients of its whole image while its scans are read, two bytes a
// sample beside the picture: taken from the allowance before libjpeg makes them, so that a store the
// allowance cannot hold is refused before it is allocated, and one it can hold is all it takes.
TEST_F(DecodeAllowanceTest, AJpegsCoefficientsAreTakenFromTheAllowanceFirst)
{
    const struct
    {
        const char* what;
        Pixels jpeg;
        uint64_t allowed;
        bool bDecodes;
    } cases[] = {
        {"9000 x 9000 progressive, 729 MB", kvtest::ProgressiveJpegOfScans(9000, 9000, 0), 256 * kMB, false},
        {"2512 x 32032 progressive, 724 MB", kvtest::ProgressiveJpegOfScans(2512, 32032, 0), 256 * kMB,
         false},
        {"2048 x 2048 progressive, 36 MB", kvtest::ProgressiveJpegOfScans(2048, 2048, 0), 40 * kMB, true},
        {"2048 x 2048 progressive beyond", kvtest::ProgressiveJpegOfScans(2048, 2048, 0), 30 * kMB, false},
        {"2048 x 2048 sequential, 12 MB",
         kvtest::WithFrameSize(kvtest::ArithmeticJpeg(16, 16, 3, 90), 2048, 2048), 14 * kMB, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_LT(c.jpeg.size(), 600u);
        const Decoded d = DecodeWithin(c.jpeg, c.allowed);
        EXPECT_EQ(d.bDecoded, c.bDecodes);
        EXPECT_LE(d.metered, std::min(c.allowed, d.counted) + kUncounted);
        if (!c.bDecodes)
        {
            EXPECT_EQ(d.code, PL_ERRNO_MEMORY);
            EXPECT_TRUE(d.bRefusedBytes);
        }
    }
}

// Every scan of a file of several is work: counted a row of blocks at a time, and a file whose scans
// need more than the allowance leaves is refused once it has used it up.
TEST_F(DecodeAllowanceTest, AJpegsScansAreWork)
{
    // The simple progression of three components at full resolution visits each component's blocks
    // 14 times, 64 samples a block.
    const uint64_t blocks = 512 / 8 * (512 / 8);
    const uint64_t round = 14 * blocks * 64;
    for (int rounds : {0, 3})
    {
        SCOPED_TRACE(rounds);
        const Decoded d = DecodeWithin(kvtest::ProgressiveJpegOfScans(512, 512, rounds), 64 * kMB);
        EXPECT_TRUE(d.bDecoded);
        EXPECT_GE(d.work, round * (rounds + 1));
        EXPECT_LE(d.work, round * (rounds + 1) * 11 / 10);
    }
    const uint64_t allowed = 5 * round / 2;
    const Decoded d = DecodeWithin(kvtest::ProgressiveJpegOfScans(512, 512, 40), 64 * kMB, allowed);
    EXPECT_FALSE(d.bDecoded);
    EXPECT_EQ(d.code, PL_ERRNO_MEMORY);
    EXPECT_TRUE(d.bRefusedWork);
    // Refused in the row that went past it.
    EXPECT_LE(d.work, allowed + 3 * 512 / 8 * 64);
    // A file of one scan is not counted.
    EXPECT_EQ(DecodeWithin(kvtest::ArithmeticJpeg(512, 512, 3, 90), 64 * kMB).work, 0u);
}

// A file that ends before its end marker (JPEG) or end chunk (PNG), which its decoder would refuse
// only once every row was decoded, is refused as it opens: nothing is decoded, whatever its size.
TEST_F(DecodeAllowanceTest, AFileWithoutItsEndIsRefusedAsItOpens)
{
    Pixels endInComment = kvtest::WithoutEndMarker(kvtest::ArithmeticJpeg(64, 64, 1, 7));
    // A comment that holds the end marker's bytes is no end marker.
    endInComment.insert(endInComment.begin() + 2, {0xFF, 0xFE, 0x00, 0x04, 0xFF, 0xD9});
    Pixels png = kvtest::PngWithChunk("tEXt", {'a', 0, 'b'});
    png.resize(png.size() - 12);
    const struct
    {
        const char* what;
        Pixels bytes;
    } cases[] = {
        {"progressive arithmetic 5700 x 5700",
         kvtest::WithoutEndMarker(kvtest::ProgressiveJpegOfScans(5700, 5700, 0))},
        {"sequential arithmetic 8192 x 8192",
         kvtest::WithoutEndMarker(kvtest::WithFrameSize(kvtest::ArithmeticJpeg(16, 16, 3, 90), 8192, 8192))},
        {"the end marker inside a comment", endInComment},
        {"a PNG without its end chunk", png},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Decoded d = DecodeWithin(c.bytes, 256 * kMB);
        EXPECT_FALSE(d.bOpened);
        EXPECT_EQ(d.code, PL_ERRBAD_DATA);
        EXPECT_EQ(d.work, 0u);
        EXPECT_LT(d.metered, kMB);
    }
    // Bytes after the end, and restart markers and stuffed bytes before it, are no obstacle.
    Pixels trailing = kvtest::ArithmeticJpeg(64, 64, 1, 7);
    trailing.insert(trailing.end(), {0x00, 0xFF, 0xD0, 0xFF, 0x00, 0x12});
    EXPECT_TRUE(DecodeWithin(trailing, 256 * kMB).bDecoded);
}

// Every fixture of every format decodes within what its allowance counted, and no longer once the
// allowance is a byte short of it: each decoder counts what it takes before it takes it.
TEST_F(DecodeAllowanceTest, EveryDecoderCountsWhatItTakes)
{
    std::vector<std::pair<std::string, Pixels>> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(ImageFixture("")))
    {
        Pixels bytes = ReadBytes(entry.path().string());
        if (PLAnyPicDecoder::DetermineFormat(bytes.data(), static_cast<int>(bytes.size())) != PL_FT_UNKNOWN)
            pictures.emplace_back(entry.path().filename().string(), std::move(bytes));
    }
    pictures.emplace_back("one-bit TIFF 4096 x 512", kvtest::OneBitDeflateTiff(4096, 512));
    pictures.emplace_back("progressive JPEG 1024 x 768", kvtest::ProgressiveJpegOfScans(1024, 768, 0));
    int decoded = 0;
    for (const auto& [name, bytes] : pictures)
    {
        SCOPED_TRACE(name);
        const Decoded d = DecodeWithin(bytes, 1024 * kMB);
        if (!d.bDecoded)
            continue;
        ++decoded;
        EXPECT_GT(d.counted, 0u);
        EXPECT_LE(d.metered, d.counted + kUncounted);
        const Decoded short_ = DecodeWithin(bytes, d.counted - 1);
        EXPECT_FALSE(short_.bDecoded);
        EXPECT_EQ(short_.code, PL_ERRNO_MEMORY);
        EXPECT_TRUE(short_.bRefusedBytes);
        EXPECT_LE(short_.metered, d.counted + kUncounted);
    }
    EXPECT_GE(decoded, 30);
}

} // namespace
