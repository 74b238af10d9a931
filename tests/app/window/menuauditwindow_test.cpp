// The menu audit, on an X server through the model window's menu bar: with a model open and all of it
// selected, every item of every menu and submenu of the main menu, of the view's context menu and of
// a scene tab's context menu is either enabled with a receiver for its action, or disabled for a
// reason the table below gives in words. Each enabled item is then chosen once, in an order that
// leaves the program running (alerts, file panels, modal windows and the scene-name editor answered
// here), and the program neither crashes nor prints a failed assertion. A new item that nothing
// handles shows up disabled and without a reason, and fails the audit.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <cairo.h>
#include <unistd.h>

#include <cmath>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/inspectors/pagepanelcontroller.h"
#include "app/inspectors/watermarkeditops.h"
#include "app/inspectors/watermarkscontroller.h"
#include "app/modelinfo/modelpropertiescontroller.h"
#include "app/modelinfo/modelstatisticscontroller.h"
#include "app/modelview/korvantaglview.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/modelwindow/pagetabcontroller.h"
#include "app/shell/modelrunner.h"
#include "appkit/inspector.h"
#include "foundation/openurl.h"
#include "model/styles/watermark.h"
#include "model/undo/undomanager.h"
#include "platform/application/aboutpanel.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/application/filepanel.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/images/image.h"
#include "platform/menus/menu.h"
#include "platform/menus/toolbar.h"
#include "platform/printing/printing.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/text/fonts.h"
#include "platform/views/browser.h"
#include "platform/views/button.h"
#include "platform/views/matrix.h"
#include "platform/views/responder.h"
#include "platform/views/segmentedcontrol.h"
#include "platform/views/tableview.h"
#include "platform/views/textfield.h"
#include "platform/views/window.h"
#include "tests/app/window/frontwindow_helpers.h"
#include "tests/support/foundationhost_helpers.h"

namespace fs = std::filesystem;
using platform::qt::ShownMenuItem;

namespace
{

// Menu paths are the titles from the menu bar down, joined by " > "; context menus start with
// "View context" or "Scene tab context".
struct Reason
{
    const char* path;
    const char* why;
};

// Disabled with a model open and all of it selected, each for the reason the program's design gives.
const char* const kNoCommandNumber =
    "the document enables no item without a command number but the intersect ones";
const Reason kDisabledForAReason[] = {
    {"File > Revert", "the model is as its file holds it: there is nothing to go back from"},
    {"Edit > Undo ", "nothing has been done to the model yet, so there is nothing to undo"},
    {"Edit > Redo ", "nothing has been undone yet, so there is nothing to redo"},
    {"Edit > Paste", "the clipboard holds neither model data nor an image"},
    {"Edit > Paste In Place", kNoCommandNumber},
    {"Edit > Delete Guides", kNoCommandNumber},
    {"Edit > Unhide All", "nothing is hidden"},
    {"Edit > Make Component...", "making components is not part of this application"},
    {"Edit > Intersect > With Context", "no component is being edited"},
    {"Edit > Axes", kNoCommandNumber},
    {"Edit > Area", kNoCommandNumber},
    {"Edit > Item", "the selection's item menu is filled by nothing in this edition"},
    {"View > Hide All Section Planes", kNoCommandNumber},
    {"View > Unhide All Section Planes", kNoCommandNumber},
    {"View > Terrain", "the model has no terrain layers"},
    {"View > Animation > Update Scene", "no scene is selected"},
    {"View > Animation > Delete Scene", "no scene is selected"},
    {"View > Animation > Stop", "no slideshow is playing"},
    {"Plugins", "no plug-in is installed, so the plug-in menu is empty"},
    {"Scene tab context > Move Left", "the first scene cannot move further left"},
};

// Chosen first: hiding the selection and going to a scene leave them nothing to intersect.
const char* const kEarly[] = {"Edit > Intersect > Selected Only", "Edit > Intersect > With Model"};
// Chosen last, in this order: they take the selection or the window away.
const char* const kLate[] = {"Edit > Cut", "Edit > Delete", "Window > Minimize", "File > Close"};
const char* const kQuit = "File > Quit";

std::string Joined(const std::vector<std::string>& path, const std::string& title)
{
    std::string text;
    for (const std::string& part : path)
        text += part + " > ";
    return text + title;
}

struct Entry
{
    std::vector<std::string> menu; // the titles down to the menu holding the item
    std::string title;
    bool bEnabled = false;
    size_t index = 0; // among the menu's shown items, separators counted
    std::string path() const { return Joined(menu, title); }
};

// The menu model's item at the path of shown titles; null when there is none.
platform::MenuItem* ModelItem(const std::vector<std::string>& menu, const std::string& title)
{
    std::shared_ptr<platform::Menu> current = platform::mainMenu();
    for (const std::string& part : menu)
    {
        platform::MenuItem* item =
            current != nullptr ? current->itemWithTitle(platform::String::fromUTF8(part)) : nullptr;
        // The bar shows a submenu by its menu's title.
        if (item == nullptr && current != nullptr)
            for (const std::shared_ptr<platform::MenuItem>& candidate : current->itemArray())
                if (candidate->hasSubmenu() && candidate->submenu()->title().utf8() == part)
                    item = candidate.get();
        if (item == nullptr || !item->hasSubmenu())
            return nullptr;
        current = item->submenu();
    }
    return current != nullptr ? current->itemWithTitle(platform::String::fromUTF8(title)) : nullptr;
}

// Every item of the shown menu and its submenus, as the bar shows them after validation.
void Collect(const platform::Window& window, const std::vector<std::string>& menu,
             std::vector<Entry>& entries)
{
    const std::vector<ShownMenuItem> items = platform::qt::shownMenuItems(window, menu);
    for (size_t i = 0; i < items.size(); ++i)
    {
        const ShownMenuItem& shown = items[i];
        if (shown.separator)
            continue;
        Entry entry{menu, shown.title, shown.enabled, i};
        if (shown.submenu)
        {
            // A live submenu is audited through its items; a dead one stands for itself.
            if (!shown.enabled)
                entries.push_back(entry);
            else
            {
                std::vector<std::string> inner = menu;
                inner.push_back(shown.title);
                Collect(window, inner, entries);
            }
            continue;
        }
        entries.push_back(entry);
    }
}

// Records the alerts and answers each with its default button (a close sheet's Save writes the
// scratch copy of the model, nothing else).
class AnsweringAlerts : public platform::AlertPresenter
{
public:
    explicit AnsweringAlerts(std::vector<std::string>& log) : m_log(log) {}
    int run(const platform::AlertRequest& request) override
    {
        m_log.push_back("alert: " + request.title.utf8() + " / " + request.message.utf8());
        return platform::AlertDefault;
    }

private:
    std::vector<std::string>& m_log;
};

class CancellingFilePanels : public platform::FilePanelPresenter
{
public:
    explicit CancellingFilePanels(std::vector<std::string>& log) : m_log(log) {}
    platform::FilePanelAnswer run(const platform::FilePanelRequest& request) override
    {
        m_log.push_back(std::string(request.open ? "open" : "save") + " panel: " + request.title.utf8());
        return platform::FilePanelAnswer{};
    }

private:
    std::vector<std::string>& m_log;
};

class CancellingPrintPanels : public platform::PrintPanelPresenter
{
public:
    explicit CancellingPrintPanels(std::vector<std::string>& log) : m_log(log) {}
    int run(platform::PrintPanelRequest&) override
    {
        m_log.push_back("print panel");
        return platform::kCancelButton;
    }

private:
    std::vector<std::string>& m_log;
};

struct Audit
{
    bool bStarted = false;
    std::vector<Entry> entries;               // the main menu, as first shown
    std::vector<Entry> contextEntries;        // both context menus, as first shown
    std::vector<std::string> chosen;          // items chosen, in order
    std::vector<std::string> notChosen;       // enabled when shown, refused when their turn came
    std::vector<std::string> withoutReceiver; // enabled, yet no responder took the action
    std::vector<std::string> answered;        // alerts, panels and modal windows the audit answered
    std::vector<std::string> urls;            // what the Help items opened
    bool bViewMenuShown = false;
    bool bSceneMenuShown = false;
    bool bCutPastedBack = false; // Edit > Paste brought back what Edit > Cut took
    bool bAboutHadCredits = false;
};

// Clicks the point of the view (in the view's own coordinates) on its widget as the window system would.
void Click(platform::View* pView, platform::Point at, Qt::MouseButton button)
{
    QWidget* pWidget = platform::qt::widgetOfViewPeer(pView->peer());
    if (pWidget == nullptr)
        return;
    const QPointF point(at.x, pView->isFlipped() ? at.y : pView->bounds().height - at.y);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        QMouseEvent event(type, point, pWidget->mapToGlobal(point), button,
                          type == QEvent::MouseButtonPress ? button : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pWidget, &event);
    }
}

void RightClick(platform::View* pView, platform::Point at)
{
    Click(pView, at, Qt::RightButton);
}

// Chooses the enabled items of a popped-up context menu once each, validating before every choice.
void ChooseContextItems(const std::shared_ptr<platform::Menu>& menu, const std::string& name, Audit& audit,
                        const std::vector<std::string>& order)
{
    menu->menuWillOpen();
    std::vector<std::string> enabled;
    for (const std::shared_ptr<platform::MenuItem>& item : menu->itemArray())
    {
        if (item->isSeparatorItem())
            continue;
        audit.contextEntries.push_back(Entry{{name}, item->title().utf8(), item->isEnabled()});
        if (item->isEnabled())
            enabled.push_back(item->title().utf8());
    }
    // The given titles first, in their order; the rest after, in the menu's.
    std::stable_sort(enabled.begin(), enabled.end(),
                     [&order](const std::string& a, const std::string& b)
                     {
                         auto rank = [&order](const std::string& t)
                         { return std::find(order.begin(), order.end(), t) - order.begin(); };
                         return rank(a) < rank(b);
                     });
    for (const std::string& title : enabled)
    {
        menu->update();
        const int index = menu->indexOfItemWithTitle(platform::String::fromUTF8(title));
        platform::MenuItem* item = menu->itemAtIndex(index);
        const std::string path = Joined({name}, title);
        if (item == nullptr || !item->isEnabled())
        {
            audit.notChosen.push_back(path);
            continue;
        }
        if (platform::targetForAction(item->action(), item->target()) == nullptr)
            audit.withoutReceiver.push_back(path);
        audit.chosen.push_back(path);
        menu->performActionForItemAtIndex(index);
    }
}

} // namespace

TEST(MenuAuditWindowTest, EveryItemIsEnabledWithAHandlerThatRunsOrDisabledForAReason)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_menuaudit_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    fs::copy_file("bin/Resources/Samples/scenes.kvr", dir / "scenes.kvr",
                  fs::copy_options::overwrite_existing);

    Audit audit;
    // The application's registration puts its host in place as the program starts: the audit's recorder
    // of URLs goes in front of it once the program runs.
    std::unique_ptr<kvtest::FoundationHostScope> urlRecorder;
    // The display backend installs its own alerts and panels as the program starts: the audit's replace
    // them once it runs, and the ones from before the run come back after it.
    std::unique_ptr<platform::AlertPresenter> previousAlerts = platform::setAlertPresenter(nullptr);
    std::unique_ptr<platform::FilePanelPresenter> previousPanels = platform::setFilePanelPresenter(nullptr);
    std::unique_ptr<platform::PrintPanelPresenter> previousPrintPanels =
        platform::setPrintPanelPresenter(nullptr);
    PageNameEditor() =
        [&audit](const CString& name, platform::Point, const std::shared_ptr<const platform::Font>&)
    {
        audit.answered.push_back("scene name editor: " + name.ToUTF8());
        return std::optional<CString>(CString(u"Renamed"));
    };
    std::shared_ptr<platform::Menu> popped;
    platform::setContextMenuPresenter(
        [&popped](const std::shared_ptr<platform::Menu>& menu, void*)
        {
            popped = menu;
            return true;
        });
    platform::forgetAboutPanelRequests();

    platform::Application::shared().reset();
    auto& loop = platform::RunLoop::main();
    loop.reset();
    // A modal window some item opened is answered as a user would close it.
    const platform::RunLoop::Id modalWatch = loop.addTimer(
        0.2, 0.2,
        [&audit]
        {
            if (platform::Window* pModal = platform::modalWindow())
            {
                audit.answered.push_back("modal window: " + pModal->title().utf8());
                platform::stopModalWithCode(platform::kModalResponseAbort);
            }
        },
        platform::kModalPanelRunLoopMode);

    KorvantaController* pController = nullptr;
    // Each step's printing is kept under its name: a failed assertion is told by the item that printed it.
    std::vector<std::pair<std::string, std::function<void()>>> steps;
    std::vector<std::pair<std::string, std::string>> printedBy;
    std::string printing = "start-up";
    auto takePrinted = [&printedBy, &printing](const std::string& next)
    {
        printedBy.emplace_back(printing, ::testing::internal::GetCapturedStderr());
        ::testing::internal::CaptureStderr();
        printing = next;
    };
    size_t next = 0;
    std::function<void()> runNext;
    runNext = [&]
    {
        if (next >= steps.size())
            return;
        takePrinted(steps[next].first);
        steps[next++].second();
        loop.performAfterDelay(0.05, runNext);
    };
    // The model window key again, shown, with all of the model selected, as a user would make it before
    // each choice.
    auto prepare = [&]
    {
        platform::Window* pWindow = pController->window();
        if (pWindow->isMiniaturized())
            pWindow->deminiaturize(nullptr);
        // A sheet an item opened (Document Setup) is cancelled as Escape would.
        if (platform::Window* pSheet = pWindow->attachedSheet())
        {
            audit.answered.push_back("sheet: " + pSheet->title().utf8());
            pSheet->cancelOperation(nullptr);
        }
        pWindow->makeKeyAndOrderFront(nullptr);
        platform::qt::triggerShownMenuItem(*pWindow, {"Edit"}, "Select All");
    };
    auto choose = [&](const Entry& entry)
    {
        prepare();
        platform::Window* pWindow = pController->window();
        // Validated as the menu shows; validation may have retitled the item since (Show and Hide
        // Inspectors): it is found at its place.
        const std::vector<ShownMenuItem> shown = platform::qt::shownMenuItems(*pWindow, entry.menu);
        const std::string title = entry.index < shown.size() ? shown[entry.index].title : entry.title;
        platform::MenuItem* item = ModelItem(entry.menu, title);
        if (item != nullptr && item->isEnabled() &&
            platform::targetForAction(item->action(), item->target()) == nullptr)
            audit.withoutReceiver.push_back(entry.path());
        if (platform::qt::triggerShownMenuItem(*pWindow, entry.menu, title))
            audit.chosen.push_back(entry.path());
        else
            audit.notChosen.push_back(entry.path());
    };

    std::function<void()> start;
    start = [&]
    {
        pController = ShownModelController();
        if (pController == nullptr)
        {
            loop.performAfterDelay(0.1, start);
            return;
        }
        audit.bStarted = true;
        urlRecorder = std::make_unique<kvtest::FoundationHostScope>(kvtest::FoundationHostScope::TextShower(),
                                                                    [&audit](const std::string& url)
                                                                    {
                                                                        audit.urls.push_back(url);
                                                                        return true;
                                                                    });
        platform::setAlertPresenter(std::make_unique<AnsweringAlerts>(audit.answered));
        platform::setFilePanelPresenter(std::make_unique<CancellingFilePanels>(audit.answered));
        platform::setPrintPanelPresenter(std::make_unique<CancellingPrintPanels>(audit.answered));
        prepare();
        platform::Window& window = *pController->window();
        for (const std::string& title : platform::qt::shownMenuBarTitles(window))
        {
            const std::vector<ShownMenuItem> top = platform::qt::shownMenuItems(window, {title});
            if (top.empty())
                audit.entries.push_back(Entry{{}, title, false});
            else
                Collect(window, {title}, audit.entries);
        }
        std::vector<Entry> late;
        Entry quit;
        for (const Entry& entry : audit.entries)
        {
            if (!entry.bEnabled)
                continue;
            const std::string path = entry.path();
            if (path == kQuit)
                quit = entry;
            else if (std::find(std::begin(kLate), std::end(kLate), path) != std::end(kLate))
                late.push_back(entry);
            else if (std::find(std::begin(kEarly), std::end(kEarly), path) != std::end(kEarly))
                steps.emplace(steps.begin(), path, [&choose, entry] { choose(entry); });
            else
                steps.emplace_back(path, [&choose, entry] { choose(entry); });
        }
        // The context menus, before the window's selection and the window itself go.
        steps.emplace_back("View context",
                           [&]
                           {
                               prepare();
                               platform::qt::triggerShownMenuItem(*pController->window(), {"Camera"},
                                                                  "Orbit");
                               KorvantaGLView* pView = pController->mainView();
                               popped.reset();
                               RightClick(pView, {pView->bounds().width / 2, pView->bounds().height / 2});
                               audit.bViewMenuShown = popped != nullptr;
                               if (popped)
                                   ChooseContextItems(popped, "View context", audit, {});
                               popped.reset();
                           });
        steps.emplace_back("Scene tab context",
                           [&]
                           {
                               prepare();
                               PageTabView* pRow = pController->pageTabController()->pageTabs();
                               popped.reset();
                               if (pRow->numberOfTabViewItems() > 0)
                               {
                                   const platform::Rect tab = pRow->rectOfTabViewItem(0);
                                   RightClick(pRow, {tab.x + tab.width / 2, tab.y + tab.height / 2});
                               }
                               audit.bSceneMenuShown = popped != nullptr;
                               if (popped)
                                   ChooseContextItems(popped, "Scene tab context", audit,
                                                      {"Add Scene", "Update Scene", "Rename Scene",
                                                       "Move Right", "Move Left"});
                               popped.reset();
                           });
        std::stable_sort(late.begin(), late.end(),
                         [](const Entry& a, const Entry& b)
                         {
                             auto rank = [](const Entry& e) {
                                 return std::find(std::begin(kLate), std::end(kLate), e.path()) -
                                        std::begin(kLate);
                             };
                             return rank(a) < rank(b);
                         });
        for (const Entry& entry : late)
        {
            steps.emplace_back(entry.path(), [&choose, entry] { choose(entry); });
            // What was cut goes back, for the items after it to find the model whole.
            if (entry.path() == "Edit > Cut")
                steps.emplace_back("pasting what was cut",
                                   [&]
                                   {
                                       platform::Window* pWindow = pController->window();
                                       pWindow->makeKeyAndOrderFront(nullptr);
                                       audit.bCutPastedBack =
                                           platform::qt::triggerShownMenuItem(*pWindow, {"Edit"}, "Paste");
                                   });
        }
        steps.emplace_back(
            "closing the about box",
            [&]
            {
                if (const platform::AboutPanelOptions* options = platform::lastAboutPanelOptions())
                    audit.bAboutHadCredits = options->credits.has_value() && options->credits->length() > 0;
                // The about box is the desktop's own window: closed as a user would.
                for (QWidget* pWidget : QApplication::topLevelWidgets())
                    if (qobject_cast<QMessageBox*>(pWidget) != nullptr)
                        pWidget->close();
            });
        if (!quit.title.empty())
            steps.emplace_back(
                kQuit,
                [&audit, quit]
                {
                    // File > Close took the model's window: quit from the window File > New
                    // left.
                    for (KorvantaDocument* pDocument : KorvantaDocumentController::shared().documents())
                    {
                        KorvantaController* pOther = KorvantaController::controllerForDocument(*pDocument);
                        if (pOther == nullptr || pOther->window() == nullptr ||
                            !pOther->window()->isVisible())
                            continue;
                        pOther->window()->makeKeyAndOrderFront(nullptr);
                        if (platform::qt::triggerShownMenuItem(*pOther->window(), quit.menu, quit.title))
                            audit.chosen.push_back(quit.path());
                        return;
                    }
                    audit.notChosen.push_back(quit.path());
                });
        else
            steps.emplace_back("quitting", [] { platform::Application::shared().terminate(); });
        runNext();
    };
    loop.performAfterDelay(0.1, start);
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(300.0, [] { platform::Application::shared().terminate(); });

    ::testing::internal::CaptureStderr();
    std::ostringstream out, err;
    const int status = RunCommandLine({(dir / "scenes.kvr").string()}, out, err);
    printedBy.emplace_back(printing, ::testing::internal::GetCapturedStderr());
    loop.cancelTimer(guard);
    loop.cancelTimer(modalWatch);

    platform::setContextMenuPresenter(nullptr);
    PageNameEditor() = nullptr;
    platform::setPrintPanelPresenter(std::move(previousPrintPanels));
    platform::setFilePanelPresenter(std::move(previousPanels));
    platform::setAlertPresenter(std::move(previousAlerts));
    urlRecorder.reset();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.str(), "");
    for (const auto& [step, printed] : printedBy)
        EXPECT_EQ(printed.find("failed assertion"), std::string::npos) << step << " printed:\n" << printed;
    ASSERT_TRUE(audit.bStarted);
    EXPECT_TRUE(audit.bViewMenuShown);
    EXPECT_TRUE(audit.bSceneMenuShown);
    EXPECT_TRUE(audit.bCutPastedBack);

    // Every disabled item has a reason; every reason is still a disabled item (an item that came alive
    // leaves the table).
    std::set<std::string> reasons;
    for (const Reason& reason : kDisabledForAReason)
        reasons.insert(reason.path);
    std::set<std::string> disabled;
    std::vector<Entry> all = audit.entries;
    all.insert(all.end(), audit.contextEntries.begin(), audit.contextEntries.end());
    for (const Entry& entry : all)
    {
        const std::string path = entry.path();
        if (entry.bEnabled)
            continue;
        disabled.insert(path);
        EXPECT_TRUE(reasons.count(path) != 0) << path << ": disabled, and the audit knows no reason";
    }
    for (const std::string& path : reasons)
        EXPECT_TRUE(disabled.count(path) != 0) << path << ": has a reason, yet is not a disabled item";

    // A title that is a bare number is a string resource missing from the strings table.
    for (const Entry& entry : all)
        EXPECT_FALSE(!entry.title.empty() && entry.title.find_first_not_of("0123456789") == std::string::npos)
            << entry.path() << ": a string resource without its text";
    EXPECT_EQ(audit.withoutReceiver, std::vector<std::string>{});
    EXPECT_EQ(audit.notChosen, std::vector<std::string>{});
    for (const Entry& entry : all)
    {
        if (entry.bEnabled)
        {
            EXPECT_NE(std::find(audit.chosen.begin(), audit.chosen.end(), entry.path()), audit.chosen.end())
                << entry.path() << ": enabled but never chosen";
        }
    }

    // The Help items opened the user guide's pages shipped with the program, and About showed the
    // credits.
    EXPECT_EQ(audit.urls.size(), 4u);
    for (const std::string& url : audit.urls)
    {
        EXPECT_EQ(url.rfind("file://", 0), 0u) << url;
        EXPECT_NE(url.find("/Help/"), std::string::npos) << url;
        EXPECT_EQ(url.substr(url.size() - 5), ".html") << url;
    }
    EXPECT_TRUE(audit.bAboutHadCredits);

    std::ostringstream report;
    for (const Entry& entry : all)
        report << (entry.bEnabled ? "  on  " : "  off ") << entry.path() << "\n";
    for (const std::string& line : audit.answered)
        report << "  answered: " << line << "\n";
    RecordProperty("menus", report.str());
    if (::testing::Test::HasFailure())
        std::cout << report.str();

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}

// ---------------------------------------------------------------------------------------------------
// Every panel, inspector, palette and Model Info page the menus reach, opened on the X server and read
// back: the window shows; each table has the rows its model predicts, on screen as well as in its data;
// each grid of image buttons and each toolbar item has an image and a tool tip; no label is wider than
// the place it is drawn in; nothing prints a failed assertion.

namespace
{

// Found by this audit in areas other work mends; each entry names a problem as the audit reports it.
// An entry whose problem is gone fails the audit until it leaves the table.
struct ExpectedFailure
{
    const char* problem;
    const char* why;
};
const ExpectedFailure kExpectedPanelFailures[] = {
    {"", ""},
};

// The Window menu's panels, in the order the audit opens them.
const char* const kPanelItems[] = {"Model Info",    "Display Settings", "Shadow Settings", "Fog",
                                   "Screen Images", "Scenes",           "Tool Palette"};

// The scenes of the sample "scenes.kvr", in their order.
const char* const kSampleScenes[] = {"Front", "Top", "Corner"};

// The statistics of "scenes.kvr" (two boxes in two materials on one layer), by label id.
const std::pair<int, int> kSampleStatistics[] = {
    {20252, 24}, {20253, 12}, {20255, 0}, {20256, 0}, {20257, 0}, {21186, 0}, {21196, 0}, {21187, 0},
    {21338, 0},  {20108, 0},  {21430, 0}, {20254, 0}, {20258, 1}, {20259, 2}, {57861, 1},
};

struct DrawnText
{
    std::string text;
    double width = 0.0;
    double boxWidth = 0.0;
};

// What the view draws itself (its subviews too), texts with the width of their places.
std::vector<DrawnText> TextsDrawnBy(platform::View& view)
{
    std::vector<DrawnText> texts;
    const platform::Rect bounds = view.bounds();
    const int width = std::max(1, static_cast<int>(std::ceil(bounds.width)));
    const int height = std::max(1, static_cast<int>(std::ceil(bounds.height)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cairo = cairo_create(surface);
    cairo_translate(cairo, 0.0, height);
    cairo_scale(cairo, 1.0, -1.0);
    platform::setTextBoxObserver(
        [&texts](const std::string& text, double textWidth, double boxWidth) {
            texts.push_back({text, textWidth, boxWidth});
        });
    view.drawHierarchy(cairo, bounds);
    platform::setTextBoxObserver(nullptr);
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return texts;
}

bool IsShown(const platform::View* pView)
{
    for (; pView != nullptr; pView = pView->superview())
        if (pView->isHidden())
            return false;
    return true;
}

void EveryView(platform::View* pView, std::vector<platform::View*>& views)
{
    if (pView == nullptr || !IsShown(pView))
        return;
    views.push_back(pView);
    for (platform::View* pSub : pView->subviews())
        EveryView(pSub, views);
}

// A table's cell as its data source gives it.
std::string CellText(platform::TableView& table, int column, int row)
{
    platform::TableDataSource* pSource = table.dataSource();
    if (pSource == nullptr || column >= static_cast<int>(table.tableColumns().size()))
        return {};
    const std::optional<platform::String> value =
        pSource->objectValueForTableColumn(table, *table.tableColumns()[static_cast<size_t>(column)], row);
    return value ? value->utf8() : std::string();
}

// The rows a table's model predicts, each as its cells' texts; none when the audit knows no model.
std::optional<std::vector<std::vector<std::string>>> PredictedRows(platform::TableView& table)
{
    std::vector<std::vector<std::string>> rows;
    if (dynamic_cast<PagePanelController*>(table.dataSource()) != nullptr)
    {
        for (const char* name : kSampleScenes)
            rows.push_back({name});
        return rows;
    }
    if (auto* pStatistics = dynamic_cast<ModelStatisticsController*>(table.dataSource()))
    {
        if (pStatistics->typeOfStatistics() != ModelStatisticsController::kEntityTypesTag)
            return std::nullopt;
        for (const auto& [label, count] : kSampleStatistics)
            rows.push_back({PropertiesResourceString(label).utf8(), std::to_string(count)});
        return rows;
    }
    return std::nullopt;
}

// Reads the window as it shows and adds what is wrong with it to the problems, each led by the name.
void InspectWindow(platform::Window& window, const std::string& name, std::set<std::string>& problems,
                   int& tablesChecked)
{
    auto problem = [&](const std::string& what) { problems.insert(name + ": " + what); };
    QWidget* pWidget = platform::qt::widgetOfWindowPeer(window.peer());
    if (!window.isVisible() || pWidget == nullptr || !pWidget->isVisible())
        problem("the window does not show");
    for (const platform::qt::ShownToolbarItem& item : platform::qt::shownToolbarItems(window))
    {
        if (!item.hasIcon && !item.hasView)
            problem("toolbar item " + item.identifier + " has no image");
        if (item.toolTip.empty())
            problem("toolbar item " + item.identifier + " has no tool tip");
    }
    std::vector<platform::View*> views;
    EveryView(window.contentView(), views);
    // The views of the toolbar's items are read for cut labels as well.
    std::vector<platform::View*> toolbarViews;
    if (window.toolbar() != nullptr)
        for (const std::shared_ptr<platform::ToolbarItem>& item : window.toolbar()->items())
            EveryView(item->view(), toolbarViews);
    for (platform::View* pView : toolbarViews)
        if (pView->subviews().empty())
            for (const DrawnText& text : TextsDrawnBy(*pView))
                if (text.width > text.boxWidth + 0.5)
                    problem("the toolbar's \"" + text.text + "\" is cut");
    std::vector<std::pair<platform::Rect, std::string>> placed; // views that show text, in the window
    for (platform::View* pView : views)
    {
        if (auto* pTable = dynamic_cast<platform::TableView*>(pView))
        {
            const std::optional<std::vector<std::vector<std::string>>> rows = PredictedRows(*pTable);
            if (!rows)
                continue;
            ++tablesChecked;
            std::vector<std::vector<std::string>> given;
            for (int row = 0; row < pTable->numberOfRows(); ++row)
            {
                std::vector<std::string> cells;
                for (size_t column = 0; column < (*rows)[0].size(); ++column)
                    cells.push_back(CellText(*pTable, static_cast<int>(column), row));
                given.push_back(cells);
            }
            if (given != *rows)
                problem("a table's rows are not its model's");
            // On screen: every cell's text is drawn.
            std::multiset<std::string> drawn;
            for (const DrawnText& text : TextsDrawnBy(*pTable))
                drawn.insert(text.text);
            for (const std::vector<std::string>& row : *rows)
                for (const std::string& cell : row)
                    if (drawn.count(cell) == 0)
                    {
                        problem("a table does not draw its rows");
                        break;
                    }
            continue;
        }
        if (auto* pMatrix = dynamic_cast<platform::Matrix*>(pView))
        {
            // A grid of buttons without titles shows images: each needs one, and a tip to say it.
            for (platform::ButtonCell* pCell : pMatrix->cells())
            {
                // A disabled cell with neither title nor image fills out the grid's last row.
                if (!pCell->title().empty() || (!pCell->isEnabled() && pCell->image() == nullptr))
                    continue;
                const std::string tip =
                    pMatrix->toolTipForCell(pCell) != nullptr ? pMatrix->toolTipForCell(pCell)->utf8() : "";
                if (pCell->image() == nullptr)
                    problem("a button of a grid has no image (" + tip + ")");
                if (tip.empty())
                    problem("a button of a grid has no tool tip");
            }
        }
        if (auto* pSegments = dynamic_cast<platform::SegmentedControl*>(pView))
        {
            // Segments show images only: each needs one, and a tip to say it.
            for (int segment = 0; segment < pSegments->segmentCount(); ++segment)
            {
                const std::string tip = pSegments->toolTip(segment).utf8();
                if (platform::Image::imageNamed(pSegments->imageName(segment)) == nullptr)
                    problem("a segment has no image (" + tip + ")");
                if (tip.empty())
                    problem("a segment has no tool tip");
            }
        }
        if (!pView->subviews().empty())
            continue;
        const std::vector<DrawnText> texts = TextsDrawnBy(*pView);
        if (texts.empty())
            continue;
        // Where the view lies in the window: wholly inside it, and over no other text.
        const platform::Rect place = pView->convertRectToView(pView->bounds(), nullptr);
        const platform::Rect content = window.contentView()->frame();
        if (place.x < -0.5 || place.y < -0.5 || place.maxX() > content.width + 0.5 ||
            place.maxY() > content.height + 0.5)
            problem("\"" + texts[0].text + "\" lies partly outside the window");
        for (const auto& [other, otherText] : placed)
            if (!place.intersection(other).isEmpty() && place.intersection(other).width > 0.5 &&
                place.intersection(other).height > 0.5)
                problem("\"" + otherText + "\" and \"" + texts[0].text + "\" overlap");
        placed.emplace_back(place, texts[0].text);
        auto* pField = dynamic_cast<platform::TextField*>(pView);
        // What the user types or may select and copy (a path) may be longer than its field; a label
        // may not.
        if (pField != nullptr && pField->isSelectable())
            continue;
        for (const DrawnText& text : texts)
            if (text.width > text.boxWidth + 0.5)
                problem("\"" + text.text + "\" is cut");
        if (auto* pButton = dynamic_cast<platform::Button*>(pView))
            if (!pButton->title().empty() &&
                pButton->title().find_first_not_of("0123456789") == std::string::npos)
                problem("a button titled " + pButton->title() + ", a string resource without its text");
    }
}

} // namespace

// A suite of its own: it starts the program in a process of its own, as a user does.
TEST(PanelAuditWindowTest, EveryPanelInspectorPaletteAndModelInfoPageShowsWhole)
{
    ASSERT_NE(std::getenv("DISPLAY"), nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kv_panelaudit_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path saved = platform::UserDefaults::standard().file();
    platform::UserDefaults::standard().setFile(dir / "defaults.conf");
    fs::copy_file("bin/Resources/Samples/scenes.kvr", dir / "scenes.kvr",
                  fs::copy_options::overwrite_existing);

    std::set<std::string> problems;
    std::vector<std::string> opened;
    std::vector<std::string> pages;
    std::vector<std::string> saveAnswers;
    int tablesChecked = 0;
    bool bStarted = false;
    bool bContextMenu = false;
    std::shared_ptr<platform::Menu> popped;
    platform::setContextMenuPresenter(
        [&popped](const std::shared_ptr<platform::Menu>& menu, void*)
        {
            popped = menu;
            return true;
        });
    // The display backend installs its own panels as the program starts: the audit's replace them once
    // it runs.
    std::unique_ptr<platform::FilePanelPresenter> previousPanels = platform::setFilePanelPresenter(nullptr);

    platform::Application::shared().reset();
    auto& loop = platform::RunLoop::main();
    loop.reset();
    KorvantaController* pController = nullptr;
    std::vector<std::pair<std::string, std::function<void()>>> steps;
    std::vector<std::pair<std::string, std::string>> printedBy;
    std::string printing = "start-up";
    size_t next = 0;
    std::function<void()> runNext;
    runNext = [&]
    {
        if (next >= steps.size())
            return;
        printedBy.emplace_back(printing, ::testing::internal::GetCapturedStderr());
        ::testing::internal::CaptureStderr();
        printing = steps[next].first;
        steps[next++].second();
        loop.performAfterDelay(0.05, runNext);
    };
    // Every window that shows now, each read once under its title.
    auto inspectShown = [&]
    {
        for (platform::Window* pWindow : platform::Window::windows())
            if (pWindow->isVisible())
                InspectWindow(*pWindow,
                              pWindow->title().empty() ? "an untitled window" : pWindow->title().utf8(),
                              problems, tablesChecked);
    };

    int quitTries = 0;
    std::function<void()> quitOnceSaved;
    quitOnceSaved = [&]
    {
        if (!saveAnswers.empty() || ++quitTries >= 40)
            platform::Application::shared().terminate();
        else
            loop.performAfterDelay(0.05, quitOnceSaved);
    };

    std::function<void()> start;
    start = [&]
    {
        pController = ShownModelController();
        if (pController == nullptr)
        {
            loop.performAfterDelay(0.1, start);
            return;
        }
        bStarted = true;
        platform::setFilePanelPresenter(std::make_unique<CancellingFilePanels>(saveAnswers));
        // A screen image in the model, for the Screen Images inspector's row and its context menu.
        {
            CUndoSuspend suspend(true);
            if (CWatermark* pImage =
                    CreateWatermarkFromFile(CString(KV_TEST_DATA "/image/grey.png"), u"Grey"))
            {
                pImage->SetName(u"Grey");
                AddWatermarkToActiveModel(pImage);
            }
        }
        steps.emplace_back("the model window", [&] { inspectShown(); });
        for (const char* item : kPanelItems)
        {
            const std::string title = item;
            steps.emplace_back(
                title,
                [&, title]
                {
                    pController->window()->makeKeyAndOrderFront(nullptr);
                    if (platform::qt::triggerShownMenuItem(*pController->window(), {"Window"}, title))
                        opened.push_back(title);
                });
            steps.emplace_back(title + " shown", [&] { inspectShown(); });
        }
        // Each page of Model Info, chosen by a click on its row.
        steps.emplace_back(
            "Model Info pages",
            [&]
            {
                ModelPropertiesController* pInfo = ModelPropertiesController::controller(false);
                if (pInfo == nullptr || pInfo->window() == nullptr)
                    return;
                platform::Browser* pBrowser = pInfo->tabBrowser();
                for (int row = 0; row < pInfo->propertiesControllerCount(); ++row)
                {
                    const std::string label = pInfo->propertiesControllerAtIndex(row)->label().utf8();
                    Click(pBrowser, {10.0, (row + 0.5) * platform::Browser::kRowHeight}, Qt::LeftButton);
                    if (pInfo->activeController() != pInfo->propertiesControllerAtIndex(row))
                        problems.insert("Model Info: a click on " + label + " does not show it");
                    pages.push_back(label);
                    InspectWindow(*pInfo->window(), "Model Info / " + label, problems, tablesChecked);
                }
            });
        // The Screen Images inspector's row menu saves the row's picture.
        steps.emplace_back("Screen Images row menu",
                           [&]
                           {
                               auto* pImages = dynamic_cast<WatermarksController*>(
                                   appkit::RKInspector::sharedInstance(WatermarksController::kClassName));
                               platform::TableView* pTable =
                                   pImages != nullptr ? pImages->activeTableView() : nullptr;
                               if (pTable == nullptr || pTable->numberOfRows() == 0)
                                   return;
                               const platform::Rect row = pTable->rectOfRow(0);
                               popped.reset();
                               Click(pTable, {row.x + 10.0, row.y + row.height / 2.0}, Qt::RightButton);
                               if (!popped || popped->numberOfItems() != 1)
                                   return;
                               bContextMenu =
                                   popped->itemAtIndex(0)->title() == PropertiesResourceString(58017);
                               popped->performActionForItemAtIndex(0);
                           });
        // The save panel opens when the run loop is idle: the program quits once it has, or after two
        // seconds.
        steps.emplace_back("quitting", [&] { quitOnceSaved(); });
        runNext();
    };
    loop.performAfterDelay(0.1, start);
    const platform::RunLoop::Id guard =
        loop.performAfterDelay(120.0, [] { platform::Application::shared().terminate(); });

    ::testing::internal::CaptureStderr();
    std::ostringstream out, err;
    const int status = RunCommandLine({(dir / "scenes.kvr").string()}, out, err);
    printedBy.emplace_back(printing, ::testing::internal::GetCapturedStderr());
    loop.cancelTimer(guard);
    platform::setFilePanelPresenter(std::move(previousPanels));
    platform::setContextMenuPresenter(nullptr);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.str(), "");
    ASSERT_TRUE(bStarted);
    for (const auto& [step, printed] : printedBy)
        EXPECT_EQ(printed.find("failed assertion"), std::string::npos) << step << " printed:\n" << printed;
    EXPECT_EQ(opened, std::vector<std::string>(std::begin(kPanelItems), std::end(kPanelItems)));
    // Every page of the model, each once.
    EXPECT_EQ(pages.size(), 11u);
    EXPECT_EQ(std::set<std::string>(pages.begin(), pages.end()).size(), pages.size());
    // The scenes table and the statistics table, at least.
    EXPECT_GE(tablesChecked, 2);
    EXPECT_TRUE(bContextMenu);
    EXPECT_EQ(saveAnswers.size(), 1u);

    std::set<std::string> expected;
    for (const ExpectedFailure& failure : kExpectedPanelFailures)
        if (*failure.problem != '\0')
            expected.insert(failure.problem);
    for (const std::string& found : problems)
        EXPECT_TRUE(expected.count(found) != 0) << found;
    for (const std::string& known : expected)
        EXPECT_TRUE(problems.count(known) != 0) << known << ": mended, so it leaves the expected failures";
    if (::testing::Test::HasFailure())
        for (const std::string& found : problems)
            std::cout << "  problem: " << found << "\n";

    platform::UserDefaults::standard().setFile(saved);
    fs::remove_all(dir);
}
