// Fuzz target of the recovery road at the start: any autosave list, as the settings hand it back, gives
// the files offered back, and Discard of each offer deletes that file alone. All of it happens in a
// scratch folder of the target's own (on a memory file system when there is one): in the input, "@"
// stands for that folder, "#" for the id of a run that is alive (the target's own), "%" for what the
// write of an ended run's autosave left (its stamp) and "&" for the stamp of a copy made by hand
// (another user's, where the target may give it away). Whatever the list says, the user's model, a
// folder named like an autosave, a link and the copy stay as they were, a file goes only when it was
// an offer and was discarded, an autosave of the live run is never offered, and every offer is a
// regular file of this user and of the autosave pattern by an absolute path, the file its entry's
// stamp records. Never a crash, undefined behaviour or a leak.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/profile.h"
#include "platform/base/defaults.h"
#include "platform/base/log.h"
#include "platform/base/pathtext.h"
#include "platform/base/string.h"
#include "tools/document/autosavelist.h"

namespace fs = std::filesystem;

namespace
{

fs::path g_root;
fs::path g_userFolder;
std::u16string g_liveRun;
bool g_bCopyGivenAway = false;

const char kModel[] = "models/box.kvr";
const char kEndedAutoSave[] = "models/AutoSave_box.kvr";
const char kFolderLikeAutoSave[] = "models/AutoSave_dir.kvr";
const char kFolderContent[] = "models/AutoSave_dir.kvr/AutoSave_inner.kvr";
const char kOtherFolderFile[] = "models/sub/AutoSave_deep.kvr";
const char kLink[] = "models/AutoSave_link.kvr";
const char kLiveAutoSave[] = "data/Korvanta/Autosave/AutoSave_Untitled.kvr";
const char kCopiedAutoSave[] = "models/AutoSave_copy.kvr";

void Put(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The scratch folder's files as the run begins, and again wherever an input's Discard took one.
void Lay()
{
    fs::create_directories(g_root / "models" / "sub");
    fs::create_directories(g_root / kFolderLikeAutoSave);
    fs::create_directories(g_userFolder);
    for (const char* file : {kModel, kEndedAutoSave, kFolderContent, kOtherFolderFile, kLiveAutoSave})
        if (!fs::exists(g_root / file))
            Put(g_root / file, file);
    if (!fs::exists(g_root / kCopiedAutoSave))
    {
        Put(g_root / kCopiedAutoSave, kCopiedAutoSave);
        // Another user's where the target may give it away: then it is never offered.
        g_bCopyGivenAway = ::geteuid() == 0 && ::chown((g_root / kCopiedAutoSave).c_str(), 65534, 65534) == 0;
    }
    std::error_code error;
    if (!fs::is_symlink(fs::symlink_status(g_root / kLink, error)))
        fs::create_symlink(g_root / kModel, g_root / kLink, error);
}

// The model, the folder and the link are as they were; each autosave-named file that is gone was
// an offer the user discarded.
bool Intact(const std::set<fs::path>& discarded)
{
    std::error_code error;
    if (!fs::is_regular_file(g_root / kModel, error) ||
        !fs::is_directory(g_root / kFolderLikeAutoSave, error) ||
        !fs::is_symlink(fs::symlink_status(g_root / kLink, error)))
        return false;
    for (const char* file : {kEndedAutoSave, kFolderContent, kOtherFolderFile, kLiveAutoSave})
        if (!fs::exists(g_root / file, error) && discarded.count(g_root / file) == 0)
            return false;
    return fs::is_regular_file(g_root / kCopiedAutoSave, error) ||
           (!g_bCopyGivenAway && discarded.count(g_root / kCopiedAutoSave) != 0);
}

std::u16string StampText(const char* file)
{
    autosave_list::Record record;
    record.path = u"x";
    if (!autosave_list::StampOfFile(g_root / file, &record.written))
        return std::u16string();
    // "x\nwritten=<stamp>": the stamp as an entry writes it.
    const std::u16string entry = autosave_list::FormatEntry(record);
    return entry.substr(entry.find(u'=') + 1);
}

std::u16string Replaced(const std::u16string& text)
{
    const std::u16string root = g_root.u16string();
    const std::u16string ended = StampText(kEndedAutoSave);
    const std::u16string copied = StampText(kCopiedAutoSave);
    std::u16string out;
    for (const char16_t c : text)
    {
        if (c == u'@')
            out += root;
        else if (c == u'#')
            out += g_liveRun;
        else if (c == u'%')
            out += ended;
        else if (c == u'&')
            out += copied;
        else
            out.push_back(c);
    }
    return out;
}

// The offer is the file its entry records: regular, this user's, of the pattern, with a recorded stamp.
bool IsProvedOffer(const autosave_list::Record& offer)
{
    const fs::path path = platform::pathFromUnits(offer.path);
    struct stat info
    {
    };
    if (!path.is_absolute() || !autosave_list::IsAutoSaveName(path) || ::lstat(path.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || offer.run == g_liveRun)
        return false;
    autosave_list::Stamp stamp;
    return autosave_list::StampOfFile(path, &stamp) && (stamp == offer.written || stamp == offer.previous);
}

bool InScratch(const fs::path& path)
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error)
        return false;
    const std::string root = g_root.string() + "/";
    return resolved.string().compare(0, root.size(), root) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A memory file system keeps the settings' and the list's syncs off the disk.
    std::error_code error;
    const fs::path base = fs::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0
                              ? fs::path("/dev/shm")
                              : fs::temp_directory_path();
    g_root = fs::canonical(base) / ("kv_recovery_fuzz_" + std::to_string(::getpid()));
    fs::remove_all(g_root, error);
    fs::create_directories(g_root / "data");
    ::setenv("XDG_DATA_HOME", (g_root / "data").c_str(), 1);
    g_userFolder = autosave_list::UserFolder();
    Lay();
    platform::UserDefaults::standard().setFile(g_root / "defaults.conf");
    g_liveRun = autosave_list::CurrentRun(g_userFolder);
    if (g_liveRun.empty())
        std::abort();
    // The lines of dropped entries are the road's own output, not the fuzzer's.
    platform::setLogSink([](const std::string&) {});
    std::atexit(
        []
        {
            std::error_code ignored;
            fs::remove_all(g_root, ignored);
        });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::u16string list =
        Replaced(platform::String::fromUTF8(std::string(reinterpret_cast<const char*>(data), size)).units());
    WriteProfileString(u"AutoSave", u"AutoSaveFile", list.c_str());

    const std::vector<autosave_list::Record> offers = autosave_list::TakeOffers(g_userFolder, {});
    std::set<fs::path> discarded;
    for (const autosave_list::Record& offer : offers)
    {
        const fs::path path = platform::pathFromUnits(offer.path);
        std::error_code same;
        if (!IsProvedOffer(offer) ||
            (g_bCopyGivenAway && fs::equivalent(path, g_root / kCopiedAutoSave, same)))
            std::abort();
        // Discard, as the user would answer; only in the scratch folder: a real autosave named by
        // the input is offered, never deleted here.
        if (InScratch(path))
        {
            std::error_code error;
            discarded.insert(fs::canonical(path, error));
            autosave_list::Discard(offer.path);
        }
        else
            autosave_list::GiveBack(offer.path);
    }
    // Whatever stays listed is the live run's or another offer; every dropped entry is gone.
    for (const std::u16string& entry : autosave_list::Read())
        if (autosave_list::Judge(entry, g_userFolder).verdict == autosave_list::Verdict::Drop &&
            !autosave_list::ParseEntry(entry).path.empty())
        {
            // A file an offer's Discard just took is gone now: that entry is the user's answer's.
            bool bOffered = false;
            for (const autosave_list::Record& offer : offers)
                bOffered = bOffered || offer.path == autosave_list::ParseEntry(entry).path;
            if (!bOffered)
                std::abort();
        }
    if (!Intact(discarded))
        std::abort();
    Lay();
    return 0;
}
