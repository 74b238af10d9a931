#pragma once

#include <string>

#include "engine/core/qxDataList.h"
#include "engine/core/qxStringTable.h"

namespace Qon::Core
{

// Addresses are process pointers (64-bit here): stacks are lists of them, each ended by a 0.
typedef unsigned long long qxCodeAddress;

// Appends to `out` one value printed with a printf format taken from outside the program. The
// format must hold exactly one conversion that fits the value (integer or text, any length
// modifier); any other format prints nothing instead of reading arguments that are not there.
void qxAppendFormatted(std::string& out, const char* format, long long integer, const char* text,
                       bool isText);

// The pieces of the engine's report formats (call-stack locations and tracked events alike).
// Appends the character a backslash escape stands for: r, t or n; any other escape adds nothing.
void qxAppendEscape(std::string& out, char escaped);
// Reads text up to the `close` character, with backslash escapes, and leaves `p` after the close (or
// at the end of an unclosed text). An escaped close neither closes nor appears; a backslash that ends
// the text is kept as it is. The answer is cut to `limit` characters; `p` still passes the whole text.
std::string qxReadQuoted(const char*& p, char close, size_t limit);
// The part of a path after its last '/' or '\\'.
const char* qxFileNamePart(const char* path);

// Captures the calling thread's return addresses and resolves an address to a function name,
// offset, source file and line. The list holds the latest stack, ended by a zero word.
class qxCallStackTracer : public qxUnsignedLongList
{
    QX_DECLARE_CLASS(qxCallStackTracer)
public:
    qxCallStackTracer() {}

    virtual const qxCodeAddress* traceCallStack(int maxDepth, int skip);
    virtual bool supportsSymbols();
    virtual qxResult ConvertAddressToString(qxCodeAddress address, const char* format, char* buffer,
                                            int length);
    virtual qxResult ConvertAddressToComponents(qxCodeAddress address, char* name, int nameLength,
                                                int& offset, char* file, int fileLength, int& line);
    virtual void FormatLocationString(qxCodeAddress address, const char* name, int offset, const char* file,
                                      int line, const char* format, char* buffer, int length);
    virtual void preExitSetup();
    virtual void inExitSetup();

    static const char* _DefaultFormat;
};

// Distinct call stacks stored once, back to back; a stack's index is the word position of its
// first address.
class qxCallStackTable : public qxObject
{
    QX_DECLARE_CLASS(qxCallStackTable)
public:
    qxCallStackTable() {}

    virtual int getCount() const;
    virtual qxResult setCount(int n);
    virtual const qxCodeAddress* get(int index) const;
    virtual int append(const qxCodeAddress* stack);
    virtual int appendUnique(const qxCodeAddress* stack);
    virtual int find(const qxCodeAddress* stack) const;
    virtual int hash(const qxCodeAddress* stack) const;
    virtual void addHashCallStack(const qxCodeAddress* stack, int index);
    virtual void rehash(int size);

    int getCapacity() const { return _capacity; }
    void setCapacity(int n) { _capacity = n; }
    int getHashCapacity() const { return _hashCapacity; }
    void setHashCapacity(int n) { _hashCapacity = n; }
    void activate();
    void deactivate();
    bool isActive() const { return _callStacks->getCapacity() != 0; }
    qxResult reset() { return setCount(0); }

    static void dazRegisterInitialize();
    static inline qxMetaField* k_capacity = nullptr;
    static inline qxMetaField* k_hashCapacity = nullptr;
    static inline qxMetaField* k_callStacks = nullptr;
    static inline qxMetaField* k_hashIndex = nullptr;

    int _capacity;
    int _hashCapacity;
    qxUnsignedLongList* _callStacks;
    qxIntList* _hashIndex;

private:
    bool equalAt(int index, const qxCodeAddress* stack) const;
    int slotCount() const { return _hashIndex ? _hashIndex->getCount() : 0; }
};

// Resolved addresses, five words each: address, name position, offset, file position, line.
class qxLocationTable : public qxObject
{
    QX_DECLARE_CLASS(qxLocationTable)
public:
    qxLocationTable() {}

    virtual int getCount() const;
    virtual qxResult setCount(int n);
    virtual qxResult get(int number, qxCodeAddress& address, char* name, int nameLength, int& offset,
                         char* file, int fileLength, int& line) const;
    virtual int find(qxCodeAddress address) const;
    virtual qxResult find(qxCodeAddress address, char* name, int nameLength, int& offset, char* file,
                          int fileLength, int& line) const;
    virtual int appendUnique(qxCodeAddress address, const char* name, int offset, const char* file, int line);
    virtual int append(qxCodeAddress address, const char* name, int offset, const char* file, int line);
    virtual int hash(qxCodeAddress address) const;
    virtual void addHashLocation(qxCodeAddress address, int number);
    virtual void rehash(int size);

    int getCapacity() const { return _capacity; }
    void setCapacity(int n) { _capacity = n; }
    int getHashCapacity() const { return _hashCapacity; }
    void setHashCapacity(int n) { _hashCapacity = n; }
    void activate();
    void deactivate();
    bool isActive() const { return _capacity != 0; }
    qxResult reset();

    static void dazRegisterInitialize();
    static inline qxMetaField* k_capacity = nullptr;
    static inline qxMetaField* k_hashCapacity = nullptr;
    static inline qxMetaField* k_locations = nullptr;
    static inline qxMetaField* k_hashIndex = nullptr;
    static inline qxMetaField* k_symbolNames = nullptr;
    static inline qxMetaField* k_sourceFileNames = nullptr;

    int _capacity;
    int _hashCapacity;
    qxUnsignedLongList* _locations;
    qxIntList* _hashIndex;
    qxStringTable* _symbolNames;
    qxStringTable* _sourceFileNames;

private:
    int slotCount() const { return _hashIndex ? _hashIndex->getCount() : 0; }
};

// Prints the text of the current stack; the engine core supplies no text of its own.
class qxStackTrace : public qxObject
{
    QX_DECLARE_CLASS(qxStackTrace)
public:
    qxStackTrace() {}

    virtual const char* getStackText(int depth, int skip);
    void printStackTrace(int depth, int skip);
};

} // namespace Qon::Core
