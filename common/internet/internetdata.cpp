/*
 * Sends HTTP requests for one URL, either blocking on the main run loop or in the background with
 * callbacks, and keeps the body, headers, status and last error in the object. Both ways build the
 * request in MakeRequest and pass it with an InternetRequestDelegate to a UrlConnection; the On...
 * handlers then store the outcome and tell the caller's delegate, if one is set. Data to send must
 * be set before Post or PostAsync, and the Get calls discard it. When a handler ends a background
 * request, it releases the connection first and calls OnComplete last.
 */
#include "common/internet/internetdata.h"

#include <cstdio>
#include <cstring>

#include "common/internet/base64.h"
#include "common/internet/internetrequestdelegate.h"
#include "common/internet/internetutils.h"
#include "platform/base/files.h"
#include "platform/base/runloop.h"

namespace tavrel::internet
{

namespace
{

const char kUserAgent[] = "Qelmar-Korvanta/7.0 (Mac)";
const char kNoBody[] = "send_data_ != NULL && send_data_length_ > 0";

void PrintAssertion(const char* file, int line, const char* text)
{
    std::fprintf(stderr, "%s:%d: failed assertion `%s'\n", file, line, text);
}

// Header bytes as text: UTF-8 when they are, else ISO Latin 1 (what HTTP sends by default).
ustring HeaderText(const std::string& bytes)
{
    // A negative count is taken to mean that the bytes are not strict UTF-8.
    const UTF8* begin = reinterpret_cast<const UTF8*>(bytes.data());
    if (CountUTF8toUTF16(begin, begin + bytes.size(), strictConversion) >= 0)
        return ustring(bytes.data(), bytes.size());
    ustring text;
    // Latin 1 bytes equal their code points. The unsigned type matters: byte 0xE9 must become
    // U+00E9, and a signed char would widen to U+FFE9.
    for (unsigned char c : bytes)
        text += static_cast<char16_t>(c);
    return text;
}

// Bytes that are not UTF-8 do not fail here either; they are read as Latin 1.
ustring FromUtf8(const std::string& bytes)
{
    return HeaderText(bytes);
}

// Only a lone "~" or a leading "~/" is expanded: "~/a" becomes the home directory followed by
// "/a", while "~name/a" stays as it is.
ustring ExpandTilde(const ustring& path)
{
    if (path.empty() || path[0] != u'~' || (path.size() > 1 && path[1] != u'/'))
        return path;
    return FromUtf8(platform::homeDirectory().string()) + path.substr(1);
}

} // namespace

InternetData::InternetData(const ustring& url, float timeout) : url_(url), timeout_(timeout) {}

// A buffer given through SetSendDataNoCopy is not freed here; it remains the caller's.
InternetData::~InternetData()
{
    received_data_.reset();
    RemoveSendData();
    ReleaseConnection();
}

// ---- URLs

ustring InternetData::ComposeUrl(const ustring& scheme, const ustring& host, int port, const ustring& path,
                                 const ustring& user, const ustring& password, const ustring& suffix) const
{
    ustring text = scheme + u"://";
    // A password is written only along with a user name; without a user it is dropped.
    if (!user.empty())
    {
        text += user;
        if (!password.empty())
            text += u':' + password;
        text += u'@';
    }
    text += host;
    // A negative port means none. Port 80 on host h gives "h:80", and 0 is written out as well.
    if (port >= 0)
        text += u':' + ustring(std::to_string(port));
    text += ExpandTilde(path);
    if (!suffix.empty())
        text += suffix;
    // Escaping is done once, on the whole text. The result is the parsed URL's own form, or empty
    // when the text does not parse.
    const std::optional<Url> url = Url::parse(EscapeUrlBytes(text.utf8()));
    return url ? FromUtf8(url->absoluteString()) : ustring();
}

// Undoes the escapes before applying them again, so texts that unescape to the same bytes give the
// same URL. Returns nothing when the unescaping or the parsing fails.
std::optional<Url> InternetData::CreateNSURL(const ustring& text)
{
    const std::optional<std::string> plain = UnescapeUrlBytes(text.utf8());
    if (!plain)
        return std::nullopt;
    return Url::parse(EscapeUrlBytes(*plain));
}

// Like the getters below, parses url_ anew at each call and returns an empty string when it is not
// a URL.
ustring InternetData::GetScheme() const
{
    const std::optional<Url> url = CreateNSURL(url_);
    return url ? FromUtf8(url->scheme()) : ustring();
}

ustring InternetData::GetHost() const
{
    const std::optional<Url> url = CreateNSURL(url_);
    return url ? FromUtf8(url->host()) : ustring();
}

ustring InternetData::GetPath() const
{
    const std::optional<Url> url = CreateNSURL(url_);
    return url ? FromUtf8(url->path()) : ustring();
}

ustring InternetData::GetFragment() const
{
    const std::optional<Url> url = CreateNSURL(url_);
    return url ? FromUtf8(url->fragment()) : ustring();
}

ustring InternetData::GetPassword() const
{
    const std::optional<Url> url = CreateNSURL(url_);
    return url ? FromUtf8(url->password()) : ustring();
}

ustring InternetData::GetStandardizedUrl() const
{
    const std::optional<Url> url = CreateNSURL(url_);
    return url ? FromUtf8(url->standardized().absoluteString()) : ustring();
}

// Returns -1 when url_ does not parse; ComposeUrl takes a negative port as none.
int InternetData::GetPort() const
{
    const std::optional<Url> url = CreateNSURL(url_);
    return url ? url->port() : -1;
}

// Without a URL the request is still built, with its url field left at the default; no error is
// raised here.
UrlRequest InternetData::CreateURLRequest(const std::optional<Url>& url, bool use_cache, double timeout,
                                          const std::map<ustring, ustring>* headers, bool no_cookies)
{
    UrlRequest request;
    if (url)
        request.url = url->absoluteString();
    request.useCache = use_cache;
    request.timeout = timeout;
    if (headers != nullptr)
        for (const auto& [name, value] : *headers)
            request.setValueForHTTPHeaderField(value.utf8(), name.utf8());
    // Set after the caller's headers, so that this is the last value given for the name.
    request.setValueForHTTPHeaderField(kUserAgent, "User-Agent");
    request.handleCookies = !no_cookies;
    return request;
}

// ---- settings and results

void InternetData::SetRequestHeader(const ustring& name, const ustring& value)
{
    request_headers_[name] = value;
}

// Looking up an absent name adds an empty entry to the map, so the method cannot be const and an
// absent header reads as empty.
ustring InternetData::GetResponseHeader(const ustring& name)
{
    return response_headers_[name];
}

// Frees the buffer only when this object allocated it. All three fields are reset, so a second
// call does nothing.
void InternetData::RemoveSendData()
{
    if (owns_send_data_)
        delete[] send_data_;
    send_data_ = nullptr;
    send_data_length_ = 0;
    owns_send_data_ = false;
}

// Copies the bytes, so the caller may free its own at once. The old body is freed before the copy,
// so data must not point into it. Null data or a zero length leaves no body.
void InternetData::SetSendData(const void* data, unsigned length)
{
    RemoveSendData();
    send_data_length_ = length;
    if (length != 0 && data != nullptr)
    {
        send_data_ = new char[length];
        std::memcpy(send_data_, data, length);
        owns_send_data_ = true;
    }
    else
        send_data_length_ = 0;
}

// The buffer stays the caller's and is read when a request is built, so it must remain valid until
// then.
void InternetData::SetSendDataNoCopy(void* data, unsigned length)
{
    RemoveSendData();
    send_data_ = static_cast<char*>(data);
    send_data_length_ = data != nullptr ? length : 0;
    owns_send_data_ = false;
}

// The error text is written only on failure, and its URL is empty when url_ does not parse.
bool InternetData::CanHandleRequest(bool use_cache, ustring* error)
{
    const std::optional<Url> url = CreateNSURL(url_);
    const UrlRequest request = CreateURLRequest(url, use_cache, timeout_, nullptr, no_cookies_);
    if (UrlConnection::canHandleRequest(request))
        return true;
    if (error != nullptr)
    {
        const ustring text = url ? FromUtf8(url->absoluteString()) : ustring();
        *error = LocalizedText("URL_CANT_CONNECT", &text);
    }
    return false;
}

UrlRequest InternetData::MakeRequest(bool use_cache, const std::map<ustring, ustring>* headers,
                                     bool no_cookies) const
{
    UrlRequest request = CreateURLRequest(CreateNSURL(url_), use_cache, timeout_, headers, no_cookies);
    // The body alone decides the method: with one the request is a POST, otherwise a GET. This is
    // why Get and GetAsync remove the send data first.
    if (send_data_ != nullptr && send_data_length_ > 0)
    {
        request.method = "POST";
        request.body.assign(send_data_, send_data_length_);
    }
    else
        request.method = "GET";
    return request;
}

void InternetData::StoreHeaders(const InternetRequestDelegate& sender,
                                std::map<ustring, ustring>& headers) const
{
    // Entries are added or replaced; the map is not cleared first.
    for (const auto& [name, value] : sender.allHeaderFields())
    {
        const ustring text = HeaderText(value);
        const auto decoded =
            DecodeHeaderValue(std::make_shared<const NSString>(stl_extensions::stringWithUString(&text)));
        // The result can be dereferenced without a test, because DecodeHeaderValue returns null
        // only for null.
        headers[HeaderText(name)] = stl_extensions::make_ustring(*decoded);
    }
}

// ---- synchronous requests

bool InternetData::SendRequest(const ustring& url, char** data, unsigned* length, int* status,
                               const std::map<ustring, ustring>* request_headers, bool use_cache,
                               bool no_cookies, const ustring& user, const ustring& password,
                               std::map<ustring, ustring>* response_headers)
{
    // The URL argument replaces the stored one, so the getters describe this request from here on.
    url_ = url;
    body_refused_ = false;
    auth_user_ = user;
    auth_password_ = password;
    const UrlRequest request = MakeRequest(use_cache, request_headers, no_cookies);
    auto delegate = std::make_shared<InternetRequestDelegate>(this, progress_);
    if (!auth_user_.empty())
        delegate->setUsername(auth_user_.utf8());
    if (!auth_password_.empty())
        delegate->setPassword(auth_password_.utf8());
    {
        // The connection is destroyed at the end of this block; the shared delegate outlives it
        // and supplies the results below.
        UrlConnection connection(request, delegate);
        platform::RunLoop& loop = platform::RunLoop::main();
        // The loop runs at least once before the state is asked. The very long wait leaves the
        // ending to the delegate, not to this limit.
        do
            loop.runOnce(platform::kDefaultRunLoopMode, 1.0e9);
        while (delegate->isRunning());
    }
    status_code_ = delegate->statusCode();
    // A body refused for its size has finished loading, yet must count as a failure;
    // OnFinishedLoading sets the flag.
    bool bResult = delegate->hasFinishedLoading() && !body_refused_;
    if (bResult)
    {
        if (response_headers != nullptr)
            StoreHeaders(*delegate, *response_headers);
        last_error_.clear();
    }
    else
    {
        // Failed, cancelled or never started: no body, and why in the last error.
        received_data_.reset();
        received_data_length_ = 0;
        const std::optional<std::string>& description = delegate->errorDescription();
        // A refusal has already stored its own message, which must not be overwritten here.
        if (!body_refused_)
            last_error_ = description ? FromUtf8(*description) : ustring();
    }
    // The pointer is only lent: this object owns the body and frees it when it is reset, replaced
    // or destroyed. It is null after a failure.
    if (data != nullptr)
        *data = received_data_.get();
    if (length != nullptr)
        *length = received_data_length_;
    if (status != nullptr)
        *status = status_code_;
    return bResult;
}

bool InternetData::Get()
{
    RemoveSendData();
    // The old body has to go, because OnFinishedLoading appends to what is held.
    received_data_.reset();
    received_data_length_ = 0;
    return SendRequest(url_, nullptr, nullptr, &status_code_, &request_headers_, false, no_cookies_,
                       u"anonymous", ustring(), &response_headers_);
}

bool InternetData::GetWithoutProgress()
{
    // The callback is not restored after the call.
    progress_ = nullptr;
    return Get();
}

// Needs a body set beforehand; without one it returns false and leaves status and last error as
// they were.
bool InternetData::Post(utils::IProgressCallback* progress)
{
    if (send_data_ == nullptr || send_data_length_ == 0)
    {
        PrintAssertion(__FILE__, __LINE__, kNoBody);
        return false;
    }
    progress_ = progress;
    // The null skips only the header copy in SendRequest; OnFinishedLoading writes to
    // response_headers_ itself.
    return SendRequest(url_, nullptr, nullptr, &status_code_, &request_headers_, false, no_cookies_,
                       u"anonymous", ustring(), nullptr);
}

// ---- asynchronous requests

void InternetData::ReleaseConnection()
{
    connection_.reset();
}

// Returns once the request is started. With a null delegate nothing is started at all.
void InternetData::GetAsync(InternetDataDelegate* delegate, void* context)
{
    if (delegate == nullptr)
        return;
    // For an empty URL, OnComplete runs before this call returns, and no other callback precedes
    // it. A connection still held is dropped.
    if (url_.empty())
    {
        ReleaseConnection();
        delegate->OnComplete(this, context);
        return;
    }
    RemoveSendData();
    received_data_.reset();
    received_data_length_ = 0;
    delegate_ = delegate;
    delegate_context_ = context;
    StartAsyncRequest(false, no_cookies_, u"anonymous", ustring());
}

// Unlike GetAsync it keeps the send data, which becomes the body. When there is none, the delegate
// gets OnComplete alone, before the call returns.
void InternetData::PostAsync(InternetDataDelegate* delegate, void* context)
{
    if (delegate == nullptr)
        return;
    if (send_data_ == nullptr || send_data_length_ == 0)
    {
        PrintAssertion(__FILE__, __LINE__, kNoBody);
        ReleaseConnection();
        delegate->OnComplete(this, context);
        return;
    }
    received_data_.reset();
    received_data_length_ = 0;
    delegate_ = delegate;
    delegate_context_ = context;
    StartAsyncRequest(false, no_cookies_, u"anonymous", ustring());
}

void InternetData::StartAsyncRequest(bool use_cache, bool no_cookies, const ustring& user,
                                     const ustring& password)
{
    auth_user_ = user;
    auth_password_ = password;
    const UrlRequest request = MakeRequest(use_cache, &request_headers_, no_cookies);
    auto delegate = std::make_shared<InternetRequestDelegate>(this);
    if (!auth_user_.empty())
        delegate->setUsername(auth_user_.utf8());
    if (!auth_password_.empty())
        delegate->setPassword(auth_password_.utf8());
    // Drops the old connection before the new one is made; the assignment alone would build the
    // new one while the old still existed.
    ReleaseConnection();
    connection_ = std::make_unique<UrlConnection>(request, delegate);
}

// ---- the connection delegate's events

void InternetData::OnDataReceived(InternetRequestDelegate* sender, long long bytes_loaded,
                                  long long expected_length, bool first_chunk)
{
    // Without a delegate there is nobody to ask, so loading goes on.
    if (delegate_ == nullptr)
        return;
    // True from OnProgress means continue. False cancels the load, and then only OnComplete
    // follows, without OnError or OnCancelled.
    if (delegate_->OnProgress(this, bytes_loaded, expected_length, first_chunk, delegate_context_))
        return;
    sender->cancelLoading();
    ReleaseConnection();
    delegate_->OnComplete(this, delegate_context_);
}

void InternetData::OnFinishedLoading(InternetRequestDelegate* sender)
{
    // Status and headers are stored before any callback, so that the delegate can already read
    // them.
    status_code_ = sender->statusCode();
    StoreHeaders(*sender, response_headers_);
    // The room left depends on what is held: with 16 bytes kept, at most 0xFFFFFFEF more are
    // accepted.
    const std::string& loaded = sender->loadedData();
    // Lengths are 32-bit: a body that would pass the limit is refused, never wrapped.
    if (loaded.size() > 0xFFFFFFFFull - received_data_length_)
    {
        body_refused_ = true;
        received_data_.reset();
        received_data_length_ = 0;
        last_error_ = u"The response is too large.";
        if (delegate_ != nullptr)
        {
            delegate_->OnError(this, last_error_, delegate_context_);
            ReleaseConnection();
            delegate_->OnComplete(this, delegate_context_);
        }
        return;
    }
    if (!loaded.empty())
    {
        const unsigned total = received_data_length_ + static_cast<unsigned>(loaded.size());
        // The joined body is built in a new block before the old one is replaced: 3 bytes held and
        // 5 loaded give 8, the old ones first.
        std::unique_ptr<char[]> data(new char[total]);
        // With nothing held the pointer may be null, which memcpy must not be given.
        if (received_data_length_ != 0)
            std::memcpy(data.get(), received_data_.get(), received_data_length_);
        std::memcpy(data.get() + received_data_length_, loaded.data(), loaded.size());
        received_data_ = std::move(data);
        received_data_length_ = total;
    }
    last_error_.clear();
    if (delegate_ != nullptr)
    {
        delegate_->OnSuccess(this, delegate_context_);
        // Released before OnComplete, so that a request the delegate starts from that callback
        // keeps its new connection.
        ReleaseConnection();
        delegate_->OnComplete(this, delegate_context_);
    }
}

// Leaves the status code and last error alone; without a delegate it does nothing.
void InternetData::OnAuthenticationCancelled(InternetRequestDelegate* sender)
{
    if (delegate_ == nullptr)
        return;
    delegate_->OnCancelled(this, delegate_context_);
    ReleaseConnection();
    delegate_->OnComplete(this, delegate_context_);
}

void InternetData::OnFailed(InternetRequestDelegate* sender, const ustring& message)
{
    status_code_ = sender->statusCode();
    if (delegate_ == nullptr)
        return;
    // The message goes to the delegate only and is not kept in last_error_; for blocking calls
    // SendRequest stores the description itself.
    delegate_->OnError(this, message, delegate_context_);
    ReleaseConnection();
    delegate_->OnComplete(this, delegate_context_);
}

} // namespace tavrel::internet
