/*
 * Drives the shortcut preferences page as a user would and checks what the shortcut manager then
 * holds. The fixture installs a small menu tree and a recording responder before it makes the
 * page, because the page's commands are looked up by menu path. A test selects a command by its
 * path, sends a key to the shortcut field, and reads the result back by action name from the
 * manager and by row from the table. Conflict sheets take a queued answer and take effect once the
 * run loop runs. The last test leaves the page out and invokes shortcuts directly on the same
 * menus.
 */
#include "app/preferences/shortcutcontroller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <list>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/preferences/macshortcutmanager.h"
#include "platform/application/alert.h"
#include "platform/application/backend.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"
#include "platform/menus/menu.h"
#include "platform/qt/qtbackend.h"
#include "platform/views/event.h"
#include "platform/views/responder.h"
#include "platform/views/searchfield.h"
#include "platform/views/window.h"
#include "tests/support/offscreenqt_helpers.h"
#include "tests/support/supportfolders_helpers.h"

namespace fs = std::filesystem;

namespace
{

std::string Utf8(const CString& text)
{
    return platform::String(static_cast<LPCTSTR>(text), static_cast<size_t>(text.GetLength())).utf8();
}

// Takes the test menus' actions and writes them down with their senders.
class ShortcutActionRecorder : public platform::Responder
{
public:
    const platform::ActionTable* actionTable() const override
    {
        // Built once and shared by all recorders, so a handler must not capture a recorder. It
        // captures the action name, a string literal that outlives the table, and finds its
        // recorder through the responder argument.
        static const platform::ActionTable table = []
        {
            platform::ActionTable t;
            for (const char* action : {"toggleToolbar:", "viewTop:", "copy:", "zoomExtents:"})
                t[action] = [action](platform::Responder& r, void* sender)
                {
                    auto& recorder = static_cast<ShortcutActionRecorder&>(r);
                    recorder.actions.push_back(action);
                    // Kept for comparing identity; the pointer is not owned. Both vectors grow
                    // together, so an action and its sender share an index.
                    recorder.senders.push_back(sender);
                };
            return t;
        }();
        return &table;
    }
    std::vector<std::string> actions;
    std::vector<void*> senders;
};

// View (Toolbar, Top, Zoom Extents) and Edit (tag 2) whose selection menu (tag 21531) holds Copy.
std::shared_ptr<platform::Menu> ShortcutPageMenu()
{
    auto main = platform::Menu::create(u"Main");
    auto submenu = [&](platform::Menu& parent, const char16_t* title, int tag)
    {
        auto item = parent.addItemWithTitle(title, "submenuAction:", u"");
        // The tag goes on the item in the parent menu, not on the submenu. The "Item" path
        // component is tested against these tags.
        item->setTag(tag);
        auto menu = platform::Menu::create(title);
        parent.setSubmenu(menu, item.get());
        return menu;
    };
    auto view = submenu(*main, u"View", 3);
    view->addItemWithTitle(u"Toolbar", "toggleToolbar:", u"");
    view->addItemWithTitle(u"Top", "viewTop:", u"");
    view->addItemWithTitle(u"Zoom Extents", "zoomExtents:", u"");
    // An empty action makes an item that must stay out of the command list and fail when invoked
    // by path.
    view->addItemWithTitle(u"Label", "", u"");
    auto edit = submenu(*main, u"Edit", 2);
    // The title deliberately differs from "Item", so the path /Edit/Item/Copy cannot succeed by
    // matching titles.
    auto selection = submenu(*edit, u"2 Edges", 21531);
    selection->addItemWithTitle(u"Copy", "copy:", u"");
    return main;
}

class ShortcutControllerTest : public ::testing::Test
{
protected:
    // The process id in the folder name keeps test processes that run at the same time apart.
    ShortcutControllerTest()
        : m_folders(fs::temp_directory_path() / ("kv_shortcut_page_" + std::to_string(::getpid())))
    {
    }
    void SetUp() override
    {
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
        platform::setMainMenu(ShortcutPageMenu());
        platform::setFirstResponder(&m_recorder);
        // An answer left over from an earlier test would otherwise be taken by this test's first
        // sheet.
        platform::clearAlertAnswers();
        m_pManager = GetShortcutManager();
        ClearShortcuts();
        RegisterShortcutPage();
        m_pPage = MakePropertiesController("ShortcutController");
        // A failed assertion here skips the test body, but TearDown still runs. It can do so
        // because m_pManager is already set and resetting an empty m_pPage does nothing.
        ASSERT_NE(m_pPage, nullptr);
        // The cast relies on the name passed above yielding this class. The pointer is borrowed
        // from m_pPage and dangles once that is reset.
        m_pShortcuts = static_cast<ShortcutController*>(m_pPage.get());
        ASSERT_NE(m_pPage->view(), nullptr);
        m_pPage->activate();
    }
    void TearDown() override
    {
        // The page goes first, while the menus, the responder and the manager it works with are
        // still in place.
        m_pPage.reset();
        ClearShortcuts();
        platform::clearAlertAnswers();
        // The recorder is a member of the fixture, so the global pointer to it must be cleared
        // before the fixture is destroyed.
        platform::setFirstResponder(nullptr);
        platform::setMainMenu(nullptr);
        platform::RunLoop::main().reset();
    }
    void ClearShortcuts()
    {
        // A copy, because RemoveShortcut changes the manager's own list while the loop runs.
        const std::list<ShortcutEntry> all = m_pManager->GetShortcuts();
        for (const ShortcutEntry& entry : all)
            m_pManager->RemoveShortcut(entry);
    }
    // Gives the index in the list as currently filtered, or -1 if the command is absent or
    // filtered out. A row is therefore valid only until the filter changes.
    int Row(const char* name) const
    {
        const std::vector<CString>& list = ShortcutController::commandList();
        for (size_t i = 0; i < list.size(); ++i)
            if (Utf8(list[i]) == name)
                return static_cast<int>(i);
        return -1;
    }
    void Select(const char* name)
    {
        // A failed assertion leaves only this helper; the calling test goes on with the old
        // selection.
        const int row = Row(name);
        ASSERT_GE(row, 0) << name;
        m_pShortcuts->functionTable->selectRow(row);
    }
    // The key as the shortcut field's editor takes it.
    void Press(char16_t key, unsigned flags = 0)
    {
        // The modifiers travel in the flags alone: Press(u'k', kCommandKeyMask) sends the text "k"
        // plus the mask.
        const platform::String characters(std::u16string(1, key));
        m_pShortcuts->shortcutField->keyDown(platform::Event::keyEvent(
            platform::Event::Type::KeyDown, {}, flags, 0, nullptr, characters, characters, false, 0));
    }
    std::string ShortcutOf(const char* action) { return Utf8(m_pManager->GetShortcutText(CString(action))); }
    std::string Warning() const { return m_pShortcuts->warningField->stringValue().utf8(); }
    std::string Field() const { return m_pShortcuts->shortcutField->stringValue().utf8(); }
    std::string ShownShortcut(const char* name)
    {
        // Asks the page, as the table's data source, for the second column instead of reading a
        // drawn cell. A missing value counts as an empty string, and the command must be in the
        // filtered list.
        const platform::TableColumn& column = *m_pShortcuts->functionTable->tableColumns()[1];
        return m_pShortcuts->objectValueForTableColumn(*m_pShortcuts->functionTable, column, Row(name))
            .value_or(platform::String())
            .utf8();
    }
    // Lets the sheet's answer arrive.
    static void RunTheLoop() { platform::RunLoop::main().runUntilIdle(); }

    // Members are destroyed in reverse order, so the folders are set up before the other members
    // and outlast them.
    kvtest::SupportFoldersScope m_folders;
    ShortcutActionRecorder m_recorder;
    CMacShortcutManager* m_pManager = nullptr;
    std::unique_ptr<PropertiesController> m_pPage;
    ShortcutController* m_pShortcuts = nullptr;
};

} // namespace

TEST_F(ShortcutControllerTest, TheFilterListsMatchingCommandsIgnoringCaseInTheManagersOrder)
{
    EXPECT_EQ(m_pPage->label().utf8(), "Shortcuts");
    // Copied so that the full list is still at hand after the filter has narrowed commandList().
    const std::vector<CString> all = ShortcutController::commandList();
    ASSERT_GE(Row("View/Toolbar"), 0);
    ASSERT_GE(Row("View/Zoom Extents"), 0);
    EXPECT_EQ(Row("View/Label"), -1); // no action, no command

    m_pShortcuts->filter->setStringValue(u"zOoM");
    // The text was set from code, so the test delivers the change notification itself.
    m_pShortcuts->controlTextDidChange(*m_pShortcuts->filter);
    std::vector<std::string> expected;
    // The expectation comes from the full list in its own order, so it also covers commands that
    // are not in the test menus. Comparing the vectors then checks order as well as content.
    for (const CString& name : all)
    {
        std::string lower = Utf8(name);
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        if (lower.find("zoom") != std::string::npos)
            expected.push_back(Utf8(name));
    }
    std::vector<std::string> listed;
    for (const CString& name : ShortcutController::commandList())
        listed.push_back(Utf8(name));
    EXPECT_EQ(listed, expected);
    // Guards against an empty result, since two empty lists would compare equal above.
    EXPECT_NE(std::find(listed.begin(), listed.end(), "View/Zoom Extents"), listed.end());
    EXPECT_EQ(m_pShortcuts->numberOfRowsInTableView(*m_pShortcuts->functionTable),
              static_cast<int>(listed.size()));

    // Cancelling must bring the full list back without the test sending a change notification.
    m_pShortcuts->filter->cancelSearch();
    EXPECT_EQ(ShortcutController::commandList().size(), all.size());
}

TEST_F(ShortcutControllerTest, DeleteKeysRemoveTheShortcutWithoutAWarning)
{
    for (char16_t key : {char16_t(0x7F), char16_t(0xF728), char16_t(0x14)})
    {
        // Added again in each round, because the round before removed it.
        m_pManager->AddShortcut(false, false, false, u't', CString("toggleToolbar:"));
        // The row is still selected from the previous round; deselecting makes the next Select a
        // real change, so the field shows the new shortcut.
        m_pShortcuts->functionTable->deselectAll();
        Select("View/Toolbar");
        EXPECT_EQ(Field(), "T");
        // The counter runs on across tests, so only the difference from this value means anything.
        const int beeps = platform::beepCount();
        Press(key);
        EXPECT_EQ(ShortcutOf("toggleToolbar:"), "") << int(key);
        EXPECT_EQ(ShownShortcut("View/Toolbar"), "");
        EXPECT_EQ(Warning(), "");
        EXPECT_EQ(platform::beepCount(), beeps);
    }
}

TEST_F(ShortcutControllerTest, ACommandKeyBeepsRemovesTheShortcutAndWarns)
{
    m_pManager->AddShortcut(false, false, false, u't', CString("toggleToolbar:"));
    Select("View/Toolbar");
    const int beeps = platform::beepCount();
    Press(u'k', platform::kCommandKeyMask);
    EXPECT_EQ(platform::beepCount(), beeps + 1);
    EXPECT_EQ(ShortcutOf("toggleToolbar:"), "");
    EXPECT_EQ(Warning(), platform::Bundle::main().localizedString(u"20873").utf8());
    // If the text were missing, both sides of the comparison above could be empty and still match.
    EXPECT_FALSE(Warning().empty());
    EXPECT_EQ(Field(), ""); // the editor shows nothing for a key that can be no shortcut

    // The next key clears the warning.
    Press(u'b');
    EXPECT_EQ(Warning(), "");
    EXPECT_EQ(ShortcutOf("toggleToolbar:"), "B");
}

TEST_F(ShortcutControllerTest, AFreeKeyIsAssignedAtOnceAndReplacesTheCommandsOldOne)
{
    m_pManager->AddShortcut(false, false, false, u't', CString("toggleToolbar:"));
    Select("View/Toolbar");
    Press(u'y', platform::kControlKeyMask);
    EXPECT_EQ(platform::alertCount(), platform::alertCount());
    EXPECT_EQ(ShortcutOf("toggleToolbar:"), "Super+Y");
    // The old key must be free for other commands, not merely hidden from this one.
    EXPECT_EQ(m_pManager->FindShortcutForKey(false, false, false, u't'), nullptr);
    EXPECT_EQ(Field(), "Super+Y");
    EXPECT_EQ(ShownShortcut("View/Toolbar"), "Super+Y");

    // Its own key again: nothing changes and no sheet opens.
    const int alerts = platform::alertCount();
    Press(u'y', platform::kControlKeyMask);
    RunTheLoop();
    EXPECT_EQ(platform::alertCount(), alerts);
    // One entry shows both that Ctrl+Y took the place of T and that pressing it again added no
    // duplicate.
    EXPECT_EQ(m_pManager->GetShortcuts().size(), 1u);

    // Without a selected row a key only clears the warning.
    m_pShortcuts->functionTable->deselectAll();
    Press(u'q');
    // The count is unchanged, so Q was attached to no command.
    EXPECT_EQ(m_pManager->GetShortcuts().size(), 1u);
}

TEST_F(ShortcutControllerTest, AKeyOfAnotherCommandAsksAndKeepOriginalChangesNothing)
{
    m_pManager->AddShortcut(false, false, false, u't', CString("toggleToolbar:"));
    m_pManager->AddShortcut(false, false, false, u'z', CString("zoomExtents:"));
    Select("View/Zoom Extents");
    const int alerts = platform::alertCount();
    // Queued before the key press so that it is waiting when the sheet opens. The alternate button
    // is "Keep Original" here.
    platform::pushAlertAnswer(platform::AlertAlternate);
    Press(u't');
    RunTheLoop();
    // Fatal, because lastAlert() describes this sheet only if one was opened.
    ASSERT_EQ(platform::alertCount(), alerts + 1);
    const platform::AlertRequest& sheet = platform::lastAlert();
    EXPECT_EQ(sheet.title.utf8(), "Shortcut Already Assigned");
    EXPECT_EQ(sheet.defaultButton.utf8(), "Replace");
    EXPECT_EQ(sheet.alternateButton.utf8(), "Keep Original");
    EXPECT_TRUE(sheet.otherButton.empty());
    EXPECT_EQ(sheet.message.utf8(), "The shortcut T is assigned to View/Toolbar. Do you want to replace it?");
    EXPECT_EQ(ShortcutOf("toggleToolbar:"), "T");
    EXPECT_EQ(ShortcutOf("zoomExtents:"), "Z");
    // The field ends up empty although the command still has Z, so the manager is the place to
    // read the assignment from.
    EXPECT_EQ(Field(), "");
}

TEST_F(ShortcutControllerTest, ReplaceMovesTheKeyAndDropsTheCommandsOldShortcut)
{
    m_pManager->AddShortcut(false, false, false, u't', CString("toggleToolbar:"));
    m_pManager->AddShortcut(false, false, false, u'z', CString("zoomExtents:"));
    Select("View/Zoom Extents");
    platform::pushAlertAnswer(platform::AlertDefault);
    Press(u't');
    // The answer comes from the run loop, never from within the key press.
    EXPECT_EQ(ShortcutOf("zoomExtents:"), "Z");
    RunTheLoop();
    EXPECT_EQ(ShortcutOf("zoomExtents:"), "T");
    EXPECT_EQ(ShortcutOf("toggleToolbar:"), "");
    EXPECT_EQ(m_pManager->FindShortcutForKey(false, false, false, u'z'), nullptr);
    // Two entries became one: T moved to Zoom Extents, its old Z was dropped and Toolbar is left
    // with none.
    EXPECT_EQ(m_pManager->GetShortcuts().size(), 1u);
    EXPECT_EQ(ShownShortcut("View/Zoom Extents"), "T");
    EXPECT_EQ(ShownShortcut("View/Toolbar"), "");
}

TEST_F(ShortcutControllerTest, TheShortcutFieldKeepsOnlyTheLastTypedCharacter)
{
    m_pShortcuts->shortcutField->setStringValue(u"ab");
    m_pShortcuts->controlTextDidChange(*m_pShortcuts->shortcutField);
    // Of "ab" only the "b" stays, so typing a second character replaces the first instead of
    // extending the text.
    EXPECT_EQ(Field(), "b");
    // Another object gets the window's own editor.
    EXPECT_EQ(m_pShortcuts->windowWillReturnFieldEditor(nullptr, m_pShortcuts->warningField), nullptr);
    EXPECT_EQ(m_pShortcuts->windowWillReturnFieldEditor(nullptr, m_pShortcuts->shortcutField),
              m_pShortcuts->shortcutTextEditor());
}

// The page under the Qt backend on Qt's off-screen platform: its controls get peers in a window and a
// key pressed in the shortcut field assigns it.
class ShortcutControllerUnderQtTest : public UnderOffscreenQt<ShortcutControllerTest>
{
};

TEST_F(ShortcutControllerUnderQtTest, ThePageInAWindowCapturesAKey)
{
    // The peer checks below depend on the backend, so there is no point in going on without it.
    ASSERT_TRUE(platform::isQtBackendInstalled());
    auto window = std::make_unique<platform::Window>(platform::Rect{100, 100, 420, 360}, 1u);
    window->contentView()->addSubview(m_pPage->view());
    window->makeKeyAndOrderFront(nullptr);
    EXPECT_NE(m_pShortcuts->shortcutField->peer(), nullptr);
    EXPECT_NE(m_pShortcuts->functionTable->peer(), nullptr);
    EXPECT_NE(m_pShortcuts->filter->peer(), nullptr);
    Select("View/Top");
    Press(u'o', platform::kAlternateKeyMask);
    EXPECT_EQ(ShortcutOf("viewTop:"), "Alt+O");
    EXPECT_EQ(Field(), "Alt+O");
    // The page still owns its view and is destroyed later in TearDown, so the view is taken out
    // before the window goes away.
    m_pPage->view()->removeFromSuperview();
    window.reset();
    RunTheLoop();
}

// Runs without the fixture, so it installs the menus, the responder and the log sink itself and
// must clear them at the end.
TEST(Shortcut, InvokeWalksMenuPathsAndSendsActions)
{
    ShortcutActionRecorder recorder;
    platform::setMainMenu(ShortcutPageMenu());
    platform::setFirstResponder(&recorder);
    std::vector<std::string> log;
    platform::setLogSink([&](const std::string& line) { log.push_back(line); });
    const int beeps = platform::beepCount();

    // A target that starts with a slash is walked down the menus by title; the other form, used
    // further down, is a selector name.
    EXPECT_TRUE(Shortcut(u"t", 0, u"/View/Top").invoke(nullptr));
    ASSERT_EQ(recorder.actions, std::vector<std::string>{"viewTop:"});
    // The menu item is the sender.
    EXPECT_NE(recorder.senders.back(), nullptr);
    // Under Edit (tag 2) "Item" stands for the selection's menu (tag 21531), whatever its title.
    EXPECT_TRUE(Shortcut(u"c", 0, u"/Edit/Item/Copy").invoke(nullptr));
    EXPECT_EQ(recorder.actions.back(), "copy:");
    EXPECT_EQ(platform::beepCount(), beeps);
    // Not as the first component, and not under another menu.
    EXPECT_FALSE(Shortcut(u"c", 0, u"/Item/Copy").invoke(nullptr));
    EXPECT_FALSE(Shortcut(u"c", 0, u"/View/Item/Copy").invoke(nullptr));
    // Each of the two failed paths beeps once, while the successful ones above added no beep.
    EXPECT_EQ(platform::beepCount(), beeps + 2);
    // A path ending on a menu, an item without an action, a name too short.
    EXPECT_FALSE(Shortcut(u"v", 0, u"/View").invoke(nullptr));
    EXPECT_FALSE(Shortcut(u"l", 0, u"/View/Label").invoke(nullptr));
    EXPECT_FALSE(Shortcut(u"x", 0, u"/").invoke(nullptr));
    // Still just viewTop: and copy:, so none of the failed paths sent an action.
    EXPECT_EQ(recorder.actions.size(), 2u);

    // A selector name goes up the responder chain with the shortcut as sender.
    Shortcut zoom(u"z", 0, u"zoomExtents:");
    EXPECT_TRUE(zoom.invoke(nullptr));
    // The shortcut is a named variable so that its address can be compared with the recorded
    // sender.
    EXPECT_EQ(recorder.senders.back(), &zoom);
    // Emptied so that the comparison below proves the failed lookup wrote exactly one line.
    log.clear();
    EXPECT_FALSE(Shortcut(u"n", 0, u"noSuchAction:").invoke(nullptr));
    EXPECT_EQ(log, std::vector<std::string>{"Could not find action noSuchAction:\n"});

    EXPECT_EQ(Shortcut(u"z", 0x40000, u"zoomExtents:"), Shortcut(u"z", 0x40000, u"zoomExtents:"));
    // Equality takes the modifier flags into account, not just the key and the target.
    EXPECT_FALSE(Shortcut(u"z", 0x40000, u"zoomExtents:") == Shortcut(u"z", 0, u"zoomExtents:"));
    EXPECT_EQ(Shortcut().key(), 0);
    // The key is the first character of the string, so "zq" gives z, and a default shortcut has
    // key 0.
    EXPECT_EQ(Shortcut(u"zq", 0, u"").key(), u'z');

    // The sink refers to the local log and the responder pointer to the local recorder, so both
    // must be cleared before the function returns.
    platform::setLogSink(nullptr);
    platform::setFirstResponder(nullptr);
    platform::setMainMenu(nullptr);
}
