/*
 * Swaps a placeholder in attributed text for a link, taking the address from the data file by key
 * and the visible words from a string resource.
 */
#include "app/panels/aboutboxurlhelper.h"

#include "view/document/datfile.h"

namespace
{

platform::String AboutLinkText(UINT id)
{
    CString text;
    text.LoadString(id);
    return platform::String(text.GetString());
}

} // namespace

void ReplaceURLPlaceHolder(platform::AttributedString& text, const platform::String& placeholder,
                           const CString& urlKey, UINT labelId)
{
    const size_t at = text.string().units().find(placeholder.units());
    // Searching for an empty string succeeds at position 0, so an empty placeholder has to be
    // turned away separately.
    if (at == std::u16string::npos || placeholder.empty())
        return;
    const CString url = GetDatURL(urlKey);
    platform::TextAttributes attributes = text.attributesAtIndex(at);
    attributes.link = platform::String(url.GetString());
    attributes.underlineStyle = 1;
    attributes.foregroundColor = "blue";
    text.replaceCharactersInRange(at, placeholder.length(),
                                  platform::AttributedString(AboutLinkText(labelId), attributes));
}
