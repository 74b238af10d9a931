/*
 * Moves buffer names from arrays that go away to the contexts that own them, and welds vertices
 * through a hash table. qxReleaseArrayBuffers retires each binding's names into its owner, where
 * they wait until takeRetired hands them over. The owner's state is read and written under its
 * mutex alone, while the welding works only on what its caller passes in.
 */
#include "engine/gfx/qxArrayBuffers.h"

#include <cstdint>
#include <cstring>

namespace Qon::Gfx
{

void qxBufferOwner::retire(unsigned int vertexBuffer, unsigned int indexBuffer, unsigned int elementBuffer)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // After close() the names are dropped, since the context's buffers went with it.
    if (!_open)
        return;
    for (unsigned int name : {vertexBuffer, indexBuffer, elementBuffer})
        if (name)
            _retired.push_back(name);
}

std::vector<unsigned int> qxBufferOwner::takeRetired()
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<unsigned int> names;
    // Swapping under the lock empties the list, so a name is handed out once and the caller
    // deletes without holding the mutex.
    names.swap(_retired);
    return names;
}

void qxBufferOwner::close()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _open = false;
    _retired.clear();
}

bool qxBufferOwner::isOpen()
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _open;
}

void qxReleaseArrayBuffers(qxArrayBuffers*& buffers)
{
    if (!buffers)
        return;
    // A binding shares ownership of its owner, so retire() can still be called when the context
    // has closed.
    for (qxArrayBinding& binding : buffers->bindings)
        if (binding.owner)
            binding.owner->retire(binding.vertexBuffer, binding.indexBuffer, binding.elementBuffer);
    delete buffers;
    buffers = nullptr;
}

namespace
{
uint64_t hashVertex(const unsigned char* vertex, int stride)
{
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int at = 0; at < stride; at += 4)
    {
        uint32_t word;
        std::memcpy(&word, vertex + at, sizeof word);
        h = (h ^ word) * 0xFF51AFD7ED558CCDull;
        // The table index comes from the low bits, so the high half is folded into them.
        h ^= h >> 32;
    }
    return h;
}
} // namespace

unsigned int qxWeldVertices(const unsigned char* data, unsigned int count, int stride,
                            std::vector<unsigned char>* unique, std::vector<unsigned int>* index)
{
    unique->clear();
    // Done before the checks: refused input still leaves `count` zeros here, beside an empty
    // `unique`.
    index->assign(count, 0);
    if (!data || count == 0 || stride <= 0 || stride % 4)
        return 0;
    // Open addressing, at most half full.
    size_t size = 16;
    // Ten vertices need 20 slots and get 32; the power of two lets a mask replace the modulo.
    while (size < (size_t)count * 2)
        size *= 2;
    // Can't clash with a vertex number, which stays below `count`.
    constexpr unsigned int kEmpty = 0xFFFFFFFFu;
    std::vector<unsigned int> table(size, kEmpty);
    const size_t mask = size - 1;
    unique->reserve((size_t)count * (size_t)stride / 2);
    unsigned int distinct = 0;
    // For vertices A, B, A, C the index becomes 0, 1, 0, 2 and the answer is 3.
    for (unsigned int v = 0; v < count; ++v)
    {
        const unsigned char* vertex = data + (size_t)v * (size_t)stride;
        size_t slot = (size_t)hashVertex(vertex, stride) & mask;
        for (;;)
        {
            const unsigned int found = table[slot];
            if (found == kEmpty)
            {
                table[slot] = distinct;
                unique->insert(unique->end(), vertex, vertex + stride);
                (*index)[v] = distinct++;
                break;
            }
            // The bytes decide, not the hash, so 0.0 and -0.0 stay distinct.
            if (std::memcmp(unique->data() + (size_t)found * (size_t)stride, vertex, (size_t)stride) == 0)
            {
                (*index)[v] = found;
                break;
            }
            // Wraps at the end; the free half of the table guarantees that the probe stops.
            slot = (slot + 1) & mask;
        }
    }
    return distinct;
}

} // namespace Qon::Gfx
