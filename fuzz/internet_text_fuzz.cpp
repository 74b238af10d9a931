// Fuzz target of the internet texts: encoded words and Base64, URL escapes, removing a query
// parameter, and URL parsing as the requests do it. Nothing may crash, and the round trips hold.
//
// Input: UTF-8 text (bytes that are not UTF-8 are read as Latin 1); a 0 byte splits it into a URL and
// a parameter name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "common/internet/base64.h"
#include "common/internet/internetdata.h"
#include "common/internet/internetutils.h"
#include "common/internet/url.h"

namespace
{

using namespace tavrel::internet;

ustring Text(const std::string& bytes)
{
    try
    {
        return ustring(bytes.data(), bytes.size());
    }
    catch (const std::length_error&)
    {
        ustring text;
        for (unsigned char c : bytes)
            text += static_cast<char16_t>(c);
        return text;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find('\0');
    const ustring url = Text(bytes.substr(0, split));
    const ustring name = split == std::string::npos ? ustring() : Text(bytes.substr(split + 1));

    const ustring whole = Text(bytes);
    const auto value = std::make_shared<const NSString>(stl_extensions::stringWithUString(&whole));
    const auto decoded = DecodeHeaderValue(value);
    if (!decoded || (!IsBase64Encoded(whole) && decoded != value))
        std::abort();
    Base64Decode(whole);

    // Escaping and unescaping give the text back; text that UTF-8 cannot carry (a lone surrogate)
    // unescapes to nothing.
    const std::string utf8 = url.utf8();
    const UTF8* begin = reinterpret_cast<const UTF8*>(utf8.data());
    const bool bStrict = CountUTF8toUTF16(begin, begin + utf8.size(), strictConversion) >= 0;
    const ustring back = UnescapeUrl(EscapeUrl(url));
    if (bStrict ? back != url : !back.empty())
        std::abort();
    UnescapeUrl(url);

    const ustring removed = RemoveQueryParameter(url, name);
    if (removed.size() > url.size())
        std::abort();

    if (const auto parsed = Url::parse(bytes.substr(0, split)))
    {
        if (parsed->absoluteString() != bytes.substr(0, split))
            std::abort();
        parsed->standardized();
        parsed->path();
    }
    InternetData request(url);
    request.GetScheme();
    request.GetHost();
    request.GetPath();
    request.GetStandardizedUrl();
    request.GetPort();
    request.ComposeUrl(u"http", name, static_cast<int>(size) - 2, url, name, url, name);
    ustring error;
    request.CanHandleRequest(false, &error);
    return 0;
}
