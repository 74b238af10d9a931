// Empty user, machine and resources folders of a test's own for the support-file search, with the
// environment and the bundle's resources folder restored when the scope ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/CString.h"
#include "platform/base/bundle.h"
#include "platform/base/string.h"

namespace kvtest
{

inline CString PathText(const std::filesystem::path& path)
{
    return CString(platform::String::fromUTF8(path.string()));
}

// Missing parent folders are made first, an existing file is overwritten, and binary mode keeps
// line ends as given. The stream is a temporary, so the file is closed before the function
// returns.
inline void WriteTextFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class SupportFoldersScope
{
public:
    explicit SupportFoldersScope(const std::filesystem::path& dir) : m_dir(dir)
    {
        // Only the resources folder is made here; the user and machine folders are just named.
        std::filesystem::create_directories(dir / "resources");
        SetEnvironment("XDG_DATA_HOME", (dir / "user").string());
        SetEnvironment("XDG_DATA_DIRS", (dir / "machine").string());
        // Read before the path is replaced, or the destructor would put the test's own folder
        // back.
        m_resources = platform::Bundle::main().resourcePath();
        platform::Bundle::main().setResourcePath(dir / "resources");
    }
    // Deletes the whole folder last, so dir must hold nothing but the test's own files.
    ~SupportFoldersScope()
    {
        platform::Bundle::main().setResourcePath(m_resources);
        // Undone newest first: a variable changed from A to B to C has A and B saved, and going
        // back writes B, then A.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        {
            if (it->second.empty())
                ::unsetenv(it->first.c_str());
            else
                ::setenv(it->first.c_str(), it->second.c_str(), 1);
        }
        std::filesystem::remove_all(m_dir);
    }
    SupportFoldersScope(const SupportFoldersScope&) = delete;
    SupportFoldersScope& operator=(const SupportFoldersScope&) = delete;

    // Sets a variable (the empty text removes it) until the scope ends.
    void SetEnvironment(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        // A variable that was not set is saved as empty text, which makes the destructor unset it.
        m_saved.emplace_back(name, old ? old : "");
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str(), 1);
    }
    std::filesystem::path UserFolder() const { return m_dir / "user" / "Qelmar Korvanta 7" / "Korvanta"; }
    const std::filesystem::path& Folder() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_resources;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

} // namespace kvtest
