// Fuzz target of a plug-in bundle's information list: any bytes give a library name and a class
// function name that are safe to use, or nothing; never a crash, a hang or a leak. The reader loads
// nothing, so the target loads nothing either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/plugins/plugininfo.h"
#include "xml/xercesxmlio.h"
#include "xml/xmlclasses.h"

// The XML library stays started between inputs, as it does in the program.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tavrel::RegisterXmlClasses();
    tavrel::InitializeXMLPlatform();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<PluginInfo> info = ReadPluginInfo(data, size);
    if (!info)
        return 0;
    const std::string& library = info->executable;
    if (library.empty() || library == "." || library == ".." || library.find('/') != std::string::npos ||
        library.find('\0') != std::string::npos)
        abort();
    const std::string& name = info->principalClass;
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        abort();
    for (char c : name)
    {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            abort();
    }
    return 0;
}
