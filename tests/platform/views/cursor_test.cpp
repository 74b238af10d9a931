/*
 * Checks that an image file is recognised by its leading bytes, that setting a cursor makes it the
 * current one, and that an object handed to the autorelease pool lives until the pool is drained.
 */
#include "platform/views/cursor.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cairo.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/autorelease.h"
#include "platform/images/bitmapimagerep.h"

namespace fs = std::filesystem;

namespace
{

TEST(CursorTest, ImagesAreReadByTheirSignature)
{
    // The process id keeps test runs going on at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("kv_cursor_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const unsigned char png[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                   'I',  'H', 'D', 'R', 0,    0,    0,    32,   0, 0, 0, 16};
    // The unnamed stream closes at the end of the statement, so the bytes are on disk before the
    // image is read. They hold only the start of a PNG, enough for format and size but without
    // pixels.
    std::ofstream(dir / "c.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    std::ofstream(dir / "t.txt") << "not an image";
    auto image = platform::Image::fromFile(dir / "c.png");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->format(), "PNG");
    EXPECT_EQ(image->width(), 32);
    EXPECT_EQ(image->height(), 16);
    EXPECT_EQ(platform::Image::fromFile(dir / "t.txt"), nullptr);
    EXPECT_EQ(platform::Image::fromFile(dir / "none.png"), nullptr);

    platform::Cursor cursor(image, 3, 4);
    cursor.setOnMouseEntered(true);
    EXPECT_TRUE(cursor.isSetOnMouseEntered());
    EXPECT_EQ(cursor.kind(), platform::Cursor::Kind::Image);
    cursor.set();
    EXPECT_EQ(platform::Cursor::current(), &cursor);
    // Also stops the local cursor from being the current one before it goes out of scope.
    platform::Cursor::arrowCursor()->set();
    EXPECT_EQ(platform::Cursor::current()->kind(), platform::Cursor::Kind::Arrow);
    fs::remove_all(dir);
}

TEST(CursorTest, AutoreleasedObjectsLiveUntilTheDrain)
{
    auto watch = std::make_shared<int>(5);
    std::weak_ptr<int> weak = watch;
    // Moving hands over the only strong reference, so the weak pointer expires exactly when the
    // pool lets go.
    platform::autoreleaseObject(std::move(watch));
    EXPECT_FALSE(weak.expired());
    platform::drainAutoreleasePool();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(platform::autoreleasePoolSize(), 0u);
}

} // namespace
