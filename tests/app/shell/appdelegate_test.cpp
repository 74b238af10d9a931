// The application's launch on the virtual clock: QX_ROOT, the files a launch asks to open and the
// reply to that request, the finishing step's order, the coalesced model-window notifications and
// termination.
#include "app/shell/appdelegate.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/actions/applicationnotifications.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "platform/application/application.h"
#include "platform/application/workspace.h"
#include "platform/base/bundle.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/notifications.h"
#include "platform/base/platformnotifications.h"
#include "platform/base/runloop.h"
#include "platform/views/window.h"
#include "tests/support/document_helpers.h"

namespace fs = std::filesystem;

namespace
{

const std::string kBox = "bin/Resources/Samples/red-box.kvr";

class LaunchTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        platform::RunLoop::main().reset();
        platform::NotificationQueue::defaultQueue().reset();
        platform::Application::shared().reset();
        KorvantaDocumentController::shared().reset();
        platform::Application::shared().setDelegate(&m_delegate);
        for (const std::string& stage : KorvantaAppDelegate::startupStages())
            m_delegate.setStartupHook(
                stage, [this, stage]
                { m_log.push_back(stage + " " + std::to_string(Controller().documents().size())); });
        for (const char* name :
             {notification::kModelWindowChanged, notification::kModelWindowOrSelectionChanged})
            platform::NotificationCenter::defaultCenter().addObserver(
                this, [this](const platform::Notification& n) { m_posted.push_back(n); }, name);
        // Copies under names of the cases the tests need.
        fs::copy_file(kBox, m_dir / "BOX.KVR");
        fs::copy_file(kBox, m_dir / "box.kvr");
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        App().terminate();
        Controller().reset();
        platform::RunLoop::main().runUntilIdle();
        platform::NotificationQueue::defaultQueue().reset();
        platform::RunLoop::main().reset();
        App().reset();
        kvtest::DocumentTest::TearDown();
    }

    static platform::Application& App() { return platform::Application::shared(); }
    static KorvantaDocumentController& Controller() { return KorvantaDocumentController::shared(); }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    int Posted(const std::string& name) const
    {
        int count = 0;
        for (const platform::Notification& n : m_posted)
            count += n.name == name;
        return count;
    }

    platform::VirtualClockScope m_clock;
    KorvantaAppDelegate m_delegate;
    std::vector<std::string> m_log;
    std::vector<platform::Notification> m_posted;
};

} // namespace

TEST_F(LaunchTest, QxRootIsTheResourcesFolderEvenWhenSetBefore)
{
    ::setenv("QX_ROOT", "/somewhere/else", 1);
    App().finishLaunching({Path("box.kvr")});
    ASSERT_NE(std::getenv("QX_ROOT"), nullptr);
    EXPECT_EQ(fs::path(std::getenv("QX_ROOT")), platform::Bundle::main().resourcePath());
    EXPECT_TRUE(m_delegate.isViewer());
}

// A file of the launch opens once, in the finishing step on the next turn, before every later
// start-up stage.
TEST_F(LaunchTest, AFileOfTheLaunchOpensOnceBeforeTheLaterStages)
{
    App().finishLaunching({Path("box.kvr")});
    EXPECT_EQ(App().openReply(), platform::kApplicationReplySuccess);
    EXPECT_TRUE(Controller().documents().empty());
    EXPECT_FALSE(m_delegate.appDidFinalize());
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(Controller().documents().size(), 1u);
    EXPECT_TRUE(m_delegate.appDidFinalize());
    EXPECT_TRUE(m_delegate.filenamesToOpen().empty());
    EXPECT_EQ(m_log, (std::vector<std::string>{"colorPanel 1", "colorLists 1", "supportFiles 1",
                                               "toolPalette 1", "inspectors 1", "exporters 1", "plugins 1",
                                               "shortcuts 1", "soundPlayer 1"}));
    KorvantaDocument* pDocument = Controller().documents()[0];
    EXPECT_EQ(pDocument->title().utf8(), "box");
    EXPECT_EQ(Controller().currentDocument(), pDocument);

    platform::RunLoop::main().advance(10.0);
    EXPECT_EQ(Controller().documents().size(), 1u);
    EXPECT_EQ(m_log.size(), 9u);
}

// During launch one path of another kind refuses the whole list; after it such paths are skipped
// and upper-case extensions still open.
TEST_F(LaunchTest, OpenRequestsDuringAndAfterLaunch)
{
    const struct
    {
        const char* what;
        std::vector<std::string> paths;
        int reply;
        bool wants;
        size_t kept;
    } during[] = {
        {"model files", {Path("box.kvr"), Path("house.KvrKmz")}, 0, true, 2},
        {"one text file among them", {Path("box.kvr"), Path("notes.txt")}, 2, false, 0},
        {"an empty list", {}, 0, true, 0},
        {"a path without extension", {Path("box")}, 2, false, 0},
    };
    for (const auto& c : during)
    {
        SCOPED_TRACE(c.what);
        m_delegate.applicationOpenFiles(App(), c.paths);
        EXPECT_EQ(App().openReply(), c.reply);
        EXPECT_EQ(m_delegate.wantsOpenDocuments(), c.wants);
        EXPECT_EQ(m_delegate.filenamesToOpen().size(), c.kept);
    }
    // One file: only ".kvr" is taken, in place of the list before.
    EXPECT_TRUE(m_delegate.applicationOpenFile(App(), Path("BOX.KVR")));
    EXPECT_EQ(m_delegate.filenamesToOpen(), std::vector<std::string>{Path("BOX.KVR")});
    EXPECT_FALSE(m_delegate.applicationOpenFile(App(), Path("house.kvrkmz")));
    EXPECT_FALSE(m_delegate.wantsOpenDocuments());

    // A refused launch opens nothing.
    App().finishLaunching({Path("box.kvr"), Path("notes.txt")});
    EXPECT_EQ(App().openReply(), platform::kApplicationReplyFailure);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(m_delegate.appDidFinalize());
    EXPECT_TRUE(Controller().documents().empty());

    App().openFiles({Path("notes.txt"), Path("BOX.KVR")});
    EXPECT_EQ(App().openReply(), platform::kApplicationReplySuccess);
    ASSERT_EQ(Controller().documents().size(), 1u);
    EXPECT_EQ(Controller().documents()[0]->title().utf8(), "BOX");
}

TEST_F(LaunchTest, AnUntitledDocumentOnlyWithoutFilesAndWithoutTheWelcome)
{
    platform::UserDefaults::standard().setString("displayWelcomeOnStartup", "YES");
    App().finishLaunching({});
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(Controller().documents().empty());

    App().reset();
    App().setDelegate(&m_delegate);
    platform::UserDefaults::standard().removeKey("displayWelcomeOnStartup");
    App().finishLaunching({});
    ASSERT_EQ(Controller().documents().size(), 1u);
    KorvantaDocument* pDocument = Controller().documents()[0];
    EXPECT_EQ(pDocument->title().utf8(), "untitled");
    EXPECT_TRUE(pDocument->fileName().empty());
    EXPECT_EQ(Controller().currentDocument(), pDocument);
}

// Two model windows becoming main in one turn: one notification of each name, for the last one.
TEST_F(LaunchTest, BecomeMainEventsOfOneTurnPostOneNotificationEach)
{
    App().finishLaunching({Path("box.kvr"), Path("BOX.KVR")});
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(Controller().documents().size(), 2u);
    m_posted.clear();

    KorvantaDocument* pFirst = Controller().documents()[0];
    KorvantaDocument* pSecond = Controller().documents()[1];
    pFirst->firstWindowController()->window()->makeKeyAndOrderFront(nullptr);
    pSecond->firstWindowController()->window()->makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(m_posted.empty());
    platform::RunLoop::main().runUntilIdle();
    EXPECT_EQ(Posted(notification::kModelWindowChanged), 1);
    EXPECT_EQ(Posted(notification::kModelWindowOrSelectionChanged), 1);
    for (const platform::Notification& n : m_posted)
        EXPECT_EQ(n.object, pSecond);
    EXPECT_EQ(Controller().currentDocument(), pSecond);

    // Another window taking main status is no model window's news.
    m_posted.clear();
    platform::Window other(platform::Rect{0, 0, 100, 100}, platform::kTitledWindowMask);
    other.makeKeyAndOrderFront(nullptr);
    platform::RunLoop::main().runUntilIdle();
    for (const platform::Notification& n : m_posted)
        EXPECT_EQ(n.object, nullptr) << n.name; // the model window resigned
    EXPECT_EQ(Controller().currentDocument(), pSecond);
}

TEST_F(LaunchTest, APaletteOfAModelWindowAndTheEndOfTheSession)
{
    App().finishLaunching({Path("box.kvr")});
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(Controller().documents().size(), 1u);
    KorvantaDocument* pDocument = Controller().documents()[0];
    m_posted.clear();

    // Two palettes loading in one turn: one notification, for the window's document.
    platform::Notification loaded;
    loaded.object = pDocument->firstWindowController()->window();
    m_delegate.qelmarPaletteDidLoad(loaded);
    m_delegate.qelmarPaletteDidLoad(loaded);
    platform::Window other(platform::Rect{0, 0, 100, 100}, platform::kTitledWindowMask);
    platform::Notification foreign;
    foreign.object = &other;
    m_delegate.qelmarPaletteDidLoad(foreign);
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(m_posted.size(), 1u);
    EXPECT_EQ(m_posted[0].name, notification::kModelWindowOrSelectionChanged);
    EXPECT_EQ(m_posted[0].object, pDocument);

    // The session ending is heard and changes nothing: documents stay open, nothing terminates.
    m_posted.clear();
    platform::NotificationCenter::defaultCenter().postNotificationName(
        platform::notification::kWorkspaceWillPowerOff);
    platform::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(App().isTerminated());
    EXPECT_EQ(Controller().documents().size(), 1u);
    EXPECT_TRUE(m_posted.empty());
}

// Termination: the delegate stops listening, the render engine is released and the options are
// written; with a display the application ends when its last document closes.
TEST_F(LaunchTest, TerminationAndTheLastDocument)
{
    bool bEnded = false;
    Controller().setLastDocumentClosedAction([&] { bEnded = true; });
    App().finishLaunching({Path("box.kvr")});
    platform::RunLoop::main().runUntilIdle();
    ASSERT_EQ(Controller().documents().size(), 1u);
    KorvantaDocument* pDocument = Controller().documents()[0];
    pDocument->firstWindowController()->window()->performClose(nullptr);
    EXPECT_FALSE(bEnded); // the document goes on the next turn
    platform::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(bEnded);
    EXPECT_TRUE(Controller().documents().empty());

    const int before = platform::NotificationCenter::defaultCenter().observerCount();
    const fs::path store = platform::UserDefaults::standard().file();
    fs::remove(store);
    App().terminate();
    EXPECT_TRUE(App().isTerminated());
    EXPECT_EQ(platform::NotificationCenter::defaultCenter().observerCount(), before - 3);
    EXPECT_TRUE(fs::exists(store)); // the options were written
    // The render engine was released: a new launch may start it again without complaint.
    testing::internal::CaptureStderr();
    App().reset();
    App().setDelegate(&m_delegate);
    platform::UserDefaults::standard().setString("displayWelcomeOnStartup", "YES");
    App().finishLaunching({});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}
