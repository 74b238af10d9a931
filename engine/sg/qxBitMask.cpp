/*
 * Keeps the bit count and the word list in step: setBitCount is where both change, and addBit and
 * removeBit go through it. Growth that finds no memory leaves the bit count as it was, which
 * addBit checks before it writes the new bit.
 */
#include "engine/sg/qxBitMask.h"

#include "engine/core/qxMetaObject.h"
#include "engine/core/qxScalarMetaField.h"

namespace Qon::Sg
{

using namespace Qon::Core;

QX_IMPLEMENT_SG_CLASS(qxBitMask, ::Qon::Core::qxUnsignedIntList, &qxBitMask::dazRegisterInitialize, nullptr,
                      nullptr)

void qxBitMask::dazRegisterInitialize()
{
    static const qxFieldDeclaration fields[] = {QX_FIELD(qxBitMask, _bitCount, qxUnsignedIntMetaField)};
    qxFieldDeclarations declared(_Meta, fields);
    declared.complete();
}

void qxBitMask::setBitCount(unsigned int n)
{
    unsigned int old = _bitCount;
    // Rounds up to whole words: 32 bits need one, 33 need two.
    int words = (int)((n + 31u) / 32u);
    if (old >= n)
    {
        _bitCount = n;
        if (words > _capacity)
            resizeAndSetCount(words, 4);
        else
            _count = words;
        return;
    }
    int w = _count;
    resizeAndSetCount(words, 4);
    if (_count != words)
        return; // no memory: the mask keeps its old length
    _bitCount = n;
    unsigned int* data = getArray();
    // Shrinking may have left stale bits above the old count: with old = 5 the mask 31 keeps bits
    // 0 to 4.
    if ((old & 31u) != 0 && w > 0)
        data[w - 1] &= (1u << (old & 31u)) - 1u;
    for (int i = w; i < words; ++i)
        data[i] = 0;
}

void qxBitMask::addBit(bool value)
{
    unsigned int old = _bitCount;
    setBitCount(old + 1);
    if (_bitCount == old + 1)
        setBit(old, value);
}

void qxBitMask::removeBit(unsigned int i)
{
    if (_bitCount == 0)
        return;
    // Ascending order reads each bit before it is overwritten.
    for (unsigned int j = i; j + 1 < _bitCount; ++j)
        setBit(j, isBitSet(j + 1));
    setBitCount(_bitCount - 1);
}

void qxBitMask::setAll()
{
    for (int i = 0; i < _count; ++i)
        getArray()[i] = 0xFFFFFFFFu;
}

void qxBitMask::clearAll()
{
    for (int i = 0; i < _count; ++i)
        getArray()[i] = 0;
}

} // namespace Qon::Sg
