/*
 * Keeps, for each of five file versions, the schema number of every class registered for it, and
 * answers which schema applies to the file at hand. Registrations fill the per-version maps, and
 * the Store methods write one of them to an archive through Serialize, which also reads a map
 * back. A map made current by SetCurrentMap then steers GetClassVersion, while HasNewerClasses
 * measures a map against the version 7 one. The maps and the current pointer are static, so all
 * callers share them.
 */
#include "model/versionmap.h"

#include <cstring>

#include "macwin/carchive.h"
#include "macwin/cexception.h"
#include "model/versioninfo.h"

IMPLEMENT_SERIAL(CVersionMap, CObject, 0)

CVersionMap* CVersionMap::s_pV3VersionMap = nullptr;
CVersionMap* CVersionMap::s_pV4VersionMap = nullptr;
CVersionMap* CVersionMap::s_pV5VersionMap = nullptr;
CVersionMap* CVersionMap::s_pV6VersionMap = nullptr;
CVersionMap* CVersionMap::s_pV7VersionMap = nullptr;
CVersionMap* CVersionMap::s_pCurrentVersionMap = nullptr;

namespace {

const char kTerminator[] = "End-Of-Version-Map";

// The map is made on first use, so classes may register in any order; a version without
// registrations keeps a null pointer. Registering a class again replaces its number.
void Register(CVersionMap*& rpMap, CRuntimeClass* pClass, UINT nSchema)
{
    if (rpMap == nullptr)
        rpMap = new CVersionMap;
    rpMap->SetClassVersion(pClass, nSchema);
}

std::string Narrow(const CString& text)
{
    std::string result;
    for (int i = 0; i < text.GetLength(); ++i) {
        TCHAR ch = text[i];
        result += ch < 0x100 ? static_cast<char>(ch) : '?';
    }
    return result;
}

} // namespace

void CVersionMap::RegisterV3(CRuntimeClass* pClass, UINT nSchema) { Register(s_pV3VersionMap, pClass, nSchema); }
void CVersionMap::RegisterV4(CRuntimeClass* pClass, UINT nSchema) { Register(s_pV4VersionMap, pClass, nSchema); }
void CVersionMap::RegisterV5(CRuntimeClass* pClass, UINT nSchema) { Register(s_pV5VersionMap, pClass, nSchema); }
void CVersionMap::RegisterV6(CRuntimeClass* pClass, UINT nSchema) { Register(s_pV6VersionMap, pClass, nSchema); }
void CVersionMap::RegisterV7(CRuntimeClass* pClass, UINT nSchema) { Register(s_pV7VersionMap, pClass, nSchema); }

// kSchemaAbsent leaves the class out of that version's map, which is not the same as schema 0:
// Find answers -1 for the first and 0 for the second.
CSchemaRegistration::CSchemaRegistration(CRuntimeClass* pClass, int v3, int v4, int v5, int v6, int v7)
{
    if (v7 != kSchemaAbsent)
        CVersionMap::RegisterV7(pClass, static_cast<UINT>(v7));
    if (v6 != kSchemaAbsent)
        CVersionMap::RegisterV6(pClass, static_cast<UINT>(v6));
    if (v5 != kSchemaAbsent)
        CVersionMap::RegisterV5(pClass, static_cast<UINT>(v5));
    if (v4 != kSchemaAbsent)
        CVersionMap::RegisterV4(pClass, static_cast<UINT>(v4));
    if (v3 != kSchemaAbsent)
        CVersionMap::RegisterV3(pClass, static_cast<UINT>(v3));
}

void CVersionMap::SetClassVersion(const CRuntimeClass* pClass, UINT nSchema)
{
    if (pClass == nullptr || pClass->m_lpszClassName == nullptr)
        return;
    m_map[pClass->m_lpszClassName] = nSchema;
}

// The signed 64-bit result holds every UINT schema and still leaves -1 free for a missing name.
long long CVersionMap::Find(const char* name) const
{
    auto it = m_map.find(name);
    return it == m_map.end() ? -1 : static_cast<long long>(it->second);
}

UINT CVersionMap::GetClassVersion(const CRuntimeClass* pClass)
{
    if (pClass == nullptr)
        return 0;
    // Without a current map the class's own schema counts, less its top bit. With one, a class
    // that it does not list has version 0.
    if (s_pCurrentVersionMap == nullptr)
        return pClass->m_wSchema & 0x7FFFFFFFu;
    long long nSchema = s_pCurrentVersionMap->Find(pClass->m_lpszClassName);
    return nSchema < 0 ? 0 : static_cast<UINT>(nSchema);
}

// Takes ownership of pMap, which must come from new, since setting a different map deletes it.
// Null returns GetClassVersion to the classes' own schemas.
void CVersionMap::SetCurrentMap(CVersionMap* pMap)
{
    if (pMap == s_pCurrentVersionMap)
        return;
    delete s_pCurrentVersionMap;
    s_pCurrentVersionMap = pMap;
}

const CVersionMap* CVersionMap::GetVersionMap(int fileVersion)
{
    switch (fileVersion) {
    case KORVANTA3_0: return s_pV3VersionMap;
    case KORVANTA4_0: return s_pV4VersionMap;
    case KORVANTA5_0: return s_pV5VersionMap;
    case KORVANTA6_0: return s_pV6VersionMap;
    case KORVANTA7_0: return s_pV7VersionMap;
    default: return nullptr;
    }
}

void CVersionMap::StoreV3Map(CArchive& ar)
{
    // The map exists only once a class has registered for this version.
    KV_ASSERT(s_pV3VersionMap);
    ar.WriteObject(s_pV3VersionMap);
}

void CVersionMap::StoreV4Map(CArchive& ar)
{
    KV_ASSERT(s_pV4VersionMap);
    ar.WriteObject(s_pV4VersionMap);
}

void CVersionMap::StoreV5Map(CArchive& ar)
{
    KV_ASSERT(s_pV5VersionMap);
    ar.WriteObject(s_pV5VersionMap);
}

void CVersionMap::StoreV6Map(CArchive& ar)
{
    KV_ASSERT(s_pV6VersionMap);
    ar.WriteObject(s_pV6VersionMap);
}

void CVersionMap::StoreV7Map(CArchive& ar)
{
    KV_ASSERT(s_pV7VersionMap);
    ar.WriteObject(s_pV7VersionMap);
}

bool CVersionMap::HasNewerClasses(const CVersionMap* pMap)
{
    if (pMap == nullptr || pMap->m_map.empty())
        return false;
    for (const auto& [name, nSchema] : pMap->m_map) {
        if (name == "CCircularArc")
            continue;
        // A class with schema 3 where version 7 has 2 makes the map newer; with 2 or less the
        // search goes on. Without a version 7 map each name counts as unknown.
        long long nKnown = s_pV7VersionMap != nullptr ? s_pV7VersionMap->Find(name.c_str()) : -1;
        if (nKnown >= 0) {
            if (nSchema > static_cast<UINT>(nKnown))
                return true;
            continue;
        }
        if (name == "CHiddenEntities" || name == "CExportOptions")
            continue;
        return true;
    }
    return false;
}

void CVersionMap::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        for (const auto& [name, nSchema] : m_map) {
            ar << CString(name.c_str());
            ar << static_cast<LONG>(nSchema);
        }
        // The reader takes a name and a number before it tests the name, so the end mark needs a
        // number too.
        ar << CString(kTerminator);
        ar << static_cast<LONG>(0);
        return;
    }
    m_map.clear();
    for (;;) {
        CString name;
        LONG nSchema = 0;
        ar >> name;
        ar >> nSchema;
        if (name == CString(kTerminator))
            break;
        // Old names are replaced before the insert, so Find meets them under the new ones. If a
        // file lists both, the later pair wins.
        std::string key = Narrow(name);
        if (key == "CTamblorPage")
            key = "CKorvantaPage";
        else if (key == "CTamblorDoc")
            key = "CKorvantaModel";
        else if (key == "CAnnotation")
            key = "CText";
        m_map[key] = static_cast<UINT>(nSchema);
    }
}
