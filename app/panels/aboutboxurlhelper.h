// The about box's credits: a placeholder becomes a link whose address the application data file
// gives.
#pragma once

#include "foundation/CString.h"
#include "foundation/datatypes.h"
#include "platform/text/attributedstring.h"

// The first occurrence of the placeholder becomes the text of string resource labelId, a blue,
// underlined link to the URL of the key, with the attributes the placeholder's first character had
// besides. Without the placeholder the text stays as it is.
void ReplaceURLPlaceHolder(platform::AttributedString& text, const platform::String& placeholder,
                           const CString& urlKey, UINT labelId);
