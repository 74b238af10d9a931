/*
 * Registers itself with the undo manager of one model at a time and passes the end of a
 * transaction to a window-side target as a selector call. The manager is reached through m_pModel,
 * so SetModel and the destructor leave it while they still hold that pointer.
 */
#include "view/document/dbobserver.h"

#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/views/responder.h"

CDBObserver::CDBObserver() : m_pModel(nullptr), m_pBeginTarget(nullptr), m_pEndTarget(nullptr) {}

CDBObserver::~CDBObserver()
{
    if (m_pModel != nullptr)
    {
        if (CUndoManager* pUndo = m_pModel->GetUndoManager())
            pUndo->RemoveListener(this);
    }
}

void CDBObserver::SetModel(CKorvantaModel* pModel)
{
    if (pModel == m_pModel)
        return;
    // Leaving comes before the assignment below, which drops the route to the old manager.
    if (m_pModel != nullptr)
    {
        if (CUndoManager* pUndo = m_pModel->GetUndoManager())
            pUndo->RemoveListener(this);
    }
    m_pModel = pModel;
    if (m_pModel != nullptr)
    {
        if (CUndoManager* pUndo = m_pModel->GetUndoManager())
            pUndo->AddListener(this);
    }
}

void CDBObserver::SetTransactionEndTarget(platform::Responder* target, const std::string& selector)
{
    m_pEndTarget = target;
    m_endSelector = selector;
}

void CDBObserver::OnTransactionBegin(int kind, UINT nIDName)
{
    if (m_pBeginTarget == nullptr)
        return;
    DBTransactionNotification notification(kind, nIDName, 0);
    m_pBeginTarget->performSelector(m_beginSelector, &notification);
}

void CDBObserver::OnTransactionEnd(int kind, UINT nIDName, UINT flags)
{
    if (m_pEndTarget == nullptr)
        return;
    // The notification lives in this stack frame, so its address is good only during the call.
    DBTransactionNotification notification(kind, nIDName, flags);
    m_pEndTarget->performSelector(m_endSelector, &notification);
}

void CDBObserver::OnModelDestroyed(CKorvantaModel* pModel)
{
    if (pModel == m_pModel)
        m_pModel = nullptr;
}
