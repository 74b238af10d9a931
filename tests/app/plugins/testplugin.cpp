// The plug-in library of the plug-in tests. Every bundle of a test gets a copy, so each bundle's
// library is loaded on its own, with its own counters; the bundle's information list picks the class.
#include "app/plugins/kvrplugin.h"

namespace
{

// Exported functions each return a class object that lives in a function-local static, built on
// the first call and owned by the library, so callers must not delete it. That object then makes
// exporters or plug-in objects on request and notes the address of the newest one in s_lastMade.
// The address owns nothing and is not cleared when the object dies, so it is good for comparing
// only.
const void* s_lastMade = nullptr;
int s_liveObjects = 0;

class Exporter : public KvrExporter
{
public:
    explicit Exporter(const char* type) : m_type(type) {}
    std::string exporterType() const override { return m_type; }

private:
    // Kept as a bare pointer: the text must outlive the exporter, which the string literals passed
    // here do while the library stays loaded.
    const char* m_type;
};

class ExporterClass : public KvrPluginClass, public KvrExporterPlugin
{
public:
    explicit ExporterClass(const char* type) : m_type(type) {}
    KvrExporterPlugin* asExporterPlugin() override { return this; }
    std::shared_ptr<KvrExporter> exporter() override
    {
        // A null type gives a class that offers the exporter protocol but makes no exporter;
        // s_lastMade keeps its earlier value.
        if (m_type == nullptr)
            return nullptr;
        auto made = std::make_shared<Exporter>(m_type);
        s_lastMade = made.get();
        return made;
    }

private:
    const char* m_type;
};

class GeneralObject : public KvrPluginObject
{
public:
    // Only these objects are counted, not exporters.
    GeneralObject() { ++s_liveObjects; }
    ~GeneralObject() override { --s_liveObjects; }
    std::vector<std::string> toolbarAllowedItemIdentifiers(platform::Toolbar&) override
    {
        return {"TestItem"};
    }
};

// Both protocols: the exporter one is asked first.
class GeneralClass : public KvrPluginClass, public KvrPlugin, public KvrExporterPlugin
{
public:
    explicit GeneralClass(bool bExporterToo) : m_bExporterToo(bExporterToo) {}
    KvrPlugin* asPlugin() override { return this; }
    KvrExporterPlugin* asExporterPlugin() override { return m_bExporterToo ? this : nullptr; }
    std::unique_ptr<KvrPluginObject> initializePlugin() override
    {
        auto made = std::make_unique<GeneralObject>();
        // Must come before the return, which moves ownership out of made.
        s_lastMade = made.get();
        return made;
    }
    std::shared_ptr<KvrExporter> exporter() override
    {
        auto made = std::make_shared<Exporter>("Both");
        s_lastMade = made.get();
        return made;
    }

private:
    bool m_bExporterToo;
};

} // namespace

// C linkage keeps the names unmangled, so they can be looked up as written.
extern "C"
{
    KvrPluginClass* ExporterA()
    {
        static ExporterClass c("2D Graphic");
        return &c;
    }
    KvrPluginClass* ExporterB()
    {
        // Same type as ExporterA but a separate object, so two classes claim one type.
        static ExporterClass c("2D Graphic");
        return &c;
    }
    KvrPluginClass* ExporterT()
    {
        static ExporterClass c("T");
        return &c;
    }
    KvrPluginClass* NoExporter()
    {
        static ExporterClass c(nullptr);
        return &c;
    }
    KvrPluginClass* GeneralPlugin()
    {
        static GeneralClass c(false);
        return &c;
    }
    KvrPluginClass* BothProtocols()
    {
        static GeneralClass c(true);
        return &c;
    }
    KvrPluginClass* NeitherProtocol()
    {
        static KvrPluginClass c;
        return &c;
    }
    KvrPluginClass* NoClass()
    {
        return nullptr;
    }

    // What the tests ask this copy of the library.
    const void* KvTestLastMade()
    {
        return s_lastMade;
    }
    int KvTestLiveObjects()
    {
        return s_liveObjects;
    }
}
