// CTextFile reads a text file line by line, its encoding told by its byte-order mark: 8-bit text,
// UTF-8 or UTF-16 of either byte order. Beside it, the small path helpers of the same family.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

#include "foundation/CString.h"
#include "foundation/datatypes.h"

class CTextFile
{
public:
    enum Encoding
    {
        encodingAnsi = 0,
        encodingUTF8 = 1,
        encodingUTF16 = 2
    };

    CTextFile();
    virtual ~CTextFile();
    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;

    // False when the file cannot be opened, is empty or holds a single byte. A file without a byte-order
    // mark keeps the encoding the object had (8-bit text for a new one).
    bool Open(LPCTSTR lpszPath);
    // The next line with its line feed, if it has one; false at the end of the file (and for UTF-8 text,
    // a line with an invalid sequence is delivered up to it and answers false).
    bool ReadLine(CString& strLine);
    enum WholeLine
    {
        wholeLineRead,
        wholeLineEnd,
        wholeLineTooLong
    };
    // The next line in one piece with its line feed, if it has one, NUL characters kept; a line of
    // more than nMaxBytes bytes in the file is not delivered (wholeLineTooLong). Invalid UTF-8 reads as
    // U+FFFD.
    WholeLine ReadWholeLine(std::u16string& line, size_t nMaxBytes);
    // Back to the first character after the byte-order mark.
    bool SeekToBegin();
    bool Seek(long nOffset);
    time_t GetStatusChangeTime() const;
    time_t GetModificationTime() const;
    void Close();

    int GetEncoding() const { return m_nEncoding; }
    bool HasByteOrderMark() const { return m_bByteOrderMark; }

private:
    bool ReadAnsiLine(CString& strLine);
    bool ReadUTF8Line(CString& strLine);
    bool ReadUTF16Line(CString& strLine);

    FILE* m_pStream;
    int m_nEncoding;
    bool m_bByteOrderMark;
    bool m_bSwap;
};

// True when something exists at the path.
bool FileExists(LPCTSTR lpszPath);
// The separator of path components: one slash.
CString GetPathSeparator();
// The path with every backslash turned into a slash.
CString MakePlatformPath(const CString& strPath);
// What the preferences code puts in front of the file names it builds: nothing here.
CString GetPathPrefix();
