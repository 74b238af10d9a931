#include "app/documents/documentglue.h"
#include "app/preferences/macshortcutmanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/actions/applicationnotifications.h"
#include "app/preferences/shortcutfile.h"
#include "foundation/diagnostics.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/menus/menu.h"
#include "platform/views/responder.h"
#include "tests/support/modeheld.h"
#include "tests/support/supportfolders_helpers.h"
#include "view/document/shellservices.h"

namespace fs = std::filesystem;

namespace
{

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

std::string Utf8(const CString& text)
{
    return text.GetNSString().utf8();
}

std::string Commands(const std::list<ShortcutEntry>& entries)
{
    std::string text;
    for (const ShortcutEntry& entry : entries)
        text += Utf8(entry.m_command) + " ";
    return text;
}

// The first responder: takes the actions of the test menus and writes them down with the sender.
class ActionRecorder : public platform::Responder
{
public:
    const platform::ActionTable* actionTable() const override
    {
        static const platform::ActionTable table = []
        {
            platform::ActionTable t;
            for (const char* action : {"viewTop:", "toggleToolbar:", "copy:", "invokeCommand:"})
            {
                t[action] = [action](platform::Responder& r, void* sender)
                {
                    auto& recorder = static_cast<ActionRecorder&>(r);
                    recorder.actions.push_back(action);
                    recorder.senders.push_back(sender);
                };
            }
            return t;
        }();
        return &table;
    }
    std::vector<std::string> actions;
    std::vector<void*> senders;
};

// Counts "shortcutChangedNotification" and keeps the commands it carried.
class ChangeObserver : public IObserver
{
public:
    ChangeObserver()
    {
        CNotificationCenter::GetInstance()->AddObserver(notification::kShortcutChanged, this);
    }
    ~ChangeObserver() override { CNotificationCenter::GetInstance()->RemoveObserver(this); }
    void OnNotify(const char*, void* data) override
    {
        commands.push_back(Utf8(*static_cast<CString*>(data)));
    }
    std::vector<std::string> commands;
};

// A main menu: View (Toolbar, Top by command, Edge Style submenu), Edit (tag 2; a context submenu
// with tag 21531 holding Copy), and a submenu with a negative tag.
std::shared_ptr<platform::Menu> TestMainMenu()
{
    auto main = platform::Menu::create(u"Main");
    auto submenu = [&](platform::Menu& parent, const char16_t* title, int tag)
    {
        auto item = parent.addItemWithTitle(title, "submenuAction:", u"");
        item->setTag(tag);
        auto menu = platform::Menu::create(title);
        parent.setSubmenu(menu, item.get());
        return menu;
    };
    auto view = submenu(*main, u"View", 3);
    view->addItemWithTitle(u"Toolbar", "toggleToolbar:", u"");
    view->addItemWithTitle(u"Top", "invokeCommand:", u"")->setTag(10501);
    view->addItemWithTitle(u"Label", "", u"");
    auto edges = submenu(*view, u"Edge Style", 4);
    edges->addItemWithTitle(u"No Edges", "viewTop:", u"");
    auto edit = submenu(*main, u"Edit", 2);
    auto context = submenu(*edit, u"Selection", 21531);
    context->addItemWithTitle(u"Copy", "copy:", u"");
    auto hidden = submenu(*main, u"Hidden", -1);
    hidden->addItemWithTitle(u"Secret", "copy:", u"");
    return main;
}

class MacShortcutManagerTest : public ::testing::Test
{
protected:
    MacShortcutManagerTest()
        : m_folders(fs::temp_directory_path() / ("kv_shortcuts_" + std::to_string(::getpid()))),
          m_dir(m_folders.Folder())
    {
    }
    void SetUp() override
    {
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
        GetShellState().Reset();
        platform::setMainMenu(TestMainMenu());
        platform::setFirstResponder(&recorder);
        platform::setLogSink([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override
    {
        platform::setLogSink(nullptr);
        platform::setFirstResponder(nullptr);
        platform::setMainMenu(nullptr);
        GetShellState().Reset();
    }
    CString Format(bool bControl, bool bOption, bool bShift, TCHAR key)
    {
        CString text;
        manager.FormatShortcut(ShortcutEntry(bControl, bOption, bShift, key, CString()), text);
        return text;
    }

    kvtest::SupportFoldersScope m_folders;
    fs::path m_dir;
    CMacShortcutManager manager;
    ActionRecorder recorder;
    std::vector<std::string> log;
};

} // namespace

TEST_F(MacShortcutManagerTest, KeyNames)
{
    struct Case
    {
        bool bControl;
        bool bOption;
        bool bShift;
        TCHAR key;
        const char16_t* text;
    };
    const Case cases[] = {
        {true, true, true, 0xF708, u"Alt+Shift+Super+F5"},
        {false, false, true, u',', u","},
        {false, false, true, u'/', u"/"},
        {false, false, true, u'a', u"Shift+A"},
        {false, false, false, u'z', u"Z"},
        {false, true, false, u'7', u"Alt+7"},
        {false, false, false, u' ', u"Space"},
        {false, false, false, 0xF700, u"Up Arrow"},
        {false, false, false, 0xF701, u"Down Arrow"},
        {false, false, false, 0xF702, u"Left Arrow"},
        {false, false, false, 0xF703, u"Right Arrow"},
        {false, false, false, 0xF704, u"F1"},
        {false, false, false, 0xF726, u"F35"},
        {false, false, false, 0xF727, u"Insert"},
        {false, false, false, 0xF728, u"Delete"},
        {false, false, false, 0xF729, u"Home"},
        {false, false, false, 0xF72A, u"Begin"},
        {false, false, false, 0xF72B, u"End"},
        {false, false, false, 0xF72C, u"Page Up"},
        {false, false, false, 0xF72D, u"Page Down"},
        {false, false, false, 0x00E9, u"\u00E9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.bControl, c.bOption, c.bShift, c.key), CString(c.text)) << int(c.key);

    EXPECT_FALSE(manager.IsAssignableKeyWithFlags(u'k', kShortcutCommand));
    EXPECT_TRUE(manager.IsAssignableKeyWithFlags(u'5', kShortcutControl));
    EXPECT_FALSE(manager.IsAssignableKeyWithFlags(u'5', 0));
    EXPECT_FALSE(manager.IsAssignableKeyWithFlags(u'-', kShortcutControl));

    manager.AddShortcut(true, false, false, u'k', u"viewTop:");
    manager.AddShortcut(false, false, false, u'j', u"viewTop:");
    EXPECT_EQ(manager.GetShortcutText(u"viewTop:"), CString(u"Super+K"));
    EXPECT_TRUE(manager.GetShortcutText(u"viewtop:").IsEmpty());
}

TEST_F(MacShortcutManagerTest, WriteReadWriteAndTheFirstTripleOfAKeyWins)
{
    const fs::path file = m_dir / "dup.plist";
    kvtest::WriteTextFile(file, "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                                "<string>k</string><integer>262144</integer><string>first:</string>"
                                "<string>k</string><integer>262144</integer><string>second:</string>"
                                "<string>k</string><integer>0</integer><string>plain:</string>"
                                "</array></plist>");
    ChangeObserver changes;
    ASSERT_TRUE(manager.LoadFromFile(file));
    EXPECT_EQ(Commands(manager.GetShortcuts()), "first: plain: ");
    EXPECT_EQ(changes.commands, (std::vector<std::string>{"first:", "second:", "plain:"}));

    const fs::path written = m_dir / "written.plist";
    const fs::path again = m_dir / "again.plist";
    manager.SaveToFile(written);
    CMacShortcutManager other;
    ASSERT_TRUE(other.LoadFromFile(written));
    EXPECT_EQ(Commands(other.GetShortcuts()), "first: plain: ");
    other.SaveToFile(again);
    EXPECT_EQ(ReadBytes(written), ReadBytes(again));

    // An empty list writes nothing: the file keeps what it had, and the next start reads it.
    CMacShortcutManager empty;
    empty.SaveToFile(written);
    EXPECT_EQ(ReadBytes(written), ReadBytes(again));
    EXPECT_FALSE(empty.LoadFromFile(m_dir / "missing.plist"));
    EXPECT_FALSE(empty.LoadFromFile(KV_TEST_DATA "/invalid/shortcuts_root_dict.plist"));
    EXPECT_TRUE(empty.GetShortcuts().empty());
}

TEST_F(MacShortcutManagerTest, ChangesAreAnnouncedEvenWhenRefused)
{
    ChangeObserver changes;
    EXPECT_TRUE(manager.AddShortcut(false, true, false, u'q', u"viewTop:"));
    EXPECT_FALSE(manager.AddShortcut(false, true, false, u'q', u"copy:"));
    EXPECT_EQ(Commands(manager.GetShortcuts()), "viewTop: ");
    manager.RemoveShortcutForKey(false, true, false, u'q');
    EXPECT_TRUE(manager.GetShortcuts().empty());
    EXPECT_EQ(changes.commands, (std::vector<std::string>{"viewTop:", "copy:", ""}));
    EXPECT_TRUE(
        manager.AddShortcutFromFlags(kShortcutControl | kShortcutShift | kShortcutOption, u'w', u"w:"));
    const ShortcutEntry* pEntry = manager.FindShortcutForKey(true, true, true, u'w');
    ASSERT_NE(pEntry, nullptr);
}

TEST_F(MacShortcutManagerTest, KeysRunActionsAndMenuPaths)
{
    struct Case
    {
        TCHAR key;
        const char16_t* command;
        bool bConsumed;
        const char* action; // what reached the first responder, or ""
        bool bBeep;
    };
    const Case cases[] = {
        {u'a', u"viewTop:", true, "viewTop:", false},
        {u'b', u"/View/Toolbar", true, "toggleToolbar:", false},
        {u'c', u"/View/Edge Style/No Edges/", true, "viewTop:", false},
        {u'd', u"/View/Top", true, "invokeCommand:", false},
        {u'e', u"/View/Edge Style", false, "", false}, // names a submenu: nothing runs
        {u'f', u"/View/Nothing", false, "", true},
        {u'g', u"/Edit/Context Menu Flyout/Copy", true, "copy:", false},
        {u'h', u"/View/Context Menu Flyout/Copy", false, "", true}, // only below the tag-2 menu
        {u'i', u"/View/Label", false, "", false},                   // an item without action
        {u'j', u"x", false, "", false},                             // too short to be a command
        {u'k', u"view/toolbar", true, "", false},                   // an action nobody takes
    };
    for (const Case& c : cases)
    {
        manager.AddShortcut(false, false, false, c.key, c.command);
        recorder.actions.clear();
        const int beeps = platform::beepCount();
        EXPECT_EQ(manager.HandleKey(false, false, false, c.key), c.bConsumed) << char(c.key);
        EXPECT_EQ(recorder.actions.empty() ? std::string() : recorder.actions[0], c.action) << char(c.key);
        EXPECT_EQ(platform::beepCount() - beeps, c.bBeep ? 1 : 0) << char(c.key);
    }
    // The action a key sends is a line of the diagnostics log only.
    for (const std::string& line : log)
        EXPECT_NE(line.rfind("action ", 0), 0u) << line;
    log.clear();
    manager.AddShortcut(false, false, false, u'a', u"viewTop:");
    const bool bWas = SetDiagnosticsEnabled(true);
    manager.HandleKey(false, false, false, u'a');
    SetDiagnosticsEnabled(bWas);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "action viewTop:\n");

    // A menu item is the sender of its action; a key without shortcut is not consumed.
    recorder.senders.clear();
    manager.HandleKey(false, false, false, u'b');
    ASSERT_EQ(recorder.senders.size(), 1u);
    EXPECT_EQ(recorder.senders[0], platform::mainMenu()->itemAtIndex(0)->submenu()->itemAtIndex(0));
    EXPECT_FALSE(manager.HandleKey(true, false, false, u'b'));

    // Without a main menu every path beeps.
    platform::setMainMenu(nullptr);
    const int beeps = platform::beepCount();
    EXPECT_FALSE(manager.HandleKey(false, false, false, u'b'));
    EXPECT_EQ(platform::beepCount(), beeps + 1);
}

TEST_F(MacShortcutManagerTest, TheMenuWalkRecordsWhatEachItemRuns)
{
    std::vector<CString> paths;
    manager.CollectCommands(paths);
    std::vector<std::string> texts;
    for (const CString& path : paths)
        texts.push_back(Utf8(path));
    const std::vector<std::string> expected = {"View/Toolbar", "View/Top", "View/Edge Style/No Edges",
                                               "Edit/Selection/Copy", "View/Crosshairs"};
    ASSERT_GE(texts.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 5), expected);
    EXPECT_EQ(texts.size(), 14u); // the ten built-in commands follow the menus

    EXPECT_EQ(manager.GetActionForMenuPath(u"View/Toolbar"), CString(u"toggleToolbar:"));
    EXPECT_EQ(manager.GetActionForMenuPath(u"View/Top"), CString(u"/View/Top"));
    EXPECT_EQ(manager.GetActionForMenuPath(u"View/Horizon"), CString(u"View/Horizon"));
    EXPECT_TRUE(manager.GetActionForMenuPath(u"Hidden/Secret").IsEmpty());
    EXPECT_EQ(manager.GetMenuPathForAction(u"toggleToolbar:"), CString(u"/View/Toolbar"));
    EXPECT_EQ(manager.GetMenuPathForAction(u"copy:"), CString(u"/Edit/Selection/Copy"));
    EXPECT_EQ(manager.GetMenuPathForAction(u"unknown:"), CString(u"unknown:"));
}

// The menus show the keys that run their items, by action or by path, as the shortcuts change; an
// item's own key stays.
TEST_F(MacShortcutManagerTest, MenuItemsShowTheirShortcuts)
{
    platform::Menu& view = *platform::mainMenu()->itemAtIndex(0)->submenu();
    platform::Menu& edges = *view.itemWithTitle(u"Edge Style")->submenu();
    view.itemWithTitle(u"Toolbar")->setKeyEquivalent(u"t");
    view.itemWithTitle(u"Toolbar")->setKeyEquivalentModifierMask(platform::kCommandKeyMask);
    manager.AddShortcut(false, false, false, u'o', u"viewTop:");
    manager.AddShortcut(false, false, true, u'Z', u"/View/Top");
    manager.AddShortcut(true, false, false, u'b', u"toggleToolbar:");
    struct Case
    {
        platform::MenuItem* item;
        const char16_t* key;
        unsigned modifiers;
    };
    const Case cases[] = {
        {edges.itemWithTitle(u"No Edges"), u"o", 0},
        {view.itemWithTitle(u"Top"), u"z", platform::kShiftKeyMask},
        {view.itemWithTitle(u"Toolbar"), u"t", platform::kCommandKeyMask},
        {view.itemWithTitle(u"Label"), u"", platform::kCommandKeyMask}, // as every item is made
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Utf8(CString(c.item->title())));
        EXPECT_EQ(c.item->keyEquivalent(), platform::String(c.key));
        EXPECT_EQ(c.item->keyEquivalentModifierMask(), c.modifiers);
    }

    // A shortcut that goes takes its key from the menu; another for the command brings its own.
    manager.RemoveShortcut(ShortcutEntry(false, false, false, u'o', u"viewTop:"));
    EXPECT_TRUE(edges.itemWithTitle(u"No Edges")->keyEquivalent().empty());
    manager.AddShortcut(false, true, false, u'n', u"viewTop:");
    EXPECT_EQ(edges.itemWithTitle(u"No Edges")->keyEquivalent(), platform::String(u"n"));
    EXPECT_EQ(edges.itemWithTitle(u"No Edges")->keyEquivalentModifierMask(), platform::kAlternateKeyMask);
}

TEST_F(MacShortcutManagerTest, DefaultsComeFromTheBundleIntoTheUsersFolder)
{
    const fs::path resources = m_dir / "resources";
    std::vector<ShortcutFileTriple> triples = {{u'o', 0, CString(u"selectOrbitTool:")},
                                               {u'z', kShortcutShift, CString(u"selectZoomTool:")}};
    ASSERT_TRUE(WriteShortcutFile(resources / "Shortcuts.plist", triples));
    platform::Bundle::main().setResourcePath(resources);

    EXPECT_TRUE(manager.LoadDefaults());
    EXPECT_EQ(Commands(manager.GetShortcuts()), "selectOrbitTool: selectZoomTool: ");
    const fs::path user = CMacShortcutManager::DefaultFilePath();
    EXPECT_EQ(user, m_folders.Folder() / "user" / "Korvanta" / "Shortcuts.plist");
    EXPECT_EQ(ReadBytes(user), ReadBytes(resources / "Shortcuts.plist"));
    // The copy never replaces the user's file.
    CMacShortcutManager again;
    EXPECT_FALSE(again.LoadDefaults());
    EXPECT_EQ(again.GetShortcuts().size(), 2u);
    // The bundle's list is kept as the defaults that Restore Defaults puts back.
    EXPECT_EQ(Commands(CBaseShortcutManager::DefaultShortcuts()), "selectOrbitTool: selectZoomTool: ");
    again.RemoveShortcutsForCommand(u"selectOrbitTool:");
    again.RestoreDefaultShortcuts();
    EXPECT_EQ(Commands(again.GetShortcuts()), "selectOrbitTool: selectZoomTool: ");
    CBaseShortcutManager::DefaultShortcuts().clear();
}

// The application's manager reads the user's file once and writes it back when the program quits.
TEST_F(MacShortcutManagerTest, TheApplicationsManagerLoadsOnceAndSavesAtQuit)
{
    const fs::path user = CMacShortcutManager::DefaultFilePath();
    ASSERT_TRUE(WriteShortcutFile(user, {{u'p', kShortcutControl, CString(u"printDocument:")},
                                         {u'q', 0, CString(u"quit:")},
                                         {u'r', 0, CString(u"/View/Toolbar")}}));
    CMacShortcutManager* pApp = GetShortcutManager();
    ASSERT_NE(pApp, nullptr);
    EXPECT_EQ(GetShortcutManager(), pApp);
    EXPECT_EQ(Commands(pApp->GetShortcuts()), "printDocument: quit: /View/Toolbar ");
    EXPECT_EQ(pApp->GetActionForMenuPath(u"View/Toolbar"), CString(u"toggleToolbar:"));

    pApp->RemoveShortcutsForCommand(u"quit:");
    ApplicationWillTerminate();
    CMacShortcutManager reread;
    ASSERT_TRUE(reread.LoadFromFile(user));
    EXPECT_EQ(Commands(reread.GetShortcuts()), "printDocument: /View/Toolbar ");
}

// The user's file is written at quit only when the list is not what the file holds, so that a run that
// changed nothing writes nothing: a file the writer would write otherwise (a second triple for a key,
// which the reading drops) is left as it was, and so is one that cannot be read (the user's keys may
// still be in it); when the user changes a shortcut, that one is moved aside first.
TEST_F(MacShortcutManagerTest, AtQuitTheUsersFileIsWrittenOnlyWhenItsListChanged)
{
    const std::vector<ShortcutFileTriple> triples = {{u'p', kShortcutControl, CString(u"printDocument:")},
                                                     {u'p', kShortcutControl, CString(u"quit:")},
                                                     {u'r', 0, CString(u"/View/Toolbar")}};
    const struct
    {
        const char* name;
        const char* bytes; // the user's file; null: written from the triples
        const char* remove;
        const char* after; // the commands the file holds after the quit; null: its bytes unchanged
    } cases[] = {
        {"nothing changed", nullptr, nullptr, nullptr},
        {"a shortcut removed", nullptr, "/View/Toolbar", "printDocument: "},
        {"a file that cannot be read", "<plist><dict>", nullptr, nullptr},
        {"a file that cannot be read, a shortcut added", "<plist><dict>", "", "selectOrbitTool: quit: "},
    };
    const fs::path resources = m_dir / "resources";
    ASSERT_TRUE(WriteShortcutFile(resources / "Shortcuts.plist", {{u'o', 0, CString(u"selectOrbitTool:")}}));
    platform::Bundle::main().setResourcePath(resources);
    const fs::path user = CMacShortcutManager::DefaultFilePath();
    fs::path kept = user;
    kept += ".bad";
    for (const auto& c : cases)
    {
        fs::remove(kept);
        if (c.bytes != nullptr)
            ASSERT_TRUE(platform::FileManager::writeAtomically(user, c.bytes)) << c.name;
        else
            ASSERT_TRUE(WriteShortcutFile(user, triples)) << c.name;
        const std::string before = ReadBytes(user);
        CMacShortcutManager loaded;
        loaded.LoadUserShortcuts();
        if (c.remove != nullptr && *c.remove != 0)
            loaded.RemoveShortcutsForCommand(CString(c.remove));
        else if (c.remove != nullptr)
            loaded.AddShortcutFromFlags(kShortcutControl, u'k', CString(u"quit:"));
        loaded.SaveChangedShortcuts();
        if (c.after == nullptr)
        {
            EXPECT_EQ(ReadBytes(user), before) << c.name;
            EXPECT_FALSE(fs::exists(kept)) << c.name;
            continue;
        }
        CMacShortcutManager reread;
        ASSERT_TRUE(reread.LoadFromFile(user)) << c.name;
        EXPECT_EQ(Commands(reread.GetShortcuts()), c.after) << c.name;
        // An unreadable file is kept beside the new one, as it was.
        EXPECT_EQ(fs::exists(kept), c.bytes != nullptr) << c.name;
        if (c.bytes != nullptr)
        {
            EXPECT_EQ(ReadBytes(kept), before) << c.name;
        }
    }
    // A second unreadable file later does not take the place of the first one kept.
    ASSERT_TRUE(platform::FileManager::writeAtomically(user, "not a plist"));
    {
        CMacShortcutManager loaded;
        loaded.LoadUserShortcuts();
        loaded.AddShortcutFromFlags(kShortcutControl, u'k', CString(u"quit:"));
        loaded.SaveChangedShortcuts();
    }
    EXPECT_EQ(ReadBytes(kept), "<plist><dict>");
    EXPECT_EQ(ReadBytes(user.string() + ".bad.2"), "not a plist");
    CBaseShortcutManager::DefaultShortcuts().clear();
}

// A user's file whose bytes may not be had (mode 000, for a process file modes hold for) is never
// written over nor moved: the start says so once, a shortcut changed stays in the run, and the quit
// leaves the file as it was. Once it can be read, the next save moves it aside before it writes.
TEST_F(MacShortcutManagerTest, AFileThatMayNotBeReadIsNeverWrittenOverNorMoved)
{
    const fs::path resources = m_dir / "resources";
    ASSERT_TRUE(WriteShortcutFile(resources / "Shortcuts.plist", {{u'o', 0, CString(u"selectOrbitTool:")}}));
    platform::Bundle::main().setResourcePath(resources);
    const fs::path user = CMacShortcutManager::DefaultFilePath();
    ASSERT_TRUE(WriteShortcutFile(user, {{u'p', kShortcutControl, CString(u"printDocument:")}}));
    const std::string before = ReadBytes(user);
    fs::permissions(user, fs::perms::none);
    fs::path kept = user;
    kept += ".bad";
    const std::optional<std::string> found = testsupport::runHeldToFileModes(
        [&]() -> std::string
        {
            std::string wrong;
            std::vector<std::string> lines;
            platform::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
            CMacShortcutManager loaded;
            loaded.LoadUserShortcuts();
            if (Commands(loaded.GetShortcuts()) != "selectOrbitTool: ")
                wrong += "the defaults are not in use: " + Commands(loaded.GetShortcuts()) + "\n";
            loaded.AddShortcutFromFlags(kShortcutControl, u'k', CString(u"quit:"));
            loaded.SaveChangedShortcuts();
            loaded.SaveChangedShortcuts();
            if (fs::exists(kept))
                wrong += "the file was moved aside\n";
            if (fs::status(user).permissions() != fs::perms::none)
                wrong += "the file's mode changed\n";
            if (lines.size() != 1 ||
                lines[0].find(user.string() + " cannot be read (Permission denied)") == std::string::npos)
                wrong += "not said once, with the cause: " + std::to_string(lines.size()) + " lines\n";
            // Readable again: the changed list is written, the user's file kept beside it.
            fs::permissions(user, fs::perms::owner_read | fs::perms::owner_write);
            loaded.SaveChangedShortcuts();
            platform::setLogSink(nullptr);
            return wrong;
        });
    if (!found)
        GTEST_SKIP() << "no process that file modes hold for can be had here";
    EXPECT_EQ(*found, "");
    EXPECT_EQ(ReadBytes(kept), before);
    CMacShortcutManager reread;
    ASSERT_TRUE(reread.LoadFromFile(user));
    EXPECT_EQ(Commands(reread.GetShortcuts()), "selectOrbitTool: quit: ");
    CBaseShortcutManager::DefaultShortcuts().clear();
}

// A user's file read at the start that may no longer be read when a shortcut is saved (its mode
// changed to 000 meanwhile) is not written over either: said once, the change kept in the run, and
// written once the file can be read again.
TEST_F(MacShortcutManagerTest, AFileThatMayNoLongerBeReadIsNotWrittenOver)
{
    const fs::path user = CMacShortcutManager::DefaultFilePath();
    ASSERT_TRUE(WriteShortcutFile(user, {{u'p', kShortcutControl, CString(u"printDocument:")}}));
    const std::string before = ReadBytes(user);
    const std::optional<std::string> found = testsupport::runHeldToFileModes(
        [&]() -> std::string
        {
            std::string wrong;
            std::vector<std::string> lines;
            CMacShortcutManager loaded;
            loaded.LoadUserShortcuts();
            if (Commands(loaded.GetShortcuts()) != "printDocument: ")
                wrong += "the user's file was not read: " + Commands(loaded.GetShortcuts()) + "\n";
            fs::permissions(user, fs::perms::none);
            platform::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
            loaded.AddShortcutFromFlags(kShortcutControl, u'k', CString(u"quit:"));
            loaded.SaveChangedShortcuts();
            loaded.SaveChangedShortcuts();
            if (fs::status(user).permissions() != fs::perms::none)
                wrong += "the file was replaced\n";
            if (lines.size() != 1 ||
                lines[0].find(user.string() + " cannot be read (Permission denied)") == std::string::npos)
                wrong += "not said once, with the cause: " + std::to_string(lines.size()) + " lines\n";
            fs::permissions(user, fs::perms::owner_read | fs::perms::owner_write);
            if (ReadBytes(user) != before)
                wrong += "the file's bytes changed while it could not be read\n";
            // Readable again: the changed list is written.
            loaded.SaveChangedShortcuts();
            platform::setLogSink(nullptr);
            return wrong;
        });
    if (!found)
        GTEST_SKIP() << "no process that file modes hold for can be had here";
    EXPECT_EQ(*found, "");
    CMacShortcutManager reread;
    ASSERT_TRUE(reread.LoadFromFile(user));
    EXPECT_EQ(Commands(reread.GetShortcuts()), "printDocument: quit: ");
}
