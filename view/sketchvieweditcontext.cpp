// The component-edit context: while the user works inside a component, the instance being edited draws
// normally, the other instances of its definition fade by one weight and everything outside it by
// another (or hides). A stack of colour modes and the path of instances entered follow the walk.
#include "foundation/cexception.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/entity/entity.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "view/sketchview.h"

using tavrel::utils::CColor;

namespace
{

// Two structures move together here: m_ccPath lists the instances entered and
// m_componentColorModeStack holds one base mode plus a mode for each of them.
// BeginComponentContext pushes the base, PushInstance and PopInstance follow the descent, and
// EndComponentContext takes the base off again. The fade and hide queries read only the top of the
// mode stack, so their answer depends on when they are asked. PushInstanceLayer and
// PopInstanceLayer replay the model's whole editing path at once, and DrawComponentEditContext
// draws the edit boxes and axes of the instances on it.
constexpr const char* kEditContextSource = "baseapp/sketchview";

bool IsInstanceType(const CDrawingElement* pElement)
{
    const int type = pElement->GetEntityType();
    return type == KVR_ComponentInstance || type == KVR_Group || type == KVR_Image;
}

// Only while the display settings fade components do instances enter the context.
bool IsFading(CRenderingOptions* pOptions)
{
    return pOptions != nullptr && pOptions->GetComponentFading();
}

} // namespace

// An instance inherits the mode on top unless a test below changes it, so what is nested in the
// active instance stays active. A null instance pushes nothing and must not be matched by a
// PopInstance.
void CSketchView::PushInstance(CComponentInstance* pInstance)
{
    if (pInstance == nullptr || !IsFading(GetRenderingOptions()))
        return;
    CRenderingOptions* pOptions = GetRenderingOptions();
    // Pushed before the modes are chosen, because IsActiveEditingPath is asked about the path with
    // this instance on it.
    m_ccPath.Push(pInstance);
    EComponentColorMode mode = GetComponentColorMode();
    // While inactive parts are shown, an image draws unfaded; when they are hidden it keeps the
    // inherited mode.
    if (pInstance->GetEntityType() == KVR_Image && !pOptions->GetInactiveHidden())
        mode = kCCNormal;
    // An instance of the definition being edited is active only if reached by the editing path;
    // reached any other way it is a sibling. This overrides the image case.
    if (m_pModel != nullptr && pInstance->GetDefinition() != nullptr &&
        static_cast<CComponent*>(pInstance->GetDefinition()) == m_pModel->GetActiveComponent())
        mode = m_pModel->IsActiveEditingPath(m_ccPath) ? kCCActive : kCCSibling;
    PushComponentColorMode(mode);
}

// Repeats PushInstance's fading test, so the setting has to stay the same between the two calls
// for both stacks to balance.
void CSketchView::PopInstance()
{
    if (!IsFading(GetRenderingOptions()))
        return;
    if (m_ccPath.GetDepth() > 0)
        m_ccPath.Pop();
    PopComponentColorMode();
}

int CSketchView::GetInstancePathDepth()
{
    return m_ccPath.GetDepth();
}

bool CSketchView::IsComponentFaded()
{
    const EComponentColorMode mode = GetComponentColorMode();
    return mode == kCCSibling || mode == kCCInactive;
}

// Changes the colour in place; normal and active modes leave it as it is.
void CSketchView::ApplyComponentFade(CColor& color)
{
    const EComponentColorMode mode = GetComponentColorMode();
    if (mode != kCCSibling && mode != kCCInactive)
        return;
    CRenderingOptions* pOptions = GetRenderingOptions();
    if (pOptions == nullptr)
        return;
    const double weight = mode == kCCInactive ? pOptions->GetInactiveFade() : pOptions->GetInstanceFade();
    color.Blend(pOptions->GetBackgroundColor(), weight);
}

bool CSketchView::IsHiddenByComponentContext(CDrawingElement* pElement)
{
    const EComponentColorMode mode = GetComponentColorMode();
    if (mode == kCCNormal || mode == kCCActive)
        return false;
    // Instances decide for themselves as they are entered.
    if (pElement != nullptr && IsInstanceType(pElement))
        return false;
    // From here the mode is sibling or inactive, each with its own hide option; a null element is
    // judged by the mode alone.
    CRenderingOptions* pOptions = GetRenderingOptions();
    if (pOptions == nullptr)
        return false;
    return mode == kCCInactive ? pOptions->GetInactiveHidden() : pOptions->GetInstanceHidden();
}

EComponentColorMode CSketchView::GetComponentColorMode()
{
    return m_componentColorModeStack.empty() ? kCCNormal : m_componentColorModeStack.back();
}

void CSketchView::PushComponentColorMode(EComponentColorMode mode)
{
    m_componentColorModeStack.push_back(mode);
}

void CSketchView::PopComponentColorMode()
{
    if (!m_componentColorModeStack.empty())
        m_componentColorModeStack.pop_back();
}

void CSketchView::BeginComponentContext(CKorvantaModel* pModel)
{
    const bool bEditing = pModel != nullptr && pModel->GetActiveComponent() != pModel->GetRootComponent();
    // A mode is pushed in every case, even without a model, so EndComponentContext can pop without
    // a test.
    PushComponentColorMode(bEditing ? kCCInactive : kCCNormal);
    if (m_ccPath.GetDepth() != 0)
        AfxAssertFailedLine(kEditContextSource, 1567, "m_ccPath.GetDepth() == 0");
}

void CSketchView::EndComponentContext()
{
    PopComponentColorMode();
    if (m_ccPath.GetDepth() != 0)
        AfxAssertFailedLine(kEditContextSource, 1578, "m_ccPath.GetDepth() == 0");
}

void CSketchView::PushInstanceLayer(bool bSkipPath)
{
    // There is one saved value, not a stack, so these calls cannot nest: a second one before
    // PopInstanceLayer would overwrite it.
    m_instanceLayerValue = m_selectionDisplayMode;
    m_selectionDisplayMode = 3;
    CComponent* pRoot = m_pModel != nullptr ? m_pModel->GetRootComponent() : nullptr;
    CLayerManager* pLayers = pRoot != nullptr ? pRoot->GetLayerManager() : nullptr;
    // Pushed even when null, which matches the unconditional PopLayer at the end of
    // PopInstanceLayer.
    PushLayer(pLayers != nullptr ? pLayers->GetDefaultLayer() : nullptr);
    BeginComponentContext(m_pModel);
    if (bSkipPath || m_pModel == nullptr)
        return;
    const CInstancePath& path = m_pModel->GetEditingPath();
    for (int i = 0; i < path.GetDepth(); ++i)
    {
        CComponentInstance* pInstance = path.GetInstance(i);
        if (pInstance == nullptr)
        {
            AfxAssertFailedLine(kEditContextSource, 6635, "pInst");
            continue;
        }
        if (CLayer* pLayer = pInstance->GetLayer())
            PushLayer(pLayer);
        // With fading on and two instances that both have layers, the loop ends with three layers,
        // three modes and a path depth of 2 added.
        PushInstance(pInstance);
    }
}

// Needs the same bSkipPath and an unchanged editing path, since it finds out what to pop by
// walking that path again.
void CSketchView::PopInstanceLayer(bool bSkipPath)
{
    if (!bSkipPath && m_pModel != nullptr)
    {
        const CInstancePath& path = m_pModel->GetEditingPath();
        for (int i = path.GetDepth() - 1; i >= 0; --i)
        {
            CComponentInstance* pInstance = path.GetInstance(i);
            if (pInstance == nullptr)
            {
                AfxAssertFailedLine(kEditContextSource, 6656, "pInst");
                continue;
            }
            if (pInstance->GetLayer() != nullptr)
                PopLayer();
            PopInstance();
        }
    }
    // Comes after the instances are popped, as it asserts an empty path and removes the base mode
    // beneath theirs.
    EndComponentContext();
    PopLayer();
    m_selectionDisplayMode = m_instanceLayerValue;
}

// Belongs between BeginComponentContext and EndComponentContext, with only the base mode left on
// the stack.
void CSketchView::DrawComponentEditContext()
{
    if (GetDrawMode() == kDrawItemBuffer || m_pModel == nullptr || !IsFading(GetRenderingOptions()))
        return;
    const CInstancePath& path = m_pModel->GetEditingPath();
    if (path.GetDepth() == 0)
        return;
    CComponentInstance* pActive = m_pModel->GetActiveComponentInstance();
    if (pActive == nullptr)
        AfxAssertFailedLine(kEditContextSource, 2158, "pActiveInstance != NULL");
    if (GetComponentColorMode() != kCCInactive)
        AfxAssertFailedLine(kEditContextSource, 2160, "ccMode == kCCInactive");
    // The outer instances' markers fade; the edited one keeps its own colours.
    for (int i = 0; i < path.GetDepth(); ++i)
    {
        CComponentInstance* pInstance = path.GetInstance(i);
        if (pInstance == nullptr)
            continue;
        // The mode is pushed directly, not through PushInstance, so m_ccPath stays empty. For a
        // path A, B, C with C active, A and B draw as inactive and C as active.
        PushComponentColorMode(pInstance == pActive ? kCCActive : kCCInactive);
        pInstance->DrawEditBox(this);
        pInstance->DrawEditAxes(this);
        PopComponentColorMode();
    }
}
