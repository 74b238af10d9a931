// The process-wide list of autosave files, kept in the user defaults as entries joined by ";".
// Entries compare by the path they name, whole: a path never matches a longer entry that merely
// contains it. A path is kept as file names are kept as text (platform/base/pathtext.h): its bytes come
// back exactly, a name that is not UTF-8 included.
//
// An entry is the autosave's path, optionally followed by fields of its own, each after a new line:
// "run=<id>", the run of the program that wrote it or took it over; "original=<path>", the model it was
// made for when that model lies elsewhere (a folder the user could not write); "written=<stamp>", what
// the last write left (the file's inode, size and modification time), and "previous=<stamp>", what the
// write before it left, for a run that ended between the two. Plain paths, as earlier versions wrote
// them, are read still, as autosaves of a run that has ended whose write nothing records.
//
// Each run holds a lock (flock) on a file of its own in the user's autosave folder for as long as it
// lives; the system lets go of it when the process ends, however it ends. An autosave is offered back
// only when the run that wrote it holds its lock no more, and only when the file is the one a write of
// the program left: a regular file of this user, of the pattern, whose stamp the entry records. Another
// program of the same user (on another display) reads and changes the list too: each change reads it
// anew and writes it back under a lock on the autosave folder.
//
// When the settings cannot be kept (the settings path is a folder, cannot be written or read), the list
// is kept in a file in the user's autosave folder, and read from there at the next start; when that
// cannot be written either, in memory, said once.
#pragma once

#include <cstdint>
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

// What a write left at the autosave's name: another file put there, or the bytes changed, no longer
// match. All zero: nothing recorded.
struct Stamp
{
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0; // nanoseconds since the epoch
    bool empty() const { return inode == 0 && size == 0 && modified == 0; }
    bool operator==(const Stamp&) const = default;
};
// The stamp of the file at the path (not a link's target); false when there is no such file.
bool StampOfFile(const std::filesystem::path& path, Stamp* pStamp);

// One entry's parts.
struct Record
{
    std::u16string path;
    std::u16string run;      // empty: written by an earlier version, or by a run without a lock
    std::u16string original; // empty: the model the autosave's name and folder tell
    Stamp written;
    Stamp previous;
    bool operator==(const Record&) const = default;
};
Record ParseEntry(const std::u16string& entry);
std::u16string FormatEntry(const Record& record);

// The user's autosave folder ($XDG_DATA_HOME/Korvanta/Autosave); empty when there is none.
std::filesystem::path UserFolder();

// The list as it stands now (the user defaults' "AutoSave", "AutoSaveFile", read again from their file,
// with what a file beside the autosaves or memory keeps while the settings cannot be kept).
Entries Read();
void Write(const Entries& entries);

// While one lives, no other run of the program changes the list: whatever reads the list to change it
// holds one from the read to the write. One inside another of the same run shares its hold.
class Hold
{
public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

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

// An autosave was written: the file at `written` (the temporary about to take the autosave's place, or
// the autosave itself) is what the entry of record.path records from now on, under the record's run
// and original; the stamp it had before stays as the previous one.
void NoteWritten(const Record& record, const std::filesystem::path& written);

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
// An entry of a live run is kept as it is. Another is offered only when it names, by an absolute path,
// a regular file (not a link) of this user and of the autosave pattern that lies in its model's folder
// or in the user's autosave folder (userFolder), and that is the file the entry's last or previous
// write left.
Judgement Judge(const std::u16string& entry, const std::filesystem::path& userFolder);

// The start's review of the list: entries to drop leave it, each said in one line (to the sink); the
// autosaves to offer become this run's at once, so that no other start offers them while this one
// does, or while this one keeps what the user opened. Answers the records to offer as they were (with
// the run that wrote them), in list order.
std::vector<Record> TakeOffers(const std::filesystem::path& userFolder,
                               const std::function<void(const std::string&)>& say);
// The offered autosave was not taken (Later, the alert went away, it could not be read): it goes back
// to the run that wrote it, to be offered at a later start.
void GiveBack(const std::u16string& path);
// The autosave opened is this run's from now on (it stays so when it was taken with the offer).
void TakeOver(const std::u16string& path);

// Deletes an autosave and leaves the list without its entry. The file goes only when it is a regular
// file of this user, of the autosave pattern, and the one a write recorded (in the entry, or by this
// run); anything else at the name stays, said in one line. Answers whether the file was deleted.
bool Discard(const std::u16string& path);

// Tests: forgets the list kept in memory and what this run wrote and took.
void ResetForTests();

} // namespace autosave_list
