// User defaults: values by key in a file under $XDG_CONFIG_HOME/Korvanta/, rewritten atomically
// on every change (a value set to what it already is changes nothing; a DeferredSave holds the
// rewrites of many changes to one; a value that changes many times a second is held in memory and
// written later). One "key=value" line per entry, with "\\", "\n" and "\=" escapes.
//
// Another Korvanta (on another display) may share the file: a save reads it again and writes the
// keys this program changed over what it finds there, so that neither program's whole map undoes the
// other's changes.
//
// A file that is there but cannot be read (no read permission, a read error) is never written over:
// that is said once, the defaults serve, and this run's changes are kept in memory; each save reads
// the file again first, and once it can be read the changes are written over what it holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace platform
{

class UserDefaults
{
public:
    static UserDefaults& standard();

    std::optional<std::string> stringForKey(const std::string& key) const; // UTF-8
    long integerForKey(const std::string& key) const;                      // 0 when absent or not a number
    double doubleForKey(const std::string& key) const;                     // 0 when absent or not a number
    bool boolForKey(const std::string& key) const; // "YES", "true" or a non-zero number
    bool hasKey(const std::string& key) const { return m_values.count(key) != 0; }

    bool setString(const std::string& key, const std::string& value);
    bool setInteger(const std::string& key, long value);
    bool setDouble(const std::string& key, double value);
    bool setBool(const std::string& key, bool value);
    bool removeKey(const std::string& key);
    // For a value that changes on every mouse event (a window's frame while it is dragged): kept in
    // memory and written with the next save, at flush(), or once it has stayed unchanged for a
    // moment on the run loop, so that a drag costs one write, not one sync to the disk per step.
    void setStringLater(const std::string& key, const std::string& value);
    // Writes the changes held, if any (not while a DeferredSave lives: its end writes them).
    bool flush();

    // While one lives, changes are kept and the file is rewritten once, when the outermost one ends,
    // and only if something changed.
    class DeferredSave
    {
    public:
        DeferredSave();
        ~DeferredSave();
        DeferredSave(const DeferredSave&) = delete;
        DeferredSave& operator=(const DeferredSave&) = delete;
    };

    // Whether the store can be had: its file, when present, is a regular file, and the nearest existing
    // folder on its path is a folder this process may write into. Settled when the file is chosen.
    bool isReachable() const { return m_bReachable; }
    // Whether the file is there but could not be read when last tried: nothing is written to it then,
    // and changes stay in memory (a caller with a file of its own may keep its state beside it).
    bool isUnreadable() const { return m_bUnreadable; }
    // Takes the key's value as the file holds it now: another program on the same settings may have
    // changed it since this one read them. A change of this program's not written yet stays; a file
    // that cannot be read leaves the value as it was.
    void reloadKey(const std::string& key);

    // The file in use; tests point the defaults at a file of their own (which is then read).
    const std::filesystem::path& file() const { return m_file; }
    void setFile(const std::filesystem::path& file);

private:
    UserDefaults();
    void load();
    bool save();
    bool changed(const std::string& key);
    enum class Stored
    {
        Missing,
        Read,
        Unreadable, // there, but its bytes cannot be had
        NotAFile,
    };
    // The file's entries as they stand now, and how the read went (with the errno of an unreadable
    // file); the damaged lines it skipped and the first of them when asked.
    Stored readStored(std::map<std::string, std::string>& values, int& error, size_t* pDamaged = nullptr,
                      size_t* pFirstDamaged = nullptr) const;
    // Says once for the file in use that it cannot be read.
    void tellUnreadable(int error);

    std::filesystem::path m_file;
    std::map<std::string, std::string> m_values;
    std::set<std::string> m_changedKeys; // set or removed since the last save
    bool m_bReachable = false;
    bool m_bUnreadable = false;
    bool m_bToldUnreadable = false;
    int m_deferrals = 0;
    bool m_bUnsaved = false;
    std::uint64_t m_laterTimer = 0; // the run loop's timer that writes the values held for later
};

} // namespace platform
