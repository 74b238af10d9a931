// Writing an XML part into memory and reading it back, for the model's XML forms.
#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "xml/documentpersister.h"
#include "xml/xercesxmlio.h"
#include "xml/xmlnamespaces.h"

namespace kvtest
{

// The document a writer with this root produced after fill ran on it.
inline std::string WriteXMLPart(const char* rootName, const char* namespaceURI,
                                const std::function<void(tavrel::IXMLOutput&)>& fill)
{
    std::ostringstream stream;
    tavrel::IXMLOutput* out =
        tavrel::CreateXMLOutput(&stream, ustring(rootName), ustring(namespaceURI), ustring());
    fill(*out);
    tavrel::DestroyXMLOutput(out);
    return stream.str();
}

// A reader over the bytes, standing at the document (enter the root with BeginElement).
inline std::shared_ptr<tavrel::IXMLInput> ReadXMLPart(const std::string& bytes)
{
    tavrel::IXMLInput* in = tavrel::CreateXMLInputFromMemory(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned int>(bytes.size()));
    return std::shared_ptr<tavrel::IXMLInput>(in, [](tavrel::IXMLInput* p) { tavrel::DestroyXMLInput(p); });
}

// A package whose document part is whatever the test writes and reads, in the material namespace.
class ScriptedPersister : public tavrel::DocumentPersister
{
public:
    ScriptedPersister()
        : DocumentPersister(PartDescriptor(ustring("materialDocument"), tavrel::kDocumentFileName,
                                           ustring("mat"), ustring(korvanta::kMaterialNamespace),
                                           ustring(korvanta::kMaterialNamespace) + ustring(".xsd")))
    {
        m_namespaceConversions = GetKorvantaNamespaceConversionMap();
    }
    void WriteDocument(tavrel::IXMLOutput* out) override { write(*out); }
    bool ReadDocument(tavrel::IXMLInput* in) override { return read(*in); }

    std::function<void(tavrel::IXMLOutput&)> write = [](tavrel::IXMLOutput&) {};
    std::function<bool(tavrel::IXMLInput&)> read = [](tavrel::IXMLInput&) { return true; };
};

} // namespace kvtest
