/*
 * Keeps one process-wide state behind the Pasteboard handles and translates between pasteboard
 * type names and the MIME types that a ClipboardBridge stores. Writing runs from declareTypes,
 * which takes ownership and empties the contents, through setData to push, which sends all data
 * written so far as one set. Reads and writes first call sync, which compares the bridge's change
 * counter with the last one seen and gives up ownership when they differ. While the contents are
 * owned, types come from the declared list; otherwise they are derived from the bridge's MIME
 * types. setData therefore succeeds only after declareTypes or clear, and only until another
 * program changes the clipboard.
 */
#include "platform/pasteboard/pasteboard.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace platform
{

const char* const Pasteboard::kTypeString = "public.utf8-plain-text";
const char* const Pasteboard::kTypePNG = "public.png";
const char* const Pasteboard::kTypeTIFF = "public.tiff";
const char* const Pasteboard::kTypeJPEG = "public.jpeg";

namespace
{

constexpr char kOwnPrefix[] = "application/x-korvanta-";
constexpr char kTextUTF8[] = "text/plain;charset=utf-8";
// What most programs offer and ask for; Qt and the X selection carry it as UTF-8.
constexpr char kTextPlain[] = "text/plain";

struct StandardType
{
    const char* type;
    const char* mime;
};
const StandardType kStandardTypes[] = {
    {Pasteboard::kTypeString, kTextUTF8},
    {Pasteboard::kTypePNG, "image/png"},
    {Pasteboard::kTypeTIFF, "image/tiff"},
    {Pasteboard::kTypeJPEG, "image/jpeg"},
};

// Each write counts as a change even when the items are equal to the old ones, so push has to read
// the counter again after writing.
class MemoryClipboard : public ClipboardBridge
{
public:
    bool write(const std::map<std::string, std::vector<unsigned char>>& items) override
    {
        m_items = items;
        ++m_count;
        return true;
    }
    std::optional<std::vector<unsigned char>> read(const std::string& mimeType) override
    {
        auto it = m_items.find(mimeType);
        if (it == m_items.end())
            return std::nullopt;
        return it->second;
    }
    std::vector<std::string> mimeTypes() override
    {
        std::vector<std::string> result;
        for (const auto& item : m_items)
            result.push_back(item.first);
        return result;
    }
    long changeCount() override { return m_count; }

private:
    std::map<std::string, std::vector<unsigned char>> m_items;
    long m_count = 0;
};

// The one general pasteboard. While we own the contents, the declared types are ours to list (a type
// may be declared before its data is set); the bytes always come back through the bridge.
struct GeneralPasteboard
{
    MemoryClipboard memory;
    std::unique_ptr<ClipboardBridge> installed;
    std::vector<std::string> declared;
    // Holds only types that have been given data. A type in declared but not here is announced
    // without bytes, and push leaves it out.
    std::map<std::string, std::vector<unsigned char>> written;
    bool owned = false;
    long seenSystemCount = 0;
    // The number callers see, kept apart from the bridge's counter: setData moves the bridge's
    // counter but not this one.
    long changeCount = 0;

    ClipboardBridge& bridge() { return installed ? *installed : memory; }

    // A change we did not make means another program owns the contents now.
    void sync()
    {
        const long system = bridge().changeCount();
        if (system == seenSystemCount)
            return;
        seenSystemCount = system;
        owned = false;
        declared.clear();
        written.clear();
        ++changeCount;
    }

    // Sends the whole of written each time, because a bridge write replaces everything: setting a
    // PNG after text sends both again.
    bool push()
    {
        std::map<std::string, std::vector<unsigned char>> items;
        for (const auto& [type, bytes] : written)
        {
            items[Pasteboard::mimeTypeForType(type)] = bytes;
            // Text goes out under both MIME names, so a program that asks only for the plain one
            // still finds it.
            if (type == Pasteboard::kTypeString)
                items[kTextPlain] = bytes;
        }
        const bool ok = bridge().write(items);
        // Our own write moves the bridge's counter too. Taking the new value here keeps the next
        // sync from treating it as another program's change and dropping ownership.
        seenSystemCount = bridge().changeCount();
        return ok;
    }
};

GeneralPasteboard& board()
{
    static GeneralPasteboard state;
    return state;
}

// The percent sign is not in the list, so a literal one is escaped as %25 and typeForMimeType can
// read each % as the start of an escape.
bool IsTokenByte(unsigned char c)
{
    return std::isalnum(c) || std::strchr("!#$&-^_.+", c) != nullptr;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && strncasecmp(text.c_str(), prefix, length) == 0;
}

} // namespace

// Standard types come from the table; others are escaped byte by byte. For example "a/b" becomes
// "application/x-korvanta-a%2Fb", as the slash is 0x2F: high digit 2, low digit F.
std::string Pasteboard::mimeTypeForType(const std::string& type)
{
    for (const StandardType& standard : kStandardTypes)
        if (type == standard.type)
            return standard.mime;
    static const char kHex[] = "0123456789ABCDEF";
    std::string mime = kOwnPrefix;
    for (unsigned char c : type)
    {
        if (IsTokenByte(c))
        {
            mime += static_cast<char>(c);
            continue;
        }
        mime += '%';
        mime += kHex[c >> 4];
        mime += kHex[c & 15];
    }
    return mime;
}

std::string Pasteboard::typeForMimeType(const std::string& mimeType)
{
    // The plain name is not in the table, so it is matched here; both text names lead back to
    // kTypeString.
    if (strcasecmp(mimeType.c_str(), kTextPlain) == 0)
        return kTypeString;
    for (const StandardType& standard : kStandardTypes)
        if (strcasecmp(mimeType.c_str(), standard.mime) == 0)
            return standard.type;
    if (!StartsWithNoCase(mimeType, kOwnPrefix))
        return std::string();
    std::string type;
    for (size_t i = std::strlen(kOwnPrefix); i < mimeType.size(); ++i)
    {
        const char c = mimeType[i];
        if (c != '%')
        {
            if (!IsTokenByte(static_cast<unsigned char>(c)))
                return std::string();
            type += c;
            continue;
        }
        // Both digits must lie inside the string, so a cut-off escape such as "%2" at the end
        // rejects the whole name. "%2F" gives 2 * 16 + 15 = 47, the slash.
        const int high = i + 2 < mimeType.size() ? HexValue(mimeType[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(mimeType[i + 2]) : -1;
        if (low < 0)
            return std::string();
        type += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return type;
}

Pasteboard& Pasteboard::general()
{
    static Pasteboard handle;
    return handle;
}

std::unique_ptr<ClipboardBridge> Pasteboard::setClipboardBridge(std::unique_ptr<ClipboardBridge> bridge)
{
    GeneralPasteboard& state = board();
    // After the swap the parameter holds the previous bridge, which is handed back to the caller
    // with its ownership.
    std::swap(state.installed, bridge);
    state.owned = false;
    state.declared.clear();
    state.written.clear();
    // The counters of two bridges are unrelated, so the new one's value becomes the baseline. The
    // replacement is then counted once below, not again by the next sync.
    state.seenSystemCount = state.bridge().changeCount();
    ++state.changeCount;
    return bridge;
}

long Pasteboard::declareTypes(const std::vector<std::string>& types)
{
    GeneralPasteboard& state = board();
    // Must come before push, which overwrites the seen counter and would swallow a foreign change
    // uncounted. With the count at 4, such a change makes it 5 and this declaration 6.
    state.sync();
    state.declared.clear();
    for (const std::string& type : types)
        if (std::find(state.declared.begin(), state.declared.end(), type) == state.declared.end())
            state.declared.push_back(type);
    state.written.clear();
    state.owned = true;
    // Written is empty here, so this empties the clipboard at once instead of leaving the old data
    // until the first setData.
    state.push();
    return ++state.changeCount;
}

bool Pasteboard::setData(const std::string& type, const std::vector<unsigned char>& bytes)
{
    GeneralPasteboard& state = board();
    state.sync();
    // Another program took the contents since we declared: they are not ours to add to.
    if (!state.owned)
        return false;
    const bool wasDeclared =
        std::find(state.declared.begin(), state.declared.end(), type) != state.declared.end();
    // Tells a type that had no data from one that had empty data, so that a refused write restores
    // exactly what was there.
    std::optional<std::vector<unsigned char>> previous;
    if (auto it = state.written.find(type); it != state.written.end())
        previous = it->second;
    state.written[type] = bytes;
    if (!state.push())
    {
        if (previous)
            state.written[type] = *previous;
        else
            state.written.erase(type);
        return false;
    }
    // Added only after the bridge took the data, so a refused new type does not show up in
    // types().
    if (!wasDeclared)
        state.declared.push_back(type);
    return true;
}

std::optional<std::vector<unsigned char>> Pasteboard::dataForType(const std::string& type) const
{
    GeneralPasteboard& state = board();
    state.sync();
    if (state.owned && state.written.count(type) == 0)
        return std::nullopt;
    const std::string mime = mimeTypeForType(type);
    std::optional<std::vector<unsigned char>> bytes = state.bridge().read(mime);
    // Another program may offer its text under the plain name alone.
    if (!bytes && type == kTypeString)
        bytes = state.bridge().read(kTextPlain);
    return bytes;
}

std::vector<std::string> Pasteboard::types() const
{
    GeneralPasteboard& state = board();
    state.sync();
    if (state.owned)
        return state.declared;
    std::vector<std::string> result;
    for (const std::string& mime : state.bridge().mimeTypes())
    {
        std::string type = typeForMimeType(mime);
        // Unknown MIME types give an empty name and are dropped. The duplicate check matters for
        // text, whose two MIME names both give kTypeString.
        if (!type.empty() && std::find(result.begin(), result.end(), type) == result.end())
            result.push_back(std::move(type));
    }
    return result;
}

bool Pasteboard::hasType(const std::string& type) const
{
    const std::vector<std::string> present = types();
    return std::find(present.begin(), present.end(), type) != present.end();
}

long Pasteboard::changeCount() const
{
    GeneralPasteboard& state = board();
    state.sync();
    return state.changeCount;
}

bool Pasteboard::canReadImage() const
{
    for (const char* type : {kTypePNG, kTypeTIFF, kTypeJPEG})
    {
        if (!hasType(type))
            continue;
        // A listed type may still have no bytes, if it was only declared or its owner gave none,
        // so the data itself is fetched before answering.
        std::optional<std::vector<unsigned char>> bytes = dataForType(type);
        if (bytes && !bytes->empty())
            return true;
    }
    return false;
}

void Pasteboard::clear()
{
    // Declaring nothing still takes ownership and raises the change count, so setData may follow
    // directly.
    declareTypes({});
}

} // namespace platform
