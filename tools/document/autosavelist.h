// The process-wide list of autosave files, kept in the user defaults as entries joined by ";".
// Entries compare by the path they name, whole: a path never matches a longer entry that merely
// contains it.
//
// An entry is the autosave's path, optionally followed by fields of its own, each after a new line:
// "run=<id>", the run of the program that wrote it, and "original=<path>", the model it was made for
// when that model lies elsewhere (a folder the user could not write). Plain paths, as earlier versions
// wrote them, read as autosaves of a run that has ended.
//
// Each run holds a lock (flock) on a file of its own in the user's autosave folder for as long as it
// lives; the system lets go of it when the process ends, however it ends. An autosave is offered back
// only when the run that wrote it holds its lock no more.
//
// When the settings cannot be kept (the settings path is a folder, cannot be written), the list is
// kept in a file in the user's autosave folder, and read from there at the next start; when that
// cannot be written either, in memory, said once.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace autosave_list
{

using Entries = std::vector<std::u16string>;

// The entries of the stored text; an empty text has none, every ";" separates two (maybe empty) ones.
Entries Split(const std::u16string& text);
std::u16string Join(const Entries& entries);
// The index of the first entry naming the path; -1 for none or an empty path.
int Find(const Entries& entries, const std::u16string& path);
// The index of the first entry whose path begins with the prefix; -1 for none or an empty prefix.
int FindPrefix(const Entries& entries, const std::u16string& prefix);
// Removes an entry as the stored form always did: a later one with the ";" before it, the first one
// leaving the ";" after it, so that lists written earlier read the same. An index out of range does
// nothing.
void Remove(Entries& entries, int index);

// One entry's parts.
struct Record
{
    std::u16string path;
    std::u16string run;      // empty: written by an earlier version, or by a run without a lock
    std::u16string original; // empty: the model the autosave's name and folder tell
    bool operator==(const Record&) const = default;
};
Record ParseEntry(const std::u16string& entry);
std::u16string FormatEntry(const Record& record);

// The user's autosave folder ($XDG_DATA_HOME/Korvanta/Autosave); empty when there is none.
std::filesystem::path UserFolder();

// The list (the user defaults' "AutoSave", "AutoSaveFile", with what a file beside the autosaves or
// memory keeps while the settings cannot be kept).
Entries Read();
void Write(const Entries& entries);

// The id of this run, its lock taken in the folder on first use (a new one when the folder changes);
// empty when no lock could be had.
std::u16string CurrentRun(const std::filesystem::path& folder);
// Whether the run of the id holds its lock in the folder (this run's own included). A lock file left
// by a run that ended goes.
bool IsRunLive(const std::u16string& run, const std::filesystem::path& folder);
// Lets go of this run's lock and removes its file: the program is ending.
void EndRun();

// Whether the name is the program's autosave pattern, "AutoSave_*.kvr".
bool IsAutoSaveName(const std::filesystem::path& path);

// What becomes of a list entry at the start.
enum class Verdict
{
    Offer, // an autosave of a run that ended
    Live,  // an autosave of a program still running: kept in the list, not offered
    Drop,  // not an autosave of the program's (or gone): left out of the list, never deleted
};
struct Judgement
{
    Verdict verdict = Verdict::Drop;
    Record record;
    std::string reason; // why it is dropped; empty for an empty entry, which goes without a word
    // The file's identity (device, inode) when it is offered or live: two paths may name one file.
    unsigned long long device = 0;
    unsigned long long inode = 0;
};
// An entry is offered only when it names, by an absolute path, a regular file (not a link) of the
// autosave pattern that lies in its model's folder or in the user's autosave folder (userFolder).
Judgement Judge(const std::u16string& entry, const std::filesystem::path& userFolder);

// The start's review of the list: entries to drop leave it, each said in one line (to the sink), and
// the list is written back when that changed it; answers the records to offer, in list order.
std::vector<Record> TakeOffers(const std::filesystem::path& userFolder,
                               const std::function<void(const std::string&)>& say);

// Deletes an autosave file: only a regular file of the autosave pattern, never a folder or a link's
// target. False when there was nothing such to delete or it could not be deleted.
bool RemoveFile(const std::filesystem::path& path);

// Tests: forgets the list kept in memory.
void ResetForTests();

} // namespace autosave_list
