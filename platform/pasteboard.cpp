/*
 * Keeps the declared types and their bytes apart, so a type can be listed before it has data.
 * Declaring replaces the list, drops all bytes and raises the change count; setting data leaves
 * the count as it was.
 */
#include "platform/pasteboard.h"

#include <algorithm>

namespace platform {

const char* const Pasteboard::kTypeString = "public.utf8-plain-text";
const char* const Pasteboard::kTypePNG = "public.png";
const char* const Pasteboard::kTypeTIFF = "public.tiff";
const char* const Pasteboard::kTypeJPEG = "public.jpeg";

Pasteboard& Pasteboard::general()
{
    static Pasteboard board;
    return board;
}

long Pasteboard::declareTypes(const std::vector<std::string>& types)
{
    m_types = types;
    m_data.clear();
    return ++m_changeCount;
}

bool Pasteboard::setData(const std::string& type, const std::vector<unsigned char>& bytes)
{
    // Keeps each key of the data map listed in types().
    if (!hasType(type))
        m_types.push_back(type);
    m_data[type] = bytes;
    return true;
}

std::optional<std::vector<unsigned char>> Pasteboard::dataForType(const std::string& type) const
{
    auto it = m_data.find(type);
    if (it == m_data.end())
        return std::nullopt;
    return it->second;
}

std::vector<std::string> Pasteboard::types() const { return m_types; }

bool Pasteboard::hasType(const std::string& type) const
{
    return std::find(m_types.begin(), m_types.end(), type) != m_types.end();
}

bool Pasteboard::canReadImage() const
{
    // Looks at the bytes, not the declared list: PNG declared without data, or set to zero bytes,
    // does not count.
    for (const char* type : {kTypePNG, kTypeTIFF, kTypeJPEG}) {
        auto it = m_data.find(type);
        if (it != m_data.end() && !it->second.empty())
            return true;
    }
    return false;
}

// Clearing also raises the count, say from 4 to 5.
void Pasteboard::clear() { declareTypes({}); }

} // namespace platform
