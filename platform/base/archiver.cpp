/*
 * Converts numbers and small tagged objects to a flat byte vector and back, building each number
 * by shifts so the result does not depend on the machine's byte order. The encoding side appends
 * to m_data. The decoding side gets its bytes through take(), which bounds the read, advances
 * m_offset and sets m_bFailed. That flag is never cleared here, so one bad item stops the reads
 * after it. Items carry no type tag of their own, apart from an object's kind byte, so the reader
 * must ask for the same types in the same order as the writer.
 */
#include "platform/base/archiver.h"

#include <cstring>

namespace platform
{

namespace
{

// The width of an item of the type; 0 for a type the coder does not know.
size_t ItemSize(const char* type)
{
    // Exactly one character is accepted: "i" gives 4, while "ii" and "" give 0.
    if (type == nullptr || type[0] == '\0' || type[1] != '\0')
        return 0;
    switch (type[0])
    {
    case 'C':
        return 1;
    case 'i':
    case 'I':
    case 'f':
        return 4;
    case 'd':
        return 8;
    default:
        return 0;
    }
}

void PutLittleEndian(std::vector<unsigned char>& out, uint64_t bits, size_t count)
{
    // Lowest byte first: 0x01020304 with count 4 appends 04 03 02 01.
    for (size_t i = 0; i < count; ++i)
        out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
}

uint64_t GetLittleEndian(const unsigned char* p, size_t count)
{
    uint64_t bits = 0;
    // Widened before the shift, since a byte promoted to int could not be shifted by the 32 to 56
    // bits a double needs.
    for (size_t i = 0; i < count; ++i)
        bits |= uint64_t(p[i]) << (8 * i);
    return bits;
}

} // namespace

ArchivedObject ArchivedObject::string(const std::string& utf8)
{
    return ArchivedObject{Kind::String, std::vector<unsigned char>(utf8.begin(), utf8.end())};
}

ArchivedObject ArchivedObject::data(std::vector<unsigned char> bytes)
{
    return ArchivedObject{Kind::Data, std::move(bytes)};
}

bool Archiver::encodeValueOfObjCType(const char* type, const void* value)
{
    const size_t size = ItemSize(type);
    if (size == 0 || value == nullptr)
        return false;
    uint64_t bits = 0;
    switch (type[0])
    {
    case 'C':
        bits = *static_cast<const unsigned char*>(value);
        break;
    case 'i':
        // -2 becomes 0xFFFFFFFE and is written FE FF FF FF.
        bits = static_cast<uint32_t>(*static_cast<const int32_t*>(value));
        break;
    case 'I':
        bits = *static_cast<const uint32_t*>(value);
        break;
    case 'f':
    {
        // The bit pattern is copied, not the value converted: 1.0f is 0x3F800000, written 00 00 80
        // 3F.
        uint32_t word;
        std::memcpy(&word, value, sizeof word);
        bits = word;
        break;
    }
    case 'd':
        std::memcpy(&bits, value, sizeof bits);
        break;
    }
    PutLittleEndian(m_data, bits, size);
    return true;
}

void Archiver::encodeObject(const ArchivedObject& object)
{
    // The enumerator's number goes into the archive, so renumbering Kind would make existing
    // archives unreadable.
    m_data.push_back(static_cast<unsigned char>(object.kind));
    // A nil object carries no bytes, whatever it was given.
    const size_t length = object.kind == ArchivedObject::Kind::Nil ? 0 : object.bytes.size();
    PutLittleEndian(m_data, static_cast<uint32_t>(length), 4);
    m_data.insert(m_data.end(), object.bytes.begin(),
                  object.bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

void Archiver::encodeDataObject(const std::vector<unsigned char>& bytes)
{
    encodeObject(ArchivedObject{ArchivedObject::Kind::Data, bytes});
}

const unsigned char* Unarchiver::take(size_t count)
{
    // m_offset never passes m_length, so the subtraction cannot wrap, whereas m_offset + count
    // could. A refused take leaves the offset where it was.
    if (m_bFailed || count > m_length - m_offset)
    {
        m_bFailed = true;
        return nullptr;
    }
    const unsigned char* p = m_bytes + m_offset;
    m_offset += count;
    return p;
}

bool Unarchiver::decodeValueOfObjCType(const char* type, void* value)
{
    const size_t size = ItemSize(type);
    if (size == 0 || value == nullptr)
    {
        // A bad type or null destination also ends the decoding, unlike in the archiver, where it
        // only skips the item.
        m_bFailed = true;
        return false;
    }
    const unsigned char* p = take(size);
    if (p == nullptr)
        return false;
    const uint64_t bits = GetLittleEndian(p, size);
    switch (type[0])
    {
    case 'C':
        *static_cast<unsigned char*>(value) = static_cast<unsigned char>(bits);
        break;
    case 'i':
        *static_cast<int32_t*>(value) = static_cast<int32_t>(static_cast<uint32_t>(bits));
        break;
    case 'I':
        *static_cast<uint32_t*>(value) = static_cast<uint32_t>(bits);
        break;
    case 'f':
    {
        const uint32_t word = static_cast<uint32_t>(bits);
        std::memcpy(value, &word, sizeof word);
        break;
    }
    case 'd':
        std::memcpy(value, &bits, sizeof bits);
        break;
    }
    return true;
}

std::optional<ArchivedObject> Unarchiver::decodeObject()
{
    // One kind byte and four length bytes.
    const unsigned char* head = take(5);
    if (head == nullptr)
        return std::nullopt;
    // Checked before the cast, so kind only ever holds a named enumerator.
    if (head[0] > static_cast<unsigned char>(ArchivedObject::Kind::Data))
    {
        m_bFailed = true;
        return std::nullopt;
    }
    ArchivedObject object;
    object.kind = static_cast<ArchivedObject::Kind>(head[0]);
    const uint64_t length = GetLittleEndian(head + 1, 4);
    if (object.kind == ArchivedObject::Kind::Nil && length != 0)
    {
        m_bFailed = true;
        return std::nullopt;
    }
    // The length is checked against the input before anything is allocated, so a huge claimed
    // length costs no memory. A length of 0 passes, even at the end of the input.
    const unsigned char* body = take(static_cast<size_t>(length));
    if (body == nullptr)
        return std::nullopt;
    object.bytes.assign(body, body + length);
    return object;
}

std::optional<std::string> Unarchiver::decodeString()
{
    std::optional<ArchivedObject> object = decodeObject();
    if (!object)
        return std::nullopt;
    // Nil passes and yields "", its bytes being empty. A data object has already been consumed by
    // now, and the failure sticks.
    if (object->kind == ArchivedObject::Kind::Data)
    {
        m_bFailed = true;
        return std::nullopt;
    }
    return object->stringValue();
}

std::optional<std::vector<unsigned char>> Unarchiver::decodeData()
{
    std::optional<ArchivedObject> object = decodeObject();
    if (!object)
        return std::nullopt;
    if (object->kind == ArchivedObject::Kind::String)
    {
        m_bFailed = true;
        return std::nullopt;
    }
    return std::move(object->bytes);
}

} // namespace platform
