#include "foundation/textfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/tchar.h"
#include "foundation/utf8.h"

namespace
{
// Line reads of the C library: at most this many bytes per call, plus the terminator.
constexpr int kAnsiLineBytes = 1022;
constexpr int kUTF8LineBytes = 1023;
// UTF-16 lines are delivered in pieces of at most this many units.
constexpr int kUTF16LineUnits = 255;
} // namespace

CTextFile::CTextFile()
    : m_pStream(nullptr), m_nEncoding(encodingAnsi), m_bByteOrderMark(false), m_bSwap(false)
{
}

CTextFile::~CTextFile()
{
    Close();
}

bool CTextFile::Open(LPCTSTR lpszPath)
{
    Close();
    m_pStream = _tfopen(lpszPath, u"rb");
    if (m_pStream == nullptr)
        return false;
    int first = std::fgetc(m_pStream);
    int second = first == EOF ? EOF : std::fgetc(m_pStream);
    if (second == EOF || (first == 0xFF && second == 0xFF))
    {
        Close();
        return false;
    }
    if (first == 0xFF && second == 0xFE)
    {
        m_nEncoding = encodingUTF16;
        m_bByteOrderMark = true;
        m_bSwap = false;
        return true;
    }
    if (first == 0xFE && second == 0xFF)
    {
        m_nEncoding = encodingUTF16;
        m_bByteOrderMark = true;
        m_bSwap = true;
        return true;
    }
    if (first == 0xEF && second == 0xBB && std::fgetc(m_pStream) == 0xBF)
    {
        m_nEncoding = encodingUTF8;
        m_bByteOrderMark = true;
        m_bSwap = false;
        return true;
    }
    Close();
    m_pStream = _tfopen(lpszPath, u"rt");
    return m_pStream != nullptr;
}

bool CTextFile::ReadLine(CString& strLine)
{
    if (m_pStream == nullptr)
        return false;
    switch (m_nEncoding)
    {
    case encodingAnsi:
        return ReadAnsiLine(strLine);
    case encodingUTF8:
        return ReadUTF8Line(strLine);
    case encodingUTF16:
        return ReadUTF16Line(strLine);
    default:
        return false;
    }
}

bool CTextFile::ReadAnsiLine(CString& strLine)
{
    char buffer[kAnsiLineBytes + 1];
    if (std::fgets(buffer, sizeof buffer, m_pStream) == nullptr)
        return false;
    TCHAR units[kAnsiLineBytes + 1];
    MultiByteToUTF16(units, buffer, kAnsiLineBytes);
    units[kAnsiLineBytes] = 0;
    strLine = units;
    return true;
}

bool CTextFile::ReadUTF8Line(CString& strLine)
{
    char buffer[kUTF8LineBytes + 1];
    if (std::fgets(buffer, sizeof buffer, m_pStream) == nullptr)
        return false;
    TCHAR units[kUTF8LineBytes + 1];
    bool bSuccess = true;
    UTF8ToUnicode(buffer, units, kUTF8LineBytes + 1, &bSuccess);
    strLine = units;
    return bSuccess;
}

bool CTextFile::ReadUTF16Line(CString& strLine)
{
    TCHAR units[kUTF16LineUnits + 1];
    int nUnits = 0;
    while (nUnits < kUTF16LineUnits)
    {
        int low = std::fgetc(m_pStream);
        int high = low == EOF ? EOF : std::fgetc(m_pStream);
        if (high == EOF)
            break;
        TCHAR unit = m_bSwap ? TCHAR((low << 8) | high) : TCHAR((high << 8) | low);
        if (unit == 0x2028)
            unit = u'\n';
        units[nUnits++] = unit;
        if (unit == u'\n')
            break;
    }
    units[nUnits] = 0;
    strLine = CString(units, nUnits);
    return nUnits > 0;
}

bool CTextFile::SeekToBegin()
{
    long nOffset = 0;
    if (m_bByteOrderMark)
        nOffset = m_nEncoding == encodingUTF8 ? 3 : 2;
    return Seek(nOffset);
}

bool CTextFile::Seek(long nOffset)
{
    return m_pStream != nullptr && std::fseek(m_pStream, nOffset, SEEK_SET) == 0;
}

time_t CTextFile::GetStatusChangeTime() const
{
    struct stat st;
    if (m_pStream == nullptr || ::fstat(::fileno(m_pStream), &st) != 0)
        return 0;
    return st.st_ctime;
}

time_t CTextFile::GetModificationTime() const
{
    struct stat st;
    if (m_pStream == nullptr || ::fstat(::fileno(m_pStream), &st) != 0)
        return 0;
    return st.st_mtime;
}

void CTextFile::Close()
{
    if (m_pStream != nullptr)
        std::fclose(m_pStream);
    m_pStream = nullptr;
}

bool FileExists(LPCTSTR lpszPath)
{
    return lpszPath != nullptr && _taccess(lpszPath, F_OK) == 0;
}

CString GetPathSeparator()
{
    return CString(u"/");
}

CString MakePlatformPath(const CString& strPath)
{
    CString strResult = strPath;
    strResult.Replace(u'\\', u'/');
    return strResult;
}

CString GetPathPrefix()
{
    return CString();
}
