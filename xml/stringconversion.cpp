/*
 * Copies code units between ustring and CString, loads string resources by way of CString, and
 * appends UTF-8 text to a ustring.
 */
#include "xml/stringconversion.h"

CString UStringToCString(const ustring& s)
{
    size_t length = s.find(u'\0');
    // Units after a NUL are dropped: "ab", NUL, "cd" gives length 2.
    if (length == ustring::npos)
        length = s.size();
    if (length == 0)
        return CString();
    return CString(s.c_str(), static_cast<int>(length));
}

ustring CStringToUString(const CString& s)
{
    LPCTSTR text = s.GetString();
    if (!text)
        return ustring();
    return ustring(text, ustring::traits_type::length(text));
}

ustring LoadUString(UINT id)
{
    CString text;
    text.LoadString(id);
    return CStringToUString(text);
}

ustring operator+(const ustring& a, const char* b)
{
    ustring result(a);
    result.append(ustring(b));
    return result;
}
