/*
 * An edit lasts as long as its PanelEdit object: the constructor starts the undo operation,
 * directly or through a combiner, and the destructor commits it. At most one of m_pCombiner and
 * m_pOpened gets set, which tells the destructor how to finish; with neither set it commits
 * nothing. recordOptions writes to the operation current at that moment, so it belongs between the
 * two.
 */
#include "app/common/paneledit.h"

#include "foundation/optionsprovider.h"
#include "model/options/optionsmanager.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "model/undo/undooperation.h"
#include "view/document/undocombiner.h"

namespace
{

// Invalidate the components' bounds and redraw the views, as every command commits.
constexpr UINT kPanelEditCommitFlags = 3;

// The codes of "Undo Notification".
constexpr int kUndoneCode = 2;
constexpr int kRedoneCode = 3;

} // namespace

bool IsUndoOrRedoNotification(const void* data)
{
    const auto* pCode = static_cast<const int*>(data);
    // Null data and other codes, such as 1, give false; the data must point to an int, since the
    // cast checks nothing.
    return pCode != nullptr && (*pCode == kUndoneCode || *pCode == kRedoneCode);
}

PanelEdit::PanelEdit(UINT nameId, CKorvantaModel* pModel)
    : m_pModel(pModel != nullptr ? pModel : CKorvantaModel::GetActiveModel())
{
    open(nameId);
}

PanelEdit::PanelEdit(CUndoCombiner& combiner, CKorvantaModel* pModel)
    : m_pModel(pModel != nullptr ? pModel : CKorvantaModel::GetActiveModel())
{
    if (m_pModel == nullptr)
        return;
    // If Begin answers null, m_pCombiner stays null too, so the destructor calls no End without a
    // matching Begin.
    if (m_pModel != CKorvantaModel::GetActiveModel())
        open(combiner.m_nIDName);
    else if (combiner.Begin() != nullptr)
        m_pCombiner = &combiner;
}

void PanelEdit::open(UINT nameId)
{
    CUndoManager* pUndo = m_pModel != nullptr ? m_pModel->GetUndoManager() : nullptr;
    // An operation already open is left for its opener to commit; committing it here would cut
    // that larger step short.
    if (pUndo != nullptr && pUndo->GetCurrentOperation() == nullptr &&
        pUndo->StartOperation(nameId, false, false) != nullptr)
        m_pOpened = pUndo;
}

PanelEdit::~PanelEdit()
{
    if (m_pCombiner != nullptr)
        m_pCombiner->End(kPanelEditCommitFlags);
    else if (m_pOpened != nullptr)
        m_pOpened->CommitOperation(kPanelEditCommitFlags);
}

void PanelEdit::recordOptions(const char16_t* providerName)
{
    if (m_pModel == nullptr || !g_bUndoRecording)
        return;
    // Asks the manager rather than m_pOpened, which is null when the edit joined an operation or
    // uses a combiner.
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    CUndoOperation* pOperation = pUndo != nullptr ? pUndo->GetCurrentOperation() : nullptr;
    COptionsManager* pOptions = m_pModel->GetOptionsManager();
    const COptionsProvider* pProvider =
        pOptions != nullptr ? pOptions->GetProviderByName(providerName) : nullptr;
    if (pOperation != nullptr && pProvider != nullptr)
        pOperation->RecordOptions(m_pModel, *pProvider);
}
