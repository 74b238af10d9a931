/*
 * Knows which schema number each class has in files of versions 3 to 7, and answers for the file
 * being read. The five version maps fill themselves from one table on first use, and the Register
 * calls then add or override single entries. A map read from a file becomes the current one
 * through SetCurrentMap; from then on GetClassVersion answers from it, by way of a small cache
 * inside that map. Without a current map each class answers with its own schema.
 */
#include "model/undo/versionmap.h"

#include <cstring>

#include "foundation/carchive.h"
#include "foundation/cexception.h"
#include "model/undo/versioninfo.h"

IMPLEMENT_SERIAL(CVersionMap, CObject, 0)

CVersionMap* CVersionMap::s_pV3VersionMap = nullptr;
// The version maps start as null, which FileVersionMap takes as the sign to build them.
CVersionMap* CVersionMap::s_pV4VersionMap = nullptr;
CVersionMap* CVersionMap::s_pV5VersionMap = nullptr;
CVersionMap* CVersionMap::s_pV6VersionMap = nullptr;
CVersionMap* CVersionMap::s_pV7VersionMap = nullptr;
CVersionMap* CVersionMap::s_pCurrentVersionMap = nullptr;

namespace
{

// Ends the list in the file. Reading compares against this same text, so changing it would make
// maps already written unreadable.
const char kTerminator[] = "End-Of-Version-Map";

// The schema of every persistent class in the files of versions 3, 4, 5, 6 and 7 that this program
// writes; the V7 column is each class's own current schema.
struct SchemaRow
{
    const char* name;
    // Indexed by file version minus 3. CCamera, for example, is absent from version 3 and has
    // schema 5 in version 6, at index 3. Absent is not the same as 0, which is a valid schema.
    int schemas[5];
};

constexpr SchemaRow kSchemaTable[] = {
    {"CArcCurve", {1, 1, 1, 1, 1}},
    {"CAttribute", {kSchemaAbsent, 0, 0, 0, 0}},
    {"CAttributeContainer", {kSchemaAbsent, 0, 0, 0, 0}},
    {"CAttributeNamed", {kSchemaAbsent, 0, 0, 0, 1}},
    {"CBackgroundImage", {kSchemaAbsent, kSchemaAbsent, kSchemaAbsent, 1, 9}},
    {"CCamera", {kSchemaAbsent, 4, 4, 5, 5}},
    {"CComponent", {11, 11, 11, 11, 11}},
    {"CComponentBehavior", {3, 4, 4, 4, 5}},
    {"CComponentDefinition", {10, 10, 10, 10, 10}},
    {"CComponentInstance", {3, 3, 4, 4, 4}},
    {"CConstructionGeometry", {0, 0, 0, 0, 0}},
    {"CConstructionLine", {0, 1, 1, 1, 1}},
    {"CConstructionPoint", {0, 0, 0, 0, 0}},
    {"CCurve", {3, 4, 4, 4, 4}},
    {"CDefinitionList", {0, 0, 0, 0, 0}},
    {"CDib", {2, 2, 2, 3, 3}},
    {"CDimension", {0, 0, 0, 1, 1}},
    {"CDimensionLinear", {4, 4, 4, 6, 6}},
    {"CDimensionRadial", {2, 2, 2, 2, 2}},
    {"CDimensionStyle", {4, 4, 4, 4, 4}},
    {"CDrawingElement", {8, 8, 9, 9, 9}},
    {"CEdge", {2, 2, 2, 2, 2}},
    {"CEdgeUse", {1, 1, 1, 1, 1}},
    {"CEntity", {2, 3, 3, 3, 3}},
    {"CFace", {3, 3, 3, 3, 3}},
    {"CFaceTextureCoords", {kSchemaAbsent, 4, 4, 4, 4}},
    {"CFontManager", {0, 0, 0, 0, 0}},
    {"CGroup", {1, 1, 1, 1, 1}},
    {"CImage", {1, 1, 1, 1, 1}},
    {"CKorvantaModel", {10, 12, 12, 18, 22}},
    {"CKorvantaPage", {1, 1, 1, 1, 1}},
    {"CKvFont", {0, 0, 0, 1, 1}},
    {"CKvrStyle", {kSchemaAbsent, kSchemaAbsent, kSchemaAbsent, 1, 1}},
    {"CKvrStyleManager", {kSchemaAbsent, kSchemaAbsent, kSchemaAbsent, 2, 2}},
    {"CLayer", {1, 2, 2, 2, 2}},
    {"CLayerManager", {4, 4, 4, 4, 4}},
    {"CLoop", {1, 1, 1, 1, 1}},
    {"CMaterial", {12, 12, 12, 12, 12}},
    {"CMaterialManager", {4, 4, 4, 4, 4}},
    {"CPageList", {kSchemaAbsent, 1, 1, 1, 1}},
    {"CPolyline3d", {0, 0, 0, 0, 0}},
    {"CRelationship", {0, 0, 0, 0, 0}},
    {"CRelationshipMap", {0, 0, 0, 0, 0}},
    {"CRenderingOptions", {22, 25, 28, 32, 35}},
    {"CSectionPlane", {2, 2, 2, 2, 2}},
    {"CShadowInfo", {7, 7, 7, 7, 7}},
    {"CSketchCS", {0, 0, 0, 0, 0}},
    {"CText", {9, 9, 9, 9, 9}},
    {"CTextStyle", {4, 4, 4, 5, 5}},
    {"CTexture", {4, 4, 4, 6, 6}},
    {"CThumbnail", {0, 1, 1, 1, 1}},
    {"CVertex", {0, 0, 0, 0, 0}},
    {"CViewPage", {6, 9, 9, 11, 11}},
    {"CWatermark", {1, 1, 1, 1, 1}},
    {"CWatermarkManager", {kSchemaAbsent, kSchemaAbsent, kSchemaAbsent, 2, 2}},
};

CVersionMap*& MapSlot(int index)
{
    // The index must be 0 to 4. The slot is returned by reference so that FileVersionMap can store
    // a new map in the static member itself.
    CVersionMap** slots[] = {&CVersionMap::s_pV3VersionMap, &CVersionMap::s_pV4VersionMap,
                             &CVersionMap::s_pV5VersionMap, &CVersionMap::s_pV6VersionMap,
                             &CVersionMap::s_pV7VersionMap};
    return *slots[index];
}

// The map of file version 3 + index as the schema table gives it, made on first use (the model's
// registration makes all five).
CVersionMap* FileVersionMap(int index)
{
    CVersionMap*& rpMap = MapSlot(index);
    if (rpMap == nullptr)
    {
        rpMap = new CVersionMap;
        for (const SchemaRow& row : kSchemaTable)
        {
            if (row.schemas[index] == kSchemaAbsent)
                continue;
            // SetClassVersion uses nothing but the name and copies it into its key, so a temporary
            // record will do.
            const CRuntimeClass record = {row.name, 0, 0, nullptr, nullptr, nullptr};
            rpMap->SetClassVersion(&record, static_cast<UINT>(row.schemas[index]));
        }
    }
    return rpMap;
}

std::string Narrow(const CString& text)
{
    std::string result;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        TCHAR ch = text[i];
        result += ch < 0x100 ? static_cast<char>(ch) : '?';
    }
    return result;
}

} // namespace

void CVersionMap::RegisterV3(CRuntimeClass* pClass, UINT nSchema)
{
    // The map is filled from the table before the entry is set, so a registered schema replaces
    // the table's.
    FileVersionMap(0)->SetClassVersion(pClass, nSchema);
}
void CVersionMap::RegisterV4(CRuntimeClass* pClass, UINT nSchema)
{
    FileVersionMap(1)->SetClassVersion(pClass, nSchema);
}
void CVersionMap::RegisterV5(CRuntimeClass* pClass, UINT nSchema)
{
    FileVersionMap(2)->SetClassVersion(pClass, nSchema);
}
void CVersionMap::RegisterV6(CRuntimeClass* pClass, UINT nSchema)
{
    FileVersionMap(3)->SetClassVersion(pClass, nSchema);
}
void CVersionMap::RegisterV7(CRuntimeClass* pClass, UINT nSchema)
{
    FileVersionMap(4)->SetClassVersion(pClass, nSchema);
}

void CVersionMap::SetClassVersion(const CRuntimeClass* pClass, UINT nSchema)
{
    if (pClass == nullptr || pClass->m_lpszClassName == nullptr)
        return;
    m_map[pClass->m_lpszClassName] = nSchema;
    // Any slot may hold an answer from before the change, including a remembered "no entry", so
    // the whole cache is dropped.
    m_byClass.fill({});
}

long long CVersionMap::Find(const char* name) const
{
    auto it = m_map.find(name);
    return it == m_map.end() ? -1 : static_cast<long long>(it->second);
}

UINT CVersionMap::LookUpClassVersion(const CRuntimeClass* pClass)
{
    if (pClass == nullptr)
        return 0;
    // The top bit of the class's own schema is not part of the answer: 0x80000005 reads as 5.
    if (s_pCurrentVersionMap == nullptr)
        return pClass->m_wSchema & 0x7FFFFFFFu;
    // Each class has just one possible slot, and classes whose records lie a multiple of 1024
    // bytes apart share it. The stored class pointer tells them apart; a clash only costs another
    // search by name. A missing entry is remembered too, as -1, and answered as 0.
    ClassSlot& slot = s_pCurrentVersionMap->m_byClass[SlotOf(pClass)];
    if (slot.pClass != pClass)
        slot = {pClass, s_pCurrentVersionMap->Find(pClass->m_lpszClassName)};
    const long long nSchema = slot.nSchema;
    return nSchema < 0 ? 0 : static_cast<UINT>(nSchema);
}

void CVersionMap::SetCurrentMap(CVersionMap* pMap)
{
    // Setting the same map again must not delete it.
    if (pMap == s_pCurrentVersionMap)
        return;
    // The current map is owned here, so it has to come from new and must not be one of the five
    // version maps, whose static pointers would be left dangling. Passing null ends the use of a
    // file's map and returns to each class's own schema.
    delete s_pCurrentVersionMap;
    s_pCurrentVersionMap = pMap;
}

const CVersionMap* CVersionMap::GetVersionMap(int fileVersion)
{
    switch (fileVersion)
    {
    case KORVANTA3_0:
        return FileVersionMap(0);
    case KORVANTA4_0:
        return FileVersionMap(1);
    case KORVANTA5_0:
        return FileVersionMap(2);
    case KORVANTA6_0:
        return FileVersionMap(3);
    case KORVANTA7_0:
        return FileVersionMap(4);
    default:
        return nullptr;
    }
}

void CVersionMap::StoreV3Map(CArchive& ar)
{
    ar.WriteObject(FileVersionMap(0));
}

void CVersionMap::StoreV4Map(CArchive& ar)
{
    ar.WriteObject(FileVersionMap(1));
}

void CVersionMap::StoreV5Map(CArchive& ar)
{
    ar.WriteObject(FileVersionMap(2));
}

void CVersionMap::StoreV6Map(CArchive& ar)
{
    ar.WriteObject(FileVersionMap(3));
}

void CVersionMap::StoreV7Map(CArchive& ar)
{
    ar.WriteObject(FileVersionMap(4));
}

bool CVersionMap::HasNewerClasses(const CVersionMap* pMap)
{
    if (pMap == nullptr || pMap->m_map.empty())
        return false;
    for (const auto& [name, nSchema] : pMap->m_map)
    {
        // This class is accepted with any schema, even before the version 7 map is asked.
        if (name == "CCircularArc")
            continue;
        long long nKnown = FileVersionMap(4)->Find(name.c_str());
        if (nKnown >= 0)
        {
            // With CViewPage known at 11, a file's schema 12 counts as newer, while 9 or 11
            // passes.
            if (nSchema > static_cast<UINT>(nKnown))
                return true;
            continue;
        }
        // Reached only when the version 7 map has no entry for the name. These two are accepted
        // all the same; if they were registered, their schemas would be compared like the others.
        if (name == "CHiddenEntities" || name == "CExportOptions")
            continue;
        return true;
    }
    return false;
}

void CVersionMap::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The map is sorted by name, so equal maps are written in the same order.
        for (const auto& [name, nSchema] : m_map)
        {
            ar << CString(name.c_str());
            ar << static_cast<LONG>(nSchema);
        }
        ar << CString(kTerminator);
        ar << static_cast<LONG>(0);
        return;
    }
    m_map.clear();
    m_byClass.fill({});
    for (;;)
    {
        CString name;
        LONG nSchema = 0;
        ar >> name;
        // The number is read before the name is tested because the terminator is followed by one
        // as well; leaving it unread would shift everything after the map.
        ar >> nSchema;
        if (name == CString(kTerminator))
            break;
        std::string key = Narrow(name);
        // Earlier class names are stored under the present ones, since lookups use the name in the
        // class record. Should a file list both names, the entry read last wins.
        if (key == "CTamblorPage")
            key = "CKorvantaPage";
        else if (key == "CTamblorDoc")
            key = "CKorvantaModel";
        else if (key == "CAnnotation")
            key = "CText";
        m_map[key] = static_cast<UINT>(nSchema);
    }
}
