/*
 * Checks that the memory and file sinks and sources keep to their sizes and throw PLTextException
 * beyond them. The file test writes through a sink and reads the result back through a source.
 */
#include "paintlib/plexcept.h"
#include "paintlib/plfilesink.h"
#include "paintlib/plfilesrc.h"
#include "paintlib/plmemsink.h"
#include "paintlib/plmemsrc.h"
#include "tests/paintlib/paintlib_helpers.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace
{
TEST(DataSinks, MemorySinkGrowsBeyondItsCapacity)
{
    PLMemSink sink;
    // For the memory sink 4 is only a starting capacity; eleven bytes go in below.
    sink.Open("tmp", 4);
    const PLBYTE bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    sink.WriteNBytes(10, bytes);
    sink.WriteByte(11);
    EXPECT_EQ(sink.GetDataSize(), 11u);
    EXPECT_EQ(sink.GetBytes()[10], 11);
    sink.Close();
    EXPECT_THROW(sink.WriteByte(1), PLTextException);
}

TEST(DataSinks, FileSinkWritesAndSourceReadsBack)
{
    const auto path = std::filesystem::temp_directory_path() / "paintlib_sink.bin";
    PLFileSink sink;
    // For the file sink a size other than 0 is a limit.
    sink.Open(path.c_str(), 3);
    const PLBYTE bytes[3] = {7, 8, 9};
    sink.WriteNBytes(3, bytes);
    EXPECT_THROW(sink.WriteByte(1), PLTextException); // beyond the announced size
    // The excess write also makes Close fail, and the file is removed.
    EXPECT_THROW(sink.Close(), PLTextException);
    EXPECT_FALSE(std::filesystem::exists(path)); // a failed file is not left behind

    // With 0 no size is announced, and the same sink can be opened again after its failure.
    sink.Open(path.c_str(), 0);
    sink.WriteNBytes(3, bytes);
    sink.Close();
    PLFileSource source;
    source.Open(path.c_str());
    // Asserted because the next line reads the third byte.
    ASSERT_EQ(source.GetFileSize(), 3);
    EXPECT_EQ(source.GetBufferPtr(3)[2], 9);
    EXPECT_THROW(source.GetBufferPtr(4), PLTextException);
    std::filesystem::remove(path);
}

TEST(DataSources, ReadsAreBoundedByTheData)
{
    const PLBYTE bytes[4] = {1, 2, 3, 4};
    PLMemSource source;
    source.Open(bytes, 4);
    EXPECT_EQ(source.ReadNBytes(3)[2], 3);
    EXPECT_EQ(source.GetBytesLeft(), 1);
    // One byte is left, so a read of two is refused rather than shortened.
    EXPECT_THROW(source.ReadNBytes(2), PLTextException);
    EXPECT_THROW(source.Seek(5), PLTextException);
    EXPECT_THROW(source.Open(nullptr, 3), PLTextException);

    PLFileSource file;
    EXPECT_THROW(file.Open(ImageFixture("no-such-file").c_str()), PLTextException);
    EXPECT_THROW(file.Open(InvalidFixture("image_empty.png").c_str()), PLTextException);
    EXPECT_THROW(file.Open(ImageFixture("").c_str()), PLTextException); // a folder
}
} // namespace
