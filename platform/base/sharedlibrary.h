// Libraries loaded while the program runs (plug-ins). A library is loaded with every symbol bound at
// once and none of its symbols offered to later libraries; it stays loaded until the program ends,
// since objects and code of it may be kept anywhere.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace platform
{

class SharedLibrary
{
public:
    // Null when the file cannot be loaded; the loader's reason then goes to error (when given).
    static std::unique_ptr<SharedLibrary> open(const std::filesystem::path& path,
                                               std::string* error = nullptr);
    // A library installed with the system, by the bare name it is installed under (libz.so.1),
    // looked for where the loader looks for the program's own libraries: for one the program needs
    // only now and then, so that a run without it does not load it. A name with a folder in it is
    // refused.
    static std::unique_ptr<SharedLibrary> openInstalled(const std::string& name,
                                                        std::string* error = nullptr);

    // The address of a symbol the library itself defines; null for a name it does not define, even
    // when a library it depends on does (a plug-in cannot hand out the C library's functions).
    void* symbol(const std::string& name) const;
    const std::filesystem::path& path() const { return m_path; }

private:
    SharedLibrary(void* handle, std::filesystem::path path) : m_handle(handle), m_path(std::move(path)) {}

    void* m_handle;
    std::filesystem::path m_path;
};

} // namespace platform
