// A second start of the program on the display of a running one (ctest starts this program under
// xvfb-run): the program itself, started as a user starts it, hands its files to the running program
// and ends with status 0; the running program shows one window per file, the one already open brought
// to the front, and a file handed over in the untitled window's place draws its view's name as text,
// as does every window beside another, however it was made and whichever file is saved.
// After the running program was killed (-9), the next start takes its place.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/actions/applicationselectors.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelview/documentwindowcontroller.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/application/filepanel.h"
#include "platform/application/openrequest.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/views/responder.h"
#include "platform/views/window.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/viewname_helpers.h"
#include "tests/support/childrun.h"

extern char** environ;

namespace fs = std::filesystem;

// A namespace of its own: the window tests are compiled together.
namespace secondstartwindow
{

const char kChildFolder[] = "KV_SECOND_START_FOLDER";
// Generous bounds for a loaded machine: nothing waits for them unless something is broken.
constexpr double kBound = 120.0;

platform::Window* WindowOf(const fs::path& file)
{
    for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
        if (pDocument->fileName() == file && pDocument->firstWindowController() != nullptr)
            if (platform::Window* pWindow = pDocument->firstWindowController()->window();
                pWindow != nullptr && pWindow->isVisible())
                return pWindow;
    return nullptr;
}

// The view of the file's window (the untitled one's for an empty path), null while it has none.
KorvantaGLView* ViewOf(const fs::path& file)
{
    for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
        if (pDocument->fileName() == file)
            if (KorvantaController* pController = KorvantaController::controllerForDocument(*pDocument))
                return pController->mainView();
    return nullptr;
}

int ShownModelWindows()
{
    int shown = 0;
    for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
        shown += WindowOf(pDocument->fileName()) != nullptr;
    return shown;
}

// The built program, started as the desktop starts it, in the environment of this process with the
// changes given ("NAME=value" sets, "NAME" alone unsets).
class Start
{
public:
    Start(const fs::path& program, const std::vector<std::string>& files,
          const std::vector<std::string>& changes = {})
    {
        std::vector<std::string> arguments = {program.string()};
        arguments.insert(arguments.end(), files.begin(), files.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string variable(*entry);
            const std::string name = variable.substr(0, variable.find('='));
            if (std::none_of(changes.begin(), changes.end(),
                             [&](const std::string& change)
                             { return change.substr(0, change.find('=')) == name; }))
                environment.push_back(variable);
        }
        for (const std::string& change : changes)
            if (change.find('=') != std::string::npos)
                environment.push_back(change);
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
    }
    ~Start()
    {
        if (m_pid > 0 && !m_status)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Start(const Start&) = delete;
    Start& operator=(const Start&) = delete;

    bool started() const { return m_pid > 0; }
    // The exit status once the program has ended, without waiting for it.
    std::optional<int> status()
    {
        int status = 0;
        if (!m_status && m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_status;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_status;
};

// Steps taken in order from the run loop, each tried again until it holds.
class Script
{
public:
    void add(std::string what, std::function<bool()> step)
    {
        m_steps.push_back({std::move(what), std::move(step)});
    }
    // Before the program's run in this process: a fresh start of the application.
    void run()
    {
        platform::Application::shared().reset();
        auto& loop = platform::RunLoop::main();
        loop.reset();
        m_next = 0;
        m_tick = [this, &loop]
        {
            while (m_next < m_steps.size() && m_steps[m_next].second())
                ++m_next;
            if (m_next < m_steps.size())
                loop.performAfterDelay(0.05, m_tick, platform::kCommonRunLoopModes);
            else
                closeAll();
        };
        loop.performAfterDelay(0.05, m_tick, platform::kCommonRunLoopModes);
        m_guard = loop.performAfterDelay(
            kBound, [] { platform::Application::shared().terminate(); }, platform::kCommonRunLoopModes);
    }
    void cancelGuard() { platform::RunLoop::main().cancelTimer(m_guard); }
    // The step the run ended at (the steps' count when all held).
    std::string stoppedAt() const { return m_next < m_steps.size() ? m_steps[m_next].first : std::string(); }

private:
    static void closeAll()
    {
        for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
            if (pDocument->firstWindowController() != nullptr &&
                pDocument->firstWindowController()->window() != nullptr)
                pDocument->firstWindowController()->window()->performClose(nullptr);
    }

    std::vector<std::pair<std::string, std::function<bool()>>> m_steps;
    size_t m_next = 0;
    std::function<void()> m_tick;
    platform::RunLoop::Id m_guard = 0;
};

class SecondStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        m_dir = fs::temp_directory_path() / ("kv_secondstart_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "runtime");
        m_program = fs::absolute("bin/Korvanta");
        m_cwd = fs::current_path();
        ::chmod((m_dir / "runtime").c_str(), 0700);
        for (const char* name : {"a.kvr", "b.kvr"})
            fs::copy_file("bin/Resources/Samples/red-box.kvr", m_dir / name);
        if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"))
            m_savedRuntime = runtime;
        ::setenv("XDG_RUNTIME_DIR", (m_dir / "runtime").c_str(), 1);
        m_savedDefaults = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
    }
    void TearDown() override
    {
        platform::UserDefaults::standard().setFile(m_savedDefaults);
        if (m_savedRuntime)
            ::setenv("XDG_RUNTIME_DIR", m_savedRuntime->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
        fs::remove_all(m_dir);
    }
    static fs::path Socket()
    {
        return platform::openRequestSocketPath(platform::canonicalX11Display(std::getenv("DISPLAY")));
    }

    fs::path m_dir;
    fs::path m_program;
    fs::path m_cwd;
    fs::path m_savedDefaults;
    std::optional<std::string> m_savedRuntime;
};

TEST_F(SecondStartTest, ASecondStartHandsItsFilesToTheRunningProgram)
{
    const fs::path a = m_dir / "a.kvr";
    const fs::path b = m_dir / "b.kvr";
    platform::Window* pFirst = nullptr;
    std::unique_ptr<Start> second;
    std::unique_ptr<Start> third;
    Script script;
    script.add("the window of a.kvr", [&] { return (pFirst = WindowOf(a)) != nullptr; });
    script.add("the socket, private to the user",
               [&]
               {
                   struct stat st
                   {
                   };
                   return ::lstat(Socket().c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
                          (st.st_mode & 077) == 0;
               });
    script.add("a second start with a.kvr and b.kvr",
               [&]
               {
                   // Relative names: the running program works in a folder of its own.
                   fs::current_path(m_dir);
                   second = std::make_unique<Start>(m_program, std::vector<std::string>{"a.kvr", "b.kvr"});
                   fs::current_path(m_cwd);
                   return true;
               });
    script.add("the second start ended", [&] { return !second->started() || second->status().has_value(); });
    script.add("the window of b.kvr beside the one of a.kvr", [&] { return WindowOf(b) != nullptr; });
    script.add("a third start with a.kvr alone",
               [&]
               {
                   third = std::make_unique<Start>(m_program, std::vector<std::string>{a.string()});
                   return true;
               });
    script.add("the third start ended", [&] { return !third->started() || third->status().has_value(); });
    script.add("a.kvr's window in front", [&] { return platform::Window::mainWindow() == WindowOf(a); });
    script.run();

    std::ostringstream out, err;
    const int status = RunCommandLine({a.string()}, out, err);
    fs::current_path(m_cwd);
    script.cancelGuard();
    EXPECT_EQ(script.stoppedAt(), "");
    EXPECT_EQ(status, 0) << err.str();
    ASSERT_TRUE(second && second->started());
    EXPECT_EQ(second->status(), std::optional<int>(0));
    ASSERT_TRUE(third && third->started());
    EXPECT_EQ(third->status(), std::optional<int>(0));
    // The program that ended took its socket with it.
    EXPECT_FALSE(fs::exists(Socket()));
}

// A file handed over by a second start takes the place of the untitled window the running program
// started with; its view draws in a context other than the one the untitled window's drew in, and
// its name draws as text, not as a block of the text's colour.
TEST_F(SecondStartTest, AFileHandedOverInTheUntitledWindowsPlaceDrawsItsViewsNameAsText)
{
    // The box's camera looks along the y axis: the view is named "Front".
    const fs::path front = m_dir / "front.kvr";
    ASSERT_TRUE(WriteRedBox(front));
    std::unique_ptr<Start> second;
    ViewNameInk ink;
    Script script;
    script.add("the untitled window", [&] { return WindowOf(fs::path()) != nullptr; });
    script.add("a second start with front.kvr",
               [&]
               {
                   second = std::make_unique<Start>(m_program, std::vector<std::string>{front.string()});
                   return true;
               });
    script.add("the second start ended", [&] { return !second->started() || second->status().has_value(); });
    script.add("the window of front.kvr in the untitled one's place",
               [&] { return WindowOf(front) != nullptr && ShownModelWindows() == 1; });
    script.add("its view's name",
               [&]
               {
                   KorvantaDocument* pDocument = nullptr;
                   for (KorvantaDocument* pOpen : KorvantaDocumentController::shared().documents())
                       if (pOpen->fileName() == front)
                           pDocument = pOpen;
                   KorvantaController* pController =
                       pDocument != nullptr ? KorvantaController::controllerForDocument(*pDocument) : nullptr;
                   ink = LookAtViewName(pController != nullptr ? pController->mainView() : nullptr);
                   return true;
               });
    script.run();

    std::ostringstream out, err;
    const int status = RunCommandLine({}, out, err);
    script.cancelGuard();
    EXPECT_EQ(script.stoppedAt(), "");
    EXPECT_EQ(status, 0) << err.str();
    ASSERT_TRUE(second && second->started());
    EXPECT_EQ(second->status(), std::optional<int>(0));
    EXPECT_TRUE(IsText(ink)) << ink.dark << " dark pixels in a rectangle of " << ink.boxed;
}

// A second window beside a model's, made by a hand-over, File > Open or File > New, draws in a
// context of its own. A save renders its file's thumbnail and lets its window's GL objects go while
// the window drawn last may be the other one: every name stays text while both windows show, after
// either file is saved with the other window drawn last, and after the second window closes.
TEST_F(SecondStartTest, EveryWindowKeepsItsViewsNameAsTextBesideAnother)
{
    // The box's camera looks along the y axis: each file's view is named "Front".
    const fs::path first = m_dir / "front.kvr";
    const fs::path handed = m_dir / "handed.kvr";
    const fs::path opened = m_dir / "opened.kvr";
    for (const fs::path& file : {first, handed, opened})
        ASSERT_TRUE(WriteRedBox(file));
    std::unique_ptr<Start> second;
    const struct
    {
        const char* what;
        fs::path file; // the second window's, empty for the untitled one
        std::function<bool()> open;
    } roads[] = {
        {"a second start hands it over", handed,
         [&]
         {
             second = std::make_unique<Start>(m_program, std::vector<std::string>{handed.string()});
             return true;
         }},
        {"File > Open", opened,
         [&]
         {
             platform::pushFilePanelAnswer({platform::kOKButton, {opened}});
             return platform::sendAction(selector::kOpenDocument, nullptr, nullptr);
         }},
        {"File > New", fs::path(),
         [] { return platform::sendAction(selector::kNewDocument, nullptr, nullptr); }},
    };
    struct Seen
    {
        std::string what;
        ViewNameInk ink;
    };
    std::vector<Seen> seen;
    auto look = [&](std::string what, const fs::path& file) {
        seen.push_back({std::move(what), LookAtViewName(ViewOf(file))});
    };
    // The file saved as the user saves it, its view not drawn in between.
    auto save = [](const fs::path& file)
    {
        for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
            if (pDocument->fileName() == file)
                return pDocument->saveDocument();
        return false;
    };
    std::vector<std::string> unsaved;
    Script script;
    script.add("the window of front.kvr", [&] { return WindowOf(first) != nullptr; });
    script.add("its name alone",
               [&]
               {
                   look("front.kvr's window alone", first);
                   return true;
               });
    for (const auto& road : roads)
    {
        const std::string what = road.what;
        const fs::path file = road.file;
        script.add("the second window's road, " + what, road.open);
        script.add("the second window, " + what,
                   [file] { return WindowOf(file) != nullptr && ShownModelWindows() == 2; });
        script.add("both names, then each file saved, " + what,
                   [&, what, file]
                   {
                       look("the second window, " + what, file);
                       look("front.kvr's window beside it, " + what, first);
                       // The untitled window's file would be asked for: it is not saved.
                       if (!file.empty())
                       {
                           if (!save(file))
                               unsaved.push_back("the second file, " + what);
                           look("front.kvr's window after the second file's save, " + what, first);
                           look("the second window after its save, " + what, file);
                       }
                       if (!save(first))
                           unsaved.push_back("front.kvr, " + what);
                       look("the second window after front.kvr's save, " + what, file);
                       look("front.kvr's window after its save, " + what, first);
                       WindowOf(file)->performClose(nullptr);
                       return true;
                   });
        script.add("the second window gone, " + what, [] { return ShownModelWindows() == 1; });
        script.add("front.kvr's name after it, " + what,
                   [&, what]
                   {
                       look("front.kvr's window after the second closed, " + what, first);
                       return true;
                   });
    }
    script.add("the second start ended", [&] { return !second->started() || second->status().has_value(); });
    script.run();

    std::ostringstream out, err;
    const int status = RunCommandLine({first.string()}, out, err);
    script.cancelGuard();
    EXPECT_EQ(script.stoppedAt(), "");
    EXPECT_EQ(status, 0) << err.str();
    ASSERT_TRUE(second && second->started());
    EXPECT_EQ(second->status(), std::optional<int>(0));
    EXPECT_EQ(unsaved, std::vector<std::string>());
    // Seven looks a road, two fewer where the untitled window is not saved.
    EXPECT_EQ(seen.size(), 1 + 7 * std::size(roads) - 2);
    for (const Seen& one : seen)
        EXPECT_TRUE(IsText(one.ink)) << one.what << ": " << one.ink.dark << " dark pixels in a rectangle of "
                                     << one.ink.boxed;
}

// The display however a start names it, and the start's runtime and temporary folders however they
// are set: one program. The running program was started with XDG_RUNTIME_DIR; a start without it,
// and one with other folders, find it all the same.
TEST_F(SecondStartTest, AStartOnAnotherSpellingOfTheDisplayHandsItsFilesOver)
{
    const std::string display = std::getenv("DISPLAY");
    ASSERT_EQ(platform::canonicalX11Display(display), display) << "the test's display is named plainly";
    const fs::path elsewhere = m_dir / "elsewhere";
    fs::create_directories(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    const struct
    {
        const char* what;
        const char* file;
        std::vector<std::string> changes;
    } rows[] = {
        {"the screen named, no runtime folder", "b.kvr", {"DISPLAY=" + display + ".0", "XDG_RUNTIME_DIR"}},
        {"through the local socket by name, other folders",
         "c.kvr",
         {"DISPLAY=unix" + display, "XDG_RUNTIME_DIR=" + elsewhere.string(), "TMPDIR=" + elsewhere.string()}},
    };
    fs::copy_file(m_dir / "a.kvr", m_dir / "c.kvr");
    const fs::path a = m_dir / "a.kvr";
    std::vector<std::unique_ptr<Start>> starts;
    Script script;
    script.add("the window of a.kvr", [&] { return WindowOf(a) != nullptr; });
    for (const auto& row : rows)
    {
        const fs::path file = m_dir / row.file;
        script.add(std::string("a start, ") + row.what,
                   [&, file]
                   {
                       starts.push_back(std::make_unique<Start>(
                           m_program, std::vector<std::string>{file.string()}, row.changes));
                       return true;
                   });
        script.add(std::string("that start ended, ") + row.what,
                   [&] { return !starts.back()->started() || starts.back()->status().has_value(); });
        script.add(std::string("its file's window, ") + row.what,
                   [file] { return WindowOf(file) != nullptr; });
    }
    script.run();
    std::ostringstream out, err;
    const int status = RunCommandLine({a.string()}, out, err);
    script.cancelGuard();
    EXPECT_EQ(script.stoppedAt(), "");
    EXPECT_EQ(status, 0) << err.str();
    ASSERT_EQ(starts.size(), std::size(rows));
    for (size_t i = 0; i < starts.size(); ++i)
    {
        SCOPED_TRACE(rows[i].what);
        ASSERT_TRUE(starts[i]->started());
        EXPECT_EQ(starts[i]->status(), std::optional<int>(0));
    }
    // Nothing was left where the environments would have put a socket.
    EXPECT_TRUE(fs::is_empty(m_dir / "runtime"));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A start naming a thousand files that are not there (and one that is): the running program opens
// the one and says of the others once, how many and the first of them, not in a thousand alerts.
TEST_F(SecondStartTest, FilesThatAreNotThereAreSaidInOneAlert)
{
    const fs::path a = m_dir / "a.kvr";
    const fs::path b = m_dir / "b.kvr";
    std::vector<std::string> files;
    for (size_t n = 0; n < platform::kMaxOpenRequestFiles; ++n)
        files.push_back((m_dir / "gone" / ("model " + std::to_string(1000 + n) + ".kvr")).string());
    files.push_back(b.string());
    std::unique_ptr<Start> second;
    int alertsBefore = 0;
    Script script;
    script.add("the window of a.kvr", [&] { return WindowOf(a) != nullptr; });
    script.add("a start with the files",
               [&]
               {
                   alertsBefore = platform::alertCount();
                   // Answered as the user answers it, without the panel showing.
                   platform::pushAlertAnswer(platform::AlertDefault);
                   second = std::make_unique<Start>(m_program, files);
                   return true;
               });
    script.add("the start ended", [&] { return !second->started() || second->status().has_value(); });
    script.add("the window of b.kvr", [&] { return WindowOf(b) != nullptr; });
    script.add("the alert", [&] { return platform::alertCount() > alertsBefore; });
    script.run();
    std::ostringstream out, err;
    const int status = RunCommandLine({a.string()}, out, err);
    script.cancelGuard();
    platform::clearAlertAnswers();
    EXPECT_EQ(script.stoppedAt(), "");
    EXPECT_EQ(status, 0) << err.str();
    ASSERT_TRUE(second && second->started());
    EXPECT_EQ(second->status(), std::optional<int>(0));
    EXPECT_EQ(platform::alertCount(), alertsBefore + 1);
    const platform::AlertRequest& alert = platform::lastAlert();
    EXPECT_EQ(alert.title.utf8(), "1024 files could not be opened.");
    const std::string message = alert.message.utf8();
    EXPECT_EQ(message.rfind(files[0] + ": no such file\n" + files[1] + ": no such file\n", 0), 0u) << message;
    EXPECT_NE(message.find("and 1019 more."), std::string::npos) << message;
    EXPECT_EQ(message.find(b.string()), std::string::npos) << message;
}

// What is not a request, or asks more than a request may, is refused with its reason on the socket;
// the program goes on to hear the next start.
TEST_F(SecondStartTest, ARequestThatIsNoneIsRefusedWithItsReason)
{
    const std::string header = "Korvanta open request 1\n";
    const struct
    {
        const char* what;
        std::string bytes;
        std::string answer;
    } rows[] = {
        {"another protocol", "GET / HTTP/1.1\r\n\r\n", "refused: not an open request\n"},
        {"too many files", header + "1025\n", "refused: more than 1024 files\n"},
        {"a path too long", header + "1\n5000\n/", "refused: a file's length is out of range\n"},
        {"a relative path", header + "1\n5\na.kvr", "refused: a file's path is not absolute\n"},
        {"a good request", header + "0\n", std::string(platform::kOpenRequestAccepted)},
    };
    const fs::path a = m_dir / "a.kvr";
    const fs::path b = m_dir / "b.kvr";
    std::vector<std::string> answers;
    int connection = -1;
    std::string answer;
    std::unique_ptr<Start> second;
    Script script;
    script.add("the window of a.kvr", [&] { return WindowOf(a) != nullptr; });
    for (const auto& row : rows)
    {
        script.add(std::string("sent: ") + row.what,
                   [&]
                   {
                       connection = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                       sockaddr_un address{};
                       address.sun_family = AF_UNIX;
                       const std::string path = Socket().string();
                       path.copy(address.sun_path, sizeof address.sun_path - 1);
                       if (::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                       {
                           ::close(connection);
                           return false;
                       }
                       EXPECT_EQ(::send(connection, row.bytes.data(), row.bytes.size(), MSG_NOSIGNAL),
                                 static_cast<ssize_t>(row.bytes.size()));
                       answer.clear();
                       return true;
                   });
        // The program is in this process: the answer is read without waiting for it.
        script.add(std::string("answered: ") + row.what,
                   [&]
                   {
                       char bytes[256];
                       const ssize_t n = ::recv(connection, bytes, sizeof bytes, MSG_DONTWAIT);
                       if (n > 0)
                           answer.append(bytes, static_cast<size_t>(n));
                       if (n != 0 && answer.find('\n') == std::string::npos)
                           return false;
                       answers.push_back(answer);
                       ::close(connection);
                       return true;
                   });
    }
    script.add("a start with b.kvr",
               [&]
               {
                   second = std::make_unique<Start>(m_program, std::vector<std::string>{b.string()});
                   return true;
               });
    script.add("the start ended", [&] { return !second->started() || second->status().has_value(); });
    script.add("the window of b.kvr", [&] { return WindowOf(b) != nullptr; });
    script.run();
    std::ostringstream out, err;
    const int status = RunCommandLine({a.string()}, out, err);
    script.cancelGuard();
    EXPECT_EQ(script.stoppedAt(), "");
    EXPECT_EQ(status, 0) << err.str();
    ASSERT_EQ(answers.size(), std::size(rows));
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], rows[i].answer) << rows[i].what;
    ASSERT_TRUE(second && second->started());
    EXPECT_EQ(second->status(), std::optional<int>(0));
}

// The program killed while its window shows: its socket stays behind.
TEST_F(SecondStartTest, ChildShowsItsWindowAndIsKilled)
{
    const char* folder = std::getenv(kChildFolder);
    if (folder == nullptr)
        GTEST_SKIP() << "run by AStartAfterAKilledProgramIsTheProgram";
    ::setenv("XDG_RUNTIME_DIR", (fs::path(folder) / "runtime").c_str(), 1);
    const fs::path a = fs::path(folder) / "a.kvr";
    Script script;
    script.add("the window of a.kvr, then the end",
               [&]
               {
                   if (WindowOf(a) == nullptr)
                       return false;
                   std::error_code ignored;
                   fs::remove_all(m_dir, ignored);
                   ::kill(::getpid(), SIGKILL);
                   return true;
               });
    script.run();
    std::ostringstream out, err;
    RunCommandLine({a.string()}, out, err);
    FAIL() << "the program was not killed";
}

TEST_F(SecondStartTest, AStartAfterAKilledProgramIsTheProgram)
{
    // Xvfb starts over when its last client leaves: a connection held to the end keeps it.
    const std::unique_ptr<Display, int (*)(Display*)> held(XOpenDisplay(nullptr), XCloseDisplay);
    ASSERT_NE(held, nullptr);
    std::string childErr;
    const int killed = testsupport::runChild("SecondStartTest.ChildShowsItsWindowAndIsKilled",
                                             {std::string(kChildFolder) + "=" + m_dir.string()}, &childErr);
    ASSERT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL) << killed << "\n" << childErr;
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(Socket().c_str(), &st), 0) << "the killed program left no socket";

    const fs::path a = m_dir / "a.kvr";
    bool bOwnWindow = false;
    Script script;
    script.add("a.kvr's window in this program",
               [&]
               {
                   bOwnWindow = WindowOf(a) != nullptr && ShownModelWindows() == 1;
                   return bOwnWindow;
               });
    script.add("the socket taken over",
               [&] { return ::lstat(Socket().c_str(), &st) == 0 && S_ISSOCK(st.st_mode); });
    script.run();
    std::ostringstream out, err;
    const int status = RunCommandLine({a.string()}, out, err);
    script.cancelGuard();
    EXPECT_EQ(script.stoppedAt(), "");
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_TRUE(bOwnWindow);
    EXPECT_EQ(err.str(), "");
}

} // namespace secondstartwindow
