/*
 * Exercises file access in memory and on disk through the same read, write and seek calls. The
 * memory tests follow how the buffer size, the length and the position move apart: the buffer
 * grows in steps, the length follows the data written, and a seek may pass the end. The disk tests
 * work in a temporary directory of their own and check the bytes and permission bits behind the
 * class's back, with plain streams and stat.
 */
#include "foundation/cfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/cexception.h"

namespace
{
// Runs fn and gives the cause of the file exception it throws, or -1 if it throws nothing. The
// cause is copied out before Delete, since the object may be gone afterwards. Exceptions of other
// types pass through.
template <typename Fn> int FileCause(Fn fn)
{
    try
    {
        fn();
    }
    catch (CFileException* e)
    {
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

template <typename Fn> bool ThrowsMemoryException(Fn fn)
{
    try
    {
        fn();
    }
    catch (CMemoryException* e)
    {
        e->Delete();
        return true;
    }
    return false;
}

// Each test gets a fresh directory, removed with its contents in TearDown, so files of one test
// cannot disturb another.
class DiskFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "cfile.XXXXXX";
        // mkdtemp replaces the six X characters in place, so pattern holds the real directory name
        // only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    CString Path(const std::string& name) const { return CString((m_root + "/" + name).c_str()); }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(m_root + "/" + name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    mode_t Mode(const std::string& name) const
    {
        struct stat st;
        ::stat((m_root + "/" + name).c_str(), &st);
        // The mask drops the file type bits and keeps the permission bits, so results compare
        // directly with octal modes.
        return st.st_mode & 07777;
    }
    std::string m_root;
};
} // namespace

TEST(MemFileTest, GrowsInWholeSteps)
{
    CMemFile file(1024);
    BYTE byte = 1;
    file.Write(&byte, 1);
    EXPECT_EQ(file.m_nBufferSize, 1024u);
    std::vector<BYTE> more(1499, 2);
    // 1 + 1499 = 1500 bytes no longer fit in 1024, so the buffer takes a second step to 2048 while
    // the length stays 1500.
    file.Write(more.data(), UINT(more.size()));
    EXPECT_EQ(file.m_nBufferSize, 2048u);
    EXPECT_EQ(file.GetLength(), 1500u);

    CMemFile big(1024);
    std::vector<BYTE> block(10000, 3);
    big.Write(block.data(), UINT(block.size()));
    // One large write takes as many steps as it needs: 10000 bytes round up to ten times 1024.
    EXPECT_EQ(big.m_nBufferSize, 10240u);
    big.SeekToBegin();
    std::vector<BYTE> back(20000);
    EXPECT_EQ(big.Read(back.data(), UINT(back.size())), 10000u);
    EXPECT_EQ(big.Read(back.data(), 1), 0u);
}

TEST(MemFileTest, FixedBuffersReadWholeAndNeverGrow)
{
    BYTE memory[100];
    for (int i = 0; i < 100; ++i)
        memory[i] = BYTE(i);
    // Without a growth step the memory counts as 100 bytes of existing content, readable at once.
    CMemFile file(memory, sizeof memory);
    BYTE back[120];
    EXPECT_EQ(file.Read(back, sizeof back), 100u);
    EXPECT_EQ(back[99], 99);
    file.SeekToBegin();
    // From position 0, 101 bytes exceed the fixed 100, and a buffer that cannot grow answers with
    // a memory exception.
    EXPECT_TRUE(ThrowsMemoryException([&] { file.Write(back, 101); }));
    file.Close();
    EXPECT_EQ(memory[0], 0) << "the caller's memory is never released or changed by Close";
}

TEST(MemFileTest, CallerMemoryThatMayGrowMovesIntoMemoryOfItsOwn)
{
    BYTE memory[16] = {};
    CMemFile file;
    // The growth step of 64 changes the meaning of the memory: it is room to write into, so the
    // length starts at 0 and not at 16.
    file.Attach(memory, sizeof memory, 64);
    EXPECT_EQ(file.GetLength(), 0u);
    std::vector<BYTE> data(40, 7);
    file.Write(data.data(), UINT(data.size()));
    // 40 bytes do not fit in 16, so the file switches to a buffer it allocated, and m_bAutoDelete
    // now marks it as the owner.
    EXPECT_NE(file.m_lpBuffer, memory);
    EXPECT_TRUE(file.m_bAutoDelete);
    EXPECT_EQ(file.GetLength(), 40u);
}

TEST(MemFileTest, SeekingAndDirectBuffers)
{
    CMemFile file(256);
    std::vector<BYTE> data(30, 1);
    file.Write(data.data(), 30);
    // Seeking past the end is allowed: 30 + 50 = 80. The single byte written there makes the
    // length 81.
    EXPECT_EQ(file.Seek(50, CFile::current), 80u);
    BYTE byte = 9;
    file.Write(&byte, 1);
    EXPECT_EQ(file.GetLength(), 81u);
    EXPECT_EQ(FileCause([&] { file.Seek(-1, CFile::begin); }), CFileException::badSeek);
    // An unknown origin returns the all-ones value, whereas a target before the start throws
    // badSeek.
    EXPECT_EQ(file.Seek(0, 7), static_cast<ULONGLONG>(-1));

    file.SetLength(30);
    // Shortening the file pulls the position back from 81 to the new end.
    EXPECT_EQ(file.GetPosition(), 30u);
    file.Seek(10, CFile::begin);
    void* pStart = nullptr;
    void* pEnd = nullptr;
    EXPECT_EQ(file.GetBufferPtr(CFile::bufferCheck), 1u);
    // The huge request is cut to what remains, 30 - 10 = 20 bytes, and the position moves past
    // them as after a Read.
    EXPECT_EQ(file.GetBufferPtr(CFile::bufferRead, 0xFFFFFFFF, &pStart, &pEnd), 20u);
    EXPECT_EQ(static_cast<BYTE*>(pEnd) - static_cast<BYTE*>(pStart), 20);
    EXPECT_EQ(file.GetPosition(), 30u);

    // A write request reserves the full 500 bytes at position 30 but adds nothing to the length.
    // Only the commit does, by the 5 bytes really filled: 30 + 5 = 35.
    EXPECT_EQ(file.GetBufferPtr(CFile::bufferWrite, 500, &pStart, &pEnd), 500u);
    std::memset(pStart, 4, 5);
    file.GetBufferPtr(CFile::bufferCommit, 5);
    EXPECT_EQ(file.GetLength(), 35u);
    EXPECT_EQ(file.GetPosition(), 35u);
}

TEST_F(DiskFileTest, OpenReadWriteAndPositions)
{
    CFile file;
    ASSERT_TRUE(file.Open(Path("a.bin"), CFile::modeCreate | CFile::modeReadWrite | CFile::shareExclusive));
    EXPECT_TRUE(file.GetFilePath() == Path("a.bin"));
    file.Write("hello", 5);
    file.WriteString(u" caf\u00E9");
    file.Seek(2, CFile::begin);
    // The accented letter is stored as the single byte E9, so 5 + 5 characters make 10 bytes.
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(file.GetPosition(), 2u) << "GetLength leaves the position";
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 16), 8u);
    EXPECT_EQ(std::string(buffer, 8), "llo caf\xE9");
    EXPECT_EQ(file.Read(buffer, 16), 0u);
    file.Close();
    EXPECT_EQ(file.m_pStream, nullptr);

    ASSERT_TRUE(file.Open(Path("a.bin"), CFile::modeWrite));
    file.Write("!", 1);
    // Abort closes the file without losing the byte written before it, and clears the path.
    file.Abort();
    EXPECT_EQ(Read("a.bin"), "hello caf\xE9!") << "modeWrite alone appends";
    EXPECT_TRUE(file.GetFilePath().IsEmpty());

    // Open reports failure by its return value and the optional exception object, while the
    // constructor below throws for the same path.
    CFileException error;
    EXPECT_FALSE(file.Open(Path("missing/x"), CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::generic);
    EXPECT_EQ(error.m_lOsError, 0);
    EXPECT_TRUE(file.GetFilePath().IsEmpty());
    EXPECT_EQ(FileCause([&] { CStdioFile missing(Path("missing/x"), CFile::modeRead); }),
              CFileException::generic);
}

TEST_F(DiskFileTest, StatusAndPermissions)
{
    CFile file;
    ASSERT_TRUE(file.Open(Path("s.txt"), CFile::modeCreate | CFile::modeWrite));
    file.Write("12345", 5);
    file.Close();

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(Path("s.txt"), status));
    EXPECT_EQ(status.m_size, 5);
    EXPECT_EQ(status.m_attribute, 0);
    EXPECT_GT(status.m_mtime.GetTime(), 0);
    EXPECT_TRUE(CString(status.m_szFullName) == Path("s.txt"));
    ASSERT_TRUE(CFile::GetStatus(CString(m_root.c_str()), status));
    EXPECT_EQ(status.m_attribute & CFile::directory, CFile::directory);
    EXPECT_FALSE(CFile::GetStatus(Path("missing"), status));

    ::chmod((m_root + "/s.txt").c_str(), 0666);
    // Starting from 0666, readOnly removes the write bits and gives 0444. Going back to normal
    // restores writing for the owner alone.
    status.m_attribute = CFile::readOnly;
    CFile::SetStatus(Path("s.txt"), status);
    EXPECT_EQ(Mode("s.txt"), 0444u);
    status.m_attribute = CFile::normal;
    CFile::SetStatus(Path("s.txt"), status);
    EXPECT_EQ(Mode("s.txt"), 0644u) << "never writable by others, never executable";
    EXPECT_EQ(FileCause([&] { CFile::SetStatus(Path("missing"), status); }), CFileException::generic);
}
