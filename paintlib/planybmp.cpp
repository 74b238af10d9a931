/*
 * Allocates and frees a bitmap's pixels with malloc and free, charging them to the current decode
 * account if there is one.
 */
#include "paintlib/planybmp.h"

#include "paintlib/plexcept.h"

#include <cstdlib>

PLAnyBmp::PLAnyBmp() = default;

PLAnyBmp::~PLAnyBmp()
{
    // The base destructor could no longer reach this class's freeBits, so the pixels must go here.
    Clear();
}

PLBYTE* PLAnyBmp::allocBits(long long size)
{
    std::shared_ptr<PLDecodeAllowance::Account> account = PLDecodeAllowance::Current();
    // The bytes are taken before malloc and given back if it fails.
    if (account != nullptr && size > 0 && !account->TakeBytes(static_cast<uint64_t>(size)))
        throw PLTextException(PL_ERRNO_MEMORY, "The picture needs more memory than is left for it.");
    void* bits = size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
    if (!bits)
    {
        if (account != nullptr && size > 0)
            account->GiveBytes(static_cast<uint64_t>(size));
        throw PLTextException(PL_ERRNO_MEMORY, "Out of memory for the bitmap.");
    }
    m_pAccount = account;
    m_AccountBytes = account != nullptr ? static_cast<uint64_t>(size) : 0;
    return static_cast<PLBYTE*>(bits);
}

void PLAnyBmp::freeBits(PLBYTE* bits)
{
    std::free(bits);
    // The account is held weakly: if it has gone before the bitmap, there is nothing to refund.
    if (std::shared_ptr<PLDecodeAllowance::Account> account = m_pAccount.lock())
        account->GiveBytes(m_AccountBytes);
    m_pAccount.reset();
    m_AccountBytes = 0;
}
