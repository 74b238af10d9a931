/*
 * Opens a component instance for editing by moving its definition's contents to where the instance
 * places them, and closes it by moving them back. The transformation used is stored in the
 * definition between the two, so each Open needs its Close. Both are static and work on the model
 * directly; a record merely picks one of them by m_bOpened and the direction of replay.
 */
#include "model/undo/undoopenclose.h"

#include "foundation/cexception.h"
#include "model/algorithms/vertexnormalcalculator.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/components/thumbnail.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"

using tavrel::geometry::CTransformation;

CUndoOpenClose::CUndoOpenClose(CKorvantaModel* pModel, CComponentInstance* pInstance, bool bOpened)
    : m_pModel(pModel), m_pInstance(pInstance), m_bOpened(bOpened)
{
}

void CUndoOpenClose::Redo() const
{
    if (m_bOpened)
        Open(m_pModel, m_pInstance);
    else
        Close(m_pModel, m_pInstance);
}

void CUndoOpenClose::Undo() const
{
    if (m_bOpened)
        Close(m_pModel, m_pInstance);
    else
        Open(m_pModel, m_pInstance);
}

void CUndoOpenClose::Open(CKorvantaModel* pModel, CComponentInstance* pInstance)
{
    if (pModel == nullptr || pInstance == nullptr)
        return;
    // The move is undone by Close, not by change records, so recording is off for it.
    CUndoSuspend suspend(true);
    if (pInstance->GetParent() != pModel->GetActiveComponent())
        AfxAssertFailedLine(__FILE__, __LINE__, "pInst->GetParent() == pModel->GetActiveComponent()");
    pModel->PushEditingPath(pInstance);
    CComponentDefinition* pDefinition = pInstance->GetDefinition();
    if (pDefinition == nullptr)
        return;
    // Camera-facing instances would turn towards the active view here; a model without views has
    // none to turn to.
    const CTransformation transform = pInstance->GetTransform();
    // Close inverts this stored transformation. With a shift of 10 along x, a point at 1 is edited
    // at 11; moved to 12 there, it returns to 2.
    pDefinition->SetEditTransform(transform);
    // The qualified name calls the base class version directly, whatever CComponentDefinition
    // overrides.
    pDefinition->CComponent::Transform(transform);
    // Normals and perimeters worked out before the move no longer fit the moved contents.
    pDefinition->GetVertexNormals()->Clear();
    pDefinition->ClearPerimeterFinder();
}

void CUndoOpenClose::Close(CKorvantaModel* pModel, CComponentInstance* pInstance)
{
    if (pModel == nullptr || pInstance == nullptr)
        return;
    CUndoSuspend suspend(true);
    if (pModel->GetActiveComponentInstance() != pInstance)
        AfxAssertFailedLine(__FILE__, __LINE__, "pModel->GetActiveComponentInstance() == pInst");
    CComponentDefinition* pDefinition = pInstance->GetDefinition();
    if (pModel->GetActiveComponent() != pDefinition)
        AfxAssertFailedLine(__FILE__, __LINE__, "pModel->GetActiveComponent() == pDef");
    if (pDefinition != nullptr)
    {
        // The inverse must be applied before ResetEditTransform discards the transformation it
        // comes from.
        pDefinition->CComponent::Transform(pDefinition->GetEditTransform().GetInverse());
        pDefinition->ResetReferencePoint();
        pDefinition->ResetEditTransform();
        if (pDefinition->IsEdited())
        {
            if (CThumbnail* pThumbnail = pDefinition->GetThumbnail())
            {
                pThumbnail->SetCamera(pThumbnail->GetCamera());
                // The stored picture shows the definition before the edit, so it is dropped.
                pThumbnail->SetImage(nullptr);
            }
            pDefinition->SetEdited(false);
        }
        pDefinition->GetVertexNormals()->Clear();
        pDefinition->ClearPerimeterFinder();
    }
    // Popped even without a definition, because Open pushed the instance before looking for one.
    pModel->PopEditingPath();
}
