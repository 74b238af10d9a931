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
