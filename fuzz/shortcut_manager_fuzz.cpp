// Fuzz target of the shortcut manager's road over the user's shortcuts file: any bytes in the user's
// file are loaded (or the defaults used), a change made or not, and the list saved as a quit saves it.
// A run that changed nothing leaves the file's bytes as they were; a file that is written reads back as
// the manager's list; a file that could not be read is never lost: when a change is written it stands
// aside, byte for byte, as "Shortcuts.plist.bad". The user's folder and the program's resources are a
// scratch folder.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "app/preferences/macshortcutmanager.h"
#include "app/preferences/shortcutfile.h"
#include "model/root/modelclasses.h"
#include "platform/base/bundle.h"
#include "platform/base/defaults.h"
#include "xml/xercesxmlio.h"

namespace
{

namespace fs = std::filesystem;

fs::path g_folder;

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool SameTriples(const std::vector<ShortcutFileTriple>& a, const std::vector<ShortcutFileTriple>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].flags != b[i].flags || a[i].command != b[i].command)
            return false;
    return true;
}

std::vector<ShortcutFileTriple> TriplesOf(const std::list<ShortcutEntry>& entries)
{
    std::vector<ShortcutFileTriple> triples;
    for (const ShortcutEntry& entry : entries)
        triples.push_back({entry.m_key,
                           (entry.m_bControl ? kShortcutControl : 0u) |
                               (entry.m_bOption ? kShortcutOption : 0u) |
                               (entry.m_bShift ? kShortcutShift : 0u),
                           entry.m_command});
    return triples;
}

} // namespace

// The XML library stays started for the whole run; the user's data folder, the defaults and the
// resources (a defaults file of two shortcuts) lie in a scratch folder.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    RegisterModelClasses();
    tavrel::InitializeXMLPlatform();
    g_folder = fs::temp_directory_path() / ("kv_shortcut_manager_fuzz_" + std::to_string(::getpid()));
    fs::create_directories(g_folder / "resources");
    fs::create_directories(g_folder / "data");
    ::setenv("XDG_DATA_HOME", (g_folder / "data").c_str(), 1);
    ::setenv("HOME", g_folder.c_str(), 1);
    platform::UserDefaults::standard().setFile(g_folder / "defaults.conf");
    WriteShortcutFile(
        g_folder / "resources" / "Shortcuts.plist",
        {{u'o', 0, CString(u"selectOrbitTool:")}, {u'p', kShortcutControl, CString(u"printDocument:")}});
    platform::Bundle::main().setResourcePath(g_folder / "resources");
    return 0;
}

// The first byte picks what the user does before the quit: nothing, adds a shortcut, or removes the
// commands of the first one; the rest is the user's file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int action = data[0] % 3;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const fs::path user = CMacShortcutManager::DefaultFilePath();
    if (user.empty())
        std::abort();
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(user.parent_path(), ignored))
        fs::remove_all(entry.path(), ignored);
    {
        std::ofstream out(user, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::vector<ShortcutFileTriple> read;
    const bool bReadable = ReadShortcutFile(user, read);

    CBaseShortcutManager::DefaultShortcuts().clear();
    CMacShortcutManager manager;
    manager.LoadUserShortcuts();
    if (action == 1)
        manager.AddShortcutFromFlags(kShortcutControl | kShortcutShift, u'k', CString(u"quit:"));
    else if (action == 2 && !manager.GetShortcuts().empty())
        manager.RemoveShortcutsForCommand(manager.GetShortcuts().front().m_command);
    const std::vector<ShortcutFileTriple> list = TriplesOf(manager.GetShortcuts());
    manager.SaveChangedShortcuts();

    fs::path kept = user;
    kept += ".bad";
    const std::string after = ReadAll(user);
    if (after == bytes && fs::is_regular_file(user))
    {
        // Untouched: nothing was moved aside either, and a run without a change is always this.
        if (fs::exists(kept))
            std::abort();
    }
    else
    {
        if (action == 0)
            std::abort();
        // Triples whose text the file cannot hold are left out of it.
        const std::string expected = FormatShortcutFile(list);
        std::vector<ShortcutFileTriple> written;
        ReadShortcutTriples(reinterpret_cast<const unsigned char*>(expected.data()), expected.size(),
                            written);
        std::vector<ShortcutFileTriple> back;
        if (!ReadShortcutFile(user, back) || !SameTriples(back, written))
            std::abort();
        if (!bReadable && ReadAll(kept) != bytes)
            std::abort();
        if (bReadable && fs::exists(kept))
            std::abort();
    }
    CBaseShortcutManager::DefaultShortcuts().clear();
    return 0;
}
