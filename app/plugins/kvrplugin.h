// What a plug-in bundle offers the program. A bundle is a folder "X.plugin" whose "Info.plist" names
// its library ("Executable", a file inside the bundle) and the extern "C" function of that library
// ("PrincipalClass") that answers the bundle's principal class object. The class object says which
// protocol it conforms to (the exporter protocol is asked first) and answers that protocol's class
// method. Everything here is inline, so a plug-in includes this header alone and needs no symbol of
// the program.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform
{
class Toolbar;
class ToolbarItem;
} // namespace platform

// An exporter object: the registry files it under its type. Running it is the plug-in's own affair.
class KvrExporter
{
public:
    virtual ~KvrExporter() = default;
    // The type it exports, such as "2D Graphic" (UTF-8).
    virtual std::string exporterType() const = 0;
};

// A general plug-in object, kept by the program for its life. It may answer the toolbar delegate's
// questions; an object that does not leaves the defaults, which answer nothing.
class KvrPluginObject
{
public:
    virtual ~KvrPluginObject() = default;
    virtual std::shared_ptr<platform::ToolbarItem> toolbarItemForItemIdentifier(platform::Toolbar& toolbar,
                                                                                const std::string& identifier,
                                                                                bool willBeInserted)
    {
        return nullptr;
    }
    virtual std::vector<std::string> toolbarAllowedItemIdentifiers(platform::Toolbar& toolbar) { return {}; }
};

// The protocol of exporter plug-ins: the class method hands out an exporter, which the registry
// shares from then on (null: none).
class KvrExporterPlugin
{
public:
    virtual ~KvrExporterPlugin() = default;
    virtual std::shared_ptr<KvrExporter> exporter() = 0;
};

// The protocol of general plug-ins: the class method makes a new object that the caller owns from
// then on (null: none).
class KvrPlugin
{
public:
    virtual ~KvrPlugin() = default;
    virtual std::unique_ptr<KvrPluginObject> initializePlugin() = 0;
};

// A principal class object. It lives as long as its library, which stays loaded: the program never
// frees it. A class that conforms to neither protocol is loaded and otherwise left alone.
class KvrPluginClass
{
public:
    virtual ~KvrPluginClass() = default;
    // The class as the protocol it conforms to; null when it does not.
    virtual KvrExporterPlugin* asExporterPlugin() { return nullptr; }
    virtual KvrPlugin* asPlugin() { return nullptr; }
};

// The function a plug-in library exports under the name "PrincipalClass" gives, for example
//   extern "C" KvrPluginClass* MyExporterClass() { static MyExporterClass c; return &c; }
extern "C"
{
    typedef KvrPluginClass* (*KvrPrincipalClassFunction)();
}
