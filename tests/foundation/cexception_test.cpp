/*
 * Pins down how exceptions describe themselves, travel as pointers and get released. The throw
 * helpers raise pointers, so a handler reads what it needs and then calls Delete, which leaves
 * shared static objects alive. The last test works on a chain of links whose top sits in the
 * exception context, so it expects that chain to be empty at both ends.
 */
#include "foundation/cexception.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// nSize must not exceed the 128 characters of the buffer. The question mark shows up in the result
// if GetErrorMessage writes nothing, so an expected empty string proves that a terminator was
// stored.
std::u16string Message(const CException& e, UINT nSize)
{
    TCHAR buffer[128];
    buffer[0] = u'?';
    e.GetErrorMessage(buffer, nSize);
    return std::u16string(buffer);
}
} // namespace

TEST(ExceptionTest, MessagesNameTheCauseAndTheFile)
{
    CArchiveException archive(5, u"/tmp/a.kvr");
    EXPECT_EQ(Message(archive, 64), u"CArchiveException 5 in /tmp/a.kvr");
    EXPECT_EQ(Message(archive, 10), u"CArchiveE") << "nine characters and the terminator";
    CFileException file(CFileException::diskFull, 0, u"/x");
    EXPECT_EQ(Message(file, 64), u"CFileException 13 in /x");
    CMemoryException memory;
    EXPECT_EQ(Message(memory, 64), u"");
    CException plain;
    // The base class has no message and returns FALSE, yet it still resets the help number and
    // empties the buffer.
    UINT nHelp = 99;
    TCHAR buffer[4] = u"abc";
    EXPECT_FALSE(plain.GetErrorMessage(buffer, 4, &nHelp));
    EXPECT_EQ(nHelp, 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(plain.ReportError(), 0);
    EXPECT_EQ(archive.ReportError(1, 2), 0);
}

TEST(ExceptionTest, ThrownArchiveExceptionsCarryCauseAndName)
{
    try
    {
        AfxThrowArchiveException(CArchiveException::endOfFile);
    }
    catch (CArchiveException* e)
    {
        EXPECT_EQ(e->m_cause, 3);
        // Thrown without a file name, the message ends right after "in ".
        EXPECT_EQ(Message(*e, 64), u"CArchiveException 3 in ");
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
        e->Delete();
    }
    try
    {
        AfxThrowFileException(CFileException::badSeek, -1, u"f");
    }
    catch (CException* e)
    {
        auto* pFile = DYNAMIC_DOWNCAST(CFileException, e);
        ASSERT_NE(pFile, nullptr);
        EXPECT_EQ(pFile->m_cause, CFileException::badSeek);
        EXPECT_EQ(pFile->m_lOsError, -1);
        e->Delete();
    }
}

TEST(ExceptionTest, StaticExceptionsSurviveDelete)
{
    CException* pFirst = nullptr;
    CException* pSecond = nullptr;
    try
    {
        AfxThrowMemoryException();
    }
    catch (CException* e)
    {
        pFirst = e;
        e->Delete();
    }
    try
    {
        AfxThrowMemoryException();
    }
    catch (CException* e)
    {
        pSecond = e;
        e->Delete();
    }
    // Comparing after Delete works because both throws hand out one static object.
    EXPECT_EQ(pFirst, pSecond);
    EXPECT_TRUE(pFirst->IsKindOf(RUNTIME_CLASS(CMemoryException)));
    EXPECT_EQ(pFirst->GetRuntimeClass(), RUNTIME_CLASS(CMemoryException));
    try
    {
        AfxThrowNotSupportedException();
    }
    catch (CException* e)
    {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CNotSupportedException)));
        e->Delete();
    }
}

TEST(ExceptionTest, LinksDeleteWhatTheirScopeStored)
{
    EXPECT_EQ(AfxGetExceptionContext()->m_pLinkTop, nullptr);
    {
        CExceptionLink outer;
        {
            CExceptionLink inner;
            EXPECT_EQ(AfxGetExceptionContext()->m_pLinkTop, &inner);
            EXPECT_EQ(inner.m_pLinkPrev, &outer);
            inner.m_pException = new CArchiveException(CArchiveException::generic);
            // Cleanup unhooks the inner link early, making the outer one the top again.
            AfxTryCleanup();
            EXPECT_EQ(AfxGetExceptionContext()->m_pLinkTop, &outer);
        }
        outer.m_pException = new CFileException();
    }
    EXPECT_EQ(AfxGetExceptionContext()->m_pLinkTop, nullptr);
    testing::internal::CaptureStderr();
    // With no link left, cleanup reports the failed assertion on stderr and returns.
    AfxTryCleanup();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `pLinkTop != NULL'"),
              std::string::npos);
}
