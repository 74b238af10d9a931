/*
 * Failures leave this layer as thrown pointers: the AfxThrow functions throw either a newly
 * allocated exception or one of two shared static objects, and Delete tells them apart by
 * m_bAutoDelete. Failed assertions do not throw; they are counted and printed unless a
 * damaged-input scope takes them. Each thread also keeps a stack of CExceptionLink scopes:
 * constructing a link pushes it, a handler may store its exception in it, and AfxTryCleanup or the
 * link's destructor pops it and deletes what it holds. Links must therefore be popped in the
 * reverse order of their construction.
 */
#include "foundation/cexception.h"

#include <atomic>
#include <cstdio>

#include "foundation/damagedinputscope.h"
#include "foundation/diagnostics.h"

namespace
{

// Atomic because assertions can fail on several threads at once; failures taken by a damaged-input
// scope are not counted.
std::atomic<int> s_failedAssertions{0};

} // namespace

void AfxAssertFailedLine(const char* lpszFileName, int nLine, const char* lpszExpression)
{
    // A reader of a damaged file reports what it found through its own error.
    if (CDamagedInputScope::NoteFailedCheck())
        return;
    ++s_failedAssertions;
    // The standard error stream: the standard output carries only what the program was asked for.
    std::fprintf(stderr, "%s:%d: failed assertion `%s'\n", lpszFileName, nLine, lpszExpression);
}

int AfxFailedAssertionCount()
{
    return s_failedAssertions.load();
}

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace
{
// Cuts the message to fit and always terminates it when there is a buffer: with nMaxError 5, a
// 10-unit message gives 4 units and the terminator at index 4.
void CopyMessage(const CString& strMessage, LPTSTR lpszError, UINT nMaxError)
{
    if (lpszError == nullptr || nMaxError == 0)
        return;
    UINT nCopy = static_cast<UINT>(strMessage.GetLength());
    // The subtraction cannot wrap, since a size of 0 has already returned.
    if (nCopy > nMaxError - 1)
        nCopy = nMaxError - 1;
    LPCTSTR psz = strMessage;
    for (UINT i = 0; i < nCopy; ++i)
        lpszError[i] = psz[i];
    lpszError[nCopy] = 0;
}

// Renders "<kind> <cause> in <file>" the way both file and archive exceptions report themselves.
void FormatCauseMessage(const char* lpszFormat, int nCause, const CString& strFileName, LPTSTR lpszError,
                        UINT nMaxError)
{
    CString strFormat(lpszFormat);
    CString strMessage;
    strMessage.Format(strFormat, nCause, static_cast<LPCTSTR>(strFileName));
    CopyMessage(strMessage, lpszError, nMaxError);
}
} // namespace

CException::CException() : m_bAutoDelete(TRUE) {}

CException::CException(bool bAutoDelete) : m_bAutoDelete(bAutoDelete ? TRUE : FALSE) {}

CException::~CException() = default;

void CException::Delete()
{
    // Only an object made with new may carry the flag. The pointer is dead for the caller after
    // this.
    if (m_bAutoDelete > 0)
        delete this;
}

// The base class has no text to give: it answers false but still leaves an empty, terminated
// string and a zero help context, so callers can read both.
bool CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext != nullptr)
        *pnHelpContext = 0;
    if (lpszError != nullptr && nMaxError != 0)
        *lpszError = 0;
    return false;
}

int CException::ReportError(UINT, UINT) const
{
    TCHAR szMessage[512];
    GetErrorMessage(szMessage, 512);
    return 0;
}

CSimpleException::CSimpleException(bool bAutoDelete) : CException(bAutoDelete) {}

bool CSimpleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT*) const
{
    if (lpszError != nullptr && nMaxError != 0)
        *lpszError = 0;
    return false;
}

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszFileName != nullptr ? lpszFileName : u"")
{
}

bool CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT*) const
{
    FormatCauseMessage("CFileException %d in %s", m_cause, m_strFileName, lpszError, nMaxError);
    return true;
}

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName != nullptr ? lpszArchiveName : u"")
{
}

bool CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT*) const
{
    FormatCauseMessage("CArchiveException %d in %s", m_cause, m_strFileName, lpszError, nMaxError);
    return true;
}

namespace
{
CMemoryException& StaticMemoryException()
{
    // A function-local static exists from its first use, so another static initializer may throw
    // it before g_staticExceptionsReady is set up. The false argument makes Delete leave it alone.
    static CMemoryException s_exception(false);
    return s_exception;
}

CNotSupportedException& StaticNotSupportedException()
{
    static CNotSupportedException s_exception(false);
    return s_exception;
}

// Built before main, so that throwing them never allocates (the memory exception least of all).
[[maybe_unused]] const bool g_staticExceptionsReady =
    (StaticMemoryException(), StaticNotSupportedException(), true);
} // namespace

void AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

void AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName)
{
    DiagnosticLine("throw CArchiveException: %d", cause);
    throw new CArchiveException(cause, lpszArchiveName);
}

void AfxThrowMemoryException()
{
    throw &StaticMemoryException();
}

void AfxThrowNotSupportedException()
{
    throw &StaticNotSupportedException();
}

AFX_EXCEPTION_CONTEXT* AfxGetExceptionContext()
{
    // One context per thread, so the link stack needs no locking.
    static thread_local AFX_EXCEPTION_CONTEXT s_context;
    return &s_context;
}

// The initializer reads the old top before the body replaces it; the chain would lose its outer
// links in the other order.
CExceptionLink::CExceptionLink() : m_pException(nullptr), m_pLinkPrev(AfxGetExceptionContext()->m_pLinkTop)
{
    AfxGetExceptionContext()->m_pLinkTop = this;
}

CExceptionLink::~CExceptionLink()
{
    // A scope left without AfxTryCleanup (an exception passing through) still pops its own link.
    if (AfxGetExceptionContext()->m_pLinkTop == this)
        AfxTryCleanup();
}

void AfxTryCleanup()
{
    AFX_EXCEPTION_CONTEXT* pContext = AfxGetExceptionContext();
    CExceptionLink* pLinkTop = pContext->m_pLinkTop;
    if (pLinkTop == nullptr)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "pLinkTop != NULL");
        return;
    }
    pContext->m_pLinkTop = pLinkTop->m_pLinkPrev;
    if (pLinkTop->m_pException != nullptr)
    {
        CException* pException = pLinkTop->m_pException;
        // Cleared before Delete so that the link no longer refers to an object that is about to
        // go. The link itself is already off the stack by now.
        pLinkTop->m_pException = nullptr;
        pException->Delete();
    }
}
