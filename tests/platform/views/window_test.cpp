/*
 * Drives windows through events, ordering, sheets, saved frames, modal sessions and the display
 * backend's peers, and compares what came of it. Input is made by hand and given straight to a
 * window's sendEvent, while probes, delegates and fake peers append lines to a shared log.
 * Comparing the whole log checks the order of the calls and also that nothing else was heard, so
 * tests clear it once their setup has written to it. The fixture provides a headless backend, a
 * scratch settings file and a virtual clock; tests about peers install a recording backend before
 * they make a window.
 */
#include "platform/views/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/application/application.h"
#include "platform/application/backend.h"
#include "platform/application/sound.h"
#include "platform/base/clock.h"
#include "platform/base/defaults.h"
#include "platform/base/files.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/views/button.h"
#include "platform/views/cursor.h"
#include "platform/views/screen.h"
#include "platform/views/textfield.h"
#include "platform/views/view.h"

namespace
{

using platform::Event;
using platform::Panel;
using platform::Point;
using platform::Rect;
using platform::Responder;
using platform::String;
using platform::View;
using platform::Window;
using Log = std::vector<std::string>;

// std::to_string writes six decimals, so the trailing zeros go first and then a point left bare at
// the end: 10 is written as 10.000000 and comes out as 10, while 2.5 stays 2.5. The zero of 10
// itself is kept because the erasing stops at the point.
std::string num(double v)
{
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

// A view that writes what reaches it, with the location converted into its own coordinates.
class Probe : public View
{
public:
    // The log is held by reference and must outlive the probe. A flipped probe counts y down from
    // its top edge, which changes both where its subviews lie and the locations it writes.
    Probe(Rect frame, std::string name, Log& log, bool flipped = false)
        : View(frame), m_name(std::move(name)), m_log(log), m_bFlipped(flipped)
    {
    }
    bool isFlipped() const override { return m_bFlipped; }
    bool acceptsFirstResponder() const override { return accepts; }
    bool becomeFirstResponder() override { return agreesToBecome; }
    bool resignFirstResponder() override { return agreesToResign; }
    bool acceptsFirstMouse(const Event*) const override { return firstMouse; }

    void mouseDown(const Event& e) override { note("down", e); }
    void mouseDragged(const Event& e) override { note("drag", e); }
    void mouseUp(const Event& e) override { note("up", e); }
    void rightMouseDown(const Event& e) override { note("right down", e); }
    void mouseMoved(const Event& e) override { note("moved", e); }
    void scrollWheel(const Event& e) override { note("scroll " + num(e.deltaY()), e); }
    // Unless told to handle keys, the probe hands the key to View, which sends it on up the
    // responder chain; that is how a key given to C can turn up in the log as B's or the
    // delegate's.
    void keyDown(const Event& e) override
    {
        if (!handlesKeys)
            return View::keyDown(e);
        m_log.push_back(m_name + " key " + e.characters().utf8());
    }
    // The event's modifiers are not looked at, so a key with the right character is taken whatever
    // is held down with it. That a plain z reaches the first responder instead, as a test below
    // expects, is therefore up to the window.
    bool performKeyEquivalent(const Event& e) override
    {
        if (equivalent.empty() || e.charactersIgnoringModifiers().utf8() != equivalent)
            return false;
        m_log.push_back(m_name + " equivalent " + equivalent);
        return true;
    }

    bool accepts = false;
    bool agreesToBecome = true;
    bool agreesToResign = true;
    bool firstMouse = true;
    bool handlesKeys = false;
    std::string equivalent;

private:
    // A null view stands for the window's own coordinates. The click count is written only above 1
    // and the flags only when set, so a plain press reads "C down 10,10" and a double click with
    // Shift "C down 10,10 x2 flags 131072".
    void note(const std::string& what, const Event& e)
    {
        const Point p = convertPointFromView(e.locationInWindow(), nullptr);
        std::string line = m_name + " " + what + " " + num(p.x) + "," + num(p.y);
        if (e.clickCount() > 1)
            line += " x" + std::to_string(e.clickCount());
        if (e.modifierFlags() != 0)
            line += " flags " + std::to_string(e.modifierFlags());
        m_log.push_back(line);
    }
    std::string m_name;
    Log& m_log;
    bool m_bFlipped;
};

// A delegate that writes its notices and, as a responder, the keys that reach it.
class Delegate : public platform::WindowDelegate, public Responder
{
public:
    Delegate(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    bool windowShouldClose(Window&) override
    {
        m_log.push_back(m_name + " should close");
        return allowClose;
    }
    void windowWillClose(Window&) override { m_log.push_back(m_name + " will close"); }
    void windowDidBecomeKey(Window&) override { m_log.push_back(m_name + " became key"); }
    void windowDidResignKey(Window&) override { m_log.push_back(m_name + " resigned key"); }
    void windowDidBecomeMain(Window&) override { m_log.push_back(m_name + " became main"); }
    void windowDidResignMain(Window&) override { m_log.push_back(m_name + " resigned main"); }
    void windowDidEndSheet(Window&) override { m_log.push_back(m_name + " ended sheet"); }
    void windowDidMove(Window&) override { m_log.push_back(m_name + " moved"); }
    void windowDidResize(Window&) override { m_log.push_back(m_name + " resized"); }
    // The window sends keys on to this responder once its views and the window itself have left
    // them, which makes keyDown below the last stop before the beep.
    Responder* delegateResponder() override { return this; }
    void keyDown(const Event& e) override
    {
        if (!handlesKeys)
            return Responder::keyDown(e);
        m_log.push_back(m_name + " key " + e.characters().utf8());
    }
    bool allowClose = true;
    bool handlesKeys = false;

private:
    std::string m_name;
    Log& m_log;
};

// The location is in the window's coordinates, counted from its bottom left, and the time stamp is
// zero. Tests pass a click count of 0 for drags and moves, which the probe's note leaves out of
// its line.
Event mouse(Event::Type type, Point at, Window& w, int clicks = 1, unsigned flags = 0)
{
    return Event::mouseEvent(type, at, flags, 0.0, &w, clicks);
}

// The same text serves as the characters with and without modifiers. Adding Shift to the flags
// therefore does not turn z into Z, and a test that wants the capital has to pass it.
Event key(const char* text, Window& w, unsigned flags = 0)
{
    const String s = String::fromUTF8(text);
    return Event::keyEvent(Event::Type::KeyDown, {}, flags, 0.0, &w, s, s, false, 0);
}

// Miniaturizing is left out: tests that need it add kMiniaturizableWindowMask, and the window menu
// test relies on this style lacking it.
constexpr unsigned kStyle =
    platform::kTitledWindowMask | platform::kClosableWindowMask | platform::kResizableWindowMask;

// Peers that write every call, so that the tests see what the display backend would be told.
class FakeWindowPeer : public platform::WindowPeer
{
public:
    // The peer is named after the window's number, so a test builds the lines it expects from
    // windowNumber() and not from a fixed number.
    FakeWindowPeer(Window& w, Log& log) : m_name("w" + std::to_string(w.windowNumber())), m_log(log) {}
    ~FakeWindowPeer() override { m_log.push_back(m_name + " peer gone"); }
    void setFrame(Rect f) override
    {
        m_log.push_back(m_name + " frame " + num(f.x) + " " + num(f.y) + " " + num(f.width) + " " +
                        num(f.height));
    }
    void setTitle(const String& t) override { m_log.push_back(m_name + " title " + t.utf8()); }
    void setVisible(bool v) override { m_log.push_back(m_name + (v ? " shown" : " hidden")); }
    void setLevel(int l) override { m_log.push_back(m_name + " level " + std::to_string(l)); }
    void setMinSize(platform::Size) override { m_log.push_back(m_name + " min"); }
    void setMaxSize(platform::Size) override { m_log.push_back(m_name + " max"); }
    void setStyleMask(unsigned) override { m_log.push_back(m_name + " style"); }
    void makeKey() override { m_log.push_back(m_name + " make key"); }
    void setMiniaturized(bool m) override { m_log.push_back(m_name + (m ? " miniaturized" : " restored")); }
    // Raises and lowers go to a log of their own when a test asks for them.
    void raise() override
    {
        if (s_stacking != nullptr)
            s_stacking->push_back(m_name + " raised");
    }
    void lower() override
    {
        if (s_stacking != nullptr)
            s_stacking->push_back(m_name + " lowered");
    }
    // Static, so it outlives the test that sets it. It must be null again before the log it points
    // to goes, or the next raise or lower would write into a dead vector.
    static inline Log* s_stacking = nullptr;
    void setParent(WindowPeer* parent, bool sheet) override
    {
        m_log.push_back(m_name +
                        (parent != nullptr ? (sheet ? " sheet of peer" : " child of peer") : " detached"));
    }
    void setModal(bool modal) override { m_log.push_back(m_name + (modal ? " modal" : " modeless")); }
    void setCursor(platform::Cursor*) override { m_log.push_back(m_name + " cursor"); }
    void setMenu(const std::shared_ptr<platform::Menu>&) override {}
    void setNeedsDisplay(Rect) override {}

private:
    std::string m_name;
    Log& m_log;
};

class FakeViewPeer : public platform::ViewPeer
{
public:
    FakeViewPeer(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}
    ~FakeViewPeer() override { m_log.push_back(m_name + " peer gone"); }
    void setFrame(Rect f) override
    {
        m_log.push_back(m_name + " frame " + num(f.width) + "x" + num(f.height));
    }
    void setHidden(bool h) override { m_log.push_back(m_name + (h ? " hidden" : " shown")); }
    void setNeedsDisplay(Rect) override { m_log.push_back(m_name + " dirty"); }

private:
    std::string m_name;
    Log& m_log;
};

class FakeBackend : public platform::Backend
{
public:
    // The map is kept by reference and read when a peer is made. A test can fill it after
    // installing the backend, but must name a view before it enters a window; one not found is
    // called "view".
    FakeBackend(Log& log, std::map<const View*, std::string>& names) : m_log(log), m_names(names) {}
    const char* name() const override { return "fake"; }
    bool hasDisplay() const override { return true; }
    std::unique_ptr<platform::WindowPeer> createWindowPeer(Window& w) override
    {
        m_log.push_back("w" + std::to_string(w.windowNumber()) + " peer made");
        return std::make_unique<FakeWindowPeer>(w, m_log);
    }
    std::unique_ptr<platform::ViewPeer> createViewPeer(View& v, int kind) override
    {
        auto it = m_names.find(&v);
        const std::string name = it != m_names.end() ? it->second : "view";
        // The word "inside" is added when the superview has its peer already, so it proves that
        // peers are made from the top of the tree down.
        m_log.push_back(name + " peer made" +
                        (v.superview() != nullptr && v.superview()->peer() ? " inside" : ""));
        return std::make_unique<FakeViewPeer>(name, m_log);
    }
    std::vector<platform::Screen> screens() const override { return platform::Screen::virtualDesktop(); }

private:
    Log& m_log;
    std::map<const View*, std::string>& m_names;
};

class WindowTest : public ::testing::Test
{
protected:
    // Whatever is replaced here is kept for TearDown: the backend and the path of the settings
    // file. The new settings file lies in a scratch directory named after the seed and the test,
    // and removed first, so a frame saved by an earlier run is not found.
    void SetUp() override
    {
        // Headless whichever backend runs the tests: nothing is shown and the virtual desktop is there.
        m_previousBackend = platform::installBackend(platform::makeHeadlessBackend());
        platform::RunLoop::main().reset();
        m_dir = std::filesystem::temp_directory_path() /
                ("kv-window-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        m_savedDefaults = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
    }
    // The settings file is switched back before the scratch directory goes, so the defaults no
    // longer point into it. By now the test's windows, locals of its body, are destroyed, and the
    // two checks confirm that they took themselves off the window list and gave up the key.
    void TearDown() override
    {
        platform::installBackend(std::move(m_previousBackend));
        platform::UserDefaults::standard().setFile(m_savedDefaults);
        std::filesystem::remove_all(m_dir);
        platform::RunLoop::main().reset();
        EXPECT_TRUE(Window::windows().empty());
        EXPECT_EQ(Window::keyWindow(), nullptr);
    }
    std::unique_ptr<platform::Backend> m_previousBackend;
    std::filesystem::path m_dir;
    std::filesystem::path m_savedDefaults;
    // Being a member, it is built before SetUp runs and goes after TearDown, so the run loop is
    // reset under the virtual clock both times.
    platform::VirtualClockScope m_clock;
    Log m_log;
};

// Window (400 x 300 at 100,100) > A (plain) > B (flipped) > C (plain).
struct NestedViews
{
    NestedViews(Window& w, Log& log)
    {
        // The superviews own the three probes; the pointers kept here are good only while the
        // window and its tree stand. In window coordinates A starts at 50,50 and B at 70,80 with
        // its top at 160. B is flipped, so C's y of 10 to 30 counts down from 160 and gives 150 to
        // 130.
        a = new Probe({50, 50, 200, 150}, "A", log);
        b = new Probe({20, 30, 100, 80}, "B", log, true);
        c = new Probe({10, 10, 30, 20}, "C", log); // at the top left of B, which counts y down
        w.contentView()->addSubview(std::unique_ptr<View>(a));
        a->addSubview(std::unique_ptr<View>(b));
        b->addSubview(std::unique_ptr<View>(c));
    }
    Probe* a;
    Probe* b;
    Probe* c;
};

TEST_F(WindowTest, MouseEventsReachTheViewHitWithLocationsConvertedIntoIt)
{
    Window w({100, 100, 400, 300}, kStyle);
    NestedViews v(w, m_log);
    w.makeKeyAndOrderFront(nullptr);
    // C spans x 80..110 and y 130..150 of the window; B x 70..170, y 80..160.
    w.sendEvent(mouse(Event::Type::LeftMouseDown, {90, 140}, w, 2, platform::kShiftKeyMask));
    // The pointer is far outside C, but the view that took the press also gets the drag and the
    // release, with locations beyond its bounds: 300 - 80 = 220 and 250 - 130 = 120.
    w.sendEvent(mouse(Event::Type::LeftMouseDragged, {300, 250}, w, 0));
    w.sendEvent(mouse(Event::Type::LeftMouseUp, {310, 260}, w, 2));
    // Left of C, so B is hit; it counts from its top at 160, and 160 - 100 gives the y of 60.
    w.sendEvent(mouse(Event::Type::LeftMouseDown, {75, 100}, w));
    w.sendEvent(mouse(Event::Type::LeftMouseUp, {75, 100}, w));
    w.sendEvent(mouse(Event::Type::RightMouseDown, {60, 60}, w));
    w.sendEvent(Event::scrollEvent({100, 145}, 0, 0.0, &w, 0.0, -3.0, false));
    w.sendEvent(mouse(Event::Type::LeftMouseDown, {10, 10}, w)); // on the content view alone: nobody
    EXPECT_EQ(m_log, (Log{"C down 10,10 x2 flags 131072", "C drag 220,120", "C up 230,130 x2", "B down 5,60",
                          "B up 5,60", "A right down 10,10", "C scroll -3 20,15"}));
}

TEST_F(WindowTest, AClickThatActivatesTheWindowReachesOnlyViewsThatAcceptTheFirstMouse)
{
    Window w({100, 100, 400, 300}, kStyle);
    Window other({600, 100, 200, 200}, kStyle);
    NestedViews v(w, m_log);
    v.c->firstMouse = false;
    other.makeKeyAndOrderFront(nullptr);
    w.orderFront(nullptr);
    // The window is on screen but not key, so this press activates it. C refuses the first mouse,
    // and the press goes no further.
    w.sendEvent(mouse(Event::Type::LeftMouseDown, {90, 140}, w));
    EXPECT_TRUE(w.isKeyWindow());
    EXPECT_TRUE(m_log.empty());
    // The key has to leave w again, or the next press would be an ordinary one and say nothing
    // about the first mouse.
    other.makeKeyAndOrderFront(nullptr);
    w.sendEvent(mouse(Event::Type::LeftMouseDown, {60, 60}, w)); // A takes the first mouse
    EXPECT_EQ(m_log, (Log{"A down 10,10"}));
}

TEST_F(WindowTest, KeysClimbFromTheFirstResponderToTheWindowAndItsDelegateThenBeep)
{
    Window w({100, 100, 400, 300}, kStyle);
    NestedViews v(w, m_log);
    Delegate d("delegate", m_log);
    w.setDelegate(&d);
    v.c->accepts = true;
    w.makeKeyAndOrderFront(nullptr);
    m_log.clear();
    w.sendEvent(mouse(Event::Type::LeftMouseDown, {90, 140}, w)); // C takes focus by the click
    EXPECT_EQ(w.firstResponder(), v.c);
    EXPECT_EQ(platform::firstResponder(), v.c);
    m_log.clear();

    // C still has the focus but takes no keys. The x climbs from C to its superview B; the y finds
    // no taker in B, A, the content view or the window and ends at the delegate.
    v.b->handlesKeys = true;
    w.sendEvent(key("x", w));
    v.b->handlesKeys = false;
    d.handlesKeys = true;
    w.sendEvent(key("y", w));
    EXPECT_EQ(m_log, (Log{"B key x", "delegate key y"}));

    d.handlesKeys = false;
    const int beeps = platform::beepCount();
    w.sendEvent(key("z", w));
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    // A key up nobody wants is not worth a beep.
    const String z = String::fromUTF8("z");
    w.sendEvent(Event::keyEvent(Event::Type::KeyUp, {}, 0, 0.0, &w, z, z, false, 6));
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    // Locals are destroyed in reverse order, so the delegate goes before the window, which must
    // have let go of it by then. The other tests of this fixture that set a delegate clear it at
    // the end as well.
    w.setDelegate(nullptr);
}

TEST_F(WindowTest, KeyEquivalentsComeBeforeTheFirstResponder)
{
    Window w({100, 100, 400, 300}, kStyle);
    NestedViews v(w, m_log);
    v.c->accepts = true;
    v.c->handlesKeys = true;
    v.b->equivalent = "z";
    w.makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(w.makeFirstResponder(v.c));
    w.sendEvent(key("z", w, platform::kCommandKeyMask));
    w.sendEvent(key("z", w));                            // no Command: typing
    w.sendEvent(key("q", w, platform::kCommandKeyMask)); // nobody's equivalent: the first responder's
    v.b->setHidden(true);                                // hidden views offer none
    // B would take this key were it shown. The key leaves no line at all: C, inside the hidden B,
    // does not receive it either, so the expected log ends with q.
    w.sendEvent(key("z", w, platform::kCommandKeyMask));
    EXPECT_EQ(m_log, (Log{"B equivalent z", "C key z", "C key q"}));
}

// After the views, a key with Command reaches the main menu's items, validated as the key comes (not
// as the menu last showed); a capital letter counts as Shift with the letter. A key no enabled item
// takes goes on to the first responder.
TEST_F(WindowTest, MainMenuKeyEquivalentsAreValidatedAsTheKeyComes)
{
    struct Editor : Responder
    {
        // The table's entries capture nothing, so each casts the responder it is given back to
        // Editor to find the log. The cast holds as long as the actions are sent to an Editor,
        // which the items' targets see to.
        const platform::ActionTable* actionTable() const override
        {
            static const platform::ActionTable table = {
                {"paste:", [](Responder& r, void*) { static_cast<Editor&>(r).log->push_back("paste"); }},
                {"redo:", [](Responder& r, void*) { static_cast<Editor&>(r).log->push_back("redo"); }},
            };
            return &table;
        }
        bool validateMenuItem(platform::MenuItem&) override { return bAllowed; }
        Log* log = nullptr;
        bool bAllowed = false;
    } editor;
    editor.log = &m_log;
    std::shared_ptr<platform::Menu> main = platform::Menu::create(u"Main");
    auto editItem = main->addItemWithTitle(u"Edit", "submenuAction:", u"");
    std::shared_ptr<platform::Menu> edit = platform::Menu::create(u"Edit");
    main->setSubmenu(edit, editItem.get());
    edit->addItemWithTitle(u"Paste", "paste:", u"v")->setTarget(&editor);
    edit->addItemWithTitle(u"Redo", "redo:", u"Z")->setTarget(&editor);
    platform::setMainMenu(main);
    main->update(); // as the bar last showed it: disabled

    Window w({100, 100, 400, 300}, kStyle);
    NestedViews v(w, m_log);
    v.c->accepts = true;
    v.c->handlesKeys = true;
    w.makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(w.makeFirstResponder(v.c));
    struct Case
    {
        const char* key;
        unsigned modifiers;
        bool bAllowed;
        const char* heard;
    };
    const unsigned cmd = platform::kCommandKeyMask;
    const unsigned shift = platform::kShiftKeyMask;
    const Case cases[] = {
        {"v", cmd, true, "paste"},
        {"v", cmd, false, "C key v"},        // refused now: the first responder's
        {"v", cmd | shift, true, "C key v"}, // other modifiers
        {"z", cmd | shift, true, "redo"},    // the capital's Shift
        {"Z", cmd | shift, true, "redo"},
        {"z", cmd, true, "C key z"},
    };
    // After the update above Paste stands disabled, and the test does not update the menu again.
    // The first row can therefore pass only if the editor is asked anew when the key arrives.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.modifiers));
        m_log.clear();
        editor.bAllowed = c.bAllowed;
        w.sendEvent(key(c.key, w, c.modifiers));
        EXPECT_EQ(m_log, Log{c.heard});
    }
    // The main menu is global and its items point at the local editor, so it has to be taken away
    // before the editor goes.
    platform::setMainMenu(nullptr);
}

TEST_F(WindowTest, FirstResponderChangesNeedBothSidesToAgree)
{
    Window w({100, 100, 400, 300}, kStyle);
    Window other({600, 100, 200, 200}, kStyle);
    NestedViews v(w, m_log);
    Probe stranger({0, 0, 10, 10}, "S", m_log);
    stranger.accepts = true;
    // Passed as a plain pointer, the view stays the test's own and the window does not free it; it
    // is taken out again at the end.
    other.contentView()->addSubview(&stranger);

    EXPECT_EQ(w.firstResponder(), &w);
    EXPECT_FALSE(w.makeFirstResponder(v.a));       // does not accept
    EXPECT_FALSE(w.makeFirstResponder(&stranger)); // another window's view
    v.a->accepts = true;
    v.a->agreesToBecome = false;
    // Accepting is not enough: the view is asked again as it is about to become first responder,
    // and when it declines the window keeps the role.
    EXPECT_FALSE(w.makeFirstResponder(v.a));
    EXPECT_EQ(w.firstResponder(), &w);
    v.a->agreesToBecome = true;
    EXPECT_TRUE(w.makeFirstResponder(v.a));
    v.a->agreesToResign = false;
    v.b->accepts = true;
    // A holds the role and will not give it up, so B is turned away although it would accept.
    EXPECT_FALSE(w.makeFirstResponder(v.b));
    EXPECT_EQ(w.firstResponder(), v.a);
    v.a->agreesToResign = true;
    EXPECT_TRUE(w.makeFirstResponder(nullptr));
    EXPECT_EQ(w.firstResponder(), &w);
    stranger.removeFromSuperview();
}

TEST_F(WindowTest, KeyAndMainMoveBetweenWindowsWithTheirNotices)
{
    Window a({100, 100, 300, 200}, kStyle);
    Window b({200, 200, 300, 200}, kStyle);
    Panel p({500, 500, 100, 100}, kStyle);
    Delegate da("a", m_log), db("b", m_log), dp("p", m_log);
    a.setDelegate(&da);
    b.setDelegate(&db);
    p.setDelegate(&dp);
    a.makeKeyAndOrderFront(nullptr);
    b.makeKeyAndOrderFront(nullptr);
    p.makeKeyAndOrderFront(nullptr); // a panel becomes key, never main
    EXPECT_EQ(Window::keyWindow(), &p);
    EXPECT_EQ(Window::mainWindow(), &b);
    p.orderOut(nullptr); // the frontmost window that can takes the key back
    EXPECT_EQ(Window::keyWindow(), &b);
    // The key changes hands before main does, and the old holder hears of each loss before the new
    // one hears of its gain. The panel takes only the key, so b gets no notice about main when p
    // comes or goes.
    EXPECT_EQ(m_log,
              (Log{"a became key", "a became main", "a resigned key", "b became key", "a resigned main",
                   "b became main", "b resigned key", "p became key", "p resigned key", "b became key"}));
    m_log.clear();
    // The notice of closing comes first, while b still is key and main. Then both roles pass to a,
    // the frontmost window left that can take them.
    b.close();
    EXPECT_EQ(Window::keyWindow(), &a);
    EXPECT_EQ(Window::mainWindow(), &a);
    EXPECT_EQ(m_log,
              (Log{"b will close", "b resigned key", "b resigned main", "a became key", "a became main"}));
    // A borderless window does not take the key.
    Window bare({0, 0, 10, 10}, platform::kBorderlessWindowMask);
    bare.makeKeyAndOrderFront(nullptr);
    EXPECT_EQ(Window::keyWindow(), &a);
    a.setDelegate(nullptr);
    b.setDelegate(nullptr);
    p.setDelegate(nullptr);
}

TEST_F(WindowTest, WindowsAreOrderedByLevelThenRecency)
{
    Window a({0, 0, 100, 100}, kStyle);
    Window b({0, 0, 100, 100}, kStyle);
    Panel p({0, 0, 100, 100}, kStyle);
    Window hidden({0, 0, 100, 100}, kStyle);
    p.setFloatingPanel(true);
    EXPECT_TRUE(p.isFloatingPanel());
    p.orderFront(nullptr);
    a.orderFront(nullptr);
    b.orderFront(nullptr);
    // p was ordered front first and is still at the front, because its floating level outranks
    // recency. Back at the normal level below, it drops behind a and b, which were both ordered
    // front after it.
    EXPECT_EQ(Window::orderedWindows(), (std::vector<Window*>{&p, &b, &a}));
    a.orderFront(nullptr);
    EXPECT_EQ(Window::orderedWindows(), (std::vector<Window*>{&p, &a, &b}));
    p.setFloatingPanel(false);
    EXPECT_EQ(Window::orderedWindows(), (std::vector<Window*>{&a, &b, &p}));
    // Hidden windows count here, while orderedWindows lists only shown ones: four windows exist,
    // three are ordered.
    EXPECT_EQ(Window::windows().size(), 4u);
    // Numbers count from 1 and name their windows.
    EXPECT_GE(a.windowNumber(), 1);
    EXPECT_EQ(Window::windowWithNumber(b.windowNumber()), &b);
    EXPECT_EQ(Window::windowWithNumber(0), nullptr);
}

TEST_F(WindowTest, OrderingRelativeToAnotherWindowPlacesItJustAboveOrBelowWithinItsLevel)
{
    Window a({0, 0, 100, 100}, kStyle);
    Window b({0, 0, 100, 100}, kStyle);
    Window c({0, 0, 100, 100}, kStyle);
    Window d({0, 0, 100, 100}, kStyle);
    Panel p({0, 0, 100, 100}, kStyle);
    Window hidden({0, 0, 100, 100}, kStyle);
    p.setFloatingPanel(true);
    for (Window* w : {static_cast<Window*>(&p), &a, &b, &c})
        w->orderFront(nullptr);
    using W = std::vector<Window*>;
    ASSERT_EQ(Window::orderedWindows(), (W{&p, &c, &b, &a}));
    struct Case
    {
        Window* window;
        int place;
        int other; // window number; 0 for all
        W expected;
    };
    // The rows build on each other: each starts from the order that the one before it left. From p
    // c b a, putting c above a gives p b c a, and putting b below a then gives p c a b. Moving or
    // dropping a row changes what the later ones must expect.
    const Case cases[] = {
        {&c, platform::kWindowAbove, a.windowNumber(), {&p, &b, &c, &a}},
        {&b, platform::kWindowBelow, a.windowNumber(), {&p, &c, &a, &b}},
        {&b, platform::kWindowAbove, 0, {&p, &b, &c, &a}},
        {&b, platform::kWindowBelow, 0, {&p, &c, &a, &b}},
        // Hidden until now: shown in its place.
        {&d, platform::kWindowAbove, a.windowNumber(), {&p, &c, &d, &a, &b}},
        // Levels keep their order: as near the other window as the level allows.
        {&a, platform::kWindowAbove, p.windowNumber(), {&p, &a, &c, &d, &b}},
        // Relative to itself, a hidden or an unknown window: relative to all.
        {&b, platform::kWindowAbove, b.windowNumber(), {&p, &b, &a, &c, &d}},
        {&c, platform::kWindowBelow, hidden.windowNumber(), {&p, &b, &a, &d, &c}},
        {&a, platform::kWindowBelow, 9999, {&p, &b, &d, &c, &a}},
        {&d, platform::kWindowOut, b.windowNumber(), {&p, &b, &c, &a}},
    };
    for (const Case& k : cases)
    {
        k.window->orderWindow(k.place, k.other);
        EXPECT_EQ(Window::orderedWindows(), k.expected)
            << "window " << k.window->windowNumber() << " place " << k.place << " relative to " << k.other;
    }
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_FALSE(d.isVisible());
}

TEST_F(WindowTest, ASheetSitsAtTheTopOfItsParentAndTakesItsInputUntilEnded)
{
    Window parent({100, 100, 400, 300}, kStyle);
    NestedViews v(parent, m_log);
    Delegate d("parent", m_log);
    parent.setDelegate(&d);
    Window sheet({0, 0, 200, 100}, platform::kTitledWindowMask);
    Probe field({0, 0, 200, 100}, "sheet", m_log);
    field.accepts = true;
    field.handlesKeys = true;
    sheet.contentView()->addSubview(&field);
    parent.makeKeyAndOrderFront(nullptr);
    m_log.clear();

    std::vector<int> codes;
    // The sheet is centred on the parent and hangs from its top edge: x is 100 + (400 - 200) / 2 =
    // 200 and y is 100 + 300 - 100 = 300. Of the frame it was created with, only the size remains.
    parent.beginSheet(&sheet, [&codes](int code) { codes.push_back(code); });
    EXPECT_EQ(sheet.frame(), (Rect{200, 300, 200, 100}));
    EXPECT_EQ(parent.attachedSheet(), &sheet);
    EXPECT_EQ(sheet.sheetParent(), &parent);
    EXPECT_TRUE(sheet.isKeyWindow());
    ASSERT_TRUE(sheet.makeFirstResponder(&field));
    // A click on the parent where the sheet lies lands in the sheet; one beside it lands nowhere.
    parent.sendEvent(mouse(Event::Type::LeftMouseDown, {110, 250}, parent));
    // In the parent's coordinates 110,250 is 210,350 on the screen, and so 10,50 in the sheet at
    // 200,300.
    parent.sendEvent(mouse(Event::Type::LeftMouseUp, {110, 250}, parent));
    // This place is over C, which must not hear of the press while the sheet is up.
    parent.sendEvent(mouse(Event::Type::LeftMouseDown, {90, 140}, parent));
    parent.sendEvent(mouse(Event::Type::LeftMouseUp, {90, 140}, parent));
    parent.sendEvent(key("k", parent));
    // The parent moving takes the sheet with it.
    parent.setFrameOrigin({150, 100});
    EXPECT_EQ(sheet.frame(), (Rect{250, 300, 200, 100}));
    // Another sheet while one is shown is refused.
    Window second({0, 0, 50, 50}, platform::kTitledWindowMask);
    // Its completion would add a negative code, so finding 42 alone in codes also proves that the
    // refused sheet's completion was not called.
    parent.beginSheet(&second, [&codes](int code) { codes.push_back(-code); });
    EXPECT_EQ(parent.attachedSheet(), &sheet);
    m_log.push_back("--");
    parent.endSheet(&sheet, 42);
    parent.endSheet(&sheet, 43); // ended already: no second completion
    EXPECT_EQ(codes, std::vector<int>{42});
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(parent.isKeyWindow());
    parent.sendEvent(mouse(Event::Type::LeftMouseDown, {90, 140}, parent));
    // The parent loses the key but not main when the sheet comes, since only the key notice is
    // there. At the end it has the key back before it hears that the sheet ended, and a press at
    // 90,140 reaches C again.
    EXPECT_EQ(m_log, (Log{"parent resigned key", "sheet down 10,50", "sheet up 10,50", "sheet key k",
                          "parent moved", "--", "parent became key", "parent ended sheet", "C down 10,10"}));
    parent.setDelegate(nullptr);
    field.removeFromSuperview();
}

TEST_F(WindowTest, ClosingASheetEndsItAndAParentWithASheetDoesNotClose)
{
    Window parent({100, 100, 400, 300}, kStyle);
    Window sheet({0, 0, 200, 100}, kStyle);
    std::vector<int> codes;
    parent.makeKeyAndOrderFront(nullptr);
    parent.beginSheet(&sheet, [&codes](int code) { codes.push_back(code); });
    const int beeps = platform::beepCount();
    parent.performClose(nullptr);
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_TRUE(parent.isVisible());
    sheet.close();
    EXPECT_EQ(codes, std::vector<int>{platform::kModalResponseAbort});
    EXPECT_EQ(parent.attachedSheet(), nullptr);
}

TEST_F(WindowTest, PerformCloseAsksTheDelegate)
{
    Window w({0, 0, 100, 100}, kStyle);
    Delegate d("w", m_log);
    w.setDelegate(&d);
    w.makeKeyAndOrderFront(nullptr);
    d.allowClose = false;
    // The window system's request goes the same way as performClose: the delegate is asked, and a
    // refusal leaves the window on screen. The log therefore has two questions but a single
    // closing.
    w.peerAskedToClose();
    EXPECT_TRUE(w.isVisible());
    d.allowClose = true;
    w.performClose(nullptr);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(m_log, (Log{"w became key", "w became main", "w should close", "w should close", "w will close",
                          "w resigned key", "w resigned main"}));
    w.setDelegate(nullptr);
}

TEST_F(WindowTest, FramesAreClampedToTheMinimumAndMaximumSizes)
{
    Window w({10, 20, 300, 200}, kStyle);
    w.setMinSize({200, 150});
    w.setMaxSize({800, 600});
    // Width and height are held to the limits separately: 100 is raised to 200 and 1000 cut to
    // 600, while the origin stays.
    w.setFrame({10, 20, 100, 1000}, false);
    EXPECT_EQ(w.frame(), (Rect{10, 20, 200, 600}));
    w.setContentSize({1000, 100});
    EXPECT_EQ(w.frame(), (Rect{10, 20, 800, 150}));
    w.setMaxSize({400, 400}); // the current frame follows a tighter bound
    EXPECT_EQ(w.frame(), (Rect{10, 20, 400, 150}));
    // The point is on the top edge, so the origin's y becomes 500 - 150 = 350.
    w.setFrameTopLeftPoint({0, 500});
    EXPECT_EQ(w.frame(), (Rect{0, 350, 400, 150}));
    EXPECT_EQ(w.contentView()->frame(), (Rect{0, 0, 400, 150}));
    w.setFrame({0, 0, std::nan(""), 10}, false); // not a frame: ignored
    EXPECT_EQ(w.frame(), (Rect{0, 350, 400, 150}));
}

// The headless desktop's first screen shows 1920 x 1055 of its 1080 points (a menu bar at the top).
TEST_F(WindowTest, CascadedWindowsGoDownAndRightAndStayOnTheirScreen)
{
    constexpr double step = Window::kCascadeStep;
    struct Case
    {
        const char* what;
        Rect frame;
        Point from;
        Rect expected;
    };
    // A window is placed with its top left at the point, so its y is the point's y less the
    // height: 878 - 300 = 578. From 300,200 that would be -100, below the screen, and the window
    // goes to the top at 1055 - 300 = 755. From x 1700 the right edge would lie at 2100, past
    // 1920, and x goes back to 0.
    const Case cases[] = {
        {"the origin leaves the window where it is", {100, 600, 400, 300}, {0, 0}, {100, 600, 400, 300}},
        {"the top left goes to the point", {100, 600, 400, 300}, {122, 878}, {122, 578, 400, 300}},
        {"past the bottom it goes back to the top", {100, 600, 400, 300}, {300, 200}, {300, 755, 400, 300}},
        {"past the right it goes back to the left", {100, 600, 400, 300}, {1700, 900}, {0, 600, 400, 300}},
        {"above the top it comes down", {100, 600, 400, 300}, {10, 1200}, {10, 755, 400, 300}},
        {"larger than the screen it fits it", {100, 100, 2000, 1200}, {50, 1000}, {0, 0, 1920, 1055}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Window w(c.frame, kStyle);
        const Point next = w.cascadeTopLeftFromPoint(c.from);
        EXPECT_EQ(w.frame(), c.expected);
        // The next point is one step right of and below the top left at which the window ended,
        // not the one asked for, so a window sent back to an edge also moves the ones after it.
        EXPECT_EQ(next, (Point{c.expected.x + step, c.expected.maxY() - step}));
    }

    // A long run of new windows: each stands apart from the last, none leaves the visible frame.
    const Rect visible{0, 0, 1920, 1055};
    std::vector<std::unique_ptr<Window>> windows;
    // Starts at the origin, which leaves the first window centred; from then on each window takes
    // the point that the last one returned.
    Point next;
    for (int i = 0; i < 60; ++i)
    {
        windows.push_back(std::make_unique<Window>(Rect{0, 0, 640, 502}, kStyle));
        windows.back()->center();
        next = windows.back()->cascadeTopLeftFromPoint(next);
        const Rect f = windows.back()->frame();
        EXPECT_EQ(f.intersection(visible), f) << i;
        if (i > 0)
        {
            EXPECT_NE(f.origin(), windows[i - 1]->frame().origin()) << i;
        }
    }
}

// A window about to show comes inside its screen's visible frame (the virtual desktop's first screen
// less its 25-point menu bar), smaller where it must be, with what the peer puts above its content;
// a borderless window, and one already showing, stay where they are put.
TEST_F(WindowTest, AWindowOpensInsideItsScreensVisibleFrame)
{
    struct Case
    {
        const char* what;
        unsigned style;
        Rect frame;
        Rect expected; // where it opens with nothing above its content
    };
    const Case cases[] = {
        {"inside it stays", kStyle, {100, 600, 400, 300}, {100, 600, 400, 300}},
        {"above the top it comes down", kStyle, {100, 900, 400, 300}, {100, 755, 400, 300}},
        {"below the bottom it comes up", kStyle, {100, -100, 400, 300}, {100, 0, 400, 300}},
        {"left of the screen it comes right", kStyle, {-300, 100, 400, 300}, {0, 100, 400, 300}},
        {"taller than the screen it fits it", kStyle, {100, 100, 400, 2000}, {100, 0, 400, 1055}},
        {"on the second screen it stays there", kStyle, {2000, 100, 400, 300}, {2000, 100, 400, 300}},
        {"a borderless window stays",
         platform::kBorderlessWindowMask,
         {100, 900, 400, 300},
         {100, 900, 400, 300}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Window w(c.frame, c.style);
        // Against the top the room is less what the peer puts above the content (nothing headless).
        Rect expected = c.expected;
        // Only a window of the normal style that ends at the top edge depends on the peer. With 20
        // points of header and title bar, say, top would be 1035: a window 300 high would sit at
        // 735, and one 1055 high would shrink to 1035. The borderless row reaches past 1055 too
        // but is left where it is, hence the test of the style.
        if (c.style == kStyle && c.expected.maxY() >= 1055.0 && w.peer() != nullptr)
        {
            const double top = 1055.0 - w.peer()->headerHeight() - w.peer()->titleBarHeight();
            expected.height = std::min(expected.height, top);
            expected.y = top - expected.height;
        }
        w.orderFront(nullptr);
        EXPECT_EQ(w.frame(), expected);
        // Moved off the screen while it shows, it is left there when brought forward again.
        w.setFrameOrigin({-500, 2000});
        w.orderFront(nullptr);
        EXPECT_EQ(w.frame().origin(), (Point{-500, 2000}));
    }
}

namespace
{

// Gives zoom the frame it is told to.
class ZoomDelegate : public platform::WindowDelegate
{
public:
    Rect windowWillUseStandardFrame(Window&, Rect defaultFrame) override
    {
        defaults.push_back(defaultFrame);
        return standard;
    }
    Rect standard;
    std::vector<Rect> defaults;
};

} // namespace

// Zoom goes to the standard frame and back to the frame the user had; the delegate chooses the
// standard frame from the screen's visible frame, and the size limits still hold.
TEST_F(WindowTest, ZoomTogglesBetweenTheStandardFrameAndTheUsersFrame)
{
    Window w({100, 100, 400, 300}, kStyle);
    EXPECT_FALSE(w.isZoomed());
    // With no delegate the standard frame is the visible frame, 1055 high under the menu bar.
    w.zoom(nullptr);
    EXPECT_EQ(w.frame(), (Rect{0, 0, 1920, 1055}));
    EXPECT_TRUE(w.isZoomed());
    w.zoom(nullptr);
    EXPECT_EQ(w.frame(), (Rect{100, 100, 400, 300}));

    ZoomDelegate delegate;
    delegate.standard = {250, 50, 800, 600};
    w.setDelegate(&delegate);
    w.zoom(nullptr);
    EXPECT_EQ(w.frame(), (Rect{250, 50, 800, 600}));
    ASSERT_FALSE(delegate.defaults.empty());
    EXPECT_EQ(delegate.defaults.front(), (Rect{0, 0, 1920, 1055}));
    // Moved by the user, the zoomed window is no longer zoomed: zoom takes it to the standard frame.
    w.setFrameOrigin({300, 60});
    w.zoom(nullptr);
    EXPECT_EQ(w.frame(), (Rect{250, 50, 800, 600}));
    // The frame to go back to is the one the window had just before the last zoom: the new origin
    // with the standard size it still had, 300,60 at 800 by 600, and not the first one at 100,100.
    w.zoom(nullptr);
    EXPECT_EQ(w.frame(), (Rect{300, 60, 800, 600}));
    // The delegate's frame, 500 wide, is narrower than the new minimum, so the width is raised to
    // 900; the height of 500 is within the limits and stays.
    w.setMinSize({900, 100});
    delegate.standard = {10, 10, 500, 500};
    w.zoom(nullptr);
    EXPECT_EQ(w.frame(), (Rect{10, 10, 900, 500}));
    w.setDelegate(nullptr);
}

namespace
{

// Writes the actions of the buttons and of the field that send to it.
class ActionLog : public Responder
{
public:
    explicit ActionLog(Log& log) : m_log(log) {}
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = {
            {"ok:", [](Responder& r, void*) { static_cast<ActionLog&>(r).m_log.push_back("ok"); }},
            {"cancel:", [](Responder& r, void*) { static_cast<ActionLog&>(r).m_log.push_back("cancel"); }},
            {"field:", [](Responder& r, void*) { static_cast<ActionLog&>(r).m_log.push_back("field"); }},
        };
        return &table;
    }

private:
    Log& m_log;
};

} // namespace

// In a sheet with a default button (Return) and a Cancel button (Escape): the keys no view takes
// press them, a field's Return counts the field's value first, and the sheet's close box is Cancel.
TEST_F(WindowTest, ReturnAndEscapePressTheButtonsOfThoseKeysAndASheetsCloseBoxIsCancel)
{
    Window parent({100, 100, 400, 300}, kStyle);
    Delegate d("parent", m_log);
    // Both windows share this delegate, which takes keys, so a key that no button wants ends as a
    // "parent key" line instead of a beep.
    d.handlesKeys = true;
    parent.setDelegate(&d);
    ActionLog actions(m_log);
    Window sheet({0, 0, 300, 120}, platform::kTitledWindowMask);
    sheet.setDelegate(&d);
    // addSubview takes the button over and returns a plain pointer to it as a View, hence the
    // cast. The content view owns the button from then on.
    auto makeButton = [&](Rect frame, const char16_t* key, const char* action)
    {
        auto* button = static_cast<platform::Button*>(
            sheet.contentView()->addSubview(std::make_unique<platform::Button>(frame)));
        button->setKeyEquivalent(String(key));
        button->setTarget(&actions);
        button->setAction(action);
        return button;
    };
    platform::Button* ok = makeButton({200, 10, 80, 24}, u"\r", "ok:");
    platform::Button* cancel = makeButton({110, 10, 80, 24}, u"\x1b", "cancel:");
    auto* field = static_cast<platform::TextField*>(
        sheet.contentView()->addSubview(std::make_unique<platform::TextField>(Rect{10, 60, 200, 22})));
    field->setEditable(true);
    field->setTarget(&actions);
    field->setAction("field:");
    parent.makeKeyAndOrderFront(nullptr);

    const String enter(std::u16string(1, platform::kEnterCharacter));
    // Enter's character comes from the platform's constant. The default button is set only to the
    // carriage return, yet the Enter row expects it to be pressed as well.
    const Event enterKey = Event::keyEvent(Event::Type::KeyDown, {}, 0, 0.0, &parent, enter, enter, false, 0);
    struct Case
    {
        const char* what;
        std::function<void()> act;
        Log expected;
    };
    const Case cases[] = {
        {"Return", [&] { parent.sendEvent(key("\r", parent)); }, {"ok"}},
        {"Enter", [&] { parent.sendEvent(enterKey); }, {"ok"}},
        {"Escape", [&] { parent.sendEvent(key("\x1b", parent)); }, {"cancel"}},
        {"Command-Return is no button's",
         [&] { parent.sendEvent(key("\r", parent, platform::kCommandKeyMask)); },
         {"parent key \r"}},
        {"another key is no button's", [&] { parent.sendEvent(key("x", parent)); }, {"parent key x"}},
        {"a disabled default button is not pressed",
         [&]
         {
             // The rows share the buttons and the sheet, so a row that changes them puts them
             // back: the button is enabled again here, and the field's row clears the focus.
             ok->setEnabled(false);
             parent.sendEvent(key("\r", parent));
             ok->setEnabled(true);
         },
         {"parent key \r"}},
        {"Return in the field",
         [&]
         {
             sheet.makeFirstResponder(field);
             parent.sendEvent(key("\r", parent));
             sheet.makeFirstResponder(nullptr);
         },
         {"field", "ok"}},
        {"the close box", [&] { sheet.peerAskedToClose(); }, {"cancel"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Beginning the sheet writes notices through the delegate, so the log is cleared before
        // the row acts. The sheet is ended after each row so that the next one can begin it anew.
        parent.beginSheet(&sheet, [](int) {});
        ASSERT_EQ(parent.attachedSheet(), &sheet);
        m_log.clear();
        c.act();
        EXPECT_EQ(m_log, c.expected);
        parent.endSheet(&sheet, 0);
    }
    // Without a Cancel button the close box of a sheet does nothing but beep.
    cancel->removeFromSuperview();
    // The sheet's content view owned the Cancel button, so removing it above freed it and the
    // pointer must not be used any more.
    parent.beginSheet(&sheet, [](int) {});
    const int beeps = platform::beepCount();
    sheet.peerAskedToClose();
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(parent.attachedSheet(), &sheet);
    parent.endSheet(&sheet, 0);
    sheet.setDelegate(nullptr);
    parent.setDelegate(nullptr);
}

namespace
{

class MiniaturizeLog : public platform::WindowDelegate
{
public:
    explicit MiniaturizeLog(Log& log) : m_log(log) {}
    void windowWillMiniaturize(Window& w) override
    {
        // The suffix would show a window already marked as miniaturised when the delegate is told
        // in advance. The expected log has none, which for peerDidMiniaturize means that the
        // notice goes out before the window takes over the new state.
        m_log.push_back(std::string("will miniaturize") + (w.isMiniaturized() ? " (already)" : ""));
    }
    void windowDidMiniaturize(Window&) override { m_log.push_back("did miniaturize"); }
    void windowDidDeminiaturize(Window&) override { m_log.push_back("did deminiaturize"); }

private:
    Log& m_log;
};

} // namespace

// The delegate hears of miniaturising before it happens, whether the program or the window system
// did it.
TEST_F(WindowTest, TheDelegateHearsOfMiniaturisingBeforeItHappens)
{
    Window w({100, 100, 400, 300}, kStyle | platform::kMiniaturizableWindowMask);
    MiniaturizeLog delegate(m_log);
    w.setDelegate(&delegate);
    w.makeKeyAndOrderFront(nullptr);
    m_log.clear();
    w.miniaturize(nullptr);
    w.miniaturize(nullptr); // already: nothing
    w.deminiaturize(nullptr);
    w.peerDidMiniaturize(true); // the window system's own minimising
    w.peerDidMiniaturize(false);
    EXPECT_EQ(m_log, (Log{"will miniaturize", "did miniaturize", "did deminiaturize", "will miniaturize",
                          "did miniaturize", "did deminiaturize"}));
    w.setDelegate(nullptr);
}

TEST_F(WindowTest, ChildWindowsMoveWithTheirParent)
{
    Window parent({100, 100, 400, 300}, kStyle);
    Window child({150, 420, 100, 50}, kStyle);
    Window grandchild({160, 500, 20, 20}, kStyle);
    parent.addChildWindow(&child);
    child.addChildWindow(&grandchild);
    grandchild.addChildWindow(&parent); // a loop is refused
    EXPECT_EQ(parent.parentWindow(), nullptr);
    // The move by 30,-10 is passed on to both generations: 150,420 becomes 180,410 and 160,500
    // becomes 190,490.
    parent.setFrameOrigin({130, 90});
    EXPECT_EQ(child.frame(), (Rect{180, 410, 100, 50}));
    EXPECT_EQ(grandchild.frame(), (Rect{190, 490, 20, 20}));
    parent.peerDidMove({100, 100}); // moved by the user: the children follow too
    EXPECT_EQ(child.frame(), (Rect{150, 420, 100, 50}));
    parent.removeChildWindow(&child);
    parent.setFrameOrigin({0, 0});
    EXPECT_EQ(child.frame(), (Rect{150, 420, 100, 50}));
    EXPECT_EQ(child.parentWindow(), nullptr);
}

TEST_F(WindowTest, TheFrameIsSavedUnderItsNameAndRestored)
{
    {
        Window w({300, 200, 640, 480}, kStyle);
        EXPECT_TRUE(w.setFrameAutosaveName(String::fromUTF8("Main")));
        w.setFrameOrigin({310.4, 220});
        // Eight whole numbers: the window's frame, rounded (310.4 is saved as 310), and then the
        // full frame of its screen, 1080 high and not the visible 1055. The screen's part is what
        // lets a later restore allow for a screen that has changed.
        EXPECT_EQ(platform::UserDefaults::standard().stringForKey("NSWindow Frame Main"),
                  std::optional<std::string>("310 220 640 480 0 0 1920 1080"));
        Window twin({0, 0, 10, 10}, kStyle);
        EXPECT_FALSE(twin.setFrameAutosaveName(String::fromUTF8("Main"))); // one window per name
    }
    Window again({0, 0, 100, 100}, kStyle);
    // The name is free again because the first window went with its block. Taking it over also
    // applies the frame saved under it, without a further call.
    EXPECT_TRUE(again.setFrameAutosaveName(String::fromUTF8("Main")));
    EXPECT_EQ(again.frame(), (Rect{310, 220, 640, 480}));
    // On the second screen, the second screen's frame is saved.
    again.setFrameOrigin({2000, 100});
    EXPECT_EQ(again.stringWithSavedFrame().utf8(), "2000 100 640 480 1920 0 1280 1024");
}

// A view that moves its window by the pointer, as a title bar does.
class Grip : public View
{
public:
    using View::View;
    // Each step adds the pointer's x in the window to the window's x. The 50 drags at x 2 in the
    // test below thus move it by 100, from 100 to 200.
    void mouseDragged(const Event& e) override
    {
        window()->setFrameOrigin({window()->frame().x + e.locationInWindow().x, window()->frame().y});
    }
};

// A drag rewrites the settings file once, when it ends, not on every step: by the window's own views
// (ended by the button's release) and by the window manager (ended by a moment without moves).
TEST_F(WindowTest, ADraggedWindowWritesItsSavedFrameOnceWhenTheDragEnds)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    Window w({100, 100, 400, 300}, kStyle);
    w.contentView()->addSubview(std::make_unique<Grip>(Rect{0, 0, 400, 300}));
    ASSERT_TRUE(w.setFrameAutosaveName(String::fromUTF8("Palette")));
    const unsigned long before = platform::FileManager::atomicWriteCount();

    w.sendEvent(mouse(Event::Type::LeftMouseDown, {10, 10}, w));
    for (int i = 0; i < 50; ++i)
        w.sendEvent(mouse(Event::Type::LeftMouseDragged, {2, 10}, w, 0));
    EXPECT_EQ(platform::FileManager::atomicWriteCount(), before) << "written during the drag";
    // Only the file lags behind: the settings in memory already hold the new frame while the
    // button is down.
    EXPECT_EQ(defaults.stringForKey("NSWindow Frame Palette"),
              std::optional<std::string>("200 100 400 300 0 0 1920 1080"));
    w.sendEvent(mouse(Event::Type::LeftMouseUp, {2, 10}, w));
    EXPECT_EQ(platform::FileManager::atomicWriteCount(), before + 1);
    defaults.setFile(defaults.file()); // read back from the disk
    EXPECT_EQ(defaults.stringForKey("NSWindow Frame Palette"),
              std::optional<std::string>("200 100 400 300 0 0 1920 1080"));

    const unsigned long beforePeer = platform::FileManager::atomicWriteCount();
    // These moves take 2.5 seconds of run loop time, longer than the 2 seconds after which the
    // write below has happened. That nothing is written meanwhile shows that the moves keep
    // putting the write off.
    for (int i = 1; i <= 50; ++i)
    {
        w.peerDidMove({200.0 + i, 100});
        platform::RunLoop::main().advance(0.05);
    }
    EXPECT_EQ(platform::FileManager::atomicWriteCount(), beforePeer) << "written while still moving";
    platform::RunLoop::main().advance(2.0);
    EXPECT_EQ(platform::FileManager::atomicWriteCount(), beforePeer + 1);
    defaults.setFile(defaults.file());
    EXPECT_EQ(defaults.stringForKey("NSWindow Frame Palette"),
              std::optional<std::string>("250 100 400 300 0 0 1920 1080"));

    // A frame held for later goes out with the next change saved at once, and only then.
    w.peerDidMove({260, 100});
    EXPECT_TRUE(defaults.setString("Other", "1"));
    // One write carries both the new setting and the held frame. The count does not rise in the 2
    // seconds that follow, so the write that was still due has been dropped.
    EXPECT_EQ(platform::FileManager::atomicWriteCount(), beforePeer + 2);
    platform::RunLoop::main().advance(2.0);
    EXPECT_EQ(platform::FileManager::atomicWriteCount(), beforePeer + 2);
    defaults.setFile(defaults.file());
    EXPECT_EQ(defaults.stringForKey("NSWindow Frame Palette"),
              std::optional<std::string>("260 100 400 300 0 0 1920 1080"));
}

TEST_F(WindowTest, SavedFramesThatDoNotReadAsFramesAreRefused)
{
    Window w({10, 20, 300, 200}, kStyle);
    const char* bad[] = {
        "",
        "10 20 300",
        "10 20 300 200",                      // the screen's part is missing
        "10 20 300 200 0 0 1920 1055 7",      // one too many
        "10 20 -300 200 0 0 1920 1055",       // no width
        "10 20 300 0 0 0 1920 1055",          // no height
        "10 20 300 200 0 0 -1 1055",          // a screen of negative size
        "10 20 30x 200 0 0 1920 1055",        // not a number
        "10 20 300.5 200 0 0 1920 1055",      // not a whole number
        "10 20 300 200 0 0 1920 99999999999", // beyond any screen
        "1e400 20 300 200 0 0 1920 1055",
        "99999999999999999999999 0 1 1 0 0 1 1", // beyond the integers
        "nan 20 300 200 0 0 1920 1055",
        "10,20,300,200,0,0,1920,1055",
    };
    // A refused text must leave the frame untouched, so nothing may be applied before all eight
    // numbers have been read and checked.
    for (const char* text : bad)
    {
        EXPECT_FALSE(w.setFrameFromString(String::fromUTF8(text))) << text;
        EXPECT_EQ(w.frame(), (Rect{10, 20, 300, 200})) << text;
    }
    // Spare blanks and a negative origin are accepted, unlike a size of zero or less. The saved
    // screen is the present first one, so the origin needs no shift.
    EXPECT_TRUE(w.setFrameFromString(String::fromUTF8("  -5 7 400 300  0 0 1920 1080 ")));
    EXPECT_EQ(w.frame(), (Rect{-5, 7, 400, 300}));
    EXPECT_FALSE(w.setFrameUsingName(String::fromUTF8("Nothing saved")));
}

// The screen's size changed since the frame was saved: the window keeps its distance from the
// screen's top-left corner, where the user put it, as Model Info's saved place does.
TEST_F(WindowTest, AFrameSavedOnAScreenOfAnotherSizeKeepsItsPlaceFromTheTopLeft)
{
    // The distance from the top is what is kept. In the second row it was 880 - (400 + 300) = 180,
    // so on the screen now 1080 high y becomes 1080 - 180 - 300 = 600. In the last row it was 824
    // - 700 = 124, and 1024 - 124 - 300 is 600 again.
    const struct
    {
        const char* saved;
        Rect expected;
    } rows[] = {
        {"100 600 400 300 0 0 1920 1080", {100, 600, 400, 300}},     // the same screen
        {"100 400 400 300 0 0 1920 880", {100, 600, 400, 300}},      // a lower screen then
        {"100 800 400 300 0 0 1920 1280", {100, 600, 400, 300}},     // a higher one
        {"2000 400 400 300 1920 0 1280 824", {2000, 600, 400, 300}}, // the screen at the right
    };
    for (const auto& row : rows)
    {
        Window w({10, 20, 300, 200}, kStyle);
        EXPECT_TRUE(w.setFrameFromString(String::fromUTF8(row.saved))) << row.saved;
        EXPECT_EQ(w.frame(), row.expected) << row.saved;
    }
}

TEST_F(WindowTest, AFrameSavedOffEveryScreenComesBackOntoTheMainScreen)
{
    Window w({10, 20, 300, 200}, kStyle);
    // Saved on a third screen that is gone now.
    EXPECT_TRUE(w.setFrameFromString(String::fromUTF8("3500 300 400 300 3200 0 800 600")));
    // The window comes back only as far as needed: its right edge goes to 1920, so x is 1920 - 400
    // = 1520, and y stays 300. The second one is larger than the visible frame and is cut down to
    // it.
    EXPECT_EQ(w.frame(), (Rect{1520, 300, 400, 300}));
    EXPECT_TRUE(w.setFrameFromString(String::fromUTF8("-5000 -5000 3000 2000 0 0 1920 1055")));
    EXPECT_EQ(w.frame(), (Rect{0, 0, 1920, 1055}));
    EXPECT_NE(w.screen(), nullptr);
}

TEST_F(WindowTest, WindowsFindTheirScreenAndCentreOnIt)
{
    Window left({100, 100, 400, 300}, kStyle);
    Window right({2500, 100, 400, 300}, kStyle);
    ASSERT_NE(left.screen(), nullptr);
    ASSERT_NE(right.screen(), nullptr);
    EXPECT_EQ(left.screen()->frame(), (Rect{0, 0, 1920, 1080}));
    EXPECT_EQ(right.screen()->frame(), (Rect{1920, 0, 1280, 1024}));
    // With a third of the free height above, two thirds lie below: (1024 - 300) * 2 / 3 is 482.67,
    // rounded to 483. On the first screen the menu bar comes off beforehand, and (1055 - 300) * 2
    // / 3 rounds to 503.
    right.center();
    EXPECT_EQ(right.frame(), (Rect{2360, 483, 400, 300}));
    left.center(); // a third of the free height above the window
    EXPECT_EQ(left.frame(), (Rect{760, 503, 400, 300}));
    right.makeKeyAndOrderFront(nullptr);
    EXPECT_EQ(platform::Screen::mainScreen()->frame(), (Rect{1920, 0, 1280, 1024}));
    Window nowhere({-5000, -5000, 10, 10}, kStyle);
    EXPECT_EQ(nowhere.screen(), nullptr);
    // Base coordinates count from the window's own corner, at 760,503 after the centring, so
    // converting just adds that origin or takes it off.
    EXPECT_EQ(left.convertBaseToScreen({1, 2}), (Point{761, 505}));
    EXPECT_EQ(left.convertScreenToBase({761, 505}), (Point{1, 2}));
}

TEST_F(WindowTest, MovesReachTheFirstResponderOnlyWhenAskedAndCrossTrackingRectangles)
{
    Window w({100, 100, 400, 300}, kStyle);
    NestedViews v(w, m_log);
    v.c->accepts = true;
    w.makeKeyAndOrderFront(nullptr);
    ASSERT_TRUE(w.makeFirstResponder(v.c));
    class Owner : public Responder
    {
    public:
        explicit Owner(Log& log) : m_log(log) {}
        void mouseEntered(const Event& e) override
        {
            m_log.push_back("entered " + std::to_string(e.trackingNumber()));
        }
        void mouseExited(const Event& e) override
        {
            m_log.push_back("exited " + std::to_string(e.trackingNumber()));
        }
        Log& m_log;
    } owner(m_log);
    // B's top-left quarter: B counts y down.
    const int tag = v.b->addTrackingRect({0, 0, 50, 40}, &owner, nullptr, false);
    // C is not sent this move, as moves are not asked for yet, but the tracking rectangle reports
    // the entry all the same.
    w.sendEvent(mouse(Event::Type::MouseMoved, {75, 150}, w, 0)); // B (5, 10): inside
    w.setAcceptsMouseMovedEvents(true);
    // The exit comes before the move itself. C gets the move as first responder although the
    // pointer is not over it: 75 - 80 = -5 and 90 - 130 = -40.
    w.sendEvent(mouse(Event::Type::MouseMoved, {75, 90}, w, 0)); // B (5, 70): outside
    // This press is already inside the rectangle, at 20,20 in B, yet writes no entry; the crossing
    // is reported with the drag that follows, ahead of the drag's own line.
    w.sendEvent(mouse(Event::Type::LeftMouseDown, {90, 140}, w));
    w.sendEvent(mouse(Event::Type::LeftMouseDragged, {80, 140}, w, 0)); // drags cross them as well
    const std::string t = std::to_string(tag);
    EXPECT_EQ(m_log, (Log{"entered " + t, "exited " + t, "C moved -5,-40", "C down 10,10", "entered " + t,
                          "C drag 0,10"}));
}

TEST_F(WindowTest, TheCursorOfTheRectangleUnderThePointerIsSet)
{
    std::map<const View*, std::string> names;
    // Installed before the window is made, so that the window's peer comes from it. TearDown puts
    // the earlier backend back.
    platform::installBackend(std::make_unique<FakeBackend>(m_log, names));
    class Cursors : public View
    {
    public:
        using View::View;
        void resetCursorRects() override
        {
            addCursorRect({0, 0, 50, 50}, platform::Cursor::pointingHandCursor());
            addCursorRect({25, 25, 50, 50}, platform::Cursor::closedHandCursor()); // added last: on top
        }
    };
    Window w({100, 100, 400, 300}, kStyle);
    w.contentView()->addSubview(std::make_unique<Cursors>(Rect{100, 100, 100, 100}));
    // In the view these points are 10,10 and 30,30. The second lies in both rectangles, and the
    // one added later wins. Outside both the answer is null, and a move there sets the arrow, as
    // checked below.
    EXPECT_EQ(w.cursorAtPoint({110, 110}), platform::Cursor::pointingHandCursor());
    EXPECT_EQ(w.cursorAtPoint({130, 130}), platform::Cursor::closedHandCursor());
    EXPECT_EQ(w.cursorAtPoint({10, 10}), nullptr);
    m_log.clear();
    w.sendEvent(mouse(Event::Type::MouseMoved, {130, 130}, w, 0));
    EXPECT_EQ(platform::Cursor::current(), platform::Cursor::closedHandCursor());
    w.sendEvent(mouse(Event::Type::MouseMoved, {131, 131}, w, 0)); // the same cursor: not set again
    w.sendEvent(mouse(Event::Type::MouseMoved, {10, 10}, w, 0));
    EXPECT_EQ(platform::Cursor::current(), platform::Cursor::arrowCursor());
    const std::string me = "w" + std::to_string(w.windowNumber());
    EXPECT_EQ(m_log, (Log{me + " cursor", me + " cursor"}));
}

TEST_F(WindowTest, PeersAreMadeAndToldOfChangesButNotEchoedWhatTheyReported)
{
    std::map<const View*, std::string> names;
    platform::installBackend(std::make_unique<FakeBackend>(m_log, names));
    EXPECT_FALSE(platform::isHeadless());
    std::string me;
    {
        auto w = std::make_unique<Window>(Rect{100, 100, 400, 300}, kStyle);
        me = "w" + std::to_string(w->windowNumber());
        auto outer = std::make_unique<View>(Rect{0, 0, 100, 100});
        auto inner = std::make_unique<View>(Rect{0, 0, 10, 10});
        // Named while still outside a window: the names are looked up when the peers are made,
        // which happens as outer enters the window below.
        names[outer.get()] = "outer";
        names[inner.get()] = "inner";
        View* pInner = outer->addSubview(std::move(inner));
        View* pOuter = w->contentView()->addSubview(std::move(outer)); // the tree enters: peers made top down
        w->setTitle(String::fromUTF8("Doc"));
        w->makeKeyAndOrderFront(nullptr);
        // These calls report what the window system has already done, so they must not come back
        // as calls to the window's peer. The log has no frame line for the window; only the
        // content view, which has to follow, is told of 500x300. Likewise the key going and
        // returning gives no second "make key", and the restoring gives no "restored" line.
        w->peerDidMove({120, 100});
        w->peerDidResize({500, 300});
        w->peerDidResignKey();
        w->peerDidBecomeKey();
        w->miniaturize(nullptr);
        w->peerDidMiniaturize(false);
        pInner->setHidden(true);
        pOuter->removeFromSuperview(); // owned: freed, its peers dropped bottom up
        m_log.push_back("--");
    }
    // Views of a window that goes lose their peers before the window's.
    // The content view ("view") is made with the window.
    EXPECT_EQ(m_log,
              (Log{me + " peer made", "view peer made", "outer peer made inside", "inner peer made inside",
                   "view dirty", me + " title Doc", me + " shown", me + " make key", "view frame 500x300",
                   "view dirty", me + " miniaturized", "inner hidden", "outer dirty", "inner peer gone",
                   "outer peer gone", "view dirty", "--", "view peer gone", me + " peer gone"}));
}

TEST_F(WindowTest, AWindowFreedWithViewsInsideAndAViewFreedInsideAWindowLeaveNothingDangling)
{
    Probe kept({0, 0, 50, 50}, "kept", m_log);
    kept.accepts = true;
    {
        Window w({100, 100, 400, 300}, kStyle);
        // The view is the test's own and outlives the window, which therefore has to clear the
        // view's links as it goes and leave no first responder behind.
        w.contentView()->addSubview(&kept);
        w.makeKeyAndOrderFront(nullptr);
        ASSERT_TRUE(w.makeFirstResponder(&kept));
    }
    EXPECT_EQ(kept.window(), nullptr);
    EXPECT_EQ(kept.superview(), nullptr); // its superview was the window's own content view
    EXPECT_EQ(platform::firstResponder(), nullptr);

    Window w({100, 100, 400, 300}, kStyle);
    w.makeKeyAndOrderFront(nullptr);
    auto doomed = std::make_unique<Probe>(Rect{0, 0, 50, 50}, "doomed", m_log);
    doomed->accepts = true;
    w.contentView()->addSubview(doomed.get());
    w.sendEvent(mouse(Event::Type::LeftMouseDown, {10, 10}, w)); // first responder and mouse-down view
    ASSERT_EQ(w.firstResponder(), doomed.get());
    // The view goes while the window still knows it as first responder and as the one that took
    // the press. The window must forget both: it becomes its own first responder, and the drag,
    // release and key below write nothing.
    doomed.reset();
    EXPECT_EQ(w.firstResponder(), &w);
    EXPECT_TRUE(w.contentView()->subviews().empty());
    w.sendEvent(mouse(Event::Type::LeftMouseDragged, {20, 20}, w, 0));
    w.sendEvent(mouse(Event::Type::LeftMouseUp, {20, 20}, w));
    w.sendEvent(key("a", w));
    // The content view itself freed while in the window.
    auto content = std::make_unique<View>();
    w.setContentView(content.get());
    content.reset();
    // Given as a plain pointer, the content view was not the window's to free, but its end must
    // still be noticed. The press that follows is sent to a window that has no view to hit.
    EXPECT_EQ(w.contentView(), nullptr);
    w.sendEvent(mouse(Event::Type::LeftMouseDown, {10, 10}, w));
    EXPECT_EQ(m_log, (Log{"doomed down 10,10"}));
}

TEST_F(WindowTest, AContentViewMovedElsewhereIsLetGoByItsWindowAndKeptByItsNewOwner)
{
    int freed = 0;
    class Counted : public View
    {
    public:
        explicit Counted(int& freed) : m_freed(freed) {}
        ~Counted() override { ++m_freed; }
        int& m_freed;
    };
    auto a = std::make_unique<Window>(Rect{0, 0, 100, 100}, kStyle);
    Window b({0, 0, 300, 200}, kStyle);
    Counted* content = new Counted(freed);
    a->setContentView(std::unique_ptr<View>(content));
    b.setContentView(content); // another window's owned content view: b owns it now
    EXPECT_EQ(a->contentView(), nullptr);
    EXPECT_EQ(content->window(), &b);
    EXPECT_EQ(content->frame(), (Rect{0, 0, 300, 200}));
    EXPECT_EQ(content->nextResponder(), &b);
    a.reset();
    EXPECT_EQ(freed, 0);
    // Made a subview of an ordinary view, it goes with that view's ownership.
    {
        View holder;
        // The plain pointer carries the ownership along once more: b lets go of the view without
        // freeing it, and holder frees it at the end of the block.
        holder.addSubview(content);
        EXPECT_EQ(b.contentView(), nullptr);
        EXPECT_EQ(content->window(), nullptr);
        EXPECT_EQ(freed, 0);
    }
    EXPECT_EQ(freed, 1);
}

TEST_F(WindowTest, PeersAreStackedAsTheWindowsAreOrdered)
{
    std::map<const View*, std::string> names;
    platform::installBackend(std::make_unique<FakeBackend>(m_log, names));
    Log stacking;
    FakeWindowPeer::s_stacking = &stacking;
    {
        Window a({0, 0, 100, 100}, kStyle);
        Window b({0, 0, 100, 100}, kStyle);
        Window c({0, 0, 100, 100}, kStyle);
        const auto n = [](const Window& w) { return "w" + std::to_string(w.windowNumber()); };
        for (Window* w : {&a, &b, &c})
            w->orderFront(nullptr);
        EXPECT_EQ(stacking, (Log{n(a) + " raised", n(b) + " raised", n(c) + " raised"}));
        stacking.clear();
        // Just above a, under b and c: the window system raises it and then those in front again.
        c.orderWindow(platform::kWindowAbove, a.windowNumber());
        // A raise goes to the very top, so a place in the middle takes several of them. The order
        // was c b a and becomes b c a: c is raised over a, then b over c. In the next step it
        // becomes c a b, and b, a and c are raised in turn.
        EXPECT_EQ(stacking, (Log{n(c) + " raised", n(b) + " raised"}));
        stacking.clear();
        b.orderWindow(platform::kWindowBelow, a.windowNumber());
        EXPECT_EQ(stacking, (Log{n(b) + " raised", n(a) + " raised", n(c) + " raised"}));
        stacking.clear();
        c.orderWindow(platform::kWindowBelow, 0);
        EXPECT_EQ(stacking, (Log{n(c) + " lowered"}));
    }
    FakeWindowPeer::s_stacking = nullptr;
}

// The window menu's Minimize, Zoom and Bring All to Front reach the key window through the responder
// chain, whichever window it is: enabled where the window has the style for them, done to it alone.
TEST_F(WindowTest, TheWindowMenuActsOnTheKeyWindow)
{
    std::shared_ptr<platform::Menu> menu = platform::Menu::create(u"Window");
    auto minimize = menu->addItemWithTitle(u"Minimize", "performMiniaturize:", u"m");
    auto zoom = menu->addItemWithTitle(u"Zoom", "performZoom:", u"");
    auto front = menu->addItemWithTitle(u"Bring All to Front", "arrangeInFront:", u"");
    menu->update();
    EXPECT_FALSE(minimize->isEnabled());
    EXPECT_FALSE(zoom->isEnabled());
    EXPECT_FALSE(front->isEnabled()); // no window shown

    struct Case
    {
        const char* name;
        unsigned style;
        bool bMinimize;
        bool bZoom;
    };
    const Case cases[] = {
        {"document window", kStyle | platform::kMiniaturizableWindowMask, true, true},
        {"fixed size", platform::kTitledWindowMask | platform::kMiniaturizableWindowMask, true, false},
        {"not miniaturizable", kStyle, false, true},
        {"neither", platform::kTitledWindowMask | platform::kClosableWindowMask, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Window other({900, 100, 300, 200}, kStyle | platform::kMiniaturizableWindowMask);
        // Within the loop, key is this window and hides the helper function of that name.
        Window key({100, 100, 300, 200}, c.style);
        other.makeKeyAndOrderFront(nullptr);
        key.makeKeyAndOrderFront(nullptr);
        menu->update();
        EXPECT_EQ(minimize->isEnabled(), c.bMinimize);
        EXPECT_EQ(zoom->isEnabled(), c.bZoom);
        EXPECT_TRUE(front->isEnabled());

        const int beeps = platform::beepCount();
        // Sent anyway (a key equivalent without validation), a window without the style beeps.
        EXPECT_TRUE(platform::sendAction("performZoom:", nullptr, zoom.get()));
        EXPECT_EQ(key.frame(), c.bZoom ? (Rect{0, 0, 1920, 1055}) : (Rect{100, 100, 300, 200}));
        EXPECT_TRUE(platform::sendAction("performMiniaturize:", nullptr, minimize.get()));
        EXPECT_EQ(key.isMiniaturized(), c.bMinimize);
        // One beep for each of the two styles the window lacks: none for the document window, two
        // for the last row.
        EXPECT_EQ(platform::beepCount() - beeps, (c.bZoom ? 0 : 1) + (c.bMinimize ? 0 : 1));
        EXPECT_FALSE(other.isMiniaturized());
        EXPECT_EQ(other.frame(), (Rect{900, 100, 300, 200}));
        // Miniaturised, the window can neither be miniaturised nor zoomed again from the menu.
        if (c.bMinimize)
        {
            menu->update();
            EXPECT_FALSE(minimize->isEnabled());
            EXPECT_FALSE(zoom->isEnabled());
            key.deminiaturize(nullptr);
        }
    }
}

// Zoom fills the standard frame (the screen's visible frame as the delegate adjusts it, within the
// window's sizes) and the next zoom puts back the frame the user had.
TEST_F(WindowTest, ZoomFillsTheStandardFrameAndTheNextOneGoesBack)
{
    struct Fitting : platform::WindowDelegate
    {
        Rect windowWillUseStandardFrame(Window&, Rect defaultFrame) override
        {
            // Room for a palette on the left.
            return Rect{defaultFrame.x + 200, defaultFrame.y, defaultFrame.width - 200, defaultFrame.height};
        }
    } fitting;
    struct Case
    {
        const char* name;
        platform::WindowDelegate* delegate;
        platform::Size maxSize;
        Rect standard;
    };
    // The delegate's row is 1920 - 200 = 1720 wide, starting at x 200. In the last row the maximum
    // cuts the visible frame to 1000 by 800, and keeping its top edge puts y at 1055 - 800 = 255.
    const Case cases[] = {
        {"the screen's visible frame", nullptr, {1e7, 1e7}, {0, 0, 1920, 1055}},
        {"as the delegate fits it", &fitting, {1e7, 1e7}, {200, 0, 1720, 1055}},
        {"no larger than the maximum, top kept", nullptr, {1000, 800}, {0, 255, 1000, 800}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Window w({100, 100, 300, 200}, kStyle);
        w.setMaxSize(c.maxSize);
        w.setDelegate(c.delegate);
        w.makeKeyAndOrderFront(nullptr);
        EXPECT_FALSE(w.isZoomed());
        w.zoom(nullptr);
        EXPECT_EQ(w.frame(), c.standard);
        EXPECT_TRUE(w.isZoomed());
        w.zoom(nullptr);
        EXPECT_EQ(w.frame(), (Rect{100, 100, 300, 200}));
        // Moved by the user after zooming, the window zooms again from where it is now.
        w.zoom(nullptr);
        w.setFrameOrigin({50, 60});
        w.zoom(nullptr);
        EXPECT_EQ(w.frame(), c.standard);
        w.zoom(nullptr);
        // Only the origin is compared: the zoomed window was moved without being resized, so the
        // frame put back still has the standard size.
        EXPECT_EQ(w.frame().origin(), (platform::Point{50, 60}));
        w.setDelegate(nullptr);
    }
    // A window that starts at its standard frame has nothing to go back to and stays.
    Window full({0, 0, 1920, 1055}, kStyle);
    full.zoom(nullptr);
    EXPECT_EQ(full.frame(), (Rect{0, 0, 1920, 1055}));
}

// Bring All to Front raises every shown window, back to front, so that they come in front of other
// programs' windows in the order they have; hidden and miniaturised ones stay where they are.
TEST_F(WindowTest, BringAllToFrontRaisesTheShownWindowsInTheirOrder)
{
    std::map<const View*, std::string> names;
    platform::installBackend(std::make_unique<FakeBackend>(m_log, names));
    Log stacking;
    {
        Window a({0, 0, 100, 100}, kStyle | platform::kMiniaturizableWindowMask);
        Window b({0, 0, 100, 100}, kStyle);
        Window c({0, 0, 100, 100}, kStyle);
        Window hidden({0, 0, 100, 100}, kStyle);
        Panel panel({0, 0, 100, 100}, kStyle);
        panel.setFloatingPanel(true);
        Window small({0, 0, 100, 100}, kStyle | platform::kMiniaturizableWindowMask);
        const auto n = [](const Window& w) { return "w" + std::to_string(w.windowNumber()); };
        for (Window* w : {static_cast<Window*>(&panel), &c, &a, &b, &small})
            w->makeKeyAndOrderFront(nullptr);
        small.miniaturize(nullptr);
        // Takes the key without changing the order, so the action below can be seen to leave both
        // as they are.
        a.makeKeyWindow();
        FakeWindowPeer::s_stacking = &stacking;
        EXPECT_TRUE(platform::sendAction("arrangeInFront:", nullptr, nullptr));
        // The panel floats above the documents; b was ordered front last.
        EXPECT_EQ(stacking,
                  (Log{n(c) + " raised", n(a) + " raised", n(b) + " raised", n(panel) + " raised"}));
        // The miniaturised window was ordered front last, but it is not listed and was not raised.
        EXPECT_EQ(Window::orderedWindows(), (std::vector<Window*>{&panel, &b, &a, &c}));
        EXPECT_EQ(Window::keyWindow(), &a);
        EXPECT_TRUE(small.isMiniaturized());
        FakeWindowPeer::s_stacking = nullptr;
    }
}

TEST_F(WindowTest, AClosedWindowShownAgainGetsItsPeersBack)
{
    std::map<const View*, std::string> names;
    platform::installBackend(std::make_unique<FakeBackend>(m_log, names));
    Window w({0, 0, 100, 100}, kStyle);
    const std::string me = "w" + std::to_string(w.windowNumber());
    w.orderFront(nullptr);
    m_log.clear();
    // Closing takes down the peers, the content view's first, but the window object lives on and
    // makes new ones when it is shown again, its own before the view's.
    w.close();
    EXPECT_EQ(w.peer(), nullptr);
    EXPECT_EQ(w.contentView()->peer(), nullptr);
    w.close(); // closed already: nothing more
    w.makeKeyAndOrderFront(nullptr);
    EXPECT_NE(w.peer(), nullptr);
    EXPECT_NE(w.contentView()->peer(), nullptr);
    EXPECT_EQ(m_log, (Log{me + " hidden", "view peer gone", me + " peer gone", me + " peer made",
                          "view peer made", me + " shown", me + " make key"}));
}

TEST_F(WindowTest, AModalSessionRunsModalSourcesAndGivesInputOnlyToItsWindow)
{
    Window doc({0, 0, 400, 300}, kStyle);
    Window dialog({500, 0, 200, 100}, kStyle);
    Panel palette({800, 0, 100, 100}, kStyle);
    Panel other({900, 0, 100, 100}, kStyle);
    palette.setWorksWhenModal(true);
    Probe docView({0, 0, 400, 300}, "doc", m_log);
    Probe dialogView({0, 0, 200, 100}, "dialog", m_log);
    Probe paletteView({0, 0, 100, 100}, "palette", m_log);
    Probe otherView({0, 0, 100, 100}, "other", m_log);
    doc.contentView()->addSubview(&docView);
    dialog.contentView()->addSubview(&dialogView);
    palette.contentView()->addSubview(&paletteView);
    other.contentView()->addSubview(&otherView);
    doc.makeKeyAndOrderFront(nullptr);

    platform::RunLoop& loop = platform::RunLoop::main();
    // Due earlier than the next timer, but set for the default mode, which does not run during the
    // session. Its line therefore comes after the dialog's and the palette's, when runUntilIdle
    // runs the loop again.
    loop.performAfterDelay(0.5, [this] { m_log.push_back("default timer"); });
    loop.performAfterDelay(
        1.0,
        [&]
        {
            EXPECT_EQ(platform::modalWindow(), &dialog);
            doc.sendEvent(mouse(Event::Type::LeftMouseDown, {10, 10}, doc));
            doc.sendEvent(key("d", doc));
            other.sendEvent(mouse(Event::Type::LeftMouseDown, {10, 10}, other));
            doc.makeKeyWindow(); // refused while the dialog is modal
            EXPECT_TRUE(dialog.isKeyWindow());
            dialog.sendEvent(mouse(Event::Type::LeftMouseDown, {10, 10}, dialog));
            palette.sendEvent(mouse(Event::Type::LeftMouseDown, {10, 10}, palette));
            platform::stopModalWithCode(7);
        },
        platform::kModalPanelRunLoopMode);
    // Returns only when the timer above has stopped the session, with the code given there. That
    // timer is set for the modal mode; in the default mode it would not fire and the call would
    // not come back.
    EXPECT_EQ(platform::runModalForWindow(dialog), 7);
    EXPECT_EQ(platform::modalWindow(), nullptr);
    loop.runUntilIdle();
    doc.sendEvent(mouse(Event::Type::LeftMouseDown, {10, 10}, doc));
    EXPECT_EQ(m_log, (Log{"dialog down 10,10", "palette down 10,10", "default timer", "doc down 10,10"}));
    // A modal window closed during its session ends it.
    loop.performAfterDelay(
        0.1, [&] { dialog.close(); }, platform::kModalPanelRunLoopMode);
    EXPECT_EQ(platform::runModalForWindow(dialog), platform::kModalResponseAbort);
    loop.performAfterDelay(
        0.1, [] { platform::stopModal(); }, platform::kModalPanelRunLoopMode);
    // Stopping without a code gives the stop response, which a caller can tell from the abort of a
    // window closed meanwhile.
    EXPECT_EQ(platform::runModalForWindow(palette), platform::kModalResponseStop);
    for (View* v : std::vector<View*>{&docView, &dialogView, &paletteView, &otherView})
        v->removeFromSuperview();
}

TEST(Event, FactoriesKeepWhatTheyAreGiven)
{
    // The button number follows from the type: 1 for the right button and 2 for another one,
    // unless the last argument names it, as the 4 below does.
    const Event down =
        Event::mouseEvent(Event::Type::RightMouseDown, {1, 2}, platform::kControlKeyMask, 3.5, nullptr, 2);
    EXPECT_EQ(down.buttonNumber(), 1);
    EXPECT_EQ(down.clickCount(), 2);
    EXPECT_EQ(down.timestamp(), 3.5);
    EXPECT_EQ(down.modifierFlags(), platform::kControlKeyMask);
    EXPECT_TRUE(down.isMouseType());
    EXPECT_EQ(Event::mouseEvent(Event::Type::OtherMouseUp, {}, 0, 0, nullptr, 1).buttonNumber(), 2);
    EXPECT_EQ(Event::mouseEvent(Event::Type::OtherMouseUp, {}, 0, 0, nullptr, 1, 4).buttonNumber(), 4);
    const Event k = Event::keyEvent(Event::Type::KeyDown, {}, platform::kShiftKeyMask, 0, nullptr,
                                    String(u"A"), String(u"a"), true, 0);
    EXPECT_TRUE(k.isKeyType());
    EXPECT_FALSE(k.isMouseType());
    EXPECT_TRUE(k.isARepeat());
    EXPECT_EQ(k.charactersIgnoringModifiers().utf8(), "a");
    const Event s = Event::scrollEvent({5, 6}, 0, 0, nullptr, 1.5, -2.0, true);
    EXPECT_TRUE(s.isMouseType());
    EXPECT_TRUE(s.hasPreciseScrollingDeltas());
    EXPECT_EQ(s.deltaY(), -2.0);
    int data = 0;
    const Event e = Event::enterExitEvent(Event::Type::MouseEntered, {}, 0, 0, nullptr, 9, &data);
    EXPECT_EQ(e.trackingNumber(), 9);
    EXPECT_EQ(e.userData(), &data);
    EXPECT_FALSE(
        Event::keyEvent(Event::Type::FlagsChanged, {}, 0, 0, nullptr, {}, {}, false, 56).isMouseType());
    // Hand-made crossings are stamped with the clock.
    platform::VirtualClockScope clock;
    // An event built from its type alone takes the clock's time, unlike those of the factories,
    // which keep the time stamp passed in. This test has no fixture and so brings its own virtual
    // clock; it starts at 0 and reads 2.0 after the advance.
    clock.clock().advance(2.0);
    EXPECT_EQ(Event(Event::Type::MouseExited, {}).timestamp(), 2.0);
}

} // namespace
