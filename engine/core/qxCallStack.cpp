#include "engine/core/qxCallStack.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/qxDataList.h"
#include "engine/core/qxDazCore.h"
#include "engine/core/qxHashSlots.h"
#include "engine/core/qxOutput.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"
#include "engine/core/qxStringTable.h"
#include "engine/core/qxSymbolTable.h"

namespace Qon::Core
{

// ---- Formatting one value with an outside printf format

void qxAppendFormatted(std::string& out, const char* format, long long integer, const char* text, bool isText)
{
    if (!format)
        return;
    int conversions = 0;
    char kind = 0;
    int longs = 0;
    for (const char* p = format; *p; ++p)
    {
        if (*p != '%')
            continue;
        if (p[1] == '%')
        {
            ++p;
            continue;
        }
        ++p;
        while (*p && std::strchr("-+ #0123456789.", *p))
            ++p;
        longs = 0;
        while (*p == 'l' || *p == 'h')
            longs += *p++ == 'l' ? 1 : 0;
        if (!*p)
            return;
        kind = *p;
        ++conversions;
    }
    if (conversions != 1)
        return;
    char piece[512];
    int n;
    if (kind == 's')
    {
        if (!isText || longs)
            return;
        n = std::snprintf(piece, sizeof piece, format, text ? text : "");
    }
    else if (std::strchr("diuxXoc", kind) && !isText)
    {
        if (kind == 'c')
            n = longs ? -1 : std::snprintf(piece, sizeof piece, format, (int)integer);
        else if (longs >= 1)
            n = std::snprintf(piece, sizeof piece, format, integer);
        else
            n = std::snprintf(piece, sizeof piece, format, (int)integer);
    }
    else
        return;
    if (n > 0)
        out.append(piece, (size_t)n < sizeof piece ? (size_t)n : sizeof piece - 1);
}

void qxAppendEscape(std::string& out, char escaped)
{
    if (escaped == 'r')
        out += '\r';
    else if (escaped == 't')
        out += '\t';
    else if (escaped == 'n')
        out += '\n';
}

std::string qxReadQuoted(const char*& p, char close, size_t limit)
{
    std::string text;
    while (*p && *p != close)
    {
        if (*p == '\\' && p[1])
        {
            qxAppendEscape(text, p[1]);
            p += 2;
            continue;
        }
        text += *p++;
    }
    if (*p == close)
        ++p;
    if (text.size() > limit)
        text.resize(limit);
    return text;
}

const char* qxFileNamePart(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash > backslash ? slash : backslash;
    return last ? last + 1 : path;
}

// ---- qxCallStackTracer

const char* qxCallStackTracer::_DefaultFormat = nullptr;

QX_IMPLEMENT_CLASS(qxCallStackTracer, qxUnsignedLongList, nullptr, nullptr, nullptr)

__attribute__((noinline)) const qxCodeAddress* qxCallStackTracer::traceCallStack(int maxDepth, int skip)
{
    enum
    {
        kMaxFrames = 256
    };
    void* frames[kMaxFrames];
    if (skip < 0)
        skip = 0;
    // This function's own frame is skipped too.
    int wanted = maxDepth < 0 ? 0 : maxDepth;
    int capture = wanted + skip + 1 < kMaxFrames - 4 ? wanted + skip + 1 : kMaxFrames - 4;
    int got = wanted > 0 ? backtrace(frames, capture + 4) : 0;
    // The caller's frame is the one that returns where this call returns; frames before it belong
    // to this function and to whatever stands between it and the unwinder.
    void* caller = __builtin_extract_return_addr(__builtin_return_address(0));
    int first = skip + 1;
    for (int i = 0; i < got && i < 5; ++i)
        if (frames[i] == caller)
        {
            first = i + skip;
            break;
        }
    int kept = got > first ? got - first : 0;
    if (kept > wanted)
        kept = wanted;
    resizeAndSetCount(kept + 1, (int)sizeof(qxCodeAddress));
    if (getCount() != kept + 1)
    {
        _count = 0;
        return nullptr;
    }
    for (int i = 0; i < kept; ++i)
        getArray()[i] = (qxCodeAddress)(uintptr_t)frames[first + i];
    getArray()[kept] = 0;
    return getArray();
}

// Names come from the engine core's symbol table when one is filled, else from the dynamic
// linker's symbols, which every Linux process has.
bool qxCallStackTracer::supportsSymbols()
{
    return true;
}

static void copyText(char* buffer, int length, const char* text)
{
    if (!buffer || length <= 0)
        return;
    std::strncpy(buffer, text ? text : "", (size_t)length);
    buffer[length - 1] = 0;
}

qxResult qxCallStackTracer::ConvertAddressToComponents(qxCodeAddress address, char* name, int nameLength,
                                                       int& offset, char* file, int fileLength, int& line)
{
    line = 0;
    qxSymbolTable* symbols = DazCore ? DazCore->_symbolTable : nullptr;
    unsigned int start = 0;
    qxCodeAddress bias = symbols ? symbols->getLoadBias() : 0;
    if (symbols && symbols->getCount() > 0 && address >= bias && address - bias <= 0xFFFFFFFFull &&
        symbols->find((unsigned int)(address - bias), name, nameLength, &start, nullptr, file, fileLength,
                      &line) == Qon::kSuccess)
    {
        offset = (int)((unsigned int)(address - bias) - start);
        return Qon::kSuccess;
    }
    Dl_info info{};
    if (address && dladdr(reinterpret_cast<void*>((uintptr_t)address), &info) && info.dli_sname)
    {
        int status = -1;
        char* readable = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        copyText(name, nameLength, status == 0 && readable ? readable : info.dli_sname);
        std::free(readable);
        offset = (int)(address - (qxCodeAddress)(uintptr_t)info.dli_saddr);
        copyText(file, fileLength, info.dli_fname);
        return Qon::kSuccess;
    }
    char text[32];
    std::snprintf(text, sizeof text, "0x%08llx", address);
    copyText(name, nameLength, text);
    offset = 0;
    copyText(file, fileLength, "");
    return Qon::kFailure;
}

qxResult qxCallStackTracer::ConvertAddressToString(qxCodeAddress address, const char* format, char* buffer,
                                                   int length)
{
    char name[256];
    char file[256];
    int offset = 0;
    int line = 0;
    qxResult result = ConvertAddressToComponents(address, name, 255, offset, file, 255, line);
    FormatLocationString(address, name, offset, file, line, format, buffer, length);
    return result;
}

void qxCallStackTracer::FormatLocationString(qxCodeAddress address, const char* name, int offset,
                                             const char* file, int line, const char* format, char* buffer,
                                             int length)
{
    if (!buffer || length <= 0)
        return;
    if (!format || !*format)
        format = _DefaultFormat;
    if (!format || !*format)
        format = "s+o'0x%x'";
    if (!name)
        name = "";
    if (!file)
        file = "";
    std::string out;
    for (const char* p = format; *p;)
    {
        char command = *p++;
        if (command == '"')
        {
            out += qxReadQuoted(p, '"', 254);
            continue;
        }
        if (command == '\\')
        {
            if (*p)
                qxAppendEscape(out, *p++);
            continue;
        }
        std::string custom;
        bool hasCustom = false;
        if (*p == '\'')
        {
            ++p;
            custom = qxReadQuoted(p, '\'', 254);
            hasCustom = true;
        }
        auto fmt = [&](const char* standard) { return hasCustom ? custom.c_str() : standard; };
        switch (command)
        {
        case 'a':
            qxAppendFormatted(out, hasCustom ? custom.c_str() : "0x%08llx", (long long)address, nullptr,
                              false);
            break;
        case 's':
            qxAppendFormatted(out, fmt("%s"), 0, name, true);
            break;
        case 'o':
            qxAppendFormatted(out, fmt("%d"), offset, nullptr, false);
            break;
        case 'p':
            if (*file)
                qxAppendFormatted(out, fmt("%s"), 0, file, true);
            break;
        case 'f':
            if (*file)
                qxAppendFormatted(out, fmt("%s"), 0, qxFileNamePart(file), true);
            break;
        case 'l':
            qxAppendFormatted(out, fmt("%d"), line, nullptr, false);
            break;
        default:
            out += command;
            break;
        }
    }
    size_t n = out.size() < (size_t)length ? out.size() : (size_t)length - 1;
    std::memcpy(buffer, out.data(), n);
    buffer[n] = 0;
}

void qxCallStackTracer::preExitSetup() {}
void qxCallStackTracer::inExitSetup() {}

// ---- qxCallStackTable

qxMetaField* qxCallStackTable::k_capacity = nullptr;
qxMetaField* qxCallStackTable::k_hashCapacity = nullptr;
qxMetaField* qxCallStackTable::k_callStacks = nullptr;
qxMetaField* qxCallStackTable::k_hashIndex = nullptr;

static const qxVoidFunction qxCallStackTable_regDependents[] = {&qxUnsignedIntList::dazRegister,
                                                                &qxIntList::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxCallStackTable, qxObject, &qxCallStackTable::dazRegisterInitialize, nullptr,
                   qxCallStackTable_regDependents)

void qxCallStackTable::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxCallStackTable, _capacity, qxIntMetaField),
        QX_FIELD(qxCallStackTable, _hashCapacity, qxIntMetaField),
        QX_FIELD(qxCallStackTable, _callStacks, qxObjectRefMetaField),
        QX_FIELD(qxCallStackTable, _hashIndex, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.declareReferences(
        {{2, qxUnsignedLongList::getClassTypeSafe(), true}, {3, qxIntList::getClassTypeSafe(), false}});
    declared.complete();
}

static int stackLength(const qxCodeAddress* stack)
{
    int n = 0;
    while (stack[n])
        ++n;
    return n;
}

int qxCallStackTable::getCount() const
{
    int n = 0;
    for (int i = 0; i < _callStacks->getCount(); ++i)
        if ((*_callStacks)[i] == 0)
            ++n;
    return n;
}

qxResult qxCallStackTable::setCount(int n)
{
    if (n <= 0)
    {
        _callStacks->_count = 0;
        rehash(_hashCapacity);
        return Qon::kSuccess;
    }
    int seen = 0;
    for (int i = 0; i < _callStacks->getCount(); ++i)
        if ((*_callStacks)[i] == 0 && ++seen == n)
        {
            _callStacks->_count = i + 1;
            rehash(_hashCapacity);
            return Qon::kSuccess;
        }
    return Qon::kFailure;
}

const qxCodeAddress* qxCallStackTable::get(int index) const
{
    int count = _callStacks->getCount();
    if (index < 0 || index >= count)
        return nullptr;
    if (index > 0 && (*_callStacks)[index - 1] != 0)
        return nullptr;
    return _callStacks->getArray() + index;
}

bool qxCallStackTable::equalAt(int index, const qxCodeAddress* stack) const
{
    const qxCodeAddress* stored = get(index);
    if (!stored)
        return false;
    int n = stackLength(stack);
    if (index + n >= _callStacks->getCount())
        return false;
    return std::memcmp(stored, stack, sizeof(qxCodeAddress) * (size_t)(n + 1)) == 0;
}

int qxCallStackTable::hash(const qxCodeAddress* stack) const
{
    int n = slotCount();
    if (!stack || n <= 0)
        return 0;
    unsigned int sum = 0;
    for (const qxCodeAddress* p = stack; *p; ++p)
        sum += (unsigned int)*p;
    return (int)(sum % (unsigned int)n);
}

int qxCallStackTable::find(const qxCodeAddress* stack) const
{
    if (!stack)
        return -1;
    int n = slotCount();
    if (n > 0)
        return qxHashSlots::find(_hashIndex, hash(stack), [&](int index) { return equalAt(index, stack); });
    int count = _callStacks->getCount();
    for (int index = 0; index < count;)
    {
        if (equalAt(index, stack))
            return index;
        while (index < count && (*_callStacks)[index] != 0)
            ++index;
        ++index;
    }
    return -1;
}

int qxCallStackTable::append(const qxCodeAddress* stack)
{
    if (!stack)
        return -1;
    int index = _callStacks->getCount();
    int n = stackLength(stack) + 1;
    _callStacks->qxDataList::append(n, stack, (int)sizeof(qxCodeAddress));
    if (_callStacks->getCount() != index + n)
        return -1;
    if (slotCount() > 0)
        addHashCallStack(stack, index);
    return index;
}

int qxCallStackTable::appendUnique(const qxCodeAddress* stack)
{
    int index = find(stack);
    return index >= 0 ? index : append(stack);
}

void qxCallStackTable::addHashCallStack(const qxCodeAddress* stack, int index)
{
    qxHashSlots::enter(this, _hashIndex, hash(stack), index);
}

void qxCallStackTable::rehash(int size)
{
    _hashCapacity = size;
    if (!qxHashSlots::readyIndex(this, k_hashIndex, _hashIndex, size))
        return;
    int count = _callStacks->getCount();
    for (int index = 0; index < count;)
    {
        int before = slotCount();
        addHashCallStack(_callStacks->getArray() + index, index);
        if (slotCount() != before)
            return; // a nested rebuild entered everything
        while (index < count && (*_callStacks)[index] != 0)
            ++index;
        ++index;
    }
}

void qxCallStackTable::activate()
{
    _callStacks->setCapacity(_capacity, (int)sizeof(qxCodeAddress));
    rehash(_hashCapacity);
}

void qxCallStackTable::deactivate()
{
    _callStacks->setCapacity(0, (int)sizeof(qxCodeAddress));
    _callStacks->_count = 0;
    if (_hashIndex)
    {
        _hashIndex->setCapacity(0, 4);
        _hashIndex->_count = 0;
    }
}

// ---- qxLocationTable

qxMetaField* qxLocationTable::k_capacity = nullptr;
qxMetaField* qxLocationTable::k_hashCapacity = nullptr;
qxMetaField* qxLocationTable::k_locations = nullptr;
qxMetaField* qxLocationTable::k_hashIndex = nullptr;
qxMetaField* qxLocationTable::k_symbolNames = nullptr;
qxMetaField* qxLocationTable::k_sourceFileNames = nullptr;

static const qxVoidFunction qxLocationTable_regDependents[] = {
    &qxUnsignedIntList::dazRegister, &qxIntList::dazRegister, &qxStringTable::dazRegister, nullptr};
QX_IMPLEMENT_CLASS(qxLocationTable, qxObject, &qxLocationTable::dazRegisterInitialize, nullptr,
                   qxLocationTable_regDependents)

void qxLocationTable::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {
        QX_FIELD(qxLocationTable, _capacity, qxIntMetaField),
        QX_FIELD(qxLocationTable, _hashCapacity, qxIntMetaField),
        QX_FIELD(qxLocationTable, _locations, qxObjectRefMetaField),
        QX_FIELD(qxLocationTable, _hashIndex, qxObjectRefMetaField),
        QX_FIELD(qxLocationTable, _symbolNames, qxObjectRefMetaField),
        QX_FIELD(qxLocationTable, _sourceFileNames, qxObjectRefMetaField),
    };
    qxFieldDeclarations declared(_Meta, fields);
    declared.declareReferences({{2, qxUnsignedLongList::getClassTypeSafe(), true},
                                {3, qxIntList::getClassTypeSafe(), true},
                                {4, qxStringTable::getClassTypeSafe(), true},
                                {5, qxStringTable::getClassTypeSafe(), true}});
    declared.complete();
}

int qxLocationTable::getCount() const
{
    return _locations->getCount() / 5;
}

qxResult qxLocationTable::setCount(int n)
{
    if (n < 0)
        return Qon::kFailure;
    _locations->resizeAndSetCount(5 * n, (int)sizeof(qxCodeAddress));
    return _locations->getCount() == 5 * n ? Qon::kSuccess : Qon::kFailure;
}

qxResult qxLocationTable::get(int number, qxCodeAddress& address, char* name, int nameLength, int& offset,
                              char* file, int fileLength, int& line) const
{
    if (number < 0 || number >= getCount())
        return Qon::kFailure;
    const qxCodeAddress* r = _locations->getArray() + 5 * (size_t)number;
    address = r[0];
    copyText(name, nameLength, _symbolNames->get((int)r[1]));
    offset = (int)r[2];
    copyText(file, fileLength, _sourceFileNames->get((int)r[3]));
    line = (int)r[4];
    return Qon::kSuccess;
}

int qxLocationTable::hash(qxCodeAddress address) const
{
    int n = slotCount();
    return n > 0 ? (int)(address % (qxCodeAddress)n) : 0;
}

int qxLocationTable::find(qxCodeAddress address) const
{
    int n = slotCount();
    int count = getCount();
    const qxCodeAddress* words = _locations->getArray();
    if (n <= 0)
    {
        for (int i = 0; i < count; ++i)
            if (words[5 * (size_t)i] == address)
                return i;
        return -1;
    }
    return qxHashSlots::find(_hashIndex, hash(address),
                             [&](int number)
                             { return number < count && words[5 * (size_t)number] == address; });
}

qxResult qxLocationTable::find(qxCodeAddress address, char* name, int nameLength, int& offset, char* file,
                               int fileLength, int& line) const
{
    int number = find(address);
    qxCodeAddress found;
    return number < 0 ? Qon::kFailure : get(number, found, name, nameLength, offset, file, fileLength, line);
}

int qxLocationTable::append(qxCodeAddress address, const char* name, int offset, const char* file, int line)
{
    int known = find(address);
    if (known >= 0)
        return known;
    int number = getCount();
    int namePosition = name && *name ? _symbolNames->appendUnique(name) : -1;
    int filePosition = file && *file ? _sourceFileNames->appendUnique(file) : -1;
    qxCodeAddress words[5] = {address, (qxCodeAddress)(long long)namePosition,
                              (qxCodeAddress)(long long)offset, (qxCodeAddress)(long long)filePosition,
                              (qxCodeAddress)(long long)line};
    _locations->qxDataList::append(5, words, (int)sizeof(qxCodeAddress));
    if (getCount() != number + 1)
        return -1;
    addHashLocation(address, number);
    return number;
}

int qxLocationTable::appendUnique(qxCodeAddress address, const char* name, int offset, const char* file,
                                  int line)
{
    int number = find(address);
    return number >= 0 ? number : append(address, name, offset, file, line);
}

void qxLocationTable::addHashLocation(qxCodeAddress address, int number)
{
    qxHashSlots::enter(this, _hashIndex, hash(address), number);
}

void qxLocationTable::rehash(int size)
{
    if (size < 0)
        size = 0;
    _hashCapacity = size;
    _hashIndex->resizeAndSetCount(size, 4);
    if (_hashIndex->getCount() != size)
        _hashIndex->_count = 0;
    _hashIndex->setAll(-1);
    int count = getCount();
    for (int i = 0; i < count; ++i)
    {
        int before = slotCount();
        addHashLocation(_locations->getArray()[5 * (size_t)i], i);
        if (slotCount() != before)
            return;
    }
}

void qxLocationTable::activate()
{
    _locations->setCapacity(5 * _capacity, (int)sizeof(qxCodeAddress));
    rehash(_hashCapacity);
    _symbolNames->setCapacity(4 * _capacity);
    _symbolNames->setHashCapacity(_capacity);
    _symbolNames->activate();
    _sourceFileNames->setCapacity(4096);
    _sourceFileNames->setHashCapacity(256);
    _sourceFileNames->activate();
}

void qxLocationTable::deactivate()
{
    _locations->setCapacity(0, (int)sizeof(qxCodeAddress));
    _locations->_count = 0;
    _hashIndex->setCapacity(0, 4);
    _hashIndex->_count = 0;
    _symbolNames->deactivate();
    _sourceFileNames->deactivate();
}

qxResult qxLocationTable::reset()
{
    _locations->_count = 0;
    _symbolNames->reset();
    _sourceFileNames->reset();
    rehash(_hashCapacity);
    return Qon::kSuccess;
}

// ---- qxStackTrace

QX_IMPLEMENT_ABSTRACT_CLASS(qxStackTrace, qxObject, nullptr, nullptr, nullptr)

const char* qxStackTrace::getStackText(int, int)
{
    return nullptr;
}

void qxStackTrace::printStackTrace(int depth, int skip)
{
    const char* text = getStackText(depth, skip + 1);
    if (!text)
        return;
    qxOutput::toStandardOut("%s\n", text);
    qxOutput::flushStandardOut();
}

} // namespace Qon::Core
