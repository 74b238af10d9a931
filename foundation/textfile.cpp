/*
 * Decodes 8-bit, UTF-8 and UTF-16 text into 16-bit lines from one C stream, which Open acquires
 * and Close or the destructor gives back. Open probes the first two or three bytes and sets the
 * encoding and byte order that the read functions and SeekToBegin go by, so it has to succeed
 * before a read can deliver anything. ReadLine hands out pieces limited by fixed buffers, while
 * ReadWholeLine collects a line up to the limit the caller sets; both advance the same file
 * position. The path functions at the end keep no state.
 */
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
    // Lets go of a stream from an earlier Open, which would leak once the pointer is overwritten.
    Close();
    m_pStream = _tfopen(lpszPath, u"rb");
    if (m_pStream == nullptr)
        return false;
    // Kept as int, so that a byte 0xFF stays apart from EOF.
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
    // The third byte is fetched only after the first two match; on success the stream stands right
    // behind the mark.
    if (first == 0xEF && second == 0xBB && std::fgetc(m_pStream) == 0xBF)
    {
        m_nEncoding = encodingUTF8;
        m_bByteOrderMark = true;
        m_bSwap = false;
        return true;
    }
    // Up to three bytes are consumed by now; opening again puts the position back at byte 0, so
    // they are delivered as text.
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
    // Set by hand, so units is terminated even if the conversion uses the full count.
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
    // A longer line comes out over several calls: 600 units arrive as 255, 255 and 90, and only
    // the last piece ends in the line feed.
    while (nUnits < kUTF16LineUnits)
    {
        int low = std::fgetc(m_pStream);
        int high = low == EOF ? EOF : std::fgetc(m_pStream);
        if (high == EOF)
            break;
        // The bytes 41 00 give 0x0041 without the swap, and 00 41 give the same unit with it.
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

namespace
{

// Decodes one line of UTF-8; malformed, overlong and surrogate sequences become U+FFFD.
void AppendDecodedUTF8(std::u16string& line, const std::string& bytes)
{
    size_t i = 0;
    while (i < bytes.size())
    {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        int extra = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if (lead < 0x80)
            extra = 0, cp = lead;
        else if ((lead & 0xE0) == 0xC0)
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        else if ((lead & 0xF0) == 0xE0)
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        else if ((lead & 0xF8) == 0xF0)
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        else
        {
            line.push_back(u'\xFFFD');
            ++i;
            continue;
        }
        size_t used = 1;
        bool valid = true;
        for (; used <= size_t(extra); ++used)
        {
            if (i + used >= bytes.size() || (static_cast<unsigned char>(bytes[i + used]) & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            cp = (cp << 6) | (static_cast<unsigned char>(bytes[i + used]) & 0x3F);
        }
        // Skips only the bytes accepted so far. A byte that broke the sequence is decoded afresh:
        // E2 41 gives U+FFFD and then the letter A.
        i += used;
        if (!valid || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        {
            line.push_back(u'\xFFFD');
            continue;
        }
        if (cp >= 0x10000)
        {
            // Beyond 16 bits a surrogate pair is needed: 0x1F600 leaves 0xF600, whose upper part
            // 0x3D gives 0xD83D and lower part 0x200 gives 0xDE00.
            cp -= 0x10000;
            line.push_back(char16_t(0xD800 + (cp >> 10)));
            line.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        }
        else
            line.push_back(char16_t(cp));
    }
}

} // namespace

CTextFile::WholeLine CTextFile::ReadWholeLine(std::u16string& line, size_t nMaxBytes)
{
    line.clear();
    if (m_pStream == nullptr)
        return wholeLineEnd;
    size_t nBytes = 0;
    if (m_nEncoding == encodingUTF16)
    {
        for (;;)
        {
            const int low = std::fgetc(m_pStream);
            const int high = low == EOF ? EOF : std::fgetc(m_pStream);
            if (high == EOF) // a last odd byte is no character
                break;
            nBytes += 2;
            // Tested before the unit is stored, with the line feed counted. On this answer line
            // may hold the beginning of the text, and the stream stands inside the long line.
            if (nBytes > nMaxBytes)
                return wholeLineTooLong;
            char16_t unit = m_bSwap ? char16_t((low << 8) | high) : char16_t((high << 8) | low);
            if (unit == 0x2028)
                unit = u'\n';
            line.push_back(unit);
            if (unit == u'\n')
                break;
        }
        return line.empty() ? wholeLineEnd : wholeLineRead;
    }
    std::string bytes;
    for (;;)
    {
        const int c = std::fgetc(m_pStream);
        if (c == EOF)
            break;
        if (++nBytes > nMaxBytes)
            return wholeLineTooLong;
        bytes.push_back(char(c));
        if (c == '\n')
            break;
    }
    // A last line without a line feed still counts as read; only a call that finds no byte at all
    // reports the end.
    if (bytes.empty())
        return wholeLineEnd;
    if (m_nEncoding == encodingUTF8)
        AppendDecodedUTF8(line, bytes);
    else
        for (char c : bytes) // 8-bit text is Latin-1
            line.push_back(char16_t(static_cast<unsigned char>(c)));
    return wholeLineRead;
}

bool CTextFile::SeekToBegin()
{
    long nOffset = 0;
    // The UTF-8 mark takes three bytes, the UTF-16 marks two.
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
    // Answers 0 both without an open file and when fstat fails.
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
    // With the pointer null a second Close does nothing, and reads and seeks fail until the next
    // Open.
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
