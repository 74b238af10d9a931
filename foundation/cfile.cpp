/*
 * Two kinds of file share one interface: CFile passes its calls to a C library stream, while
 * CMemFile keeps a position, a length and a capacity over a block of memory. Stream failures are
 * thrown as CFileException, except that Open reports them by its result. In a memory file, Write,
 * SetLength and GetBufferPtr obtain room through GrowFile, which is also where memory lent by a
 * caller is exchanged for memory of the file's own. GetBufferPtr lets a client work in that block
 * directly, with a write completed by a later commit.
 */
#include "foundation/cfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "foundation/cexception.h"
#include "platform/base/pathtext.h"

IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)
IMPLEMENT_DYNAMIC(CMemFile, CFile)
IMPLEMENT_DYNAMIC(CSharedFile, CMemFile)

namespace
{
std::string FileSystemPath(LPCTSTR lpszPath)
{
    return platform::pathBytesFromUnits(lpszPath != nullptr ? lpszPath : u"");
}

// Picks the fopen mode by testing modeCreate first, then modeWrite, then modeReadWrite; the share
// bits play no part. For example, modeCreate with modeWrite (0x1001) gives "w", modeCreate alone
// gives "w+", modeReadWrite alone gives "r+", which needs an existing file, and no flags give "r".
const char* StreamMode(UINT nOpenFlags)
{
    const bool bWrite = (nOpenFlags & CFile::modeWrite) != 0;
    if (nOpenFlags & CFile::modeCreate)
    {
        if (nOpenFlags & CFile::modeNoTruncate)
            return bWrite ? "a" : "a+";
        return bWrite ? "w" : "w+";
    }
    if (bWrite)
        return "a";
    if (nOpenFlags & CFile::modeReadWrite)
        return "r+";
    return "r";
}
} // namespace

// ---- CFile over a stream

CFile::CFile() : m_bCloseOnDelete(false), m_pStream(nullptr) {}

// Closes only a stream the object owns, that is, one obtained through Open; a stream handed in by
// the caller stays open.
CFile::~CFile()
{
    // Never throws: the destructor may run while another exception is propagating.
    if (m_pStream != nullptr && m_bCloseOnDelete)
        std::fclose(m_pStream);
    m_pStream = nullptr;
}

ULONGLONG CFile::GetPosition() const
{
    // A missing stream takes the same path as a failing ftell, so both end in invalidFile.
    long pos = m_pStream != nullptr ? std::ftell(m_pStream) : -1;
    if (pos == -1)
        AfxThrowFileException(CFileException::invalidFile, 0, m_strFileName);
    return static_cast<ULONGLONG>(pos);
}

CString CFile::GetFileName() const
{
    return m_strFileName;
}

CString CFile::GetFileTitle() const
{
    return m_strFileName;
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

void CFile::SetFilePath(LPCTSTR lpszNewName)
{
    m_strFileName = lpszNewName != nullptr ? lpszNewName : u"";
}

bool CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // The name is set before the attempt so that pError can carry it; a failure then empties it
    // again.
    SetFilePath(lpszFileName);
    m_bCloseOnDelete = false;
    FILE* pStream = std::fopen(FileSystemPath(lpszFileName).c_str(), StreamMode(nOpenFlags));
    if (pStream == nullptr)
    {
        if (pError != nullptr)
        {
            pError->m_cause = CFileException::generic;
            pError->m_lOsError = 0;
            pError->m_strFileName = m_strFileName;
        }
        m_strFileName.Empty();
        return false;
    }
    m_pStream = pStream;
    // Ownership is claimed only once fopen has succeeded.
    m_bCloseOnDelete = true;
    return true;
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : SEEK_END;
    // Any origin other than begin and current was mapped to SEEK_END above, so values beyond end
    // have to be refused here, before fseek runs.
    if (m_pStream == nullptr || nFrom > end || std::fseek(m_pStream, static_cast<long>(lOff), whence) != 0)
        AfxThrowFileException(CFileException::badSeek, 0, m_strFileName);
    return GetPosition();
}

void CFile::SetLength(ULONGLONG) {}

// Measures the stream by seeking to its end and back, hence the const_cast. At position 10 of a
// 100-byte file it answers 100 and leaves the position at 10. Throws if a seek fails, as on a
// stream that cannot seek.
ULONGLONG CFile::GetLength() const
{
    CFile* pThis = const_cast<CFile*>(this);
    ULONGLONG dwPosition = GetPosition();
    ULONGLONG dwLength = pThis->Seek(0, end);
    pThis->Seek(static_cast<LONGLONG>(dwPosition), begin);
    return dwLength;
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    if (m_pStream == nullptr)
        AfxThrowFileException(CFileException::generic, 0, m_strFileName);
    // Drops any end-of-file or error mark left by an earlier call, so that the test below judges
    // this read alone.
    std::clearerr(m_pStream);
    size_t nRead = std::fread(lpBuf, 1, nCount, m_pStream);
    // Zero bytes at the end of the file is a normal answer; zero bytes without the end-of-file
    // mark counts as a failure.
    if (std::ferror(m_pStream) || (nRead == 0 && !std::feof(m_pStream)))
    {
        std::clearerr(m_pStream);
        AfxThrowFileException(CFileException::generic, 0, m_strFileName);
    }
    return static_cast<UINT>(nRead);
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    // The null test comes first and short-circuits fwrite; errno is reported only when a stream
    // was really written to.
    if (m_pStream == nullptr || std::fwrite(lpBuf, 1, nCount, m_pStream) != nCount)
        AfxThrowFileException(CFileException::generic, m_pStream != nullptr ? errno : 0, m_strFileName);
}

// Gives up the file without throwing: the result of fclose is ignored, and a stream that is not
// owned is merely let go.
void CFile::Abort()
{
    if (m_pStream != nullptr && m_bCloseOnDelete)
        std::fclose(m_pStream);
    m_pStream = nullptr;
    m_bCloseOnDelete = false;
    m_strFileName.Empty();
}

void CFile::Flush()
{
    if (m_pStream != nullptr && std::fflush(m_pStream) != 0)
        AfxThrowFileException(CFileException::diskFull, errno, m_strFileName);
}

// Unlike the destructor, this closes the stream even when it is not owned, and it reports a
// failure, since fclose may be the moment buffered data fails to reach the disk.
void CFile::Close()
{
    bool bFailed = false;
    if (m_pStream != nullptr)
        bFailed = std::fclose(m_pStream) != 0;
    // errno is saved at once, before another call can change it. The members are then reset before
    // the throw, so the destructor cannot close the same stream twice.
    const int error = bFailed ? errno : 0;
    m_pStream = nullptr;
    m_bCloseOnDelete = false;
    if (bFailed)
        AfxThrowFileException(CFileException::diskFull, error, m_strFileName);
}

UINT CFile::GetBufferPtr(UINT, UINT, void**, void**)
{
    return 0;
}

void CFile::WriteString(LPCTSTR lpsz)
{
    if (lpsz == nullptr)
        return;
    // The byte count is taken from the converted text, not from the source string, and the output
    // goes through the virtual Write, so this works for memory files too.
    std::string bytes = CString(lpsz).GetNSString().lossyLatin1();
    Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

bool CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus)
{
    struct stat st;
    if (::stat(FileSystemPath(lpszFileName).c_str(), &st) != 0)
        return false;
    rStatus.m_ctime = CTime(static_cast<time_t>(st.st_ctime));
    rStatus.m_mtime = CTime(static_cast<time_t>(st.st_mtime));
    rStatus.m_atime = CTime(static_cast<time_t>(st.st_atime));
    // Keeps the size modulo 2^32: a file of 5 GiB is reported as 1073741824.
    rStatus.m_size = static_cast<LONG>(static_cast<uint32_t>(st.st_size));
    rStatus.m_attribute = 0;
    if (S_ISDIR(st.st_mode))
        rStatus.m_attribute |= directory;
    // Only the owner's write bit decides; group and other permissions are not consulted.
    if ((st.st_mode & S_IWUSR) == 0)
        rStatus.m_attribute |= readOnly;
    size_t i = 0;
    if (lpszFileName != nullptr)
    {
        // Stops one unit early to leave room for the terminator, so longer paths are cut at
        // _MAX_PATH - 1 units.
        for (; i + 1 < _MAX_PATH && lpszFileName[i] != 0; ++i)
            rStatus.m_szFullName[i] = lpszFileName[i];
    }
    rStatus.m_szFullName[i] = 0;
    return true;
}

void CFile::SetStatus(LPCTSTR lpszFileName, const CFileStatus& status)
{
    std::string path = FileSystemPath(lpszFileName);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        AfxThrowFileException(CFileException::generic, errno, lpszFileName);
    // Read for everyone, write for the owner alone; execute bits only stay where they were (folders).
    mode_t mode = (status.m_attribute & readOnly) ? 0444 : 0644;
    // A folder at 0755 becomes 0555 when read-only and 0755 otherwise; a plain file at 0640
    // becomes 0444 or 0644.
    mode |= st.st_mode & 0111;
    ::chmod(path.c_str(), mode);
}

// ---- CStdioFile

CStdioFile::CStdioFile() {}

CStdioFile::CStdioFile(FILE* pOpenStream)
{
    // m_bCloseOnDelete stays false from the CFile constructor, which is what leaves the stream to
    // the caller.
    m_pStream = pOpenStream;
}

CStdioFile::CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags)
{
    // The local object only brings the cause out of Open; the throw builds a separate heap object
    // that the handler can Delete.
    CFileException error;
    if (!Open(lpszFileName, nOpenFlags, &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError);
}

// ---- CMemFile

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0), m_lpBuffer(nullptr),
      m_bAutoDelete(true)
{
}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
    : m_nGrowBytes(0), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0), m_lpBuffer(nullptr),
      m_bAutoDelete(false)
{
    // The members are initialized first because Attach refuses to run while m_lpBuffer is not
    // null.
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

CMemFile::~CMemFile()
{
    // During destruction, virtual calls resolve to CMemFile's own versions, so an override of Free
    // in a derived class is not reached from here.
    if (m_lpBuffer != nullptr)
        Close();
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    if (m_lpBuffer != nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "m_lpBuffer == NULL");
        return;
    }
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    m_nBufferSize = nBufferSize;
    // Without a grow step the whole block counts as readable content; with one, the block is just
    // spare capacity and the length starts at 0.
    m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
    m_lpBuffer = lpBuffer;
    m_bAutoDelete = false;
}

// The grow step is cleared as well, so a later write throws the memory exception until Attach
// supplies a new block.
BYTE* CMemFile::Detach()
{
    BYTE* lpBuffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nGrowBytes = m_nPosition = m_nBufferSize = m_nFileSize = 0;
    m_bAutoDelete = true;
    return lpBuffer;
}

BYTE* CMemFile::Alloc(size_t nBytes)
{
    return static_cast<BYTE*>(std::malloc(nBytes));
}

BYTE* CMemFile::Realloc(BYTE* lpMem, size_t nBytes)
{
    return static_cast<BYTE*>(std::realloc(lpMem, nBytes));
}

BYTE* CMemFile::Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, size_t nBytes)
{
    // memcpy must not be given null pointers even for zero bytes, and an empty file has a null
    // buffer.
    if (nBytes != 0)
        std::memcpy(lpMemTarget, lpMemSource, nBytes);
    return lpMemTarget;
}

void CMemFile::Free(BYTE* lpMem)
{
    std::free(lpMem);
}

// Changes capacity only; position and length stay with the callers. A step of 0 marks a fixed
// buffer, which throws rather than grows.
void CMemFile::GrowFile(size_t dwNewLen)
{
    if (dwNewLen <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0 || dwNewLen > std::numeric_limits<UINT>::max())
        AfxThrowMemoryException();
    size_t dwNewBufferSize = m_nBufferSize;
    // Rounds the shortfall up to whole steps: from 1024 bytes with step 1024, a request for 3000
    // gives (1976 + 1023) / 1024 = 2 steps, so 3072 bytes.
    size_t nSteps = (dwNewLen - dwNewBufferSize + m_nGrowBytes - 1) / m_nGrowBytes;
    dwNewBufferSize += nSteps * m_nGrowBytes;
    // Tested again because rounding up can pass the UINT limit even when dwNewLen itself fitted.
    if (dwNewBufferSize > std::numeric_limits<UINT>::max())
        AfxThrowMemoryException();
    BYTE* lpNew;
    if (m_lpBuffer == nullptr)
        lpNew = Alloc(dwNewBufferSize);
    else if (m_bAutoDelete)
        lpNew = Realloc(m_lpBuffer, dwNewBufferSize);
    else
    {
        // The caller's memory is never reallocated (it may not even come from the heap): the content
        // moves into memory of the file's own.
        lpNew = Alloc(dwNewBufferSize);
        if (lpNew != nullptr)
            Memcpy(lpNew, m_lpBuffer, m_nFileSize);
    }
    // No member has changed yet, and a failed realloc leaves the old block valid, so the file
    // keeps its content when this throws.
    if (lpNew == nullptr)
        AfxThrowMemoryException();
    m_lpBuffer = lpNew;
    // The block now belongs to the file whichever branch supplied it; a caller's former block
    // remains the caller's to release.
    m_bAutoDelete = true;
    m_nBufferSize = static_cast<UINT>(dwNewBufferSize);
}

ULONGLONG CMemFile::GetPosition() const
{
    return m_nPosition;
}

// A position beyond the end is allowed and does not change the length: Read there answers 0 and
// Write grows the file. An unknown origin answers -1 without throwing.
ULONGLONG CMemFile::Seek(LONGLONG lOff, UINT nFrom)
{
    LONGLONG lNewPos;
    if (nFrom == begin)
        lNewPos = lOff;
    else if (nFrom == current)
        lNewPos = static_cast<LONGLONG>(m_nPosition) + lOff;
    else if (nFrom == end)
        lNewPos = static_cast<LONGLONG>(m_nFileSize) + lOff;
    else
        return static_cast<ULONGLONG>(-1);
    if (lNewPos < 0 || lNewPos > static_cast<LONGLONG>(std::numeric_limits<UINT>::max()))
        AfxThrowFileException(CFileException::badSeek, -1);
    m_nPosition = static_cast<UINT>(lNewPos);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG dwNewLen)
{
    if (dwNewLen > std::numeric_limits<UINT>::max())
        AfxThrowMemoryException();
    if (dwNewLen > m_nBufferSize)
        GrowFile(static_cast<size_t>(dwNewLen));
    // Shortening pulls the position back to the new end; the capacity is kept.
    if (dwNewLen < m_nPosition)
        m_nPosition = static_cast<UINT>(dwNewLen);
    m_nFileSize = static_cast<UINT>(dwNewLen);
}

ULONGLONG CMemFile::GetLength() const
{
    return m_nFileSize;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    // The position may lie beyond the end after a Seek, and the unsigned subtraction below would
    // then wrap.
    if (nCount == 0 || m_nPosition >= m_nFileSize)
        return 0;
    UINT nRead = m_nFileSize - m_nPosition;
    if (nCount < nRead)
        nRead = nCount;
    Memcpy(static_cast<BYTE*>(lpBuf), m_lpBuffer + m_nPosition, nRead);
    m_nPosition += nRead;
    return nRead;
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    // Computed in size_t so that a sum beyond the UINT range reaches GrowFile's limit check.
    // GrowFile throws before anything is copied or moved.
    size_t nEnd = static_cast<size_t>(m_nPosition) + nCount;
    if (nEnd > m_nBufferSize)
        GrowFile(nEnd);
    Memcpy(m_lpBuffer + m_nPosition, static_cast<const BYTE*>(lpBuf), nCount);
    m_nPosition = static_cast<UINT>(nEnd);
    // Overwriting inside the content leaves the length alone; only passing the old end extends it.
    if (m_nPosition > m_nFileSize)
        m_nFileSize = m_nPosition;
}

void CMemFile::Abort()
{
    Close();
}

void CMemFile::Flush() {}

// Frees the block only if the file owns it. The grow step becomes 0 too, so the file cannot grow
// again until Attach is called.
void CMemFile::Close()
{
    m_nGrowBytes = 0;
    m_nPosition = 0;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    if (m_lpBuffer != nullptr && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = nullptr;
}

// The direct buffer protocol: bufferCheck asks whether memory can be lent, bufferWrite lends room
// without moving the position, and bufferCommit then advances by the count really used. bufferRead
// lends content and advances at once, so it needs no commit. Lent pointers hold only until the
// block grows or is released.
UINT CMemFile::GetBufferPtr(UINT nCommand, UINT nCount, void** ppBufStart, void** ppBufMax)
{
    switch (nCommand)
    {
    case bufferCheck:
        return 1;
    case bufferCommit:
    {
        // The advance is limited to the capacity, and the length follows only when the position
        // passes it.
        size_t nEnd = static_cast<size_t>(m_nPosition) + nCount;
        if (nEnd > m_nBufferSize)
            nEnd = m_nBufferSize;
        m_nPosition = static_cast<UINT>(nEnd);
        if (m_nPosition > m_nFileSize)
            m_nFileSize = m_nPosition;
        return 0;
    }
    case bufferWrite:
    {
        size_t nEnd = static_cast<size_t>(m_nPosition) + nCount;
        // A fixed buffer hands out what is left of it.
        if (nEnd > m_nBufferSize && m_nGrowBytes != 0)
            GrowFile(nEnd);
        if (nEnd > m_nBufferSize)
            nEnd = m_nBufferSize;
        // At position 90 of a fixed 100-byte buffer, a request for 20 lends the range 90 to 100
        // and answers 10.
        if (ppBufStart != nullptr)
            *ppBufStart = m_lpBuffer + m_nPosition;
        if (ppBufMax != nullptr)
            *ppBufMax = m_lpBuffer + nEnd;
        return static_cast<UINT>(nEnd - m_nPosition);
    }
    case bufferRead:
    {
        size_t nStart = m_nPosition < m_nFileSize ? m_nPosition : m_nFileSize;
        // A count of 0xFFFFFFFF asks for everything up to the end. Otherwise, at position 40 of
        // 100 bytes, a count of 30 lends 40 to 70, answers 30 and moves the position to 70.
        size_t nEnd = nCount == 0xFFFFFFFFu ? m_nFileSize : nStart + nCount;
        if (nEnd > m_nFileSize)
            nEnd = m_nFileSize;
        if (ppBufStart != nullptr)
            *ppBufStart = m_lpBuffer + nStart;
        if (ppBufMax != nullptr)
            *ppBufMax = m_lpBuffer + nEnd;
        m_nPosition = static_cast<UINT>(nEnd);
        return static_cast<UINT>(nEnd - nStart);
    }
    default:
        // The same answer as a file that lends no memory.
        return 0;
    }
}
