// What the foundation asks of the layers above it: showing a text to the user and handing a URL to
// another application. One host answers both. The default one answers as a program without windows
// does: a text goes to the standard error stream, a URL to the desktop's opener. A run with a display
// puts the window kit's host in place (appkit::TextViewerHost(), installed by the application's run as
// it starts and taken back as it ends); tests put recording hosts in place.
#pragma once

#include <functional>
#include <string>

#include "foundation/CString.h"

class IFoundationHost
{
public:
    virtual ~IFoundationHost() = default;
    // A window showing the title and the text; the default writes the title, a line break and the
    // text (ending in a line break) to the standard error stream.
    virtual void ShowText(const CString& title, const CString& text);
    // An escaped URL (a web address or a file URL); whether it was taken. When the opener took it but
    // then ends with a failure (no program to show it with), whenItFails (if any) runs later, from the
    // main run loop. The opener's own messages reach the error stream only while the diagnostics log
    // writes.
    virtual bool OpenURL(const std::string& url, const std::function<void()>& whenItFails);
};

// The installed host, else the default one.
IFoundationHost& GetFoundationHost();
// Null puts the default back. Answers the host installed before, null for the default.
IFoundationHost* SetFoundationHost(IFoundationHost* pHost);
