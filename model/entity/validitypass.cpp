#include "model/entity/validitypass.h"

#include <algorithm>

#include "model/components/component.h"
#include "model/entity/entity.h"
#include "model/root/korvantamodel.h"

CValidityPass* CValidityPass::s_pCurrent = nullptr;
unsigned int CValidityPass::s_nRun = 0;
unsigned int CValidityPass::s_nReadRun = 0;
bool CValidityPass::s_bReadComplete = false;
size_t CValidityPass::s_nPending = 0;

CValidityPass::CValidityPass()
    : m_pOuter(s_pCurrent), m_bSavedSuspension(CKorvantaModel::s_bSuspendValidityChecks)
{
    s_pCurrent = this;
    CKorvantaModel::s_bSuspendValidityChecks = false;
    // The run a read reserved takes the reader's proofs over, once.
    if (m_pOuter == nullptr && s_bReadComplete && s_nReadRun != 0 && s_nReadRun == s_nRun)
        s_nReadRun = 0;
    else
        NextRun();
}

CValidityPass::CReadScope::CReadScope()
{
    // Only the outermost read proves: a nested one (or one inside a run) could hand its proofs to a
    // run over other entities. No run follows a read while checks are suspended.
    s_bReadComplete = false;
    if (s_pCurrent == nullptr && s_nReadRun == 0 && !CKorvantaModel::s_bSuspendValidityChecks)
    {
        NextRun();
        s_nReadRun = s_nRun;
    }
    else
    {
        s_nReadRun = 0;
    }
}

CValidityPass::~CValidityPass()
{
    // Erasing one entity may set others aside again (a vertex with its last edge): keep going.
    for (size_t i = 0; i < m_pending.size(); ++i)
        m_pending[i]->Erase();
    s_nPending -= m_pending.size();
    s_pCurrent = m_pOuter;
    CKorvantaModel::s_bSuspendValidityChecks = m_bSavedSuspension;
    // The outer run, if any, goes on over a model this one may have changed.
    NextRun();
}

void CValidityPass::Erase(CEntity* pEntity)
{
    if (pEntity == nullptr)
        return;
    if (s_pCurrent == nullptr)
    {
        pEntity->Erase();
        return;
    }
    auto& pending = s_pCurrent->m_pending;
    if (std::find(pending.begin(), pending.end(), pEntity) == pending.end())
    {
        pending.push_back(pEntity);
        ++s_nPending;
    }
}

void CValidityPass::EraseFrom(CEntity* pEntity, CComponent* pComponent)
{
    if (pEntity == nullptr)
        return;
    if (pComponent != nullptr)
        pComponent->RemoveEntity(pEntity);
    Erase(pEntity);
}

bool CValidityPass::IsErasePendingSlow(const CEntity* pEntity)
{
    for (const CValidityPass* pPass = s_pCurrent; pPass != nullptr; pPass = pPass->m_pOuter)
        if (std::find(pPass->m_pending.begin(), pPass->m_pending.end(), pEntity) != pPass->m_pending.end())
            return true;
    return false;
}
