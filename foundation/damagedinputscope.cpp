/*
 * Keeps each thread's scopes as a stack linked through m_pOuter, with t_pInnermost as its top, so
 * scopes must end in reverse order.
 */
#include "foundation/damagedinputscope.h"

namespace
{
thread_local CDamagedInputScope* t_pInnermost = nullptr;
} // namespace

CDamagedInputScope::CDamagedInputScope() : m_pOuter(t_pInnermost)
{
    t_pInnermost = this;
}

CDamagedInputScope::~CDamagedInputScope()
{
    t_pInnermost = m_pOuter;
}

bool CDamagedInputScope::NoteFailedCheck()
{
    if (t_pInnermost == nullptr)
        return false;
    ++t_pInnermost->m_nFailedChecks;
    return true;
}
