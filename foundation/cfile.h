// Files: CFile and CStdioFile over a C library stream, CMemFile over a growable block of memory that it
// can lend to an archive (the direct buffer protocol).
#pragma once

#include <cstdio>

#include "foundation/CString.h"
#include "foundation/cobject.h"
#include "foundation/ctime.h"

class CFileException;

struct CFileStatus
{
    CTime m_ctime;        // status-change time
    CTime m_mtime;        // last modification
    CTime m_atime;        // last access
    LONG m_size = 0;      // low 32 bits of the size
    BYTE m_attribute = 0; // 0x10 directory, 0x01 read-only
    TCHAR m_szFullName[_MAX_PATH] = {};
};

class CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000
    };
    enum Attribute : BYTE
    {
        normal = 0x00,
        readOnly = 0x01,
        directory = 0x10
    };
    enum SeekPosition : UINT
    {
        begin = 0,
        current = 1,
        end = 2
    };
    enum BufferCommand : UINT
    {
        bufferRead = 0,
        bufferWrite = 1,
        bufferCommit = 2,
        bufferCheck = 3
    };

    CFile();
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    virtual ULONGLONG GetPosition() const;
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFilePath() const;
    virtual void SetFilePath(LPCTSTR lpszNewName);
    // False on failure, with pError (when given) filled with generic and OS error 0.
    virtual bool Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = nullptr);
    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    virtual void SetLength(ULONGLONG dwNewLen);
    virtual ULONGLONG GetLength() const;
    // Short only at the end of the file.
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual void Abort();
    virtual void Flush();
    virtual void Close();
    // Direct buffering: answers 0 for every command unless the file lends its memory.
    virtual UINT GetBufferPtr(UINT nCommand, UINT nCount = 0, void** ppBufStart = nullptr,
                              void** ppBufMax = nullptr);

    // The text in 8-bit form, without terminator.
    void WriteString(LPCTSTR lpsz);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }

    static bool GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);
    // Sets the permission bits from the read-only attribute; never grants write to group or others,
    // and never adds execute permission.
    static void SetStatus(LPCTSTR lpszFileName, const CFileStatus& status);

    bool m_bCloseOnDelete;
    CString m_strFileName;
    FILE* m_pStream;
};

class CStdioFile : public CFile
{
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile();
    // A stream of the caller, not owned.
    explicit CStdioFile(FILE* pOpenStream);
    // Throws CFileException when the file cannot be opened.
    CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);
};

class CMemFile : public CFile
{
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    // The caller's memory, not owned: with nGrowBytes 0 a fixed, full buffer; otherwise empty content,
    // and writing beyond it moves the content into memory of the file's own.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    ~CMemFile() override;

    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    // Gives up the memory (the caller takes it over) and empties the file.
    BYTE* Detach();

    ULONGLONG GetPosition() const override;
    ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
    void SetLength(ULONGLONG dwNewLen) override;
    ULONGLONG GetLength() const override;
    UINT Read(void* lpBuf, UINT nCount) override;
    void Write(const void* lpBuf, UINT nCount) override;
    void Abort() override;
    void Flush() override;
    void Close() override;
    UINT GetBufferPtr(UINT nCommand, UINT nCount = 0, void** ppBufStart = nullptr,
                      void** ppBufMax = nullptr) override;

    virtual BYTE* Alloc(size_t nBytes);
    virtual BYTE* Realloc(BYTE* lpMem, size_t nBytes);
    virtual BYTE* Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, size_t nBytes);
    virtual void Free(BYTE* lpMem);
    // Makes room for at least dwNewLen bytes, in whole grow steps.
    virtual void GrowFile(size_t dwNewLen);

    UINT m_nGrowBytes;
    UINT m_nPosition;
    UINT m_nBufferSize;
    UINT m_nFileSize;
    BYTE* m_lpBuffer;
    bool m_bAutoDelete;
};

// A memory file with grow step 2048 and memory of its own.
class CSharedFile : public CMemFile
{
    DECLARE_DYNAMIC(CSharedFile)
public:
    CSharedFile() : CMemFile(2048) {}
};
