// Header values that arrive as one encoded word (UTF-8 text in Base64 between "=?UTF-8?B?" and "?="),
// and the Base64 decoder beneath them. Nothing here fails loudly: what does not decode is empty.
#pragma once

#include <memory>

#include "foundation/ustring.h"

namespace tavrel::internet
{

// nullptr for nullptr; a new string with the decoded word when the value is one encoded word;
// otherwise the same string object.
std::shared_ptr<const NSString> DecodeHeaderValue(const std::shared_ptr<const NSString>& value);
// The text is "=?UTF-8?B?" ... "?=" exactly (the prefix's last "?" may be the suffix's too).
bool IsBase64Encoded(const ustring& rfc2045_text);
// The Base64 text between the prefix and the final suffix, decoded; empty when the text is no word.
ustring DecodeBase64EncodedWord(const ustring& rfc2045_text);
// Standard-alphabet Base64 in one line, decoded as UTF-8; empty for text that is not ASCII, that does
// not decode, or whose bytes are not UTF-8, and when OpenSSL's libcrypto, which decodes it, is not installed.
ustring Base64Decode(const ustring& text);

} // namespace tavrel::internet
