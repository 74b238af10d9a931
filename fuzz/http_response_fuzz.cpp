// Fuzz target of what a server sends back: the header lines through the header reader, the body in
// chunks through the connection delegate (with a progress display and the announced length), and the
// fields through the request's decoding of encoded words. Nothing may crash, and the counts hold.
//
// Input: header lines up to the first empty line ("\n" ends a line), then the body; each body byte
// that is a multiple of 64 ends a chunk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/internet/internetdata.h"
#include "common/internet/internetrequestdelegate.h"
#include "common/internet/progresscallback.h"
#include "common/internet/urlconnection.h"
#include "platform/base/runloop.h"

namespace
{

using namespace tavrel::internet;

class Progress : public tavrel::utils::IProgressCallback
{
public:
    bool IsCancelled() override { return false; }
    void SetPercentDone(double percent) override
    {
        if (!(percent >= 0.0))
            std::abort();
    }
    void SetStepPercent(double percent) override {}
    void Step() override {}
    void SetMessage(const unsigned short* text) override {}
};

UrlConnection& Connection()
{
    // A connection that never loads: the events below are handed over by hand.
    static UrlConnection* connection = []
    {
        UrlRequest request;
        auto* made = new UrlConnection(request, nullptr);
        made->cancel();
        platform::RunLoop::main().reset();
        return made;
    }();
    return *connection;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    HttpHeaderReader reader;
    size_t at = 0;
    while (at < input.size())
    {
        const size_t end = input.find('\n', at);
        const std::string_view line =
            input.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at + 1);
        at = end == std::string_view::npos ? input.size() : end + 1;
        if (reader.read(line) == HttpHeaderReader::Line::End)
            break;
    }
    HttpResponse response = reader.response;
    // The length libcurl would announce: the field's leading digits.
    long long expected = -1;
    for (const auto& [name, value] : response.headerFields)
    {
        if (name.size() == 14 && (name[0] == 'C' || name[0] == 'c') && !value.empty() && value[0] >= '0' &&
            value[0] <= '9')
        {
            expected = 0;
            for (size_t i = 0; i < value.size() && i < 15 && value[i] >= '0' && value[i] <= '9'; ++i)
                expected = expected * 10 + (value[i] - '0');
        }
    }
    response.expectedContentLength = expected;

    InternetData request;
    Progress progress;
    InternetRequestDelegate delegate(&request, &progress);
    UrlConnection& connection = Connection();
    delegate.didReceiveResponse(connection, response);
    size_t start = at;
    for (size_t i = at; i < input.size(); ++i)
    {
        if (static_cast<unsigned char>(input[i]) % 64 == 0 || i + 1 == input.size())
        {
            delegate.didReceiveData(connection, input.data() + start, i + 1 - start);
            start = i + 1;
        }
    }
    delegate.didFinishLoading(connection);
    if (request.GetReceivedDataLength() != input.size() - at ||
        request.GetStatusCode() != response.statusCode)
        std::abort();
    if (request.GetResponseHeaders().size() > response.headerFields.size())
        std::abort();
    return 0;
}
