/*
 * Defines the current namespace URIs and builds two lookup tables that lead from each known URI,
 * older or current, to the current one. The second table starts as a copy of the first, so one
 * lookup there covers the shared and the application's own namespaces. Each table is built once,
 * on the first call of its getter, and handed out by const reference.
 */
#include "xml/xmlnamespaces.h"

// Namespace hosts: the current one, and the two the documents of earlier releases used.
#define KV_NS_CURRENT "http://www.korvanta.com"
// The hosts are macros rather than constants because the compiler joins them to the path literals
// that follow them.
#define KV_NS_FORMER1 "http://www.tavrel.net"
#define KV_NS_FORMER2 "http://schemas.tavrelsoft.org"

namespace tavrel
{

// These pointers are initialised from literals before any constructor runs, so the maps can be
// built even during the start-up of another source file.
const char* const kXMLSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
const char* const kTypesNamespace = KV_NS_CURRENT "/schemas/1.0/types";
const char* const kPreferencesNamespace = KV_NS_CURRENT "/schemas/1.0/preferences";
const char* const kDocumentPropertiesNamespace = KV_NS_CURRENT "/schemas/1.0/documentproperties";
const char* const kReferencesNamespace = KV_NS_CURRENT "/schemas/1.0/references";

TavrelNamespaceConversionMap::TavrelNamespaceConversionMap()
{
    // Several older URIs may lead to one current URI: three do for the preferences. The current
    // URIs map to themselves, so a lookup finds them as well. A new namespace needs that identity
    // entry besides its older forms.
    static const char* const entries[][2] = {
        {KV_NS_FORMER1 "/schemas/1.0/references", kReferencesNamespace},
        {KV_NS_FORMER1 "/schemas/1.0/documentproperties", kDocumentPropertiesNamespace},
        {KV_NS_FORMER1 "/schemas/1.0/preferences", kPreferencesNamespace},
        {KV_NS_FORMER1 "/schemas/1.0/types", kTypesNamespace},
        {KV_NS_FORMER2 "/schemas/korvanta/1.0/references", kReferencesNamespace},
        {KV_NS_FORMER2 "/schemas/korvanta/1.0/documentproperties", kDocumentPropertiesNamespace},
        {KV_NS_FORMER2 "/schemas/tavrel/preferences", kPreferencesNamespace},
        {KV_NS_FORMER2 "/schemas/tavrel/types", kTypesNamespace},
        {KV_NS_FORMER2 "/schemas/korvanta/preferences", kPreferencesNamespace},
        {kReferencesNamespace, kReferencesNamespace},
        {kDocumentPropertiesNamespace, kDocumentPropertiesNamespace},
        {kPreferencesNamespace, kPreferencesNamespace},
        {kTypesNamespace, kTypesNamespace},
        {kXMLSchemaInstanceNamespace, kXMLSchemaInstanceNamespace},
    };
    // Assignment by key means that a repeated source URI would silently take the target of its
    // last row.
    for (const auto& e : entries)
        m_map[ustring(e[0])] = ustring(e[1]);
}

TavrelNamespaceConversionMap::~TavrelNamespaceConversionMap() = default;

} // namespace tavrel

namespace korvanta
{

const char* const kMetadataNamespace = KV_NS_CURRENT "/schemas/korvanta/1.0/metadata";
const char* const kWatermarkListNamespace = KV_NS_CURRENT "/schemas/korvanta/1.0/wmlist";
const char* const kStyleNamespace = KV_NS_CURRENT "/schemas/korvanta/1.0/style";
const char* const kNPRNamespace = KV_NS_CURRENT "/schemas/korvanta/1.0/npr";
const char* const kMaterialNamespace = KV_NS_CURRENT "/schemas/korvanta/1.0/material";

// Calling the getter in the initialiser builds the shared map first if nobody has asked for it
// yet. The copy is independent, so the entries added below never show up in the shared map.
KorvantaNamespaceConversionMap::KorvantaNamespaceConversionMap() : m_map(GetTavrelNamespaceConversionMap())
{
    static const char* const entries[][2] = {
        {KV_NS_FORMER1 "/schemas/korvanta/1.0/material", kMaterialNamespace},
        {KV_NS_FORMER1 "/schemas/korvanta/1.0/npr", kNPRNamespace},
        {KV_NS_FORMER1 "/schemas/korvanta/1.0/style", kStyleNamespace},
        {KV_NS_FORMER1 "/schemas/korvanta/1.0/wmlist", kWatermarkListNamespace},
        {KV_NS_FORMER2 "/schemas/tavrel/material", kMaterialNamespace},
        {KV_NS_FORMER2 "/schemas/tavrel/npr", kNPRNamespace},
        {KV_NS_FORMER2 "/schemas/tavrel/style", kStyleNamespace},
        {KV_NS_FORMER2 "/schemas/tavrel/wmlist", kWatermarkListNamespace},
        {kMaterialNamespace, kMaterialNamespace},
        {kNPRNamespace, kNPRNamespace},
        {kStyleNamespace, kStyleNamespace},
        {kWatermarkListNamespace, kWatermarkListNamespace},
        {kMetadataNamespace, kMetadataNamespace},
        {tavrel::kXMLSchemaInstanceNamespace, tavrel::kXMLSchemaInstanceNamespace},
    };
    // The schema instance URI is already in the copied map; assigning it again leaves a single
    // entry with the same value.
    for (const auto& e : entries)
        m_map[ustring(e[0])] = ustring(e[1]);
}

KorvantaNamespaceConversionMap::~KorvantaNamespaceConversionMap() = default;

} // namespace korvanta

const std::map<ustring, ustring>& GetTavrelNamespaceConversionMap()
{
    // A local static is initialised once even when several threads arrive together, and the
    // returned reference stays valid until the statics are destroyed at exit.
    static const tavrel::TavrelNamespaceConversionMap map;
    return map.GetMap();
}

const std::map<ustring, ustring>& GetKorvantaNamespaceConversionMap()
{
    static const korvanta::KorvantaNamespaceConversionMap map;
    return map.GetMap();
}
