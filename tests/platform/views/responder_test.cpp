#include "platform/views/responder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/application/backend.h"
#include "platform/application/sound.h"
#include "platform/views/event.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace
{

using platform::Event;
using platform::Responder;

// A responder that takes one action and writes it down.
class Taker : public Responder
{
public:
    Taker(std::string name, std::string selector, std::vector<std::string>& log)
        : m_name(std::move(name)), m_log(log)
    {
        m_table[std::move(selector)] = [this](Responder&, void*) { m_log.push_back(m_name); };
    }
    const platform::ActionTable* actionTable() const override { return &m_table; }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    platform::ActionTable m_table;
};

class Delegate : public platform::WindowDelegate
{
public:
    explicit Delegate(Responder& responder) : m_responder(responder) {}
    Responder* delegateResponder() override { return &m_responder; }

private:
    Responder& m_responder;
};

TEST(Responder, ActionsClimbFromTheKeyWindowsFirstResponderToTheWindowsDelegate)
{
    std::unique_ptr<platform::Backend> previous = platform::installBackend(platform::makeHeadlessBackend());
    std::vector<std::string> log;
    Taker outside("outside", "copy:", log);
    platform::setFirstResponder(&outside);
    EXPECT_EQ(platform::firstResponder(), &outside);
    {
        Taker delegateResponder("delegate", "print:", log);
        Delegate delegate(delegateResponder);
        platform::Window window({0, 0, 200, 100}, platform::kTitledWindowMask);
        window.setDelegate(&delegate);
        class Field : public NSView
        {
        public:
            bool acceptsFirstResponder() const override { return true; }
        } field;
        window.contentView()->addSubview(&field);
        window.makeKeyAndOrderFront(nullptr);
        // With a key window, actions start at its first responder, not at what was set by hand.
        EXPECT_EQ(platform::firstResponder(), &window);
        ASSERT_TRUE(window.makeFirstResponder(&field));
        EXPECT_EQ(platform::firstResponder(), &field);
        EXPECT_TRUE(platform::sendAction("print:", nullptr, nullptr));
        EXPECT_FALSE(platform::sendAction("copy:", nullptr, nullptr));
        EXPECT_TRUE(field.tryToPerform("print:", nullptr));
        EXPECT_FALSE(field.tryToPerform("paste:", nullptr));
        EXPECT_EQ(platform::targetForAction("print:", nullptr), &delegateResponder);
        window.setDelegate(nullptr);
        field.removeFromSuperview();
    }
    // No key window: the responder set by hand again.
    EXPECT_EQ(platform::firstResponder(), &outside);
    EXPECT_TRUE(platform::sendAction("copy:", nullptr, nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"delegate", "delegate", "outside"}));
    platform::setFirstResponder(nullptr);
    platform::installBackend(std::move(previous));
}

// A palette the user clicks becomes key; its buttons' actions still reach the document window behind.
TEST(Responder, AnActionTheKeyPanelDoesNotTakeGoesToTheMainWindow)
{
    std::vector<std::string> log;
    Taker documentResponder("document", "selectZoomTool:", log);
    Delegate documentDelegate(documentResponder);
    Taker paletteResponder("palette", "showWindow:", log);
    Delegate paletteDelegate(paletteResponder);
    platform::Window document({0, 0, 200, 100}, platform::kTitledWindowMask);
    document.setDelegate(&documentDelegate);
    platform::Panel palette({300, 0, 60, 100}, platform::kTitledWindowMask | platform::kUtilityWindowMask);
    palette.setDelegate(&paletteDelegate);
    document.makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(document.isMainWindow());
    palette.makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(palette.isKeyWindow());
    ASSERT_TRUE(document.isMainWindow());
    EXPECT_EQ(platform::targetForAction("showWindow:", nullptr), &paletteResponder);
    EXPECT_TRUE(platform::sendAction("selectZoomTool:", nullptr, nullptr));
    EXPECT_FALSE(platform::sendAction("paste:", nullptr, nullptr));
    EXPECT_EQ(log, std::vector<std::string>{"document"});
    palette.setDelegate(nullptr);
    document.setDelegate(nullptr);
}

// Close with a panel in front: a panel of its own (a dialog) closes itself; one that works on the
// main window's document (an inspector, a palette) hands Close on to the main window, whose other
// actions it already reaches.
TEST(Responder, APanelOfTheDocumentHandsCloseToTheMainWindow)
{
    for (const bool bHands : {false, true})
    {
        SCOPED_TRACE(bHands ? "hands Close on" : "closes itself");
        platform::Window document({0, 0, 200, 100},
                                  platform::kTitledWindowMask | platform::kClosableWindowMask);
        platform::Panel panel({300, 0, 60, 100}, platform::kTitledWindowMask | platform::kClosableWindowMask |
                                                     platform::kUtilityWindowMask);
        panel.setHandsCloseToMainWindow(bHands);
        document.makeKeyAndOrderFront(nullptr);
        panel.makeKeyAndOrderFront(nullptr);
        ASSERT_TRUE(panel.isKeyWindow());
        ASSERT_TRUE(document.isMainWindow());
        EXPECT_EQ(panel.respondsToSelector("performClose:"), !bHands);
        // The panel's other window actions stay its own.
        EXPECT_TRUE(panel.respondsToSelector("performMiniaturize:"));
        EXPECT_EQ(platform::targetForAction("performClose:", nullptr),
                  bHands ? static_cast<Responder*>(&document) : static_cast<Responder*>(&panel));
        EXPECT_TRUE(platform::sendAction("performClose:", nullptr, nullptr));
        EXPECT_EQ(document.isVisible(), !bHands);
        EXPECT_EQ(panel.isVisible(), bHands);
        panel.close();
        document.close();
    }
}

TEST(Responder, EventsPassUpTheChainAndAKeyDownNobodyTakesBeeps)
{
    class Catcher : public Responder
    {
    public:
        void scrollWheel(const Event&) override { ++scrolls; }
        int scrolls = 0;
    } top;
    Responder middle;
    Responder bottom;
    bottom.setNextResponder(&middle);
    middle.setNextResponder(&top);
    const Event scroll = Event::scrollEvent({}, 0, 0, nullptr, 0, 1, false);
    bottom.scrollWheel(scroll);
    EXPECT_EQ(top.scrolls, 1);
    const platform::String a(u"a");
    const Event down = Event::keyEvent(Event::Type::KeyDown, {}, 0, 0, nullptr, a, a, false, 0);
    const int beeps = platform::beepCount();
    bottom.keyDown(down);
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    // A chain that loops back on itself drops the event instead of passing it round for ever.
    top.setNextResponder(&bottom);
    bottom.keyDown(down);
    bottom.mouseDown(Event::mouseEvent(Event::Type::LeftMouseDown, {}, 0, 0, nullptr, 1));
    EXPECT_EQ(platform::beepCount(), beeps + 1);
}

// A responder whose table binds its members with the one binder. Another base comes first, so that the
// responder part does not start the object: a binder that reinterpreted the receiver instead of casting
// it would reach the wrong bytes.
struct Ledger
{
    std::vector<std::string> entries;
};

class Shelf : public Ledger, public Responder
{
public:
    void tidy() { entries.push_back("tidy"); }
    void take(void* sender) { entries.push_back(sender != nullptr ? "take something" : "take nothing"); }
    void label(const std::string* text) { entries.push_back("label " + (text != nullptr ? *text : "none")); }
    void weigh(const int& grams) { entries.push_back("weigh " + std::to_string(grams)); }
    // What it answers is dropped.
    int count()
    {
        entries.push_back("count");
        return static_cast<int>(entries.size());
    }
    const platform::ActionTable* actionTable() const override;
};

// A function of the table's file that takes the receiver first.
void Empty(Shelf& shelf, const std::string* reason)
{
    shelf.entries.push_back("empty because " + *reason);
}

const platform::ActionTable* Shelf::actionTable() const
{
    static const platform::ActionTable table = {
        {"tidy:", platform::Action<&Shelf::tidy>},   {"take:", platform::Action<&Shelf::take>},
        {"label:", platform::Action<&Shelf::label>}, {"weigh:", platform::Action<&Shelf::weigh>},
        {"count:", platform::Action<&Shelf::count>}, {"empty:", platform::Action<&Empty>},
    };
    return &table;
}

// A subclass whose table adds its own member to the base's: the base's members still reach the base.
class Cupboard : public Shelf
{
public:
    void lock(void*) { entries.push_back("lock"); }
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = []
        {
            platform::ActionTable all = *Shelf().actionTable();
            all["lock:"] = platform::Action<&Cupboard::lock>;
            return all;
        }();
        return &table;
    }
};

TEST(ResponderAction, TheBinderRunsTheMemberWithTheSenderAsItTakesIt)
{
    std::string text = "jars";
    int grams = 250;
    int token = 0;
    const struct
    {
        const char* selector;
        void* sender;
        const char* entry;
    } cases[] = {
        {"tidy:", &token, "tidy"},          {"take:", &token, "take something"},
        {"take:", nullptr, "take nothing"}, {"label:", &text, "label jars"},
        {"label:", nullptr, "label none"},  {"weigh:", &grams, "weigh 250"},
        {"count:", nullptr, "count"},       {"empty:", &text, "empty because jars"},
        {"lock:", nullptr, "lock"},
    };
    for (const auto& c : cases)
    {
        Cupboard cupboard;
        EXPECT_TRUE(cupboard.respondsToSelector(c.selector)) << c.selector;
        EXPECT_TRUE(cupboard.performSelector(c.selector, c.sender)) << c.selector;
        EXPECT_EQ(cupboard.entries, std::vector<std::string>{c.entry}) << c.selector;
    }
}

TEST(ResponderAction, ABoundActionClimbsTheChainAndAnUnknownOneIsRefused)
{
    std::unique_ptr<platform::Backend> previous = platform::installBackend(platform::makeHeadlessBackend());
    Cupboard cupboard;
    Responder door;
    Responder handle;
    handle.setNextResponder(&door);
    door.setNextResponder(&cupboard);
    std::string text = "spices";
    EXPECT_TRUE(handle.tryToPerform("label:", &text));
    platform::setFirstResponder(&handle);
    EXPECT_EQ(platform::targetForAction("lock:", nullptr), &cupboard);
    EXPECT_TRUE(platform::sendAction("lock:", nullptr, nullptr));
    EXPECT_EQ(cupboard.entries, (std::vector<std::string>{"label spices", "lock"}));

    // A selector no table binds reaches nobody, and nothing runs.
    EXPECT_FALSE(cupboard.respondsToSelector("polish:"));
    EXPECT_FALSE(cupboard.performSelector("polish:", nullptr));
    EXPECT_FALSE(handle.tryToPerform("polish:", nullptr));
    EXPECT_FALSE(platform::sendAction("polish:", nullptr, nullptr));
    // Selectors are the whole text: no prefix, no missing colon.
    EXPECT_FALSE(platform::sendAction("lock", nullptr, nullptr));
    EXPECT_FALSE(platform::sendAction("lock:x", nullptr, nullptr));
    EXPECT_EQ(cupboard.entries.size(), 2u);
    platform::setFirstResponder(nullptr);
    platform::installBackend(std::move(previous));
}

} // namespace

TEST(Responder, TheApplicationResponderTakesWhatTheChainDeclines)
{
    std::unique_ptr<platform::Backend> previous = platform::installBackend(platform::makeHeadlessBackend());
    std::vector<std::string> log;
    Taker first("first", "copy:", log);
    platform::setFirstResponder(&first);
    {
        Taker application("application", "about:", log);
        Taker alsoCopies("application copy", "copy:", log);
        platform::setApplicationResponder(&application);
        EXPECT_EQ(platform::targetForAction("about:", nullptr), &application);
        EXPECT_TRUE(platform::sendAction("about:", nullptr, nullptr));
        EXPECT_FALSE(platform::sendAction("paste:", nullptr, nullptr));
        // The chain comes first; an explicit target is not passed by.
        platform::setApplicationResponder(&alsoCopies);
        EXPECT_TRUE(platform::sendAction("copy:", nullptr, nullptr));
        EXPECT_EQ(platform::targetForAction("copy:", &application), nullptr);
        platform::setApplicationResponder(&application);
    }
    // Gone with the object.
    EXPECT_EQ(platform::applicationResponder(), nullptr);
    EXPECT_FALSE(platform::sendAction("about:", nullptr, nullptr));
    EXPECT_EQ(log, (std::vector<std::string>{"application", "first"}));
    platform::setFirstResponder(nullptr);
    platform::installBackend(std::move(previous));
}

// What the application responder declines goes on to its next responders, as the application's
// delegate hands on to the document controller; a loop among them is walked once.
TEST(Responder, TheApplicationRespondersNextRespondersComeAfterIt)
{
    std::unique_ptr<platform::Backend> previous = platform::installBackend(platform::makeHeadlessBackend());
    std::vector<std::string> log;
    Taker application("application", "about:", log);
    Taker documents("documents", "newDocument:", log);
    Taker last("last", "openDocument:", log);
    application.setNextResponder(&documents);
    documents.setNextResponder(&last);
    platform::setApplicationResponder(&application);
    EXPECT_EQ(platform::targetForAction("newDocument:", nullptr), &documents);
    EXPECT_EQ(platform::targetForAction("openDocument:", nullptr), &last);
    EXPECT_TRUE(platform::sendAction("newDocument:", nullptr, nullptr));
    last.setNextResponder(&application);
    EXPECT_EQ(platform::targetForAction("paste:", nullptr), nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"documents"}));
    platform::setApplicationResponder(nullptr);
    platform::installBackend(std::move(previous));
}
