/*
 * Keeps a per-thread chain of allowances, each with a shared account of bytes and work.
 * PLHeldBytes picks up the current account when constructed, so an allowance installed later does
 * not affect it.
 */
#include "paintlib/pldecodeallowance.h"

#include "paintlib/plexcept.h"

#include <algorithm>

namespace
{
thread_local PLDecodeAllowance* t_pInnermost = nullptr;
}

bool PLDecodeAllowance::Account::TakeBytes(uint64_t bytes)
{
    const uint64_t held = m_held.load();
    // With 100 allowed and 70 held, 30 fit and 31 are refused.
    if (bytes > m_bytes - std::min(held, m_bytes))
    {
        m_refusedBytes = true;
        return false;
    }
    m_peak = std::max(m_peak, m_held.fetch_add(bytes) + bytes);
    return true;
}

void PLDecodeAllowance::Account::GiveBytes(uint64_t bytes)
{
    uint64_t held = m_held.load();
    // Retries when another thread changed the count meanwhile; the subtraction stops at zero
    // rather than wrapping.
    while (!m_held.compare_exchange_weak(held, held - std::min(held, bytes)))
    {
    }
}

bool PLDecodeAllowance::Account::TakeWork(uint64_t samples)
{
    // The sum stops at the largest value instead of wrapping. Once work was refused, every later
    // call is refused too.
    m_workDone += std::min(samples, UINT64_MAX - m_workDone);
    if (m_workDone > m_work)
        m_refusedWork = true;
    return !m_refusedWork;
}

uint64_t PLDecodeAllowance::Account::GetBytesLeft() const
{
    return m_bytes - std::min<uint64_t>(m_held, m_bytes);
}

uint64_t PLDecodeAllowance::Account::GetWorkLeft() const
{
    return m_work - std::min(m_workDone, m_work);
}

PLDecodeAllowance::PLDecodeAllowance(uint64_t bytes, uint64_t work)
    : m_pAccount(std::make_shared<Account>(bytes, work)), m_pOuter(t_pInnermost)
{
    t_pInnermost = this;
}

PLDecodeAllowance::~PLDecodeAllowance()
{
    // Allowances must go in reverse order of creation, on the thread that made them.
    t_pInnermost = m_pOuter;
}

std::shared_ptr<PLDecodeAllowance::Account> PLDecodeAllowance::Current()
{
    return t_pInnermost != nullptr ? t_pInnermost->m_pAccount : nullptr;
}

PLHeldBytes::PLHeldBytes() : m_pAccount(PLDecodeAllowance::Current()) {}

PLHeldBytes::~PLHeldBytes()
{
    GiveAll();
}

void PLHeldBytes::Take(uint64_t bytes)
{
    if (m_pAccount == nullptr)
        return;
    if (!m_pAccount->TakeBytes(bytes))
        throw PLTextException(PL_ERRNO_MEMORY, "The picture needs more memory than is left for it.");
    // Raised only after success, so GiveAll returns exactly what was taken.
    m_Held += bytes;
}

void PLHeldBytes::GiveAll()
{
    if (m_pAccount != nullptr)
        m_pAccount->GiveBytes(m_Held);
    m_Held = 0;
}
