#include "platform/application/openrequest.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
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

// However the peer splits its bytes, the reader fed them piece by piece answers as for the whole;
// a refusal comes as soon as the bytes show it, and no byte after the request is taken.
TEST(OpenRequestTest, ARequestFedInPiecesReadsAsTheWhole)
{
    const std::string good = platform::writeOpenRequest(kFiles);
    const std::string header = "Korvanta open request 1\n";
    const std::string bad = header + "2\n6\n/a.kvr5\nb.kvr";
    for (const std::string& bytes : {good + "trailing", bad})
    {
        const OpenRequestReading whole = platform::readOpenRequest(bytes);
        for (size_t split = 0; split <= bytes.size(); ++split)
        {
            SCOPED_TRACE(split);
            platform::OpenRequestReader reader;
            reader.feed(std::string_view(bytes).substr(0, split));
            const OpenRequestReading& pieces = reader.feed(std::string_view(bytes).substr(split));
            EXPECT_EQ(pieces.status, whole.status);
            EXPECT_EQ(pieces.files, whole.files);
            EXPECT_EQ(pieces.used, whole.used);
            EXPECT_EQ(pieces.why, whole.why);
        }
        platform::OpenRequestReader byteByByte;
        for (const char c : bytes)
            byteByByte.feed(std::string_view(&c, 1));
        EXPECT_EQ(byteByByte.reading().status, whole.status);
        EXPECT_EQ(byteByByte.reading().files, whole.files);
    }
    // A wrong path is refused at its first byte, not after as many bytes as its length promised.
    platform::OpenRequestReader early;
    EXPECT_EQ(early.feed(header + "1\n4000\nx").status, OpenRequestReading::Refused);
    EXPECT_EQ(early.reading().why, "a file's path is not absolute");
}

// Any number of files goes over as requests the reader takes: a thousand and more in several.
TEST(OpenRequestTest, ManyFilesGoInSeveralRequestsOfTheLargestSize)
{
    std::vector<std::string> files;
    for (size_t n = 0; n < 2 * platform::kMaxOpenRequestFiles + 1; ++n)
        files.push_back("/models/" + std::to_string(n) + ".kvr");
    const struct
    {
        size_t files;
        std::vector<size_t> counts;
    } rows[] = {
        {0, {0}},
        {1, {1}},
        {platform::kMaxOpenRequestFiles, {platform::kMaxOpenRequestFiles}},
        {platform::kMaxOpenRequestFiles + 1, {platform::kMaxOpenRequestFiles, 1}},
        {files.size(), {platform::kMaxOpenRequestFiles, platform::kMaxOpenRequestFiles, 1}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.files);
        const std::vector<std::string> given(files.begin(),
                                             files.begin() + static_cast<ptrdiff_t>(row.files));
        std::vector<std::string> back;
        std::vector<size_t> counts;
        for (const std::string& request : platform::writeOpenRequests(given))
        {
            const OpenRequestReading reading = platform::readOpenRequest(request);
            ASSERT_EQ(reading.status, OpenRequestReading::Complete) << reading.why;
            counts.push_back(reading.files.size());
            back.insert(back.end(), reading.files.begin(), reading.files.end());
        }
        EXPECT_EQ(counts, row.counts);
        EXPECT_EQ(back, given);
    }
    // The largest request the format allows is within the bound a reader holds.
    const std::vector<std::string> longest(platform::kMaxOpenRequestFiles,
                                           "/" + std::string(platform::kMaxOpenRequestPath - 1, 'p'));
    const std::string bytes = platform::writeOpenRequest(longest);
    EXPECT_LE(bytes.size(), platform::kMaxOpenRequestBytes);
    EXPECT_EQ(platform::readOpenRequest(bytes).status, OpenRequestReading::Complete);
}

// Every spelling of one X display gives one name; another host's display, another display number,
// and what is no display name do not.
TEST(DisplayNameTest, EachSpellingOfAnXDisplayGivesItsOneName)
{
    const struct
    {
        const char* display;
        const char* canonical; // empty: not a display name
    } rows[] = {
        {":87", ":87"},
        {":87.0", ":87"},
        {":87.1", ":87"},
        {"unix:87", ":87"},
        {"unix:87.0", ":87"},
        {"localhost:87", ":87"},
        {"localhost:87.0", ":87"},
        {"LocalHost:87", ":87"},
        {"127.0.0.1:87", ":87"},
        {"[::1]:87", ":87"},
        {"unix/:87", ":87"},
        {"unix/anyhost:87.2", ":87"},
        {"tcp/localhost:87", ":87"},
        {":087", ":87"},
        {":0", ":0"},
        {":00", ":0"},
        {":8", ":8"},
        {":870", ":870"},
        {"otherhost:87", "otherhost:87"},
        {"otherhost:87.0", "otherhost:87"},
        {"OtherHost.example.org:87", "otherhost.example.org:87"},
        {"tcp/otherhost:87", "otherhost:87"},
        {"inet6/[fe80::1%eth0]:87", "[fe80::1%eth0]:87"},
        {"10.0.0.2:87", "10.0.0.2:87"},
        {"::2:87", "::2:87"},
        {"::1:87", ":87"},
        {"", ""},
        {"87", ""},
        {":", ""},
        {":x", ""},
        {":87.", ""},
        {":87.x", ""},
        {":87.0.0", ""},
        {":+87", ""},
        {":-1", ""},
        {": 87", ""},
        {":87 ", ""},
        {"host::87", ""},
        {"decnet/host:87", ""},
        {"/:87", ""},
        {"a b:87", ""},
        {"host/../:1.0", ""},
        {":1234567890", ""},
        {"wayland-0", ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.display);
        EXPECT_EQ(platform::canonicalX11Display(row.display), row.canonical);
    }
    EXPECT_EQ(platform::canonicalX11Display(std::string_view(":87\0", 4)), "");
    EXPECT_EQ(platform::canonicalX11Display(std::string(2000, 'h') + ":87"), "");
}

class SocketPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("kv_openrequest_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        m_dir = fs::canonical(m_dir);
        for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"})
            if (const char* value = std::getenv(variable))
                m_saved.emplace_back(variable, value);
            else
                m_saved.emplace_back(variable, std::nullopt);
    }
    void TearDown() override
    {
        for (const auto& [variable, value] : m_saved)
            if (value)
                ::setenv(variable.c_str(), value->c_str(), 1);
            else
                ::unsetenv(variable.c_str());
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_dir))
            if (entry.is_directory() && !entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all);
        fs::remove_all(m_dir);
    }
    fs::path Folder() const { return m_dir / ("korvanta-" + std::to_string(::geteuid())); }

    fs::path m_dir;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A Wayland display is its socket's path, whether named whole or in the runtime folder.
TEST_F(SocketPathTest, AWaylandDisplayIsItsSocketsPath)
{
    const fs::path runtime = m_dir / "run";
    fs::create_directories(runtime / "sub");
    fs::create_symlink(runtime, m_dir / "link");
    const std::string socket = (runtime / "wayland-1").string();
    const struct
    {
        const char* what;
        std::string display;
        std::string runtime;
        std::string canonical;
    } rows[] = {
        {"by name in the runtime folder", "wayland-1", runtime.string(), socket},
        {"by its whole path", socket, "", socket},
        {"by its whole path, another runtime folder", socket, "/elsewhere", socket},
        {"through a link to the folder", "wayland-1", (m_dir / "link").string(), socket},
        {"the runtime folder with a slash at its end", "wayland-1", runtime.string() + "/", socket},
        {"through the folder's parent", "sub/../wayland-1", runtime.string(), socket},
        // The system finds nothing past a folder that does not exist, whatever ".." follows it.
        {"through a missing folder and back", "gone/../wayland-1", runtime.string(), ""},
        {"through a missing folder back to a link", "gone/../../link/wayland-1", runtime.string(), ""},
        {"through a missing folder at the root", "/kv-gone/.." + socket, "", ""},
        {"unset: the first display", "", runtime.string(), (runtime / "wayland-0").string()},
        {"another display", "wayland-2", runtime.string(), (runtime / "wayland-2").string()},
        {"by name without a runtime folder", "wayland-1", "", ""},
        {"by name in a relative runtime folder", "wayland-1", "run", ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(platform::canonicalWaylandDisplay(row.display, row.runtime), row.canonical);
    }
    // Not the name of an X display that looks alike.
    EXPECT_NE(platform::openRequestSocketPath(platform::canonicalWaylandDisplay(socket, ""), nullptr, m_dir),
              platform::openRequestSocketPath(":1", nullptr, m_dir));
}

// The socket lies in one folder of the user's alone, whatever the start's runtime or temporary
// folder: a start without XDG_RUNTIME_DIR finds the program that was started with it. One socket
// per display.
TEST_F(SocketPathTest, EveryStartOfTheUserFindsTheSocketInOneFolder)
{
    std::string why;
    const fs::path socket = platform::openRequestSocketPath(":87", &why, m_dir);
    EXPECT_EQ(socket, Folder() / "Korvanta-X87.socket") << why;
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(Folder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());

    for (const char* runtime : {"set", "unset", "elsewhere"})
    {
        SCOPED_TRACE(runtime);
        if (std::string(runtime) == "unset")
        {
            ::unsetenv("XDG_RUNTIME_DIR");
            ::unsetenv("TMPDIR");
        }
        else
        {
            const fs::path folder = m_dir / runtime;
            fs::create_directories(folder);
            ::chmod(folder.c_str(), 0700);
            ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
            ::setenv("TMPDIR", folder.c_str(), 1);
        }
        for (const char* display : {":87", ":87.0", "unix:87", "localhost:87.0"})
            EXPECT_EQ(platform::openRequestSocketPath(platform::canonicalX11Display(display), nullptr, m_dir),
                      socket)
                << display;
        // The program's own place by default, in no folder an environment variable names.
        EXPECT_EQ(platform::openRequestSocketPath(":87"),
                  fs::path("/tmp") / ("korvanta-" + std::to_string(::geteuid())) / "Korvanta-X87.socket");
    }
    const fs::path other = platform::openRequestSocketPath("otherhost:87", nullptr, m_dir);
    EXPECT_EQ(other.parent_path(), Folder());
    EXPECT_NE(other, socket);
    EXPECT_NE(platform::openRequestSocketPath(":8", nullptr, m_dir), socket);
    EXPECT_NE(platform::openRequestSocketPath(":870", nullptr, m_dir), socket);
    EXPECT_NE(platform::openRequestSocketPath("otherhost:8", nullptr, m_dir), other);
    // An IPv6 host's display is not this machine's, though its name begins as theirs does.
    const fs::path ipv6 =
        platform::openRequestSocketPath(platform::canonicalX11Display("::2:87"), nullptr, m_dir);
    EXPECT_EQ(ipv6.parent_path(), Folder());
    EXPECT_NE(ipv6, socket);
    EXPECT_LT(ipv6.filename().string().size(), 40u);
    // A socket's path has room for a digest of any name, not for the name itself.
    const fs::path longHost = platform::openRequestSocketPath(std::string(250, 'h') + ":87", nullptr, m_dir);
    EXPECT_EQ(longHost.parent_path(), Folder());
    EXPECT_LT(longHost.filename().string().size(), 40u);
}

// A folder of that name that is not the user's alone holds no socket: nothing is listened on or
// connected to there, and the start says why.
TEST_F(SocketPathTest, AFolderThatIsNotTheUsersAloneHoldsNoSocket)
{
    const struct
    {
        const char* what;
        std::function<void()> make;
    } rows[] = {
        {"open to others",
         [this]
         {
             fs::create_directory(Folder());
             ::chmod(Folder().c_str(), 0755);
         }},
        {"open to the group",
         [this]
         {
             fs::create_directory(Folder());
             ::chmod(Folder().c_str(), 0710);
         }},
        // Only the superuser can give a folder away; for anyone else another user's folder is one
        // that user made, which a test cannot make.
        {"another user's",
         [this]
         {
             fs::create_directory(Folder());
             ::chmod(Folder().c_str(), 0700);
             if (::geteuid() == 0)
                 ASSERT_EQ(::chown(Folder().c_str(), 65534, 65534), 0);
             else
                 ::chmod(Folder().c_str(), 0701);
         }},
        {"a link to a private folder",
         [this]
         {
             fs::create_directory(m_dir / "private");
             ::chmod((m_dir / "private").c_str(), 0700);
             fs::create_directory_symlink(m_dir / "private", Folder());
         }},
        {"a file", [this] { std::ofstream(Folder()) << "x"; }},
        {"in a base that is not there", [this] { fs::remove_all(m_dir / "gone"); }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        fs::remove_all(Folder());
        row.make();
        const fs::path base = std::string(row.what) == "in a base that is not there" ? m_dir / "gone" : m_dir;
        std::string why;
        EXPECT_EQ(platform::openRequestSocketPath(":87", &why, base), fs::path());
        EXPECT_NE(why.find("korvanta-" + std::to_string(::geteuid())), std::string::npos) << why;
    }
    std::string why;
    EXPECT_EQ(platform::openRequestSocketPath("", &why, m_dir), fs::path());
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(platform::openRequestSocketPath(":87", &why, "relative"), fs::path());
}

} // namespace
