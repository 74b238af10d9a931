// The XML namespaces of every part the program writes, and the maps that turn the namespace
// URIs of older documents into the current ones before a reader matches any name.
#pragma once

#include <map>

#include "foundation/ustring.h"

namespace tavrel
{

extern const char* const kXMLSchemaInstanceNamespace;
extern const char* const kTypesNamespace;
extern const char* const kPreferencesNamespace;
extern const char* const kDocumentPropertiesNamespace;
extern const char* const kReferencesNamespace;

// Source URI (as found in documents) to current URI, for the shared document parts.
class TavrelNamespaceConversionMap
{
public:
    TavrelNamespaceConversionMap();
    virtual ~TavrelNamespaceConversionMap();

    const std::map<ustring, ustring>& GetMap() const { return m_map; }

private:
    std::map<ustring, ustring> m_map;
};

} // namespace tavrel

namespace korvanta
{

extern const char* const kMetadataNamespace;
extern const char* const kWatermarkListNamespace;
extern const char* const kStyleNamespace;
extern const char* const kNPRNamespace;
extern const char* const kMaterialNamespace;

// The shared conversions plus those of the application's own parts (styles, materials, ...).
class KorvantaNamespaceConversionMap
{
public:
    KorvantaNamespaceConversionMap();
    virtual ~KorvantaNamespaceConversionMap();

    const std::map<ustring, ustring>& GetMap() const { return m_map; }

private:
    std::map<ustring, ustring> m_map;
};

} // namespace korvanta

// The single maps, created on first use and kept until the process ends.
const std::map<ustring, ustring>& GetTavrelNamespaceConversionMap();
const std::map<ustring, ustring>& GetKorvantaNamespaceConversionMap();
