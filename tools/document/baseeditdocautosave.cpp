// Autosave of the editing document: the timer's follow-up of changes, the autosave file's name and
// place, and the process-wide list of autosave files kept in the preferences.
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/cexception.h"
#include "foundation/filepath.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/base/files.h"
#include "platform/base/pathtext.h"
#include "tools/camera/cameratool.h"
#include "tools/document/autosavelist.h"
#include "tools/document/baseeditdoc.h"
#include "view/document/preferences.h"

namespace fs = std::filesystem;

namespace
{

constexpr UINT kUntitledTitle = 20353;
constexpr UINT kAutoSavePrefix = 20560;

std::u16string Text(const CString& text)
{
    return std::u16string(static_cast<LPCTSTR>(text));
}

fs::path PathOf(const CString& text)
{
    return PathFromCString(text);
}

CString FromPath(const fs::path& path)
{
    return CStringFromPath(path);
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

// The entry of an autosave: it names this run, whose lock keeps another start from offering the file
// while this program lives, and the model when the autosave lies elsewhere.
autosave_list::Record RecordOf(const CString& autoSavePath, const CString& loadedPath)
{
    autosave_list::Record record;
    record.path = Text(autoSavePath);
    record.run = autosave_list::CurrentRun(autosave_list::UserFolder());
    if (!loadedPath.IsEmpty() && PathOf(loadedPath).parent_path() != PathOf(autoSavePath).parent_path())
        record.original = Text(loadedPath);
    return record;
}

} // namespace

bool CBaseEditDoc::AskRecoverAutoSave(const CString&)
{
    KV_ASSERT(0);
    return false;
}

bool CBaseEditDoc::OpenRecoveredFile(const CString&, const CString&)
{
    KV_ASSERT(0);
    return false;
}

bool CBaseEditDoc::WriteAutoSaveFile()
{
    KV_ASSERT(0);
    return false;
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
    StopAutoSaveTimer();
    if (m_model.m_bSerializing)
        return;
    CUndoManager* pUndo = GetUndoManager();
    if (pUndo != nullptr && pUndo->GetCurrentOperation() != nullptr)
    {
        m_bAutoSavePending = true;
        return;
    }
    DoAutoSave();
}

void CBaseEditDoc::DoAutoSave()
{
    CUndoManager* pUndo = GetUndoManager();
    if (pUndo != nullptr && pUndo->IsModifiedSinceSave())
    {
        m_bAutoSaving = true;
        if (m_autoSavePath.IsEmpty())
            m_autoSavePath = BuildAutoSavePath();
        const autosave_list::Record record = RecordOf(m_autoSavePath, m_model.m_loadedPathname);
        bool bListed = false;
        {
            const autosave_list::Hold hold;
            autosave_list::Entries entries = autosave_list::Read();
            const int index = autosave_list::Find(entries, record.path);
            bListed = index >= 0;
            if (!bListed)
            {
                entries.push_back(autosave_list::FormatEntry(record));
                autosave_list::Write(entries);
            }
            else
            {
                // An autosave taken back from an ended run is this run's now; what its writes left stays
                // recorded until this write replaces it.
                autosave_list::Record listed = autosave_list::ParseEntry(entries[static_cast<size_t>(index)]);
                if (listed.run != record.run || listed.original != record.original)
                {
                    listed.run = record.run;
                    listed.original = record.original;
                    entries[static_cast<size_t>(index)] = autosave_list::FormatEntry(listed);
                    autosave_list::Write(entries);
                }
            }
        }
        // Only what was written counts as kept: a failed autosave leaves the changes to the next one.
        if (WriteAutoSaveFile())
        {
            // A writer that did not say what it left before its file took the autosave's place is
            // recorded by the file as it stands now.
            autosave_list::NoteWritten(record, PathOf(m_autoSavePath));
            pUndo->MarkSaved();
        }
        else if (!bListed && !FileExists(m_autoSavePath))
        {
            const autosave_list::Hold hold;
            autosave_list::Entries entries = autosave_list::Read();
            autosave_list::Remove(entries, autosave_list::Find(entries, Text(m_autoSavePath)));
            autosave_list::Write(entries);
        }
        m_bAutoSaving = false;
    }
    m_bAutoSavePending = false;
}

void CBaseEditDoc::NoteAutoSaveWritten(const fs::path& written)
{
    if (!m_autoSavePath.IsEmpty())
        autosave_list::NoteWritten(RecordOf(m_autoSavePath, m_model.m_loadedPathname), written);
}

CString CBaseEditDoc::BuildAutoSavePath()
{
    const CString recorded = m_model.m_loadedPathname;
    CString title = m_model.m_title;
    if (title.IsEmpty())
        title = recorded.IsEmpty() ? LoadText(kUntitledTitle) : FromPath(PathOf(recorded).stem());
    CString folder;
    if (!recorded.IsEmpty())
        folder = FromPath(PathOf(recorded).parent_path());
    // A model in a folder the user may not write to (a shared or read-only one) still gets its autosave.
    if (!folder.IsEmpty() && !platform::FileManager::isWritable(PathOf(folder)))
        folder.Empty();
    if (folder.IsEmpty())
        folder = GetAutoSaveFolder();
    std::u16string name = Text(title);
    if (name.size() >= 4)
    {
        const CString tail(name.substr(name.size() - 4).c_str());
        if (tail.CompareNoCase(u".kvr") == 0)
            name.erase(name.size() - 4);
    }
    title = CString(name.c_str());

    const autosave_list::Entries entries = autosave_list::Read();
    CString candidate = MakeAutoSaveName(folder, title, 0);
    for (int n = 1; autosave_list::Find(entries, Text(candidate)) >= 0 || FileExists(candidate); ++n)
        candidate = MakeAutoSaveName(folder, title, n);
    return candidate;
}

CString CBaseEditDoc::MakeAutoSaveName(const CString& folder, const CString& title, int n)
{
    // A ";" or a new line would split the list entry; a "/" would leave the folder.
    std::u16string cleanTitle = Text(title);
    for (char16_t& ch : cleanTitle)
        if (ch == u';' || ch == u'/' || ch == u'\n' || ch == u'\0')
            ch = u'_';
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

void CBaseEditDoc::DiscardAutoSave()
{
    StopAutoSaveTimer();
    if (m_autoSavePath.IsEmpty() || !m_bLastSaveSucceeded)
        return;
    // Only the autosave file a write left: never a folder, or whatever else came to stand at its name.
    autosave_list::Discard(Text(m_autoSavePath));
    m_autoSavePath.Empty();
}

CString CBaseEditDoc::FindAutoSaveFile(const CString* pDocumentPath)
{
    const autosave_list::Hold hold;
    autosave_list::Entries entries = autosave_list::Read();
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
    const int index = autosave_list::FindPrefix(entries, Text(key));
    if (index < 0)
        return CString();
    const CString entry(autosave_list::ParseEntry(entries[static_cast<size_t>(index)]).path.c_str());
    autosave_list::Remove(entries, index);
    autosave_list::Write(entries);
    return FileExists(entry) ? entry : CString();
}

bool CBaseEditDoc::RecoverAutoSave(const CString& autoSavePath)
{
    const std::u16string path = Text(autoSavePath);
    if (!FileExists(autoSavePath) || !AskRecoverAutoSave(autoSavePath))
    {
        autosave_list::GiveBack(path);
        return false;
    }
    const CString original = OriginalPathOfAutoSave(autoSavePath);
    if (!OpenRecoveredFile(autoSavePath, original))
    {
        autosave_list::GiveBack(path);
        return false;
    }
    m_model.m_loadedPathname = original;
    // The file stays until the user decides: the next autosave rewrites it rather than start another
    // beside it, and a save or Don't Save discards it. It is this run's at once, so that no other start
    // offers it, nor deletes what this document shows.
    m_autoSavePath = autoSavePath;
    autosave_list::TakeOver(path);
    return true;
}

CString CBaseEditDoc::OriginalPathOfAutoSave(const CString& autoSavePath)
{
    // An autosave kept away from its model (the model's folder could not be written) names it.
    const autosave_list::Entries entries = autosave_list::Read();
    if (const int index = autosave_list::Find(entries, Text(autoSavePath)); index >= 0)
    {
        const autosave_list::Record record = autosave_list::ParseEntry(entries[static_cast<size_t>(index)]);
        if (!record.original.empty())
            return CString(record.original.c_str());
    }
    const fs::path autoSave = PathOf(autoSavePath);
    const std::u16string prefix = Text(LoadText(kAutoSavePrefix));
    std::u16string name = platform::pathString(autoSave.stem()).units();
    if (autoSave.extension() != ".kvr" || name.compare(0, prefix.size(), prefix) != 0)
        return CString();
    name.erase(0, prefix.size());
    const fs::path folder = autoSave.parent_path();
    auto inFolder = [&folder](const std::u16string& title)
    { return folder / platform::pathFromUnits(title + u".kvr"); };
    std::u16string unnumbered = name;
    if (const size_t bar = name.rfind(u'_');
        bar != std::u16string::npos && bar + 1 < name.size() &&
        name.find_first_not_of(u"0123456789", bar + 1) == std::u16string::npos)
        unnumbered.erase(bar);
    const std::u16string untitled = Text(LoadText(kUntitledTitle));
    if (unnumbered == untitled && PathOf(JoinFolder(GetAutoSaveFolder(), CString())) == folder / "")
        return CString();
    const fs::path chosen = unnumbered != name && !platform::FileManager::fileExists(inFolder(name))
                                ? inFolder(unnumbered)
                                : inFolder(name);
    return CStringFromPath(chosen);
}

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
