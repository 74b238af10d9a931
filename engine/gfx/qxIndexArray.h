// Vertex indices (16 or 32 bits wide) and per-primitive lengths of strips and fans.
#pragma once

#include "engine/core/qxObject.h"
#include "engine/gfx/qxGfxTypes.h"

namespace Qon::Gfx
{

class qxVisualContext;

class qxIndexArray : public Core::qxObject
{
    QX_DECLARE_CLASS(qxIndexArray)
public:
    enum Width
    {
        k16Bit = 0,
        k32Bit = 1
    };

    qxIndexArray() {}

    // A file may claim more indices than its block holds, or a width that does not exist: the
    // count is cut to the block (to 0 for an unknown width).
    void postFileRead() override;

    // Sizes the array for `count` indices of `width` (0: 16-bit, 1: 32-bit); indices that remain
    // keep their values when the width is unchanged. Answers 1 on success, 0 when out of range.
    int configure(unsigned int count, unsigned int flags, int width, qxVisualContext* context);

    unsigned int getCount() const { return _count; }
    unsigned int getFlags() const { return _flags; }
    int getWidth() const { return _width; }
    int getIndexSize() const { return _width == k32Bit ? 4 : 2; }
    void setIndex(unsigned int i, unsigned int value);
    unsigned int getIndex(unsigned int i) const;
    const unsigned char* getData() const;
    // The largest index held, or -1 when empty; drawing checks it against the vertex count.
    long long getMaxIndex(unsigned int first, unsigned int count) const;

    // Direct access from index _first on (the component field is not used).
    qxResult lock(qxComponentEditInfo* info);
    void unlock(qxComponentEditInfo* info, int readOnly);
    // Changes with every edit (configure, setIndex, lock), for whoever caches the indices, as the
    // contexts' buffer objects do; no two arrays, nor two states of one, share a value.
    unsigned long long getRevision() const { return _revision; }

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_count = nullptr;
    static inline Core::qxMetaField* k_flags = nullptr;
    static inline Core::qxMetaField* k_width = nullptr;
    static inline Core::qxMetaField* k_data = nullptr;

    unsigned int _count;
    unsigned int _flags;
    int _width;
    Core::qxMemory* _data;

private:
    void edited();

    unsigned long long _revision = 0;
};

// Lengths of the primitives of a strip or fan geometry, one 32-bit count each.
class qxPrimLengthArray : public Core::qxObject
{
    QX_DECLARE_CLASS(qxPrimLengthArray)
public:
    qxPrimLengthArray() {}

    // The count is cut to what the block read from a file holds.
    void postFileRead() override;

    // Sizes the array for `count` lengths of `bits` (only 32 is known) keeping those that remain.
    int configure(unsigned int count, unsigned int bits, unsigned int flags);
    unsigned int getCount() const { return _count; }
    void setPrimitiveLength(unsigned int i, unsigned int length);
    unsigned int getPrimitiveLength(unsigned int i) const;
    // The sum of lengths [first, first + count), clipped to the array.
    unsigned long long sumLengths(unsigned int first, unsigned int count) const;

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_count = nullptr;
    static inline Core::qxMetaField* k_flags = nullptr;
    static inline Core::qxMetaField* k_data = nullptr;

    unsigned int _count;
    unsigned int _flags;
    Core::qxMemory* _data;
};

} // namespace Qon::Gfx
