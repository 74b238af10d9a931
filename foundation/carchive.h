// CArchive: the buffered byte stream of model files and copy buffers. Scalars are little-endian,
// counts and strings carry length prefixes, and object graphs are stored once per object with class
// records and back-reference tags.
#pragma once

#include <bit>
#include <cstring>
#include <functional>
#include <vector>

#include "foundation/CString.h"
#include "foundation/cobject.h"
#include "foundation/ctime.h"
#include "foundation/datatypes.h"

class CFile;
class CPtrArray;
class CMapPtrToPtr;
class CArchiveRecorder;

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
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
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

    enum SlotKind : BYTE
    {
        slotNull,
        slotClass,
        slotObject,
        slotFreed
    };

    // The fast path of a scalar only tests the room left before m_lpScalarMax; a recorder, a full or
    // an empty buffer all take the slow path, which keeps the recorder out of the inner loop of a read.
    template <typename T> CArchive& StoreScalar(T value)
    {
        if (m_lpScalarMax - m_lpBufCur < static_cast<std::ptrdiff_t>(sizeof(T))) [[unlikely]]
        {
            StoreScalarSlow(&value, sizeof(T));
            return *this;
        }
        PutBytes(m_lpBufCur, &value, sizeof(T));
        m_lpBufCur += sizeof(T);
        return *this;
    }

    template <typename T> CArchive& LoadScalar(T& value)
    {
        if (m_lpScalarMax - m_lpBufCur < static_cast<std::ptrdiff_t>(sizeof(T))) [[unlikely]]
        {
            LoadScalarSlow(&value, sizeof(T));
            return *this;
        }
        PutBytes(&value, m_lpBufCur, sizeof(T));
        m_lpBufCur += sizeof(T);
        return *this;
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

    class RecorderPause;

    void MakeRoom(UINT nBytes);
    void StoreScalarSlow(const void* pValue, UINT nSize);
    void LoadScalarSlow(void* pValue, UINT nSize);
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
    CObject* ReadObjectNested(const CRuntimeClass* pClassRefRequested);
    void CheckStackDepth() const;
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
    std::vector<std::function<void()>> m_rollbacks; // undo steps of the running top-level ReadObject
    int m_nReadDepth = 0;
    ULONGLONG m_nFileLength = ~0ull; // length of a loading file, learnt once
    CArchiveRecorder* m_pRecorder = nullptr;
    BYTE* m_lpScalarMax = nullptr; // end of the room scalars take without the slow path
    // While a recorded ReadObject reads its framing: the recorder, taken back before the new object's
    // contents are read, and the class that call asked for.
    CArchiveRecorder* m_pPausedRecorder = nullptr;
    const CRuntimeClass* m_pPausedRequest = nullptr;
};

// Strings: written in the 16-bit form; read in the 16-bit and the 8-bit form.
CArchive& operator<<(CArchive& ar, const CString& str);
CArchive& operator>>(CArchive& ar, CString& str);
// Reads a string as operator>> does and answers its stored length in characters, which an 8-bit text
// cut at its terminator exceeds (so a stored text can be told from the empty string).
DWORD ReadStoredString(CArchive& ar, CString& str);

CArchive& operator<<(CArchive& ar, const CObject* pOb);
CArchive& operator>>(CArchive& ar, CObject*& pOb);
CArchive& operator>>(CArchive& ar, const CObject*& pOb);
