// The unkeyed coder colours travel in (over the pasteboard and in colour lists): a flat run of items,
// written and read back in the same order, with no keys and no framing beyond the items themselves.
//
// Byte layout, all numbers little-endian:
//   "C"  one byte, unsigned
//   "i"  four bytes, two's-complement
//   "I"  four bytes, unsigned
//   "f"  four bytes, IEEE-754 single
//   "d"  eight bytes, IEEE-754 double
//   object: one kind byte (0 nil, 1 UTF-8 string, 2 data), an unsigned 32-bit length, then that many
//           bytes (a nil object has length 0 and no bytes)
//
// Reading is bounded by the input: a truncated item, a length past the end, an object kind above 2 or
// a nil object with a length fails the read, and every read after a failure fails too, so a decoder may read
// all its items and check once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform
{

// One archived object: nil, a string or a data object.
struct ArchivedObject
{
    enum class Kind : unsigned char
    {
        Nil = 0,
        String = 1,
        Data = 2,
    };
    Kind kind = Kind::Nil;
    std::vector<unsigned char> bytes; // a string's UTF-8, or the data

    static ArchivedObject string(const std::string& utf8);
    static ArchivedObject data(std::vector<unsigned char> bytes);
    bool isNil() const { return kind == Kind::Nil; }
    std::string stringValue() const { return std::string(bytes.begin(), bytes.end()); }
};

class Archiver
{
public:
    // type is one of "C", "i", "I", "f", "d"; value points at an unsigned char, int32_t, uint32_t, float
    // or double. An unknown type writes nothing and answers false (a fault of the caller).
    bool encodeValueOfObjCType(const char* type, const void* value);
    void encodeObject(const ArchivedObject& object);
    // A string object (UTF-8).
    void encodeObject(const std::string& string) { encodeObject(ArchivedObject::string(string)); }
    void encodeObject(const char* string) { encodeObject(ArchivedObject::string(string)); }
    void encodeDataObject(const std::vector<unsigned char>& bytes);
    void encodeNilObject() { encodeObject(ArchivedObject{}); }

    const std::vector<unsigned char>& archiverData() const { return m_data; }

private:
    std::vector<unsigned char> m_data;
};

class Unarchiver
{
public:
    // Reads the bytes in place: they must outlive the unarchiver.
    Unarchiver(const unsigned char* bytes, size_t length) : m_bytes(bytes), m_length(bytes ? length : 0) {}
    explicit Unarchiver(const std::vector<unsigned char>& bytes) : Unarchiver(bytes.data(), bytes.size()) {}

    // Reads the next item as the type ("C", "i", "I", "f", "d") into value; false (and value left alone)
    // when the input ends first, the type is unknown, or an earlier read failed.
    bool decodeValueOfObjCType(const char* type, void* value);
    // The next object; nothing when it does not fit the input or its kind is unknown.
    std::optional<ArchivedObject> decodeObject();
    // The next object as a string: a string object, or nil as the empty string; a data object fails.
    std::optional<std::string> decodeString();
    // The next object as data: a data object, or nil as empty data; a string object fails.
    std::optional<std::vector<unsigned char>> decodeData();

    bool failed() const { return m_bFailed; }
    bool isAtEnd() const { return m_offset == m_length; }
    size_t bytesLeft() const { return m_length - m_offset; }

private:
    const unsigned char* take(size_t count);

    const unsigned char* m_bytes;
    size_t m_length;
    size_t m_offset = 0;
    bool m_bFailed = false;
};

} // namespace platform

using NSArchiver = platform::Archiver;
using NSUnarchiver = platform::Unarchiver;
