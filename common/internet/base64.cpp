/*
 * Turns a header value that is one Base64 encoded word into plain text and hands other values back
 * as the same object. DecodeHeaderValue tests the wrapper, DecodeBase64EncodedWord cuts out the
 * payload, and Base64Decode runs it through an OpenSSL BIO chain whose functions are bound at run
 * time. A failure in the lower steps comes back as an empty string, which a caller cannot tell
 * from a payload that decodes to nothing.
 */
#include "common/internet/base64.h"

#include <openssl/bio.h>
#include <openssl/evp.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "platform/base/sharedlibrary.h"

namespace tavrel::internet
{

namespace
{

const char16_t kPrefix[] = u"=?UTF-8?B?";
// Must equal the length of kPrefix without its terminating zero; the cuts in
// DecodeBase64EncodedWord count from it.
constexpr size_t kPrefixLength = 10;
const char16_t kSuffix[] = u"?=";

// OpenSSL's libcrypto is loaded with the first text to decode: a start that decodes none does not
// load it and relocate its thousands of symbols. Null when it cannot be loaded.
struct CryptoLibrary
{
    // The signatures must match libcrypto's own: the symbols are cast to these types, so the
    // compiler cannot catch a difference.
    BIO* (*newMemBuf)(const void*, int);
    BIO* (*newBio)(const BIO_METHOD*);
    const BIO_METHOD* (*base64)();
    int (*free)(BIO*);
    void (*setFlags)(BIO*, int);
    BIO* (*push)(BIO*, BIO*);
    int (*read)(BIO*, void*, int);
    void (*freeAll)(BIO*);

    static const CryptoLibrary* load()
    {
        // Runs once. A failed load is remembered too, so later calls return null without trying
        // again.
        static const CryptoLibrary* s_api = []() -> const CryptoLibrary*
        {
            // Static, so that the library stays open as long as the function pointers taken from
            // it are in use.
            static std::unique_ptr<platform::SharedLibrary> crypto =
                platform::SharedLibrary::openInstalled(KV_CRYPTO_LIBRARY);
            if (!crypto)
                return nullptr;
            static CryptoLibrary api;
            bool all = true;
            // Takes the pointer type from the field it fills. One missing symbol clears the flag
            // for good, so a partly filled table is never handed out.
            auto bind = [&all](auto& function, const char* name)
            {
                function =
                    reinterpret_cast<std::remove_reference_t<decltype(function)>>(crypto->symbol(name));
                all = all && function != nullptr;
            };
            bind(api.newMemBuf, "BIO_new_mem_buf");
            bind(api.newBio, "BIO_new");
            bind(api.base64, "BIO_f_base64");
            bind(api.free, "BIO_free");
            bind(api.setFlags, "BIO_set_flags");
            bind(api.push, "BIO_push");
            bind(api.read, "BIO_read");
            bind(api.freeAll, "BIO_free_all");
            return all ? &api : nullptr;
        }();
        return s_api;
    }
};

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
    // For "=?UTF-8?B?QUJD?=", 16 characters less 10 and 2 leave the four of "QUJD", which decode
    // to "ABC".
    return Base64Decode(rfc2045_text.substr(kPrefixLength, rfc2045_text.size() - kPrefixLength - 2));
}

ustring Base64Decode(const ustring& text)
{
    std::string ascii;
    ascii.reserve(text.size());
    for (char16_t unit : text)
    {
        // Without this test the narrowing below could turn a foreign character into a valid
        // letter: U+0141 would become 0x41, "A".
        if (unit > 0x7F)
            return ustring();
        ascii.push_back(static_cast<char>(unit));
    }
    // Leaves room for the terminating zero added to the length below, which must still fit an int.
    if (ascii.size() >= INT_MAX)
        return ustring();
    const CryptoLibrary* crypto = CryptoLibrary::load();
    if (crypto == nullptr)
        return ustring();
    // The filter reads the text and its terminating zero, as one line.
    const int length = static_cast<int>(ascii.size()) + 1;
    // The memory BIO reads the string in place, so ascii must live until the chain is freed.
    BIO* source = crypto->newMemBuf(ascii.c_str(), length);
    BIO* filter = crypto->newBio(crypto->base64());
    // The two are not linked yet, so each is freed by itself; after the push one freeAll releases
    // both.
    if (source == nullptr || filter == nullptr)
    {
        if (source != nullptr)
            crypto->free(source);
        if (filter != nullptr)
            crypto->free(filter);
        return ustring();
    }
    crypto->setFlags(filter, BIO_FLAGS_BASE64_NO_NL);
    BIO* chain = crypto->push(filter, source);
    // Four characters decode to at most three bytes, so a buffer of the input's length is enough.
    std::vector<char> decoded(static_cast<size_t>(length));
    const int read = crypto->read(chain, decoded.data(), length);
    crypto->freeAll(chain);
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
