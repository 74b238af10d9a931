// CVersionMap: the schema number of every persistent class per file version, and the map of the
// model file being read, which tells each class's Serialize what form its data has in that file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "foundation/cobject.h"

// The maps of the five file versions hold the whole schema table (45, 51, 51, 55 and 55 classes),
// built by the model's registration (RegisterModelClasses) and never changed afterwards.
class CVersionMap : public CObject
{
    DECLARE_SERIAL(CVersionMap)

public:
    CVersionMap() = default;
    void Serialize(CArchive& ar) override;

    static void RegisterV3(CRuntimeClass* pClass, UINT nSchema);
    static void RegisterV4(CRuntimeClass* pClass, UINT nSchema);
    static void RegisterV5(CRuntimeClass* pClass, UINT nSchema);
    static void RegisterV6(CRuntimeClass* pClass, UINT nSchema);
    static void RegisterV7(CRuntimeClass* pClass, UINT nSchema);

    void SetClassVersion(const CRuntimeClass* pClass, UINT nSchema);
    // The schema of the class in the file at hand: the current map's entry (0 when it has none), or
    // the class record's own schema when no map is current.
    static UINT GetClassVersion(const CRuntimeClass* pClass)
    {
        // Every object read asks for each class of its lineage: a class answered before is answered
        // here, without a call.
        const CVersionMap* pMap = s_pCurrentVersionMap;
        if (pMap != nullptr && pClass != nullptr)
        {
            const ClassSlot& slot = pMap->m_byClass[SlotOf(pClass)];
            if (slot.pClass == pClass)
                return slot.nSchema < 0 ? 0 : static_cast<UINT>(slot.nSchema);
        }
        return LookUpClassVersion(pClass);
    }
    // Replaces (and deletes) the current map.
    static void SetCurrentMap(CVersionMap* pMap);
    static CVersionMap* GetCurrentMap() { return s_pCurrentVersionMap; }

    static void StoreV3Map(CArchive& ar);
    static void StoreV4Map(CArchive& ar);
    static void StoreV5Map(CArchive& ar);
    static void StoreV6Map(CArchive& ar);
    static void StoreV7Map(CArchive& ar);
    // True when the map names a class or a schema that file version 7 does not know.
    static bool HasNewerClasses(const CVersionMap* pMap);

    // The map written into files of a version (3000 to 7000), null for another value.
    static const CVersionMap* GetVersionMap(int fileVersion);

    const std::map<std::string, UINT>& GetEntries() const { return m_map; }
    // The entry of a class name, or -1 when the map has none.
    long long Find(const char* name) const;

    static CVersionMap* s_pV3VersionMap;
    static CVersionMap* s_pV4VersionMap;
    static CVersionMap* s_pV5VersionMap;
    static CVersionMap* s_pV6VersionMap;
    static CVersionMap* s_pV7VersionMap;
    static CVersionMap* s_pCurrentVersionMap;

private:
    // std::string orders by unsigned bytes, a prefix first.
    std::map<std::string, UINT> m_map;
    // Answers of GetClassVersion by class record: a file asks once per object read, and the name
    // lookup would otherwise dominate loading. Emptied whenever m_map changes.
    struct ClassSlot
    {
        const CRuntimeClass* pClass = nullptr;
        long long nSchema = -1;
    };
    mutable std::array<ClassSlot, 64> m_byClass{};
    static std::size_t SlotOf(const CRuntimeClass* pClass)
    {
        return (reinterpret_cast<uintptr_t>(pClass) >> 4) % 64;
    }
    static UINT LookUpClassVersion(const CRuntimeClass* pClass);
};

// Marks a file version in which a class has no entry.
constexpr int kSchemaAbsent = -1;
