// Fuzz target of the open request a running program reads from its socket: any bytes are refused,
// wait for more, or give files that are absolute, of bounded length and free of zero bytes; a request
// written from those files reads back the same; the bytes fed in two pieces (split where the first
// byte says) read as the whole. Never a crash, undefined behaviour, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/application/openrequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const platform::OpenRequestReading reading = platform::readOpenRequest(bytes);

    const size_t split = size == 0 ? 0 : data[0] * size / 256;
    platform::OpenRequestReader reader;
    reader.feed(bytes.substr(0, split));
    const platform::OpenRequestReading& pieces = reader.feed(bytes.substr(split));
    if (pieces.status != reading.status || pieces.files != reading.files || pieces.why != reading.why ||
        (reading.status == platform::OpenRequestReading::Complete && pieces.used != reading.used))
        std::abort();

    if (reading.status != platform::OpenRequestReading::Complete)
    {
        if (!reading.files.empty() ||
            (reading.status == platform::OpenRequestReading::Refused) == reading.why.empty())
            std::abort();
        return 0;
    }
    if (reading.used > size || reading.used > platform::kMaxOpenRequestBytes ||
        reading.files.size() > platform::kMaxOpenRequestFiles)
        std::abort();
    for (const std::string& file : reading.files)
        if (file.empty() || file.front() != '/' || file.size() > platform::kMaxOpenRequestPath ||
            file.find('\0') != std::string::npos)
            std::abort();
    const platform::OpenRequestReading again =
        platform::readOpenRequest(platform::writeOpenRequest(reading.files));
    if (again.status != platform::OpenRequestReading::Complete || again.files != reading.files)
        std::abort();
    return 0;
}
