// A plug-in bundle's information list "Info.plist": an XML property list whose root dictionary names
// the bundle's library ("Executable", a file inside the bundle) and the library's class function
// ("PrincipalClass").
#pragma once

#include <cstddef>
#include <optional>
#include <string>

struct PluginInfo
{
    std::string executable;
    std::string principalClass;
};

// Larger information lists are no plug-in's and are not parsed.
constexpr size_t kMaxPluginInfoSize = 1 << 20;

// Nothing unless the bytes are a property list whose root dictionary holds "Executable" and
// "PrincipalClass" once each, as strings, the library a plain file name (no "/", not "." or "..", no
// NUL) and the class a C identifier. Reads only: nothing is loaded.
std::optional<PluginInfo> ReadPluginInfo(const unsigned char* bytes, size_t size);
