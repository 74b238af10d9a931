// The XML object factory: one registration record per XML-serialisable class, found by the
// program-form name of its element (namespace URI, ":", local name).
#pragma once

#include <map>
#include <string>

namespace tavrel
{

class IXMLSerializableObject;

class XMLClassInfo
{
public:
    typedef IXMLSerializableObject* (*CreateFunction)();

    // Registers the record, replacing any record registered under the same name before.
    XMLClassInfo(const char* className, const char* localName, const char* namespaceURI,
                 CreateFunction create);
    // Removes the factory's entry for the name, whichever record it points to.
    ~XMLClassInfo();

    XMLClassInfo(const XMLClassInfo&) = delete;
    XMLClassInfo& operator=(const XMLClassInfo&) = delete;

    std::string className;
    std::string localName;
    std::string namespaceURI;
    std::string qualifiedName;
    CreateFunction create;
};

std::map<std::string, const XMLClassInfo*>& GetXMLClassRegistry();
const XMLClassInfo* FindXMLClassInfo(const std::string& qualifiedName);
// The caller owns the new object (reference counted when it derives from XMLSerializableObjectBase).
IXMLSerializableObject* CreateXMLObject(const XMLClassInfo* info);

} // namespace tavrel
