/*
 * Keeps a list of key shortcuts and runs the built-in display commands bound to them. An entry
 * names its command by path; RegisterCommand fills static maps between ids and paths, and
 * HandleBuiltinShortcut finds the pressed key in the list and then its path in the maps, so the
 * built-ins must be registered before their keys have an effect. The maps, the saved edge style,
 * the default list and the current manager are shared by all managers, while the list and the
 * suspended state belong to each one.
 */
#include "view/commands/shortcutmanager.h"

#include <map>

#include "model/components/sketchcs.h"
#include "model/options/renderingoptions.h"
#include "model/options/shadowinfo.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "view/document/preferences.h"
#include "view/document/shellservices.h"
#include "viewapi/isketchview.h"

namespace
{

// What a plain key that begins a typed value looks like.
const char16_t* const kMeasurementStartTexts[] = {u"0", u"1", u"2", u"3", u"4", u"5", u"6",       u"7",
                                                  u"8", u"9", u"-", u"[", u"<", u"(", u"Shift+,", u"Shift+9"};
// Keys that go on into a typed value once it has begun.
const char16_t kMeasurementCharacters[] = u"CMDEGRSX].;/', ";

constexpr UINT kCrosshairsCommand = 21415;
constexpr UINT kSunForShadingCommand = 59395;
constexpr UINT kHorizonCommand = 59396;
constexpr UINT kGroundCommand = 59397;
constexpr UINT kShadowsCommand = 59394;
constexpr UINT kEdgesOneColour = 21875;
constexpr UINT kEdgesByMaterial = 21877;
constexpr UINT kEdgesByAxis = 21879;
constexpr UINT kNoEdges = 21881;
constexpr UINT kResetAxesCommand = 21036;
constexpr UINT kResetAxesOperation = 20050;
constexpr UINT kSpaceKeyName = 20574;

struct BuiltinShortcut
{
    UINT id;
    UINT prefixId;
    bool bSeparator;
};

// In registration order, with the string resource of the path prefix and whether "/" follows it.
const BuiltinShortcut kBuiltinShortcuts[] = {
    {kCrosshairsCommand, 21404, true}, {kSunForShadingCommand, 20361, false}, {kHorizonCommand, 20361, false},
    {kGroundCommand, 20361, false},    {kShadowsCommand, 20361, false},       {kEdgesOneColour, 20361, false},
    {kEdgesByMaterial, 20361, false},  {kEdgesByAxis, 20361, false},          {kNoEdges, 20361, false},
    {kResetAxesCommand, 10542, true},
};

// RegisterCommand writes both directions together. Registering the same id and path again stores
// the same values, so the commands can be collected repeatedly.
struct BuiltinMaps
{
    std::map<UINT, CString> pathForId;
    std::map<CString, UINT> idForPath;
};

// Built on the first call, so it can be used whatever the order in which static objects are
// initialized.
BuiltinMaps& Maps()
{
    static BuiltinMaps maps;
    return maps;
}

UINT& SavedEdgeStyle()
{
    static UINT style = kEdgesOneColour;
    return style;
}

CBaseShortcutManager*& CurrentManager()
{
    static CBaseShortcutManager* pManager = nullptr;
    return pManager;
}

CString Resource(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The text must be exactly one character and case counts: "D" matches, but "d" and "Shift+," do
// not.
bool IsOneOfTheMeasurementCharacters(const CString& text)
{
    if (text.GetLength() != 1)
        return false;
    for (const char16_t* c = kMeasurementCharacters; *c != 0; ++c)
    {
        if (text[0] == *c)
            return true;
    }
    return false;
}

void RedrawActiveView()
{
    if (ISketchView* pView = GetActiveView())
        pView->Invalidate(false);
}

} // namespace

// Keeps bits 17 to 21: the four kShortcut bits, together 0x1E0000, and 0x200000. Flags of 0x120102
// become 0x120000, which is Shift and Command.
unsigned MaskShortcutModifiers(unsigned flags)
{
    return flags & 0x3E0000u;
}

CBaseShortcutManager* GetCurrentShortcutManager()
{
    return CurrentManager();
}

// The previous manager is not deleted. The base destructor does not reset this pointer, so a
// manager must be replaced here, or null set, before it goes away.
void SetCurrentShortcutManager(CBaseShortcutManager* pManager)
{
    CurrentManager() = pManager;
}

bool CBaseShortcutManager::AddShortcut(bool bControl, bool bOption, bool bShift, TCHAR key,
                                       const CString& command)
{
    return AddShortcut(ShortcutEntry(bControl, bOption, bShift, key, command));
}

// The shortcut already on a key wins, even when the new entry has another command; to rebind a
// key, remove its old shortcut first.
bool CBaseShortcutManager::AddShortcut(const ShortcutEntry& entry)
{
    for (const ShortcutEntry& existing : m_shortcuts)
    {
        if (existing.SameKey(entry))
            return false;
    }
    m_shortcuts.push_back(entry);
    return true;
}

void CBaseShortcutManager::RemoveShortcut(const ShortcutEntry& entry)
{
    // A copy: the entry may be one of the list's own.
    const ShortcutEntry key = entry;
    m_shortcuts.remove_if([&](const ShortcutEntry& existing) { return existing.SameKey(key); });
}

// Only the text up to the first line break is cut: "Hide\nShadows" with the prefix "View/" gives
// "View/Shadows". A text without a break is used whole.
CString CBaseShortcutManager::MakeCommandPath(UINT id, const CString& prefix)
{
    CString name = Resource(id);
    const int lineBreak = name.Find(u'\n');
    if (lineBreak >= 0)
        name = name.Mid(lineBreak + 1);
    return name.IsEmpty() ? CString() : prefix + name;
}

void CBaseShortcutManager::RegisterCommand(UINT id, const CString& prefix, std::vector<CString>& paths)
{
    const CString path = MakeCommandPath(id, prefix);
    paths.push_back(path);
    Maps().pathForId[id] = path;
    Maps().idForPath[path] = id;
}

void CBaseShortcutManager::CollectCommands(std::vector<CString>& paths)
{
    RegisterBuiltinCommands(paths);
}

void CBaseShortcutManager::RegisterBuiltinCommands(std::vector<CString>& paths)
{
    for (const BuiltinShortcut& builtin : kBuiltinShortcuts)
    {
        CString prefix = Resource(builtin.prefixId);
        if (builtin.bSeparator)
            prefix += u'/';
        RegisterCommand(builtin.id, prefix, paths);
    }
}

// The whole text is compared, so "1" matches but "10" does not. On a US keyboard "Shift+," and
// "Shift+9" type "<" and "(", which are listed as well.
bool CBaseShortcutManager::IsMeasurementStartText(const CString& text)
{
    for (const char16_t* start : kMeasurementStartTexts)
    {
        if (text.Compare(start) == 0)
            return true;
    }
    return false;
}

bool CBaseShortcutManager::IsAssignableKey(bool bControl, bool bOption, bool bShift, TCHAR key)
{
    if (key < 0x20 || key == 0xF728 || key == 0x7F)
        return false;
    CString text;
    // The formatted text is tested rather than the key, so that modifiers count in deciding
    // whether the key would start a value.
    FormatShortcut(ShortcutEntry(bControl, bOption, bShift, key, CString()), text);
    if (IsMeasurementStartText(text))
        return false;
    // A bare "-" is already among the start texts; this refuses the key with modifiers too.
    return key != u'-';
}

void CBaseShortcutManager::EnableKeyShortcuts(bool bEnable)
{
    // Asking for the state already in force returns before the list is walked.
    if ((m_bKeyShortcutsEnabled != FALSE) == bEnable)
        return;
    m_bKeyShortcutsEnabled = bEnable ? TRUE : FALSE;
    const CString spaceName = Resource(kSpaceKeyName);
    for (ShortcutEntry& entry : m_shortcuts)
    {
        CString text;
        FormatShortcut(entry, text);
        // These are keys that can occur within a typed value. Digits are not tested, since
        // IsAssignableKey refuses them as plain keys. 0x7F is compared by key, so it is suspended
        // whatever its modifiers; the others depend on the formatted text.
        const bool bTypedKey = IsOneOfTheMeasurementCharacters(text) || entry.m_key == 0x7F ||
                               text.Compare(u"Shift+.") == 0 || text.Compare(u"Shift+'") == 0 ||
                               text.Compare(spaceName) == 0;
        if (bTypedKey)
            entry.m_bDisabled = bEnable ? FALSE : TRUE;
    }
}

bool CBaseShortcutManager::HandleBuiltinShortcut(bool bControl, bool bOption, bool bShift, TCHAR key)
{
    const ShortcutEntry probe(bControl, bOption, bShift, key, CString());
    // Typing 5 into the editable box suspends the single-key shortcuts, so an M typed next finds
    // its entry disabled and returns false below. Nothing in this function resumes them; that
    // takes a call of EnableKeyShortcuts(true).
    if (IsVCBEditable() && !bControl && !bOption && !bShift && m_bKeyShortcutsEnabled)
    {
        CString text;
        FormatShortcut(probe, text);
        if (IsMeasurementStartText(text))
            EnableKeyShortcuts(false);
    }
    const ShortcutEntry* pEntry = FindShortcutForKey(bControl, bOption, bShift, key);
    if (pEntry == nullptr || pEntry->m_bDisabled)
        return false;
    // A command that is not a registered built-in path gets id 0 from the map, falls to the
    // default case and returns false, leaving the key to the caller.
    const UINT id = Maps().idForPath[pEntry->m_command];

    // Both pointers may be null, so each case tests what it uses. The crosshairs are a preference
    // and toggle without a model.
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    CRenderingOptions* pOptions = pModel != nullptr ? pModel->GetRenderingOptions() : nullptr;
    switch (id)
    {
    case kCrosshairsCommand:
        Preferences::SetDisplayCrosshairs(!Preferences::GetDisplayCrosshairs());
        RedrawActiveView();
        return true;
    case kEdgesOneColour:
    case kEdgesByMaterial:
    case kEdgesByAxis:
    case kNoEdges:
        ToggleEdgeColorMode(id);
        return true;
    // These act, then let the key go on to the shortcut's own command. The sun, the horizon and the
    // ground are how the model is shown, not edits of it: changed with undo recording off, they need
    // no open operation and leave none to undo.
    case kSunForShadingCommand:
        if (pModel != nullptr && pModel->GetShadowInfo() != nullptr)
        {
            CUndoSuspend suspend;
            CShadowInfo* pShadows = pModel->GetShadowInfo();
            pShadows->SetUseSunForAllShading(!pShadows->GetUseSunForAllShading());
            RedrawActiveView();
        }
        return false;
    case kHorizonCommand:
        if (pOptions != nullptr)
        {
            CUndoSuspend suspend;
            pOptions->SetDrawHorizon(!pOptions->GetDrawHorizon());
            RedrawActiveView();
        }
        return false;
    case kGroundCommand:
        if (pOptions != nullptr)
        {
            CUndoSuspend suspend;
            pOptions->SetDrawGround(!pOptions->GetDrawGround());
            RedrawActiveView();
        }
        return false;
    // Unlike the display toggles, this is recorded as an operation of its own. All three pointers
    // are tested before it starts, so the start is followed by its commit.
    case kResetAxesCommand:
        if (pModel != nullptr && pModel->GetActiveSketchCS() != nullptr &&
            pModel->GetUndoManager() != nullptr)
        {
            CUndoManager* pUndo = pModel->GetUndoManager();
            pUndo->StartOperation(kResetAxesOperation);
            pModel->GetActiveSketchCS()->Reset();
            pUndo->CommitOperation(0);
            RedrawActiveView();
        }
        return false;
    default:
        return false;
    }
}

void CBaseShortcutManager::ToggleEdgeColorMode(UINT id)
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    CRenderingOptions* pOptions = pModel != nullptr ? pModel->GetRenderingOptions() : nullptr;
    if (pOptions == nullptr)
        return;
    // The display mode is tested first because hiding the edges leaves the colour mode as it was.
    // A colour mode other than 0 or 2 counts as one colour.
    UINT current = kEdgesOneColour;
    if (pOptions->GetEdgeDisplayMode() == 0)
        current = kNoEdges;
    else if (pOptions->GetEdgeColorMode() == 0)
        current = kEdgesByMaterial;
    else if (pOptions->GetEdgeColorMode() == 2)
        current = kEdgesByAxis;

    // With edges by material shown, kNoEdges saves 21877 and hides them; kNoEdges again equals the
    // current style, so 21877 is taken back and they reappear. The saved style is not changed on
    // the way back, so a further press hides them again.
    if (id == current)
        id = SavedEdgeStyle();
    else if (current != SavedEdgeStyle())
        SavedEdgeStyle() = current;

    // The edge style is a display setting, changed with undo recording off as the toggles above.
    CUndoSuspend suspend;
    switch (id)
    {
    case kEdgesOneColour:
        pOptions->SetEdgeColorMode(1);
        pOptions->SetEdgeDisplayMode(1);
        break;
    case kEdgesByMaterial:
        pOptions->SetEdgeColorMode(0);
        pOptions->SetEdgeDisplayMode(1);
        break;
    case kEdgesByAxis:
        pOptions->SetEdgeColorMode(2);
        pOptions->SetEdgeDisplayMode(1);
        break;
    case kNoEdges:
        pOptions->SetEdgeDisplayMode(0);
        break;
    default:
        break;
    }
    RedrawActiveView();
}

// Suspended entries are found too, so callers must look at m_bDisabled themselves. The pointer
// leads into the list: adding or removing other entries leaves it valid, but do not keep it past
// removal of its own entry or replacement of the list.
ShortcutEntry* CBaseShortcutManager::FindShortcutForKey(bool bControl, bool bOption, bool bShift, TCHAR key)
{
    const ShortcutEntry probe(bControl, bOption, bShift, key, CString());
    for (ShortcutEntry& entry : m_shortcuts)
    {
        if (entry.SameKey(probe))
            return &entry;
    }
    return nullptr;
}

bool CBaseShortcutManager::HasShortcutForKey(bool bControl, bool bOption, bool bShift, TCHAR key)
{
    return FindShortcutForKey(bControl, bOption, bShift, key) != nullptr;
}

// The empty command plays no part, as entries are matched by modifiers and key alone.
void CBaseShortcutManager::RemoveShortcutForKey(bool bControl, bool bOption, bool bShift, TCHAR key)
{
    RemoveShortcut(ShortcutEntry(bControl, bOption, bShift, key, CString()));
}

// Appends without clearing the output list, so the shortcuts of several commands can be gathered
// in one list.
void CBaseShortcutManager::FindShortcutsForCommand(const CString& command, std::list<ShortcutEntry>& out)
{
    for (const ShortcutEntry& entry : m_shortcuts)
    {
        if (entry.m_command.Compare(command) == 0)
            out.push_back(entry);
    }
}

// Works from copies because RemoveShortcut erases from the list being searched, which would
// invalidate a loop standing on the erased entry.
void CBaseShortcutManager::RemoveShortcutsForCommand(const CString& command)
{
    std::list<ShortcutEntry> matches;
    FindShortcutsForCommand(command, matches);
    for (const ShortcutEntry& entry : matches)
        RemoveShortcut(entry);
}

// Replaces the list rather than merging: shortcuts that only this manager had are lost.
void CBaseShortcutManager::CopyShortcutsFrom(const CBaseShortcutManager& other)
{
    if (&other != this)
        m_shortcuts = other.m_shortcuts;
}

// Takes a copy, so later changes leave the defaults intact. An empty default list leaves the
// manager without shortcuts.
void CBaseShortcutManager::RestoreDefaultShortcuts()
{
    m_shortcuts = DefaultShortcuts();
}

std::list<ShortcutEntry>& CBaseShortcutManager::DefaultShortcuts()
{
    static std::list<ShortcutEntry> defaults;
    return defaults;
}

// Uses find because indexing would add an empty path for each unknown id asked about.
CString CBaseShortcutManager::GetBuiltinCommandPath(UINT id)
{
    auto it = Maps().pathForId.find(id);
    return it != Maps().pathForId.end() ? it->second : CString();
}

// 0 means an unknown path; no id in the built-in table is 0.
UINT CBaseShortcutManager::GetBuiltinCommandIdForPath(const CString& path)
{
    auto it = Maps().idForPath.find(path);
    return it != Maps().idForPath.end() ? it->second : 0;
}

UINT CBaseShortcutManager::GetSavedEdgeStyle()
{
    return SavedEdgeStyle();
}

// The value is not checked. One that is no edge style command makes a later repeated shortcut
// redraw without changing the style.
void CBaseShortcutManager::SetSavedEdgeStyle(UINT id)
{
    SavedEdgeStyle() = id;
}
