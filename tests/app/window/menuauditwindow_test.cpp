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

#include <unistd.h>

#include "app/documents/documentcontroller.h"
#include "app/documents/korvantadocument.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/modelwindow/korvantaglview.h"
#include "app/modelwindow/pagetabcontroller.h"
#include "app/shell/modelrunner.h"
#include "foundation/openurl.h"
#include "platform/application/aboutpanel.h"
#include "platform/application/alert.h"
#include "platform/application/application.h"
#include "platform/application/filepanel.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/printing/printing.h"
#include "platform/qt/qtpeers.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/responder.h"
#include "platform/views/window.h"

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
    {"Edit > Undo ", "nothing has been done to the model yet, so there is nothing to undo"},
    {"Edit > Redo ", "nothing has been undone yet, so there is nothing to redo"},
    {"Edit > Paste", "the clipboard holds neither model data nor an image"},
    {"Edit > Paste In Place", kNoCommandNumber},
    {"Edit > Delete Guides", kNoCommandNumber},
    {"Edit > Unhide All", "no selected element is hidden"},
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
    {"Plugins", "no plug-in is installed, so the plug-in menu is empty"},
    {"Scene tab context > Move Left", "the first scene cannot move further left"},
};

// Chosen first: hiding the selection and going to a scene leave them nothing to intersect.
const char* const kEarly[] = {"Edit > Intersect > Selected Only", "Edit > Intersect > With Model"};
// Chosen last, in this order: they take the selection or the window away.
const char* const kLate[] = {"Edit > Cut", "Edit > Delete", "Window > Minimize", "File > Close"};
const char* const kQuit = "Korvanta > Quit Korvanta";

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
    bool bAboutHadCredits = false;
};

// Right-clicks the middle of the view's widget (y down) as the window system would.
void RightClick(platform::View* pView, platform::Point at)
{
    QWidget* pWidget = platform::qt::widgetOfViewPeer(pView->peer());
    if (pWidget == nullptr)
        return;
    const QPointF point(at.x, pView->bounds().height - at.y);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    {
        QMouseEvent event(type, point, pWidget->mapToGlobal(point), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pWidget, &event);
    }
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
    const URLOpener previousOpener = SetURLOpener(
        [&audit](const std::string& url)
        {
            audit.urls.push_back(url);
            return true;
        });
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
        auto& documents = KorvantaDocumentController::shared();
        pController =
            documents.documents().size() == 1 ? documents.documents()[0]->firstController() : nullptr;
        if (pController == nullptr || pController->window() == nullptr || !pController->window()->isVisible())
        {
            loop.performAfterDelay(0.1, start);
            return;
        }
        audit.bStarted = true;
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
            steps.emplace_back(entry.path(), [&choose, entry] { choose(entry); });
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
                        KorvantaController* pOther = pDocument->firstController();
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
    SetURLOpener(previousOpener);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(err.str(), "");
    for (const auto& [step, printed] : printedBy)
        EXPECT_EQ(printed.find("failed assertion"), std::string::npos) << step << " printed:\n" << printed;
    ASSERT_TRUE(audit.bStarted);
    EXPECT_TRUE(audit.bViewMenuShown);
    EXPECT_TRUE(audit.bSceneMenuShown);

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

    // The Help items opened what the application data file names, and About showed the credits.
    EXPECT_EQ(audit.urls.size(), 4u);
    for (const std::string& url : audit.urls)
        EXPECT_EQ(url.rfind("https://", 0), 0u) << url;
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
