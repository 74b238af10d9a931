/*
 * Keeps a process-wide map from qualified element name to class record and makes objects through
 * it. Registration stores the record's address, lookup returns that address or null, and a
 * record's destructor takes its own entry out.
 */
#include "xml/xmlclassinfo.h"

namespace tavrel
{

namespace
{

typedef std::map<std::string, const XMLClassInfo*> Registry;

// Made on first use and deleted with the last record taken out: records are static and go at the
// program's end, in any order.
Registry*& RegistryPointer()
{
    static Registry* registry = nullptr;
    return registry;
}

} // namespace

// Null strings become empty. qualifiedName is built from the members before it, so it must stay
// declared after namespaceURI and localName: "urn:a" and "Item" give "urn:a:Item", and an empty
// namespace gives ":Item".
XMLClassInfo::XMLClassInfo(const char* className_, const char* localName_, const char* namespaceURI_,
                           CreateFunction create_)
    : className(className_ ? className_ : ""), localName(localName_ ? localName_ : ""),
      namespaceURI(namespaceURI_ ? namespaceURI_ : ""), qualifiedName(namespaceURI + ":" + localName),
      create(create_)
{
}

XMLClassInfo::~XMLClassInfo()
{
    // Asks for the pointer itself, since GetXMLClassRegistry would make a new map during shutdown.
    Registry*& registry = RegistryPointer();
    if (!registry)
        return;
    // A later record may have taken the same name; its entry must stay.
    auto it = registry->find(qualifiedName);
    if (it == registry->end() || it->second != this)
        return;
    registry->erase(it);
    if (registry->empty())
    {
        // The reference lets the shared pointer be cleared here, so a later registration starts a
        // new map instead of using the deleted one.
        delete registry;
        registry = nullptr;
    }
}

void RegisterXMLClass(const XMLClassInfo& info)
{
    // Only the address is kept, so the record must live as long as it is registered.
    GetXMLClassRegistry()[info.qualifiedName] = &info;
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
