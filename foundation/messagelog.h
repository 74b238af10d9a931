// The application's message log: numbered messages (validity reports and the like) are formatted
// from their string resources and collected here until the log is shown or cleared.
#pragma once

#include "foundation/CString.h"
#include "foundation/datatypes.h"

// Formats string resource nID with the arguments ("%s" takes 16-bit text, "%d" an int) and appends it.
void AppendToMessageLog(UINT nID, ...);
// The same with a literal 16-bit format (used for line breaks and headings).
void AppendToMessageLog(LPCTSTR lpszFormat, ...);
void ClearMessageLog();
// Everything appended since the last clear.
const CString& GetMessageLog();
// Shows the heading, a line break and the log (or, for an empty log, string 20362 and a line break) in
// the text viewer, titled with string 20358.
void ShowMessageLog(LPCTSTR lpszHeading);

// The shared text viewer: the foundation's host shows the title and the text (foundationhost.h).
void ShowTextViewer(LPCTSTR lpszTitle, LPCTSTR lpszText);
