// The CException family: failures of the foundation layer travel as thrown pointers to these objects.
// Whoever catches one calls Delete on it (the two shared static objects ignore that).
#pragma once

#include "foundation/CString.h"
#include "foundation/cobject.h"

// A failed internal check: prints "<file>:<line>: failed assertion `<text>'" on the standard error
// stream and execution goes on; while a CDamagedInputScope lives on the thread it is noted there instead.
void AfxAssertFailedLine(const char* lpszFileName, int nLine, const char* lpszExpression);
// How many failed assertions the program has printed since it started (a test's tally: a run that
// printed one has a fault to answer for).
int AfxFailedAssertionCount();

#define KV_ASSERT(f) ((f) ? static_cast<void>(0) : AfxAssertFailedLine(__FILE__, __LINE__, #f))

class CException : public CObject
{
    DECLARE_DYNAMIC(CException)
public:
    CException();
    explicit CException(bool bAutoDelete);
    ~CException() override;

    // Destroys the object unless it is one of the shared static ones.
    void Delete();
    // Renders the message into lpszError (at most nMaxError units with the terminator).
    virtual bool GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
    // Shows nothing: the program has no user interface for these reports. Answers 0.
    virtual int ReportError(UINT nType = 0, UINT nMessageID = 0) const;

    BOOL m_bAutoDelete;
};

class CSimpleException : public CException
{
public:
    CSimpleException() = default;
    explicit CSimpleException(bool bAutoDelete);
    bool GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    bool m_bLoaded = false; // a message text is available; never set in this program
};

class CMemoryException : public CSimpleException
{
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException() = default;
    explicit CMemoryException(bool bAutoDelete) : CSimpleException(bAutoDelete) {}
};

class CNotSupportedException : public CSimpleException
{
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CNotSupportedException() = default;
    explicit CNotSupportedException(bool bAutoDelete) : CSimpleException(bAutoDelete) {}
};

class CFileException : public CException
{
    DECLARE_DYNAMIC(CFileException)
public:
    enum
    {
        none = 0,
        generic = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14
    };

    explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);
    bool GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};

class CArchiveException : public CException
{
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum
    {
        none = 0,
        generic = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7
    };

    explicit CArchiveException(int cause = none, LPCTSTR lpszArchiveName = nullptr);
    bool GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;

    int m_cause;
    CString m_strFileName;
};

[[noreturn]] void AfxThrowFileException(int cause, LONG lOsError = -1, LPCTSTR lpszFileName = nullptr);
// Puts "throw CArchiveException: <cause>" in the diagnostics log, then throws.
[[noreturn]] void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName = nullptr);
// Throw the shared static objects; Delete leaves them intact.
[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();

// The stack of handler scopes. A handler that wants its exception deleted at the end of its scope stores
// it in the top link; AfxTryCleanup pops the top link and deletes what it holds.
struct CExceptionLink
{
    CExceptionLink();
    ~CExceptionLink();
    CExceptionLink(const CExceptionLink&) = delete;
    CExceptionLink& operator=(const CExceptionLink&) = delete;

    CException* m_pException;
    CExceptionLink* m_pLinkPrev;
};

struct AFX_EXCEPTION_CONTEXT
{
    CExceptionLink* m_pLinkTop = nullptr;
};

AFX_EXCEPTION_CONTEXT* AfxGetExceptionContext();
void AfxTryCleanup();
