/*
 * Implements a mutable text whose edits, apart from the in-place case changes, build a new buffer
 * and then drop the old one. They end in set(text, n) or insertBefore, and these two keep _buffer,
 * _length and the closing zero in step. Because the copy is finished before the old buffer is
 * freed, trimming and the file-name methods can pass pointers into their own text. If an
 * allocation fails in either, the previous text stays. Parsing and comparing read through c_str(),
 * which is never null.
 */
#include "engine/core/qxStringObj.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringRefList.h"

namespace Qon::Core
{

const char* const qxStringObj::EMPTY_STRING = "";

QX_IMPLEMENT_CLASS(qxStringObj, qxObject, &qxStringObj::dazRegisterInitialize, nullptr, nullptr)
QX_IMPLEMENT_ELEMENT_LIST(qxStringObjList, qxObjectList)

void qxStringObj::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxStringObj, _buffer, qxMemoryRefMetaField),
        QX_FIELD(qxStringObj, _length, qxUnsignedIntMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    // The index counts from the fields table above, so _buffer has to stay its first entry.
    qxMemoryRefMetaField* buffer = declared.as<qxMemoryRefMetaField>(0);
    buffer->_memType = qxCharMetaField::_MetaField;
    buffer->_destruct = true;
    buffer->_releaseOnCopy = true;
    buffer->_releaseOnReset = true;
    declared.complete();
}

void qxStringObj::set(const char* text)
{
    if (!text)
        removeAll();
    else
        set(text, (int)std::strlen(text));
}

// The old buffer goes after the copy, so the source may lie in it.
void qxStringObj::set(const char* text, int n)
{
    qxMemory* old = _buffer;
    qxMemory* fresh = nullptr;
    // Null text or a count of zero or less leaves fresh null, and the object ends up empty. The n
    // bytes are copied without looking for a zero, so the source must hold that many.
    if (n > 0 && text)
    {
        fresh = qxMemory::qxMalloc((unsigned)n + 1, getMemoryPool());
        if (!fresh)
            return;
        std::memcpy(fresh, text, (size_t)n);
        reinterpret_cast<char*>(fresh)[n] = 0;
    }
    _buffer = fresh;
    _length = fresh ? (unsigned)n : 0;
    qxMemory::qxFree(old);
}

void qxStringObj::removeAll()
{
    qxMemory::qxFree(_buffer);
    _buffer = nullptr;
    _length = 0;
}

void qxStringObj::append(const char* text)
{
    if (text)
        insertBefore(text, _length, (int)std::strlen(text));
}

void qxStringObj::insertBefore(const char* text, unsigned int position, int n)
{
    if (n <= 0 || !text)
        return;
    if (!_buffer)
    {
        set(text, n);
        return;
    }
    // A position past the end appends. Putting "b" at 1 in "ac" copies 1 old byte, 1 new byte and
    // the 1 old byte left, then adds the zero: "abc".
    if (position > _length)
        position = _length;
    unsigned int total = _length + (unsigned)n;
    qxMemory* fresh = qxMemory::qxMalloc(total + 1, getMemoryPool());
    if (!fresh)
        return;
    char* out = reinterpret_cast<char*>(fresh);
    std::memcpy(out, c_str(), position);
    std::memcpy(out + position, text, (size_t)n);
    std::memcpy(out + position + n, c_str() + position, _length - position);
    out[total] = 0;
    // Freed only now, since text may point into the old buffer.
    qxMemory::qxFree(_buffer);
    _buffer = fresh;
    _length = total;
}

bool qxStringObj::removeSub(unsigned int start, unsigned int count)
{
    // The sum is taken in 64 bits so that a huge count cannot wrap round and pass. A start at the
    // very end is refused even with a count of 0, except on an empty text.
    if ((unsigned long long)start + count > _length || (_length > 0 && start >= _length))
        return false;
    qxSmartPointer<qxStringObj> rest;
    rest.adopt(qxStringObj::_instantiateFromPool(nullptr));
    if (!rest)
        return false;
    // The tail is set first and the head put in front of it: removing 3 at 2 from "abcdef" gives
    // "f", then "abf".
    rest->set(c_str() + start + count);
    rest->insertBefore(c_str(), 0, (int)start);
    set(*rest);
    return true;
}

int qxStringObj::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vprintf(format, args);
    va_end(args);
    return n;
}

// A formatter error leaves an empty text.
int qxStringObj::vprintf(const char* format, va_list args)
{
    char buffer[BUFFER_LEN];
    // At most BUFFER_LEN - 2 = 2046 characters are kept, but n is the length the whole text would
    // have had, so it can exceed getLength().
    int n = format ? std::vsnprintf(buffer, BUFFER_LEN - 1, format, args) : -1;
    set(n < 0 ? nullptr : buffer);
    return n;
}

void qxStringObj::formatBool(bool value, bool upperCase)
{
    set(value ? (upperCase ? "TRUE" : "true") : (upperCase ? "FALSE" : "false"));
}

bool qxStringObj::asInt(int& out) const
{
    // %i picks the base from the prefix: "0x10" gives 16, "010" gives 8. What follows the number
    // is ignored, and out is written only on success.
    return std::sscanf(c_str(), " %i ", &out) == 1;
}

bool qxStringObj::asFloat(float& out) const
{
    return std::sscanf(c_str(), " %f ", &out) == 1;
}

bool qxStringObj::asBool(bool& out) const
{
    // Only the first character decides, so "T" and "table" both give true, while "1" or a leading
    // space fails and leaves out alone.
    char c = c_str()[0];
    if (c == 't' || c == 'T')
        out = true;
    else if (c == 'f' || c == 'F')
        out = false;
    else
        return false;
    return true;
}

void qxStringObj::toUpper()
{
    char* p = reinterpret_cast<char*>(_buffer);
    for (unsigned int i = 0; p && i < _length; ++i)
        p[i] = (char)std::toupper((unsigned char)p[i]);
}

void qxStringObj::toLower()
{
    char* p = reinterpret_cast<char*>(_buffer);
    for (unsigned int i = 0; p && i < _length; ++i)
        p[i] = (char)std::tolower((unsigned char)p[i]);
}

void qxStringObj::trimSpace()
{
    const char* text = c_str();
    unsigned int begin = 0;
    unsigned int end = _length;
    // With nothing but spaces, end reaches 0, begin stays 0 and set() empties the object.
    while (end > 0 && std::isspace((unsigned char)text[end - 1]))
        --end;
    while (begin < end && std::isspace((unsigned char)text[begin]))
        ++begin;
    if (begin == 0 && end == _length)
        return;
    set(text + begin, (int)(end - begin));
}

void qxStringObj::tokenize(char separator, qxStringRefList* list) const
{
    if (!list)
        return;
    list->setCount(0);
    if (_length == 0)
        return;
    const char* text = c_str();
    unsigned int start = 0;
    // Runs one step past the last character so that the final piece is closed too. Empty pieces
    // are kept, except after a trailing separator: "a,,b," gives "a", "" and "b".
    for (unsigned int i = 0; i <= _length; ++i)
    {
        if (i < _length && text[i] != separator)
            continue;
        if (i == _length && start == _length)
            break;
        char piece[BUFFER_LEN];
        unsigned int n = i - start;
        // A piece needs n + 1 bytes, so from 2048 characters on it goes through a temporary string
        // object. The list gets interned copies, so neither buffer has to outlive this step.
        if (n >= sizeof piece)
        {
            qxSmartPointer<qxStringObj> big;
            big.adopt(qxStringObj::_instantiateFromPool(nullptr));
            big->set(text + start, (int)n);
            list->append(qxStringRef(big->c_str()));
        }
        else
        {
            std::memcpy(piece, text + start, n);
            piece[n] = 0;
            list->append(qxStringRef(piece));
        }
        start = i + 1;
    }
}

bool qxStringObj::checkFileExtension(const char* name, const char* extension)
{
    if (!name || !extension)
        return false;
    // d is the dot the caller left out. For "a.txt", both "txt" (3 + 1) and ".txt" (4 + 0) expect
    // the dot at index 1.
    int d = extension[0] == '.' ? 0 : 1;
    int n = (int)std::strlen(name);
    int e = (int)std::strlen(extension);
    if (n < e + d || name[n - e - d] != '.')
        return false;
    return strcasecmp(name + n - e, extension) == 0;
}

bool qxStringObj::checkFileExtension(const char* extension) const
{
    return checkFileExtension(c_str(), extension);
}

void qxStringObj::appendFileExtension(const char* extension)
{
    if (!extension || checkFileExtension(extension))
        return;
    if (extension[0] != '.')
        append(".");
    append(extension);
}

void qxStringObj::removeFileExtension(unsigned int n)
{
    // n counts the extension without its dot: "a.txt" with 3 has the dot at 5 - 3 - 1 = 1 and
    // becomes "a". With no dot there, the text stays.
    if (_length >= n + 1 && c_str()[_length - n - 1] == '.')
        set(c_str(), (int)(_length - n - 1));
}

int qxStringObj::lastSeparator() const
{
    const char* text = c_str();
    for (int i = (int)_length - 1; i >= 1; --i)
        if (text[i] == '/' || text[i] == '\\')
            return i;
    return -1;
}

void qxStringObj::removePathFromFileName()
{
    int i = lastSeparator();
    if (i >= 0)
        set(c_str() + i + 1);
}

void qxStringObj::keepPathFromFileName()
{
    // The separator goes as well: "dir/a.txt" becomes "dir". If none is found, the text is
    // emptied.
    int i = lastSeparator();
    if (i < 0)
        removeAll();
    else
        set(c_str(), i);
}

void qxStringObj::keepFileExtension()
{
    const char* text = c_str();
    for (int i = (int)_length - 1; i >= 1; --i)
    {
        // A dot in a directory name must not count, as in "v1.2/readme", which ends up empty.
        if (text[i] == '/' || text[i] == '\\')
            break;
        if (text[i] == '.')
        {
            set(text + i);
            return;
        }
    }
    removeAll();
}

bool qxStringObj::operator==(const qxStringObj& other) const
{
    return std::strcmp(c_str(), other.c_str()) == 0;
}

bool qxStringObj::operator==(const char* text) const
{
    return std::strcmp(c_str(), text ? text : EMPTY_STRING) == 0;
}

int qxStringObj::compareI(const char* a, const char* b)
{
    return strcasecmp(a, b);
}

int qxStringObj::compareI(const char* a, const char* b, int n)
{
    for (int i = 0; i < n; ++i)
    {
        char x = lowerCase(a[i]);
        char y = lowerCase(b[i]);
        if (!x && !y)
            return 0;
        if (!x)
            return -1;
        if (!y)
            return 1;
        // Signed comparison puts bytes from 0x80 up before ASCII.
        if (x != y)
            return (signed char)x < (signed char)y ? -1 : 1;
    }
    return 0;
}

int qxStringObj::contains(const char* text, const char* part, bool ignoreCase)
{
    if (!text || !part)
        return -1;
    for (int start = 0; text[start]; ++start)
    {
        for (int k = 0;; ++k)
        {
            if (!part[k])
                return start;
            // The rest of text is shorter than part, and later starts leave even less, so the
            // search can end here.
            if (!text[start + k])
                return -1;
            char a = ignoreCase ? lowerCase(text[start + k]) : text[start + k];
            char b = ignoreCase ? lowerCase(part[k]) : part[k];
            if (a != b)
                break;
        }
    }
    return -1;
}

int qxStringObj::length(const char* text)
{
    return text ? (int)std::strlen(text) : 0;
}

} // namespace Qon::Core
