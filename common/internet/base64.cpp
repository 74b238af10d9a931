#include "common/internet/base64.h"

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <climits>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace tavrel::internet
{

namespace
{

const char16_t kPrefix[] = u"=?UTF-8?B?";
constexpr size_t kPrefixLength = 10;
const char16_t kSuffix[] = u"?=";

} // namespace

std::shared_ptr<const NSString> DecodeHeaderValue(const std::shared_ptr<const NSString>& value)
{
    if (!value)
        return nullptr;
    const ustring text = stl_extensions::make_ustring(*value);
    if (!IsBase64Encoded(text))
        return value;
    const ustring decoded = DecodeBase64EncodedWord(text);
    return std::make_shared<const NSString>(stl_extensions::stringWithUString(&decoded));
}

bool IsBase64Encoded(const ustring& rfc2045_text)
{
    const std::u16string_view text(rfc2045_text.data(), rfc2045_text.size());
    return !text.empty() && text.starts_with(kPrefix) && text.ends_with(kSuffix);
}

ustring DecodeBase64EncodedWord(const ustring& rfc2045_text)
{
    if (!IsBase64Encoded(rfc2045_text))
    {
        std::fprintf(stderr, "%s:%d: failed assertion `%s'\n", __FILE__, __LINE__,
                     "IsBase64Encoded(rfc2045_text)");
        return ustring();
    }
    // The 11 characters of the prefix and one "=" share their "?": nothing lies between.
    if (rfc2045_text.size() < kPrefixLength + 2)
        return Base64Decode(rfc2045_text.substr(kPrefixLength, rfc2045_text.size() - kPrefixLength - 1));
    return Base64Decode(rfc2045_text.substr(kPrefixLength, rfc2045_text.size() - kPrefixLength - 2));
}

ustring Base64Decode(const ustring& text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t unit : text)
    {
        if (unit > 0x7F)
            return ustring();
        ascii.push_back(static_cast<char>(unit));
    }
    if (ascii.size() >= INT_MAX)
        return ustring();
    // The filter reads the text and its terminating zero, as one line.
    const int length = static_cast<int>(ascii.size()) + 1;
    BIO* source = BIO_new_mem_buf(ascii.c_str(), length);
    BIO* filter = BIO_new(BIO_f_base64());
    if (source == nullptr || filter == nullptr)
    {
        BIO_free(source);
        BIO_free(filter);
        return ustring();
    }
    BIO_set_flags(filter, BIO_FLAGS_BASE64_NO_NL);
    BIO* chain = BIO_push(filter, source);
    std::vector<char> decoded(static_cast<size_t>(length));
    const int read = BIO_read(chain, decoded.data(), length);
    BIO_free_all(chain);
    if (read <= 0)
        return ustring();
    try
    {
        return ustring(decoded.data(), static_cast<size_t>(read));
    }
    catch (const std::length_error&)
    {
        return ustring();
    }
}

} // namespace tavrel::internet
