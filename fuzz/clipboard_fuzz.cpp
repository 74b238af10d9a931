// Fuzz target of what another program puts on the clipboard: any list of MIME type names with any
// bytes behind them, as the general pasteboard reads them, never a crash, undefined behaviour or
// leak. Our own type names survive the trip to MIME types and back whatever bytes they hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pasteboard/pasteboard.h"

namespace
{

using Bytes = std::vector<unsigned char>;

// The other program's clipboard: "type\0bytes\0type\0bytes..." (a type listed with no bytes after
// it has no data).
class ForeignClipboard : public platform::ClipboardBridge
{
public:
    ForeignClipboard(const uint8_t* data, size_t size)
    {
        std::vector<std::string> fields(1);
        for (size_t i = 0; i < size; ++i)
        {
            if (data[i] == 0)
                fields.emplace_back();
            else
                fields.back() += static_cast<char>(data[i]);
        }
        for (size_t i = 0; i < fields.size(); i += 2)
        {
            m_listed.push_back(fields[i]);
            if (i + 1 < fields.size())
                m_items[fields[i]] = Bytes(fields[i + 1].begin(), fields[i + 1].end());
        }
    }
    bool write(const std::map<std::string, Bytes>&) override { return false; }
    std::optional<Bytes> read(const std::string& mimeType) override
    {
        auto it = m_items.find(mimeType);
        if (it == m_items.end())
            return std::nullopt;
        return it->second;
    }
    std::vector<std::string> mimeTypes() override { return m_listed; }
    long changeCount() override { return 1; }

private:
    std::vector<std::string> m_listed;
    std::map<std::string, Bytes> m_items;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (platform::Pasteboard::typeForMimeType(platform::Pasteboard::mimeTypeForType(text)) != text)
        std::abort();
    platform::Pasteboard::typeForMimeType(text);

    platform::Pasteboard::setClipboardBridge(std::make_unique<ForeignClipboard>(data, size));
    platform::Pasteboard board;
    for (const std::string& type : board.types())
    {
        if (type.empty() || !board.hasType(type))
            std::abort();
        board.dataForType(type);
    }
    board.canReadImage();
    // The foreign contents refuse our write: no success is reported.
    board.declareTypes({"KorvantaData"});
    if (board.setData("KorvantaData", Bytes(data, data + size)))
        std::abort();
    platform::Pasteboard::setClipboardBridge(nullptr);
    return 0;
}
