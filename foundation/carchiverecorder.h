// CArchiveRecorder: notes the calls a reader or writer makes through an archive (scalars, raw bytes,
// object and class framing, table entries) and replays them later on a fresh archive over the same
// bytes, building nothing: the archive's own work without the objects, which measures what a
// reader or writer adds to the stream itself.
#pragma once

#include <unordered_map>
#include <vector>

#include "foundation/datatypes.h"

class CArchive;
class CObject;
struct CRuntimeClass;

class CArchiveRecorder
{
public:
    CArchiveRecorder() = default;
    CArchiveRecorder(const CArchiveRecorder&) = delete;
    CArchiveRecorder& operator=(const CArchiveRecorder&) = delete;

    // Makes the recorded calls again on ar, which must go the recorded direction. Objects are stood
    // for by placeholders that are never touched; a writing replay writes the recorded values, so
    // it produces the recorded bytes. Answers a sum of the scalars a reading replay read.
    DWORD Replay(CArchive& ar) const;
    // Calls noted (a run of scalars of one size counts each scalar).
    size_t GetCallCount() const { return m_nCalls; }
    void Clear();

    // Called by the archive the recorder is attached to; stored values are null when reading.
    void NoteScalar(const void* pValue, UINT nSize);
    void NoteBytes(const void* pData, UINT nCount);
    void NoteWriteObject(const CObject* pOb, const CRuntimeClass* pClassRef);
    // pNew is the object a read created, null for a reference or a null tag.
    void NoteReadObject(const CRuntimeClass* pClassRefRequested, const CObject* pNew);
    void NoteWriteClass(const CRuntimeClass* pClassRef);
    void NoteReadClass(const CRuntimeClass* pClassRefRequested, bool bSchema, bool bObTag);
    void NoteMapObject(const CObject* pOb);
    void NoteForgetObject(const CObject* pOb);
    void NoteBytesLeft();

private:
    enum Op : BYTE
    {
        opScalar1,
        opScalar2,
        opScalar4,
        opScalar8,
        opBytes,
        opWriteObject,
        opReadObject,
        opWriteClass,
        opReadClass,
        opMapObject,
        opForgetObject,
        opBytesLeft
    };
    // An op byte holds the op in its low four bits and, for scalars, the run length less one above.
    static constexpr BYTE kOpMask = 0x0F;
    static constexpr UINT kMaxRun = 16;

    void AddOp(Op op) { m_ops.push_back(op); }
    // The placeholder number of an object (new ones numbered from 1 as met); 0 for null.
    UINT Placeholder(const CObject* pOb);
    UINT KnownPlaceholder(const CObject* pOb) const;
    UINT ClassNumber(const CRuntimeClass* pClassRef);

    std::vector<BYTE> m_ops;
    std::vector<BYTE> m_data; // values of stored scalars and bytes, in call order
    std::vector<UINT> m_args; // counts, placeholder and class numbers, flags
    std::vector<const CRuntimeClass*> m_classes;
    std::unordered_map<const CRuntimeClass*, UINT> m_classNumbers;
    std::unordered_map<const CObject*, UINT> m_placeholders;
    size_t m_nCalls = 0;
};
