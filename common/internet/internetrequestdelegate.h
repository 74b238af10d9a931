// The connection delegate of every request of InternetData: collects the response and the bytes,
// answers authentication challenges, keeps the running flag a synchronous request waits on, reports
// progress, and hands each event to its client.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "common/internet/urlconnection.h"
#include "foundation/ustring.h"

namespace tavrel::utils
{
class IProgressCallback;
}

namespace tavrel::internet
{

class InternetData;

class InternetRequestDelegate : public UrlConnectionDelegate
{
public:
    // initWithClient:progressCallback: (neither owned; either may be null).
    explicit InternetRequestDelegate(InternetData* client, utils::IProgressCallback* progress = nullptr);
    ~InternetRequestDelegate() override;

    void setUsername(const std::string& user) { username_ = user; }
    void setPassword(const std::string& password) { password_ = password; }

    bool isRunning() const { return is_running_; }
    bool wasCancelled() const { return was_cancelled_; }
    // Empty until a failure.
    const std::optional<std::string>& errorDescription() const { return error_description_; }
    const std::string& loadedData() const { return loaded_data_; }
    // Whether the load finished (the request has a body, possibly empty).
    bool hasFinishedLoading() const { return finished_; }
    // 0 without a response.
    int statusCode() const;
    std::map<std::string, std::string> allHeaderFields() const;
    // The client's progress answer stopped the load: cancels the connection that reported the data.
    void cancelLoading();

    bool willSendRequest(UrlConnection& connection, const UrlRequest& proposed,
                         const HttpResponse& redirectResponse) override;
    void didReceiveAuthenticationChallenge(UrlConnection& connection,
                                           const AuthenticationChallenge& challenge) override;
    void didReceiveResponse(UrlConnection& connection, const HttpResponse& response) override;
    void didReceiveData(UrlConnection& connection, const char* bytes, size_t length) override;
    void didFinishLoading(UrlConnection& connection) override;
    void didCancelAuthenticationChallenge(UrlConnection& connection) override;
    void didFailWithError(UrlConnection& connection, const std::string& localizedDescription) override;

private:
    void reportEnd(const ustring& message);

    InternetData* p_client_;
    utils::IProgressCallback* progress_callback_;
    std::string username_ = "anonymous";
    std::string password_;
    std::optional<std::string> error_description_;
    std::optional<HttpResponse> url_response_;
    bool is_running_ = true;
    bool was_cancelled_ = false;
    bool first_data_received_ = true;
    bool finished_ = false;
    std::string loaded_data_;
    UrlConnection* p_reporting_ = nullptr; // the connection inside a data event
};

} // namespace tavrel::internet
