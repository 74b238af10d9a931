// The program on an X server (ctest starts this program under xvfb-run), driven as a user drives it:
// one file is one window however often and by whatever name it is opened, a file opened from the
// untouched untitled window takes that window's place, and what Ctrl+S saves is the camera on the
// screen.
#include <gtest/gtest.h>

#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/actions/applicationselectors.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/inspectors/shadowpanelcontroller.h"
#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/shell/modelrunner.h"
#include "appkit/inspector.h"
#include "appkit/inspectormanager.h"
#include "appkit/inspectorpanel.h"
#include "model/components/component.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/camera.h"
#include "model/scenes/viewdefinition.h"
#include "platform/application/application.h"
#include "platform/application/filepanel.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/printing/printing.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/responder.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/app/window/redbox_helpers.h"
#include "tests/app/window/window_helpers.h"
#include "tests/support/xserver.h"

// After the program's headers: Xlib's macros (None, Status, Bool) would change their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace
{

using Step = std::pair<std::string, std::function<bool()>>;

// A scratch folder and preferences of the test's own.
class DocumentRoadsWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        m_dir = fs::temp_directory_path() / ("kv_documentroads_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_savedDefaults = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
        platform::clearFilePanelAnswers();
    }
    void TearDown() override
    {
        platform::clearFilePanelAnswers();
        platform::UserDefaults::standard().setFile(m_savedDefaults);
        fs::remove_all(m_dir);
    }

    // Runs the program on the arguments, taking each step once the one before has answered true; the
    // last step's name is answered. The program ends after the last step, or after a minute anyway.
    std::string Run(const std::vector<std::string>& arguments, std::vector<Step> steps)
    {
        platform::Application::shared().reset();
        auto& loop = platform::RunLoop::main();
        loop.reset();
        std::string reached;
        size_t next = 0;
        std::function<void()> tick;
        tick = [&]
        {
            if (next < steps.size() && steps[next].second())
                reached = steps[next++].first;
            if (next >= steps.size())
            {
                KorvantaDocumentController::shared().closeAllDocuments();
                platform::Application::shared().terminate();
                return;
            }
            loop.performAfterDelay(0.1, tick, platform::kCommonRunLoopModes);
        };
        loop.performAfterDelay(0.1, tick);
        const platform::RunLoop::Id guard =
            loop.performAfterDelay(60.0, [] { platform::Application::shared().terminate(); });
        std::ostringstream out, err;
        m_status = RunCommandLine(arguments, out, err);
        loop.cancelTimer(guard);
        m_errors = err.str();
        return reached;
    }

    static std::vector<KorvantaDocument*> Documents()
    {
        return KorvantaDocumentController::shared().documents();
    }
    // The titles of the model windows on the screen.
    static std::vector<std::string> ShownModelWindows()
    {
        std::vector<std::string> titles;
        for (KorvantaDocument* pDocument : Documents())
            if (KorvantaController* pController = KorvantaController::controllerForDocument(*pDocument);
                pController != nullptr && pController->window() != nullptr &&
                pController->window()->isVisible())
                titles.push_back(pController->window()->title().utf8());
        return titles;
    }
    static std::string MainWindowTitle()
    {
        platform::Window* pMain = platform::Window::mainWindow();
        return pMain != nullptr ? pMain->title().utf8() : std::string();
    }

    fs::path m_dir;
    fs::path m_savedDefaults;
    int m_status = -1;
    std::string m_errors;
};

// The widget of a window made the active window, as a click on it does; null until it is.
QWidget* ActivateWidgetOf(platform::Window* pWindow)
{
    if (pWindow == nullptr || !pWindow->isVisible())
        return nullptr;
    QWidget* pWidget = platform::qt::widgetOfWindowPeer(pWindow->peer());
    if (pWidget == nullptr || !pWidget->isVisible())
        return nullptr;
    pWidget = pWidget->window();
    if (!pWidget->isActiveWindow())
    {
        pWidget->activateWindow();
        QApplication::setActiveWindow(pWidget);
    }
    return pWidget->isActiveWindow() ? pWidget : nullptr;
}

// Each group runs in a program of its own (one test entry each): a start of the display backend
// per process, as a user's run has.
class OneWindowPerFileTest : public DocumentRoadsWindowTest
{
};
class UntitledWindowReplacedTest : public DocumentRoadsWindowTest
{
};
class SavedCameraWindowTest : public DocumentRoadsWindowTest
{
};
class InspectorInFrontKeysTest : public DocumentRoadsWindowTest
{
};
class WindowMenuListTest : public DocumentRoadsWindowTest
{
};

} // namespace

// The same file twice on the command line, and once more through a link to it, makes one document
// and one window; File > Open of it brings that window to the front over another file's; a file not
// open yet opens beside it.
TEST_F(OneWindowPerFileTest, AFileOpenedAgainIsOneWindow)
{
    ASSERT_TRUE(WriteRedBox(m_dir / "box.kvr"));
    ASSERT_TRUE(WriteRedBox(m_dir / "other.kvr"));
    fs::create_symlink(m_dir / "box.kvr", m_dir / "link.kvr");
    std::vector<std::string> atStart;
    std::vector<std::string> afterOpenAgain;
    std::string frontAfterOpenAgain;
    std::vector<std::string> afterOpenOther;
    std::vector<Step> steps;
    steps.emplace_back("the windows of the command line",
                       [&]
                       {
                           if (ShownModelWindows().empty())
                               return false;
                           atStart = ShownModelWindows();
                           return true;
                       });
    steps.emplace_back("File > Open of another file",
                       [&]
                       {
                           platform::pushFilePanelAnswer({platform::kOKButton, {m_dir / "other.kvr"}});
                           return platform::sendAction(selector::kOpenDocument, nullptr, nullptr);
                       });
    steps.emplace_back(
        "its window in front",
        [&] { return ShownModelWindows().size() == 2 && MainWindowTitle() == "other - Korvanta"; });
    steps.emplace_back("File > Open of the open file by its link",
                       [&]
                       {
                           platform::pushFilePanelAnswer({platform::kOKButton, {m_dir / "link.kvr"}});
                           return platform::sendAction(selector::kOpenDocument, nullptr, nullptr);
                       });
    steps.emplace_back("its window in front again",
                       [&]
                       {
                           if (MainWindowTitle() != "box - Korvanta")
                               return false;
                           afterOpenAgain = ShownModelWindows();
                           frontAfterOpenAgain = MainWindowTitle();
                           return true;
                       });
    const std::string reached = Run(
        {(m_dir / "box.kvr").string(), (m_dir / "box.kvr").string(), (m_dir / "link.kvr").string()}, steps);
    EXPECT_EQ(reached, "its window in front again");
    EXPECT_EQ(m_status, 0);
    EXPECT_EQ(m_errors, "");
    EXPECT_EQ(atStart, std::vector<std::string>{"box - Korvanta"});
    EXPECT_EQ(afterOpenAgain, (std::vector<std::string>{"box - Korvanta", "other - Korvanta"}));
    EXPECT_EQ(frontAfterOpenAgain, "box - Korvanta");
}

// Started without a file the program shows an untitled window; a file opened from it while it is
// untouched replaces it. Once edited, the untitled window stays beside the file's.
TEST_F(UntitledWindowReplacedTest, AFileTakesThePlaceOfTheUntouchedUntitledWindow)
{
    ASSERT_TRUE(WriteRedBox(m_dir / "box.kvr"));
    ASSERT_TRUE(WriteRedBox(m_dir / "other.kvr"));
    std::string untitled;
    std::vector<std::string> afterOpen;
    std::vector<std::string> afterEditedOpen;
    std::string promptAfterOpen;
    std::vector<Step> steps;
    steps.emplace_back("the untitled window",
                       [&]
                       {
                           if (ShownModelWindows().size() != 1)
                               return false;
                           untitled = ShownModelWindows().front();
                           return true;
                       });
    steps.emplace_back("File > Open of a file",
                       [&]
                       {
                           platform::pushFilePanelAnswer({platform::kOKButton, {m_dir / "box.kvr"}});
                           return platform::sendAction(selector::kOpenDocument, nullptr, nullptr);
                       });
    steps.emplace_back("the file's window alone",
                       [&]
                       {
                           if (MainWindowTitle() != "box - Korvanta")
                               return false;
                           afterOpen = ShownModelWindows();
                           return true;
                       });
    steps.emplace_back("File > New, edited",
                       [&]
                       {
                           // The untitled window's document went after the file's window showed: the
                           // status bar still says what the active tool wants.
                           if (KorvantaController* pController =
                                   KorvantaController::controllerForDocument(*Documents().front()))
                               promptAfterOpen = pController->promptText()->stringValue().utf8();
                           KorvantaDocument* pNew = KorvantaDocumentController::shared().newDocument();
                           pNew->updateChangeCount(platform::kChangeDone);
                           // Only the untitled window stays open: the file's goes.
                           Documents().front()->close();
                           return true;
                       });
    steps.emplace_back("File > Open of another file",
                       [&]
                       {
                           if (ShownModelWindows().size() != 1)
                               return false;
                           platform::pushFilePanelAnswer({platform::kOKButton, {m_dir / "other.kvr"}});
                           return platform::sendAction(selector::kOpenDocument, nullptr, nullptr);
                       });
    steps.emplace_back("both windows",
                       [&]
                       {
                           if (MainWindowTitle() != "other - Korvanta")
                               return false;
                           afterEditedOpen = ShownModelWindows();
                           return true;
                       });
    const std::string reached = Run({}, steps);
    EXPECT_EQ(reached, "both windows");
    EXPECT_EQ(m_status, 0);
    EXPECT_EQ(untitled.rfind("untitled", 0), 0u) << untitled;
    EXPECT_EQ(afterOpen, std::vector<std::string>{"box - Korvanta"});
    EXPECT_NE(promptAfterOpen, "");
    ASSERT_EQ(afterEditedOpen.size(), 2u);
    EXPECT_EQ(afterEditedOpen[1], "other - Korvanta");
}

// Two-point perspective, then Previous, then Ctrl+S: the file holds the camera on the screen, which
// is no longer two-point; the model reopened shows it.
TEST_F(SavedCameraWindowTest, CtrlSSavesTheCameraOnTheScreen)
{
    const fs::path box = m_dir / "box.kvr";
    ASSERT_TRUE(WriteRedBox(box));
    // The file's time moves with the save: set back before the program opens it (a change after that
    // would be another program's, which the save asks about).
    const auto written = fs::last_write_time(box) - std::chrono::seconds(10);
    fs::last_write_time(box, written);
    KorvantaController* pController = nullptr;
    QWidget* pWindow = nullptr;
    CCamera levelCamera;
    CCamera twoPoint;
    CCamera onScreen;
    std::vector<Step> steps;
    steps.emplace_back("the model's window in front",
                       [&]
                       {
                           pController = Documents().size() == 1
                                             ? KorvantaController::controllerForDocument(*Documents().front())
                                             : nullptr;
                           pWindow =
                               ActivateWidgetOf(pController != nullptr ? pController->window() : nullptr);
                           return pWindow != nullptr;
                       });
    steps.emplace_back("Camera > Two-Point Perspective, then Previous",
                       [&]
                       {
                           levelCamera = pController->GetMacView()->GetViewDefinition()->GetCamera();
                           platform::sendAction(selector::kViewTwoPointPerspective, nullptr, nullptr);
                           twoPoint = pController->GetMacView()->GetViewDefinition()->GetCamera();
                           platform::sendAction(selector::kViewUndo, nullptr, nullptr);
                           onScreen = pController->GetMacView()->GetViewDefinition()->GetCamera();
                           return true;
                       });
    steps.emplace_back("Ctrl+S",
                       [&]
                       {
                           if (ActivateWidgetOf(pController != nullptr ? pController->window() : nullptr) ==
                               nullptr)
                               return false;
                           Key(pWindow, Qt::Key_S, Qt::ControlModifier);
                           return true;
                       });
    steps.emplace_back("the file saved", [&] { return fs::last_write_time(box) != written; });
    const std::string reached = Run({box.string()}, steps);
    EXPECT_EQ(reached, "the file saved");
    EXPECT_EQ(m_status, 0);
    EXPECT_TRUE(twoPoint.Is2d());
    EXPECT_FALSE(twoPoint.IsEqual(levelCamera));
    EXPECT_TRUE(onScreen.IsEqual(levelCamera));

    KorvantaDocument reader;
    ASSERT_TRUE(reader.openFile(box, kKorvantaDocumentType));
    EXPECT_TRUE(reader.GetModel()->GetCamera().IsEqual(onScreen));
    EXPECT_FALSE(reader.GetModel()->GetCamera().Is2d());
    // A document with no window says so as it closes.
    testing::internal::CaptureStderr();
    reader.close();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `controller != nil'"),
              std::string::npos);
}

namespace
{

// Records whose print each panel was for, and cancels it.
class RecordingPrintPanels : public platform::PrintPanelPresenter
{
public:
    explicit RecordingPrintPanels(std::vector<std::string>& jobs) : m_jobs(jobs) {}
    int run(platform::PrintPanelRequest& request) override
    {
        m_jobs.push_back(request.jobTitle.utf8());
        return platform::kCancelButton;
    }

private:
    std::vector<std::string>& m_jobs;
};

} // namespace

// With an inspector in front of the model windows, Ctrl+S saves the document of the main window,
// Ctrl+P prints it and Ctrl+W closes its window, as the menu items do.
TEST_F(InspectorInFrontKeysTest, CtrlSCtrlPAndCtrlWReachTheMainWindowFromAnInspector)
{
    std::vector<std::string> printed;
    std::unique_ptr<platform::PrintPanelPresenter> previousPrintPanels;
    ASSERT_TRUE(WriteRedBox(m_dir / "box.kvr"));
    const fs::path other = m_dir / "other.kvr";
    ASSERT_TRUE(WriteRedBox(other));
    const auto written = fs::last_write_time(other) - std::chrono::seconds(10);
    fs::last_write_time(other, written);
    KorvantaDocument* pOther = nullptr;
    QWidget* pInspector = nullptr;
    bool bSaved = false;
    bool bEditedAfterSave = true;
    std::vector<std::string> windowsAfterClose;
    std::vector<Step> steps;
    steps.emplace_back("both model windows, the second in front",
                       [&]
                       {
                           if (ShownModelWindows().size() != 2 || MainWindowTitle() != "other - Korvanta")
                               return false;
                           pOther = Documents().back();
                           return ActivateWidgetOf(pOther->firstWindowController()->window()) != nullptr;
                       });
    steps.emplace_back("Window > Shadow Settings",
                       [&]
                       {
                           return platform::qt::triggerShownMenuItem(
                               *pOther->firstWindowController()->window(), {"Window"}, "Shadow Settings");
                       });
    steps.emplace_back("the inspector in front",
                       [&]
                       {
                           appkit::RKInspector* pShadows = appkit::RKInspectorManager::inspectorForClass(
                               ShadowPanelController::kClassName, false);
                           pInspector =
                               pShadows != nullptr ? ActivateWidgetOf(pShadows->inspectorPanel()) : nullptr;
                           return pInspector != nullptr && MainWindowTitle() == "other - Korvanta";
                       });
    steps.emplace_back("an edit, then Ctrl+S on the inspector",
                       [&]
                       {
                           pOther->updateChangeCount(platform::kChangeDone);
                           Key(pInspector, Qt::Key_S, Qt::ControlModifier);
                           return true;
                       });
    steps.emplace_back("the main window's file saved",
                       [&]
                       {
                           if (fs::last_write_time(other) == written)
                               return false;
                           bSaved = true;
                           bEditedAfterSave = pOther->isDocumentEdited();
                           return true;
                       });
    steps.emplace_back("Ctrl+P on the inspector",
                       [&]
                       {
                           if (!pInspector->isActiveWindow())
                           {
                               pInspector->activateWindow();
                               QApplication::setActiveWindow(pInspector);
                               return false;
                           }
                           // In place of the display's panel, which the program's start put up.
                           previousPrintPanels = platform::setPrintPanelPresenter(
                               std::make_unique<RecordingPrintPanels>(printed));
                           Key(pInspector, Qt::Key_P, Qt::ControlModifier);
                           return true;
                       });
    steps.emplace_back("the print panel of the main window's document", [&] { return !printed.empty(); });
    steps.emplace_back("Ctrl+W on the inspector",
                       [&]
                       {
                           if (!pInspector->isActiveWindow())
                           {
                               pInspector->activateWindow();
                               QApplication::setActiveWindow(pInspector);
                               return false;
                           }
                           Key(pInspector, Qt::Key_W, Qt::ControlModifier);
                           return true;
                       });
    steps.emplace_back("the main window closed",
                       [&]
                       {
                           if (ShownModelWindows().size() != 1)
                               return false;
                           windowsAfterClose = ShownModelWindows();
                           return true;
                       });
    const std::string reached = Run({(m_dir / "box.kvr").string(), other.string()}, steps);
    EXPECT_EQ(reached, "the main window closed");
    EXPECT_EQ(m_status, 0);
    EXPECT_TRUE(bSaved);
    EXPECT_FALSE(bEditedAfterSave);
    EXPECT_EQ(windowsAfterClose, std::vector<std::string>{"box - Korvanta"});
    EXPECT_EQ(printed, std::vector<std::string>{"other"});
    platform::setPrintPanelPresenter(std::move(previousPrintPanels));
}

namespace
{

// The document windows the Window menu lists after its own items (after its last separator), and the
// one it checks.
struct ListedWindows
{
    std::vector<std::string> titles;
    std::string checked;
};

ListedWindows WindowMenuList(const platform::Window& window)
{
    const std::vector<platform::qt::ShownMenuItem> items = platform::qt::shownMenuItems(window, {"Window"});
    ListedWindows listed;
    for (const platform::qt::ShownMenuItem& item : items)
    {
        if (item.separator)
        {
            listed = ListedWindows();
            continue;
        }
        listed.titles.push_back(item.title);
        if (item.checked)
            listed.checked = item.title;
    }
    return listed;
}

// The title the window system shows for the window.
std::string ShownTitle(platform::Window* pWindow)
{
    QWidget* pWidget = pWindow != nullptr ? platform::qt::widgetOfWindowPeer(pWindow->peer()) : nullptr;
    if (pWidget == nullptr || pWidget->window()->windowHandle() == nullptr)
        return std::string();
    return pWidget->window()->windowHandle()->title().toStdString();
}

} // namespace

// Two models open: the Window menu lists both windows after its own items, the front one checked;
// choosing the other brings it to the front. The window manager's maximise gives the window the frame
// its zoom gives; Ctrl+A and the Delete key delete the model, and the title and the Window menu's entry
// show the edited mark until the change is cleared.
TEST_F(WindowMenuListTest, TheWindowMenuListsTheModelsAndBringsTheChosenOneToTheFront)
{
    ASSERT_TRUE(WriteRedBox(m_dir / "box.kvr"));
    ASSERT_TRUE(WriteRedBox(m_dir / "other.kvr"));
    ListedWindows atStart;
    ListedWindows afterChoice;
    std::string frontAfterChoice;
    platform::Rect standard;
    platform::Rect zoomed;
    bool bQtMaximized = true;
    std::string editedTitle;
    std::string clearedTitle;
    ListedWindows editedList;
    ListedWindows clearedList;
    std::vector<Step> steps;
    steps.emplace_back("both windows", [&] { return ShownModelWindows().size() == 2; });
    steps.emplace_back("the list with the front window checked",
                       [&]
                       {
                           platform::Window* pMain = platform::Window::mainWindow();
                           if (ActivateWidgetOf(pMain) == nullptr)
                               return false;
                           atStart = WindowMenuList(*pMain);
                           return atStart.checked == MainWindowTitle();
                       });
    steps.emplace_back("the other window chosen",
                       [&]
                       {
                           const std::string other =
                               MainWindowTitle() == "box - Korvanta" ? "other - Korvanta" : "box - Korvanta";
                           return platform::qt::triggerShownMenuItem(*platform::Window::mainWindow(),
                                                                     {"Window"}, other);
                       });
    steps.emplace_back("it in front, checked",
                       [&]
                       {
                           platform::Window* pMain = platform::Window::mainWindow();
                           if (pMain == nullptr || pMain->title().utf8() == atStart.checked)
                               return false;
                           frontAfterChoice = pMain->title().utf8();
                           afterChoice = WindowMenuList(*pMain);
                           return true;
                       });
    steps.emplace_back("the window manager's maximise",
                       [&]
                       {
                           platform::Window* pMain = platform::Window::mainWindow();
                           QWidget* pWidget = ActivateWidgetOf(pMain);
                           if (pWidget == nullptr)
                               return false;
                           standard = pMain->standardFrame();
                           pWidget->setWindowState(pWidget->windowState() | Qt::WindowMaximized);
                           return true;
                       });
    steps.emplace_back("the window zoomed",
                       [&]
                       {
                           platform::Window* pMain = platform::Window::mainWindow();
                           if (pMain == nullptr || !pMain->isZoomed())
                               return false;
                           zoomed = pMain->frame();
                           bQtMaximized =
                               platform::qt::widgetOfWindowPeer(pMain->peer())->window()->isMaximized();
                           return true;
                       });
    steps.emplace_back("Ctrl+A and Delete",
                       [&]
                       {
                           QWidget* pWidget = ActivateWidgetOf(platform::Window::mainWindow());
                           if (pWidget == nullptr)
                               return false;
                           Key(pWidget, Qt::Key_A, Qt::ControlModifier);
                           Key(pWidget, Qt::Key_Delete, Qt::NoModifier);
                           return true;
                       });
    steps.emplace_back("the edited mark",
                       [&]
                       {
                           platform::Window* pMain = platform::Window::mainWindow();
                           if (pMain == nullptr || !pMain->isDocumentEdited())
                               return false;
                           editedTitle = ShownTitle(pMain);
                           editedList = WindowMenuList(*pMain);
                           return true;
                       });
    steps.emplace_back("the change cleared",
                       [&]
                       {
                           for (KorvantaDocument* pDocument : Documents())
                               pDocument->updateChangeCount(platform::kChangeCleared);
                           clearedTitle = ShownTitle(platform::Window::mainWindow());
                           clearedList = WindowMenuList(*platform::Window::mainWindow());
                           return true;
                       });
    const std::string reached = Run({(m_dir / "box.kvr").string(), (m_dir / "other.kvr").string()}, steps);
    EXPECT_EQ(reached, "the change cleared");
    EXPECT_EQ(m_status, 0);
    EXPECT_EQ(m_errors, "");
    EXPECT_EQ(atStart.titles, (std::vector<std::string>{"box - Korvanta", "other - Korvanta"}));
    EXPECT_EQ(afterChoice.titles, atStart.titles);
    EXPECT_NE(frontAfterChoice, atStart.checked);
    EXPECT_EQ(afterChoice.checked, frontAfterChoice);
    EXPECT_EQ(zoomed, standard);
    EXPECT_FALSE(bQtMaximized);
    EXPECT_EQ(editedTitle, frontAfterChoice.substr(0, frontAfterChoice.find(' ')) + "* - Korvanta");
    EXPECT_EQ(clearedTitle, frontAfterChoice);
    // The Window menu's entry shows the title as its title bar does, edited mark and all.
    EXPECT_EQ(editedList.checked, editedTitle);
    EXPECT_EQ(editedList.titles.size(), 2u);
    EXPECT_NE(std::find(editedList.titles.begin(), editedList.titles.end(), editedTitle),
              editedList.titles.end());
    EXPECT_EQ(clearedList.titles, atStart.titles);
    EXPECT_EQ(clearedList.checked, frontAfterChoice);
}

namespace
{

// Asks the window manager, as a title bar's maximise button does, to maximise the top-level window.
bool AskTheWindowManagerToMaximise(unsigned long window)
{
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (display == nullptr)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display.get(), "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // add
    event.xclient.data.l[1] = long(XInternAtom(display.get(), "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] = long(XInternAtom(display.get(), "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 1; // from an application, as pagers and title bars send it
    const Status sent = XSendEvent(display.get(), DefaultRootWindow(display.get()), False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display.get());
    return sent != 0;
}

// Whether the window manager has taken the window in (ICCCM's WM_STATE, which it sets once it manages
// a window): it answers a client's frame extents before that, but ignores a request about a window it
// does not manage yet.
bool ManagedByTheWindowManager(unsigned long window)
{
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (display == nullptr)
        return false;
    const Atom state = XInternAtom(display.get(), "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int read = XGetWindowProperty(display.get(), window, state, 0, 2, False, state, &type, &format,
                                        &items, &after, &data);
    // NormalState: shown and managed.
    const bool managed = read == Success && type == state && format == 32 && items >= 1 &&
                         reinterpret_cast<const long*>(data)[0] == NormalState;
    if (data != nullptr)
        XFree(data);
    return managed;
}

} // namespace

// Under a window manager, its maximise (a _NET_WM_STATE request, as the title bar's button sends)
// zooms the window through its controller: the frame the zoom gives, and the window not left in the
// window manager's maximised state; its maximise once more goes back to the frame of before.
TEST_F(WindowMenuListTest, TheWindowManagersMaximiseZoomsThroughTheController)
{
    kvtest::WindowManager manager;
    std::string error;
    ASSERT_TRUE(manager.start(&error)) << error;
    ASSERT_TRUE(WriteRedBox(m_dir / "box.kvr"));
    platform::Rect before;
    platform::Rect standard;
    platform::Rect zoomed;
    bool bQtMaximized = true;
    bool bQtMaximizedAfter = true;
    std::vector<Step> steps;
    steps.emplace_back("the window", [&] { return ShownModelWindows().size() == 1; });
    steps.emplace_back("the window manager's maximise",
                       [&]
                       {
                           platform::Window* pMain = platform::Window::mainWindow();
                           QWidget* pWidget = ActivateWidgetOf(pMain);
                           // A window manager hears a request only for a window it has framed.
                           if (pWidget == nullptr ||
                               pWidget->geometry().top() <= pWidget->frameGeometry().top() ||
                               !ManagedByTheWindowManager(pWidget->winId()))
                               return false;
                           before = pMain->frame();
                           return AskTheWindowManagerToMaximise(pWidget->winId());
                       });
    // The standard frame counts the frame's borders, known once the window manager has framed the
    // window: asked once the zoom is there.
    steps.emplace_back("the window zoomed",
                       [&]
                       {
                           platform::Window* pMain = platform::Window::mainWindow();
                           if (pMain == nullptr || !pMain->isZoomed())
                               return false;
                           zoomed = pMain->frame();
                           standard = pMain->standardFrame();
                           bQtMaximized =
                               platform::qt::widgetOfWindowPeer(pMain->peer())->window()->isMaximized();
                           return true;
                       });
    // The window manager's maximise again is the zoom again: back to the frame of before.
    steps.emplace_back("the window manager's maximise again",
                       [&]
                       {
                           platform::Window* pMain = platform::Window::mainWindow();
                           QWidget* pWidget = ActivateWidgetOf(pMain);
                           return pWidget != nullptr && AskTheWindowManagerToMaximise(pWidget->winId());
                       });
    steps.emplace_back("the frame of before",
                       [&]
                       {
                           platform::Window* pMain = platform::Window::mainWindow();
                           if (pMain == nullptr || pMain->frame() != before)
                               return false;
                           bQtMaximizedAfter =
                               platform::qt::widgetOfWindowPeer(pMain->peer())->window()->isMaximized();
                           return true;
                       });
    const std::string reached = Run({(m_dir / "box.kvr").string()}, steps);
    EXPECT_EQ(reached, "the frame of before");
    EXPECT_EQ(m_status, 0);
    EXPECT_EQ(m_errors, "");
    EXPECT_EQ(zoomed, standard);
    EXPECT_NE(zoomed, before);
    EXPECT_FALSE(bQtMaximized);
    EXPECT_FALSE(bQtMaximizedAfter);
}

// Window > Maximize under a window manager that frames the window with a title bar: the whole frame,
// the title bar included, lies on the screen, and as wide and high as the screen lets it.
TEST_F(WindowMenuListTest, MaximizeFromTheWindowMenuKeepsTheWholeFrameOnTheScreen)
{
    kvtest::WindowManager manager;
    std::string error;
    ASSERT_TRUE(manager.start(&error)) << error;
    ASSERT_TRUE(WriteRedBox(m_dir / "box.kvr"));
    QRect frame, screen;
    std::vector<Step> steps;
    steps.emplace_back("the window", [&] { return ShownModelWindows().size() == 1; });
    steps.emplace_back("Window > Maximize",
                       [&]
                       {
                           platform::Window* pMain = platform::Window::mainWindow();
                           return ActivateWidgetOf(pMain) != nullptr &&
                                  platform::qt::triggerShownMenuItem(*pMain, {"Window"}, "Maximize");
                       });
    steps.emplace_back(
        "the window zoomed and framed where it is",
        [&]
        {
            platform::Window* pMain = platform::Window::mainWindow();
            QWidget* pContent = pMain != nullptr ? platform::qt::widgetOfWindowPeer(pMain->peer()) : nullptr;
            if (pContent == nullptr)
                return false;
            QWidget* pWidget = pContent->window();
            if (!pMain->isZoomed() || pWidget->geometry().top() <= pWidget->frameGeometry().top())
                return false;
            frame = pWidget->frameGeometry();
            screen = pWidget->screen()->geometry();
            return true;
        });
    const std::string reached = Run({(m_dir / "box.kvr").string()}, steps);
    EXPECT_EQ(reached, "the window zoomed and framed where it is");
    EXPECT_TRUE(screen.contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height() << " on "
        << screen.width() << "x" << screen.height();
    // Nothing more than the frame's borders left unused.
    EXPECT_GE(frame.width(), screen.width() - 10);
    EXPECT_GE(frame.height(), screen.height() - 40);
}

namespace
{

// The sizes of the pictures a window's _NET_WM_ICON holds (width, height, then the pixels, each
// picture in turn); empty when it holds none.
std::vector<std::pair<long, long>> IconSizes(unsigned long window)
{
    std::vector<std::pair<long, long>> sizes;
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (display == nullptr)
        return sizes;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display.get(), window, XInternAtom(display.get(), "_NET_WM_ICON", False), 0,
                           1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && format == 32)
    {
        // Xlib hands 32-bit items as longs.
        const auto* values = reinterpret_cast<const long*>(data);
        for (unsigned long at = 0; at + 2 <= count;)
        {
            const long width = values[at], height = values[at + 1];
            if (width <= 0 || height <= 0 || at + 2 + static_cast<unsigned long>(width * height) > count)
                break;
            sizes.emplace_back(width, height);
            at += 2 + static_cast<unsigned long>(width * height);
        }
    }
    if (data != nullptr)
        XFree(data);
    return sizes;
}

} // namespace

// The model's window shows the program's own icon, at one and at two pixels a point, and names the
// desktop entry it belongs to.
TEST_F(WindowMenuListTest, TheModelWindowCarriesTheProgramsIcon)
{
    ASSERT_TRUE(WriteRedBox(m_dir / "box.kvr"));
    std::vector<std::pair<long, long>> sizes;
    std::string desktopFile;
    std::vector<Step> steps;
    steps.emplace_back("the window's icon",
                       [&]
                       {
                           if (ShownModelWindows().size() != 1)
                               return false;
                           QWidget* pWidget = ActivateWidgetOf(platform::Window::mainWindow());
                           if (pWidget == nullptr)
                               return false;
                           sizes = IconSizes(pWidget->window()->winId());
                           desktopFile = QGuiApplication::desktopFileName().toStdString();
                           return true;
                       });
    const std::string reached = Run({(m_dir / "box.kvr").string()}, steps);
    EXPECT_EQ(reached, "the window's icon");
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::pair<long, long>>{{48, 48}, {96, 96}}));
    EXPECT_EQ(desktopFile, "korvanta");
}

namespace
{

// What a window manager sends when the close button of a window's title bar is pressed.
void CloseByWindowManager(QWidget* pWindow)
{
    const std::unique_ptr<Display, int (*)(Display*)> display(XOpenDisplay(nullptr), XCloseDisplay);
    if (display == nullptr)
        return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = pWindow->winId();
    event.xclient.message_type = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display.get(), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display.get(), pWindow->winId(), False, NoEventMask, &event);
    XFlush(display.get());
}

bool Checked(const platform::Window& window, const std::vector<std::string>& menus, const std::string& title)
{
    for (const platform::qt::ShownMenuItem& item : platform::qt::shownMenuItems(window, menus))
        if (item.title == title)
            return item.checked;
    return false;
}

} // namespace

// The model edited (Edit > Select All, Delete, and X-ray on from the View menu), File > Revert asks;
// Revert there reads the file again, the model whole, unedited and drawn as saved; Cancel keeps the
// edit.
TEST_F(WindowMenuListTest, RevertFromTheFileMenuAsksAndReverts)
{
    ASSERT_TRUE(WriteRedBox(m_dir / "box.kvr"));
    const struct
    {
        const char* answer;
        bool bReverted;
    } rows[] = {{"Revert", true}, {"Cancel", false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.answer);
        int before = -1, edited = -1, after = -1;
        bool bOffered = false, bEditedAfter = false, bXRayEdited = false, bXRayAfter = true;
        bool bXRayDrawnAfter = true;
        bool bDrawnSince = false;
        std::string asked;
        KorvantaDocument* pDocument = nullptr;
        std::vector<Step> steps;
        steps.emplace_back("the model edited",
                           [&]
                           {
                               platform::Window* pMain = platform::Window::mainWindow();
                               if (Documents().size() != 1 || ActivateWidgetOf(pMain) == nullptr)
                                   return false;
                               pDocument = Documents()[0];
                               before = pDocument->GetModel()->GetRootComponent()->GetElementCount();
                               platform::qt::triggerShownMenuItem(*pMain, {"Edit"}, "Select All");
                               platform::qt::triggerShownMenuItem(*pMain, {"Edit"}, "Delete");
                               platform::qt::triggerShownMenuItem(*pMain, {"View", "Face Style"}, "X-ray");
                               edited = pDocument->GetModel()->GetRootComponent()->GetElementCount();
                               bXRayEdited =
                                   pDocument->GetModel()->GetRenderingOptions()->GetModelTransparency();
                               return pDocument->isDocumentEdited();
                           });
        steps.emplace_back("File > Revert",
                           [&]
                           {
                               platform::Window* pMain = platform::Window::mainWindow();
                               bOffered = platform::qt::triggerShownMenuItem(*pMain, {"File"}, "Revert");
                               return true;
                           });
        steps.emplace_back("answered",
                           [&]
                           {
                               QMessageBox* pBox = ShownBox();
                               if (pBox == nullptr)
                                   return !bOffered;
                               asked = pBox->text().toStdString();
                               for (QAbstractButton* pButton : pBox->buttons())
                                   if (pButton->text().remove(QLatin1Char('&')).toStdString() == row.answer)
                                       pButton->click();
                               return true;
                           });
        steps.emplace_back(
            "the model after",
            [&]
            {
                if (ShownBox() != nullptr || Documents().size() != 1)
                    return false;
                pDocument = Documents()[0];
                after = pDocument->GetModel()->GetRootComponent()->GetElementCount();
                bEditedAfter = pDocument->isDocumentEdited();
                bXRayAfter = pDocument->GetModel()->GetRenderingOptions()->GetModelTransparency();
                bXRayDrawnAfter = Checked(*platform::Window::mainWindow(), {"View", "Face Style"}, "X-ray");
                // The revert starts the view's frame times afresh: a frame drawn since
                // gives them a length.
                KorvantaController* pController = KorvantaController::controllerForDocument(*pDocument);
                bDrawnSince = pController != nullptr && pController->GetMacView() != nullptr &&
                              pController->GetMacView()->GetAverageFrameTime() > 0.0;
                if (row.bReverted && !bDrawnSince)
                    return false;
                pDocument->updateChangeCount(platform::kChangeCleared);
                return true;
            });
        const std::string reached = Run({(m_dir / "box.kvr").string()}, steps);
        EXPECT_EQ(reached, "the model after");
        EXPECT_TRUE(bOffered) << "no Revert in the File menu";
        EXPECT_EQ(asked, "Do you want to revert to the most recently saved version of \u201Cbox\u201D?");
        EXPECT_GT(before, 0);
        EXPECT_LT(edited, before);
        EXPECT_EQ(after, row.bReverted ? before : edited);
        EXPECT_EQ(bEditedAfter, !row.bReverted);
        EXPECT_TRUE(bXRayEdited);
        EXPECT_EQ(bXRayAfter, !row.bReverted);
        EXPECT_EQ(bXRayDrawnAfter, !row.bReverted);
        EXPECT_TRUE(bDrawnSince) << "the model read anew is not drawn until something else redraws";
    }
}

// Window > Model Info checks its item while the window shows; closed with its title bar's button, the
// window goes and the item is no longer checked.
TEST_F(WindowMenuListTest, ModelInfosCheckFollowsItsWindow)
{
    ASSERT_TRUE(WriteRedBox(m_dir / "box.kvr"));
    bool bCheckedBefore = true, bCheckedShown = false, bCheckedAfter = true, bShown = false;
    QPointer<QWidget> pInfo;
    std::vector<Step> steps;
    steps.emplace_back("Window > Model Info",
                       [&]
                       {
                           platform::Window* pMain = platform::Window::mainWindow();
                           if (Documents().size() != 1 || ActivateWidgetOf(pMain) == nullptr)
                               return false;
                           bCheckedBefore = Checked(*pMain, {"Window"}, "Model Info");
                           return platform::qt::triggerShownMenuItem(*pMain, {"Window"}, "Model Info");
                       });
    steps.emplace_back("its window shown and closed by the window manager",
                       [&]
                       {
                           ModelPropertiesController* pController =
                               ModelPropertiesController::controller(false);
                           if (pController == nullptr || pController->window() == nullptr ||
                               !pController->window()->isVisible())
                               return false;
                           pInfo = platform::qt::widgetOfWindowPeer(pController->window()->peer())->window();
                           bShown = pInfo->isVisible();
                           bCheckedShown = Checked(*platform::Window::mainWindow(), {"Window"}, "Model Info");
                           CloseByWindowManager(pInfo);
                           return true;
                       });
    steps.emplace_back("the item after",
                       [&]
                       {
                           if (pInfo != nullptr && pInfo->isVisible())
                               return false;
                           bCheckedAfter = Checked(*platform::Window::mainWindow(), {"Window"}, "Model Info");
                           return true;
                       });
    const std::string reached = Run({(m_dir / "box.kvr").string()}, steps);
    EXPECT_EQ(reached, "the item after");
    EXPECT_TRUE(bShown);
    EXPECT_FALSE(bCheckedBefore);
    EXPECT_TRUE(bCheckedShown);
    EXPECT_FALSE(bCheckedAfter);
}
