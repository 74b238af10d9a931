// Autosave of the editing document: the timer's follow-up of changes, the autosave file's name and
// place, and the process-wide list of autosave files kept in the preferences.
#include <filesystem>
#include <string>
#include <vector>

#include "baseapp/preferences.h"
#include "macapp/cppwrapper/profile.h"
#include "macwin/cexception.h"
#include "model/korvantamodel.h"
#include "model/undomanager.h"
#include "platform/files.h"
#include "tools/baseeditdoc.h"
#include "tools/cameratool.h"

namespace fs = std::filesystem;

namespace
{

// Ids of loaded texts. Naming an autosave and searching for it must use the same ones, or a
// written file is not found again.
constexpr UINT kUntitledTitle = 20353;
constexpr UINT kAutoSavePrefix = 20560;
const char16_t* const kListSection = u"AutoSave";
const char16_t* const kListKey = u"AutoSaveFile";

// The list holds whole paths joined by ";": entries compare whole, never as parts of one another.
std::vector<std::u16string> ReadAutoSaveList()
{
    const CString stored = GetProfileString(kListSection, kListKey, u"");
    const std::u16string text(static_cast<LPCTSTR>(stored));
    // An empty text must give no entries; the loop below would turn it into one empty entry.
    std::vector<std::u16string> entries;
    if (text.empty())
        return entries;
    size_t start = 0;
    for (;;)
    {
        // Empty pieces are kept: ";a" gives an empty entry and "a", and WriteAutoSaveList makes
        // ";a" of them again.
        const size_t end = text.find(u';', start);
        entries.push_back(text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return entries;
}

void WriteAutoSaveList(const std::vector<std::u16string>& entries)
{
    std::u16string text;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (i > 0)
            text += u';';
        text += entries[i];
    }
    WriteProfileString(kListSection, kListKey, text.c_str());
}

// Returns the position of the first exact match, or -1. An empty path matches nothing, so the
// empty entry RemoveEntry may leave is not taken for a file.
int FindEntry(const std::vector<std::u16string>& entries, const std::u16string& path)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (!path.empty() && entries[i] == path)
            return static_cast<int>(i);
    return -1;
}

// Changes the vector and the stored list together. The whole list is written back, so the entries
// must be freshly read, or changes stored in the meantime are lost.
void AppendEntry(std::vector<std::u16string>& entries, const std::u16string& path)
{
    // An empty stored list gains the path alone; otherwise it follows a ";".
    entries.push_back(path);
    WriteAutoSaveList(entries);
}

// Removes an entry as the stored form always did: a later entry with the ";" before it, the first
// one leaving the ";" after it, so older lists read the same.
void RemoveEntry(std::vector<std::u16string>& entries, int index)
{
    // From "a;b;c", removing index 1 stores "a;c" and removing index 0 stores ";b;c"; removing a
    // sole entry stores an empty text.
    if (index > 0)
        entries.erase(entries.begin() + index);
    else if (entries.size() > 1)
        entries[0].clear();
    else
        entries.clear();
    WriteAutoSaveList(entries);
}

std::u16string Text(const CString& text)
{
    return std::u16string(static_cast<LPCTSTR>(text));
}

fs::path PathOf(const CString& text)
{
    return fs::path(text.ToUTF8());
}

CString FromPath(const fs::path& path)
{
    return CString(path.string().c_str());
}

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

bool FileExists(const CString& path)
{
    return !path.IsEmpty() && platform::FileManager::fileExists(PathOf(path));
}

// folder and name with exactly one separator between them.
CString JoinFolder(const CString& folder, const CString& name)
{
    // An empty folder and "/" both strip to nothing, so the name "b" becomes "/b" in either case.
    std::u16string joined = Text(folder);
    while (!joined.empty() && joined.back() == u'/')
        joined.pop_back();
    joined += u'/';
    std::u16string rest = Text(name);
    size_t skip = 0;
    while (skip < rest.size() && rest[skip] == u'/')
        ++skip;
    joined += rest.substr(skip);
    return CString(joined.c_str());
}

} // namespace

// This and the next five methods are for a concrete document to supply: the base versions assert
// and otherwise do nothing or return an empty result.
bool CBaseEditDoc::AskRecoverAutoSave(const CString&)
{
    KV_ASSERT(0);
    return false;
}

void CBaseEditDoc::OpenRecoveredFile(const CString&, const CString&)
{
    KV_ASSERT(0);
}

void CBaseEditDoc::WriteAutoSaveFile()
{
    KV_ASSERT(0);
}

CString CBaseEditDoc::GetAutoSaveFolder()
{
    KV_ASSERT(0);
    return CString();
}

void CBaseEditDoc::StartAutoSaveTimer(int)
{
    KV_ASSERT(0);
}

void CBaseEditDoc::StopAutoSaveTimer()
{
    KV_ASSERT(0);
}

// Follows up each finished transaction. A save that OnAutoSaveTimer put off is made now; otherwise
// the timer is started, if autosaving is allowed and switched on. Nothing happens while the undo
// manager reports no change since the last save.
void CBaseEditDoc::OnTransactionEnd(int kind, UINT nIDName, UINT flags)
{
    CBaseDoc::OnTransactionEnd(kind, nIDName, flags);
    CUndoManager* pUndo = GetUndoManager();
    if (pUndo == nullptr || !pUndo->IsModifiedSinceSave())
        return;
    if (m_bAutoSavePending)
    {
        StopAutoSaveTimer();
        DoAutoSave();
    }
    else if (m_bAutoSaveAllowed && Preferences::GetAutoSave())
        StartAutoSaveTimer(Preferences::GetAutoSaveFreq() * 60000);
}

void CBaseEditDoc::OnDocumentChanged()
{
    if (!Preferences::GetAutoSave())
        return;
    if (CUndoManager* pUndo = GetUndoManager())
        pUndo->ClearSaveMark();
    StartAutoSaveTimer(Preferences::GetAutoSaveFreq() * 60000);
}

void CBaseEditDoc::OnAutoSaveTimer()
{
    // Stopped first, so that one start leads to one attempt; a later transaction or document
    // change starts it again.
    StopAutoSaveTimer();
    // An attempt that falls into serialization is dropped, not marked as pending; it is left to a
    // later start of the timer.
    if (m_model.m_bSerializing)
        return;
    CUndoManager* pUndo = GetUndoManager();
    if (pUndo != nullptr && pUndo->GetCurrentOperation() != nullptr)
    {
        // Writing now would store a half-made change, so the save waits for OnTransactionEnd.
        m_bAutoSavePending = true;
        return;
    }
    DoAutoSave();
}

// Writes the file only if there are changes since the last save, and clears the pending flag
// either way.
void CBaseEditDoc::DoAutoSave()
{
    CUndoManager* pUndo = GetUndoManager();
    if (pUndo != nullptr && pUndo->IsModifiedSinceSave())
    {
        m_bAutoSaving = true;
        std::vector<std::u16string> entries = ReadAutoSaveList();
        if (m_autoSavePath.IsEmpty())
        {
            // The path is chosen once and then kept, so the document goes on overwriting one
            // autosave file until DiscardAutoSave empties the path.
            m_autoSavePath = BuildAutoSavePath();
            entries = ReadAutoSaveList();
            // The entry is stored before the file is written. If the program ends in between,
            // FindAutoSaveFile meets an entry without a file and returns an empty path.
            AppendEntry(entries, Text(m_autoSavePath));
        }
        else if (FindEntry(entries, Text(m_autoSavePath)) < 0)
            AppendEntry(entries, Text(m_autoSavePath));
        WriteAutoSaveFile();
        pUndo->MarkSaved();
        m_bAutoSaving = false;
    }
    m_bAutoSavePending = false;
}

CString CBaseEditDoc::BuildAutoSavePath()
{
    const CString recorded = m_model.m_loadedPathname;
    // The name comes from the model's title, else from the stem of the document's file, else from
    // the untitled text. With no title, /docs/house.kvr gives "house" and the folder /docs.
    CString title = m_model.m_title;
    if (title.IsEmpty())
        title = recorded.IsEmpty() ? LoadText(kUntitledTitle) : FromPath(PathOf(recorded).stem());
    CString folder;
    if (!recorded.IsEmpty())
        folder = FromPath(PathOf(recorded).parent_path());
    if (folder.IsEmpty())
        folder = GetAutoSaveFolder();
    std::u16string name = Text(title);
    if (name.size() >= 4)
    {
        // A title may already carry the extension, in upper or lower case. It is cut off because
        // MakeAutoSaveName adds its own: "House.KVR" becomes "House".
        const CString tail(name.substr(name.size() - 4).c_str());
        if (tail.CompareNoCase(u".kvr") == 0)
            name.erase(name.size() - 4);
    }
    title = CString(name.c_str());

    const std::vector<std::u16string> entries = ReadAutoSaveList();
    // The number rises until the name is neither listed nor on disk, so that no other autosave is
    // overwritten. The first try has no number, the next ones end in _1, _2 and so on.
    CString candidate = MakeAutoSaveName(folder, title, 0);
    for (int n = 1; FindEntry(entries, Text(candidate)) >= 0 || FileExists(candidate); ++n)
        candidate = MakeAutoSaveName(folder, title, n);
    return candidate;
}

CString CBaseEditDoc::MakeAutoSaveName(const CString& folder, const CString& title, int n)
{
    // A ";" would split the list entry; a "/" would leave the folder.
    std::u16string cleanTitle = Text(title);
    for (char16_t& ch : cleanTitle)
        if (ch == u';' || ch == u'/')
            ch = u'_';
    // With a prefix P, the title "a/b" and n = 2 the file is called Pa_b_2.kvr; for n = 0 it is
    // Pa_b.kvr.
    CString name = LoadText(kAutoSavePrefix) + CString(cleanTitle.c_str());
    if (n != 0)
    {
        CString number;
        number.Format(u"_%d", n);
        name += number;
    }
    name += u".kvr";
    return JoinFolder(folder, name);
}

// Stops the timer in any case, but removes the file and its list entry only if the last save
// succeeded; until then the autosave may hold the only copy of the changes.
void CBaseEditDoc::DiscardAutoSave()
{
    StopAutoSaveTimer();
    if (m_autoSavePath.IsEmpty() || !m_bLastSaveSucceeded)
        return;
    platform::FileManager::removeItem(PathOf(m_autoSavePath));
    std::vector<std::u16string> entries = ReadAutoSaveList();
    const int index = FindEntry(entries, Text(m_autoSavePath));
    if (index >= 0)
        RemoveEntry(entries, index);
    else
        WriteAutoSaveList(entries);
    // With the path empty, the next DoAutoSave chooses a new name.
    m_autoSavePath.Empty();
}

// Finds the autosave that belongs to a document, or to an untitled one for a null or empty path.
// The entry leaves the list as it is found, even if its file is gone, in which case the result is
// empty.
CString CBaseEditDoc::FindAutoSaveFile(const CString* pDocumentPath)
{
    std::vector<std::u16string> entries = ReadAutoSaveList();
    if (entries.empty())
        return CString();
    CString key;
    if (pDocumentPath == nullptr || pDocumentPath->IsEmpty())
        key = JoinFolder(GetAutoSaveFolder(), LoadText(kAutoSavePrefix) + LoadText(kUntitledTitle));
    else
    {
        const fs::path path = PathOf(*pDocumentPath);
        key = JoinFolder(FromPath(path.parent_path()), LoadText(kAutoSavePrefix) + FromPath(path.stem()));
    }
    // The key carries no number and no extension: the first entry that begins with it.
    const std::u16string prefix = Text(key);
    int index = -1;
    for (size_t i = 0; i < entries.size(); ++i)
        if (!prefix.empty() && entries[i].compare(0, prefix.size(), prefix) == 0)
        {
            index = static_cast<int>(i);
            break;
        }
    if (index < 0)
        return CString();
    // Copied out first, because RemoveEntry erases or clears the string it comes from.
    const CString entry(entries[static_cast<size_t>(index)].c_str());
    RemoveEntry(entries, index);
    return FileExists(entry) ? entry : CString();
}

void CBaseEditDoc::RecoverAutoSave()
{
    const CString found = FindAutoSaveFile(nullptr);
    if (found.IsEmpty() || !AskRecoverAutoSave(found))
        return;
    const CString newPath = JoinFolder(FromPath(PathOf(found).parent_path()), LoadText(kUntitledTitle) + u".kvr");
    OpenRecoveredFile(found, newPath);
    m_model.m_loadedPathname = newPath;
    // Removed last, since OpenRecoveredFile is given this file to open.
    platform::FileManager::removeItem(PathOf(found));
}

// Cancels the tool whose operation is still open before a save; with no open operation the tools
// are left alone. A camera tool on top is popped first, so that the cancel reaches the tool
// beneath it.
void CBaseEditDoc::PrepareToolsForSave()
{
    CUndoManager* pActive = g_pActiveUndoManager;
    CToolManager* pManager = CToolManager::GetCurrent();
    if (pActive == nullptr || pActive->GetCurrentOperation() == nullptr || pManager == nullptr ||
        pManager->GetActiveTool() == nullptr)
        return;
    if (dynamic_cast<CCameraTool*>(pManager->GetActiveTool()) != nullptr)
        pManager->PopTool();
    pManager->CancelActiveTool(1, nullptr);
}
