#include "xml/xmlclassinfo.h"

namespace tavrel
{

namespace
{

typedef std::map<std::string, const XMLClassInfo*> Registry;

// Records register during static initialisation, in any order of translation units, so the
// factory is made on first use and deleted with the last record.
Registry*& RegistryPointer()
{
    static Registry* registry = nullptr;
    return registry;
}

} // namespace

XMLClassInfo::XMLClassInfo(const char* className_, const char* localName_, const char* namespaceURI_,
                           CreateFunction create_)
    : className(className_ ? className_ : ""), localName(localName_ ? localName_ : ""),
      namespaceURI(namespaceURI_ ? namespaceURI_ : ""), qualifiedName(namespaceURI + ":" + localName),
      create(create_)
{
    GetXMLClassRegistry()[qualifiedName] = this;
}

XMLClassInfo::~XMLClassInfo()
{
    Registry*& registry = RegistryPointer();
    if (!registry)
        return;
    registry->erase(qualifiedName);
    if (registry->empty())
    {
        delete registry;
        registry = nullptr;
    }
}

std::map<std::string, const XMLClassInfo*>& GetXMLClassRegistry()
{
    Registry*& registry = RegistryPointer();
    if (!registry)
        registry = new Registry;
    return *registry;
}

const XMLClassInfo* FindXMLClassInfo(const std::string& qualifiedName)
{
    const Registry& registry = GetXMLClassRegistry();
    auto it = registry.find(qualifiedName);
    return it == registry.end() ? nullptr : it->second;
}

IXMLSerializableObject* CreateXMLObject(const XMLClassInfo* info)
{
    if (!info || !info->create)
        return nullptr;
    return info->create();
}

} // namespace tavrel
