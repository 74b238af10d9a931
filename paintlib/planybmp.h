// The library's concrete bitmap: pixels in one block of the process heap.
#pragma once

#include "paintlib/plbmp.h"

class PLAnyBmp : public PLBmp
{
public:
    PLAnyBmp();
    ~PLAnyBmp() override;

protected:
    PLBYTE* allocBits(long long size) override;
    void freeBits(PLBYTE* bits) override;
};
