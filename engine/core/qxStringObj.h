#pragma once

#include <cstdarg>

#include "engine/core/qxObjectList.h"

namespace Qon::Core
{

class qxStringRefList;

// A mutable string that is itself an engine object: formatting, parsing, case and file-name
// operations. A non-empty text has a buffer of length + 1 bytes in the object's own pool; an
// empty text has none and reads as EMPTY_STRING.
class qxStringObj : public qxObject
{
    QX_DECLARE_CLASS(qxStringObj)
public:
    enum
    {
        BUFFER_LEN = 2048
    };
    static const char* const EMPTY_STRING;

    qxStringObj() {}

    const char* c_str() const { return _buffer ? reinterpret_cast<const char*>(_buffer) : EMPTY_STRING; }
    unsigned int getLength() const { return _length; }

    void set(const char* text);
    void set(const char* text, int n);
    void set(const qxStringObj& other) { set(other.c_str(), (int)other._length); }
    void removeAll();
    void append(const char* text);
    void insertBefore(const char* text, unsigned int position, int n);
    bool removeSub(unsigned int start, unsigned int count);
    int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    int vprintf(const char* format, va_list args);
    int formatInt(int value, const char* format) { return printf(format, value); }
    int formatFloat(float value, const char* format) { return printf(format, (double)value); }
    void formatBool(bool value, bool upperCase);
    bool asInt(int& out) const;
    bool asFloat(float& out) const;
    bool asBool(bool& out) const;
    void toUpper();
    void toLower();
    void trimSpace();
    void tokenize(char separator, qxStringRefList* list) const;
    bool checkFileExtension(const char* extension) const;
    void appendFileExtension(const char* extension);
    void removeFileExtension(unsigned int n);
    void removePathFromFileName();
    void keepPathFromFileName();
    void keepFileExtension();
    bool operator==(const qxStringObj& other) const;
    bool operator==(const char* text) const;

    static bool checkFileExtension(const char* name, const char* extension);
    static int compareI(const char* a, const char* b);
    static int compareI(const char* a, const char* b, int n);
    static int contains(const char* text, const char* part, bool ignoreCase);
    static int length(const char* text);
    static bool isUpperCase(char c) { return c >= 'A' && c <= 'Z'; }
    static bool isLowerCase(char c) { return c >= 'a' && c <= 'z'; }
    static char upperCase(char c) { return isLowerCase(c) ? (char)(c - 'a' + 'A') : c; }
    static char lowerCase(char c) { return isUpperCase(c) ? (char)(c - 'A' + 'a') : c; }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_buffer = nullptr;
    static inline qxMetaField* k_length = nullptr;

    qxMemory* _buffer;
    unsigned int _length;

private:
    // Last index of '/' or '\' searching from the last character down to the second; -1 if none.
    int lastSeparator() const;
};

QX_DECLARE_OBJECT_LIST(qxStringObjList, qxTObjectList, qxStringObj)

} // namespace Qon::Core
