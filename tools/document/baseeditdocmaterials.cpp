// The editing document's operations on materials, layers, face areas and texts.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "foundation/msgbox.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/entity/filters.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/entity/selectionset.h"
#include "model/materials/material.h"
#include "model/materials/materialmanager.h"
#include "model/options/renderingoptions.h"
#include "model/root/activeview.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/topology/face.h"
#include "model/undo/undomanager.h"
#include "tools/document/baseeditdoc.h"
#include "tools/document/edittexturehelper.h"
#include "viewapi/isketchview.h"

namespace
{

// The first three identify undo operations and go to RunOperation or to StartOperation. The three
// after them are resource ids handed to AfxMessageBox, which loads the text itself.
constexpr UINT kPaintOperation = 20087;
constexpr UINT kLayerOperation = 20150;
constexpr UINT kTextOperation = 20095;
constexpr UINT kCurrentLayerMessage = 20147;
constexpr UINT kEditedLayerMessage = 21290;
constexpr UINT kLockedNotMovedMessage = 57738;
// How often the contents of layers are erased before giving up on layers still in use.
constexpr int kMaxErasePasses = 102;

// The layer new geometry goes on cannot be hidden.
void ShowHideCurrentLayerMessage()
{
    AfxMessageBox(kCurrentLayerMessage);
}

// Hands out a copy of the selection as a vector, so an operation that edits the entities does not
// iterate the live set while its work might alter it.
std::vector<CEntity*> SelectedEntities(CSelectionSet& selection)
{
    std::vector<CEntity*> entities;
    selection.GetEntities(entities);
    return entities;
}

// Entities that are not texts are dropped without notice. The callers below therefore handle a
// mixed selection by acting on its texts, and get an empty vector when it has none.
std::vector<CText*> SelectedTexts(CSelectionSet& selection)
{
    std::vector<CText*> texts;
    for (CEntity* pEntity : selection)
        if (CText* pText = dynamic_cast<CText*>(pEntity))
            texts.push_back(pText);
    return texts;
}

// An entity match walked as a face filter.
class MatchFaceFilter : public CComponent::IFaceFilter
{
public:
    // The filter keeps a reference and no copy, so the match has to outlive it. The area methods
    // below declare the match first and the filter after it in the same scope.
    explicit MatchFaceFilter(IEntityMatch& match) : m_match(match) {}
    bool Accept(CFace* pFace) override { return m_match.Matches(pFace); }
    // Entering and leaving are passed on as well as the faces, so that a match which depends on
    // the containers around a face can follow the walk.
    void Enter(CEntity* pEntity) override { m_match.EnterContainer(pEntity); }
    void Leave(CEntity* pEntity) override { m_match.LeaveContainer(pEntity); }

private:
    IEntityMatch& m_match;
};

// Whether every value agrees with the first: the common value and the agreement.
template <typename Value> void Agree(bool& bAny, Value& common, bool& bAllSame, const Value& value)
{
    if (!bAny)
    {
        bAny = true;
        common = value;
        bAllSame = true;
    }
    else if (!(common == value))
        bAllSame = false;
}

} // namespace

// Null when the model has no root component or the root has no material manager; callers have to
// allow for it.
CMaterial* CBaseEditDoc::GetPaintMaterial()
{
    CComponent* pRoot = m_model.GetRootComponent();
    CMaterialManager* pMaterials = pRoot != nullptr ? pRoot->GetMaterialManager() : nullptr;
    return pMaterials != nullptr ? pMaterials->GetCurrentMaterial(true) : nullptr;
}

// The monitor is made on the first call that asks for it and kept in the member, so later calls
// get the same one. With bCreate false the result is null as long as none was made.
EditTextureFileMonitor* CBaseEditDoc::GetEditTextureMonitor(bool bCreate)
{
    if (m_pTextureEditMonitor == nullptr && bCreate)
        m_pTextureEditMonitor = new EditTextureFileMonitor(&m_model);
    return m_pTextureEditMonitor;
}

// ---- layers

CLayer* CBaseEditDoc::GetCommonLayer(const CEntitySet& entities)
{
    CLayer* pCommon = nullptr;
    bool bAny = false;
    for (CEntity* pEntity : entities)
    {
        CDrawingElement* pElement = dynamic_cast<CDrawingElement*>(pEntity);
        if (pElement == nullptr)
            continue;
        // A separate flag marks the first element, because a null layer is a value to compare like
        // the others: an element with null followed by one on a real layer counts as a difference.
        if (!bAny)
        {
            pCommon = pElement->GetLayer();
            bAny = true;
        }
        else if (pElement->GetLayer() != pCommon)
            return nullptr;
    }
    return pCommon;
}

// One used layer is enough for true, and null entries are passed over. Without a root or a layer
// manager the answer is false.
bool CBaseEditDoc::AreLayersInUse(const std::vector<CLayer*>& layers)
{
    CComponent* pRoot = m_model.GetRootComponent();
    if (pRoot == nullptr || pRoot->GetLayerManager() == nullptr)
        return false;
    for (CLayer* pLayer : layers)
        if (pLayer != nullptr && CLayerManager::IsLayerUsed(pLayer, pRoot))
            return true;
    return false;
}

void CBaseEditDoc::PaintSelection(CMaterial* pMaterial)
{
    PaintSelectedSide(pMaterial, false);
}

void CBaseEditDoc::PaintSelectionBack(CMaterial* pMaterial)
{
    PaintSelectedSide(pMaterial, true);
}

// Does the work of both paint methods. A null material skips the rendering option checks but is
// still set on the elements, so it takes the place of whatever material they had.
void CBaseEditDoc::PaintSelectedSide(CMaterial* pMaterial, bool bBack)
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.empty())
        return;
    // The options are checked against the material once, ahead of the operation and not for each
    // entity painted.
    if (pMaterial != nullptr)
        if (CRenderingOptions* pOptions = m_model.GetRenderingOptions())
        {
            pOptions->CheckMaterialTransparency(pMaterial);
            pOptions->CheckTexturedMaterial(pMaterial, false);
        }
    RunOperation(kPaintOperation, 2,
                 [&]
                 {
                     for (CEntity* pEntity : SelectedEntities(selection))
                     {
                         // Only faces have a back; the front side is any drawing element's material.
                         if (!bBack)
                         {
                             if (auto* pElement = dynamic_cast<CDrawingElement*>(pEntity))
                                 pElement->SetMaterial(pMaterial);
                         }
                         else if (auto* pFace = dynamic_cast<CFace*>(pEntity))
                             pFace->SetBackMaterial(pMaterial);
                     }
                 });
}

// Locked elements stay on their layer while the rest of the selection moves. They are only noted
// during the loop, so the user gets one message after the operation, however many were locked.
void CBaseEditDoc::SetSelectionLayer(CLayer* pLayer)
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.empty())
        return;
    bool bLockedSeen = false;
    RunOperation(kLayerOperation, 2,
                 [&]
                 {
                     for (CEntity* pEntity : SelectedEntities(selection))
                     {
                         CDrawingElement* pElement = dynamic_cast<CDrawingElement*>(pEntity);
                         if (pElement == nullptr)
                             continue;
                         if (pElement->IsLocked())
                             bLockedSeen = true;
                         else
                             pElement->SetLayer(pLayer);
                     }
                 });
    // Elements moved to a hidden layer are no longer seen, so they do not stay selected.
    if (pLayer != nullptr && pLayer->IsHidden())
        selection.Clear(true);
    if (bLockedSeen)
        AfxMessageBox(kLockedNotMovedMessage);
}

// Returns false without a change when there is no layer manager or when hiding is refused;
// otherwise the manager's own result. Both refusals apply to hiding, so showing a layer goes
// straight to the manager.
bool CBaseEditDoc::SetLayerHidden(CLayer* pLayer, bool bHide)
{
    CComponent* pRoot = m_model.GetRootComponent();
    CLayerManager* pManager = pRoot != nullptr ? pRoot->GetLayerManager() : nullptr;
    if (pManager == nullptr)
        return false;
    // While an instance is being edited, the layer it lies on must stay visible. An instance with
    // a null layer counts as lying on the default layer, so hiding the default layer is refused
    // for it too.
    if (bHide)
        if (CComponentInstance* pEdited = m_model.GetActiveComponentInstance())
        {
            CLayer* pEditedLayer =
                pEdited->GetLayer() != nullptr ? pEdited->GetLayer() : pManager->GetDefaultLayer();
            if (pLayer == pEditedLayer)
            {
                AfxMessageBox(kEditedLayerMessage);
                return false;
            }
        }
    if (bHide && pManager->IsCurrentLayer(pLayer))
    {
        ShowHideCurrentLayerMessage();
        return false;
    }
    return pManager->SetLayerHidden(pLayer, bHide);
}

// With bMove the contents go to pTarget; without it the layers are erased with no move first. No
// undo operation is opened here, and null entries are skipped.
void CBaseEditDoc::DeleteLayers(const std::vector<CLayer*>& layers, bool bMove, CLayer* pTarget)
{
    CComponent* pRoot = m_model.GetRootComponent();
    CLayerManager* pManager = pRoot != nullptr ? pRoot->GetLayerManager() : nullptr;
    if (pManager == nullptr)
        return;
    for (CLayer* pLayer : layers)
    {
        if (pLayer == nullptr)
            continue;
        // The move comes before the erase, while the layer that the elements refer to is still in
        // the model.
        if (bMove)
            pRoot->ReplaceLayer(pLayer, pTarget);
        pManager->EraseLayer(pLayer);
    }
}

// Uses the model's selection set to gather what is to be erased, so the user's selection is lost,
// even when there is no root and nothing gets erased.
void CBaseEditDoc::EraseMatching(IEntityMatch* pMatch)
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    selection.Clear(false);
    CComponent* pRoot = m_model.GetRootComponent();
    if (pRoot == nullptr)
        return;
    // The root and each definition are walked directly, without following instances. A definition
    // placed ten times therefore has its elements looked at once.
    std::vector<CComponent*> components{pRoot};
    for (CComponentDefinition* pDefinition : pRoot->GetDefinitionsInOrder())
        components.push_back(pDefinition);
    // Matches are gathered from all components first and erased together afterwards, so the
    // element lists are not changed by the erasing while they are being walked.
    for (CComponent* pComponent : components)
        for (CDrawingElement* pElement : pComponent->GetElements())
            if (pElement != nullptr && pMatch->Matches(pElement))
                selection.Add(pElement, false);
    EraseEntities(selection);
}

// The result tells of failure: false means there were no layers given or they are no longer in
// use, true that the erasing gave up or could not start for want of a root or layer manager. If
// the first pass frees the layers, the loop ends after that one.
bool CBaseEditDoc::EraseLayerContents(const std::vector<CLayer*>& layers)
{
    if (layers.empty())
        return false;
    CComponent* pRoot = m_model.GetRootComponent();
    if (pRoot == nullptr || pRoot->GetLayerManager() == nullptr)
        return true;
    for (int pass = 0; pass < kMaxErasePasses; ++pass)
    {
        // The layers are taken one after the other, each with its own match, and their use is
        // asked for after the whole round. An element on one layer may hold contents on another.
        for (CLayer* pLayer : layers)
            if (pLayer != nullptr)
            {
                CLayerMatch match(pLayer);
                EraseMatching(&match);
            }
        if (pass + 1 == kMaxErasePasses)
            return true;
        if (!AreLayersInUse(layers))
            return false;
    }
    return true;
}

// ---- areas

double CBaseEditDoc::GetSelectionFaceArea()
{
    double area = 0.0;
    for (CEntity* pEntity : m_model.GetSelectionSet())
        if (CFace* pFace = dynamic_cast<CFace*>(pEntity))
            area += pFace->GetArea();
    return area;
}

// Covers the whole model from the root down, whatever is being edited or selected. Without a root
// the area is zero.
double CBaseEditDoc::GetLayerArea(CLayer* pLayer)
{
    CComponent* pRoot = m_model.GetRootComponent();
    if (pRoot == nullptr)
        return 0.0;
    CLayerMatch match(pLayer);
    MatchFaceFilter filter(match);
    return pRoot->GetFaceArea(&filter, nullptr);
}

// The selection merely names the layers; the area is that of the faces on them throughout the
// model. Each layer is listed once, so three selected faces on layers A, A and B give the area of
// A plus the area of B, with A not counted twice.
double CBaseEditDoc::GetSelectionLayerArea()
{
    std::vector<CLayer*> layers;
    for (CEntity* pEntity : m_model.GetSelectionSet())
        if (CFace* pFace = dynamic_cast<CFace*>(pEntity))
            if (std::find(layers.begin(), layers.end(), pFace->GetLayer()) == layers.end())
                layers.push_back(pFace->GetLayer());
    double area = 0.0;
    for (CLayer* pLayer : layers)
        area += GetLayerArea(pLayer);
    return area;
}

// The selected faces tell which materials to measure, and GetMaterialArea then measures these
// across the active component. A selection without faces leaves the list empty and gives zero.
double CBaseEditDoc::GetSelectionMaterialArea()
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.empty())
        return 0.0;
    bool bFront = true;
    bool bBack = true;
    std::vector<CMaterial*> materials;
    bool bDefault = false;
    ISketchView* pView = GetActiveView();
    for (CEntity* pEntity : selection)
    {
        CFace* pFace = dynamic_cast<CFace*>(pEntity);
        if (pFace == nullptr)
            continue;
        // The material is taken from the side turned towards the view. With no active view the
        // front is used.
        const bool bFrontSeen = pView == nullptr || pFace->IsFrontFacing(pView);
        CMaterial* pMaterial = bFrontSeen ? pFace->GetMaterial() : pFace->GetBackMaterial();
        if (pMaterial != nullptr)
        {
            if (std::find(materials.begin(), materials.end(), pMaterial) == materials.end())
                materials.push_back(pMaterial);
        }
        else
        {
            // A face showing no material narrows the sum to the side it was seen on: seen from the
            // front it turns off the back, and the other way round. This then holds for the named
            // materials in the list too.
            bDefault = true;
            (bFrontSeen ? bBack : bFront) = false;
        }
    }
    // Faces without material seen from both sides have turned off both, which would make the sum
    // zero, so both are counted again.
    if (!bFront && !bBack)
        bFront = bBack = true;
    // Inside an edited instance a face without material takes one from the levels around it. The
    // search runs from the last level of the path to the first, instance before definition, and
    // stops at the first material found.
    if (bDefault && m_model.GetActiveComponentInstance() != nullptr)
    {
        const CInstancePath& path = m_model.GetEditingPath();
        for (int i = path.GetDepth() - 1; i >= 0; --i)
        {
            CComponentInstance* pInstance = path.GetInstance(i);
            CMaterial* pFound = pInstance != nullptr ? pInstance->GetMaterial() : nullptr;
            if (pFound == nullptr && pInstance != nullptr && pInstance->GetDefinition() != nullptr)
                pFound = pInstance->GetDefinition()->GetMaterial();
            if (pFound != nullptr)
            {
                if (std::find(materials.begin(), materials.end(), pFound) == materials.end())
                    materials.push_back(pFound);
                // The found material now stands for the unpainted faces, so the null material must
                // not be measured as well.
                bDefault = false;
                break;
            }
        }
    }
    double area = 0.0;
    for (CMaterial* pMaterial : materials)
        area += GetMaterialArea(pMaterial, bFront, bBack);
    // Reached with the flag still set when no instance is being edited or no level of the path has
    // a material.
    if (bDefault)
        area += GetMaterialArea(nullptr, bFront, bBack);
    return area;
}

// Measures within the active component, not the whole model. The two sides are separate sums added
// together, so a face accepted by both matches counts twice.
double CBaseEditDoc::GetMaterialArea(CMaterial* pMaterial, bool bFront, bool bBack)
{
    CComponent* pActive = m_model.GetActiveComponent();
    if (pActive == nullptr)
        return 0.0;
    // Faces without a material show the material of the levels around the edited component.
    auto fillStack = [&](CMaterialSideMatch& match)
    {
        const CInstancePath& path = m_model.GetEditingPath();
        // The order matters: first level to last, definition before instance. For two levels the
        // stack is definition 0, instance 0, definition 1, instance 1, so its end is what
        // GetSelectionMaterialArea looks at first. Levels without a material add nothing.
        for (int i = 0; i < path.GetDepth(); ++i)
        {
            CComponentInstance* pInstance = path.GetInstance(i);
            if (pInstance == nullptr)
                continue;
            if (pInstance->GetDefinition() != nullptr && pInstance->GetDefinition()->GetMaterial() != nullptr)
                match.m_materialStack.push_back(pInstance->GetDefinition()->GetMaterial());
            if (pInstance->GetMaterial() != nullptr)
                match.m_materialStack.push_back(pInstance->GetMaterial());
        }
    };
    double area = 0.0;
    if (bFront)
    {
        // The match needs its stack filled before the walk starts, since GetFaceArea puts its
        // questions to it through the filter.
        CMaterialFrontMatch match(pMaterial);
        fillStack(match);
        MatchFaceFilter filter(match);
        area += pActive->GetFaceArea(&filter, nullptr);
    }
    if (bBack)
    {
        CMaterialBackMatch match(pMaterial);
        fillStack(match);
        MatchFaceFilter filter(match);
        area += pActive->GetFaceArea(&filter, nullptr);
    }
    return area;
}

// ---- texts

void CBaseEditDoc::ApplyTextStyleToSelection()
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    CTextStyle* pStyle = m_model.GetTextStyle();
    if (selection.empty() || pStyle == nullptr)
        return;
    RunOperation(kTextOperation, 3,
                 [&]
                 {
                     for (CText* pText : SelectedTexts(selection))
                         pText->ApplyStyle(pStyle);
                 });
}

// Texts without a leader, or with one that is not shown, keep their arrow type.
// GetSelectedTextArrowType reads by the same condition.
void CBaseEditDoc::SetSelectedTextArrowType(int type)
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.empty())
        return;
    RunOperation(kTextOperation, 3,
                 [&]
                 {
                     for (CText* pText : SelectedTexts(selection))
                         if (pText->HasLeader() && pText->IsLeaderShown())
                             pText->SetArrowType(type);
                 });
}

// The flag has the opposite sense to the call it feeds: true hides the leader, false shows it. It
// reaches the selected texts whether or not they have a leader.
void CBaseEditDoc::SetSelectedTextLeader(int leaderType, bool bFlag)
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.empty())
        return;
    RunOperation(kTextOperation, 3,
                 [&]
                 {
                     for (CText* pText : SelectedTexts(selection))
                     {
                         pText->SetLeaderShown(!bFlag);
                         pText->SetLeaderType(leaderType);
                     }
                 });
}

void CBaseEditDoc::SetSelectedTextLeaderFlag(bool bValue)
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.empty())
        return;
    RunOperation(kTextOperation, 3,
                 [&]
                 {
                     for (CText* pText : SelectedTexts(selection))
                         pText->SetLeaderShown(!bValue);
                 });
}

// Returns whether a text with a shown leader was found. If not, type and bAllSame are left as the
// caller passed them.
bool CBaseEditDoc::GetSelectedTextArrowType(int& type, bool& bAllSame)
{
    bool bAny = false;
    for (CText* pText : SelectedTexts(m_model.GetSelectionSet()))
        if (pText->HasLeader() && pText->IsLeaderShown())
            Agree(bAny, type, bAllSame, pText->GetArrowType());
    return bAny;
}

bool CBaseEditDoc::AreSelectedTextsFlaggedLeaders()
{
    const std::vector<CText*> texts = SelectedTexts(m_model.GetSelectionSet());
    for (CText* pText : texts)
        if (!pText->HasLeader() || !pText->IsLeaderShown())
            return false;
    // The loop finds no objection in an empty list, so the emptiness is checked here to keep a
    // selection without texts from counting as a yes. AreSelectedTextsLeaders ends the same way.
    return !texts.empty();
}

bool CBaseEditDoc::AreSelectedTextsLeaders()
{
    const std::vector<CText*> texts = SelectedTexts(m_model.GetSelectionSet());
    for (CText* pText : texts)
        if (!pText->HasLeader())
            return false;
    return !texts.empty();
}

bool CBaseEditDoc::AnySelectedTextIsLeader()
{
    for (CText* pText : SelectedTexts(m_model.GetSelectionSet()))
        if (pText->HasLeader())
            return true;
    return false;
}

// The type and the flag are compared apart and joined at the end, so bAllSame is true only if both
// agree. It is also true when no selected text has a leader, in which case the result is false and
// leaderType and bFlag are untouched.
bool CBaseEditDoc::GetSelectedTextLeader(int& leaderType, bool& bFlag, bool& bAllSame)
{
    bool bAny = false;
    bool bTypesSame = true;
    bool bFlagsSame = true;
    // Agree needs a first-value flag for each series it compares; sharing bAny would make the
    // second series compare with a value that was not yet stored.
    bool bAnyFlag = false;
    for (CText* pText : SelectedTexts(m_model.GetSelectionSet()))
        if (pText->HasLeader())
        {
            Agree(bAny, leaderType, bTypesSame, pText->GetLeaderType());
            Agree(bAnyFlag, bFlag, bFlagsSame, pText->IsLeaderShown());
        }
    bAllSame = bTypesSame && bFlagsSame;
    return bAny;
}

// Fonts are compared by pointer, so two font objects count as different even if they look alike.
// Texts without a font do not take part.
bool CBaseEditDoc::GetSelectedTextFont(CKvFont*& pFont, bool& bAllSame)
{
    bool bAny = false;
    for (CText* pText : SelectedTexts(m_model.GetSelectionSet()))
        if (pText->GetFont() != nullptr)
            Agree(bAny, pFont, bAllSame, pText->GetFont());
    return bAny;
}

void CBaseEditDoc::SetSelectedTextFont(CKvFont* pFont)
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.empty())
        return;
    RunOperation(kTextOperation, 3,
                 [&]
                 {
                     for (CText* pText : SelectedTexts(selection))
                         pText->SetFont(pFont, true);
                 });
}

// Unlike ChangeTextFonts, this gives the selected texts one and the same font, replacing face,
// style and size together. The font is returned even if no text was selected; null means that
// there was no active model or font manager.
CKvFont* CBaseEditDoc::SetSelectedTextFontAttributes(const CString& face, bool bItalic, bool bBold,
                                                     int points)
{
    CKorvantaModel* pActive = CKorvantaModel::GetActiveModel();
    CFontManager* pFonts = pActive != nullptr ? pActive->GetFontManager() : nullptr;
    if (pFonts == nullptr)
        return nullptr;
    // Without an active undo manager the fonts are still set, just outside an operation. The same
    // test guards the commit, so that start and commit stay paired.
    CUndoManager* pUndo = g_pActiveUndoManager;
    if (pUndo != nullptr)
        pUndo->StartOperation(kPaintOperation, false, false);
    CKvFont* pFont = pFonts->GetFont(face, bItalic, bBold, points, 0, false, 0.0);
    for (CText* pText : SelectedTexts(m_model.GetSelectionSet()))
        pText->SetFont(pFont, true);
    if (pUndo != nullptr)
        pUndo->CommitOperation(3);
    return pFont;
}

// False when no text is selected, with both outputs untouched. Otherwise text holds the first
// string found, also when the others differ, so bAllSame has to be checked before showing it as
// common.
bool CBaseEditDoc::GetSelectedTextString(CString& text, bool& bAllSame)
{
    bool bAny = false;
    for (CText* pText : SelectedTexts(m_model.GetSelectionSet()))
        Agree(bAny, text, bAllSame, pText->GetText());
    return bAny;
}

void CBaseEditDoc::SetSelectedTextString(const CString& text)
{
    CSelectionSet& selection = m_model.GetSelectionSet();
    if (selection.empty())
        return;
    RunOperation(kTextOperation, 3,
                 [&]
                 {
                     for (CText* pText : SelectedTexts(selection))
                         pText->SetText(text);
                 });
}

bool CBaseEditDoc::GetSelectedTextFontSize(int& points, bool& bAllSame)
{
    bool bAny = false;
    for (CText* pText : SelectedTexts(m_model.GetSelectionSet()))
        if (pText->GetFont() != nullptr)
            Agree(bAny, points, bAllSame, pText->GetFont()->GetPointSize());
    return bAny;
}

// Italic and bold are compared as a pair, so a difference in either one clears bAllSame. Unlike
// the other getters this writes its values even when no font is found: the pair starts as false,
// false.
bool CBaseEditDoc::GetSelectedTextFontStyle(bool& bItalic, bool& bBold, bool& bAllSame)
{
    bool bAny = false;
    std::pair<bool, bool> style;
    for (CText* pText : SelectedTexts(m_model.GetSelectionSet()))
        if (CKvFont* pFont = pText->GetFont())
            Agree(bAny, style, bAllSame, std::make_pair(pFont->IsItalic(), pFont->IsBold()));
    bItalic = style.first;
    bBold = style.second;
    return bAny;
}

namespace
{

// A font like the text's from the active model's font manager, with the change applied.
template <typename Change> void ChangeTextFonts(CSelectionSet& selection, Change change)
{
    CKorvantaModel* pActive = CKorvantaModel::GetActiveModel();
    CFontManager* pFonts = pActive != nullptr ? pActive->GetFontManager() : nullptr;
    // Leaving has to happen before the operation is started, as there would be no commit on this
    // path.
    if (pFonts == nullptr || selection.empty())
        return;
    CUndoManager* pUndo = g_pActiveUndoManager;
    if (pUndo != nullptr)
        pUndo->StartOperation(kTextOperation, false, false);
    for (CText* pText : SelectedTexts(selection))
    {
        CKvFont* pOld = pText->GetFont();
        if (pOld == nullptr)
            continue;
        CString face = pOld->GetFaceName();
        bool bItalic = pOld->IsItalic();
        bool bBold = pOld->IsBold();
        int points = pOld->GetPointSize();
        change(bItalic, bBold, points);
        // Face, cache kind and the world settings are handed on from the old font. The manager
        // supplies the font, and the old one is not altered, so other texts using it keep their
        // look.
        pText->SetFont(pFonts->GetFont(face, bItalic, bBold, points, pOld->GetTextCacheKind(),
                                       pOld->IsWorld(), pOld->GetWorldSize()),
                       true);
    }
    if (pUndo != nullptr)
        pUndo->CommitOperation(3);
}

} // namespace

void CBaseEditDoc::SetSelectedTextFontSize(int points)
{
    // The unnamed references are italic and bold, which stay as each text had them.
    ChangeTextFonts(m_model.GetSelectionSet(), [points](bool&, bool&, int& size) { size = points; });
}

// Sets both style flags on each text with a font, so a caller who wants to change just one has to
// pass the present value of the other.
void CBaseEditDoc::SetSelectedTextFontStyle(bool bItalic, bool bBold)
{
    ChangeTextFonts(m_model.GetSelectionSet(),
                    [bItalic, bBold](bool& italic, bool& bold, int&)
                    {
                        italic = bItalic;
                        bold = bBold;
                    });
}
