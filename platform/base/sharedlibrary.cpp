#include "platform/base/sharedlibrary.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <vector>

namespace platform
{

namespace
{

void* Load(const char* file, std::string* error)
{
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr && error != nullptr)
    {
        const char* reason = dlerror();
        *error = reason != nullptr ? reason : "cannot be loaded";
    }
    return handle;
}

// The folders the loader searches for the program's own libraries (its run path first, the
// system's last), as it reports them for the program itself. A bare name given to dlopen is looked
// for along the caller's run path, and a sanitizer's wrapper around dlopen is a caller without one.
std::vector<std::string> ProgramSearchPath()
{
    std::vector<std::string> folders;
    void* program = dlopen(nullptr, RTLD_NOW);
    if (program == nullptr)
        return folders;
    Dl_serinfo size;
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0 && size.dls_size >= sizeof(Dl_serinfo))
    {
        std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
        auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
        *info = size;
        if (dlinfo(program, RTLD_DI_SERINFO, info) == 0)
            for (unsigned i = 0; i < info->dls_cnt; ++i)
                if (info->dls_serpath[i].dls_name != nullptr && info->dls_serpath[i].dls_name[0] == '/')
                    folders.emplace_back(info->dls_serpath[i].dls_name);
    }
    dlclose(program);
    return folders;
}

} // namespace

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::filesystem::path& path, std::string* error)
{
    // A bare name would be looked for along the library path: only the file named is loaded.
    const std::filesystem::path file = path.has_parent_path() ? path : std::filesystem::path(".") / path;
    void* handle = Load(file.c_str(), error);
    if (handle == nullptr)
        return nullptr;
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, path));
}

std::unique_ptr<SharedLibrary> SharedLibrary::openInstalled(const std::string& name, std::string* error)
{
    if (name.empty() || name.find('/') != std::string::npos)
    {
        if (error != nullptr)
            *error = "not the name of an installed library: " + name;
        return nullptr;
    }
    // The first file of the name along the program's search path is the one the loader would take;
    // a name found on none is left to the loader's cache of the system's libraries.
    std::string file = name;
    for (const std::string& folder : ProgramSearchPath())
    {
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), F_OK) == 0)
        {
            file = candidate;
            break;
        }
    }
    void* handle = Load(file.c_str(), error);
    if (handle == nullptr)
        return nullptr;
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, name));
}

void* SharedLibrary::symbol(const std::string& name) const
{
    if (name.empty())
        return nullptr;
    dlerror();
    void* address = dlsym(m_handle, name.c_str());
    if (address == nullptr)
        return nullptr;
    // dlsym searches the library's dependencies too: the symbol must lie in the library itself.
    struct link_map* own = nullptr;
    if (dlinfo(m_handle, RTLD_DI_LINKMAP, &own) != 0 || own == nullptr)
        return nullptr;
    Dl_info info;
    struct link_map* found = nullptr;
    if (dladdr1(address, &info, reinterpret_cast<void**>(&found), RTLD_DL_LINKMAP) == 0 || found != own)
        return nullptr;
    return address;
}

} // namespace platform
