/*
 * Serves reads from a map in memory and carries changes to the file by merging. A setter updates
 * m_values, then changed() notes the key in m_changedKeys and either saves at once or leaves
 * m_bUnsaved set for the end of the outermost DeferredSave; setStringLater() leaves the write to a
 * run loop timer instead. save() reads the file anew through readStored(), lays the noted keys
 * over what it finds and writes the whole. load() and reloadKey() read through readStored() too,
 * and its result decides what may follow. No lock is taken here, so callers must not use the map,
 * flags and timer from several threads at once.
 */
#include "platform/base/defaults.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/base/files.h"
#include "platform/base/log.h"
#include "platform/base/runloop.h"

namespace platform
{

namespace
{

// Seconds a value held for later stays unchanged before it is written.
constexpr double kQuietBeforeWrite = 1.0;

// Keeps an entry on one line. Only a key needs its "=" escaped, since parseLine() splits at the
// first bare one: key "a=b" with value "c=d" becomes "a\=b=c=d" and comes back as the same pair.
std::string escape(const std::string& s, bool key)
{
    std::string out;
    for (char c : s)
    {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (key && c == '=')
            out += "\\=";
        else
            out.push_back(c);
    }
    return out;
}

// Splits an escaped line at its first unescaped "=".
bool parseLine(const std::string& line, std::string& key, std::string& value)
{
    std::string* out = &key;
    bool sawEquals = false;
    for (size_t i = 0; i < line.size(); ++i)
    {
        char c = line[i];
        // An escaped character is taken here, before the test for "=", so "\=" never splits the
        // line. A backslash that ends the line has nothing to escape and is kept as itself.
        if (c == '\\' && i + 1 < line.size())
        {
            char e = line[++i];
            out->push_back(e == 'n' ? '\n' : e == 'r' ? '\r' : e);
        }
        else if (c == '=' && !sawEquals)
        {
            sawEquals = true;
            out = &value;
        }
        else
        {
            out->push_back(c);
        }
    }
    // "a=" is a valid entry with an empty value; "=x" and a line without a bare "=" are refused.
    return sawEquals && !key.empty();
}

} // namespace

UserDefaults::UserDefaults() : m_file(configDirectory() / "Korvanta" / "defaults.conf")
{
    load();
}

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults;
    return defaults;
}

void UserDefaults::setFile(const std::filesystem::path& file)
{
    // Changes held for the file in use go to it, not to the next one.
    if (m_bUnsaved)
        save();
    m_file = file;
    // Cleared before load(), which may have to tell of the new file.
    m_bToldUnreadable = false;
    load();
}

namespace
{

// With only the home folder there, ~/.config/Korvanta and ~/.config are passed over and the home
// folder decides.
bool storeReachable(const fs::path& file)
{
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (fs::exists(status))
        return fs::is_regular_file(status) && FileManager::isWritable(file.parent_path());
    // The folders are made on the first write: the nearest existing one must take them.
    for (fs::path folder = file.parent_path(); !folder.empty(); folder = folder.parent_path())
    {
        const fs::file_status folderStatus = fs::status(folder, error);
        if (fs::exists(folderStatus))
            return fs::is_directory(folderStatus) && FileManager::isWritable(folder);
        // The root is its own parent, so without this stop the loop would not end there. A
        // relative path runs out into an empty one instead.
        if (folder == folder.parent_path())
            break;
    }
    return false;
}

} // namespace

// Adds to `values` without emptying it first, so callers pass an empty map. The two damage counts
// are set only when the result is Read.
UserDefaults::Stored UserDefaults::readStored(std::map<std::string, std::string>& values, int& error,
                                              size_t* pDamaged, size_t* pFirstDamaged) const
{
    error = 0;
    std::error_code statusError;
    // A missing file can set statusError as well, so the type is what tells it from a file that
    // cannot be looked at.
    const fs::file_status status = fs::status(m_file, statusError);
    // A folder on the way that may not be searched hides whether the file is there: it is taken to be.
    if (statusError && status.type() != fs::file_type::not_found)
    {
        error = statusError.value();
        return Stored::Unreadable;
    }
    if (!fs::exists(status))
        return Stored::Missing;
    if (!fs::is_regular_file(status))
        return Stored::NotAFile;
    // Opening a stream reports no reason of its own; a value left from an earlier call would
    // otherwise be taken for this failure's.
    errno = 0;
    std::ifstream in(m_file, std::ios::binary);
    if (!in)
    {
        error = errno != 0 ? errno : EIO;
        // Gone between the look and the open: there is nothing to keep.
        return error == ENOENT ? Stored::Missing : Stored::Unreadable;
    }
    std::string line;
    size_t lineNumber = 0;
    size_t damaged = 0;
    size_t firstDamaged = 0;
    while (std::getline(in, line))
    {
        ++lineNumber;
        std::string key, value;
        // When a key stands on several lines, the last one wins. Empty lines count towards the
        // line number but not as damage.
        if (parseLine(line, key, value))
            values[key] = value;
        else if (!line.empty() && ++damaged == 1)
            firstDamaged = lineNumber;
    }
    // The end of the file sets other bits than bad(), so this is a true read error. The entries
    // read so far are dropped, so that part of a file is never taken for all of it.
    if (in.bad())
    {
        error = EIO;
        values.clear();
        return Stored::Unreadable;
    }
    if (pDamaged != nullptr)
        *pDamaged = damaged;
    if (pFirstDamaged != nullptr)
        *pFirstDamaged = firstDamaged;
    return Stored::Read;
}

void UserDefaults::tellUnreadable(int error)
{
    if (m_bToldUnreadable)
        return;
    m_bToldUnreadable = true;
    logLine("The settings file " + m_file.string() + " cannot be read (" + std::strerror(error) +
            "): it is left as it is and the defaults are used; changes made now are kept until it can be "
            "read.");
}

// The other entries read are thrown away, so only this key moves. A missing file also leaves the
// value as it was, while a file read without the key removes it.
void UserDefaults::reloadKey(const std::string& key)
{
    if (m_changedKeys.count(key) != 0)
        return;
    std::map<std::string, std::string> stored;
    int error = 0;
    const Stored state = readStored(stored, error);
    if (state != Stored::Read)
        return;
    const auto found = stored.find(key);
    if (found != stored.end())
        m_values[key] = found->second;
    else
        m_values.erase(key);
}

void UserDefaults::load()
{
    m_values.clear();
    m_changedKeys.clear();
    m_bUnreadable = false;
    m_bReachable = storeReachable(m_file);
    size_t damaged = 0;
    size_t firstDamaged = 0;
    int error = 0;
    switch (readStored(m_values, error, &damaged, &firstDamaged))
    {
    case Stored::NotAFile:
    {
        std::error_code error;
        logLine("Settings cannot be kept: " + m_file.string() + " is " +
                (fs::is_directory(m_file, error) ? "a folder" : "not a file") +
                ". The defaults are used and changes are not saved.");
        return;
    }
    case Stored::Unreadable:
        m_bUnreadable = true;
        tellUnreadable(error);
        return;
    case Stored::Missing:
    case Stored::Read:
        break;
    }
    // Said once, as the file is read: the values it could not give take their defaults.
    if (damaged != 0)
        logLine("The settings file " + m_file.string() + " is damaged: " + std::to_string(damaged) +
                (damaged == 1 ? " line" : " lines") + " (the first is line " + std::to_string(firstDamaged) +
                ") cannot be read as \"key=value\". Their settings take their defaults.");
}

UserDefaults::DeferredSave::DeferredSave()
{
    ++standard().m_deferrals;
}

UserDefaults::DeferredSave::~DeferredSave()
{
    UserDefaults& defaults = standard();
    // With two nested, the inner one takes the count from 2 to 1 and writes nothing; the outer one
    // reaches 0 and writes for both.
    if (--defaults.m_deferrals == 0 && defaults.m_bUnsaved)
        defaults.save();
}

bool UserDefaults::changed(const std::string& key)
{
    m_changedKeys.insert(key);
    m_bUnsaved = true;
    // While a save is deferred, true means the change is held, not that it is on disk.
    return m_deferrals > 0 || save();
}

bool UserDefaults::save()
{
    // This save also writes the values held for later, so their timer has nothing left to do.
    if (m_laterTimer != 0)
    {
        RunLoop::main().cancelTimer(m_laterTimer);
        m_laterTimer = 0;
    }
    // What another program wrote since is kept, except where this one changed the key itself.
    std::map<std::string, std::string> stored;
    int error = 0;
    const Stored state = readStored(stored, error);
    if (state == Stored::Unreadable || state == Stored::NotAFile)
    {
        // Never written over unread: the changes wait in memory for a save that can read it.
        if (state == Stored::Unreadable)
        {
            m_bUnreadable = true;
            tellUnreadable(error);
        }
        // m_changedKeys is left as it is too, so the next save still knows which keys to lay over
        // the file.
        m_bUnsaved = true;
        return false;
    }
    m_bUnreadable = false;
    m_bUnsaved = false;
    // If the file held a=1 and b=2, this program set a=3 and another wrote b=5, the result is a=3
    // and b=5, in memory as well. A missing file has nothing to merge, so all of m_values is
    // written.
    if (state == Stored::Read)
    {
        for (const std::string& key : m_changedKeys)
        {
            const auto ours = m_values.find(key);
            // A changed key that is no longer in m_values was removed here, so it is taken out of
            // the file's entries too.
            if (ours != m_values.end())
                stored[key] = ours->second;
            else
                stored.erase(key);
        }
        m_values = std::move(stored);
    }
    m_changedKeys.clear();
    std::string text;
    for (const auto& [key, value] : m_values)
        text += escape(key, true) + "=" + escape(value, false) + "\n";
    FileManager::createDirectory(m_file.parent_path(), true);
    if (!FileManager::writeAtomically(m_file, text))
    {
        logLine("Cannot write the user defaults to " + m_file.string());
        return false;
    }
    return true;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

long UserDefaults::integerForKey(const std::string& key) const
{
    auto it = m_values.find(key);
    // Reads the leading number, so "12px" gives 12; a number out of range gives the nearest limit
    // of long.
    return it == m_values.end() ? 0 : std::strtol(it->second.c_str(), nullptr, 10);
}

double UserDefaults::doubleForKey(const std::string& key) const
{
    auto it = m_values.find(key);
    return it == m_values.end() ? 0.0 : std::strtod(it->second.c_str(), nullptr);
}

bool UserDefaults::boolForKey(const std::string& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end())
        return false;
    const std::string& v = it->second;
    if (v == "YES" || v == "yes" || v == "true" || v == "TRUE")
        return true;
    // "NO" has no leading digits and gives 0, hence false; "2" gives true. Spellings not listed
    // above, such as "Yes", are false as well.
    return std::strtol(v.c_str(), nullptr, 10) != 0;
}

bool UserDefaults::setString(const std::string& key, const std::string& value)
{
    if (key.empty())
        return false;
    // Rewriting the file with nothing new in it would only cost a sync to the disk.
    const auto [it, inserted] = m_values.try_emplace(key, value);
    // `inserted` is tested because a new key already holds the value by now and would look
    // unchanged.
    if (!inserted && it->second == value)
        return true;
    it->second = value;
    return changed(key);
}

bool UserDefaults::setInteger(const std::string& key, long value)
{
    return setString(key, std::to_string(value));
}

bool UserDefaults::setDouble(const std::string& key, double value)
{
    char buf[64];
    // 17 significant digits bring a double back exactly: 0.1 is stored as 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", value);
    return setString(key, buf);
}

bool UserDefaults::setBool(const std::string& key, bool value)
{
    return setString(key, value ? "YES" : "NO");
}

void UserDefaults::setStringLater(const std::string& key, const std::string& value)
{
    if (key.empty())
        return;
    const auto [it, inserted] = m_values.try_emplace(key, value);
    if (!inserted && it->second == value)
        return;
    it->second = value;
    // Notes the change directly, since changed() could save at once.
    m_changedKeys.insert(key);
    m_bUnsaved = true;
    // The write waits until the value has been still for a moment: a drag by the window manager
    // ends without telling the application.
    RunLoop& loop = RunLoop::main();
    // Each new value restarts the wait: changes at 0, 0.4 and 0.8 seconds lead to one write at
    // about 1.8.
    if (m_laterTimer != 0)
        loop.cancelTimer(m_laterTimer);
    m_laterTimer = loop.performAfterDelay(
        kQuietBeforeWrite,
        [this]
        {
            // The timer has fired, so its number is dropped before save() could try to cancel it.
            // If a DeferredSave is alive, flush() writes nothing and its end does.
            m_laterTimer = 0;
            flush();
        },
        kCommonRunLoopModes);
}

bool UserDefaults::flush()
{
    if (!m_bUnsaved || m_deferrals > 0)
        return true;
    return save();
}

bool UserDefaults::removeKey(const std::string& key)
{
    // Removing an absent key succeeds without a write.
    if (m_values.erase(key) == 0)
        return true;
    return changed(key);
}

} // namespace platform
