// The application's message log: numbered messages (validity reports and the like) are formatted
// from their string resources and collected here until the log is shown or cleared.
#pragma once

#include <functional>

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

// The shared text viewer: a window showing a title and a text. The application installs it; until
// then (and headless) a shown text goes to the standard error stream, title first.
using TextViewer = std::function<void(const CString& title, const CString& text)>;
// Replaces the viewer (empty: the standard error stream); answers the previous one.
TextViewer SetTextViewer(TextViewer viewer);
void ShowTextViewer(LPCTSTR lpszTitle, LPCTSTR lpszText);
