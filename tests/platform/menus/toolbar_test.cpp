/*
 * Tests drive a toolbar through a window, with a delegate that makes items from identifiers and a
 * content view that takes their actions. A toolbar fills itself when it has both delegate and
 * window, so the fixture's helper settles autosaving first and hands over the window last. What
 * the delegate is told, the senders the content view records and the text in the user defaults are
 * the evidence the tests compare. The defaults are process-wide, so the fixture points them at a
 * temporary file for each test and puts the former file back afterwards. Several tables are
 * cumulative: a row starts from the items the row before it left.
 */
#include "platform/menus/toolbar.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/application/backend.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/notifications.h"
#include "platform/images/image.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtreadback.h"
#include "platform/views/event.h"
#include "platform/views/view.h"
#include "platform/views/window.h"

namespace fs = std::filesystem;
using platform::Rect;
using platform::Toolbar;
using platform::ToolbarItem;
using platform::Window;

namespace
{

using Ids = std::vector<std::string>;

// Makes "A", "B", "C" (each once, kept), "V" (an item showing a view) and "W" (never offered to the
// user); counts what it is told.
class Delegate : public platform::ToolbarDelegate
{
public:
    // Returns the same object for an identifier until a test clears the map, so an item can be
    // followed by pointer between palette and toolbar. Separators, spaces and the print item get
    // nullptr here, so the toolbar has to supply those itself.
    std::shared_ptr<ToolbarItem> toolbarItemForItemIdentifier(Toolbar&, const std::string& identifier,
                                                              bool) override
    {
        if (auto it = made.find(identifier); it != made.end())
            return it->second;
        // Any identifier outside these five, such as "Z" or "Q", is one the delegate cannot make,
        // which the tests use as the unknown case.
        if (identifier != "A" && identifier != "B" && identifier != "C" && identifier != "V" &&
            identifier != "W")
            return nullptr;
        auto item = std::make_shared<ToolbarItem>(identifier);
        item->setLabel(platform::String::fromUTF8("Label " + identifier));
        // "V" has a view and no action. The others have an action built from their name, so "A"
        // sends "doA:" and "C" sends "doC:".
        if (identifier == "V")
            item->setView(&view);
        else
            item->setAction("do" + identifier + ":");
        made[identifier] = item;
        return item;
    }
    // "W" is missing on purpose of the tests: it can be made, so a stored configuration may name
    // it, but the palette must refuse it.
    Ids toolbarAllowedItemIdentifiers(Toolbar&) override
    {
        return {"A",
                "B",
                "C",
                "V",
                platform::kToolbarSeparatorItemIdentifier,
                platform::kToolbarSpaceItemIdentifier};
    }
    Ids toolbarDefaultItemIdentifiers(Toolbar&) override { return defaults; }
    // Only "A" may show as selected; selecting "B" is remembered without being shown.
    Ids toolbarSelectableItemIdentifiers(Toolbar&) override { return {"A"}; }
    // Additions and removals go into one list with a sign in front, so the tests can check their
    // order as well as their number.
    void toolbarWillAddItem(Toolbar&, ToolbarItem& item) override
    {
        told.push_back("+" + item.itemIdentifier());
    }
    void toolbarDidRemoveItem(Toolbar&, ToolbarItem& item) override
    {
        told.push_back("-" + item.itemIdentifier());
    }

    // Shares ownership of the items, which keeps a removed item alive so that a test can still
    // look at it.
    std::map<std::string, std::shared_ptr<ToolbarItem>> made;
    Ids defaults{"A", "B"};
    Ids told;
    // Items hold a plain pointer to this view. It is declared after the map, so it is destroyed
    // before the items the map holds.
    platform::View view{Rect{0, 0, 60, 24}};
};

// Takes "doA:" and "doB:" (the second while allowed); remembers the senders.
class Target : public platform::View
{
public:
    using View::View;
    // The table is built once and shared by all instances. The casts hold because this table is
    // handed out by Target alone, so the responder passed in is a Target.
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = {
            {"doA:",
             [](platform::Responder& r, void* sender) { static_cast<Target&>(r).senders.push_back(sender); }},
            {"doB:",
             [](platform::Responder& r, void* sender) { static_cast<Target&>(r).senders.push_back(sender); }},
        };
        return &table;
    }
    // Needed for the fixture to make this view the first responder, from where actions without a
    // target are looked up.
    bool acceptsFirstResponder() const override { return true; }
    // Only "doB:" depends on the flag; an item with any other action is approved, so "A" stays
    // enabled while "B" follows the test.
    bool validateToolbarItem(ToolbarItem& item) override { return item.action() != "doB:" || bAllowB; }
    // Kept as bare addresses and compared with item pointers; they are not dereferenced here.
    std::vector<void*> senders;
    // Starts false, so "B" validates as disabled until a test allows it.
    bool bAllowB = false;
};

// Reduces a toolbar to its identifiers in display order, so one comparison covers content, order
// and repeats.
Ids identifiersOf(const Toolbar& toolbar)
{
    Ids ids;
    for (const auto& item : toolbar.items())
        ids.push_back(item->itemIdentifier());
    return ids;
}

class ToolbarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        m_dir = fs::temp_directory_path() / ("kv_toolbar_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // Has to be read before the next line replaces it, or there would be nothing to go back to
        // in TearDown.
        m_saved = platform::UserDefaults::standard().file();
        platform::UserDefaults::standard().setFile(m_dir / "defaults.conf");
        window = std::make_unique<Window>(Rect{50, 50, 300, 200}, platform::kTitledWindowMask);
        // The window takes ownership below; the plain pointer stays behind as the fixture's way to
        // reach the view and is valid as long as the window keeps it.
        auto* view = new Target(Rect{0, 0, 300, 200});
        window->setContentView(std::unique_ptr<platform::View>(view));
        target = view;
        window->makeFirstResponder(target);
    }
    void TearDown() override
    {
        // The window goes first, while the delegate is still alive and the defaults still point at
        // the temporary file, so a late save cannot land in the restored one. The directory is
        // removed last, once nothing refers to it.
        window.reset();
        platform::UserDefaults::standard().setFile(m_saved);
        fs::remove_all(m_dir);
    }
    // Gives the window a new toolbar that is filled on return. Autosaving is set before the window
    // is, because the stored configuration is read when the toolbar fills. The toolbars made here
    // share one identifier and therefore one stored configuration.
    std::shared_ptr<Toolbar> attached(bool autosaves = false)
    {
        auto toolbar = std::make_shared<Toolbar>("TestToolbar");
        toolbar->setAutosavesConfiguration(autosaves);
        toolbar->setDelegate(&delegate);
        window->setToolbar(toolbar);
        return toolbar;
    }

    // Declared before the window, so it is destroyed after it; toolbars keep only a pointer to it.
    Delegate delegate;
    std::unique_ptr<Window> window;
    // Owned by the window as its content view, so it must not be used once the window is reset.
    Target* target = nullptr;
    fs::path m_dir;
    fs::path m_saved;
};

} // namespace

TEST_F(ToolbarTest, FillsOnceItHasADelegateAndAWindowAndNotifies)
{
    std::vector<std::string> posted;
    // Only the address counts: it identifies the registration, and the same address is given when
    // it is removed.
    const int observer = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        &observer,
        [&posted](const platform::Notification& n)
        {
            // The cast needs the stored type to be exactly ToolbarItem*. A missing key or another
            // type throws and fails the test.
            auto* item = std::any_cast<ToolbarItem*>(n.userInfo.at(platform::kToolbarItemKey));
            posted.push_back(n.name + " " + item->itemIdentifier());
        },
        "");
    auto toolbar = std::make_shared<Toolbar>("TestToolbar");
    toolbar->setDelegate(&delegate);
    EXPECT_TRUE(toolbar->items().empty()); // no window yet
    window->setToolbar(toolbar);
    EXPECT_EQ(identifiersOf(*toolbar), (Ids{"A", "B"}));
    EXPECT_EQ(toolbar->window(), window.get());
    EXPECT_EQ(toolbar->itemAtIndex(0)->toolbar(), toolbar.get());
    EXPECT_EQ(delegate.told, (Ids{"+A", "+B"}));
    toolbar->removeItemAtIndex(0);
    EXPECT_EQ(delegate.told, (Ids{"+A", "+B", "-A"}));
    EXPECT_EQ(posted, (Ids{"NSToolbarWillAddItemNotification A", "NSToolbarWillAddItemNotification B",
                           "NSToolbarDidRemoveItemNotification A"}));
    // The delegate's map still holds "A" after its removal, which is what lets the cleared link to
    // the toolbar be checked.
    EXPECT_EQ(delegate.made["A"]->toolbar(), nullptr);
    // The callback writes to a local list by reference, so it must be gone before that list is;
    // the center outlives the test.
    platform::NotificationCenter::defaultCenter().removeObserver(&observer);
    // Leaving the window does not fill again when it comes back.
    window->setToolbar(nullptr);
    EXPECT_EQ(toolbar->window(), nullptr);
    window->setToolbar(toolbar);
    // The earlier removal of "A" survives the detour. A second filling would have brought back "A"
    // and "B".
    EXPECT_EQ(identifiersOf(*toolbar), (Ids{"B"}));
}

TEST_F(ToolbarTest, InsertsOnlyWhatItCanMakeOnce)
{
    auto toolbar = attached();
    struct Case
    {
        std::string identifier;
        int index;
        bool inserted;
        Ids after;
    };
    const std::string sep = platform::kToolbarSeparatorItemIdentifier;
    // With two items the places 0 to 2 are valid, so 3 and -1 fail on the index alone. "Z" and the
    // second "A" use valid places, so they fail on the identifier alone. Rows build on each other:
    // "C" at 1 gives A, C, B, and the separator at 4, just behind those four, lands at the end.
    const Case cases[] = {
        {"C", 3, false, {"A", "B"}},     // beyond the end
        {"C", -1, false, {"A", "B"}},    // before the start
        {"Z", 0, false, {"A", "B"}},     // unknown to the delegate
        {"A", 2, false, {"A", "B"}},     // already there
        {"C", 1, true, {"A", "C", "B"}}, //
        {sep, 0, true, {sep, "A", "C", "B"}},
        {sep, 4, true, {sep, "A", "C", "B", sep}}, // spacers are made afresh
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(toolbar->insertItemWithItemIdentifier(c.identifier, c.index), c.inserted) << c.identifier;
        EXPECT_EQ(identifiersOf(*toolbar), c.after) << c.identifier << " at " << c.index;
    }
    // Two separators with one identifier must be two objects, unlike the items the delegate makes.
    EXPECT_NE(toolbar->itemAtIndex(0), toolbar->itemAtIndex(4));
    // The list is now separator, A, C, B, separator. "B" is therefore at 3, and 5 is the first
    // index past the end, where the lookup gives nullptr.
    EXPECT_EQ(toolbar->indexOfItemWithItemIdentifier("B"), 3);
    EXPECT_EQ(toolbar->indexOfItemWithItemIdentifier("Z"), -1);
    EXPECT_EQ(toolbar->itemAtIndex(5), nullptr);
    // The toolbar's own print item sends the print action.
    ASSERT_TRUE(toolbar->insertItemWithItemIdentifier(platform::kToolbarPrintItemIdentifier, 0));
    EXPECT_EQ(toolbar->itemAtIndex(0)->action(), "printDocument:");
    // An item in another toolbar stays there.
    auto other = std::make_shared<Toolbar>("Other");
    // Both toolbars share the delegate, which answers "A" with the object the first toolbar
    // already holds; that is why the insertion is refused.
    other->setDelegate(&delegate);
    EXPECT_FALSE(other->insertItemWithItemIdentifier("A", 0));
    // No delegate, no items.
    Toolbar bare("Bare");
    // A separator does not come from the delegate, so this refusal shows that a delegate is
    // required even for items it would not make.
    EXPECT_FALSE(bare.insertItemWithItemIdentifier(sep, 0));
}

TEST_F(ToolbarTest, StoredConfigurationSkipsWhatItCannotTake)
{
    const std::string sep = platform::kToolbarSeparatorItemIdentifier;
    struct Case
    {
        const char* name;
        std::string stored;
        Ids expected;
        bool visible;
        int left = 0;        // entries left out, said in one line
        bool unread = false; // said in one line that the defaults are used
    };
    // Entries are dropped one by one, but text that does not read is dropped whole. In the
    // non-text row, seven entries keep "A" and "C"; the number, the list, the dictionary, the data
    // and the unquoted B make five left out. An empty list is a valid choice and gives no items,
    // while a missing list gives the defaults and also discards the hidden flag beside it.
    const Case cases[] = {
        {"order kept", R"({"TB Item Identifiers" = ("C", "A"); })", {"C", "A"}, true},
        {"unknown skipped", R"({"TB Item Identifiers" = ("X", "A", "print"); })", {"A"}, true, 2},
        {"made though not offered", R"({"TB Item Identifiers" = ("W", "A", "W"); })", {"W", "A"}, true, 1},
        {"repeated skipped", R"({"TB Item Identifiers" = ("A", "B", "A"); })", {"A", "B"}, true, 1},
        {"non-text skipped",
         R"({"TB Item Identifiers" = ("A", 12, ("B"), {k = v;}, <0a0b>, B, "C"); })",
         {"A", "C"},
         true,
         5},
        {"spacers repeat",
         "{\"TB Item Identifiers\" = (\"" + sep + "\", \"A\", \"" + sep + "\"); }",
         {sep, "A", sep},
         true},
        {"hidden", R"({"TB Is Shown" = 0; "TB Item Identifiers" = ("B"); })", {"B"}, false},
        {"empty list", R"({"TB Item Identifiers" = (); })", {}, true},
        {"escaped quote is text", R"({"TB Item Identifiers" = ("A\"", "B"); })", {"B"}, true, 1},
        // What does not read leaves the defaults.
        {"cut short", R"({"TB Item Identifiers" = ("C", "A")", {"A", "B"}, true, 0, true},
        {"not a dictionary", R"(("C"))", {"A", "B"}, true, 0, true},
        {"list not an array", R"({"TB Item Identifiers" = "C"; })", {"A", "B"}, true, 0, true},
        {"no list", R"({"TB Is Shown" = 0; })", {"A", "B"}, true, 0, true},
        {"trailing bytes", R"({"TB Item Identifiers" = ("C"); } x)", {"A", "B"}, true, 0, true},
        {"deep nesting", std::string(200, '(') + std::string(200, ')'), {"A", "B"}, true, 0, true},
        {"empty", "", {"A", "B"}, true, 0, true},
    };
    for (const Case& c : cases)
    {
        // Clearing the map and detaching the former toolbar gives the row new items. One still
        // belonging to an earlier toolbar would be refused and spoil the result.
        delegate.made.clear();
        window->setToolbar(nullptr);
        // Exists only to supply the key. The text must be stored before the real toolbar gets its
        // window, since that is when it is read.
        Toolbar probe("TestToolbar");
        platform::UserDefaults::standard().setString(probe.configurationKey(), c.stored);
        std::vector<std::string> lines;
        // The sink captures a list local to this pass, so it is taken off again right after the
        // filling, which is the only part whose messages count.
        platform::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
        auto toolbar = attached(true);
        platform::setLogSink(nullptr);
        EXPECT_EQ(identifiersOf(*toolbar), c.expected) << c.name;
        EXPECT_EQ(toolbar->isVisible(), c.visible) << c.name;
        std::vector<std::string> expectedLines;
        // Rows with neither mark expect no line at all, so an unexpected message fails them too.
        // The count also picks the wording: 1 gives " entry", 5 gives " entries".
        if (c.unread)
            expectedLines.push_back("Toolbar \"TestToolbar\": the stored configuration does not read; the "
                                    "default items are used\n");
        if (c.left > 0)
            expectedLines.push_back("Toolbar \"TestToolbar\": the stored configuration named " +
                                    std::to_string(c.left) + (c.left == 1 ? " entry" : " entries") +
                                    " unknown, repeated or not a name; left out\n");
        EXPECT_EQ(lines, expectedLines) << c.name;
    }
    // Without autosaving the stored configuration is not read.
    window->setToolbar(nullptr);
    delegate.made.clear();
    // The stored list differs from the defaults on purpose: if it were read, the result would be
    // "C" instead of "A" and "B".
    platform::UserDefaults::standard().setString("NSToolbar Configuration TestToolbar",
                                                 R"({"TB Item Identifiers" = ("C"); })");
    EXPECT_EQ(identifiersOf(*attached(false)), (Ids{"A", "B"}));
}

TEST_F(ToolbarTest, ConfigurationIsSavedAsItChangesAndRestored)
{
    // Without a stored configuration the first toolbar begins with the defaults "A" and "B", on
    // which the indexes below depend.
    platform::UserDefaults::standard().removeKey("NSToolbar Configuration TestToolbar");
    {
        auto toolbar = attached(true);
        ASSERT_TRUE(toolbar->insertItemWithItemIdentifier("C", 0));
        // The insertion made the list C, A, B, so index 2 is "B" and C, A remains to be saved,
        // along with the hidden state set next.
        toolbar->removeItemAtIndex(2);
        toolbar->setVisible(false);
        EXPECT_EQ(toolbar->configurationKey(), "NSToolbar Configuration TestToolbar");
        EXPECT_EQ(platform::UserDefaults::standard().stringForKey(toolbar->configurationKey()).value_or(""),
                  toolbar->configurationText());
        // Detaching and leaving the block ends the first toolbar, so the second can learn its
        // state only from what was stored.
        window->setToolbar(nullptr);
    }
    delegate.made.clear();
    // Setting the same path again makes the defaults load from disk, so the check covers what was
    // written and not just what was held in memory.
    platform::UserDefaults::standard().setFile(platform::UserDefaults::standard().file()); // read back
    auto restored = attached(true);
    EXPECT_EQ(identifiersOf(*restored), (Ids{"C", "A"}));
    EXPECT_FALSE(restored->isVisible());
}

TEST_F(ToolbarTest, ValidationAsksTheTargetOrTheWindowsChain)
{
    auto toolbar = attached();
    ASSERT_TRUE(toolbar->insertItemWithItemIdentifier("C", 2)); // nobody takes "doC:"
    ASSERT_TRUE(toolbar->insertItemWithItemIdentifier("V", 3)); // a view: left alone
    ToolbarItem* a = toolbar->itemAtIndex(0);
    ToolbarItem* b = toolbar->itemAtIndex(1);
    ToolbarItem* c = toolbar->itemAtIndex(2);
    ToolbarItem* v = toolbar->itemAtIndex(3);
    // Disabled by hand so that a validation that wrongly touched items with views would show as
    // enabled below.
    v->setEnabled(false);
    struct Case
    {
        bool allowB;
        // Null leaves the search to the window's chain; otherwise only this responder is asked.
        platform::Responder* targetOfC;
        bool a, b, c;
    };
    platform::View stranger;
    // The first two rows differ only in the flag, so the change in "B" comes from the content
    // view's answer. "C" stays disabled throughout because neither the chain nor the other view
    // takes "doC:".
    const Case cases[] = {
        {false, nullptr, true, false, false},
        {true, nullptr, true, true, false},
        {true, &stranger, true, true, false}, // a target that does not take the action
    };
    for (const Case& k : cases)
    {
        target->bAllowB = k.allowB;
        c->setTarget(k.targetOfC);
        toolbar->validateVisibleItems();
        EXPECT_EQ(a->isEnabled(), k.a);
        EXPECT_EQ(b->isEnabled(), k.b);
        EXPECT_EQ(c->isEnabled(), k.c);
        EXPECT_FALSE(v->isEnabled());
    }
    // A click sends the action with the item as sender; a disabled item sends nothing.
    EXPECT_TRUE(a->performAction());
    // The last row left "B" allowed, so it is forbidden and validated again before its click is
    // tried.
    target->bAllowB = false;
    toolbar->validateVisibleItems();
    EXPECT_FALSE(b->performAction());
    EXPECT_FALSE(c->performAction());
    // One sender in total proves that the two refused clicks reached nobody.
    ASSERT_EQ(target->senders.size(), 1u);
    EXPECT_EQ(target->senders[0], a);
}

TEST_F(ToolbarTest, SelectionShowsOnlyOnSelectableItems)
{
    auto toolbar = attached();
    EXPECT_FALSE(toolbar->isItemSelected(*toolbar->itemAtIndex(0)));
    toolbar->setSelectedItemIdentifier("A");
    EXPECT_TRUE(toolbar->isItemSelected(*toolbar->itemAtIndex(0)));
    toolbar->setSelectedItemIdentifier("B");
    // The identifier is kept as given even though "B" is not selectable; the delegate's list is
    // applied only when an item is asked about.
    EXPECT_EQ(toolbar->selectedItemIdentifier(), "B");
    EXPECT_FALSE(toolbar->isItemSelected(*toolbar->itemAtIndex(1)));
}

TEST_F(ToolbarTest, ItemImageComesByNameScaledWithoutTouchingTheNamedOne)
{
    auto image = platform::Image::withSize(platform::Size{16, 16});
    ASSERT_TRUE(platform::Image::setImageName(image, "kvToolbarTestImage"));
    ToolbarItem item("A");
    EXPECT_TRUE(item.setImageNamed("kvToolbarTestImage", platform::Size{32, 32}));
    ASSERT_NE(item.image(), nullptr);
    // The item shows 32 by 32 while the registered image stays 16 by 16, so scaling must work on a
    // copy; other users of the name would otherwise see their image change.
    EXPECT_EQ(item.image()->size(), (platform::Size{32, 32}));
    EXPECT_EQ(image->size(), (platform::Size{16, 16}));
    EXPECT_EQ(item.imageName(), "kvToolbarTestImage");
    // Set again alike (as each validation does), the item keeps what it shows.
    const std::shared_ptr<platform::Image> shown = item.image();
    EXPECT_TRUE(item.setImageNamed("kvToolbarTestImage", platform::Size{32, 32}));
    // Compares pointers, not content: repeating the same name and size must not produce another
    // scaled image.
    EXPECT_EQ(item.image(), shown);
    EXPECT_FALSE(item.setImageNamed("kvNoSuchToolbarImage", platform::Size{32, 32}));
    // A failed lookup returns false and leaves the earlier name in place.
    EXPECT_EQ(item.imageName(), "kvToolbarTestImage");
    platform::Image::setImageName(nullptr, "kvToolbarTestImage");
}

TEST_F(ToolbarTest, WindowShowsHidesAndCustomisesItsToolbar)
{
    auto menu = platform::Menu::create(u"View");
    auto shown = menu->addItemWithTitle(u"Toolbar", "toggleToolbarShown:", u"");
    auto customise = menu->addItemWithTitle(u"Customize", "runToolbarCustomizationPalette:", u"");
    // The menu items name no target of their own, so the window is made key before the menu looks
    // for who takes their actions.
    window->makeKeyAndOrderFront(nullptr);
    menu->update();
    EXPECT_FALSE(shown->isEnabled());
    auto toolbar = attached();
    menu->update();
    EXPECT_TRUE(shown->isEnabled());
    // Updating the menu also rewrites the title to match the state: "Hide Toolbar" while it is
    // visible, "Show Toolbar" once hidden. The title given at creation does not last.
    EXPECT_EQ(shown->title(), platform::String(u"Hide Toolbar"));
    // The window has a toolbar but customization is not yet permitted; permission alone enables
    // this item further down.
    EXPECT_FALSE(customise->isEnabled());
    EXPECT_TRUE(menu->performActionForItemAtIndex(0));
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_TRUE(toolbar->visibleItems().empty());
    menu->update();
    EXPECT_EQ(shown->title(), platform::String(u"Show Toolbar"));
    toolbar->setAllowsUserCustomization(true);
    menu->update();
    EXPECT_TRUE(customise->isEnabled());
    EXPECT_TRUE(menu->performActionForItemAtIndex(1));
    EXPECT_TRUE(toolbar->customizationPaletteIsRunning());
    // Detaching the toolbar has to end a running palette as well.
    window->setToolbar(nullptr);
    EXPECT_FALSE(toolbar->customizationPaletteIsRunning());
}

TEST_F(ToolbarTest, ThePaletteOffersTheAllowedItemsAndAddsThemAtTheEnd)
{
    auto toolbar = attached();
    // Until the palette runs it offers nothing, so even the allowed "C" is refused.
    EXPECT_TRUE(toolbar->customizationPaletteItemIdentifiers().empty());
    EXPECT_FALSE(toolbar->addItemFromCustomizationPalette("C"));
    toolbar->setAllowsUserCustomization(true);
    toolbar->runCustomizationPalette(nullptr);
    EXPECT_EQ(toolbar->customizationPaletteItemIdentifiers(),
              delegate.toolbarAllowedItemIdentifiers(*toolbar));
    // What the palette shows is made without entering the toolbar; one already in is that one.
    const std::shared_ptr<ToolbarItem> shownC = toolbar->customizationPaletteItem("C");
    ASSERT_NE(shownC, nullptr);
    EXPECT_EQ(shownC->toolbar(), nullptr);
    // For an identifier already in the toolbar the palette gives the toolbar's own item, not a
    // second one.
    EXPECT_EQ(toolbar->customizationPaletteItem("A").get(), toolbar->itemAtIndex(0));
    EXPECT_EQ(toolbar->customizationPaletteItem("Q"), nullptr);
    // Drops the "+A" and "+B" of the first filling, so that only additions through the palette are
    // counted.
    delegate.told.clear();
    struct Case
    {
        const char* identifier;
        bool added;
    };
    // Rows build on each other, so the second "C" fails because the first went in. Each success
    // appends, giving A, B, C and two separators.
    const Case cases[] = {
        {"C", true},                                       // offered, not in yet
        {"C", false},                                      // once only
        {"A", false},                                      // in from the start
        {"W", false},                                      // made, but not offered
        {platform::kToolbarSeparatorItemIdentifier, true}, // spacers as often as wanted
        {platform::kToolbarSeparatorItemIdentifier, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toolbar->addItemFromCustomizationPalette(c.identifier), c.added) << c.identifier;
    EXPECT_EQ(identifiersOf(*toolbar), (Ids{"A", "B", "C", platform::kToolbarSeparatorItemIdentifier,
                                            platform::kToolbarSeparatorItemIdentifier}));
    // The object shown in the palette is the one that enters the toolbar, so it is not made twice.
    EXPECT_EQ(toolbar->itemAtIndex(2), shownC.get());
    EXPECT_EQ(delegate.told, (Ids{"+C", std::string("+") + platform::kToolbarSeparatorItemIdentifier,
                                  std::string("+") + platform::kToolbarSeparatorItemIdentifier}));
    toolbar->endCustomizationPalette();
    EXPECT_TRUE(toolbar->customizationPaletteItemIdentifiers().empty());
    // A space is among the allowed items and may repeat, so only the ended palette explains this
    // refusal.
    EXPECT_FALSE(toolbar->addItemFromCustomizationPalette(platform::kToolbarSpaceItemIdentifier));
}

TEST_F(ToolbarTest, ThePalettesItemsDropWhereTheUserLetsGoAndTheToolbarsItemsMoveAndGo)
{
    platform::UserDefaults::standard().removeKey("NSToolbar Configuration TestToolbar");
    auto toolbar = attached(true);
    EXPECT_FALSE(toolbar->dropItemFromCustomizationPalette("C", 1)); // no palette
    EXPECT_FALSE(toolbar->restoreDefaultItems());
    EXPECT_TRUE(toolbar->customizationPaletteDefaultItemIdentifiers().empty());
    toolbar->setAllowsUserCustomization(true);
    toolbar->runCustomizationPalette(nullptr);
    EXPECT_EQ(toolbar->customizationPaletteDefaultItemIdentifiers(), (Ids{"A", "B"}));
    const std::string sep = platform::kToolbarSeparatorItemIdentifier;
    delegate.told.clear();
    struct Step
    {
        const char* what;
        // Held as a function so that the step runs in the loop, against the state the earlier
        // steps left, and not while the table is built.
        std::function<bool()> run;
        bool done;
        Ids after;
    };
    // Places are counted with the moved item taken out. Dropping "A" at 3 in separator, A, C, B,
    // separator first leaves separator, C, B, separator, and place 3 is before the last separator.
    // A new item may go to 0 through 5 in a list of five, so 6 fails. A move within five items
    // allows only 0 to 4 on both sides, so 5 fails as source and as destination.
    const Step steps[] = {
        {"C dropped at 1",
         [&] { return toolbar->dropItemFromCustomizationPalette("C", 1); },
         true,
         {"A", "C", "B"}},
        {"a separator at 0",
         [&] { return toolbar->dropItemFromCustomizationPalette(sep, 0); },
         true,
         {sep, "A", "C", "B"}},
        {"a second separator at the end",
         [&] { return toolbar->dropItemFromCustomizationPalette(sep, 4); },
         true,
         {sep, "A", "C", "B", sep}},
        // One that is in already moves: the place counts the others only.
        {"A dropped again at 3",
         [&] { return toolbar->dropItemFromCustomizationPalette("A", 3); },
         true,
         {sep, "C", "B", "A", sep}},
        {"past the end",
         [&] { return toolbar->dropItemFromCustomizationPalette("V", 6); },
         false,
         {sep, "C", "B", "A", sep}},
        {"not offered",
         [&] { return toolbar->dropItemFromCustomizationPalette("W", 0); },
         false,
         {sep, "C", "B", "A", sep}},
        {"B moved to the front", [&] { return toolbar->moveItem(2, 0); }, true, {"B", sep, "C", "A", sep}},
        {"the last moved to 1", [&] { return toolbar->moveItem(4, 1); }, true, {"B", sep, sep, "C", "A"}},
        {"a move from outside", [&] { return toolbar->moveItem(5, 0); }, false, {"B", sep, sep, "C", "A"}},
        {"a move to outside", [&] { return toolbar->moveItem(0, 5); }, false, {"B", sep, sep, "C", "A"}},
        {"C dragged off",
         [&]
         {
             // Removal reports no result, so the step supplies true itself. In B, separator,
             // separator, C, A, index 3 is "C".
             toolbar->removeItemAtIndex(3);
             return true;
         },
         true,
         {"B", sep, sep, "A"}},
        {"the default set dropped", [&] { return toolbar->restoreDefaultItems(); }, true, {"A", "B"}},
    };
    for (const Step& step : steps)
    {
        // The step runs inside this check, so the list and the stored text are compared after it.
        // Refused steps go through the same comparison and must leave both as they were.
        EXPECT_EQ(step.run(), step.done) << step.what;
        EXPECT_EQ(identifiersOf(*toolbar), step.after) << step.what;
        // Every change is kept as it happens.
        EXPECT_EQ(platform::UserDefaults::standard().stringForKey(toolbar->configurationKey()).value_or(""),
                  toolbar->configurationText())
            << step.what;
    }
    // Moves neither add nor remove; the default set takes out what it does not hold and keeps A and B.
    EXPECT_EQ(delegate.told, (Ids{"+C", "+" + sep, "+" + sep, "-C", "-" + sep, "-" + sep}));
}

TEST_F(ToolbarTest, AnItemsViewJoinsTheWindowWhileShown)
{
    auto toolbar = attached();
    ASSERT_TRUE(toolbar->insertItemWithItemIdentifier("V", 1));
    EXPECT_EQ(delegate.view.window(), window.get());
    // Native peers exist only with a display, so this check is skipped when running headless.
    if (!platform::isHeadless())
    {
        EXPECT_NE(delegate.view.peer(), nullptr);
    }
    toolbar->setVisible(false);
    // Hiding takes the view out of the window although its item stays in the toolbar, which is why
    // showing it again brings the view back.
    EXPECT_EQ(delegate.view.window(), nullptr);
    toolbar->setVisible(true);
    EXPECT_EQ(delegate.view.window(), window.get());
    toolbar->removeItemAtIndex(1);
    EXPECT_EQ(delegate.view.window(), nullptr);
    EXPECT_EQ(delegate.view.peer(), nullptr);
    // A view freed while shown leaves its item with none.
    auto* freed = new platform::View(Rect{0, 0, 20, 20});
    ToolbarItem* c = nullptr;
    ASSERT_TRUE(toolbar->insertItemWithItemIdentifier("C", 0));
    c = toolbar->itemAtIndex(0);
    // The item is already in a visible toolbar, so the view joins the window at once. The item
    // does not own it, which is why the test may delete it.
    c->setView(freed);
    EXPECT_EQ(freed->window(), window.get());
    delete freed;
    EXPECT_EQ(c->view(), nullptr);
    // Hiding and showing goes through the items again and would reach the deleted view if a
    // pointer to it had been kept anywhere.
    toolbar->setVisible(false);
    toolbar->setVisible(true);
}

TEST_F(ToolbarTest, ClickOnAnItemsViewReachesTheViewHit)
{
    // A view that records its clicks, in an item.
    class Clicked : public platform::View
    {
    public:
        using View::View;
        void mouseDown(const platform::Event& e) override
        {
            // A null view stands for the window, so the point is turned from window coordinates
            // into the view's own before it is stored.
            downs.push_back(convertPointFromView(e.locationInWindow(), nullptr));
        }
        void mouseUp(const platform::Event&) override { ++ups; }
        std::vector<platform::Point> downs;
        int ups = 0;
    };
    Clicked clicked(Rect{0, 0, 40, 20});
    auto toolbar = attached();
    ASSERT_TRUE(toolbar->insertItemWithItemIdentifier("C", 0));
    toolbar->itemAtIndex(0)->setView(&clicked);
    using Type = platform::Event::Type;
    // The point {10, 5} lies within the 40 by 20 view and is expected back unchanged. The later
    // press at 90 is beyond its width and must not be recorded.
    window->sendToolbarViewEvent(
        &clicked, platform::Event::mouseEvent(Type::LeftMouseDown, {10, 5}, 0, 0, window.get(), 1, 0));
    window->sendToolbarViewEvent(
        &clicked, platform::Event::mouseEvent(Type::LeftMouseUp, {10, 5}, 0, 0, window.get(), 1, 0));
    // Outside the view: nothing.
    window->sendToolbarViewEvent(
        &clicked, platform::Event::mouseEvent(Type::LeftMouseDown, {90, 5}, 0, 0, window.get(), 1, 0));
    ASSERT_EQ(clicked.downs.size(), 1u);
    EXPECT_EQ(clicked.downs[0], (platform::Point{10, 5}));
    EXPECT_EQ(clicked.ups, 1);
    // Taking the view off its item must also take it out of the window, before the local view goes
    // out of scope.
    toolbar->itemAtIndex(0)->setView(nullptr);
    EXPECT_EQ(clicked.window(), nullptr);
}

TEST_F(ToolbarTest, PeerShowsTheItemsAndTheirStatesAndRunsTheirActions)
{
    auto toolbar = attached();
    ASSERT_TRUE(toolbar->insertItemWithItemIdentifier("V", 2));
    // Inserted second, so the order becomes A, separator, B, V, which fixes the indexes 0 to 3
    // used below.
    ASSERT_TRUE(toolbar->insertItemWithItemIdentifier(platform::kToolbarSeparatorItemIdentifier, 1));
    toolbar->itemAtIndex(0)->setToolTip(u"Tip A");
    toolbar->setSelectedItemIdentifier("A");
    // "B" is not allowed yet, so this pass disables it and the shown state has something to
    // reflect.
    toolbar->validateVisibleItems();
    window->orderFront(nullptr);
    const std::vector<platform::qt::ShownToolbarItem> shown = platform::qt::shownToolbarItems(*window);
    // Without a display there is no native toolbar to read, so an empty list is the whole
    // expectation and the rest is skipped.
    if (platform::isHeadless())
    {
        EXPECT_TRUE(shown.empty());
        return;
    }
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].identifier, "A");
    EXPECT_EQ(shown[0].toolTip, "Tip A");
    EXPECT_TRUE(shown[0].enabled);
    EXPECT_TRUE(shown[0].selected);
    EXPECT_EQ(shown[1].identifier, platform::kToolbarSeparatorItemIdentifier);
    EXPECT_EQ(shown[2].identifier, "B");
    EXPECT_EQ(shown[2].toolTip, "Label B"); // no tip: the label
    EXPECT_FALSE(shown[2].enabled);
    EXPECT_FALSE(shown[2].selected);
    EXPECT_EQ(shown[3].identifier, "V");
    EXPECT_TRUE(shown[3].hasView);
    // States follow validation without the items being made anew.
    target->bAllowB = true;
    toolbar->validateVisibleItems();
    EXPECT_TRUE(platform::qt::shownToolbarItems(*window)[2].enabled);
    // Goes through the native toolbar, yet the recorded sender must be the toolbar's own item at
    // index 2.
    EXPECT_TRUE(platform::qt::triggerShownToolbarItem(*window, "B"));
    ASSERT_EQ(target->senders.size(), 1u);
    EXPECT_EQ(target->senders[0], toolbar->itemAtIndex(2));
    // Validated again on the click: no longer allowed, nothing sent.
    target->bAllowB = false;
    // The flag was changed without a validation, so the click itself has to notice it. Only the
    // number of senders is checked, not the return value.
    platform::qt::triggerShownToolbarItem(*window, "B");
    EXPECT_EQ(target->senders.size(), 1u);
    // An item that shows a view has no action to trigger, so the call reports false.
    EXPECT_FALSE(platform::qt::triggerShownToolbarItem(*window, "V"));
    // Hidden, the window shows no toolbar.
    toolbar->setVisible(false);
    EXPECT_TRUE(platform::qt::shownToolbarItems(*window).empty());
}
