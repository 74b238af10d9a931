// Opening web addresses and files in other applications through the desktop. Each answers whether
// the desktop took the request; nothing is shown to the user. The escaped URL goes to the
// foundation's host (foundationhost.h), which hands it to the desktop's opener.
#pragma once

#include <functional>
#include <string>

#include "foundation/CString.h"
#include "foundation/datatypes.h"
#include "foundation/ustring.h"

// A file path opens as its file URL; any other text is escaped as a URL (escapes in it are escaped
// again) and opened as such.
BOOL OpenURL(const ustring& text, BOOL bIsFilePath);
// As above; when the desktop's opener took the request but then ends with a failure (no program to
// show it with), whenItFails runs later, from the main run loop. The opener's own messages reach the
// error stream only while the diagnostics log writes.
BOOL OpenURL(const ustring& text, BOOL bIsFilePath, std::function<void()> whenItFails);
// A web address.
BOOL OpenURLString(const CString& url);
// With an empty application name the desktop's default one opens the file.
BOOL OpenFileWithApplication(const ustring& file, const ustring& application);
// Each file with its default application; FALSE for none, and when any one was not taken.
BOOL OpenFilesWithDefaultApplications(const ustring* files, int count);
