#include "engine/core/qxMemory.h"

#include <cstdio>
#include <cstring>

#include "engine/core/qxFile.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/core/qxOutput.h"
#include "engine/core/qxSmartPointer.h"

namespace Qon::Core
{

namespace
{

qxMemoryPool* current()
{
    return qxMemoryPool::_CurrentMemoryPool;
}
qxMemoryPool* orCurrent(qxMemoryPool* pool)
{
    return pool ? pool : current();
}

char* copyText(void* block, const char* text, size_t length)
{
    if (block)
        std::memcpy(block, text, length + 1);
    return static_cast<char*>(block);
}

} // namespace

// ---- qxMallocMemory

uint32_t qxMallocMemory::word(int i) const
{
    uint32_t w;
    std::memcpy(&w, reinterpret_cast<const char*>(this) + 4 * i, 4);
    return w;
}

void qxMallocMemory::setWord(int i, uint32_t value)
{
    std::memcpy(reinterpret_cast<char*>(this) + 4 * i, &value, 4);
}

bool qxMallocMemory::isLongForm(const void* data)
{
    uint32_t w;
    std::memcpy(&w, static_cast<const char*>(data) - 4, 4);
    return (w & kLongForm) != 0;
}

qxMallocMemory* qxMallocMemory::fromData(const void* data)
{
    return reinterpret_cast<qxMallocMemory*>(const_cast<char*>(static_cast<const char*>(data)) -
                                             headerLength(data));
}

void* qxMallocMemory::getData() const
{
    return const_cast<char*>(reinterpret_cast<const char*>(this)) + getHeaderLength();
}

unsigned int qxMallocMemory::getSize() const
{
    uint32_t w0 = word(0);
    unsigned int size = (w0 >> 4) & 0xFFFFFu;
    if (w0 & kLongForm)
        size |= (word(2) & 0xFFFu) << 20;
    return size;
}

unsigned int qxMallocMemory::getPoolPosition() const
{
    uint32_t w0 = word(0);
    unsigned int position = (w0 >> 24) & 31u;
    if (w0 & kLongForm)
        position |= ((word(2) >> 12) & 0xFFFu) << 5;
    return position;
}

qxMemoryPool* qxMallocMemory::getMemoryPool() const
{
    return qxMemoryPool::getMemoryPoolByIndex(2 * getPoolPosition());
}

unsigned short qxMallocMemory::getAlignmentDistance() const
{
    unsigned short d;
    std::memcpy(&d, reinterpret_cast<const char*>(this) - 2, 2);
    return d;
}

void qxMallocMemory::setAlignmentDistance(unsigned short distance)
{
    std::memcpy(reinterpret_cast<char*>(this) - 2, &distance, 2);
}

bool qxMallocMemory::needsLongForm(unsigned int size, unsigned int poolIndex, bool mapped,
                                   bool selfContiguous)
{
    return size > kMaxShortSize || poolIndex / 2 > kMaxShortPosition || mapped || selfContiguous;
}

void qxMallocMemory::setHeader(qxMemoryPool* pool, unsigned int size, unsigned int length,
                               unsigned int aligned, unsigned int gangMember, unsigned int mapped,
                               unsigned int selfContiguous)
{
    setHeader(qxMemoryPool::getMemoryPoolIndex(pool), size, length, aligned, gangMember, mapped,
              selfContiguous);
}

void qxMallocMemory::setHeader(unsigned int poolIndex, unsigned int size, unsigned int length,
                               unsigned int aligned, unsigned int gangMember, unsigned int mapped,
                               unsigned int selfContiguous)
{
    unsigned int position = poolIndex / 2;
    bool flags = (mapped & 1) || (selfContiguous & 1);
    bool longForm;
    unsigned int padding;
    if (size == 0xFFFFFFFFu && length != 0)
    {
        longForm = length > 0x100003u || position > kMaxShortPosition || flags;
        size = longForm ? length - 12 : length - 4;
        padding = longForm ? 2 : 0;
    }
    else
    {
        longForm = needsLongForm(size, poolIndex, mapped & 1, selfContiguous & 1);
        unsigned int rounded = (size + 3) & ~3u;
        unsigned int total = length ? length : (longForm ? 12 : 4) + rounded;
        padding = (total - rounded) / 4 - 1;
    }
    uint32_t w0 = ((position & 31u) << 24) | ((size & 0xFFFFFu) << 4) | ((padding & 7u) << 1);
    if (longForm)
        w0 |= kLongForm;
    if (aligned)
        w0 |= kAligned;
    if (gangMember & 1)
        w0 |= kGangMember;
    setWord(0, w0);
    if (longForm)
    {
        uint32_t w2 = 0x80000000u | (((position >> 5) & 0xFFFu) << 12) | ((size >> 20) & 0xFFFu);
        if (selfContiguous & 1)
            w2 |= kSelfContiguous;
        if (mapped & 1)
            w2 |= kMapped;
        setWord(2, w2);
    }
}

void* getGangAllocMemoryHeader(const void* block)
{
    const qxMallocMemory* header = qxMallocMemory::fromData(block);
    return const_cast<char*>(reinterpret_cast<const char*>(header)) - (header->isAligned() ? 6 : 4);
}

void* getArenaGangAllocMemoryHeader(const void* block)
{
    return getGangAllocMemoryHeader(block);
}

// ---- qxMemory: current pool

qxMemory* qxMemory::qxMalloc(unsigned int size)
{
    return current()->malloc(size);
}
qxMemory* qxMemory::qxMallocAligned(unsigned int size, unsigned short alignment)
{
    return current()->mallocAligned(size, alignment);
}
qxMemory* qxMemory::qxCalloc(unsigned int count, unsigned int size)
{
    return current()->calloc(count, size);
}
qxMemory* qxMemory::qxCallocAligned(unsigned int count, unsigned int size, unsigned short alignment)
{
    return current()->callocAligned(count, size, alignment);
}
char* qxMemory::qxStrdup(const char* text)
{
    size_t n = std::strlen(text);
    return copyText(qxMalloc((unsigned int)(n + 1)), text, n);
}
char* qxMemory::qxStrdupAligned(const char* text, unsigned short alignment)
{
    size_t n = std::strlen(text);
    return copyText(qxMallocAligned((unsigned int)(n + 1), alignment), text, n);
}

// ---- qxMemory: a named pool

qxMemory* qxMemory::qxMalloc(unsigned int size, qxMemoryPool* pool)
{
    return pool->malloc(size);
}
qxMemory* qxMemory::qxMallocAligned(unsigned int size, unsigned short alignment, qxMemoryPool* pool)
{
    return pool->mallocAligned(size, alignment);
}
qxMemory* qxMemory::qxCalloc(unsigned int count, unsigned int size, qxMemoryPool* pool)
{
    return pool->calloc(count, size);
}
qxMemory* qxMemory::qxCallocAligned(unsigned int count, unsigned int size, unsigned short alignment,
                                    qxMemoryPool* pool)
{
    return pool->callocAligned(count, size, alignment);
}
char* qxMemory::qxStrdup(const char* text, qxMemoryPool* pool)
{
    return pool->strdup(text);
}
char* qxMemory::qxStrdupAligned(const char* text, unsigned short alignment, qxMemoryPool* pool)
{
    return pool->strdupAligned(text, alignment);
}
qxMemory* qxMemory::qxRealloc(void* block, unsigned int size, qxMemoryPool* pool)
{
    return pool->realloc(block, size);
}
qxMemory* qxMemory::qxReallocAligned(void* block, unsigned int size, unsigned short alignment,
                                     qxMemoryPool* pool)
{
    return pool->reallocAligned(block, size, alignment);
}
void qxMemory::qxFree(void* block, qxMemoryPool* pool)
{
    pool->free(block);
}
qxMemory* qxMemory::qxMallocFromPool(unsigned int size, qxMemoryPool* pool)
{
    return pool->malloc(size);
}
qxMemory* qxMemory::qxMallocAlignedFromPool(unsigned int size, unsigned short alignment, qxMemoryPool* pool)
{
    return pool->mallocAligned(size, alignment);
}
char* qxMemory::qxStrdupFromPool(const char* text, qxMemoryPool* pool)
{
    return pool->strdup(text);
}
void qxMemory::qxFreeToPool(void* block, qxMemoryPool* pool)
{
    pool->free(block);
}

// ---- qxMemory: tracked

qxMemory* qxMemory::qxMallocTracked(unsigned int size, QX_TRACKING_PARAMS)
{
    return current()->mallocTracked(size, QX_TRACKING_ARGS_DEEPER(1));
}
qxMemory* qxMemory::qxMallocAlignedTracked(unsigned int size, unsigned short alignment, QX_TRACKING_PARAMS)
{
    return current()->mallocAlignedTracked(size, alignment, QX_TRACKING_ARGS_DEEPER(1));
}
qxMemory* qxMemory::qxCallocTracked(unsigned int count, unsigned int size, QX_TRACKING_PARAMS)
{
    return current()->callocTracked(count, size, QX_TRACKING_ARGS_DEEPER(1));
}
qxMemory* qxMemory::qxCallocAlignedTracked(unsigned int count, unsigned int size, unsigned short alignment,
                                           QX_TRACKING_PARAMS)
{
    return current()->callocAlignedTracked(count, size, alignment, QX_TRACKING_ARGS_DEEPER(1));
}
char* qxMemory::qxStrdupTracked(const char* text, QX_TRACKING_PARAMS)
{
    size_t n = std::strlen(text);
    return copyText(current()->mallocTracked((unsigned int)(n + 1), QX_TRACKING_ARGS_DEEPER(2)), text, n);
}
char* qxMemory::qxStrdupAlignedTracked(const char* text, unsigned short alignment, QX_TRACKING_PARAMS)
{
    size_t n = std::strlen(text);
    return copyText(
        current()->mallocAlignedTracked((unsigned int)(n + 1), alignment, QX_TRACKING_ARGS_DEEPER(2)), text,
        n);
}
qxMemory* qxMemory::qxMallocFromPoolTracked(unsigned int size, qxMemoryPool* pool, QX_TRACKING_PARAMS)
{
    return pool->mallocTracked(size, QX_TRACKING_ARGS_DEEPER(1));
}
qxMemory* qxMemory::qxMallocAlignedFromPoolTracked(unsigned int size, unsigned short alignment,
                                                   qxMemoryPool* pool, QX_TRACKING_PARAMS)
{
    return pool->mallocAlignedTracked(size, alignment, QX_TRACKING_ARGS_DEEPER(1));
}
char* qxMemory::qxStrdupFromPoolTracked(const char* text, qxMemoryPool* pool, QX_TRACKING_PARAMS)
{
    return pool->strdupTracked(text, QX_TRACKING_ARGS_DEEPER(2));
}
void qxMemory::qxFreeToPoolTracked(void* block, qxMemoryPool* pool, QX_TRACKING_PARAMS)
{
    if (block)
        pool->freeTracked(block, QX_TRACKING_ARGS_DEEPER(1));
}

// ---- qxMemory: the containing pool

void qxMemory::qxFree(void* block)
{
    if (!block)
        return;
    qxMemoryPool* pool = qxMemoryPool::getContainingMemoryPool(block);
    if (pool)
        pool->free(block);
}

qxMemory* qxMemory::qxRealloc(void* block, unsigned int size)
{
    if (!block)
        return qxMalloc(size);
    qxMemoryPool* pool = qxMemoryPool::getContainingMemoryPool(block);
    return pool ? pool->realloc(block, size) : nullptr;
}

qxMemory* qxMemory::qxReallocAligned(void* block, unsigned int size, unsigned short alignment)
{
    if (!block)
        return qxMallocAligned(size, alignment);
    qxMemoryPool* pool = qxMemoryPool::getContainingMemoryPool(block);
    return pool ? pool->reallocAligned(block, size, alignment) : nullptr;
}

void qxMemory::qxFreeTracked(void* block, QX_TRACKING_PARAMS)
{
    if (!block)
        return;
    qxMemoryPool* pool = qxMemoryPool::getContainingMemoryPool(block);
    if (pool)
        pool->freeTracked(block, QX_TRACKING_ARGS_DEEPER(1));
}

qxMemory* qxMemory::qxReallocTracked(void* block, unsigned int size, QX_TRACKING_PARAMS)
{
    if (!block)
        return qxMallocTracked(size, QX_TRACKING_ARGS_DEEPER(1));
    qxMemoryPool* pool = qxMemoryPool::getContainingMemoryPool(block);
    return pool ? pool->reallocTracked(block, size, QX_TRACKING_ARGS_DEEPER(1)) : nullptr;
}

qxMemory* qxMemory::qxReallocAlignedTracked(void* block, unsigned int size, unsigned short alignment,
                                            QX_TRACKING_PARAMS)
{
    if (!block)
        return qxMallocAlignedTracked(size, alignment, QX_TRACKING_ARGS_DEEPER(1));
    qxMemoryPool* pool = qxMemoryPool::getContainingMemoryPool(block);
    return pool ? pool->reallocAlignedTracked(block, size, alignment, QX_TRACKING_ARGS_DEEPER(1)) : nullptr;
}

qxMemory* qxMemory::_instantiate(unsigned int size)
{
    return qxMalloc(size);
}
qxMemory* qxMemory::_instantiate(unsigned int size, qxMemoryPool* pool)
{
    return orCurrent(pool)->malloc(size);
}

// ---- qxMemory: on an existing block

qxMemoryPool* qxMemory::getMemoryPool() const
{
    return qxMemoryPool::getContainingMemoryPool(this);
}

unsigned int qxMemory::getSize() const
{
    qxMemoryPool* pool = getMemoryPool();
    return pool ? pool->getMemorySize(this) : 0;
}

qxMemory* qxMemory::createCopy() const
{
    unsigned int size = getSize();
    qxMemory* copy = qxMalloc(size);
    if (copy)
        std::memcpy(copy, this, size);
    return copy;
}

void qxMemory::release(qxMemoryPool* pool)
{
    pool->free(this);
}

qxMemory* qxMemory::malloc(unsigned int size) const
{
    return getMemoryPool()->malloc(size);
}
qxMemory* qxMemory::mallocAligned(unsigned int size, unsigned short alignment) const
{
    return getMemoryPool()->mallocAligned(size, alignment);
}
qxMemory* qxMemory::calloc(unsigned int count, unsigned int size) const
{
    return getMemoryPool()->calloc(count, size);
}
qxMemory* qxMemory::callocAligned(unsigned int count, unsigned int size, unsigned short alignment) const
{
    return getMemoryPool()->callocAligned(count, size, alignment);
}
char* qxMemory::strdup(const char* text) const
{
    return getMemoryPool()->strdup(text);
}
char* qxMemory::strdupAligned(const char* text, unsigned short alignment) const
{
    return getMemoryPool()->strdupAligned(text, alignment);
}
qxMemory* qxMemory::realloc(void* block, unsigned int size) const
{
    return getMemoryPool()->realloc(block, size);
}
qxMemory* qxMemory::reallocAligned(void* block, unsigned int size, unsigned short alignment) const
{
    return getMemoryPool()->reallocAligned(block, size, alignment);
}
void qxMemory::free(void* block) const
{
    if (block)
        getMemoryPool()->free(block);
}

// ---- The memory dump

int qxMemory::dump(unsigned int unitSize, unsigned int unitsPerLine, unsigned int addressDigits,
                   const void* start, unsigned long long length, const char* filePath)
{
    qxSmartPointer<qxFile> file;
    if (filePath)
    {
        file.adopt(qxFile::_instantiateFromPool(nullptr));
        if (!file || !file->fopen(filePath, "w"))
            return 0;
    }
    auto emit = [&file](const char* format, auto... args)
    {
        if (file)
        {
            file->fprintf(format, args...);
        }
        else
        {
            qxOutput::toStandardOut(format, args...);
            qxOutput::flushStandardOut();
        }
    };
    static const char* const formats[] = {"%02x ",   "%04x ",   "%06x ",   "%08x ",
                                          "%010llx", "%012llx", "%014llx", "%016llx"};
    if (unitSize == 0)
        unitSize = 1;
    if (unitSize > 8)
        unitSize = 8;
    if (unitsPerLine == 0)
        unitsPerLine = 1; // a line must end
    const unsigned char* p = static_cast<const unsigned char*>(start);
    const unsigned char* end = p + length;
    while (p < end)
    {
        if (addressDigits)
        {
            unsigned long long address = reinterpret_cast<unsigned long long>(p);
            if (addressDigits > 7)
            {
                emit("0x%08llx: ", address);
            }
            else
            {
                unsigned long long mask = (1ull << (4 * addressDigits)) - 1;
                emit("0x%0*llx: ", (int)addressDigits, address & mask);
            }
        }
        for (unsigned int k = 0; k < unitsPerLine && p < end; ++k, p += unitSize)
        {
            unsigned long long value = 0;
            // The last unit may reach past the range; bytes past it read as zero.
            for (unsigned int b = 0; b < unitSize && p + b < end; ++b)
                value |= (unsigned long long)p[b] << (8 * b);
            if (unitSize <= 4)
                emit(formats[unitSize - 1], (unsigned int)value);
            else
                emit(formats[unitSize - 1], value);
        }
        emit("%s", "\n");
    }
    if (file)
        file->fclose();
    return 0;
}

} // namespace Qon::Core
