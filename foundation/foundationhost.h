// What the foundation asks of the layers above it: showing a text to the user, handing a URL to another
// application, and copying option values into the application-wide prototypes. One host answers them.
// The default one answers as a program of the foundation alone does: a text goes to the standard error
// stream, a URL to the desktop's opener, and there are no prototypes. The model's registration
// installs the model's host (RegisterModelClasses), which keeps the prototypes; the application's
// registration installs the application's, which also shows texts in a window when there is a display
// (RegisterApplicationClasses). Tests put recording hosts in place.
#pragma once

#include <functional>
#include <string>

#include "foundation/CString.h"

class COptionsProvider;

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
    // Copies every value of the provider into the application-wide prototype of the same name; false
    // when there is none.
    virtual bool ApplyProvider(COptionsProvider* pSource);
};

// The installed host, else the default one.
IFoundationHost& GetFoundationHost();
// Null puts the default back. Answers the host installed before, null for the default.
IFoundationHost* SetFoundationHost(IFoundationHost* pHost);
