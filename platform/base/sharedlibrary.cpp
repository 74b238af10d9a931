#include "platform/base/sharedlibrary.h"

#include <dlfcn.h>
#include <link.h>

namespace platform
{

std::unique_ptr<SharedLibrary> SharedLibrary::open(const std::filesystem::path& path, std::string* error)
{
    // A bare name would be looked for along the library path: only the file named is loaded.
    const std::filesystem::path file = path.has_parent_path() ? path : std::filesystem::path(".") / path;
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        if (error != nullptr)
        {
            const char* reason = dlerror();
            *error = reason != nullptr ? reason : "cannot be loaded";
        }
        return nullptr;
    }
    return std::unique_ptr<SharedLibrary>(new SharedLibrary(handle, path));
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
