// CString: the shared, copy-on-write UTF-16 string of the model and the foundation classes.
#pragma once

#include <concepts>
#include <cstdarg>
#include <string>

#include "foundation/datatypes.h"
#include "platform/base/string.h"

struct CStringData
{
    int32_t nRefs;        // CStrings sharing the block
    int32_t nDataLength;  // length in units, without terminator
    int32_t nAllocLength; // capacity in units, without terminator
    TCHAR* data;          // nAllocLength + 1 units; data[nDataLength] is always 0
};

class CString
{
public:
    // Construction and assignment.
    CString();
    CString(const CString& other);
    CString(CString&& other) noexcept;
    CString(LPCTSTR psz); // a value below 0x10000 is a string resource number
    CString(LPCTSTR pch, int nLength);
    CString(TCHAR ch, int nRepeat = 1);
    CString(LPCSTR psz);
    CString(LPCSTR pch, int nLength);
    CString(const NSString& str);
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(CString&& other) noexcept;
    CString& operator=(LPCTSTR psz);
    CString& operator=(LPCSTR psz);
    CString& operator=(TCHAR ch);
    CString& operator=(const NSString& str);
    void SetString(const NSString& str);

    // Size and element access; an index outside the string throws.
    int GetLength() const { return m_pData->nDataLength; }
    bool IsEmpty() const { return m_pData->nDataLength == 0; }
    void Empty();
    TCHAR GetAt(int nIndex) const;
    template <std::integral I> TCHAR operator[](I nIndex) const
    {
        return GetAt(CheckedIndex(static_cast<long long>(nIndex)));
    }
    void SetAt(int nIndex, TCHAR ch);
    operator LPCTSTR() const { return m_pchData; }
    LPCTSTR GetString() const { return m_pchData; }

    // Comparison: ordinal (-1, 0, 1) and ignoring case by Unicode rules.
    int Compare(LPCTSTR psz) const;
    int CompareNoCase(LPCTSTR psz) const;

    // Concatenation.
    CString& operator+=(const CString& str);
    CString& operator+=(LPCTSTR psz);
    CString& operator+=(LPCSTR psz);
    CString& operator+=(TCHAR ch);
    friend CString operator+(const CString& a, const CString& b);
    friend CString operator+(const CString& a, LPCTSTR b);
    friend CString operator+(LPCTSTR a, const CString& b);
    friend CString operator+(const CString& a, TCHAR ch);
    friend CString operator+(TCHAR ch, const CString& b);

    // Search: unit indices, -1 when nothing is found.
    int Find(TCHAR ch) const;
    int Find(TCHAR ch, int nStart) const;
    int Find(LPCTSTR pszSub) const;
    int Find(LPCTSTR pszSub, int nStart) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR pszCharSet) const;

    // Extraction.
    CString Mid(int nFirst, int nCount) const;
    CString Mid(int nFirst) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCTSTR pszCharSet) const;
    CString SpanExcluding(LPCTSTR pszCharSet) const;

    // Changes.
    void MakeUpper();
    void MakeLower();
    void MakeReverse();
    void TrimRight();
    void TrimLeft();
    void TrimRight(TCHAR chTarget);
    void TrimRight(LPCTSTR pszTargets);
    void TrimLeft(TCHAR chTarget);
    void TrimLeft(LPCTSTR pszTargets);
    int Remove(TCHAR chRemove);
    int Replace(TCHAR chOld, TCHAR chNew);
    int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
    int Insert(int nIndex, TCHAR ch);
    int Insert(int nIndex, LPCTSTR psz);
    int Delete(int nIndex, int nCount = 1);

    // Formatting: %s takes 16-bit text, %S 8-bit text.
    void Format(LPCTSTR pszFormat, ...);
    void Format(UINT nFormatID, ...);
    void FormatV(LPCTSTR pszFormat, va_list args);
    // Numbered inserts %1, %2 (text) and %1!d!, %2!d! (integers).
    void FormatMessage(LPCTSTR pszFormat, ...);
    void FormatMessage(UINT nFormatID, ...);

    // String resources: the decimal number looked up in the localised string table.
    BOOL LoadString(UINT nID);

    // Direct buffer access.
    LPTSTR GetBuffer(int nMinBufLength);
    LPTSTR GetBufferSetLength(int nNewLength);
    // The string made nLength units long (1 or more) in its own block, for the caller to overwrite
    // whole; null where that needs a new block (shared, too small, or nLength out of range). Keeps a
    // reader's loop from paying for GetBufferSetLength's copy of units it overwrites anyway.
    LPTSTR SetLengthInPlace(int nLength)
    {
        // Unsigned, one test holds 1 <= nLength <= nAllocLength.
        if (static_cast<unsigned>(nLength) - 1u >= static_cast<unsigned>(m_pData->nAllocLength) ||
            m_pData->nRefs != 1)
            return nullptr;
        m_pData->nDataLength = nLength;
        m_pchData[nLength] = 0;
        return m_pchData;
    }
    void ReleaseBuffer(int nNewLength = -1);
    void FreeExtra();

    // Bridges to the platform string and to UTF-8 / 8-bit text.
    NSString GetNSString() const;
    NSString CopyNSString() const;
    std::string ToUTF8() const;

    int GetAllocLength() const { return m_pData->nAllocLength; }
    const CStringData* GetData() const { return m_pData; }

private:
    static int CheckedIndex(long long nIndex);
    void Init();
    void AllocBuffer(int nLen);
    void AssignCopy(int nSrcLen, LPCTSTR pszSrc);
    void AllocCopy(CString& dest, int nCopyLen, int nCopyIndex, int nExtraLen) const;
    void ConcatCopy(int nSrc1Len, LPCTSTR pszSrc1, int nSrc2Len, LPCTSTR pszSrc2);
    void ConcatInPlace(int nSrcLen, LPCTSTR pszSrc);
    void CopyBeforeWrite();
    void AllocBeforeWrite(int nLen);
    void Release();
    void ReleaseData();
    void AssignFromMultiByte(LPCSTR pch, int nLength);
    void FormatMessageV(LPCTSTR pszFormat, va_list args);
    void FillInserts(va_list args);

    CStringData* m_pData;
    TCHAR* m_pchData;
};

bool operator==(const CString& a, const CString& b);
bool operator==(const CString& a, LPCTSTR b);
bool operator!=(const CString& a, const CString& b);
bool operator!=(const CString& a, LPCTSTR b);
bool operator==(LPCTSTR a, const CString& b);
bool operator!=(LPCTSTR a, const CString& b);
bool operator<(const CString& a, const CString& b);
bool operator<(const CString& a, LPCTSTR b);
bool operator>(const CString& a, const CString& b);
bool operator>(const CString& a, LPCTSTR b);
bool operator<=(const CString& a, const CString& b);
bool operator<=(const CString& a, LPCTSTR b);
bool operator>=(const CString& a, const CString& b);
bool operator>=(const CString& a, LPCTSTR b);

// Debugging aids: one line on the standard output, converted lossily to 8-bit.
void DebugPrint(LPCTSTR psz);
void DebugPrint(const CString& str);
