/*
 * Begin gets its operation in one of three ways: it joins the open one, reopens the last committed
 * one or starts a new one. The outermost End stores the serial and model that the next Begin
 * compares.
 */
#include "view/document/undocombiner.h"

#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"

namespace
{

constexpr UINT kDefaultCommitFlags = 3;

CUndoManager* ActiveUndoManager()
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    return pModel ? pModel->GetUndoManager() : nullptr;
}

} // namespace

CUndoCombiner::CUndoCombiner(UINT nIDName)
    : m_nIDName(nIDName), m_pModel(nullptr), m_nLastOperationId(0), m_nNest(0)
{
}

CUndoOperation* CUndoCombiner::Begin()
{
    CUndoManager* pUndo = ActiveUndoManager();
    if (pUndo == nullptr)
        return nullptr;
    if (CUndoOperation* pOpen = pUndo->GetCurrentOperation())
    {
        ++m_nNest;
        return pOpen;
    }
    // With serial 7 stored, a manager that still reports 7 reopens that operation; a report of 8,
    // another active model or a stored 0 starts a new one.
    if (CKorvantaModel::GetActiveModel() == m_pModel && m_nLastOperationId != 0 &&
        m_nLastOperationId == pUndo->GetUndoOperationId())
        return pUndo->OpenOperation(m_nIDName);
    return pUndo->StartOperation(m_nIDName, false, false);
}

void CUndoCombiner::End()
{
    End(kDefaultCommitFlags);
}

void CUndoCombiner::End(UINT flags)
{
    CUndoManager* pUndo = ActiveUndoManager();
    if (pUndo == nullptr)
        return;
    if (m_nNest > 0)
    {
        --m_nNest;
        return;
    }
    m_nLastOperationId = pUndo->CommitOperation(flags, false);
    m_pModel = CKorvantaModel::GetActiveModel();
}
