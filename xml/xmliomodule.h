// What the XML module (the reader and writer over Xerces-C, a library of its own) hands the layer
// that loads it: its entry points in one table, found by one unmangled name. The table carries its
// version, so that a module left from another build is refused rather than called wrongly.
#pragma once

#include <iosfwd>

#include "xml/xmlio.h"

namespace tavrel
{

struct XMLIOModule
{
    static constexpr int kVersion = 1;

    int version;
    // Starts the XML library once more (each start is released by one destroy below, or never).
    bool (*initialize)();
    // Each creation starts the XML library; the matching destroy deletes the object and releases
    // the library once.
    IXMLInput* (*createInput)(const ustring& path, const ustring& schemaLocation);
    IXMLInput* (*createInputFromMemory)(const unsigned char* bytes, unsigned int size);
    void (*destroyInput)(IXMLInput* input);
    IXMLOutput* (*createOutput)(std::ostream* stream, const ustring& path, const ustring& rootName,
                                const ustring& namespaceURI, const ustring& prefix);
    void (*destroyOutput)(IXMLOutput* output);
};

// The name of the module's one exported function, which answers its table.
inline constexpr const char kXMLIOModuleEntry[] = "KvXMLIOModule";
using XMLIOModuleEntry = const XMLIOModule* (*)();

} // namespace tavrel
