/*
 * Keeps the typed text and its caret in step: construction from text and assignment put the caret
 * after the last character, and each accepted character advances it by one.
 */
#include "baseapp/tool.h"

CEditString::CEditString() : m_position(0), m_bInsert(true) {}

CEditString::CEditString(const CString& text) : m_text(text), m_position(text.GetLength()), m_bInsert(true) {}

CEditString& CEditString::operator=(const CString& text)
{
    m_text = text;
    m_position = text.GetLength();
    return *this;
}

void CEditString::Clear()
{
    m_text.Empty();
    m_position = 0;
    m_bInsert = true;
}

bool CEditString::InsertChar(TCHAR ch, int repeatCount, int flags)
{
    // Backspace (8), Tab (9) and Return (13) are refused here, with text and caret unchanged.
    if (ch < 32)
        return false;
    if (m_position >= m_text.GetLength())
    {
        m_text += CString(ch);
        m_position = m_text.GetLength();
    }
    else
    {
        m_text.Insert(m_position, ch);
        ++m_position;
    }
    return true;
}
