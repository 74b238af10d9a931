#include "foundation/carchive.h"

#include <pthread.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "foundation/carchiverecorder.h"
#include "foundation/cexception.h"
#include "foundation/cfile.h"
#include "foundation/cptrarray.h"
#include "foundation/diagnostics.h"
#include "platform/base/pagefill.h"

namespace
{
// What a failed read needs to delete exactly the objects it created that are still alive. While a
// top-level read runs on this thread, objects count their creations and every destroyed object is
// noted with the count at its end: a created object is dead when its address was destroyed after
// its creation. Keeping notes instead of a set of live objects keeps a successful read, the
// common case, at one append per object.
struct ReadLedger
{
    size_t nCreated = 0;
    int nActiveReads = 0;
    std::vector<std::pair<const CObject*, size_t>> destroyed;
};
thread_local ReadLedger t_ledger;

// The lowest frame address a nested read may reach on this thread; below it the stream is nested too
// deeply to read without running out of stack.
uintptr_t StackFloor()
{
    thread_local uintptr_t t_floor = 0;
    thread_local bool t_known = false;
    if (!t_known)
    {
        t_known = true;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0)
        {
            void* pAddr = nullptr;
            size_t nSize = 0;
            if (pthread_attr_getstack(&attr, &pAddr, &nSize) == 0 && pAddr != nullptr)
            {
                // Keep a quarter of the stack (at most 1 MB) for the object's own code below the check.
                size_t nReserve = std::min<size_t>(nSize / 4, 1u << 20);
                t_floor = reinterpret_cast<uintptr_t>(pAddr) + nReserve;
            }
            pthread_attr_destroy(&attr);
        }
    }
    return t_floor;
}

// Reads a length prefix: below 255 one byte, else 0xFF and a WORD, else 0xFF, 0xFFFF and a DWORD.
// Answers false for the 16-bit marker (the WORD 0xFFFE, or the DWORD 0xFFFFFFFF).
bool ReadLengthPrefix(CArchive& ar, DWORD& nLength)
{
    BYTE bLen;
    ar >> bLen;
    if (bLen < 0xFF)
    {
        nLength = bLen;
        return true;
    }
    WORD wLen;
    ar >> wLen;
    if (wLen == 0xFFFE)
        return false;
    if (wLen < 0xFFFF)
    {
        nLength = wLen;
        return true;
    }
    DWORD dwLen;
    ar >> dwLen;
    if (dwLen == 0xFFFFFFFF)
        return false;
    nLength = dwLen;
    return true;
}

void WriteLengthPrefix(CArchive& ar, DWORD nLength)
{
    if (nLength < 0xFF)
    {
        ar << static_cast<BYTE>(nLength);
        return;
    }
    ar << static_cast<BYTE>(0xFF);
    if (nLength < 0xFFFE)
    {
        ar << static_cast<WORD>(nLength);
        return;
    }
    ar << static_cast<WORD>(0xFFFF);
    ar << nLength;
}

void* IndexToPtr(UINT nIndex)
{
    return reinterpret_cast<void*>(static_cast<uintptr_t>(nIndex));
}

UINT PtrToIndex(void* p)
{
    return static_cast<UINT>(reinterpret_cast<uintptr_t>(p));
}

} // namespace

// Detaches an archive's recorder for the inside of one recorded call, whose parts are not noted again.
class CArchive::RecorderPause
{
public:
    explicit RecorderPause(CArchive& ar) : m_ar(ar), m_pSaved(ar.m_pRecorder) { ar.SetRecorderSlot(nullptr); }
    ~RecorderPause() { m_ar.SetRecorderSlot(m_pSaved); }
    RecorderPause(const RecorderPause&) = delete;
    RecorderPause& operator=(const RecorderPause&) = delete;

private:
    CArchive& m_ar;
    CArchiveRecorder* m_pSaved;
};

// ---- Construction and buffering

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_bDirectBuffer(false), m_nObjectSchema(0xFFFFFFFF), m_strFileName(pFile->GetFilePath()),
      m_nMode(nMode), m_bUserBuf(true), m_nBufSize(nBufSize), m_pFile(pFile), m_lpBufCur(nullptr),
      m_lpBufMax(nullptr), m_lpBufStart(nullptr), m_nMapCount(0), m_pLoadArray(nullptr), m_pStoreMap(nullptr),
      m_pSchemaMap(nullptr), m_nGrowSize(IsLoading() ? 64 : 16), m_nHashSize(137)
{
    if (m_nBufSize < 128)
    {
        m_nBufSize = 128;
        lpBuf = nullptr;
    }
    if (lpBuf == nullptr)
    {
        m_bDirectBuffer = m_pFile->GetBufferPtr(CFile::bufferCheck) != 0;
        if (!m_bDirectBuffer)
        {
            m_lpBufStart = new BYTE[static_cast<size_t>(m_nBufSize)];
            m_bUserBuf = false;
        }
    }
    else
    {
        m_lpBufStart = static_cast<BYTE*>(lpBuf);
    }
    if (m_bDirectBuffer)
    {
        // The first read or write asks the file for a block.
        m_lpBufCur = m_lpBufMax = m_lpBufStart = nullptr;
    }
    else
    {
        m_lpBufMax = m_lpBufStart + m_nBufSize;
        m_lpBufCur = IsLoading() ? m_lpBufMax : m_lpBufStart;
    }
    SyncScalarLimit();
}

CArchive::~CArchive()
{
    if (m_pFile != nullptr && !(m_nMode & bNoFlushOnDelete))
    {
        // A destructor cannot report: a caller that wants to know calls Close first.
        try
        {
            Close();
        }
        catch (CException* e)
        {
            e->Delete();
        }
        catch (...)
        {
        }
    }
    Abort();
}

void CArchive::SetStoreParams(UINT nHashSize, UINT nBlockSize)
{
    KV_ASSERT(IsStoring());
    KV_ASSERT(m_pStoreMap == NULL);
    m_nHashSize = nHashSize;
    m_nGrowSize = nBlockSize;
}

void CArchive::SetLoadParams(UINT nGrowBy)
{
    KV_ASSERT(IsLoading());
    KV_ASSERT(m_pLoadArray == NULL);
    m_nGrowSize = nGrowBy;
}

void CArchive::ReverseBytes(void* pTarget, const void* pSource, size_t nSize)
{
    const BYTE* pSrc = static_cast<const BYTE*>(pSource);
    BYTE* pDst = static_cast<BYTE*>(pTarget);
    for (size_t i = 0; i < nSize; ++i)
        pDst[i] = pSrc[nSize - 1 - i];
}

CArchive& CArchive::operator>>(CTime& t)
{
    DWORD dw;
    *this >> dw;
    t = CTime(static_cast<time_t>(static_cast<int32_t>(dw)));
    return *this;
}

void CArchive::StoreScalarSlow(const void* pValue, UINT nSize)
{
    if (m_pRecorder != nullptr)
        m_pRecorder->NoteScalar(pValue, nSize);
    if (m_lpBufMax - m_lpBufCur < static_cast<std::ptrdiff_t>(nSize))
        MakeRoom(nSize);
    PutBytes(m_lpBufCur, pValue, nSize);
    m_lpBufCur += nSize;
    SyncScalarLimit();
}

uint64_t CArchive::LoadScalarSlow(UINT nSize)
{
    uint64_t nValue = 0;
    void* pValue = &nValue;
    if (m_pRecorder != nullptr)
        m_pRecorder->NoteScalar(nullptr, nSize);
    const std::ptrdiff_t nBuffered = m_lpBufMax - m_lpBufCur;
    if (nBuffered < static_cast<std::ptrdiff_t>(nSize))
        FillBuffer(static_cast<UINT>(nSize - static_cast<size_t>(nBuffered)));
    PutBytes(pValue, m_lpBufCur, nSize);
    m_lpBufCur += nSize;
    SyncScalarLimit();
    return nValue;
}

void CArchive::MakeRoom(UINT nBytes)
{
    Flush();
    // Only a file lending a fixed block of memory can leave too little room after a flush.
    if (m_lpBufMax - m_lpBufCur < static_cast<std::ptrdiff_t>(nBytes))
        AfxThrowMemoryException();
}

void CArchive::FlushStore(bool bNewBlock)
{
    if (m_bDirectBuffer)
    {
        if (m_lpBufCur != m_lpBufStart)
            m_pFile->GetBufferPtr(CFile::bufferCommit, static_cast<UINT>(m_lpBufCur - m_lpBufStart));
        m_lpBufCur = m_lpBufMax = m_lpBufStart = nullptr;
        SyncScalarLimit();
        if (bNewBlock)
        {
            void* pStart = nullptr;
            void* pMax = nullptr;
            m_pFile->GetBufferPtr(CFile::bufferWrite, static_cast<UINT>(m_nBufSize), &pStart, &pMax);
            m_lpBufStart = m_lpBufCur = static_cast<BYTE*>(pStart);
            m_lpBufMax = static_cast<BYTE*>(pMax);
        }
        SyncScalarLimit();
    }
    else
    {
        if (m_lpBufCur != m_lpBufStart)
            m_pFile->Write(m_lpBufStart, static_cast<UINT>(m_lpBufCur - m_lpBufStart));
        m_lpBufCur = m_lpBufStart;
        // The cursor went back: a recorder's limit must follow it, or later scalars pass unnoted.
        SyncScalarLimit();
    }
}

void CArchive::Flush()
{
    if (m_pFile == nullptr)
        return;
    m_nFileBeyondBuffer = ~0ull;
    if (IsLoading())
    {
        if (m_lpBufMax != m_lpBufCur)
            m_pFile->Seek(-(m_lpBufMax - m_lpBufCur), CFile::current);
        m_lpBufCur = m_lpBufMax;
        return;
    }
    FlushStore(true);
    m_pFile->Flush();
}

void CArchive::FillBuffer(UINT nBytesNeeded)
{
    UINT nUnused = static_cast<UINT>(m_lpBufMax - m_lpBufCur);
    ULONGLONG nTotalNeeded = static_cast<ULONGLONG>(nBytesNeeded) + nUnused;
    if (m_pFile == nullptr)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    m_nFileBeyondBuffer = ~0ull;
    if (m_bDirectBuffer)
    {
        if (nUnused > 0)
            m_pFile->Seek(-static_cast<LONGLONG>(nUnused), CFile::current);
        void* pStart = nullptr;
        void* pMax = nullptr;
        m_pFile->GetBufferPtr(CFile::bufferRead, static_cast<UINT>(m_nBufSize), &pStart, &pMax);
        m_lpBufStart = m_lpBufCur = static_cast<BYTE*>(pStart);
        m_lpBufMax = static_cast<BYTE*>(pMax);
        SyncScalarLimit();
    }
    else
    {
        if (m_lpBufCur > m_lpBufStart)
        {
            if (nUnused > 0)
                std::memmove(m_lpBufStart, m_lpBufCur, nUnused);
            m_lpBufCur = m_lpBufStart;
            m_lpBufMax = m_lpBufStart + nUnused;
            SyncScalarLimit();
        }
        UINT nRead = nUnused;
        UINT nLeft = static_cast<UINT>(m_nBufSize) - nUnused;
        BYTE* lpTemp = m_lpBufStart + nUnused;
        UINT nBytes;
        do
        {
            nBytes = m_pFile->Read(lpTemp, nLeft);
            lpTemp += nBytes;
            nRead += nBytes;
            nLeft -= nBytes;
        } while (nBytes > 0 && nLeft > 0 && nRead < nTotalNeeded);
        m_lpBufCur = m_lpBufStart;
        m_lpBufMax = m_lpBufStart + nRead;
        SyncScalarLimit();
    }
    if (static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur) < nTotalNeeded)
    {
        DiagnosticLine("not enough data read");
        AfxThrowArchiveException(CArchiveException::endOfFile);
    }
}

void CArchive::Write(const void* lpBuf, UINT nMax)
{
    if (m_pRecorder != nullptr) [[unlikely]]
        m_pRecorder->NoteBytes(lpBuf, nMax);
    if (nMax == 0)
        return;
    const BYTE* pSource = static_cast<const BYTE*>(lpBuf);
    UINT nTemp = std::min<UINT>(nMax, static_cast<UINT>(m_lpBufMax - m_lpBufCur));
    if (nTemp != 0)
    {
        std::memcpy(m_lpBufCur, pSource, nTemp);
        m_lpBufCur += nTemp;
        pSource += nTemp;
        nMax -= nTemp;
    }
    if (nMax == 0)
        return;
    // Commit what is buffered, pass whole buffers straight to the file, buffer the rest.
    FlushStore(false);
    nTemp = nMax - (nMax % static_cast<UINT>(m_nBufSize));
    if (nTemp != 0)
    {
        m_pFile->Write(pSource, nTemp);
        pSource += nTemp;
        nMax -= nTemp;
    }
    if (m_bDirectBuffer)
        FlushStore(true);
    if (nMax != 0)
    {
        if (m_lpBufMax - m_lpBufCur < static_cast<std::ptrdiff_t>(nMax))
            AfxThrowMemoryException();
        std::memcpy(m_lpBufCur, pSource, nMax);
        m_lpBufCur += nMax;
    }
}

UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    if (m_pRecorder != nullptr) [[unlikely]]
        m_pRecorder->NoteBytes(nullptr, nMax);
    if (nMax == 0)
        return 0;
    BYTE* pTarget = static_cast<BYTE*>(lpBuf);
    UINT nMaxTemp = nMax;
    UINT nTemp = std::min<UINT>(nMaxTemp, static_cast<UINT>(m_lpBufMax - m_lpBufCur));
    if (nTemp != 0)
    {
        std::memcpy(pTarget, m_lpBufCur, nTemp);
        m_lpBufCur += nTemp;
        pTarget += nTemp;
        nMaxTemp -= nTemp;
    }
    if (nMaxTemp == 0 || m_pFile == nullptr)
        return nMax - nMaxTemp;
    m_nFileBeyondBuffer = ~0ull;

    // Whole buffers straight from the file.
    nTemp = nMaxTemp - (nMaxTemp % static_cast<UINT>(m_nBufSize));
    while (nTemp > 0)
    {
        UINT nBytes = m_pFile->Read(pTarget, nTemp);
        if (nBytes == 0)
            return nMax - nMaxTemp;
        pTarget += nBytes;
        nMaxTemp -= nBytes;
        nTemp -= nBytes;
    }
    if (nMaxTemp == 0)
        return nMax;

    // Refill the buffer and take the rest from it.
    if (m_bDirectBuffer)
    {
        void* pStart = nullptr;
        void* pMax = nullptr;
        m_pFile->GetBufferPtr(CFile::bufferRead, static_cast<UINT>(m_nBufSize), &pStart, &pMax);
        m_lpBufStart = m_lpBufCur = static_cast<BYTE*>(pStart);
        m_lpBufMax = static_cast<BYTE*>(pMax);
        SyncScalarLimit();
    }
    else
    {
        m_lpBufCur = m_lpBufMax = m_lpBufStart;
        SyncScalarLimit();
        UINT nLeft = static_cast<UINT>(m_nBufSize);
        UINT nBytes;
        do
        {
            nBytes = m_pFile->Read(m_lpBufMax, nLeft);
            m_lpBufMax += nBytes;
            nLeft -= nBytes;
        } while (nBytes > 0 && nLeft > 0 && static_cast<UINT>(m_lpBufMax - m_lpBufStart) < nMaxTemp);
    }
    nTemp = std::min<UINT>(nMaxTemp, static_cast<UINT>(m_lpBufMax - m_lpBufCur));
    if (nTemp != 0)
    {
        std::memcpy(pTarget, m_lpBufCur, nTemp);
        m_lpBufCur += nTemp;
        nMaxTemp -= nTemp;
    }
    return nMax - nMaxTemp;
}

ULONGLONG CArchive::GetBytesLeft()
{
    if (m_pRecorder != nullptr) [[unlikely]]
        m_pRecorder->NoteBytesLeft();
    ULONGLONG nBuffered = static_cast<ULONGLONG>(m_lpBufMax - m_lpBufCur);
    if (m_pFile == nullptr)
        return nBuffered;
    try
    {
        if (m_nFileBeyondBuffer != ~0ull)
            return nBuffered + m_nFileBeyondBuffer;
        if (m_nFileLength == ~0ull)
            m_nFileLength = m_pFile->GetLength();
        ULONGLONG nPosition = m_pFile->GetPosition();
        ULONGLONG nBeyond = m_nFileLength > nPosition ? m_nFileLength - nPosition : 0;
        // A store moves the file with every buffer it writes.
        if (IsLoading())
            m_nFileBeyondBuffer = nBeyond;
        return nBuffered + nBeyond;
    }
    catch (CFileException* e)
    {
        // A stream that cannot seek: nothing is known beyond the buffer.
        e->Delete();
        return ~0ull;
    }
}

void CArchive::Close()
{
    if (m_pFile == nullptr)
        return;
    if (IsLoading())
        Flush();
    else
    {
        FlushStore(false);
        m_pFile->Flush();
    }
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    StopTablesAhead();
    m_pFile = nullptr;
    if (!m_bUserBuf)
        delete[] m_lpBufStart;
    m_bUserBuf = true;
    m_lpBufStart = m_lpBufCur = m_lpBufMax = nullptr;
    SyncScalarLimit();
    delete m_pSchemaMap;
    m_pSchemaMap = nullptr;
    delete m_pStoreMap;
    m_pStoreMap = nullptr;
    delete m_pLoadArray;
    m_pLoadArray = nullptr;
    m_loadKinds.clear();
}

// ---- Counts and text lines

void CArchive::WriteCount(DWORD dwCount)
{
    if (dwCount < 0xFFFF)
    {
        *this << static_cast<WORD>(dwCount);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    *this << dwCount;
}

DWORD CArchive::ReadCount()
{
    WORD wCount;
    *this >> wCount;
    if (wCount != 0xFFFF)
        return wCount;
    DWORD dwCount;
    *this >> dwCount;
    return dwCount;
}

void CArchive::WriteString(LPCTSTR lpsz)
{
    if (lpsz == nullptr)
        return;
    for (; *lpsz != 0; ++lpsz)
        *this << static_cast<WORD>(*lpsz);
}

LPTSTR CArchive::ReadString(LPTSTR lpsz, int nMax)
{
    const bool bKeepLineEnd = nMax < 0;
    const int nStop = bKeepLineEnd ? (nMax == INT_MIN ? INT_MAX : -nMax) : nMax;
    int nRead = 0;
    try
    {
        while (nRead < nStop)
        {
            WORD ch;
            *this >> ch;
            if (ch == u'\n' || ch == u'\r')
            {
                if (ch == u'\r')
                    *this >> ch;
                if (bKeepLineEnd)
                    lpsz[nRead++] = static_cast<TCHAR>(ch);
                break;
            }
            lpsz[nRead++] = static_cast<TCHAR>(ch);
        }
    }
    catch (CArchiveException* e)
    {
        if (e->m_cause != CArchiveException::endOfFile)
            throw;
        e->Delete();
        if (nRead == 0)
            return nullptr;
    }
    lpsz[nRead] = 0;
    return lpsz;
}

bool CArchive::ReadString(CString& rString)
{
    const int nChunk = 128;
    LPTSTR lpsz = rString.GetBuffer(nChunk);
    LPTSTR lpszResult;
    for (;;)
    {
        lpszResult = ReadString(lpsz, -nChunk);
        int nBefore = static_cast<int>(lpsz - rString.GetString());
        rString.ReleaseBuffer();
        int nLength = rString.GetLength();
        if (lpszResult == nullptr || nLength - nBefore < nChunk || rString[nLength - 1] == u'\n')
            break;
        lpsz = rString.GetBuffer(nLength + nChunk) + nLength;
    }
    int nLength = rString.GetLength();
    if (nLength != 0 && rString[nLength - 1] == u'\n')
        rString.GetBufferSetLength(nLength - 1);
    return lpszResult != nullptr;
}

// ---- Strings

CArchive& operator<<(CArchive& ar, const CString& str)
{
    DWORD nLength = static_cast<DWORD>(str.GetLength());
    ar << static_cast<BYTE>(0xFF);
    ar << static_cast<WORD>(0xFFFE);
    WriteLengthPrefix(ar, nLength);
    LPCTSTR psz = str;
    if (std::endian::native == std::endian::little || !ar.IsByteSwapping())
        ar.Write(psz, nLength * sizeof(TCHAR));
    else
    {
        for (DWORD i = 0; i < nLength; ++i)
            ar << static_cast<WORD>(psz[i]);
    }
    return ar;
}

namespace
{
// Every stored form of a string, read piece by piece from its length prefix on.
DWORD ReadStringAfterPrefix(CArchive& ar, CString& str)
{
    DWORD nLength = 0;
    int nCharSize = 1;
    if (!ReadLengthPrefix(ar, nLength))
    {
        nCharSize = 2;
        if (!ReadLengthPrefix(ar, nLength))
        {
            // A second 16-bit marker: the string is malformed.
            AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
        }
    }
    if (nLength == 0)
    {
        str.Empty();
        return 0;
    }
    // The length is checked against the bytes left before anything is allocated.
    ULONGLONG nBytes = static_cast<ULONGLONG>(nLength) * static_cast<ULONGLONG>(nCharSize);
    if (nBytes > static_cast<ULONGLONG>(ar.m_lpBufMax - ar.m_lpBufCur) && nBytes > ar.GetBytesLeft())
        AfxThrowArchiveException(CArchiveException::endOfFile);
    if (nLength > 0x3FFFFFFF)
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    try
    {
        if (nCharSize == 1)
        {
            std::string bytes(nLength, '\0');
            if (ar.Read(bytes.data(), nLength) != nLength)
                AfxThrowArchiveException(CArchiveException::endOfFile);
            // 8-bit text ends at its terminator; what follows it is read and dropped.
            str = CString(bytes.c_str());
            return nLength;
        }
        LPTSTR lpsz = str.GetBuffer(static_cast<int>(nLength));
        UINT nRead = ar.Read(lpsz, static_cast<UINT>(nBytes));
        if (nRead != nBytes)
        {
            str.ReleaseBuffer(0);
            AfxThrowArchiveException(CArchiveException::endOfFile);
        }
        if (std::endian::native != std::endian::little && ar.IsByteSwapping())
        {
            for (DWORD i = 0; i < nLength; ++i)
                lpsz[i] = static_cast<TCHAR>((lpsz[i] >> 8) | (lpsz[i] << 8));
        }
        str.ReleaseBuffer(static_cast<int>(nLength));
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
    catch (const std::length_error&)
    {
        AfxThrowArchiveException(CArchiveException::generic, ar.m_strFileName);
    }
    return nLength;
}
} // namespace

DWORD ReadStoredString(CArchive& ar, CString& str)
{
    if (ar.LoadTextInPlace(str))
        return static_cast<DWORD>(str.GetLength());
    return ar.LoadText(str);
}

DWORD CArchive::LoadText(CString& str)
{
    // A short 16-bit text lying whole in the buffer, read into a string without room for it: the
    // string gets a block of its own, nothing of its old text copied. A recorded archive goes the
    // long way, where each of its reads is noted.
    if (std::endian::native == std::endian::little && m_pRecorder == nullptr)
    {
        const BYTE* p = m_lpBufCur;
        const std::ptrdiff_t nBuffered = m_lpBufMax - p;
        uint32_t nHead = 0;
        if (nBuffered >= 4)
            std::memcpy(&nHead, p, sizeof nHead);
        const int nLength = static_cast<int>(nHead >> 24);
        if ((nHead & 0xFFFFFF) == 0xFFFEFF && nLength != 0 && nLength != 0xFF && nBuffered - 4 >= 2 * nLength)
        {
            LPTSTR pch = str.SetLengthInPlace(nLength);
            if (pch == nullptr)
            {
                try
                {
                    str.Empty();
                    pch = str.GetBufferSetLength(nLength);
                }
                catch (const std::bad_alloc&)
                {
                    AfxThrowMemoryException();
                }
            }
            CopyTextUnits(pch, p + 4, 2 * static_cast<size_t>(nLength));
            m_lpBufCur += 4 + 2 * nLength;
            return static_cast<DWORD>(nLength);
        }
    }
    return ReadStringAfterPrefix(*this, str);
}

// ---- Class records

void CRuntimeClass::Store(CArchive& ar) const
{
    WORD nLen = static_cast<WORD>(std::strlen(m_lpszClassName));
    ar << static_cast<WORD>(m_wSchema & 0xFFFF);
    ar << nLen;
    ar.Write(m_lpszClassName, nLen);
}

namespace
{
// The name as a file holds it may be any bytes: printable ASCII passes, everything else (and the
// backslash) becomes \xNN, so that no control sequence reaches the terminal.
std::string EscapedClassName(const char* name, size_t length)
{
    std::string escaped;
    for (size_t i = 0; i < length; ++i)
    {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c >= 0x20 && c < 0x7F && c != '\\')
        {
            escaped += static_cast<char>(c);
            continue;
        }
        char code[5];
        std::snprintf(code, sizeof code, "\\x%02X", c);
        escaped += code;
    }
    return escaped;
}
} // namespace

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* pwSchemaNum)
{
    WORD wSchema;
    WORD nLen;
    ar >> wSchema >> nLen;
    if (pwSchemaNum != nullptr)
        *pwSchemaNum = wSchema;
    if (nLen > CArchive::nMaxClassNameLength)
        return nullptr;
    char szClassName[CArchive::nMaxClassNameLength + 1];
    if (ar.Read(szClassName, nLen) != nLen)
        return nullptr;
    szClassName[nLen] = '\0';
    CRuntimeClass* pClass = FromName(szClassName);
    // The file is refused with the caller's own message; the name only helps whoever looks into why.
    if (pClass == nullptr)
        DiagnosticLine("Warning: Cannot load %s from archive.  Class not defined.",
                       EscapedClassName(szClassName, nLen).c_str());
    return pClass;
}

// ---- Object and class tables

void CArchive::ThrowIfMapFull() const
{
    if (m_nMapCount >= nMaxMapCount)
        AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
}

void CArchive::EnterLoaded(void* pEntry, SlotKind kind)
{
    ThrowIfMapFull();
    m_pLoadArray->SetAtGrow(m_nMapCount, pEntry);
    m_loadKinds.push_back(kind);
    ++m_nMapCount;
    if (m_nMapCount >= m_nTablesReport) [[unlikely]]
        ReportTablesReached();
}

// A read of millions of objects fills some 25 bytes of tables an object, in memory touched for the
// first time: page faults the reading thread would otherwise take one after the other.
struct CArchive::TablesAhead
{
    // The tables as made room for; once they move or fill up, nothing is made ready any more.
    void* const* pSlots = nullptr;
    UINT nSlotsEnd = 0;
    const void* pCreated = nullptr;
    size_t nCreatedEnd = 0;
    std::unique_ptr<platform::PagesAhead> slots;
    std::unique_ptr<platform::PagesAhead> created;
    // A report every so many slots: a step of the object table's pages.
    static constexpr UINT kReportSlots = platform::PagesAhead::kStep / (4 * sizeof(void*));
};

void CArchive::ReportTablesReached()
{
    TablesAhead& ahead = *m_pTablesAhead;
    if (m_pLoadArray->GetData() != ahead.pSlots || m_nMapCount >= ahead.nSlotsEnd ||
        m_createdObjects.data() != ahead.pCreated || m_createdObjects.size() >= ahead.nCreatedEnd)
    {
        StopTablesAhead();
        return;
    }
    ahead.slots->reach(m_pLoadArray->GetData() + m_nMapCount);
    ahead.created->reach(m_createdObjects.data() + m_createdObjects.size());
    m_nTablesReport = m_nMapCount + TablesAhead::kReportSlots;
}

void CArchive::StopTablesAhead()
{
    // The threads end before the tables they make ready can move or go.
    m_pTablesAhead.reset();
    m_nTablesReport = UINT_MAX;
}

void CArchive::StartLoadTable()
{
    m_pLoadArray = new CPtrArray;
    m_pLoadArray->SetSize(1, m_nGrowSize);
    m_loadKinds.assign(1, slotNull);
    m_nMapCount = 1;
}

void CArchive::ReserveLoadTable(ULONGLONG nObjects)
{
    KV_ASSERT(IsLoading());
    if (!IsLoading())
        return;
    // The smallest record of an object is a reference to its class already read: a two-byte tag.
    nObjects = std::min({nObjects, GetBytesLeft() / 2, kMaxReservedLoadSlots});
    if (m_pLoadArray == nullptr)
        StartLoadTable();
    const ULONGLONG nSlots = static_cast<ULONGLONG>(m_nMapCount) + nObjects;
    StopTablesAhead();
    try
    {
        m_pLoadArray->Reserve(static_cast<INT_PTR>(nSlots));
        m_loadKinds.reserve(static_cast<size_t>(nSlots));
        // Every object read is also listed as created until the read succeeds.
        m_createdObjects.reserve(m_createdObjects.size() + static_cast<size_t>(nObjects));
    }
    catch (const std::bad_alloc&)
    {
        // Room the system will not give is only a guess missed: the tables grow as they go.
        return;
    }
    // A small table is faulted in by the read sooner than threads start.
    constexpr ULONGLONG kLeastSlotsAhead = 1u << 20;
    if (nObjects < kLeastSlotsAhead)
        return;
    // Two million slots ahead (sixteen megabytes) keep the read clear of the faults. The list of
    // created objects grows twice as fast at most, but only within one top-level read: a model read
    // element by element keeps it short, and pages made ready far past its end would be memory the
    // read never uses. Two steps ahead outrun it between two reports, which come every quarter step
    // of the slots.
    constexpr size_t kSlotsAhead = 16 * 1024 * 1024;
    constexpr size_t kCreatedAhead = 2 * platform::PagesAhead::kStep;
    auto ahead = std::make_unique<TablesAhead>();
    void** pSlots = m_pLoadArray->GetData();
    auto* pCreated = m_createdObjects.data();
    ahead->pSlots = pSlots;
    ahead->nSlotsEnd = static_cast<UINT>(nSlots);
    ahead->pCreated = pCreated;
    ahead->nCreatedEnd = m_createdObjects.capacity();
    ahead->slots = std::make_unique<platform::PagesAhead>(
        pSlots + m_nMapCount, (nSlots - m_nMapCount) * sizeof(void*), kSlotsAhead);
    ahead->created = std::make_unique<platform::PagesAhead>(
        pCreated + m_createdObjects.size(),
        (ahead->nCreatedEnd - m_createdObjects.size()) * sizeof(*pCreated), kCreatedAhead);
    if (!ahead->slots->isActive() || !ahead->created->isActive())
        return;
    m_pTablesAhead = std::move(ahead);
    m_nTablesReport = m_nMapCount;
    ReportTablesReached();
}

void CArchive::MapObject(const CObject* pOb)
{
    if (m_pRecorder != nullptr) [[unlikely]]
        m_pRecorder->NoteMapObject(pOb);
    if (IsStoring())
    {
        if (m_pStoreMap == nullptr)
        {
            m_pStoreMap = new CMapPtrToPtr;
            m_pStoreMap->InitHashTable(m_nHashSize);
            m_pStoreMap->SetAt(nullptr, IndexToPtr(0));
            m_nMapCount = 1;
        }
        if (pOb != nullptr)
        {
            ThrowIfMapFull();
            m_pStoreMap->SetAt(const_cast<CObject*>(pOb), IndexToPtr(m_nMapCount++));
        }
    }
    else
    {
        if (m_pLoadArray == nullptr)
            StartLoadTable();
        if (pOb != nullptr)
            EnterLoaded(const_cast<CObject*>(pOb), slotObject);
    }
}

void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    if (m_pRecorder != nullptr) [[unlikely]]
    {
        m_pRecorder->NoteWriteClass(pClassRef);
        RecorderPause pause(*this);
        WriteClass(pClassRef);
        return;
    }
    if (pClassRef->m_wSchema == 0xFFFF)
    {
        std::fprintf(stderr, "Warning: Cannot call WriteClass/WriteObject for %s.\n",
                     pClassRef->m_lpszClassName);
        AfxThrowNotSupportedException();
    }
    MapObject(nullptr);
    void* pIndex = nullptr;
    if (m_pStoreMap->Lookup(const_cast<CRuntimeClass*>(pClassRef), pIndex))
    {
        UINT nClassIndex = PtrToIndex(pIndex);
        if (nClassIndex < wBigObjectTag)
            *this << static_cast<WORD>(wClassTag | nClassIndex);
        else
        {
            *this << wBigObjectTag;
            *this << static_cast<DWORD>(dwBigClassTag | nClassIndex);
        }
        return;
    }
    *this << wNewClassTag;
    pClassRef->Store(*this);
    ThrowIfMapFull();
    m_pStoreMap->SetAt(const_cast<CRuntimeClass*>(pClassRef), IndexToPtr(m_nMapCount++));
}

void CArchive::WriteObject(const CObject* pOb)
{
    if (m_pRecorder != nullptr) [[unlikely]]
    {
        RecordWriteObject(pOb);
        return;
    }
    if (WriteObjectFraming(pOb, nullptr))
        const_cast<CObject*>(pOb)->Serialize(*this);
}

void CArchive::RecordWriteObject(const CObject* pOb)
{
    CArchiveRecorder* pRecorder = m_pRecorder;
    bool bNew = false;
    {
        RecorderPause pause(*this);
        bNew = WriteObjectFraming(pOb, nullptr);
    }
    pRecorder->NoteWriteObject(pOb, pOb != nullptr ? pOb->GetRuntimeClass() : nullptr);
    if (bNew)
        const_cast<CObject*>(pOb)->Serialize(*this);
}

bool CArchive::WriteObjectFraming(const CObject* pOb, const CRuntimeClass* pClassRef)
{
    MapObject(nullptr);
    if (pOb == nullptr)
    {
        *this << wNullTag;
        return false;
    }
    void* pIndex = nullptr;
    if (m_pStoreMap->Lookup(const_cast<CObject*>(pOb), pIndex))
    {
        UINT nObIndex = PtrToIndex(pIndex);
        if (nObIndex < wBigObjectTag)
            *this << static_cast<WORD>(nObIndex);
        else
        {
            *this << wBigObjectTag;
            *this << static_cast<DWORD>(nObIndex);
        }
        return false;
    }
    WriteClass(pClassRef != nullptr ? pClassRef : pOb->GetRuntimeClass());
    // Entered before its data, so that references back to it from inside are written as indices.
    ThrowIfMapFull();
    m_pStoreMap->SetAt(const_cast<CObject*>(pOb), IndexToPtr(m_nMapCount++));
    return true;
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested, UINT* pSchema, DWORD* pObTag)
{
    if (m_pRecorder != nullptr) [[unlikely]]
    {
        m_pRecorder->NoteReadClass(pClassRefRequested, pSchema != nullptr, pObTag != nullptr);
        RecorderPause pause(*this);
        return ReadClass(pClassRefRequested, pSchema, pObTag);
    }
    if (pClassRefRequested != nullptr && pClassRefRequested->m_wSchema == 0xFFFF)
    {
        std::fprintf(stderr, "Warning: Cannot call ReadClass/ReadObject for %s.\n",
                     pClassRefRequested->m_lpszClassName);
        AfxThrowNotSupportedException();
    }
    // A loading archive without a recorder maps nothing further once its table is made: the call is
    // left out of the read of every object.
    if (IsStoring() || m_pLoadArray == nullptr)
        MapObject(nullptr);

    WORD wTag;
    *this >> wTag;
    DWORD obTag;
    if (wTag == wBigObjectTag)
        *this >> obTag;
    else
        obTag = (static_cast<DWORD>(wTag & wClassTag) << 16) | (wTag & ~wClassTag);

    if (!(obTag & dwBigClassTag))
    {
        if (pObTag == nullptr)
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        *pObTag = obTag;
        return nullptr;
    }

    CRuntimeClass* pClassRef;
    UINT nSchema;
    if (wTag == wNewClassTag)
    {
        pClassRef = CRuntimeClass::Load(*this, &nSchema);
        if (pClassRef == nullptr)
            AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
        UINT nCurrent = pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA;
        if (nSchema != nCurrent)
        {
            if (!(pClassRef->m_wSchema & VERSIONABLE_SCHEMA))
                AfxThrowArchiveException(CArchiveException::badSchema, m_strFileName);
            if (m_pSchemaMap == nullptr)
                m_pSchemaMap = new CMapPtrToPtr;
            m_pSchemaMap->SetAt(pClassRef, IndexToPtr(nSchema));
        }
        else if (m_pSchemaMap != nullptr)
            m_pSchemaMap->RemoveKey(pClassRef);
        EnterLoaded(pClassRef, slotClass);
    }
    else
    {
        DWORD nClassIndex = obTag & ~dwBigClassTag;
        // Each slot knows what it holds: an index naming an object can never stand for a class.
        if (nClassIndex == 0 || nClassIndex >= m_loadKinds.size() || m_loadKinds[nClassIndex] != slotClass)
            AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
        pClassRef = static_cast<CRuntimeClass*>(m_pLoadArray->GetAt(nClassIndex));
        void* pStored = nullptr;
        if (m_pSchemaMap != nullptr && m_pSchemaMap->Lookup(pClassRef, pStored))
            nSchema = PtrToIndex(pStored);
        else
            nSchema = pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA;
    }

    if (pClassRefRequested != nullptr && !pClassRef->IsDerivedFrom(pClassRefRequested))
        AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);

    if (pSchema != nullptr)
        *pSchema = nSchema;
    else
        m_nObjectSchema = nSchema;
    if (pObTag != nullptr)
        *pObTag = obTag;
    return pClassRef;
}

void CArchive::ThrowTooDeep() const
{
    AfxThrowArchiveException(CArchiveException::generic, m_strFileName);
}

CObject* CArchive::ReadObjectNested(const CRuntimeClass* pClassRefRequested)
{
    // Nearly every record is a tag lying whole in the buffer: a reference to an object, or to a class
    // read before with the object's contents after it (two bytes, or six once the table passes the
    // short tags' reach). Those are answered here without the general reader's set-up; anything
    // else, and every tag that fails a check, goes the general way, which reads it from the start and
    // reports it as always.
    if constexpr (std::endian::native == std::endian::little)
    {
        const BYTE* p = m_lpBufCur;
        if (ScalarEnd<WORD>(p) <= reinterpret_cast<uintptr_t>(m_lpScalarMax) && m_pLoadArray != nullptr &&
            IsLoading() && (pClassRefRequested == nullptr || pClassRefRequested->m_wSchema != 0xFFFF))
        {
            WORD wTag;
            std::memcpy(&wTag, p, sizeof wTag);
            // The tag as ReadClass decodes it: the class bit on top, the index below.
            DWORD obTag = (static_cast<DWORD>(wTag & wClassTag) << 16) | (wTag & ~wClassTag);
            const BYTE* pAfter = p + sizeof wTag;
            bool bFast = wTag != wNewClassTag;
            if (wTag == wBigObjectTag)
            {
                bFast = ScalarEnd<DWORD>(pAfter) <= reinterpret_cast<uintptr_t>(m_lpScalarMax);
                if (bFast)
                {
                    std::memcpy(&obTag, pAfter, sizeof obTag);
                    pAfter += sizeof obTag;
                }
            }
            const bool bClass = (obTag & dwBigClassTag) != 0;
            const size_t nIndex = obTag & ~dwBigClassTag;
            if (bFast && nIndex < m_loadKinds.size())
            {
                const auto kind = static_cast<SlotKind>(m_loadKinds[nIndex]);
                if (!bClass && kind != slotClass)
                {
                    CObject* pOb =
                        kind == slotObject
                            ? static_cast<CObject*>(m_pLoadArray->GetAt(static_cast<INT_PTR>(nIndex)))
                            : nullptr;
                    if (pOb == nullptr || pClassRefRequested == nullptr || pOb->IsKindOf(pClassRefRequested))
                    {
                        m_lpBufCur = const_cast<BYTE*>(pAfter);
                        return pOb;
                    }
                }
                else if (bClass && nIndex != 0 && kind == slotClass)
                {
                    auto* pClassRef =
                        static_cast<CRuntimeClass*>(m_pLoadArray->GetAt(static_cast<INT_PTR>(nIndex)));
                    if (pClassRefRequested == nullptr || pClassRef->IsDerivedFrom(pClassRefRequested))
                    {
                        UINT nSchema = pClassRef->m_wSchema & ~VERSIONABLE_SCHEMA;
                        void* pStored = nullptr;
                        if (m_pSchemaMap != nullptr && m_pSchemaMap->Lookup(pClassRef, pStored))
                            nSchema = PtrToIndex(pStored);
                        m_lpBufCur = const_cast<BYTE*>(pAfter);
                        return ReadNewObject(pClassRef, nSchema);
                    }
                }
            }
        }
    }
    UINT nSchema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);
    if (pClassRef != nullptr)
        return ReadNewObject(pClassRef, nSchema);
    CObject* pOb = LoadedReference(obTag);
    if (pOb != nullptr && pClassRefRequested != nullptr && !pOb->IsKindOf(pClassRefRequested)) [[unlikely]]
        AfxThrowArchiveException(CArchiveException::badClass, m_strFileName);
    return pOb;
}

// Kept apart from the references, which are most reads and need none of its set-up.
CObject* CArchive::ReadNewObject(CRuntimeClass* pClassRef, UINT nSchema)
{
    // Only a new object's contents read further objects: the nesting grows here alone.
    CheckStackDepth();
    CObject* pOb = pClassRef->CreateObject();
    if (pOb == nullptr)
        AfxThrowMemoryException();
    // Owned by the archive until the top-level read succeeds.
    std::unique_ptr<CObject> guard(pOb);
    m_createdObjects.emplace_back(pOb, t_ledger.nCreated++);
    guard.release();
    EnterLoaded(pOb, slotObject);
    if (t_ledger.nCreated >= m_nCreatedAtReadStart) [[unlikely]]
        TellReadStartBehind();
    if (m_pPausedRecorder != nullptr) [[unlikely]]
        ResumeRecording(pOb);
    UINT nSchemaSave = m_nObjectSchema;
    m_nObjectSchema = nSchema;
    pOb->Serialize(*this);
    m_nObjectSchema = nSchemaSave;
    return pOb;
}

void CArchive::SetReadObserver(CArchiveReadObserver* pObserver)
{
    m_pReadObserver = pObserver;
    // The count is the thread's, not the load's: what a read meets first on a thread, an earlier read
    // on it has met already.
    m_nCreatedAtReadStart = pObserver != nullptr
                                ? std::max(CArchiveReadObserver::kObjectsAtReadStart, t_ledger.nCreated + 1)
                                : SIZE_MAX;
}

void CArchive::TellReadStartBehind()
{
    m_nCreatedAtReadStart = SIZE_MAX;
    m_pReadObserver->OnReadStartBehind();
}

CObject* CArchive::LoadedReference(DWORD obTag) const
{
    if (obTag >= m_loadKinds.size())
        AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    switch (m_loadKinds[obTag])
    {
    case slotNull:
    case slotFreed:
        return nullptr;
    case slotClass:
        AfxThrowArchiveException(CArchiveException::badIndex, m_strFileName);
    default:
        break;
    }
    return static_cast<CObject*>(m_pLoadArray->GetAt(obTag));
}

bool CArchive::ReadObjectFraming(const CRuntimeClass* pClassRefRequested, CObject* pPlaceholder)
{
    UINT nSchema = 0;
    DWORD obTag = 0;
    if (ReadClass(pClassRefRequested, &nSchema, &obTag) == nullptr)
    {
        LoadedReference(obTag);
        return false;
    }
    EnterLoaded(pPlaceholder, slotObject);
    return true;
}

CObject* CArchive::RecordReadObject(const CRuntimeClass* pClassRefRequested)
{
    // The framing is noted as one call: the recorder is taken back before a new object reads its
    // contents (ResumeRecording), or here for a reference.
    CArchiveRecorder* pRecorder = m_pRecorder;
    SetRecorderSlot(nullptr);
    m_pPausedRecorder = pRecorder;
    m_pPausedRequest = pClassRefRequested;
    try
    {
        CObject* pOb = ReadObject(pClassRefRequested);
        if (m_pPausedRecorder != nullptr)
        {
            m_pPausedRecorder = nullptr;
            pRecorder->NoteReadObject(pClassRefRequested, nullptr);
        }
        SetRecorderSlot(pRecorder);
        return pOb;
    }
    catch (...)
    {
        m_pPausedRecorder = nullptr;
        SetRecorderSlot(pRecorder);
        throw;
    }
}

void CArchive::ResumeRecording(CObject* pNew)
{
    SetRecorderSlot(m_pPausedRecorder);
    m_pPausedRecorder = nullptr;
    m_pRecorder->NoteReadObject(m_pPausedRequest, pNew);
}

CObject* CArchive::ReadObjectOuter(const CRuntimeClass* pClassRefRequested)
{
    if (m_pRecorder != nullptr)
        return RecordReadObject(pClassRefRequested);
    // Reads nested in a running one change nothing here: the top level alone sets up and ends.
    if (m_nReadDepth > 0)
        return ReadObjectNested(pClassRefRequested);
    // The top-level read: whatever fails inside leaves as an exception of the CException family, and the
    // objects created on the way are deleted.
    m_nReadDepth = 1;
    m_nStackFloor = StackFloor();
    ++t_ledger.nActiveReads;
    try
    {
        CObject* pOb = ReadObjectNested(pClassRefRequested);
        m_nReadDepth = 0;
        HandOverCreatedObjects();
        return pOb;
    }
    catch (CException*)
    {
        m_nReadDepth = 0;
        FreeCreatedObjects();
        throw;
    }
    catch (const std::bad_alloc&)
    {
        m_nReadDepth = 0;
        FreeCreatedObjects();
        AfxThrowMemoryException();
    }
    catch (const std::exception&)
    {
        m_nReadDepth = 0;
        FreeCreatedObjects();
        AfxThrowArchiveException(CArchiveException::generic, m_strFileName);
    }
    catch (...)
    {
        m_nReadDepth = 0;
        FreeCreatedObjects();
        throw;
    }
}

void CArchive::AddReadRollback(std::function<void()> undo)
{
    if (m_nReadDepth <= 0)
        return;
    m_rollbackSteps.push_back(std::move(undo));
    m_rollbacks.push_back({nullptr, reinterpret_cast<void*>(m_rollbackSteps.size() - 1)});
}

void CArchive::EndTopLevelRead()
{
    if (--t_ledger.nActiveReads == 0)
        t_ledger.destroyed.clear();
}

void CArchive::HandOverCreatedObjects()
{
    m_rollbacks.clear();
    m_rollbackSteps.clear();
    m_createdObjects.clear();
    EndTopLevelRead();
}

void CArchive::FreeCreatedObjects()
{
    StopTablesAhead();
    // Creation order: an owner comes before what it owns, so an owner's destructor that deletes its
    // parts finds them alive, and the parts are then skipped here.
    // Objects read earlier must not keep links to what is about to go.
    std::vector<ReadRollback> rollbacks;
    rollbacks.swap(m_rollbacks);
    std::vector<std::function<void()>> steps;
    steps.swap(m_rollbackSteps);
    for (auto it = rollbacks.rbegin(); it != rollbacks.rend(); ++it)
    {
        try
        {
            if (it->pUndo != nullptr)
                it->pUndo(it->pObject);
            else
                steps[reinterpret_cast<uintptr_t>(it->pObject)]();
        }
        catch (CException* e)
        {
            // Every step must run, whatever one of them ran into.
            e->Delete();
        }
    }
    std::vector<std::pair<CObject*, size_t>> created;
    created.swap(m_createdObjects);
    // The latest end of each destroyed address; destructors run below add to the notes as they go.
    std::unordered_map<const CObject*, size_t> lastEnd;
    size_t nNoted = 0;
    const auto takeNotes = [&lastEnd, &nNoted]()
    {
        for (; nNoted < t_ledger.destroyed.size(); ++nNoted)
        {
            const auto& [pDead, nEnd] = t_ledger.destroyed[nNoted];
            size_t& nLatest = lastEnd[pDead];
            nLatest = std::max(nLatest, nEnd);
        }
    };
    for (const auto& [pOb, nCreation] : created)
    {
        takeNotes();
        auto end = lastEnd.find(pOb);
        if (end != lastEnd.end() && end->second > nCreation)
            continue;
        delete pOb;
    }
    EndTopLevelRead();
    // The load table must not hand out what was just deleted.
    if (m_pLoadArray != nullptr && !created.empty())
    {
        std::unordered_set<const CObject*> freed;
        for (const auto& entry : created)
            freed.insert(entry.first);
        for (size_t i = 1; i < m_loadKinds.size(); ++i)
        {
            if (m_loadKinds[i] == slotObject && freed.count(static_cast<CObject*>(m_pLoadArray->GetAt(i))))
            {
                m_pLoadArray->SetAt(i, nullptr);
                m_loadKinds[i] = slotFreed;
            }
        }
    }
}

void CArchive::ForgetObject(const CObject* pOb)
{
    if (m_pRecorder != nullptr) [[unlikely]]
        m_pRecorder->NoteForgetObject(pOb);
    if (pOb == nullptr)
        return;
    // An object is entered once, and what a reader forgets it has usually just read: search from the
    // newest entry, so that forgetting stays cheap in files of a million objects.
    auto created = std::find_if(m_createdObjects.rbegin(), m_createdObjects.rend(),
                                [pOb](const auto& entry) { return entry.first == pOb; });
    if (created != m_createdObjects.rend())
        m_createdObjects.erase(std::next(created).base());
    if (m_pLoadArray == nullptr)
        return;
    for (size_t i = m_loadKinds.size(); i-- > 1;)
    {
        if (m_loadKinds[i] == slotObject && m_pLoadArray->GetAt(static_cast<INT_PTR>(i)) == pOb)
        {
            m_pLoadArray->SetAt(static_cast<INT_PTR>(i), nullptr);
            m_loadKinds[i] = slotFreed;
            return;
        }
    }
}

void CArchive::ObjectDestroyed(const CObject* pOb)
{
    if (t_ledger.nActiveReads > 0)
        t_ledger.destroyed.emplace_back(pOb, t_ledger.nCreated);
}

// ---- Object operators

CArchive& operator<<(CArchive& ar, const CObject* pOb)
{
    ar.WriteObject(pOb);
    return ar;
}

CArchive& operator>>(CArchive& ar, CObject*& pOb)
{
    pOb = ar.ReadObject(nullptr);
    return ar;
}

CArchive& operator>>(CArchive& ar, const CObject*& pOb)
{
    pOb = ar.ReadObject(nullptr);
    return ar;
}
