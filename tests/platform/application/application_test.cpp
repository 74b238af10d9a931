#include "platform/application/application.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/application/document.h"
#include "platform/base/defaults.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/views/platformselectors.h"
#include "platform/views/window.h"

using namespace platform;

// A sheet's own button ends it through the application: the parent's completion hears the code, the
// sheet leaves the screen, and a window that is no sheet (or a null one) is left alone.
TEST(Application, EndSheetEndsTheSheetThroughItsParent)
{
    Window parent(Rect{100, 100, 400, 300}, kTitledWindowMask);
    Window sheet(Rect{0, 0, 200, 100}, kTitledWindowMask);
    parent.makeKeyAndOrderFront(nullptr);
    std::vector<int> codes;
    parent.beginSheet(&sheet, [&codes](int code) { codes.push_back(code); });
    ASSERT_TRUE(sheet.isVisible());

    Application::shared().endSheet(&parent, 5);
    Application::shared().endSheet(nullptr, 5);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(parent.attachedSheet(), &sheet);

    Application::shared().endSheet(&sheet, 2);
    EXPECT_EQ(codes, std::vector<int>{2});
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(sheet.isSheet());
    // Once ended, ending it again does nothing.
    Application::shared().endSheet(&sheet, 3);
    parent.beginSheet(&sheet, [&codes](int code) { codes.push_back(code); });
    Application::shared().endSheet(&sheet);
    EXPECT_EQ(codes, (std::vector<int>{2, kModalResponseStop}));
}

// A value held for later (a window's frame after a drag) is written when the application ends, before
// the loop could write it.
TEST(Application, TerminatingWritesTheValuesHeldForLater)
{
    UserDefaults& defaults = UserDefaults::standard();
    const std::filesystem::path saved = defaults.file();
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("kv_application_" + std::to_string(::getpid()) + ".conf");
    std::filesystem::remove(file);
    defaults.setFile(file);
    defaults.setStringLater("NSWindow Frame Palette", "1 2 3 4 0 0 1920 1080");
    EXPECT_FALSE(std::filesystem::exists(file));
    Application::shared().terminate();
    EXPECT_TRUE(std::filesystem::exists(file));
    Application::shared().reset();
    defaults.setFile(file); // read back
    EXPECT_EQ(defaults.stringForKey("NSWindow Frame Palette"),
              std::optional<std::string>("1 2 3 4 0 0 1920 1080"));
    defaults.setFile(saved);
    std::filesystem::remove(file);
    RunLoop::main().reset();
}

namespace
{

// A document whose close question is answered by the test: each ask is recorded, and answered at
// once by the scripted answer, or held for later when there is none.
class AskedDocument : public Document
{
public:
    AskedDocument(std::string name, bool bEdited, std::vector<std::string>& asked)
        : m_name(std::move(name)), m_asked(asked)
    {
        DocumentController::shared().addDocument(this);
        if (bEdited)
            updateChangeCount(kChangeDone);
    }
    bool readFromFile(const std::filesystem::path&, const std::string&) override { return true; }
    bool writeToFile(const std::filesystem::path&, const std::string&) override { return true; }
    void canCloseDocumentWithAnswer(std::function<void(bool)> answer) override
    {
        m_asked.push_back(m_name);
        if (m_answer.has_value())
            answer(*m_answer);
        else
            m_held = std::move(answer);
    }
    void close() override
    {
        m_bClosed = true;
        Document::close();
    }

    std::string m_name;
    std::vector<std::string>& m_asked;
    std::optional<bool> m_answer;
    std::function<void(bool)> m_held;
    bool m_bClosed = false;
};

class QuitDelegate : public ApplicationDelegate
{
public:
    int applicationShouldTerminate(Application&) override
    {
        ++m_asked;
        return m_reply;
    }
    void applicationWillTerminateWithoutAsking(Application&) override { ++m_toldWithoutAsking; }
    void applicationWillTerminate(Application&) override { ++m_toldWillTerminate; }

    int m_reply = kTerminateNow;
    int m_asked = 0;
    int m_toldWithoutAsking = 0;
    int m_toldWillTerminate = 0;
};

} // namespace

// The user's Quit asks each edited document in turn, closing those that agree; the first no keeps the
// program and the documents not asked yet. Clean documents are not asked. Only when every edited
// document has closed is the delegate asked, and its answer decides.
TEST(Application, QuitAsksEachEditedDocumentThenTheDelegate)
{
    const struct
    {
        const char* what;
        std::vector<bool> edited;
        std::vector<std::optional<bool>> answers;
        int delegateReply;
        std::vector<std::string> asked;
        std::vector<bool> closed;
        int delegateAsked;
        bool bTerminated;
    } rows[] = {
        {"nothing edited", {false, false}, {true, true}, kTerminateNow, {}, {false, false}, 1, true},
        {"one edited, Save or Don't Save",
         {false, true},
         {true, true},
         kTerminateNow,
         {"b"},
         {false, true},
         1,
         true},
        {"one edited, Cancel", {true, false}, {false, true}, kTerminateNow, {"a"}, {false, false}, 0, false},
        {"two edited, both agree",
         {true, true},
         {true, true},
         kTerminateNow,
         {"a", "b"},
         {true, true},
         1,
         true},
        {"two edited, the second cancels",
         {true, true},
         {true, false},
         kTerminateNow,
         {"a", "b"},
         {true, false},
         0,
         false},
        {"two edited, the first cancels",
         {true, true},
         {false, true},
         kTerminateNow,
         {"a"},
         {false, false},
         0,
         false},
        {"the delegate cancels", {true}, {true}, kTerminateCancel, {"a"}, {true}, 1, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Application& application = Application::shared();
        application.reset();
        QuitDelegate delegate;
        delegate.m_reply = row.delegateReply;
        application.setDelegate(&delegate);
        std::vector<std::string> asked;
        std::vector<std::unique_ptr<AskedDocument>> documents;
        for (size_t i = 0; i < row.edited.size(); ++i)
        {
            documents.push_back(std::make_unique<AskedDocument>(std::string(1, static_cast<char>('a' + i)),
                                                                row.edited[i], asked));
            documents.back()->m_answer = row.answers[i];
        }
        application.terminate(nullptr);
        RunLoop::main().runUntilIdle();
        EXPECT_EQ(asked, row.asked);
        std::vector<bool> closed;
        for (const auto& pDocument : documents)
            closed.push_back(pDocument->m_bClosed);
        EXPECT_EQ(closed, row.closed);
        EXPECT_EQ(delegate.m_asked, row.delegateAsked);
        EXPECT_EQ(application.isTerminated(), row.bTerminated);
        EXPECT_EQ(delegate.m_toldWillTerminate, row.bTerminated ? 1 : 0);
        EXPECT_FALSE(application.isTerminationPending());
        EXPECT_EQ(delegate.m_toldWithoutAsking, 0);
        documents.clear();
        application.setDelegate(nullptr);
    }
    Application::shared().reset();
}

// Answers that come later (an alert on screen, a delegate that replies later) keep the quit waiting; a
// second Quit meanwhile asks nobody again.
TEST(Application, QuitWaitsForLaterAnswers)
{
    Application& application = Application::shared();
    application.reset();
    QuitDelegate delegate;
    delegate.m_reply = kTerminateLater;
    application.setDelegate(&delegate);
    std::vector<std::string> asked;
    AskedDocument document("a", true, asked);

    application.terminate(nullptr);
    EXPECT_TRUE(application.isTerminationPending());
    application.terminate(nullptr);
    EXPECT_EQ(asked, std::vector<std::string>{"a"});
    ASSERT_TRUE(static_cast<bool>(document.m_held));
    std::exchange(document.m_held, nullptr)(true);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(delegate.m_asked, 1);
    EXPECT_TRUE(application.isTerminationPending());
    EXPECT_FALSE(application.isTerminated());

    application.replyToApplicationShouldTerminate(false);
    EXPECT_FALSE(application.isTerminationPending());
    EXPECT_FALSE(application.isTerminated());
    // A reply nobody waits for changes nothing.
    application.replyToApplicationShouldTerminate(true);
    EXPECT_FALSE(application.isTerminated());

    application.terminate(nullptr);
    application.replyToApplicationShouldTerminate(true);
    EXPECT_TRUE(application.isTerminated());
    application.setDelegate(nullptr);
    application.reset();
}

// A document that cannot ask the user keeps unsaved work: an edited one refuses to close.
TEST(Application, ADocumentThatCannotAskKeepsItsEdits)
{
    class Plain : public Document
    {
    public:
        bool readFromFile(const std::filesystem::path&, const std::string&) override { return true; }
        bool writeToFile(const std::filesystem::path&, const std::string&) override { return true; }
    };
    Plain document;
    DocumentController::shared().addDocument(&document);
    document.updateChangeCount(kChangeDone);
    Application::shared().reset();
    Application::shared().terminate(nullptr);
    EXPECT_FALSE(Application::shared().isTerminated());
    document.updateChangeCount(kChangeCleared);
    Application::shared().terminate(nullptr);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(Application::shared().isTerminated());
    Application::shared().reset();
}

// SIGTERM, SIGINT (Ctrl+C) and SIGHUP (the terminal closed) while the application runs ask nobody: the
// delegate keeps what it can, the run ends and the signal is remembered for the process to end by it.
TEST(Application, ATerminationSignalEndsTheRunWithoutAsking)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
    {
        SCOPED_TRACE(signal);
        Application& application = Application::shared();
        application.reset();
        QuitDelegate delegate;
        application.setDelegate(&delegate);
        std::vector<std::string> asked;
        AskedDocument document("a", true, asked);
        RunLoop::main().performAfterDelay(0.0, [signal] { ::kill(::getpid(), signal); });
        // Never runs for ever: a signal that did not arrive fails below.
        const RunLoop::Id guard = RunLoop::main().performAfterDelay(30.0, [&] { application.terminate(); });
        application.run({});
        RunLoop::main().cancelTimer(guard);
        EXPECT_EQ(application.terminationSignal(), signal);
        EXPECT_EQ(delegate.m_toldWithoutAsking, 1);
        EXPECT_EQ(delegate.m_asked, 0);
        EXPECT_TRUE(asked.empty());
        EXPECT_EQ(delegate.m_toldWillTerminate, 1);
        EXPECT_FALSE(application.isRunning());
        application.setDelegate(nullptr);
        application.reset();
    }
}

namespace
{

// The titles of the window menu's list (the items after its last separator) and the checked one.
std::pair<std::vector<std::string>, std::string> ListedIn(platform::Menu& menu)
{
    std::vector<std::string> titles;
    std::string checked;
    for (const std::shared_ptr<platform::MenuItem>& item : menu.itemArray())
    {
        if (item->isSeparatorItem())
        {
            titles.clear();
            checked.clear();
            continue;
        }
        titles.push_back(item->title().utf8());
        if (item->state() == platform::kOnState)
            checked = item->title().utf8();
    }
    return {titles, checked};
}

} // namespace

// The window menu lists the document windows after its own items, made anew as it opens: titled windows
// that can be main, shown or miniaturised, the main one checked; panels and hidden windows are not
// listed; an edited document's entry shows the edited mark. Choosing an entry brings its window back
// and to the front.
TEST(Application, TheWindowMenuListsTheDocumentWindowsAndChoosingOneBringsItToTheFront)
{
    platform::Application& application = platform::Application::shared();
    application.reset();
    std::shared_ptr<platform::Menu> menu = platform::Menu::create(platform::String(u"Window"));
    menu->addItemWithTitle(platform::String(u"Minimize"), platform::selector::kPerformMiniaturize,
                           platform::String());
    menu->addItem(platform::MenuItem::separatorItem());
    menu->addItemWithTitle(platform::String(u"Raise All"), platform::selector::kArrangeInFront,
                           platform::String());
    application.setWindowsMenu(menu);

    const unsigned style = platform::kTitledWindowMask | platform::kMiniaturizableWindowMask;
    platform::Window box(platform::Rect{0, 0, 200, 100}, style);
    box.setTitle(u"box - Korvanta");
    platform::Window other(platform::Rect{10, 10, 200, 100}, style);
    other.setTitle(u"other - Korvanta");
    platform::Window hidden(platform::Rect{20, 20, 200, 100}, style);
    hidden.setTitle(u"hidden");
    platform::Panel panel(platform::Rect{30, 30, 100, 100}, platform::kTitledWindowMask);
    panel.setTitle(u"Shadows");
    panel.orderFront(nullptr);
    box.makeKeyAndOrderFront(nullptr);
    other.makeKeyAndOrderFront(nullptr);

    menu->menuWillOpen();
    EXPECT_EQ(ListedIn(*menu), (std::pair<std::vector<std::string>, std::string>{
                                   {"box - Korvanta", "other - Korvanta"}, "other - Korvanta"}));
    // The menu's own items stay, the list once after them however often it opens.
    menu->menuWillOpen();
    EXPECT_EQ(menu->numberOfItems(), 3 + 1 + 2);
    EXPECT_EQ(menu->itemAtIndex(2)->title().utf8(), "Raise All");

    // An edited document's entry carries the edited mark where its title bar shows it, and loses it
    // with the title bar's; a title with no program after the name has it at the end.
    other.setDocumentEdited(true);
    hidden.setDocumentEdited(true);
    hidden.orderFront(nullptr);
    menu->menuWillOpen();
    EXPECT_EQ(ListedIn(*menu).first,
              (std::vector<std::string>{"box - Korvanta", "other* - Korvanta", "hidden*"}));
    other.setDocumentEdited(false);
    hidden.orderOut(nullptr);
    menu->menuWillOpen();
    EXPECT_EQ(ListedIn(*menu).first, (std::vector<std::string>{"box - Korvanta", "other - Korvanta"}));

    box.miniaturize(nullptr);
    menu->menuWillOpen();
    const int index = menu->indexOfItemWithTitle(platform::String(u"box - Korvanta"));
    ASSERT_GE(index, 0);
    EXPECT_TRUE(menu->itemAtIndex(index)->isEnabled());
    EXPECT_TRUE(menu->performActionForItemAtIndex(index));
    EXPECT_FALSE(box.isMiniaturized());
    EXPECT_EQ(platform::Window::keyWindow(), &box);
    menu->menuWillOpen();
    EXPECT_EQ(ListedIn(*menu).second, "box - Korvanta");

    // A closed window leaves the list; the last one gone takes the separator with it.
    other.close();
    box.close();
    menu->menuWillOpen();
    EXPECT_EQ(menu->numberOfItems(), 3);
    application.setWindowsMenu(nullptr);
    EXPECT_EQ(menu->delegate(), nullptr);
    panel.close();
}
