#include "xml/xercesxmlio.h"

#include <cstdio>
#include <memory>
#include <string>

#include "platform/base/sharedlibrary.h"
#include "xml/xmliomodule.h"

namespace tavrel
{

namespace
{

// Xerces-C brings some thirty libraries with it (a network library and its TLS among them), more
// than all else the program loads at start: it is loaded with the module when the first document is
// read or written, so that a run that reads none pays nothing for it. Null when the module cannot be
// loaded; the reason is told once.
const XMLIOModule* Module()
{
    static const XMLIOModule* s_module = []() -> const XMLIOModule*
    {
        std::string error;
        static std::unique_ptr<platform::SharedLibrary> library =
            platform::SharedLibrary::openInstalled(KV_XML_MODULE, &error);
        const XMLIOModule* module = nullptr;
        if (library != nullptr)
        {
            auto entry = reinterpret_cast<XMLIOModuleEntry>(library->symbol(kXMLIOModuleEntry));
            module = entry != nullptr ? entry() : nullptr;
            if (module == nullptr || module->version != XMLIOModule::kVersion)
            {
                error = std::string(KV_XML_MODULE) + ": not this program's XML module";
                module = nullptr;
            }
        }
        if (module == nullptr)
            std::fprintf(stderr, "The XML library cannot be loaded: %s\n", error.c_str());
        return module;
    }();
    return s_module;
}

} // namespace

bool InitializeXMLPlatform()
{
    const XMLIOModule* module = Module();
    return module != nullptr && module->initialize();
}

IXMLInput* CreateXMLInput(const ustring& path)
{
    return CreateXMLInput(path, ustring());
}

IXMLInput* CreateXMLInput(const ustring& path, const ustring& schemaLocation)
{
    const XMLIOModule* module = Module();
    return module != nullptr ? module->createInput(path, schemaLocation) : nullptr;
}

IXMLInput* CreateXMLInputFromMemory(const unsigned char* bytes, unsigned int size)
{
    const XMLIOModule* module = Module();
    return module != nullptr ? module->createInputFromMemory(bytes, size) : nullptr;
}

void DestroyXMLInput(IXMLInput*& input)
{
    if (input == nullptr)
        return;
    // Only the module makes readers, so it is loaded here.
    Module()->destroyInput(input);
    input = nullptr;
}

IXMLOutput* CreateXMLOutput(std::ostream* stream, const ustring& rootName, const ustring& namespaceURI,
                            const ustring& prefix)
{
    const XMLIOModule* module = Module();
    return module != nullptr ? module->createOutput(stream, ustring(), rootName, namespaceURI, prefix)
                             : nullptr;
}

IXMLOutput* CreateXMLOutput(const ustring& path, const ustring& rootName, const ustring& namespaceURI,
                            const ustring& prefix)
{
    const XMLIOModule* module = Module();
    return module != nullptr ? module->createOutput(nullptr, path, rootName, namespaceURI, prefix) : nullptr;
}

void DestroyXMLOutput(IXMLOutput*& output)
{
    if (output == nullptr)
        return;
    Module()->destroyOutput(output);
    output = nullptr;
}

} // namespace tavrel
