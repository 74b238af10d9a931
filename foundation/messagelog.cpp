#include "foundation/messagelog.h"

#include <cstdarg>
#include <cstdio>

namespace
{

CString& MessageLog()
{
    static CString s_log;
    return s_log;
}

void AppendFormatted(LPCTSTR lpszFormat, va_list args)
{
    CString text;
    text.FormatV(lpszFormat, args);
    CString& log = MessageLog();
    // The log grows in steps of 10000 characters so that long validity runs do not copy it per line.
    int nNeeded = log.GetLength() + text.GetLength();
    if (nNeeded > log.GetAllocLength())
    {
        int nLength = log.GetLength();
        log.GetBuffer((nNeeded / 10000 + 1) * 10000);
        log.ReleaseBuffer(nLength);
    }
    log += text;
}

} // namespace

void AppendToMessageLog(UINT nID, ...)
{
    CString format;
    format.LoadString(nID);
    if (format.IsEmpty())
        format.Format(u"%u", nID);
    va_list args;
    va_start(args, nID);
    AppendFormatted(format, args);
    va_end(args);
}

void AppendToMessageLog(LPCTSTR lpszFormat, ...)
{
    if (lpszFormat == nullptr)
        return;
    va_list args;
    va_start(args, lpszFormat);
    AppendFormatted(lpszFormat, args);
    va_end(args);
}

void ClearMessageLog()
{
    MessageLog().Empty();
}

const CString& GetMessageLog()
{
    return MessageLog();
}

namespace
{

TextViewer& SharedTextViewer()
{
    static TextViewer s_viewer;
    return s_viewer;
}

CString LoadedString(UINT nID)
{
    CString text;
    text.LoadString(nID);
    return text;
}

} // namespace

void ShowMessageLog(LPCTSTR lpszHeading)
{
    CString text(lpszHeading != nullptr ? lpszHeading : u"");
    text += u"\n";
    if (MessageLog().IsEmpty())
        text += LoadedString(20362) + u"\n";
    else
        text += MessageLog();
    ShowTextViewer(LoadedString(20358), text);
}

TextViewer SetTextViewer(TextViewer viewer)
{
    TextViewer previous = std::move(SharedTextViewer());
    SharedTextViewer() = std::move(viewer);
    return previous;
}

void ShowTextViewer(LPCTSTR lpszTitle, LPCTSTR lpszText)
{
    const CString title(lpszTitle != nullptr ? lpszTitle : u"");
    const CString text(lpszText != nullptr ? lpszText : u"");
    if (const TextViewer& viewer = SharedTextViewer())
    {
        viewer(title, text);
        return;
    }
    std::string body = text.ToUTF8();
    if (body.empty() || body.back() != '\n')
        body += '\n';
    std::fprintf(stderr, "%s\n%s", title.ToUTF8().c_str(), body.c_str());
}
