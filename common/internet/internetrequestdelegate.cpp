#include "common/internet/internetrequestdelegate.h"

#include "common/internet/internetdata.h"
#include "common/internet/internetutils.h"
#include "common/internet/progresscallback.h"
#include "foundation/ustring.h"

namespace tavrel::internet
{

namespace
{

const unsigned short* Units(const ustring& text)
{
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

} // namespace

InternetRequestDelegate::InternetRequestDelegate(InternetData* client, utils::IProgressCallback* progress)
    : p_client_(client), progress_callback_(progress)
{
}

InternetRequestDelegate::~InternetRequestDelegate()
{
    is_running_ = false;
}

int InternetRequestDelegate::statusCode() const
{
    return url_response_ ? url_response_->statusCode : 0;
}

std::map<std::string, std::string> InternetRequestDelegate::allHeaderFields() const
{
    return url_response_ ? url_response_->headerFields : std::map<std::string, std::string>();
}

void InternetRequestDelegate::cancelLoading()
{
    was_cancelled_ = true;
    is_running_ = false;
    if (p_reporting_ != nullptr)
        p_reporting_->cancel();
}

bool InternetRequestDelegate::willSendRequest(UrlConnection&, const UrlRequest&, const HttpResponse&)
{
    return true;
}

void InternetRequestDelegate::didReceiveAuthenticationChallenge(UrlConnection& connection,
                                                                const AuthenticationChallenge& challenge)
{
    if (challenge.previousFailureCount > 0 ||
        (challenge.proposedCredential && challenge.proposedCredential->hasPassword()))
    {
        connection.cancelAuthenticationChallenge();
        is_running_ = false;
        return;
    }
    connection.useCredential(Credential{username_, password_}, true);
}

void InternetRequestDelegate::didReceiveResponse(UrlConnection&, const HttpResponse& response)
{
    is_running_ = true;
    url_response_ = response;
}

void InternetRequestDelegate::didReceiveData(UrlConnection& connection, const char* bytes, size_t length)
{
    is_running_ = true;
    loaded_data_.append(bytes, length);
    const long long received = static_cast<long long>(loaded_data_.size());
    const long long expected = url_response_ ? url_response_->expectedContentLength : -1;
    // Without an announced length (or with none at all) there is no share to report.
    if (progress_callback_ != nullptr && expected > 0)
    {
        if (first_data_received_)
        {
            progress_callback_->SetStepPercent(static_cast<double>(409600LL / expected));
            progress_callback_->SetPercentDone(0.0);
        }
        else
        {
            progress_callback_->SetPercentDone(static_cast<double>(received * 100 / expected));
            progress_callback_->Step();
            const ustring count(std::to_string(static_cast<unsigned long long>(received)));
            progress_callback_->SetMessage(Units(LocalizedText("BYTES_READ_PROGRESS", &count)));
        }
    }
    if (p_client_ != nullptr)
    {
        p_reporting_ = &connection;
        p_client_->OnDataReceived(this, received, expected, first_data_received_);
        p_reporting_ = nullptr;
    }
    first_data_received_ = false;
}

void InternetRequestDelegate::reportEnd(const ustring& message)
{
    if (progress_callback_ == nullptr)
        return;
    progress_callback_->SetPercentDone(100.0);
    progress_callback_->Step();
    progress_callback_->SetMessage(Units(message));
}

void InternetRequestDelegate::didFinishLoading(UrlConnection&)
{
    is_running_ = false;
    finished_ = true;
    reportEnd(ustring());
    if (p_client_ != nullptr)
        p_client_->OnFinishedLoading(this);
    first_data_received_ = true;
}

void InternetRequestDelegate::didCancelAuthenticationChallenge(UrlConnection&)
{
    is_running_ = false;
    reportEnd(LocalizedText("URL_REQUEST_CANCELLED"));
    if (p_client_ != nullptr)
        p_client_->OnAuthenticationCancelled(this);
}

void InternetRequestDelegate::didFailWithError(UrlConnection&, const std::string& localizedDescription)
{
    is_running_ = false;
    error_description_ = localizedDescription;
    const ustring description(localizedDescription.data(), localizedDescription.size());
    const ustring message = LocalizedText("URL_REQUEST_FAILED", &description);
    reportEnd(message);
    if (p_client_ != nullptr)
        p_client_->OnFailed(this, message);
}

} // namespace tavrel::internet
