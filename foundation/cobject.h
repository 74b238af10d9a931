// CObject and CRuntimeClass: run-time class records, the class registry and type-tested down-casts.
#pragma once

#include <atomic>

#include "foundation/datatypes.h"

class CArchive;
class CObject;

// Bit 31 of a class's schema: objects stored under another schema number may still be read.
#define VERSIONABLE_SCHEMA (0x80000000u)

// One static record per class. The registration of each layer chains its persistent classes into one
// registry as the program starts, so that the archive can create an object from the class name stored
// in a file.
struct CRuntimeClass
{
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema; // 0xFFFF: not serializable; else the schema, bit 31 VERSIONABLE_SCHEMA
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass; // registry link, null until registered

    // A new instance, or null without a factory or when the factory throws a CException.
    CObject* CreateObject() const;
    // True when this class is pBaseClass or derives from it; a null pBaseClass never matches.
    // Constant time: a reader tests every pointer it follows, so walking the chain would cost a load.
    bool IsDerivedFrom(const CRuntimeClass* pBaseClass) const
    {
        // Most tests ask for the object's own class or its parent: answered before the lineage, and
        // where the compiler knows the object's class, at compile time.
        if (this == pBaseClass || m_pBaseClass == pBaseClass)
            return pBaseClass != nullptr || NullBaseClass();
        if (pBaseClass == nullptr)
            return NullBaseClass();
        const int nDepth = GetDepth();
        const int nBaseDepth = pBaseClass->GetDepth();
        if (nBaseDepth > nDepth)
            return false;
        if (nBaseDepth < kLineageLength)
            return m_lineage[nBaseDepth].load(std::memory_order_relaxed) == pBaseClass;
        return IsDerivedFromDeep(pBaseClass, nDepth - nBaseDepth);
    }

    static CRuntimeClass* GetFirstClass();
    // The registered record whose name equals lpszClassName byte for byte, or null.
    static CRuntimeClass* FromName(LPCSTR lpszClassName);

    // The class record of an archive: schema WORD, name-length WORD, name bytes.
    void Store(CArchive& ar) const;
    // Null when the name is too long, cut short or not registered; the stored schema in *pwSchemaNum.
    static CRuntimeClass* Load(CArchive& ar, UINT* pwSchemaNum);

    // The classes from the root down to this one, learnt on first use. Every thread that learns them
    // writes the same values, so the slots are atomics only to make that race well defined.
    static constexpr int kLineageLength = 12;
    mutable std::atomic<int> m_nDepth{-1};
    mutable std::atomic<const CRuntimeClass*> m_lineage[kLineageLength] = {};

private:
    int GetDepth() const
    {
        const int nDepth = m_nDepth.load(std::memory_order_acquire);
        return nDepth >= 0 ? nDepth : LearnLineage();
    }
    int LearnLineage() const;
    bool IsDerivedFromDeep(const CRuntimeClass* pBaseClass, int nSteps) const;
    static bool NullBaseClass();
};

// Registers a record: it becomes the head of the registry. A record registered before stays where it
// is, so a layer's registration may run again.
void AfxClassInit(CRuntimeClass* pNewClass);

class CObject
{
public:
    static CRuntimeClass classCObject;

    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject();
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }
    bool IsSerializable() const;
};

// pObject when it is not null and of pClass or a class derived from it, otherwise null.
CObject* AfxDynamicDownCast(const CRuntimeClass* pClass, CObject* pObject);

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
#define DYNAMIC_DOWNCAST(class_name, object)                                                                 \
    (static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), object)))

// Declares the record of a class that can be tested at run time but not created by name. GetThisClass
// names the record where the class is known only as a template argument.
#define DECLARE_DYNAMIC(class_name)                                                                          \
public:                                                                                                      \
    static CRuntimeClass class##class_name;                                                                  \
    static const CRuntimeClass* GetThisClass()                                                               \
    {                                                                                                        \
        return &class##class_name;                                                                           \
    }                                                                                                        \
    const CRuntimeClass* GetRuntimeClass() const override;

// A class created by name: a factory on top of the record.
#define DECLARE_DYNCREATE(class_name)                                                                        \
    DECLARE_DYNAMIC(class_name)                                                                              \
    static CObject* CreateObject();

// A persistent class: created by name, registered by its layer, and read through its typed extraction
// operator.
#define DECLARE_SERIAL(class_name)                                                                           \
    DECLARE_DYNCREATE(class_name)                                                                            \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define KV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew)                              \
    CRuntimeClass class_name::class##class_name = {                                                          \
        #class_name, static_cast<int>(sizeof(class_name)), static_cast<UINT>(wSchema),                       \
        pfnNew,      RUNTIME_CLASS(base_class_name),       nullptr};                                         \
    const CRuntimeClass* class_name::GetRuntimeClass() const                                                 \
    {                                                                                                        \
        return RUNTIME_CLASS(class_name);                                                                    \
    }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                                       \
    KV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                                     \
    CObject* class_name::CreateObject()                                                                      \
    {                                                                                                        \
        return new class_name;                                                                               \
    }                                                                                                        \
    KV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

// wSchema: the current schema number, with VERSIONABLE_SCHEMA when older schemas may be read.
#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                               \
    CObject* class_name::CreateObject()                                                                      \
    {                                                                                                        \
        return new class_name;                                                                               \
    }                                                                                                        \
    KV_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject)                \
    CArchive& operator>>(CArchive& ar, class_name*& pOb)                                                     \
    {                                                                                                        \
        pOb = static_cast<class_name*>(ar.ReadObject(RUNTIME_CLASS(class_name)));                            \
        return ar;                                                                                           \
    }
