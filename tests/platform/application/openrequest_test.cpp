#include "platform/application/openrequest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

using platform::OpenRequestReading;

const std::vector<std::string> kFiles = {"/home/é/Téléchargements/a.kvr", "/tmp/模型 b.kvr", "/x/\xFF-c.kvr"};

// A request read back names the files it was written with; each shorter beginning asks for more,
// and bytes after it are not part of it.
TEST(OpenRequestTest, ARequestReadsBackWholeAndItsBeginningsWaitForMore)
{
    for (const std::vector<std::string>& files : {kFiles, std::vector<std::string>{}})
    {
        const std::string bytes = platform::writeOpenRequest(files);
        const OpenRequestReading whole = platform::readOpenRequest(bytes + "trailing");
        ASSERT_EQ(whole.status, OpenRequestReading::Complete);
        EXPECT_EQ(whole.files, files);
        EXPECT_EQ(whole.used, bytes.size());
        for (size_t length = 0; length < bytes.size(); ++length)
        {
            const OpenRequestReading part =
                platform::readOpenRequest(std::string_view(bytes).substr(0, length));
            ASSERT_EQ(part.status, OpenRequestReading::Incomplete) << length;
            EXPECT_TRUE(part.files.empty());
        }
    }
    // Exact bytes, built by hand.
    const OpenRequestReading hand = platform::readOpenRequest("Korvanta open request 1\n2\n6\n/a.kvr1\n/");
    ASSERT_EQ(hand.status, OpenRequestReading::Complete);
    EXPECT_EQ(hand.files, (std::vector<std::string>{"/a.kvr", "/"}));
    EXPECT_EQ(platform::writeOpenRequest({"/a.kvr", "/"}), "Korvanta open request 1\n2\n6\n/a.kvr1\n/");
}

// What a running program refuses to take from its socket, each with the reason it logs.
TEST(OpenRequestTest, GarbageIsRefusedWithAReason)
{
    const std::string header = "Korvanta open request 1\n";
    const std::string tooLong(platform::kMaxOpenRequestPath + 1, 'a');
    const struct
    {
        const char* what;
        std::string bytes;
        const char* why;
    } rows[] = {
        {"another protocol", "GET / HTTP/1.1\r\n", "not an open request"},
        {"another version", "Korvanta open request 2\n0\n", "not an open request"},
        {"an empty count", header + "\n", "the number of files is not a number"},
        {"a signed count", header + "-1\n", "the number of files is not a number"},
        {"a leading zero", header + "01\n", "the number of files is not a number"},
        {"a count too long to be one", header + "99999\n", "the number of files is not a number"},
        {"too many files", header + "1025\n", "more than 1024 files"},
        {"a length that is no number", header + "1\nx\n", "a file's length is not a number"},
        {"an empty path", header + "1\n0\n", "a file's length is out of range"},
        {"a path longer than a path can be", header + "1\n4097\n" + tooLong,
         "a file's length is out of range"},
        {"a relative path", header + "1\n5\na.kvr", "a file's path is not absolute"},
        {"a zero byte", header + "1\n3\n/a" + std::string(1, '\0'), "a file's path holds a zero byte"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        const OpenRequestReading reading = platform::readOpenRequest(row.bytes);
        EXPECT_EQ(reading.status, OpenRequestReading::Refused);
        EXPECT_EQ(reading.why, row.why);
        EXPECT_TRUE(reading.files.empty());
    }
}

class SocketPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kv_openrequest_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            m_saved = runtime;
    }
    void TearDown() override
    {
        if (m_saved)
            ::setenv("XDG_RUNTIME_DIR", m_saved->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        fs::permissions(m_dir, fs::perms::owner_all);
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
    std::optional<std::string> m_saved;
};

// The socket lies in the runtime folder only when that is the user's alone; one socket per display,
// its name made of the display's letters.
TEST_F(SocketPathTest, TheSocketLiesInAFolderOnlyTheUserEnters)
{
    const fs::path runtime = m_dir / "runtime";
    fs::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(platform::openRequestSocketPath(":0"), runtime / "Korvanta-_0.socket");
    EXPECT_EQ(platform::openRequestSocketPath("host/../:1.0"), runtime / "Korvanta-host_..__1.0.socket");
    EXPECT_EQ(platform::openRequestSocketPath("wayland-0"), runtime / "Korvanta-wayland-0.socket");

    for (const char* what : {"open to others", "relative", "missing"})
    {
        SCOPED_TRACE(what);
        if (std::string(what) == "open to others")
        {
            ::chmod(runtime.c_str(), 0755);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
        else if (std::string(what) == "relative")
            ::setenv("XDG_RUNTIME_DIR", "runtime", 1);
        else
            ::setenv("XDG_RUNTIME_DIR", (m_dir / "gone").c_str(), 1);
        const fs::path socket = platform::openRequestSocketPath(":0");
        EXPECT_NE(socket.parent_path(), runtime);
        if (!socket.empty())
        {
            struct stat st
            {
            };
            ASSERT_EQ(::lstat(socket.parent_path().c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 077, 0u);
            EXPECT_EQ(st.st_uid, ::geteuid());
        }
    }
}

} // namespace
