/*
 * Tests the base shortcut manager through a small subclass that writes commands down instead of
 * running them. A key is offered to the builtin shortcuts first and reaches the manager's own list
 * only if they do not take it; a disabled entry then counts as no shortcut. The builtin commands
 * act on the active model's rendering options, shadow info and drawing axes, so the fixture
 * creates a model and makes it active. It also saves, resets or restores the process-wide state
 * the tests touch, such as the shell state, undo recording and the crosshairs preference.
 */
#include "view/commands/shortcutmanager.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "model/components/sketchcs.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/base/bundle.h"
#include "view/document/preferences.h"
#include "view/document/shellservices.h"

namespace
{

// Names keys plainly ("C-O-S-X") and runs a shortcut by writing its command down.
class CPlainShortcutManager : public CBaseShortcutManager
{
public:
    bool HandleKey(bool bControl, bool bOption, bool bShift, TCHAR key) override
    {
        // A builtin that takes the key ends the matter here and leaves no trace in the record.
        // Some builtins act and still return false, and then the shortcut's command is written
        // down as well.
        if (HandleBuiltinShortcut(bControl, bOption, bShift, key))
            return true;
        const ShortcutEntry* pEntry = FindShortcutForKey(bControl, bOption, bShift, key);
        // Returning false for a disabled entry leaves the key free for whoever handles it next,
        // such as the measurements box.
        if (pEntry == nullptr || pEntry->m_bDisabled)
            return false;
        ran.push_back(pEntry->m_command.GetNSString().utf8());
        return true;
    }
    void FormatShortcut(const ShortcutEntry& entry, CString& text) override
    {
        // Modifiers come in a fixed order, so control, option and shift with x give "C-O-S-X".
        // Only keys below 0x80 go through toupper, which is not defined for values beyond an
        // unsigned char; a key such as 0xF704 is kept as it is.
        text = CString(entry.m_bControl ? u"C-" : u"") + (entry.m_bOption ? u"O-" : u"") +
               (entry.m_bShift ? u"S-" : u"") +
               CString(static_cast<TCHAR>(entry.m_key < 0x80 ? std::toupper(entry.m_key) : entry.m_key));
    }
    CString GetText() override { return CString(); }
    bool AddShortcutFromFlags(unsigned flags, TCHAR key, const CString& command) override
    {
        // Each modifier is tested by its own bit and other bits are ignored. The result is that of
        // AddShortcut, so a key already in use gives false.
        return AddShortcut((flags & kShortcutControl) != 0, (flags & kShortcutOption) != 0,
                           (flags & kShortcutShift) != 0, key, command);
    }

    std::vector<std::string> ran;
};

// Lists the commands in the order of the entries, each followed by a space, with "(off)" after a
// disabled one: "measure:(off) control: ".
std::string Commands(const std::list<ShortcutEntry>& entries)
{
    std::string text;
    for (const ShortcutEntry& entry : entries)
        text += entry.m_command.GetNSString().utf8() + (entry.m_bDisabled ? "(off) " : " ");
    return text;
}

class ShortcutManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before it is replaced, because the bundle is shared by the whole test program and
        // TearDown has to put the old path back.
        m_savedResources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(KV_TEST_DATA "/../../Resources");
        GetShellState().Reset();
        m_bSavedRecording = g_bUndoRecording;
        m_pModel = new CKorvantaModel();
        CKorvantaModel::SetActiveModel(m_pModel);
        std::vector<CString> paths;
        // The fixture needs only the registration; the list of paths is dropped.
        manager.RegisterBuiltinCommands(paths);
    }
    void TearDown() override
    {
        // The model must stop being the active one before its last reference goes, or the global
        // would point at a deleted object. Its undo records are cleared while it still exists.
        CKorvantaModel::SetActiveModel(nullptr);
        m_pModel->GetUndoManager()->Reset();
        m_pModel->Release();
        g_bUndoRecording = m_bSavedRecording;
        GetShellState().Reset();
        Preferences::SetDisplayCrosshairs(false);
        platform::Bundle::main().setResourcePath(m_savedResources);
    }
    // Goes by the fixture's own model and not the active one, so tests can still read the options
    // after setting the active model to null.
    CRenderingOptions& Options() { return *m_pModel->GetRenderingOptions(); }

    CPlainShortcutManager manager;
    CKorvantaModel* m_pModel = nullptr;
    std::filesystem::path m_savedResources;
    bool m_bSavedRecording = false;
};

} // namespace

TEST_F(ShortcutManagerTest, AKeyHasOneShortcutAndCommandsCompareOrdinally)
{
    EXPECT_TRUE(manager.AddShortcut(true, false, false, u'a', u"first:"));
    // The same key with the same modifiers is refused and "first:" stays. The four entries that
    // follow differ in key or modifiers, and one command may sit on several keys.
    EXPECT_FALSE(manager.AddShortcut(true, false, false, u'a', u"second:"));
    EXPECT_TRUE(manager.AddShortcut(false, false, false, u'a', u"plain:"));
    EXPECT_TRUE(manager.AddShortcut(false, false, true, u'a', u"viewTop:"));
    EXPECT_TRUE(manager.AddShortcut(false, true, false, u'b', u"viewtop:"));
    EXPECT_TRUE(manager.AddShortcut(false, true, false, u'c', u"viewTop:"));
    EXPECT_EQ(Commands(manager.GetShortcuts()), "first: plain: viewTop: viewtop: viewTop: ");
    ASSERT_NE(manager.FindShortcutForKey(true, false, false, u'a'), nullptr);
    EXPECT_EQ(manager.FindShortcutForKey(true, false, false, u'a')->m_command, CString(u"first:"));
    // Modifiers must match exactly: control and option with a does not find the shortcut for
    // control with a.
    EXPECT_FALSE(manager.HasShortcutForKey(true, true, false, u'a'));

    // Ordinal: letter case and every unit count.
    std::list<ShortcutEntry> found;
    manager.FindShortcutsForCommand(u"viewTop:", found);
    EXPECT_EQ(found.size(), 2u);
    manager.RemoveShortcutsForCommand(u"viewTop:");
    EXPECT_EQ(Commands(manager.GetShortcuts()), "first: plain: viewtop: ");

    // Removal goes by key, whatever the command.
    manager.RemoveShortcutForKey(true, false, false, u'a');
    manager.RemoveShortcut(*manager.FindShortcutForKey(false, false, false, u'a'));
    EXPECT_EQ(Commands(manager.GetShortcuts()), "viewtop: ");

    CPlainShortcutManager copy;
    copy.CopyShortcutsFrom(manager);
    EXPECT_EQ(Commands(copy.GetShortcuts()), "viewtop: ");
    // This manager's defaults are an empty list, so restoring them also removes the copied entry.
    copy.RestoreDefaultShortcuts();
    EXPECT_TRUE(copy.GetShortcuts().empty());

    // With all bits set, just the five bits 17 to 21 come through.
    EXPECT_EQ(MaskShortcutModifiers(0xFFFFFFFFu), 0x3E0000u);
    // The whole text has to be one key that can begin a value: "9" passes but "10" does not. The
    // match is exact, so "Shift+9" passes while "shift+9" and "Shift+8" fail.
    for (const char16_t* text : {u"0", u"9", u"-", u"[", u"<", u"(", u"Shift+,", u"Shift+9"})
        EXPECT_TRUE(CBaseShortcutManager::IsMeasurementStartText(text));
    for (const char16_t* text : {u"", u"a", u"10", u"Shift+8", u"shift+9"})
        EXPECT_FALSE(CBaseShortcutManager::IsMeasurementStartText(text));
}

TEST_F(ShortcutManagerTest, TypingAValueSuspendsSingleKeys)
{
    manager.AddShortcut(false, false, false, u'm', u"measure:");
    manager.AddShortcut(true, false, false, u'm', u"control:");
    manager.AddShortcut(false, false, false, 0x7F, u"delete:");
    manager.AddShortcut(false, false, false, u'q', u"other:");

    // Without the measurements box taking values, "5" is just a key.
    EXPECT_FALSE(manager.HandleKey(false, false, false, u'5'));
    EXPECT_TRUE(manager.AreKeyShortcutsEnabled());

    SetVCBEditable(true);
    EXPECT_FALSE(manager.HandleKey(true, false, false, u'5')); // with a modifier: no value begins
    EXPECT_TRUE(manager.AreKeyShortcutsEnabled());
    // The digit is not taken, since the box still has to receive it, but it switches off the
    // single keys that could be part of a value. Here those are m and 0x7F; q and the shortcut
    // with control stay on.
    EXPECT_FALSE(manager.HandleKey(false, false, false, u'5'));
    EXPECT_FALSE(manager.AreKeyShortcutsEnabled());
    EXPECT_EQ(Commands(manager.GetShortcuts()), "measure:(off) control: delete:(off) other: ");
    EXPECT_FALSE(manager.HandleKey(false, false, false, u'm')); // goes to the box
    EXPECT_TRUE(manager.HandleKey(true, false, false, u'm'));
    EXPECT_TRUE(manager.HandleKey(false, false, false, u'q'));

    // The measurements box stops taking values: the current manager's single keys work again.
    SetCurrentShortcutManager(&manager);
    // Ending the input reaches the shortcuts through the current manager, so it has to be set
    // first. It is cleared again so that the global does not outlive this fixture's manager.
    SetVCBEditable(false);
    SetCurrentShortcutManager(nullptr);
    EXPECT_TRUE(manager.AreKeyShortcutsEnabled());
    EXPECT_TRUE(manager.HandleKey(false, false, false, u'm'));
    // The first press of m, made while it was suspended, is missing from the record.
    EXPECT_EQ(manager.ran, (std::vector<std::string>{"control:", "other:", "measure:"}));
}

TEST_F(ShortcutManagerTest, AssignableKeys)
{
    struct Case
    {
        bool bControl;
        bool bShift;
        TCHAR key;
        bool bAssignable;
    };
    // The minus sign is refused even with control, while 5 is refused only without a modifier:
    // control or shift makes it assignable. Of the two high key codes, 0xF728 is refused although
    // control is held and 0xF704 is accepted alone.
    const Case cases[] = {
        {true, false, u'-', false},   {false, false, u'-', false},  {false, false, u'5', false},
        {true, false, u'5', true},    {false, true, u'5', true},    {false, false, 0x1F, false},
        {false, false, 0x7F, false},  {true, false, 0xF728, false}, {false, false, u'k', true},
        {false, false, 0xF704, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager.IsAssignableKey(c.bControl, false, c.bShift, c.key), c.bAssignable) << int(c.key);
}

TEST_F(ShortcutManagerTest, AnEdgeStylePressedTwiceBringsBackThePreviousStyle)
{
    const CString byMaterial = CBaseShortcutManager::GetBuiltinCommandPath(21877);
    const CString noEdges = CBaseShortcutManager::GetBuiltinCommandPath(21881);
    EXPECT_EQ(byMaterial, CString(u"View/Edge Style/Edges by Material"));
    manager.AddShortcut(false, false, false, u'e', byMaterial);
    manager.AddShortcut(false, false, false, u'n', noEdges);
    {
        // The edge style the model starts with, set outside any undo operation.
        CUndoSuspend suspend(true);
        // Colour mode 2 differs from the 0 that "Edges by Material" sets, so going back to the
        // earlier style is visible.
        Options().SetEdgeDisplayMode(1);
        Options().SetEdgeColorMode(2);
    }
    // The saved style is set through a static call and belongs to no single manager, so the test
    // gives it a known start.
    CBaseShortcutManager::SetSavedEdgeStyle(21875);

    struct Step
    {
        TCHAR key;
        int displayMode;
        int colorMode;
    };
    // Each row holds the modes after its key. From (1, 2), e gives (1, 0) and e again returns to
    // (1, 2). The n key changes only the display mode, so it gives (0, 2) and then (1, 2) again.
    // In the last three steps the style to return to is the one by material, which is why the
    // final n ends at (1, 0).
    const Step steps[] = {{u'e', 1, 0}, {u'e', 1, 2}, {u'n', 0, 2}, {u'n', 1, 2},
                          {u'e', 1, 0}, {u'n', 0, 0}, {u'n', 1, 0}};
    for (const Step& s : steps)
    {
        EXPECT_TRUE(manager.HandleKey(false, false, false, s.key));
        EXPECT_EQ(Options().GetEdgeDisplayMode(), s.displayMode) << char(s.key);
        EXPECT_EQ(Options().GetEdgeColorMode(), s.colorMode) << char(s.key);
    }
    // The builtin handler took every key, so none got as far as the list.
    EXPECT_TRUE(manager.ran.empty());

    // Without a model nothing changes, and the key is still taken.
    CKorvantaModel::SetActiveModel(nullptr);
    EXPECT_TRUE(manager.HandleKey(false, false, false, u'n'));
    EXPECT_EQ(Options().GetEdgeDisplayMode(), 1);
}

TEST_F(ShortcutManagerTest, BuiltinToggles)
{
    manager.AddShortcut(false, false, false, u'x', CBaseShortcutManager::GetBuiltinCommandPath(21415));
    manager.AddShortcut(false, false, false, u'h', CBaseShortcutManager::GetBuiltinCommandPath(59396));
    manager.AddShortcut(false, false, false, u'g', CBaseShortcutManager::GetBuiltinCommandPath(59397));
    manager.AddShortcut(false, false, false, u'r', CBaseShortcutManager::GetBuiltinCommandPath(21036));
    manager.AddShortcut(false, false, false, u's', CBaseShortcutManager::GetBuiltinCommandPath(59395));
    manager.AddShortcut(false, false, false, u'n', CBaseShortcutManager::GetBuiltinCommandPath(21881));

    // The crosshairs take the key; the others act and let it go on to the shortcut's command. The
    // display settings change with undo recording on, as in the program, yet need no open operation
    // and leave none to undo.
    g_bUndoRecording = true;
    EXPECT_TRUE(manager.HandleBuiltinShortcut(false, false, false, u'x'));
    EXPECT_TRUE(Preferences::GetDisplayCrosshairs());
    // The starting values are read and not assumed, so the checks below hold whatever the defaults
    // are.
    const bool bHorizon = Options().GetDrawHorizon();
    const bool bGround = Options().GetDrawGround();
    const bool bSun = m_pModel->GetShadowInfo()->GetUseSunForAllShading();
    // A change recorded outside an operation would report a failed assertion on stderr, so the
    // output is captured around these keys and searched afterwards.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(manager.HandleBuiltinShortcut(false, false, false, u'h'));
    EXPECT_FALSE(manager.HandleBuiltinShortcut(false, false, false, u'g'));
    EXPECT_FALSE(manager.HandleBuiltinShortcut(false, false, false, u's'));
    EXPECT_TRUE(manager.HandleBuiltinShortcut(false, false, false, u'n'));
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Options().GetDrawHorizon(), !bHorizon);
    EXPECT_EQ(Options().GetDrawGround(), !bGround);
    EXPECT_EQ(m_pModel->GetShadowInfo()->GetUseSunForAllShading(), !bSun);
    EXPECT_EQ(Options().GetEdgeDisplayMode(), 0);
    EXPECT_EQ(errors.find("failed assertion"), std::string::npos) << errors;
    EXPECT_EQ(m_pModel->GetUndoManager()->GetUndoStackSize(), 0);

    // The drawing axes go back as one undoable operation.
    CSketchCS* pAxes = m_pModel->GetActiveSketchCS();
    ASSERT_NE(pAxes, nullptr);
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    // The move gets its own operation, so the axes have somewhere to return to. The reset must
    // then be a second one: a single undo brings back (1, 2, 3), not the state before the move.
    pUndo->StartOperation(1);
    pAxes->SetOrigin(tavrel::geometry::CPoint3d(1, 2, 3));
    pUndo->CommitOperation(0);
    EXPECT_FALSE(manager.HandleBuiltinShortcut(false, false, false, u'r'));
    EXPECT_TRUE(pAxes->GetOrigin() == tavrel::geometry::CPoint3d(0, 0, 0));
    EXPECT_EQ(pUndo->GetUndoNameId(), 20050u);
    pUndo->Undo();
    EXPECT_TRUE(pAxes->GetOrigin() == tavrel::geometry::CPoint3d(1, 2, 3));

    // Unknown commands and a missing model do nothing.
    CKorvantaModel::SetActiveModel(nullptr);
    EXPECT_FALSE(manager.HandleBuiltinShortcut(false, false, false, u'h'));
    // The call returns false for this key with a model too, so only the unchanged option shows
    // that nothing happened.
    EXPECT_EQ(Options().GetDrawHorizon(), !bHorizon);
    EXPECT_FALSE(manager.HandleBuiltinShortcut(false, false, false, u'z'));
}

TEST_F(ShortcutManagerTest, BuiltinCommandsRegisterUnderTheirPaths)
{
    std::vector<CString> paths;
    manager.RegisterBuiltinCommands(paths);
    // SetUp has already registered these commands, and a second call still returns the full list.
    // The checks go by index, so the order of the builtin commands matters here.
    ASSERT_EQ(paths.size(), 10u);
    EXPECT_EQ(paths[0], CString(u"View/Crosshairs"));
    EXPECT_EQ(paths[1], CString(u"View/Use Sun for Shading"));
    EXPECT_EQ(paths[4], CString(u"View/Shadows"));
    EXPECT_EQ(paths[9], CString(u"Camera/Reset Axes"));
    EXPECT_EQ(CBaseShortcutManager::GetBuiltinCommandIdForPath(u"View/Horizon"), 59396u);
    // Paths are compared with letter case, and an unknown path gives id 0.
    EXPECT_EQ(CBaseShortcutManager::GetBuiltinCommandIdForPath(u"view/horizon"), 0u);
}
