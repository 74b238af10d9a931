#include "foundation/openurl.h"

#include "foundation/foundationhost.h"
#include "platform/application/workspace.h"

BOOL OpenURL(const ustring& text, BOOL bIsFilePath)
{
    return OpenURL(text, bIsFilePath, nullptr);
}

BOOL OpenURL(const ustring& text, BOOL bIsFilePath, std::function<void()> whenItFails)
{
    const std::string utf8 = text.utf8();
    if (utf8.empty())
        return FALSE;
    const std::string url =
        bIsFilePath ? platform::fileURLWithPath(utf8) : platform::addingPercentEscapes(utf8);
    const bool bTaken = GetFoundationHost().OpenURL(url, whenItFails);
    return bTaken ? TRUE : FALSE;
}

BOOL OpenURLString(const CString& url)
{
    const std::string utf8 = url.ToUTF8();
    return OpenURL(ustring(utf8), FALSE);
}

BOOL OpenFileWithApplication(const ustring& file, const ustring& application)
{
    if (application.empty())
        return OpenURL(file, TRUE);
    const std::string path = file.utf8();
    if (path.empty())
        return FALSE;
    return platform::Workspace::openFile(path, application.utf8()) ? TRUE : FALSE;
}

BOOL OpenFilesWithDefaultApplications(const ustring* files, int count)
{
    if (files == nullptr || count <= 0)
        return FALSE;
    bool allTaken = true;
    for (int i = 0; i < count; ++i)
        allTaken = OpenURL(files[i], TRUE) && allTaken;
    return allTaken ? TRUE : FALSE;
}
