// The application's HTTP facility: one object describes one request target (URL, time-out, extra
// header fields, an optional body, cookies or none) and keeps the outcome of its last request
// (status, response header fields, received bytes, last error). GET and POST, synchronously (the run
// loop turns until the request is over) or asynchronously (events to an InternetDataDelegate).
#pragma once

#include <map>
#include <memory>
#include <optional>

#include "common/internet/url.h"
#include "common/internet/urlconnection.h"
#include "foundation/ustring.h"

namespace tavrel::utils
{
class IProgressCallback;
}

namespace tavrel::internet
{

class InternetData;
class InternetRequestDelegate;

class InternetDataDelegate
{
public:
    virtual ~InternetDataDelegate() = default;
    // A chunk of the body arrived; false cancels the request.
    virtual bool OnProgress(InternetData* request, long long bytes_loaded, long long expected_length,
                            bool first_chunk, void* context) = 0;
    virtual void OnSuccess(InternetData* request, void* context) = 0;
    // The authentication challenge was cancelled.
    virtual void OnCancelled(InternetData* request, void* context) = 0;
    virtual void OnError(InternetData* request, const ustring& message, void* context) = 0;
    // The request is over (after each of the above, and alone when it could not start).
    virtual void OnComplete(InternetData* request, void* context) = 0;
};

class InternetData
{
public:
    // A timeout of 0 or less means 60 seconds.
    explicit InternetData(const ustring& url = ustring(), float timeout = 60.0f);
    virtual ~InternetData();
    InternetData(const InternetData&) = delete;
    InternetData& operator=(const InternetData&) = delete;

    void SetUrl(const ustring& url) { url_ = url; }
    void SetTimeout(float seconds) { timeout_ = seconds; }
    void SetNoCookies(bool no_cookies) { no_cookies_ = no_cookies; }
    // The progress callback of the synchronous requests that follow (not owned).
    void SetProgressCallback(utils::IProgressCallback* progress) { progress_ = progress; }

    // Composing and parsing URLs.
    ustring ComposeUrl(const ustring& scheme, const ustring& host, int port, const ustring& path,
                       const ustring& user, const ustring& password, const ustring& suffix) const;
    ustring GetUrl() const { return url_; }
    ustring GetScheme() const;
    ustring GetHost() const;
    ustring GetPath() const;
    ustring GetFragment() const;
    ustring GetPassword() const;
    ustring GetStandardizedUrl() const;
    int GetPort() const;
    // Escapes decoded, then escaped again: escaped and plain forms give the same URL.
    static std::optional<Url> CreateNSURL(const ustring& text);
    static UrlRequest CreateURLRequest(const std::optional<Url>& url, bool use_cache, double timeout,
                                       const std::map<ustring, ustring>* headers, bool no_cookies);

    // Settings and results.
    void SetRequestHeader(const ustring& name, const ustring& value);
    // A name not there is added with an empty value.
    ustring GetResponseHeader(const ustring& name);
    const std::map<ustring, ustring>& GetResponseHeaders() const { return response_headers_; }
    void SetSendData(const void* data, unsigned length);
    void SetSendDataNoCopy(void* data, unsigned length);
    bool CanHandleRequest(bool use_cache, ustring* error);
    int GetStatusCode() const { return status_code_; }
    const char* GetReceivedData() const { return received_data_.get(); }
    unsigned GetReceivedDataLength() const { return received_data_length_; }
    const ustring& GetLastError() const { return last_error_; }

    // Synchronous requests.
    bool SendRequest(const ustring& url, char** data, unsigned* length, int* status,
                     const std::map<ustring, ustring>* request_headers, bool use_cache, bool no_cookies,
                     const ustring& user, const ustring& password,
                     std::map<ustring, ustring>* response_headers);
    bool Get();
    bool GetWithoutProgress();
    bool Post(utils::IProgressCallback* progress);

    // Asynchronous requests.
    void GetAsync(InternetDataDelegate* delegate, void* context);
    void PostAsync(InternetDataDelegate* delegate, void* context);

    // The connection delegate's events.
    virtual void OnDataReceived(InternetRequestDelegate* sender, long long bytes_loaded,
                                long long expected_length, bool first_chunk);
    virtual void OnFinishedLoading(InternetRequestDelegate* sender);
    virtual void OnAuthenticationCancelled(InternetRequestDelegate* sender);
    virtual void OnFailed(InternetRequestDelegate* sender, const ustring& message);

private:
    void StartAsyncRequest(bool use_cache, bool no_cookies, const ustring& user, const ustring& password);
    UrlRequest MakeRequest(bool use_cache, const std::map<ustring, ustring>* headers, bool no_cookies) const;
    void RemoveSendData();
    void ReleaseConnection();
    void StoreHeaders(const InternetRequestDelegate& sender, std::map<ustring, ustring>& headers) const;

    ustring url_;
    float timeout_;
    ustring auth_user_;
    ustring auth_password_;
    ustring last_error_;
    std::unique_ptr<char[]> received_data_;
    unsigned received_data_length_ = 0;
    std::map<ustring, ustring> response_headers_;
    int status_code_ = 0;
    bool owns_send_data_ = false;
    std::map<ustring, ustring> request_headers_;
    char* send_data_ = nullptr;
    unsigned send_data_length_ = 0;
    utils::IProgressCallback* progress_ = nullptr;
    InternetDataDelegate* delegate_ = nullptr;
    void* delegate_context_ = nullptr;
    std::unique_ptr<UrlConnection> connection_;
    bool no_cookies_ = false;
    bool body_refused_ = false; // the body would not fit the 32-bit length
};

} // namespace tavrel::internet
