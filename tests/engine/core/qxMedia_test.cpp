/*
 * Tests the engine's media layer against a fake media that keeps its files in a map in memory. A
 * `qxMediaFile` opened by path finds its media, gets a handle from it, and turns stdio-style calls
 * into reads, writes and seeks on that handle. The fixture installs the fake as the default media
 * and empties the map, so tests can plant file contents before opening and inspect the stored
 * bytes after closing. Text and binary modes are tested apart, because they behave differently.
 */
#include "engine/core/qxMedia.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "tests/engine/core/qxObjectTest_helpers.h"

namespace Qon::Core
{

namespace
{

// A media over a map of path to bytes, for the tests; the prefix it handles is its name.
std::map<std::string, std::string>& store()
{
    // Built on first use and shared by every media and handle, so it outlives a test; SetUp clears
    // it for that reason.
    static std::map<std::string, std::string> files;
    return files;
}

// Keeps only a path and a position; the bytes stay in the shared map and are looked up again at
// each read or write.
struct Handle
{
    std::string path;
    long position = 0;
    bool open = false;
};

} // namespace

// Outside the anonymous namespace, as the engine's own classes: the class macros define members that
// no test here calls.
class qxTestMedia : public qxMedia
{
    QX_DECLARE_CLASS(qxTestMedia)
public:
    qxTestMedia() {}
    // The handle travels as an untyped pointer, so it must come back to `releaseHandle` here,
    // which casts it to the same type before deleting it.
    void* createHandle() override { return new Handle; }
    void releaseHandle(void* h) override { delete static_cast<Handle*>(h); }
    qxResult openHandle(void* h, const char* path, int mode) override
    {
        auto* handle = static_cast<Handle*>(h);
        bool writes = mode == qxFile::kWrite || mode == qxFile::kWriteBinary || mode == qxFile::kReadWrite ||
                      mode == qxFile::kReadWriteBinary;
        // Only the reading modes need the path to exist. Append modes may open an absent path,
        // whose entry then appears with the first access to the map.
        if (!writes && !store().count(path) && mode != qxFile::kAppend && mode != qxFile::kAppendBinary)
            return Qon::kFailure;
        // The write modes, with the read-write ones, start from an empty file; append keeps what
        // is there.
        if (writes)
            store()[path].clear();
        handle->path = path;
        // Zero for append as well: this media does not move to the end by itself, so that is left
        // to its caller.
        handle->position = 0;
        handle->open = true;
        return Qon::kSuccess;
    }
    void closeHandle(void* h) override { static_cast<Handle*>(h)->open = false; }
    int writeHandle(void* h, const void* bytes, int size) override
    {
        auto* handle = static_cast<Handle*>(h);
        std::string& data = store()[handle->path];
        // Writing past the end grows the file first, with zero bytes in any gap: 4 bytes at
        // position 3 of a 5-byte file make it 7 long. The replace below then swaps equal lengths
        // and leaves the size alone.
        if ((long)data.size() < handle->position + size)
            data.resize((size_t)(handle->position + size));
        data.replace((size_t)handle->position, (size_t)size, static_cast<const char*>(bytes), (size_t)size);
        handle->position += size;
        return size;
    }
    int readHandle(void* h, void* buffer, int size) override
    {
        auto* handle = static_cast<Handle*>(h);
        const std::string& data = store()[handle->path];
        // Limits the read to what remains: asking for 4 bytes at position 4 of a 5-byte file gives
        // 1. At or past the end the result is 0 and the position stays.
        long n = std::min<long>(size, (long)data.size() - handle->position);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, data.data() + handle->position, (size_t)n);
        handle->position += n;
        return (int)n;
    }
    void readHandleAsync(void* h, void* buffer, int size, void (*callback)(void*, int), void* user) override
    {
        // The callback runs on the calling thread before this method returns, so callers here see
        // the read completed at once.
        callback(user, readHandle(h, buffer, size));
    }
    int seekHandle(void* h, long offset, int whence) override
    {
        auto* handle = static_cast<Handle*>(h);
        long size = (long)store()[handle->path].size();
        handle->position = (whence == SEEK_SET ? 0 : whence == SEEK_CUR ? handle->position : size) + offset;
        return (int)handle->position;
    }
    int tellHandle(void* h) override { return (int)static_cast<Handle*>(h)->position; }
    bool handlesPath(const char* path, int prefixLength) override
    {
        // Only the part of the path before the colon is compared, so "net:/x" arrives with length
        // 3 and matches "net".
        return std::string(path, (size_t)prefixLength) == prefix;
    }
    std::string prefix;
};

QX_IMPLEMENT_CLASS(qxTestMedia, qxMedia, nullptr, nullptr, nullptr)

namespace
{

class MediaTest : public qxEngineTest
{
protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        store().clear();
        media.adopt(qxTestMedia::_instantiateFromPool(nullptr));
        qxMedia::setDefaultMedia(media);
        file.adopt(qxMediaFile::_instantiateFromPool(nullptr));
    }
    void TearDown() override
    {
        // The file goes first, while its media still exists, then the default is cleared before
        // the media itself is dropped. The engine comes down last, after the objects made within
        // it.
        file = nullptr;
        qxMedia::setDefaultMedia(nullptr);
        media = nullptr;
        qxEngineTest::TearDown();
    }
    qxSmartPointer<qxTestMedia> media;
    qxSmartPointer<qxMediaFile> file;
};

} // namespace

TEST_F(MediaTest, FindMediaByPrefix)
{
    qxSmartPointer<qxTestMedia> first, second;
    first.adopt(qxTestMedia::_instantiateFromPool(nullptr));
    second.adopt(qxTestMedia::_instantiateFromPool(nullptr));
    first->prefix = second->prefix = "net";
    qxMedia::registerMedia(first);
    qxMedia::registerMedia(second);
    // Both handle "net", and the one registered last wins; once it is unregistered, the earlier
    // one is found again.
    EXPECT_EQ(qxMedia::findMedia("net:/x"), second.get());
    EXPECT_EQ(qxMedia::findMedia("plain/x"), media.get());
    // No registered media handles "disk", so the path falls to the default media, just like a path
    // with no prefix.
    EXPECT_EQ(qxMedia::findMedia("disk:/x"), media.get());
    qxMedia::unregisterMedia(second);
    EXPECT_EQ(qxMedia::findMedia("net:/x"), first.get());
    qxMedia::unregisterMedia(first);
}

TEST_F(MediaTest, TextFilesWorkOnTheirBuffer)
{
    store()["/notes.txt"] = "12 apples\nsecond line\n";
    ASSERT_NE(file->fopen("/notes.txt", "r"), nullptr);
    int count = 0;
    char word[32] = {};
    EXPECT_EQ(file->fscanf("%d %31s", &count, word), 2);
    EXPECT_EQ(count, 12);
    EXPECT_STREQ(word, "apples");
    // The scan stopped right after "apples", so the newline is still waiting to be read.
    EXPECT_EQ(file->fgetc(), '\n');
    EXPECT_EQ(file->ungetc('\n'), '\n');
    // A character can be put back only if it is the one just before the position, here the "s" of
    // "apples", so "x" is refused.
    EXPECT_EQ(file->ungetc('x'), -1);
    char line[64];
    // Takes the newline that was put back, so that the next call starts at the second line.
    file->fgetc();
    EXPECT_STREQ(file->fgets(line, sizeof line), "second line\n");
    EXPECT_EQ(file->fgets(line, sizeof line), nullptr);
    // A seek before the start succeeds and stops at 0.
    EXPECT_EQ(file->fseek(-100, SEEK_CUR), 0);
    EXPECT_EQ(file->ftell(), 0);
    EXPECT_EQ(file->readPastChar('\n'), '\n');
    file->fclose();

    ASSERT_NE(file->fopen("/out.txt", "w"), nullptr);
    file->fprintf("%s=%d\n", "x", 5);
    file->fputs("tail");
    file->fputc('!');
    file->fclose();
    // Checked after the close, by which time the buffered text must have reached the media.
    EXPECT_EQ(store()["/out.txt"], "x=5\ntail!");
    ASSERT_NE(file->fopen("/out.txt", "a"), nullptr);
    file->fwrite("+", 1, 1);
    file->fclose();
    EXPECT_EQ(store()["/out.txt"], "x=5\ntail!+");
    EXPECT_EQ(file->fopen("/absent.txt", "r"), nullptr);
    // The path exists here, so the failure comes from the unknown mode letter.
    EXPECT_EQ(file->fopen("/out.txt", "q"), nullptr);
}

TEST_F(MediaTest, BinaryFilesPassToTheMedia)
{
    // The order of the letters after "a" does not matter for this mode, and the path need not
    // exist yet.
    ASSERT_NE(file->fopen("/data.bin", "a+b"), nullptr);
    EXPECT_EQ(file->_openMode, qxFile::kAppendBinary);
    const unsigned char bytes[] = {1, 2, 3, 0xFF, 5};
    EXPECT_EQ(file->fwrite(bytes, 1, 5), 5);
    file->fclose();
    ASSERT_NE(file->fopen("/data.bin", "rb"), nullptr);
    unsigned char out[4];
    // The result counts items, not bytes: two items of two bytes consume four, which leaves the
    // value 5 as the next byte.
    EXPECT_EQ(file->fread(out, 2, 2), 2);
    EXPECT_EQ(file->fgetc(), 5);
    EXPECT_EQ(file->fseek(3, SEEK_SET), 0);
    // The byte 0xFF must come back as 255 and not as -1, which would look like an error or the end
    // of the file.
    EXPECT_EQ(file->fgetc(), 255);
    // Only one byte is left, so no whole item of four can be read. The result is 0 and the
    // position stays at 4.
    EXPECT_EQ(file->fread(out, 4, 1), 0);
    EXPECT_EQ(file->ftell(), 4);
    // Formatted input and output belong to text modes; a file opened as binary answers both with
    // -1.
    EXPECT_EQ(file->fprintf("no"), -1);
    EXPECT_EQ(file->fscanf("%d", &out), -1);
}

} // namespace Qon::Core
