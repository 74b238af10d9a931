/*
 * Carries one opaque block of bytes to and from the general pasteboard under a private type,
 * working on copies of the caller's bytes in one direction and handing out a copy in the other.
 */
#include "foundation/clipboard.h"

#include <cstdlib>
#include <cstring>

#include "platform/pasteboard/pasteboard.h"

const char* const kPrivatePasteboardType = "KorvantaData";

bool CanPaste()
{
    // An image alone is enough for true, so GetPasteboardData may still hand back null afterwards.
    const platform::Pasteboard& board = platform::Pasteboard::general();
    return board.hasType(kPrivatePasteboardType) || board.canReadImage();
}

void SetPasteboardData(const void* bytes, size_t length)
{
    // Null with length 0 goes on and stores an empty block, which GetPasteboardData reports as no
    // data.
    if (!bytes && length)
        return;
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    std::vector<unsigned char> data(p, p + length);
    platform::Pasteboard& board = platform::Pasteboard::general();
    board.declareTypes({kPrivatePasteboardType});
    board.setData(kPrivatePasteboardType, data);
}

void GetPasteboardData(void** bytes, size_t* length)
{
    *bytes = nullptr;
    *length = 0;
    std::optional<std::vector<unsigned char>> data =
        platform::Pasteboard::general().dataForType(kPrivatePasteboardType);
    if (!data || data->empty())
        return;
    void* block = std::malloc(data->size());
    if (!block)
        return;
    std::memcpy(block, data->data(), data->size());
    *bytes = block;
    *length = data->size();
}
