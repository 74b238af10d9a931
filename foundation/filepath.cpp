/*
 * Converts between CString and file-system paths through platform/base/pathtext.h; a null text is
 * replaced by an empty path or an empty string before any conversion.
 */
#include "foundation/filepath.h"

#include "platform/base/pathtext.h"

CString CStringFromPath(const std::filesystem::path& path)
{
    return CString(platform::pathString(path));
}

std::filesystem::path PathFromCString(LPCTSTR text)
{
    return text != nullptr ? platform::pathFromUnits(text) : std::filesystem::path();
}

CString ShownPath(const std::filesystem::path& path)
{
    return CString(platform::shownPathString(path));
}

CString ShownPath(LPCTSTR text)
{
    return CString(platform::shownString(platform::String(text != nullptr ? text : u"")));
}
