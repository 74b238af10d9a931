// The typed-value text of the measurements box: the characters the user types before they go to the
// active tool as one string. The view holds one; the tool interface itself joins this file with the
// tools.
#pragma once

#include "macwin/CString.h"

class CEditString
{
public:
    CEditString();
    // The text, caret at its end.
    explicit CEditString(const CString& text);
    CEditString& operator=(const CString& text);

    void Clear();
    // Refuses characters below 32; otherwise inserts before the caret and moves it on.
    bool InsertChar(TCHAR ch, int repeatCount, int flags);

    const CString& GetText() const { return m_text; }
    int GetPosition() const { return m_position; }
    bool IsInsertMode() const { return m_bInsert; }
    bool IsEmpty() const { return m_text.IsEmpty(); }

private:
    CString m_text;
    int m_position;
    bool m_bInsert;
};
