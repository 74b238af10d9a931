#include "platform/base/sharedlibrary.h"

#include <dlfcn.h>
#include <link.h>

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
    void* handle = Load(name.c_str(), error);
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
