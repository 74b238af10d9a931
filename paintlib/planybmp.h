// The library's concrete bitmap: pixels in one block of the process heap. Pixels made while a decode
// allowance is installed are taken from it, and given back to it when they go.
#pragma once

#include "paintlib/plbmp.h"
#include "paintlib/pldecodeallowance.h"

#include <memory>

class PLAnyBmp : public PLBmp
{
public:
    PLAnyBmp();
    ~PLAnyBmp() override;

protected:
    PLBYTE* allocBits(long long size) override;
    void freeBits(PLBYTE* bits) override;

private:
    std::weak_ptr<PLDecodeAllowance::Account> m_pAccount;
    uint64_t m_AccountBytes = 0;
};
