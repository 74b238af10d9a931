// CArchive: the buffered byte stream of model files and copy buffers. Scalars are little-endian,
// counts and strings carry length prefixes, and object graphs are stored once per object with class
// records and back-reference tags.
#pragma once

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/CString.h"
#include "foundation/cobject.h"
#include "foundation/ctime.h"
#include "foundation/datatypes.h"

class CFile;
class CPtrArray;
class CMapPtrToPtr;
class CArchiveRecorder;

// Hears how far a load has come, for work of the caller's own that is to wait until the read's start
// is behind it: the start makes the read's helper threads and meets the first of each kind of object
// the read keeps per thread, and work begun beside it then competes with it for what those need.
class CArchiveReadObserver
{
public:
    // The objects the reads on one thread create before their start is behind them: a few thousand
    // objects of a model meet every kind of object a read keeps per thread.
    static constexpr size_t kObjectsAtReadStart = 4096;

    // Called once, on the reading thread, as the load creates the object that brings the reads on its
    // thread to kObjectsAtReadStart objects (or its first object, when they are past that already).
    // The read goes on after it: it must not throw.
    virtual void OnReadStartBehind() = 0;

protected:
    ~CArchiveReadObserver() = default;
};

class CArchive
{
public:
    enum Mode : UINT
    {
        store = 0,
        load = 1,
        bNoFlushOnDelete = 2,
        bNoByteSwap = 4
    };

    // Tags of the object stream.
    static constexpr WORD wNullTag = 0x0000;
    static constexpr WORD wNewClassTag = 0xFFFF;
    static constexpr WORD wClassTag = 0x8000;
    static constexpr WORD wBigObjectTag = 0x7FFF;
    static constexpr DWORD dwBigClassTag = 0x80000000;
    static constexpr UINT nMaxMapCount = 0x3FFFFFFE;
    // Longest class name accepted in a class record.
    static constexpr UINT nMaxClassNameLength = 63;

    // A buffer size below 128 is raised to 128 (and a caller buffer given with it is ignored). Without a
    // caller buffer the archive works in the file's own memory when the file lends it.
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = nullptr);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return (m_nMode & load) != 0; }
    bool IsStoring() const { return (m_nMode & load) == 0; }
    bool IsByteSwapping() const { return (m_nMode & bNoByteSwap) == 0; }
    CFile* GetFile() const { return m_pFile; }
    UINT GetObjectSchema() const { return m_nObjectSchema; }
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // Tuning values, to be set before the first object is mapped; the containers ignore them.
    void SetStoreParams(UINT nHashSize = 2053, UINT nBlockSize = 128);
    void SetLoadParams(UINT nGrowBy = 1024);
    // Before the first object is read: makes the object table (and the list of the objects created)
    // room for about nObjects entries, so that a large model's table is not copied over and over as it
    // grows. The count is only a guess
    // of the caller: it is cut to what the bytes left can hold (each object takes a tag at least) and
    // to kMaxReservedLoadSlots; past the room made, the table grows as it goes.
    void ReserveLoadTable(ULONGLONG nObjects);
    static constexpr ULONGLONG kMaxReservedLoadSlots = 1ull << 24;

    // Scalars.
    CArchive& operator<<(bool b) { return *this << static_cast<BYTE>(b ? 1 : 0); }
    CArchive& operator<<(BYTE by) { return StoreScalar(by); }
    CArchive& operator<<(WORD w) { return StoreScalar(w); }
    CArchive& operator<<(LONG l) { return StoreScalar(l); }
    CArchive& operator<<(DWORD dw) { return StoreScalar(dw); }
    CArchive& operator<<(float f) { return StoreScalar(f); }
    CArchive& operator<<(double d) { return StoreScalar(d); }
    CArchive& operator<<(CTime t) { return StoreScalar(static_cast<DWORD>(t.GetTime())); }

    CArchive& operator>>(bool& b)
    {
        BYTE by;
        *this >> by;
        b = by != 0;
        return *this;
    }
    CArchive& operator>>(BYTE& by) { return LoadScalar(by); }
    CArchive& operator>>(WORD& w) { return LoadScalar(w); }
    CArchive& operator>>(LONG& l) { return LoadScalar(l); }
    CArchive& operator>>(DWORD& dw) { return LoadScalar(dw); }
    CArchive& operator>>(float& f) { return LoadScalar(f); }
    CArchive& operator>>(double& d) { return LoadScalar(d); }
    CArchive& operator>>(CTime& t);

    // Raw bytes, never swapped. Read answers the bytes delivered: fewer only at the end of the file.
    void Write(const void* lpBuf, UINT nMax);
    UINT Read(void* lpBuf, UINT nMax);

    // A count below 0xFFFF is one WORD; larger ones are 0xFFFF and a DWORD.
    void WriteCount(DWORD dwCount);
    DWORD ReadCount();

    // Text lines of 16-bit characters (nothing in the program writes them through an archive).
    void WriteString(LPCTSTR lpsz);
    // Reads one line; a negative nMax stops after -nMax characters and keeps the line end. Null at the
    // end of the file with nothing read.
    LPTSTR ReadString(LPTSTR lpsz, int nMax);
    bool ReadString(CString& rString);

    // Objects and classes.
    void WriteObject(const CObject* pOb);
    // The object read (new or earlier), or null for a null tag. When a top-level call fails, every
    // object it created is deleted (in creation order, skipping objects another one's destructor
    // destroyed first) before the exception leaves; nothing created by a failed read is left behind.
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested)
    {
        // Inside a running read (the object's own references, most calls) the top level's set-up,
        // cleanup and recording are all settled already.
        if (m_nReadDepth > 0 && m_pRecorder == nullptr) [[likely]]
        {
            if (TakeNullTag(pClassRefRequested))
                return nullptr;
            return ReadObjectNested(pClassRefRequested);
        }
        return ReadObjectOuter(pClassRefRequested);
    }
    void WriteClass(const CRuntimeClass* pClassRef);
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = nullptr, UINT* pSchema = nullptr,
                             DWORD* pObTag = nullptr);
    // A reader about to delete an object it read: later references to it in the stream read as null.
    void ForgetObject(const CObject* pOb);
    // Enters an object under the next index without reading or writing it; null only sets up the table.
    void MapObject(const CObject* pOb);
    // Registers what undoes a change the running read made to an object it may not have created (a
    // link to a new object, a count): when the top-level read fails, the undo steps run, last first,
    // while every object it created is still alive, and only then are those objects deleted. A read
    // that succeeds drops them; outside a ReadObject nothing is registered.
    void AddReadRollback(std::function<void()> undo);
    // The same for a step that is one call on one object (the usual link undone by an object's
    // reader): kept as the two pointers, with nothing to build or destroy.
    void AddReadRollback(void (*undo)(void* pObject), void* pObject)
    {
        if (m_nReadDepth > 0)
            m_rollbacks.push_back({undo, pObject});
    }

    void FillBuffer(UINT nBytesNeeded);
    void Flush();
    void Close();
    void Abort();

    // Called by every CObject's destructor: an object destroyed while a failed read cleans up is not
    // deleted a second time.
    static void ObjectDestroyed(const CObject* pOb);

    // Notes every call made through this archive on the recorder, which can replay them later without
    // the objects (null stops). Off by default: scalars then pay nothing for it,
    // other calls one untaken branch.
    void SetRecorder(CArchiveRecorder* pRecorder) { SetRecorderSlot(pRecorder); }
    // Tells the observer when this load's start is behind it (null: no one is told). A load without
    // one reads as fast: each new object compares one count either way.
    void SetReadObserver(CArchiveReadObserver* pObserver);
    // The framing WriteObject writes, with the class given (the object is only a key, never used):
    // true when the object is new, its contents to follow.
    bool WriteObjectFraming(const CObject* pOb, const CRuntimeClass* pClassRef);
    // The framing ReadObject reads, building nothing: a new object enters the table as the placeholder
    // (true, its contents to follow); a reference or null tag leaves it unused (false).
    bool ReadObjectFraming(const CRuntimeClass* pClassRefRequested, CObject* pPlaceholder);

    bool m_bDirectBuffer;
    UINT m_nObjectSchema;
    CString m_strFileName;
    UINT m_nMode;
    bool m_bUserBuf;
    int m_nBufSize;
    CFile* m_pFile;
    BYTE* m_lpBufCur;
    BYTE* m_lpBufMax;
    BYTE* m_lpBufStart;
    UINT m_nMapCount;
    CPtrArray* m_pLoadArray;
    CMapPtrToPtr* m_pStoreMap;
    CMapPtrToPtr* m_pSchemaMap;
    UINT m_nGrowSize;
    UINT m_nHashSize;
    // The model the stream belongs to, for readers that need it before their object is placed in it
    // (a text takes its missing font from the model being read); null for a free-standing stream.
    CObject* m_pDocument = nullptr;

private:
    friend DWORD ReadStoredString(CArchive& ar, CString& str);
    friend CArchive& operator>>(CArchive& ar, CString& str);

    enum SlotKind : BYTE
    {
        slotNull,
        slotClass,
        slotObject,
        slotFreed
    };

    // The fast path of a scalar only tests the room left before m_lpScalarMax; a recorder, a full or
    // an empty buffer all take the slow path, which keeps the recorder out of the inner loop of a read.
    // The test compares addresses, where the value's end may lie past the buffer (a pointer may not),
    // and the end it computes is the next cursor: one instruction fewer per value than a difference.
    template <typename T> CArchive& StoreScalar(T value)
    {
        BYTE* p = m_lpBufCur;
        if (ScalarEnd<T>(p) > reinterpret_cast<uintptr_t>(m_lpScalarMax)) [[unlikely]]
        {
            StoreScalarSlow(&value, sizeof(T));
            return *this;
        }
        PutBytes(p, &value, sizeof(T));
        m_lpBufCur = p + sizeof(T);
        return *this;
    }

    template <typename T> CArchive& LoadScalar(T& value)
    {
        const BYTE* p = m_lpBufCur;
        if (ScalarEnd<T>(p) > reinterpret_cast<uintptr_t>(m_lpScalarMax)) [[unlikely]]
        {
            // The slow path answers the bytes rather than taking the value's address, which would
            // keep a reader's local values out of registers for the whole loop around the read.
            const uint64_t nBytes = LoadScalarSlow(sizeof(T));
            std::memcpy(&value, &nBytes, sizeof(T));
            return *this;
        }
        PutBytes(&value, p, sizeof(T));
        m_lpBufCur = const_cast<BYTE*>(p) + sizeof(T);
        return *this;
    }

    // Most entities have no attributes and most elements no material: their references are null tags,
    // taken here without the tag reader's call, where its direct path would take them (a tag whole in
    // the buffer of a loading table, for a class that may be read).
    bool TakeNullTag(const CRuntimeClass* pClassRefRequested)
    {
        const BYTE* p = m_lpBufCur;
        if (ScalarEnd<WORD>(p) > reinterpret_cast<uintptr_t>(m_lpScalarMax) || m_pLoadArray == nullptr ||
            !IsLoading() || (pClassRefRequested != nullptr && pClassRefRequested->m_wSchema == 0xFFFF))
            return false;
        WORD wTag;
        std::memcpy(&wTag, p, sizeof wTag);
        if (wTag != wNullTag)
            return false;
        m_lpBufCur = const_cast<BYTE*>(p) + sizeof wTag;
        return true;
    }

    template <typename T> static uintptr_t ScalarEnd(const BYTE* p)
    {
        return reinterpret_cast<uintptr_t>(p) + sizeof(T);
    }

    // Copies a scalar between memory and the stream's byte order (little-endian unless bNoByteSwap).
    void PutBytes(void* pTarget, const void* pSource, size_t nSize) const
    {
        if (std::endian::native == std::endian::little || !IsByteSwapping())
            std::memcpy(pTarget, pSource, nSize);
        else
            ReverseBytes(pTarget, pSource, nSize);
    }
    static void ReverseBytes(void* pTarget, const void* pSource, size_t nSize);

    // The usual text, short and 16-bit, lying whole in the buffer and read into a string with room
    // for it, is taken in place: the 8-bit marker, the 16-bit marker, a one-byte length and the
    // characters as they lie (the stream's little-endian units). False, having read nothing, for
    // anything else; LoadText reads every form. The room is measured to m_lpScalarMax, which a
    // recorder keeps at or before the cursor, so a recorded read goes the long way, where it is noted.
    bool LoadTextInPlace(CString& str)
    {
        if constexpr (std::endian::native != std::endian::little)
            return false;
        const BYTE* p = m_lpBufCur;
        const std::ptrdiff_t nRoom = m_lpScalarMax - p;
        if (nRoom < 4)
            return false;
        uint32_t nHead;
        std::memcpy(&nHead, p, sizeof nHead);
        // Turned so the length byte is the lowest, the markers and a length of 1 to 254 (255 escapes
        // to a longer prefix) are one range: one test for all three.
        const uint32_t nTurned = std::rotl(nHead, 8);
        if (nTurned - 0xFFFEFF01u > 0xFDu)
            return false;
        // Loaded on its own rather than taken from the head: the cursor of the next read depends on
        // it, and a load beside the head's is shorter than the head's load and the turn after it.
        const uint32_t nLength = p[3];
        if (nRoom - 4 < static_cast<std::ptrdiff_t>(2 * nLength))
            return false;
        LPTSTR pch = str.SetLengthInPlace(static_cast<int>(nLength));
        if (pch == nullptr)
            return false;
        CopyTextUnits(pch, p + 4, 2 * nLength);
        // Set from p, not added to the member: read back after the copy, which may alias anything,
        // the member would wait for the copy's stores.
        m_lpBufCur = const_cast<BYTE*>(p) + 4 + 2 * nLength;
        return true;
    }
    // Copies an even count of bytes (2 to 508) in fixed-size moves that may overlap: a copy of a
    // length known only at run time would start as a string instruction, which costs more than a
    // short text.
    static void CopyTextUnits(void* pTarget, const void* pSource, size_t nSize)
    {
        auto* pDst = static_cast<BYTE*>(pTarget);
        const auto* pSrc = static_cast<const BYTE*>(pSource);
        if (nSize >= 16)
        {
            for (size_t i = 16; i + 16 < nSize; i += 16)
                MoveFixed<16>(pDst + i, pSrc + i);
            MoveFixed<16>(pDst, pSrc);
            MoveFixed<16>(pDst + nSize - 16, pSrc + nSize - 16);
        }
        else if (nSize >= 8)
        {
            MoveFixed<8>(pDst, pSrc);
            MoveFixed<8>(pDst + nSize - 8, pSrc + nSize - 8);
        }
        else if (nSize >= 4)
        {
            MoveFixed<4>(pDst, pSrc);
            MoveFixed<4>(pDst + nSize - 4, pSrc + nSize - 4);
        }
        else
            MoveFixed<2>(pDst, pSrc);
    }
    template <size_t N> static void MoveFixed(BYTE* pTarget, const BYTE* pSource)
    {
        BYTE chunk[N];
        std::memcpy(chunk, pSource, N);
        std::memcpy(pTarget, chunk, N);
    }
    // Every stored form of a text, with the checks and the errors of each.
    DWORD LoadText(CString& str);

    class RecorderPause;

    void MakeRoom(UINT nBytes);
    void StoreScalarSlow(const void* pValue, UINT nSize);
    // The value's bytes at the start of the answer's memory.
    uint64_t LoadScalarSlow(UINT nSize);
    // Called whenever the buffer or the recorder changes: with a recorder every scalar goes the slow
    // way, where it is noted.
    void SyncScalarLimit() { m_lpScalarMax = m_pRecorder != nullptr ? m_lpBufCur : m_lpBufMax; }
    void SetRecorderSlot(CArchiveRecorder* pRecorder)
    {
        m_pRecorder = pRecorder;
        SyncScalarLimit();
    }
    void RecordWriteObject(const CObject* pOb);
    CObject* RecordReadObject(const CRuntimeClass* pClassRefRequested);
    void ResumeRecording(CObject* pNew);
    CObject* LoadedReference(DWORD obTag) const;
    void FlushStore(bool bNewBlock);
    void ThrowIfMapFull() const;
    void EnterLoaded(void* pEntry, SlotKind kind);
    void StartLoadTable();
    CObject* ReadObjectOuter(const CRuntimeClass* pClassRefRequested);
    CObject* ReadObjectNested(const CRuntimeClass* pClassRefRequested);
    CObject* ReadNewObject(CRuntimeClass* pClassRef, UINT nSchema);
    void TellReadStartBehind();
    void CheckStackDepth() const
    {
        if (reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) < m_nStackFloor) [[unlikely]]
            ThrowTooDeep();
    }
    [[noreturn]] void ThrowTooDeep() const;
    void FreeCreatedObjects();
    void HandOverCreatedObjects();
    void EndTopLevelRead();

public:
    // Bytes left to read: those buffered and those the file still holds (at most what can be known).
    ULONGLONG GetBytesLeft();

private:
    std::vector<BYTE> m_loadKinds; // kind of each load-table slot, in step with m_pLoadArray
    // Objects created by the running top-level ReadObject, each with its creation number on this thread.
    std::vector<std::pair<CObject*, size_t>> m_createdObjects;
    // The pages of the tables a large read made room for (ReserveLoadTable) are made present by other
    // cores ahead of the read, which reports its progress when m_nMapCount reaches m_nTablesReport.
    struct TablesAhead;
    std::unique_ptr<TablesAhead> m_pTablesAhead;
    UINT m_nTablesReport = UINT_MAX;
    void ReportTablesReached();
    void StopTablesAhead();
    // Undo steps of the running top-level ReadObject, in order: a call on an object, or (null call) the
    // index of a general step in m_rollbackSteps.
    struct ReadRollback
    {
        void (*pUndo)(void*);
        void* pObject;
    };
    std::vector<ReadRollback> m_rollbacks;
    std::vector<std::function<void()>> m_rollbackSteps;
    // Frames below this address nest the running read too deeply (learnt at its top level).
    uintptr_t m_nStackFloor = 0;
    int m_nReadDepth = 0;
    ULONGLONG m_nFileLength = ~0ull; // length of a loading file, learnt once
    // What the file holds past the buffer's end, learnt when first asked after the archive last moved
    // the file: a read asks before each list, and the file's position costs a call into the stream.
    ULONGLONG m_nFileBeyondBuffer = ~0ull;
    CArchiveRecorder* m_pRecorder = nullptr;
    BYTE* m_lpScalarMax = nullptr; // end of the room scalars take without the slow path
    // While a recorded ReadObject reads its framing: the recorder, taken back before the new object's
    // contents are read, and the class that call asked for.
    CArchiveRecorder* m_pPausedRecorder = nullptr;
    const CRuntimeClass* m_pPausedRequest = nullptr;
    // Told when the thread's count of created objects reaches m_nCreatedAtReadStart (never without it).
    CArchiveReadObserver* m_pReadObserver = nullptr;
    size_t m_nCreatedAtReadStart = SIZE_MAX;
};

// Strings: written in the 16-bit form; read in the 16-bit and the 8-bit form.
CArchive& operator<<(CArchive& ar, const CString& str);
inline CArchive& operator>>(CArchive& ar, CString& str)
{
    if (!ar.LoadTextInPlace(str))
        ar.LoadText(str);
    return ar;
}
// Reads a string as operator>> does and answers its stored length in characters, which an 8-bit text
// cut at its terminator exceeds (so a stored text can be told from the empty string).
DWORD ReadStoredString(CArchive& ar, CString& str);

CArchive& operator<<(CArchive& ar, const CObject* pOb);
CArchive& operator>>(CArchive& ar, CObject*& pOb);
CArchive& operator>>(CArchive& ar, const CObject*& pOb);
