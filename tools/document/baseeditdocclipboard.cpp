// The edit document's clipboard: the selection copied to the general pasteboard under the private type
// "KorvantaData", and pasted back where it was.
//
// What goes on the pasteboard is the copier's stream, which refers to the model's shared objects
// (materials, definitions, layers, fonts) by their place in the model's lists: only the copier that
// wrote it can read it, and only while those lists are as they were. So bytes on the pasteboard are
// never read as a stream: a paste reads back the copier kept here, and only when the pasteboard still
// holds exactly its bytes (another program, or another copy, has not replaced them), for the model it
// was copied from, whose lists of shared objects hold what they held, each in its place. Drawing or
// erasing in between changes no list: what was copied pastes as it would have at once.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/cexception.h"
#include "model/algorithms/copier.h"
#include "model/components/component.h"
#include "model/entity/drawingelement.h"
#include "model/entity/selectionset.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "platform/application/sound.h"
#include "platform/pasteboard/pasteboard.h"
#include "tools/document/baseeditdoc.h"

namespace
{

constexpr char kKorvantaDataType[] = "KorvantaData";
constexpr UINT kPasteOperation = 20670;

// The last copy made in this program.
struct CopiedSelection
{
    const CKorvantaModel* pModel = nullptr;
    std::unique_ptr<CCopier> pCopier;
    std::vector<unsigned char> bytes;
    std::vector<std::pair<const void*, const CRuntimeClass*>> shared;
};

CopiedSelection& Copied()
{
    static CopiedSelection copied;
    return copied;
}

// The pasteboard still holds the copy kept here, and the model it came from can read it back.
bool IsPastable(const CKorvantaModel& model)
{
    const CopiedSelection& copied = Copied();
    if (copied.pModel != &model || !copied.pCopier || copied.bytes.empty() ||
        copied.pCopier->GetSharedObjects() != copied.shared)
        return false;
    const std::optional<std::vector<unsigned char>> held =
        platform::Pasteboard::general().dataForType(kKorvantaDataType);
    return held && *held == copied.bytes;
}

} // namespace

void CBaseEditDoc::ForgetCopiedSelection()
{
    if (Copied().pModel == &m_model)
        Copied() = CopiedSelection();
}

void CBaseEditDoc::Copy()
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    std::vector<CEntity*> entities;
    for (CEntity* pEntity : selection)
        if (dynamic_cast<CDrawingElement*>(pEntity) != nullptr)
            entities.push_back(pEntity);
    if (entities.empty())
        return;
    auto pCopier = std::make_unique<CCopier>(&m_model);
    try
    {
        // Storing changes nothing of the model: the copies are made when they are pasted.
        CUndoSuspend suspend(true);
        pCopier->Store(entities);
    }
    catch (CException* pError)
    {
        pError->Delete();
        platform::beep();
        return;
    }
    CopiedSelection copied;
    copied.pModel = &m_model;
    copied.bytes = pCopier->GetStoredBytes();
    copied.pCopier = std::move(pCopier);
    copied.shared = copied.pCopier->GetSharedObjects();
    platform::Pasteboard& pasteboard = platform::Pasteboard::general();
    pasteboard.declareTypes({kKorvantaDataType});
    if (copied.bytes.empty() || !pasteboard.setData(kKorvantaDataType, copied.bytes))
    {
        platform::beep();
        return;
    }
    Copied() = std::move(copied);
}

void CBaseEditDoc::Cut()
{
    if (m_model.GetSelectionSet().empty() || m_model.GetSelectionSet().IsAllLocked())
        return;
    Copy();
    DeleteSelection();
}

bool CBaseEditDoc::CanPasteHere() const
{
    return IsPastable(m_model);
}

void CBaseEditDoc::Paste()
{
    PasteInPlace();
}

void CBaseEditDoc::PasteInPlace()
{
    CComponent* pActive = m_model.GetActiveComponent();
    if (pActive == nullptr || !IsPastable(m_model))
    {
        platform::beep();
        return;
    }
    CSelectionSet& selection = m_model.GetSelectionSet();
    std::vector<CEntity*> copies;
    selection.DisableListeners();
    RunOperation(kPasteOperation, 3,
                 [&]
                 {
                     try
                     {
                         Copied().pCopier->Load(copies);
                     }
                     catch (CException* pError)
                     {
                         pError->Delete();
                     }
                     selection.Clear(true);
                     for (CEntity* pCopy : copies)
                     {
                         pActive->AddEntity(pCopy);
                         selection.Add(pCopy, true);
                     }
                 });
    selection.EnableListeners(true);
    if (copies.empty())
        platform::beep();
    UpdateViews();
}
