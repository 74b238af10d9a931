/*
 * Manages raw byte blocks that objects hold through memory-reference fields. A field is first
 * declared as a byte block, then resized and read through the same field pointer. Resizing
 * allocates anew and copies, so pointers taken earlier with qxGfxBlock are stale after a success.
 */
#include "engine/gfx/qxGfxMemory.h"

#include <algorithm>
#include <cstring>

#include "engine/core/qxObject.h"
#include "engine/core/qxRefMetaField.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Gfx
{

bool qxGfxResizeBlock(Core::qxObject* obj, Core::qxMetaField* field, unsigned long long oldBytes,
                      unsigned long long newBytes, bool zeroRest)
{
    auto* blockField = static_cast<Core::qxMemoryRefMetaField*>(field);
    unsigned char* old = qxGfxBlock(obj, field);
    // Checked first, so that the narrowing to unsigned int below can't lose bits.
    if (newBytes > kMaxGfxBlockBytes)
        return false;
    if (newBytes == 0)
    {
        blockField->setPointer(obj, nullptr);
        if (old)
            obj->free(old);
        return true;
    }
    if (blockField->allocateFieldMemory(obj, (unsigned int)newBytes, obj->getMemoryPool()) != Qon::kSuccess)
    {
        // Puts the old pointer back, so a failed call leaves the field as it was.
        blockField->setPointer(obj, old);
        return false;
    }
    unsigned char* fresh = qxGfxBlock(obj, field);
    // Without an old block `oldBytes` is ignored. Growing from 100 to 160 bytes copies 100 and
    // zeroes 60; shrinking from 160 to 100 copies 100 and zeroes none.
    unsigned long long kept = old ? std::min(oldBytes, newBytes) : 0;
    if (kept)
        std::memcpy(fresh, old, (size_t)kept);
    if (zeroRest)
        std::memset(fresh + kept, 0, (size_t)(newBytes - kept));
    if (old)
        obj->free(old);
    return true;
}

unsigned char* qxGfxBlock(const Core::qxObject* obj, Core::qxMetaField* field)
{
    return reinterpret_cast<unsigned char*>(static_cast<Core::qxMemoryRefMetaField*>(field)->get(obj));
}

void qxGfxDeclareByteBlock(Core::qxMetaField* field)
{
    auto* blockField = static_cast<Core::qxMemoryRefMetaField*>(field);
    // With one-byte elements, element count and byte count are the same number.
    blockField->_memType = Core::qxUnsignedCharMetaField::_MetaField;
    blockField->_destruct = true;
}

} // namespace Qon::Gfx
