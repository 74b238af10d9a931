// Fuzz target of the open request a running program reads from its socket: any bytes are refused,
// wait for more, or give files that are absolute, of bounded length and free of zero bytes; a request
// written from those files reads back the same. Never a crash, undefined behaviour, a hang or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/application/openrequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const platform::OpenRequestReading reading = platform::readOpenRequest(bytes);
    if (reading.status != platform::OpenRequestReading::Complete)
    {
        if (!reading.files.empty())
            std::abort();
        return 0;
    }
    if (reading.used > size || reading.files.size() > platform::kMaxOpenRequestFiles)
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
