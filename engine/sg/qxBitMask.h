// A growable set of bits in 32-bit words: bit i lives in word i / 32 under 1 << (i % 32). Readers
// test bits directly on the words.
#pragma once

#include "engine/core/qxDataList.h"
#include "engine/sg/qxSgLibrary.h"

namespace Qon::Sg
{

class qxBitMask : public Core::qxUnsignedIntList
{
    QX_DECLARE_SG_CLASS(qxBitMask)
public:
    qxBitMask() {}

    // Growing clears every new bit; shrinking leaves the dropped bits in the last word as they were.
    void setBitCount(unsigned int n);
    unsigned int getBitCount() const { return _bitCount; }
    void addBit(bool value);
    // Moves every higher bit down by one; nothing on an empty mask.
    void removeBit(unsigned int i);
    void setBit(unsigned int i) { getArray()[i >> 5] |= 1u << (i & 31); }
    void setBit(unsigned int i, bool value) { value ? setBit(i) : clearBit(i); }
    void clearBit(unsigned int i) { getArray()[i >> 5] &= ~(1u << (i & 31)); }
    bool isBitSet(unsigned int i) const { return (getArray()[i >> 5] & (1u << (i & 31))) != 0; }
    // Whole words: the bits above the count in the last word change too.
    void setAll();
    void clearAll();

    static void dazRegisterInitialize();
    static inline Core::qxMetaField* k_bitCount = nullptr;

    unsigned int _bitCount;
};

} // namespace Qon::Sg
