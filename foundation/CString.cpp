/*
 * Implements a UTF-16 string whose copies share one counted block until one of them is changed.
 * Each string holds the block and a cached pointer to its characters, and both have to be updated
 * together. Changing methods first make the block their own through CopyBeforeWrite, or build the
 * new text and hand it to AssignCopy. Text arriving as bytes, formats or string resources is
 * converted first and ends in the same assignment. Lengths are stored, so embedded zeros can be
 * kept, but the methods built on the C string functions stop at the first zero.
 */
#include "foundation/CString.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string_view>

#include "foundation/cexception.h"
#include "foundation/strres.h"
#include "foundation/tchar.h"

namespace
{

// The one empty block shared by every empty string; counted like any other, never released.
TCHAR s_emptyTerminator = 0;
// The count starts at 1 for the block itself, so with any string on it the count is at least 2.
// The tests for nRefs > 1 therefore treat it as shared, which keeps writers away from the static
// terminator.
CStringData s_emptyData = {1, 0, 0, &s_emptyTerminator};

// One below INT_MAX, so that the length plus its terminator still fits an int.
constexpr int kMaxLength = INT_MAX - 1;

// The ASCII branch keeps the argument within the range that isspace accepts; higher units go to
// the wide test, whose answer depends on the locale.
bool IsTrimSpace(TCHAR ch)
{
    if (ch < 0x80)
        return std::isspace(static_cast<unsigned char>(ch)) != 0;
    return std::iswspace(static_cast<wint_t>(ch)) != 0;
}

bool InSet(LPCTSTR set, TCHAR ch)
{
    // _tcschr also finds the set's own terminator, so without the test for zero an embedded zero
    // would count as a member of every set.
    return ch != 0 && _tcschr(set, ch) != nullptr;
}

// A failed check prints the diagnostic assertion line, then raises the error instead of going on
// with a bad index or length.
[[noreturn]] void FailedCheck(const char* file, int line, const char* text)
{
    AfxAssertFailedLine(file, line, text);
    AfxThrowNotSupportedException();
}

// A length beyond what a block can hold is an allocation failure.
int CheckLength(long long n)
{
    // The parameter is wider than int so that callers can add two lengths before the check:
    // 2000000000 + 2000000000 arrives as 4000000000 and is refused instead of wrapping to a
    // negative number.
    if (n < 0 || n > kMaxLength)
    {
        AfxAssertFailedLine(__FILE__, __LINE__, "nLength >= 0 && nLength <= INT_MAX - 1");
        AfxThrowMemoryException();
    }
    return int(n);
}

// Drops one reference and frees the characters and the block with the last one. The static empty
// block is excluded because it did not come from new.
void Unref(CStringData* data)
{
    if (--data->nRefs <= 0 && data != &s_emptyData)
    {
        delete[] data->data;
        delete data;
    }
}

} // namespace

// ---- blocks

int CString::CheckedIndex(long long nIndex)
{
    // Refuses an index that would change when narrowed: 4294967296 would otherwise become 0. The
    // string's length is not compared here.
    if (nIndex < 0 || nIndex > INT_MAX)
        FailedCheck(__FILE__, __LINE__, "nIndex >= 0 && nIndex < GetLength()");
    return int(nIndex);
}

// Overwrites both pointers without releasing what they held, so the old reference must already be
// dropped or handed on.
void CString::Init()
{
    ++s_emptyData.nRefs;
    m_pData = &s_emptyData;
    m_pchData = s_emptyData.data;
}

// Gives the string a block of its own with count 1 and room for exactly nLen characters. The
// length is already set and the terminator written, but the characters are uninitialised and must
// be filled by the caller. A length of 0 selects the shared empty block instead.
void CString::AllocBuffer(int nLen)
{
    // Callers have let go of the old block: a length refused or an allocation failed leaves the
    // empty string, never the old block that another holder may free.
    if (nLen == 0 || nLen < 0 || nLen > kMaxLength)
    {
        Init();
        CheckLength(nLen);
        return;
    }
    TCHAR* chars = nullptr;
    try
    {
        chars = new TCHAR[size_t(nLen) + 1];
        chars[nLen] = 0;
        m_pData = new CStringData{1, nLen, nLen, chars};
    }
    catch (...)
    {
        // If the second allocation fails, the characters are freed here; if the first one fails,
        // chars is still null and the delete does nothing.
        delete[] chars;
        Init();
        throw;
    }
    m_pchData = chars;
}

// Leaves m_pData pointing at a block that may be gone. Each caller must follow with Init,
// AllocBuffer or a new block, except the destructor.
void CString::ReleaseData()
{
    Unref(m_pData);
}

void CString::Release()
{
    ReleaseData();
    Init();
}

// Required before any write into the characters, or the change would show in every string sharing
// the block. The copy has room for the text only, so spare capacity is not carried over. For an
// empty string it ends on the shared empty block again.
void CString::CopyBeforeWrite()
{
    if (m_pData->nRefs > 1)
    {
        CStringData* old = m_pData; // still held by the other sharers
        ReleaseData();
        AllocBuffer(old->nDataLength);
        std::memcpy(m_pchData, old->data, size_t(old->nDataLength) * sizeof(TCHAR));
    }
}

// Provides room but does not keep the text: a reallocation discards it, and a block that is reused
// keeps its old length, so the caller sets the characters, the length and the terminator.
void CString::AllocBeforeWrite(int nLen)
{
    if (m_pData->nRefs > 1 || nLen > m_pData->nAllocLength)
    {
        ReleaseData();
        AllocBuffer(nLen);
    }
}

// The common end of most assignments; pszSrc may point into this string's own text. An unshared
// block that is large enough is reused with its capacity: assigning 4 characters from offset 3 of
// "abcdefghij" leaves "defg" in the block of 10. Otherwise a new block of the exact size is made.
void CString::AssignCopy(int nSrcLen, LPCTSTR pszSrc)
{
    if (nSrcLen == 0)
    {
        Empty();
        return;
    }
    if (m_pData->nRefs > 1 || nSrcLen > m_pData->nAllocLength)
    {
        // The source may live in the old block: keep it alive until the copy is made.
        CStringData* old = m_pData;
        AllocBuffer(nSrcLen);
        std::memcpy(m_pchData, pszSrc, size_t(nSrcLen) * sizeof(TCHAR));
        Unref(old);
    }
    else
    {
        // The source may overlap the destination, so this must stay a memmove.
        std::memmove(m_pchData, pszSrc, size_t(nSrcLen) * sizeof(TCHAR));
    }
    m_pData->nDataLength = nSrcLen;
    m_pchData[nSrcLen] = 0;
}

// Fills dest with nCopyLen characters of this string from nCopyIndex. The nExtraLen characters
// after them count in the length but are left uninitialised; the callers here pass 0. The old
// block of dest is released first, so dest must not be this string.
void CString::AllocCopy(CString& dest, int nCopyLen, int nCopyIndex, int nExtraLen) const
{
    int nNewLen = CheckLength((long long)nCopyLen + nExtraLen);
    dest.ReleaseData();
    dest.AllocBuffer(nNewLen);
    if (nNewLen > 0)
        std::memcpy(dest.m_pchData, m_pchData + nCopyIndex, size_t(nCopyLen) * sizeof(TCHAR));
}

// The current block is released before the sources are read, so the caller must keep both sources
// alive. operator+ does so by building into a fresh string, ConcatInPlace by holding a second
// reference.
void CString::ConcatCopy(int nSrc1Len, LPCTSTR pszSrc1, int nSrc2Len, LPCTSTR pszSrc2)
{
    int nNewLen = CheckLength((long long)nSrc1Len + nSrc2Len);
    if (nNewLen == 0)
        return;
    ReleaseData();
    AllocBuffer(nNewLen);
    std::memcpy(m_pchData, pszSrc1, size_t(nSrc1Len) * sizeof(TCHAR));
    std::memcpy(m_pchData + nSrc1Len, pszSrc2, size_t(nSrc2Len) * sizeof(TCHAR));
}

// Appends within the block only when it is unshared and has spare room, for example after
// GetBuffer or Delete. Otherwise a block of exactly the new length is made, so a run of appends
// reallocates each time; reserving room with GetBuffer avoids that.
void CString::ConcatInPlace(int nSrcLen, LPCTSTR pszSrc)
{
    if (nSrcLen == 0)
        return;
    int nOldLen = m_pData->nDataLength;
    int nNewLen = CheckLength((long long)nOldLen + nSrcLen);
    if (m_pData->nRefs > 1 || nNewLen > m_pData->nAllocLength)
    {
        CString old(*this); // keeps the old text (and a source inside it) alive
        ConcatCopy(nOldLen, old.m_pchData, nSrcLen, pszSrc);
    }
    else
    {
        // The old length was read before anything moved, which lets a string be appended to
        // itself.
        std::memmove(m_pchData + nOldLen, pszSrc, size_t(nSrcLen) * sizeof(TCHAR));
        m_pData->nDataLength = nNewLen;
        m_pchData[nNewLen] = 0;
    }
}

// The buffer holds one unit per input byte plus a zero and starts zero-filled, so the length scan
// finds an end even when the bytes carry no terminator. Null or a length of 0 or less gives the
// empty string.
void CString::AssignFromMultiByte(LPCSTR pch, int nLength)
{
    if (!pch || nLength <= 0)
    {
        Empty();
        return;
    }
    // The length is taken up to the first zero of what was converted.
    std::u16string units(size_t(nLength) + 1, u'\0');
    MultiByteToUTF16(units.data(), pch, size_t(nLength));
    AssignCopy(int(_tcslen(units.c_str())), units.c_str());
}

// ---- construction and assignment

CString::CString()
{
    Init();
}

// Shares the block and copies no characters; the first change to either string separates them.
CString::CString(const CString& other)
{
    m_pData = other.m_pData;
    m_pchData = other.m_pchData;
    ++m_pData->nRefs;
}

CString::CString(CString&& other) noexcept
{
    m_pData = other.m_pData;
    m_pchData = other.m_pchData;
    // The reference has moved to this string, so other is pointed at the empty block without
    // releasing anything.
    other.Init();
}

CString::CString(LPCTSTR psz)
{
    Init();
    if (!psz)
        return;
    // A pointer whose value fits in the low word is taken as a string resource number; if the
    // resource is not found, the string stays empty. operator= makes no such test and reads the
    // pointer as text.
    if (IS_INTRESOURCE(psz))
    {
        LoadString(LOWORD(psz));
        return;
    }
    AssignCopy(int(_tcslen(psz)), psz);
}

// The length decides, not a terminator, so embedded zeros are kept. A null pointer gives the empty
// string, while a negative length raises the error.
CString::CString(LPCTSTR pch, int nLength)
{
    Init();
    if (nLength < 0)
        FailedCheck(__FILE__, __LINE__, "nLength >= 0");
    if (nLength > 0 && pch)
        AssignCopy(nLength, pch);
}

CString::CString(TCHAR ch, int nRepeat)
{
    Init();
    if (nRepeat > 0)
    {
        // The string is still on the shared empty block, so this allocates a new one; a count of 0
        // or less stays empty.
        AllocBeforeWrite(nRepeat);
        for (int i = 0; i < nRepeat; ++i)
            m_pchData[i] = ch;
        m_pData->nDataLength = nRepeat;
        m_pchData[nRepeat] = 0;
    }
}

CString::CString(LPCSTR psz)
{
    Init();
    if (psz)
        AssignFromMultiByte(psz, CheckLength((long long)std::strlen(psz)));
}

CString::CString(LPCSTR pch, int nLength)
{
    Init();
    if (nLength < 0)
        FailedCheck(__FILE__, __LINE__, "nLength >= 0");
    AssignFromMultiByte(pch, nLength);
}

CString::CString(const NSString& str)
{
    Init();
    SetString(str);
}

CString::~CString()
{
    ReleaseData();
}

CString& CString::operator=(const CString& other)
{
    // Comparing blocks covers self-assignment as well as two strings that already share their
    // text. Past this test, other holds its own reference, so releasing ours first cannot free the
    // block taken over.
    if (m_pData != other.m_pData)
    {
        ReleaseData();
        m_pData = other.m_pData;
        m_pchData = other.m_pchData;
        ++m_pData->nRefs;
    }
    return *this;
}

CString& CString::operator=(CString&& other) noexcept
{
    if (this != &other)
    {
        // A swap rather than a release: other is left with this string's former text, not empty,
        // and frees it when it is destroyed or reassigned.
        std::swap(m_pData, other.m_pData);
        std::swap(m_pchData, other.m_pchData);
    }
    return *this;
}

CString& CString::operator=(LPCTSTR psz)
{
    if (!psz)
        Empty();
    else
        AssignCopy(CheckLength((long long)_tcslen(psz)), psz);
    return *this;
}

CString& CString::operator=(LPCSTR psz)
{
    // Null is passed on with length 0, which AssignFromMultiByte turns into the empty string.
    AssignFromMultiByte(psz, psz ? CheckLength((long long)std::strlen(psz)) : 0);
    return *this;
}

CString& CString::operator=(TCHAR ch)
{
    AssignCopy(1, &ch);
    return *this;
}

CString& CString::operator=(const NSString& str)
{
    SetString(str);
    return *this;
}

void CString::SetString(const NSString& str)
{
    AssignCopy(CheckLength((long long)str.length()), str.c_str());
}

// Gives up the block together with its capacity, so later writes have to allocate again.
void CString::Empty()
{
    if (m_pData != &s_emptyData)
        Release();
}

// ---- element access

TCHAR CString::GetAt(int nIndex) const
{
    // The terminator's position, equal to the length, is refused too.
    if (nIndex < 0 || nIndex >= m_pData->nDataLength)
        FailedCheck(__FILE__, __LINE__, "nIndex >= 0 && nIndex < GetLength()");
    return m_pchData[nIndex];
}

// The index is tested before the copy, so a bad one does not separate the string from its sharers.
// Writing a zero here does not shorten the stored length.
void CString::SetAt(int nIndex, TCHAR ch)
{
    if (nIndex < 0 || nIndex >= m_pData->nDataLength)
        FailedCheck(__FILE__, __LINE__, "nIndex >= 0 && nIndex < GetLength()");
    CopyBeforeWrite();
    m_pchData[nIndex] = ch;
}

// ---- comparison

int CString::Compare(LPCTSTR psz) const
{
    // Stops at the first zero, so two strings that differ only after an embedded zero compare
    // equal. All the comparison operators below go through here and share this rule.
    return _tcscmp(m_pchData, psz);
}

int CString::CompareNoCase(LPCTSTR psz) const
{
    return _tcsicmp(m_pchData, psz);
}

bool operator==(const CString& a, const CString& b)
{
    return a.Compare(b) == 0;
}
bool operator==(const CString& a, LPCTSTR b)
{
    return a.Compare(b) == 0;
}
bool operator==(LPCTSTR a, const CString& b)
{
    return b.Compare(a) == 0;
}
bool operator!=(const CString& a, const CString& b)
{
    return a.Compare(b) != 0;
}
bool operator!=(const CString& a, LPCTSTR b)
{
    return a.Compare(b) != 0;
}
bool operator!=(LPCTSTR a, const CString& b)
{
    return b.Compare(a) != 0;
}
bool operator<(const CString& a, const CString& b)
{
    return a.Compare(b) < 0;
}
bool operator<(const CString& a, LPCTSTR b)
{
    return a.Compare(b) < 0;
}
bool operator>(const CString& a, const CString& b)
{
    return a.Compare(b) > 0;
}
bool operator>(const CString& a, LPCTSTR b)
{
    return a.Compare(b) > 0;
}
bool operator<=(const CString& a, const CString& b)
{
    return a.Compare(b) <= 0;
}
bool operator<=(const CString& a, LPCTSTR b)
{
    return a.Compare(b) <= 0;
}
bool operator>=(const CString& a, const CString& b)
{
    return a.Compare(b) >= 0;
}
bool operator>=(const CString& a, LPCTSTR b)
{
    return a.Compare(b) >= 0;
}

// ---- concatenation

CString& CString::operator+=(const CString& str)
{
    ConcatInPlace(str.GetLength(), str.m_pchData);
    return *this;
}

// Null appends nothing.
CString& CString::operator+=(LPCTSTR psz)
{
    if (psz)
        ConcatInPlace(CheckLength((long long)_tcslen(psz)), psz);
    return *this;
}

CString& CString::operator+=(LPCSTR psz)
{
    return *this += CString(psz);
}

CString& CString::operator+=(TCHAR ch)
{
    ConcatInPlace(1, &ch);
    return *this;
}

// The result starts on the shared empty block, which ConcatCopy can release without touching
// either operand; two empty operands leave it there.
CString operator+(const CString& a, const CString& b)
{
    CString s;
    s.ConcatCopy(a.GetLength(), a.m_pchData, b.GetLength(), b.m_pchData);
    return s;
}

CString operator+(const CString& a, LPCTSTR b)
{
    CString s;
    s.ConcatCopy(a.GetLength(), a.m_pchData, b ? CheckLength((long long)_tcslen(b)) : 0, b);
    return s;
}

CString operator+(LPCTSTR a, const CString& b)
{
    CString s;
    s.ConcatCopy(a ? CheckLength((long long)_tcslen(a)) : 0, a, b.GetLength(), b.m_pchData);
    return s;
}

CString operator+(const CString& a, TCHAR ch)
{
    CString s;
    s.ConcatCopy(a.GetLength(), a.m_pchData, 1, &ch);
    return s;
}

CString operator+(TCHAR ch, const CString& b)
{
    CString s;
    s.ConcatCopy(1, &ch, b.GetLength(), b.m_pchData);
    return s;
}

// ---- search

int CString::Find(TCHAR ch) const
{
    return Find(ch, 0);
}

// A negative start counts as 0 and one at or past the end finds nothing. The result is an index
// into the whole string, not an offset from nStart.
int CString::Find(TCHAR ch, int nStart) const
{
    if (nStart < 0)
        nStart = 0;
    if (nStart >= m_pData->nDataLength)
        return -1;
    LPCTSTR p = _tcschr(m_pchData + nStart, ch);
    return p ? int(p - m_pchData) : -1;
}

int CString::Find(LPCTSTR pszSub) const
{
    return Find(pszSub, 0);
}

int CString::Find(LPCTSTR pszSub, int nStart) const
{
    if (nStart < 0)
        nStart = 0;
    // A start equal to the length is allowed, unlike in the character search, so an empty text is
    // found there: in "abc" from 3 the answer is 3.
    if (nStart > m_pData->nDataLength)
        return -1;
    LPCTSTR p = _tcsstr(m_pchData + nStart, pszSub);
    return p ? int(p - m_pchData) : -1;
}

int CString::ReverseFind(TCHAR ch) const
{
    LPCTSTR p = _tcsrchr(m_pchData, ch);
    return p ? int(p - m_pchData) : -1;
}

int CString::FindOneOf(LPCTSTR pszCharSet) const
{
    LPCTSTR p = _tcspbrk(m_pchData, pszCharSet);
    return p ? int(p - m_pchData) : -1;
}

// ---- extraction

CString CString::Mid(int nFirst) const
{
    // A start past the end makes the count negative, for example 3 - 10 = -7, which the
    // two-argument form raises to 0.
    return Mid(nFirst, m_pData->nDataLength - (nFirst < 0 ? 0 : nFirst));
}

CString CString::Mid(int nFirst, int nCount) const
{
    if (nFirst < 0)
        nFirst = 0;
    if (nCount < 0)
        nCount = 0;
    int nLen = m_pData->nDataLength;
    // The sum is taken in long long so that a count of INT_MAX does not overflow. For "hello",
    // Mid(3, 10) gives 13 > 5, so the count becomes 2 and the result "lo".
    if ((long long)nFirst + nCount > nLen)
        nCount = nLen - nFirst;
    // For a start past the end the line above has made the count negative: Mid(9, 1) of "hello"
    // gives -4. It is set to 0 here, and AllocCopy then makes an empty string without using the
    // start.
    if (nFirst > nLen)
        nCount = 0;
    // The whole text is returned as a shared copy, without allocating.
    if (nFirst == 0 && nCount == nLen)
        return *this;
    CString dest;
    AllocCopy(dest, nCount, nFirst, 0);
    return dest;
}

CString CString::Left(int nCount) const
{
    if (nCount < 0)
        nCount = 0;
    if (nCount >= m_pData->nDataLength)
        return *this;
    CString dest;
    AllocCopy(dest, nCount, 0, 0);
    return dest;
}

CString CString::Right(int nCount) const
{
    if (nCount < 0)
        nCount = 0;
    if (nCount >= m_pData->nDataLength)
        return *this;
    CString dest;
    // For "hello" and a count of 2 the copy starts at 5 - 2 = 3 and gives "lo".
    AllocCopy(dest, nCount, m_pData->nDataLength - nCount, 0);
    return dest;
}

CString CString::SpanIncluding(LPCTSTR pszCharSet) const
{
    return Left(int(_tcsspn(m_pchData, pszCharSet)));
}

CString CString::SpanExcluding(LPCTSTR pszCharSet) const
{
    return Left(int(_tcscspn(m_pchData, pszCharSet)));
}

// ---- changes

void CString::MakeUpper()
{
    // The conversion below works in place, so the block must be unshared first; the stored length
    // is not recomputed.
    CopyBeforeWrite();
    wcsupr(m_pchData);
}

void CString::MakeLower()
{
    CopyBeforeWrite();
    wcslwr(m_pchData);
}

void CString::MakeReverse()
{
    // Reverses characters, keeping each surrogate pair in its order.
    CopyBeforeWrite();
    int n = m_pData->nDataLength;
    std::u16string out;
    out.reserve(size_t(n));
    for (int i = n; i > 0;)
    {
        TCHAR lo = m_pchData[i - 1];
        // A low surrogate preceded by a high one is moved as a pair: A, D83D, DE00 becomes D83D,
        // DE00, A. A surrogate without its partner is treated like any other unit.
        if (i >= 2 && lo >= 0xDC00 && lo <= 0xDFFF && m_pchData[i - 2] >= 0xD800 &&
            m_pchData[i - 2] <= 0xDBFF)
        {
            out.push_back(m_pchData[i - 2]);
            out.push_back(lo);
            i -= 2;
        }
        else
        {
            out.push_back(lo);
            --i;
        }
    }
    // Each round appends as many units as it steps over, so out holds exactly n and the length and
    // terminator stay valid.
    std::memcpy(m_pchData, out.data(), size_t(n) * sizeof(TCHAR));
}

void CString::TrimRight()
{
    int n = m_pData->nDataLength;
    while (n > 0 && IsTrimSpace(m_pchData[n - 1]))
        --n;
    // Nothing is copied when there is nothing to trim, so a shared string stays shared.
    if (n != m_pData->nDataLength)
    {
        CopyBeforeWrite();
        m_pchData[n] = 0;
        m_pData->nDataLength = n;
    }
}

void CString::TrimLeft()
{
    int n = 0;
    while (n < m_pData->nDataLength && IsTrimSpace(m_pchData[n]))
        ++n;
    if (n > 0)
        Delete(0, n);
}

// A target of zero makes an empty set, which the set form ignores.
void CString::TrimRight(TCHAR chTarget)
{
    TCHAR set[2] = {chTarget, 0};
    TrimRight(set);
}

void CString::TrimLeft(TCHAR chTarget)
{
    TCHAR set[2] = {chTarget, 0};
    TrimLeft(set);
}

void CString::TrimRight(LPCTSTR pszTargets)
{
    if (!pszTargets || !*pszTargets)
        return;
    int n = m_pData->nDataLength;
    while (n > 0 && InSet(pszTargets, m_pchData[n - 1]))
        --n;
    if (n != m_pData->nDataLength)
    {
        CopyBeforeWrite();
        m_pchData[n] = 0;
        m_pData->nDataLength = n;
    }
}

void CString::TrimLeft(LPCTSTR pszTargets)
{
    if (!pszTargets || !*pszTargets)
        return;
    int n = 0;
    while (n < m_pData->nDataLength && InSet(pszTargets, m_pchData[n]))
        ++n;
    if (n > 0)
        Delete(0, n);
}

// Counts first, so a string without the character is not separated from its sharers. The second
// pass closes the gaps in place, which works because j does not run ahead of i: removing 'a' from
// "banana" leaves "bnn" and returns 3.
int CString::Remove(TCHAR chRemove)
{
    int nLen = m_pData->nDataLength;
    int nCount = 0;
    for (int i = 0; i < nLen; ++i)
        if (m_pchData[i] == chRemove)
            ++nCount;
    if (nCount == 0)
        return 0;
    CopyBeforeWrite();
    int j = 0;
    for (int i = 0; i < nLen; ++i)
        if (m_pchData[i] != chRemove)
            m_pchData[j++] = m_pchData[i];
    m_pchData[j] = 0;
    m_pData->nDataLength = j;
    return nCount;
}

int CString::Replace(TCHAR chOld, TCHAR chNew)
{
    // Equal characters return 0 even when the character occurs, since nothing would change.
    if (chOld == chNew)
        return 0;
    int nCount = 0;
    for (int i = 0; i < m_pData->nDataLength; ++i)
        if (m_pchData[i] == chOld)
            ++nCount;
    if (nCount == 0)
        return 0;
    CopyBeforeWrite();
    for (int i = 0; i < m_pData->nDataLength; ++i)
        if (m_pchData[i] == chOld)
            m_pchData[i] = chNew;
    return nCount;
}

int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew)
{
    size_t nOld = _tcslen(pszOld);
    if (nOld == 0)
        return 0;
    size_t nNew = _tcslen(pszNew);
    // Scans the whole stored length, past embedded zero units.
    std::u16string_view text(m_pchData, size_t(m_pData->nDataLength));
    std::u16string_view from(pszOld, nOld);
    int nCount = 0;
    // Stepping by nOld makes the matches non-overlapping. In "aaaa" the text "aa" is found at 0
    // and 2, so replacing it with "b" gives "bb" and a count of 2. The loop that builds the result
    // has to step the same way.
    for (size_t pos = text.find(from); pos != std::u16string_view::npos; pos = text.find(from, pos + nOld))
        ++nCount;
    if (nCount == 0)
        return 0;
    // Build the result aside: the new text may live inside this string's own block.
    std::u16string out;
    // The difference is taken in signed long long because a shorter replacement makes it negative:
    // 4 + (1 - 2) * 2 = 2.
    out.reserve(size_t(CheckLength((long long)text.size() + ((long long)nNew - (long long)nOld) * nCount)));
    size_t last = 0;
    for (size_t pos = text.find(from); pos != std::u16string_view::npos; pos = text.find(from, pos + nOld))
    {
        out.append(text.substr(last, pos - last));
        if (nNew)
            out.append(pszNew, nNew);
        last = pos + nOld;
    }
    out.append(text.substr(last));
    AssignCopy(int(out.size()), out.data());
    return nCount;
}

// Returns the length before the deletion, whether or not anything was removed. A count that runs
// past the end is cut to what is left.
int CString::Delete(int nIndex, int nCount)
{
    if (nIndex < 0)
        nIndex = 0;
    int nOldLen = m_pData->nDataLength;
    if (nCount > 0 && nIndex < nOldLen)
    {
        if ((long long)nIndex + nCount > nOldLen)
            nCount = nOldLen - nIndex;
        CopyBeforeWrite();
        // The extra 1 carries the terminator along. Deleting 3 characters at 1 from "hello" moves
        // 2 units, 'o' and the zero, and leaves "ho".
        int nMove = nOldLen - (nIndex + nCount) + 1;
        std::memmove(m_pchData + nIndex, m_pchData + nIndex + nCount, size_t(nMove) * sizeof(TCHAR));
        m_pData->nDataLength = nOldLen - nCount;
    }
    return nOldLen;
}

int CString::Insert(int nIndex, TCHAR ch)
{
    TCHAR text[2] = {ch, 0};
    // A zero character would make an empty text, so nothing is inserted and the present length is
    // returned.
    if (ch == 0)
        return m_pData->nDataLength;
    return Insert(nIndex, text);
}

int CString::Insert(int nIndex, LPCTSTR psz)
{
    int nInsert = psz ? CheckLength((long long)_tcslen(psz)) : 0;
    int nLen = m_pData->nDataLength;
    if (nInsert == 0)
        return nLen;
    if (nIndex < 0)
        nIndex = 0;
    if (nIndex > nLen)
        nIndex = nLen;
    int nNewLen = CheckLength((long long)nLen + nInsert);
    // Built aside because psz may point into this string. Positions outside the text have been
    // clamped to its ends, and "XY" inserted at 1 in "abc" gives "aXYbc".
    std::u16string out;
    out.reserve(size_t(nNewLen));
    out.append(m_pchData, size_t(nIndex));
    out.append(psz, size_t(nInsert));
    out.append(m_pchData + nIndex, size_t(nLen - nIndex));
    AssignCopy(nNewLen, out.data());
    return nNewLen;
}

// ---- formatting and resources

void CString::FormatV(LPCTSTR pszFormat, va_list args)
{
    // The text is complete before this string changes, so an argument may point to this string's
    // own characters.
    NSString text = FormatNSString(pszFormat, args);
    SetString(text);
}

void CString::Format(LPCTSTR pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::Format(UINT nFormatID, ...)
{
    std::optional<NSString> format = FindStringResource(nFormatID);
    // A missing or empty format leaves the string as it was, and the arguments are not read.
    if (!format || format->empty())
        return;
    va_list args;
    va_start(args, nFormatID);
    FormatV(format->c_str(), args);
    va_end(args);
}

void CString::FillInserts(va_list args)
{
    static const TCHAR* const kIntInserts[2] = {u"%1!d!", u"%2!d!"};
    static const TCHAR* const kTextInserts[2] = {u"%1", u"%2"};
    for (int i = 0; i < 2; ++i)
    {
        // The number form must be tested first: "%1" is the beginning of "%1!d!", and replacing it
        // would leave "!d!" behind. An argument is taken only when its insert is found, with the
        // type that the insert implies; one argument fills all occurrences of that insert.
        if (Find(kIntInserts[i]) >= 0)
        {
            CString number;
            number.Format(u"%d", va_arg(args, int));
            Replace(kIntInserts[i], number);
        }
        else if (Find(kTextInserts[i]) >= 0)
        {
            LPCTSTR text = va_arg(args, LPCTSTR);
            CString copy(text ? text : u""); // the argument may point into this string
            Replace(kTextInserts[i], copy);
        }
    }
}

void CString::FormatMessage(UINT nFormatID, ...)
{
    // When the resource is not found, the string keeps its present text.
    std::optional<NSString> text = FindStringResource(nFormatID);
    if (!text)
        return;
    SetString(*text);
    va_list args;
    va_start(args, nFormatID);
    FillInserts(args);
    va_end(args);
}

void CString::FormatMessage(LPCTSTR pszFormat, ...)
{
    // Inserts are filled by number, so %2 before %1 still takes the second argument.
    CString text(pszFormat);
    *this = text;
    va_list args;
    va_start(args, pszFormat);
    FillInserts(args);
    va_end(args);
}

// FALSE leaves the string unchanged. A resource that exists but is empty clears the string and
// answers TRUE.
BOOL CString::LoadString(UINT nID)
{
    std::optional<NSString> text = FindStringResource(nID);
    if (!text)
        return FALSE;
    SetString(*text);
    return TRUE;
}

// ---- buffer access

LPTSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength < 0)
        FailedCheck(__FILE__, __LINE__, "nMinBufLength >= 0");
    if (m_pData->nRefs > 1 || nMinBufLength > m_pData->nAllocLength)
    {
        CString old(*this);
        int nOldLen = old.GetLength();
        if (nMinBufLength < nOldLen)
            nMinBufLength = nOldLen;
        ReleaseData();
        AllocBuffer(nMinBufLength);
        // An empty string asked for 0 characters gets the shared terminator, and nothing may be
        // written through that pointer.
        if (m_pData == &s_emptyData)
            return m_pchData;
        std::memcpy(m_pchData, old.m_pchData, size_t(nOldLen + 1) * sizeof(TCHAR));
        // AllocBuffer set the length to the full size, so it is put back: "abc" with a request for
        // 10 has room for 10 but still length 3.
        m_pData->nDataLength = nOldLen;
    }
    return m_pchData;
}

// When the string grows, the characters past the old text are uninitialised but already count in
// the length, so the caller must fill them.
LPTSTR CString::GetBufferSetLength(int nNewLength)
{
    GetBuffer(nNewLength);
    if (m_pData != &s_emptyData)
    {
        m_pData->nDataLength = nNewLength;
        m_pchData[nNewLength] = 0;
    }
    return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength)
{
    CopyBeforeWrite();
    // With -1 the length is measured up to the first zero, so text with embedded zeros needs an
    // explicit length.
    if (nNewLength == -1)
        nNewLength = int(_tcslen(m_pchData));
    if (nNewLength < 0 || nNewLength > m_pData->nAllocLength)
        FailedCheck(__FILE__, __LINE__, "nNewLength <= GetData()->nAllocLength");
    // The empty block has room for 0, so only a length of 0 gets this far, and the shared block
    // must not be written.
    if (m_pData == &s_emptyData)
        return;
    m_pData->nDataLength = nNewLength;
    m_pchData[nNewLength] = 0;
}

// Moves the text to a block of its exact size when there is spare room; old keeps the characters
// alive between the release and the copy.
void CString::FreeExtra()
{
    if (m_pData->nDataLength != m_pData->nAllocLength)
    {
        CString old(*this);
        ReleaseData();
        AllocBuffer(old.GetLength());
        std::memcpy(m_pchData, old.m_pchData, size_t(old.GetLength()) * sizeof(TCHAR));
    }
}

// ---- bridges

NSString CString::GetNSString() const
{
    // Copies by the stored length, so embedded zeros are carried over.
    return NSString(m_pchData, size_t(m_pData->nDataLength));
}

NSString CString::CopyNSString() const
{
    return GetNSString();
}

std::string CString::ToUTF8() const
{
    return GetNSString().utf8();
}

void DebugPrint(LPCTSTR psz)
{
    std::string line = T2NSString(psz).lossyLatin1();
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it is.
    std::fprintf(stdout, "%s\n", line.c_str());
}

void DebugPrint(const CString& str)
{
    std::string line = str.GetNSString().lossyLatin1();
    std::fprintf(stdout, "%s\n", line.c_str());
}
