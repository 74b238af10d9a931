// Persistent classes that the archive tests and the archive fuzz target read and write.
#pragma once

#include <vector>

#include "foundation/CString.h"
#include "foundation/carchive.h"
#include "foundation/cobject.h"

// Registers the classes below, as a layer's registration registers its own: before the first test, and
// as the fuzz target starts.
void RegisterArchiveTestClasses();

// Counts the live instances of the classes below, so tests can tell that a failed read left nothing.
struct ArchiveTestCounter
{
    static int s_nLive;
};

// A node of a graph: references that it does not own, so graphs may share objects and hold cycles.
class CArcTestNode : public CObject, public ArchiveTestCounter
{
    DECLARE_SERIAL(CArcTestNode)
public:
    CArcTestNode() { ++s_nLive; }
    ~CArcTestNode() override { --s_nLive; }
    void Serialize(CArchive& ar) override;

    LONG m_nValue = 0;
    CString m_strName;
    CArcTestNode* m_pNext = nullptr;
    CArcTestNode* m_pOther = nullptr;
    UINT m_nSchemaRead = 0xFFFFFFFF;
};

// Owns its parts: a count, then each part as an object. It takes over only parts that were new in the
// stream (a back-reference names an object someone else holds); the destructor deletes them.
class CArcTestOwner : public CObject, public ArchiveTestCounter
{
    DECLARE_SERIAL(CArcTestOwner)
public:
    CArcTestOwner() { ++s_nLive; }
    ~CArcTestOwner() override;
    void Serialize(CArchive& ar) override;

    static bool IsOwnedPart(const CObject* pOb);

    std::vector<CObject*> m_parts;
};

// Deletes every object of a loading archive's table that no owner holds (what a reader would free).
void DeleteLoadedObjects(CArchive& ar);

// A leaf with one DWORD; current schema 7, older schemas readable.
class CArcTestLeaf : public CObject, public ArchiveTestCounter
{
    DECLARE_SERIAL(CArcTestLeaf)
public:
    CArcTestLeaf() { ++s_nLive; }
    ~CArcTestLeaf() override { --s_nLive; }
    void Serialize(CArchive& ar) override;

    DWORD m_dwData = 0;
    UINT m_nSchemaRead = 0xFFFFFFFF;
};

// Not versionable: schema 0 only.
class CArcTestFixed : public CObject, public ArchiveTestCounter
{
    DECLARE_SERIAL(CArcTestFixed)
public:
    CArcTestFixed() { ++s_nLive; }
    ~CArcTestFixed() override { --s_nLive; }
    void Serialize(CArchive& ar) override;

    double m_dValue = 0.0;
};

// A leaf whose Serialize, when loading, throws whatever s_nFailure names (0: nothing).
class CArcTestThrower : public CObject, public ArchiveTestCounter
{
    DECLARE_SERIAL(CArcTestThrower)
public:
    enum Failure
    {
        none,
        badAlloc,
        lengthError,
        fileException,
        // Reads a reference asked for as a class that is never read (CArcTestTransient).
        transientReference
    };
    static int s_nFailure;
    CArcTestThrower() { ++s_nLive; }
    ~CArcTestThrower() override { --s_nLive; }
    void Serialize(CArchive& ar) override;
};

// Links a node read earlier to a new node read after it (both its links), with the steps that undo
// the links, then reads a DWORD: a stream cut before the DWORD must leave the earlier node as it was.
class CArcTestLinker : public CObject, public ArchiveTestCounter
{
    DECLARE_SERIAL(CArcTestLinker)
public:
    CArcTestLinker() { ++s_nLive; }
    ~CArcTestLinker() override { --s_nLive; }
    void Serialize(CArchive& ar) override;

    CArcTestNode* m_pOld = nullptr;
    CArcTestNode* m_pNew = nullptr;
    DWORD m_dwData = 0;
    // What the old node's other link held before this one set it.
    CArcTestNode* m_pOtherWas = nullptr;
    // The live count when the undo step last ran.
    static int s_nLiveAtRollback;
    // The undo steps as they ran: 1 the first link's, 2 the second's.
    static std::vector<int> s_rollbackOrder;
};

// Registered, but its factory always fails.
class CArcTestUncreatable : public CObject
{
    DECLARE_SERIAL(CArcTestUncreatable)
public:
    CArcTestUncreatable();
};

// A run-time class that is not serializable.
class CArcTestTransient : public CObject
{
    DECLARE_DYNAMIC(CArcTestTransient)
};
