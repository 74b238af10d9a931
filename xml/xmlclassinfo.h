// The XML object factory: one record per XML-serialisable class, found by the program-form name of its
// element (namespace URI, ":", local name) once its layer's registration has registered it.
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

    XMLClassInfo(const char* className, const char* localName, const char* namespaceURI,
                 CreateFunction create);
    // Takes the record out of the factory when it is the one registered under its name.
    ~XMLClassInfo();

    XMLClassInfo(const XMLClassInfo&) = delete;
    XMLClassInfo& operator=(const XMLClassInfo&) = delete;

    std::string className;
    std::string localName;
    std::string namespaceURI;
    std::string qualifiedName;
    CreateFunction create;
};

// The factory maps the record's name to it, replacing any record registered under that name before.
void RegisterXMLClass(const XMLClassInfo& info);
std::map<std::string, const XMLClassInfo*>& GetXMLClassRegistry();
const XMLClassInfo* FindXMLClassInfo(const std::string& qualifiedName);
// The caller owns the new object (reference counted when it derives from XMLSerializableObjectBase).
IXMLSerializableObject* CreateXMLObject(const XMLClassInfo* info);

} // namespace tavrel
