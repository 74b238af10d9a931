/*
 * Collects formatted messages in one process-wide string that grows until ClearMessageLog empties
 * it. Both forms of AppendToMessageLog hand their arguments to AppendFormatted. ShowMessageLog
 * joins heading and log and passes them to ShowTextViewer, which forwards them to the foundation's
 * host; showing does not clear the log.
 */
#include "foundation/messagelog.h"

#include <cstdarg>

#include "foundation/foundationhost.h"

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
        // A need of 12000 characters reserves (12000 / 10000 + 1) * 10000 = 20000. ReleaseBuffer
        // then gets the old length, so the text itself is unchanged by the growth.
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
    // Without a text for the number, the number itself becomes the format, so the log still shows
    // which message was meant.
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

void ShowTextViewer(LPCTSTR lpszTitle, LPCTSTR lpszText)
{
    GetFoundationHost().ShowText(CString(lpszTitle != nullptr ? lpszTitle : u""),
                                 CString(lpszText != nullptr ? lpszText : u""));
}
