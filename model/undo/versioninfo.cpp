/*
 * Holds a version as three numbers and turns it into archive text, display text and one comparable
 * number, and back. The file version set with SetFileVersion decides which numbers a newly
 * constructed record starts with, so it has to be set before the record to be written is made.
 * Reading from an archive and parsing a string share one scanner, but the archive keeps a partial
 * result while the parser takes all three numbers or none.
 */
#include "model/undo/versioninfo.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

#include "foundation/carchive.h"
#include "foundation/cexception.h"

namespace
{

// Constant-initialised: set before anything can read it.
int s_fileVersion = KORVANTA7_0;

struct DefaultRecord
{
    int version;
    int major;
    int minor;
    int build;
};

constexpr DefaultRecord kDefaultRecords[] = {
    {KORVANTA3_0, 3, 0, 1}, {KORVANTA4_0, 4, 0, 1},    {KORVANTA5_0, 5, 0, 1},
    {KORVANTA6_0, 6, 0, 1}, {KORVANTA7_0, 7, 1, 6978},
};

// The 8-bit form of a 16-bit text, for scanning numbers.
std::string Narrow(const CString& text)
{
    std::string result;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        TCHAR ch = text[i];
        // A character beyond 8 bits becomes a question mark, which is no digit, so the scan stops
        // there instead of reading a truncated character as a number.
        result += ch < 0x100 ? static_cast<char>(ch) : '?';
    }
    return result;
}

// Reads "%d.%d.%d" (after the opening brace when bBraced) as sscanf would, into the fields until the
// first mismatch, and answers how many were read. Numbers beyond the range of an int read as its
// nearest end, where sscanf leaves the result undefined.
int ScanVersion(const std::string& text, bool bBraced, int* fields[3])
{
    // "{7.1.6978}" fills all three fields and answers 3; "{7.x" fills only the first and answers
    // 1. The closing brace and whatever follows the third number are not looked at.
    const char* p = text.c_str();
    if (bBraced && *p++ != '{')
        return 0;
    for (int i = 0; i < 3; ++i)
    {
        if (i > 0 && *p++ != '.')
            return i;
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;
        bool bNegative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        if (*p < '0' || *p > '9')
            return i;
        long long value = 0;
        // The value stops growing at INT_MAX + 1, so a long row of digits cannot overflow. That
        // one step beyond INT_MAX is needed for INT_MIN: 2147483648 becomes -2147483648 with a
        // minus sign and is clamped to 2147483647 without one.
        for (; *p >= '0' && *p <= '9'; ++p)
            value = std::min(value * 10 + (*p - '0'), static_cast<long long>(INT_MAX) + 1);
        if (bNegative)
            value = -value;
        *fields[i] = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
    }
    return 3;
}

} // namespace

IMPLEMENT_SERIAL(CVersionInfo, CObject, 0)

CVersionInfo g_loadedFileVersion;

CVersionInfo::CVersionInfo() : m_major(0), m_minor(0), m_buildNumber(0)
{
    // A file version without a row here leaves the record at 0.0.0.
    for (const DefaultRecord& record : kDefaultRecords)
    {
        if (record.version == s_fileVersion)
        {
            m_major = record.major;
            m_minor = record.minor;
            m_buildNumber = record.build;
            return;
        }
    }
    KV_ASSERT(0);
}

CVersionInfo& CVersionInfo::operator=(const CVersionInfo& other)
{
    m_major = other.m_major;
    m_minor = other.m_minor;
    m_buildNumber = other.m_buildNumber;
    return *this;
}

void CVersionInfo::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        CString text;
        text.Format(u"{%d.%d.%d}", m_major, m_minor, m_buildNumber);
        ar << text;
    }
    else
    {
        CString text;
        ar >> text;
        // Fields after the first mismatch keep their values, as the scan leaves them.
        int* fields[3] = {&m_major, &m_minor, &m_buildNumber};
        ScanVersion(Narrow(text), true, fields);
    }
}

int CVersionInfo::GetFileVersion()
{
    return s_fileVersion;
}

void CVersionInfo::SetFileVersion(int version)
{
    KV_ASSERT(version == KORVANTA7_0 || version == KORVANTA6_0 || version == KORVANTA5_0 ||
              version == KORVANTA4_0 || version == KORVANTA3_0);
    // Records that already exist keep their numbers; only those constructed from now on follow the
    // new version.
    s_fileVersion = version;
}

int64_t CVersionInfo::GetVersionNumber() const
{
    return MakeVersionNumber(m_major, m_minor, m_buildNumber);
}

int64_t CVersionInfo::MakeVersionNumber(int major, int minor, int build)
{
    // The caps keep a large minor or build from carrying into the next part: 7.1.6978 gives
    // 7,001,999, still below 7.2.0 at 7,002,000. Builds from 999 upwards therefore compare as
    // equal. Widening major first keeps the product from overflowing an int.
    return int64_t{major} * 1000000 + int64_t{std::min(minor, 999)} * 1000 + std::min(build, 999);
}

CString CVersionInfo::GetVersionString() const
{
    CString text;
    text.Format(u"%d.%d.%d", m_major, m_minor, m_buildNumber);
    return text;
}

CString CVersionInfo::GetShortVersionString() const
{
    CString text;
    text.Format(u"%d.%d", m_major, m_minor);
    return text;
}

bool CVersionInfo::ParseVersionString(LPCTSTR text)
{
    if (text == nullptr)
        return false;
    // The scan goes into locals, so a text that fails halfway leaves the record as it was.
    int major = 0;
    int minor = 0;
    int build = 0;
    int* fields[3] = {&major, &minor, &build};
    if (ScanVersion(Narrow(CString(text)), false, fields) != 3)
        return false;
    m_major = major;
    m_minor = minor;
    m_buildNumber = build;
    return true;
}

CTime CVersionInfo::GetBuildDate()
{
    int month = 1;
    int day = 1;
    int year = 2001;
    if (std::sscanf("01/20/2010", "%d/%d/%d", &month, &day, &year) != 3)
    {
        // A failed scan may already have filled some of the fields, so all three are set again.
        month = 1;
        day = 1;
        year = 2001;
    }
    KV_ASSERT(0 < month && month < 13);
    KV_ASSERT(0 < day && day < 32);
    KV_ASSERT(1970 <= year && year <= 2038);
    return CTime(year, month, day, 0, 0, 0);
}
