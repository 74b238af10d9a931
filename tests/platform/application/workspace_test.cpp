#include "platform/application/workspace.h"
#include "platform/base/runloop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(Workspace, StartsProgramsWithoutAShell)
{
    const fs::path dir = fs::temp_directory_path() / ("kv_workspace_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // A name full of shell syntax reaches the program as one argument.
    const fs::path file = dir / "a b;touch pwned$(x).jpg";
    std::ofstream(file) << "x";
    const fs::path marker = dir / "marker";
    EXPECT_TRUE(platform::Workspace::launch("/bin/cp", {file.string(), marker.string()}));
    // Waits as long as a loaded machine takes to start a program.
    for (int i = 0; i < 6000 && !fs::exists(marker); ++i)
        usleep(10000);
    EXPECT_TRUE(fs::exists(marker));
    EXPECT_FALSE(fs::exists(dir / "pwned.jpg"));
    EXPECT_FALSE(platform::Workspace::launch("/no/such/program", {file.string()}));
    EXPECT_FALSE(platform::Workspace::openFile(dir / "missing.jpg", "/bin/true"));
    fs::remove_all(dir);
}

// The program leads a session of its own (it outlives ours and our terminal's signals miss it) and
// starts with no signal blocked, whatever the launching thread blocks: cp copies its own status lines.
TEST(Workspace, StartedProgramsLeadTheirOwnSessionWithNoSignalBlocked)
{
    const fs::path dir = fs::temp_directory_path() / ("kv_workspace_session_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path stat = dir / "stat", status = dir / "status";
    sigset_t blocked, previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    EXPECT_TRUE(platform::Workspace::launch("/bin/cp", {"/proc/self/stat", stat.string()}));
    EXPECT_TRUE(platform::Workspace::launch("/bin/cp", {"/proc/self/status", status.string()}));
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    auto complete = [](const fs::path& path)
    {
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return !text.empty() && text.back() == '\n' ? text : std::string();
    };
    std::string statLine, statusText;
    for (int i = 0; i < 6000 && (statLine.empty() || statusText.find("SigBlk") == std::string::npos); ++i)
    {
        usleep(10000);
        statLine = complete(stat);
        statusText = complete(status);
    }
    // Fields 1 and 6 of the stat line: the process and its session.
    std::istringstream fields(statLine);
    std::string pid, name, state, parent, group, session;
    fields >> pid >> name >> state >> parent >> group >> session;
    EXPECT_FALSE(pid.empty());
    EXPECT_EQ(session, pid);
    EXPECT_NE(statusText.find("SigBlk:\t0000000000000000\n"), std::string::npos) << statusText;
    fs::remove_all(dir);
}

// A started program's failing end is heard from the main run loop, its success is not; what it
// writes goes nowhere unless kept.
TEST(Workspace, AStartedProgramsFailureIsHeardAndItsOutputKeptOnlyWhenAsked)
{
    const fs::path dir = fs::temp_directory_path() / ("kv_workspace_end_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const struct
    {
        const char* script;
        bool bKeepsOutput;
        bool bFails;
        bool bTextKept;
    } cases[] = {
        {"echo said >&2; exit 2", false, true, false},
        {"echo said >&2; exit 2", true, true, true},
        {"echo said; exit 0", false, false, false},
        {"kill -TERM $$", false, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.script);
        const fs::path errors = dir / "errors";
        const int saved = ::dup(STDERR_FILENO);
        const int saved1 = ::dup(STDOUT_FILENO);
        const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(file, 0);
        ::dup2(file, STDERR_FILENO);
        ::dup2(file, STDOUT_FILENO);
        ::close(file);
        bool bFailed = false;
        platform::LaunchOptions options;
        options.bKeepsOutput = c.bKeepsOutput;
        options.whenItFails = [&] { bFailed = true; };
        const bool bStarted = platform::Workspace::launch("/bin/sh", {"-c", c.script}, options);
        // A failure is waited for as long as a loaded machine takes; a success has nothing to wait
        // for, and is given two seconds to be heard wrongly.
        platform::RunLoop& loop = platform::RunLoop::main();
        for (int i = 0; i < (c.bFails ? 6000 : 200) && !bFailed; ++i)
        {
            loop.runOnce(platform::kDefaultRunLoopMode, 0.0);
            ::usleep(10000);
        }
        ::dup2(saved, STDERR_FILENO);
        ::dup2(saved1, STDOUT_FILENO);
        ::close(saved);
        ::close(saved1);
        EXPECT_TRUE(bStarted);
        EXPECT_EQ(bFailed, c.bFails);
        std::ifstream in(errors);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("said") != std::string::npos, c.bTextKept) << text;
    }
    fs::remove_all(dir);
}

TEST(Workspace, OpensFilesThroughTheLauncher)
{
    const fs::path file =
        fs::temp_directory_path() / ("kv_workspace_open_" + std::to_string(::getpid()) + ".png");
    std::ofstream(file) << "x";
    std::vector<std::string> seen;
    auto previous = platform::Workspace::setLauncher(
        [&](const std::string& program, const std::vector<std::string>& arguments)
        {
            seen.push_back(program);
            seen.insert(seen.end(), arguments.begin(), arguments.end());
            return true;
        });
    EXPECT_TRUE(platform::Workspace::openFile(file, ""));
    EXPECT_TRUE(platform::Workspace::openFile(file, "/usr/bin/gimp"));
    EXPECT_EQ(seen, (std::vector<std::string>{"xdg-open", file.string(), "/usr/bin/gimp", file.string()}));
    platform::Workspace::setLauncher(previous);
    fs::remove(file);
}

TEST(Workspace, OpensOnlyWebMailAndLocalFileURLs)
{
    const std::string name = "kv_workspace url " + std::to_string(::getpid()) + ".html";
    const fs::path file = fs::temp_directory_path() / name;
    std::ofstream(file) << "x";
    // The URL spells the space as an escape.
    const std::string escaped =
        (fs::temp_directory_path() / "kv_workspace%20url%20").string() + std::to_string(::getpid()) + ".html";
    struct Case
    {
        std::string url;
        bool opened;
    };
    const Case cases[] = {
        {"http://example.org/a?b=c#d", true},
        {"HTTPS://example.org", true},
        {"mailto:someone@example.org?subject=Hi", true},
        {"file://" + escaped, true},
        {"file://localhost" + escaped, true},
        {"file:" + escaped, true},
        {"file://" + file.string(), false}, // a raw space
        {"file:///no/such/file.html", false},
        {"file://otherhost/etc/passwd", false},
        {"file:///etc/%00passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<script>", false},
        {"ftp://example.org/file", false},
        {"smb://server/share", false},
        {"http:example.org", false},
        {"https:///path", false},
        {"mailto:", false},
        {"example.org", false},
        {"-e http://example.org", false},
        {"http://example.org/a b", false},
        {"http://example.org/\nrm", false},
        {"", false},
    };
    std::vector<std::vector<std::string>> seen;
    auto previous = platform::Workspace::setLauncher(
        [&](const std::string& program, const std::vector<std::string>& arguments)
        {
            std::vector<std::string> call{program};
            call.insert(call.end(), arguments.begin(), arguments.end());
            seen.push_back(call);
            return true;
        });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        seen.clear();
        EXPECT_EQ(platform::Workspace::openURL(c.url), c.opened);
        // The desktop's opener gets the URL as one argument, or nothing starts.
        const std::vector<std::vector<std::string>> expected =
            c.opened ? std::vector<std::vector<std::string>>{{"xdg-open", c.url}}
                     : std::vector<std::vector<std::string>>{};
        EXPECT_EQ(seen, expected);
    }
    platform::Workspace::setLauncher(previous);
    fs::remove(file);
}

TEST(Workspace, EscapesExactlyWhatTheMacEscapesByDefault)
{
    struct Case
    {
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"", ""},
        {"AZaz09", "AZaz09"},
        // Reserved and unreserved characters of a URL stay as they are.
        {"!$&'()*+,-./:;=?@_~", "!$&'()*+,-./:;=?@_~"},
        {"http://example.com/a?b=c&d=e+f", "http://example.com/a?b=c&d=e+f"},
        // Space, the fragment mark and the escape mark itself are escaped, so an escape is escaped
        // again.
        {" ", "%20"},
        {"#", "%23"},
        {"%", "%25"},
        {"a%20b", "a%2520b"},
        {"\"<>[\\]^`{|}", "%22%3C%3E%5B%5C%5D%5E%60%7B%7C%7D"},
        {std::string("\x01\x1f\x7f", 3), "%01%1F%7F"},
        // UTF-8 bytes one by one, in upper-case hex.
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"\xe2\x82\xac", "%E2%82%AC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::addingPercentEscapes(c.text), c.escaped) << c.text;

    // Every printable ASCII character: exactly the 19 marks, letters and digits stay.
    int kept = 0;
    for (int c = 0; c < 128; ++c)
    {
        const std::string one(1, static_cast<char>(c));
        if (platform::addingPercentEscapes(one) == one)
            ++kept;
    }
    EXPECT_EQ(kept, 26 + 26 + 10 + 19);
}

TEST(Workspace, FileURLsOfPathsOpenTheirFile)
{
    EXPECT_EQ(platform::fileURLWithPath("/tmp/a b/c#1?.kvr"), "file:///tmp/a%20b/c%231%3F.kvr");
    EXPECT_EQ(platform::fileURLWithPath("/x/./y/../z"), "file:///x/z");

    const fs::path file =
        fs::temp_directory_path() / ("kv_file url #" + std::to_string(::getpid()) + "?.kvr");
    std::ofstream(file) << "x";
    std::vector<std::string> seen;
    auto previous = platform::Workspace::setLauncher(
        [&](const std::string&, const std::vector<std::string>& arguments)
        {
            seen = arguments;
            return true;
        });
    const std::string url = platform::fileURLWithPath(file);
    EXPECT_TRUE(platform::Workspace::openURL(url));
    EXPECT_EQ(seen, std::vector<std::string>{url});
    platform::Workspace::setLauncher(previous);
    fs::remove(file);
}
