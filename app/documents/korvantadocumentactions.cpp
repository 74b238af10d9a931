// The document's part of the model window's actions: the clipboard, the axes and section planes, shadow
// flags, font changes, the panels that act on the model, and the validation of the items that send
// them. Printing is the print job's (app/printing/korvantaprintjob.h).
#include "app/documents/korvantadocument.h"

#include <iostream>
#include <string>

#include "app/actions/applicationselectors.h"
#include "app/documents/documentcontroller.h"
#include "app/documents/fontpanelchanges.h"
#include "app/documents/fonttracker.h"
#include "app/documents/mackorvantadoc.h"
#include "app/documents/undomenutitles.h"
#include "app/panels/areapanelcontroller.h"
#include "app/panels/moveaxescontroller.h"
#include "foundation/diagnostics.h"
#include "model/components/component.h"
#include "model/entity/drawingelement.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/text/text.h"
#include "model/undo/undomanager.h"
#include "platform/application/sound.h"
#include "platform/base/log.h"
#include "platform/menus/menu.h"
#include "platform/pasteboard/pasteboard.h"
#include "platform/views/button.h"
#include "platform/views/platformselectors.h"
#include "platform/views/responder.h"
#include "platform/views/window.h"
#include "view/toolmanager.h"

namespace
{

// The pasteboard type of model data.
const char kKorvantaDataType[] = "KorvantaData";

// The two operation ids go to the undo manager's StartOperation, the tool id is compared with the
// active tool's in changeFont, and the two title ids are loaded as string resources for the item
// that switches between Hide and Unhide.
constexpr UINT kShadowsOperation = 21229;
constexpr UINT kEditTextOperation = 20095;
constexpr UINT kTextToolId = 21405;
constexpr UINT kHideTitle = 20051;
constexpr UINT kUnhideTitle = 20418;

// Menu tags of the items validated here.
enum : int
{
    // validateMenuItem switches on these values, and they must match the tags the menu items
    // carry. The same tag is also tried there as a tool id, so one number space serves both
    // commands and tools.
    kTagUndo = 301,
    kTagRedo = 302,
    kTagCut = 303,
    kTagCopy = 304,
    kTagPaste = 305,
    kTagDelete = 21021,
    kTagResetAxes = 21036,
    kTagHide = 21052,
    kTagUnhideAll = 21099,
    kTagSelection = 21106,
    kTagExplode = 21111,
    kTagUnhide = 21152,
    kTagHideOrUnhide = 21158,
    // The three Never tags stay disabled whenever validation reaches the tag switch.
    kTagNever1 = 21182,
    kTagNever2 = 21201,
    kTagNever3 = 21202,
    kTagCastsShadows = 21207,
    kTagReceivesShadows = 21208,
    kTagSectionPlanes = 21347,
    kTagSectionCuts = 21348,
    // The text style tags must stay contiguous and in arrow type order: validation tests them as a
    // range and subtracts the first to get the arrow type, so 21421 to 21425 stand for types 0 to
    // 4.
    kTagTextStyleFirst = 21421,
    kTagTextStyleLast = 21425,
    kTagAttachmentPushpin = 21426,
    kTagAttachmentView = 21427,
    kTagAttachmentHidden = 21428,
};

// Something of the component being edited is hidden, whoever hid it (a model may be saved with hidden
// elements): Unhide All has something to show.
bool HasHiddenElement(const CKorvantaModel* pModel)
{
    // Only the active component's own element list is scanned; nothing descends into nested
    // components. A null model or no active component counts as nothing hidden.
    const CComponent* pActive = pModel != nullptr ? pModel->GetActiveComponent() : nullptr;
    if (pActive == nullptr)
        return false;
    for (const CDrawingElement* pElement : pActive->GetElements())
        if (pElement != nullptr && pElement->IsHiddenFlag() && !pElement->IsLocked())
            return true;
    return false;
}

// Entity type codes of the kinds that take part in intersections.
bool TakesPartInIntersections(const CEntity* pEntity)
{
    switch (pEntity->GetEntityType())
    {
    case 2:
    case 4:
    case 16:
    case 18:
    case 20:
        return true;
    default:
        return false;
    }
}

// Stops at the limit: menu validation runs for every menu update.
int CountIntersectable(CKorvantaModel* pModel, int limit)
{
    int count = 0;
    // The count rises only for entities of a matching kind, because && tests the kind first. With
    // limit 2 and entity types 4, 7, 16, 20, the 4 makes 1, the 7 is skipped, the 16 makes 2 and
    // the loop ends without looking at the 20. The result therefore never exceeds a positive limit
    // and means "at least this many", not a total.
    for (CEntity* pEntity : pModel->GetSelectionSet())
        if (TakesPartInIntersections(pEntity) && ++count >= limit)
            break;
    return count;
}

// The first selected text with an attachment (shown, when asked); null when none.
CText* FirstAttachedText(CKorvantaModel* pModel, bool bShown)
{
    for (CEntity* pEntity : pModel->GetSelectionSet())
        if (auto* pText = dynamic_cast<CText*>(pEntity))
            if (pText->GetLeaderType() > 0 && (!bShown || pText->IsLeaderShown()))
                return pText;
    return nullptr;
}

platform::String StringResource(UINT nID)
{
    CString text;
    text.LoadString(nID);
    return platform::String(static_cast<LPCTSTR>(text));
}

// The Edit menu's items that its core document carries out.
template <auto Method> void OnCoreDocument(KorvantaDocument& document)
{
    std::invoke(Method, *document.GetDoc());
}

// Needed because the core method takes an argument, which OnCoreDocument cannot supply.
void HideSelection(KorvantaDocument& document)
{
    document.GetDoc()->HideSelection(false);
}

void ToggleSectionCutsLogged(KorvantaDocument& document)
{
    // Diagnostics affect the log line only; the toggle runs either way.
    if (DiagnosticsEnabled())
        platform::logLine("- (void)toggleSectionCuts");
    document.sectionToggleActivation();
}

// The menu item's chosen tag says which faces.
void ComputeFaceArea(KorvantaDocument& document, const platform::MenuItem* pItem)
{
    // Without a sending item the mode falls back to 0.
    document.computeFaceArea(pItem != nullptr ? pItem->tagOfSelectedItem() : 0);
}

void ChangeFont(KorvantaDocument& document, const platform::FontManager* pSender)
{
    // The font to apply is read from the sender, so without one there is nothing to do.
    if (pSender != nullptr)
        document.changeFont(*pSender);
}

void SaveDocument(KorvantaDocument& document)
{
    KorvantaDocumentController::shared().saveDocument(document);
}

void CustomIconChecked(KorvantaDocument& document, const platform::Button* pCheck)
{
    // A missing sender is treated as an unchecked box, and that state is what gets handed on to
    // the document.
    document.onCustomIconChecked(pCheck != nullptr && pCheck->state() == platform::kOnState);
}

void PrintDocument(KorvantaDocument& document)
{
    document.printShowingPrintPanel(true);
}

} // namespace

int GetSelectionShadowState(CBaseDoc* pDocument, bool bCasts)
{
    if (pDocument == nullptr || pDocument->GetModel()->GetSelectionSet().empty())
        return 0;
    // The -1 survives only if the loop meets no drawing element. The first one found replaces it
    // with its flag, and a later one that differs ends the search at once: flags 1, 1 give 1,
    // flags 0, 0 give 0, and 1, 0 give -1. Other kinds of entity are skipped and do not influence
    // the result.
    int state = -1;
    bool bFirst = true;
    for (CEntity* pEntity : pDocument->GetModel()->GetSelectionSet())
    {
        auto* pElement = dynamic_cast<CDrawingElement*>(pEntity);
        if (pElement == nullptr)
            continue;
        const int flag = (bCasts ? pElement->CastsShadows() : pElement->ReceivesShadows()) ? 1 : 0;
        if (bFirst)
            state = flag;
        else if (flag != state)
            return -1;
        bFirst = false;
    }
    return state;
}

const platform::ActionTable* KorvantaDocument::actionTable() const
{
    using D = KorvantaDocument;
    using platform::Action;
    // Built once, on the first call, and shared by every document. The entries therefore capture
    // no document; each handler receives the one it acts on when the action is sent. Being static,
    // the table also outlives the pointer returned here.
    static const platform::ActionTable table = {
        {selector::kCut, Action<&D::cut>},
        {platform::selector::kCopy, Action<&D::copy>},
        {platform::selector::kPaste, Action<&D::paste>},
        {selector::kPasteInPlace, Action<&D::pasteInPlace>},
        {selector::kUndo, [](platform::Responder&, void*) { std::cout << "undo from doc" << std::endl; }},
        {selector::kRedo, [](platform::Responder&, void*) { std::cout << "redo from doc" << std::endl; }},
        // The Edit menu's items: the document's own editing through its core document.
        {selector::kEditUndo, Action<&OnCoreDocument<&CMacKorvantaDoc::Undo>>},
        {selector::kEditRedo, Action<&OnCoreDocument<&CMacKorvantaDoc::Redo>>},
        {selector::kEditDelete, Action<&OnCoreDocument<&CMacKorvantaDoc::DeleteSelection>>},
        {selector::kEditHide, Action<&HideSelection>},
        {selector::kEditUnhide, Action<&OnCoreDocument<&CMacKorvantaDoc::UnhideSelection>>},
        {selector::kEditUnhideAll, Action<&OnCoreDocument<&CMacKorvantaDoc::UnhideAll>>},
        {selector::kIntersectWithModel, Action<&OnCoreDocument<&CMacKorvantaDoc::IntersectWithModel>>},
        {selector::kIntersectWithContext, Action<&OnCoreDocument<&CMacKorvantaDoc::IntersectWithContext>>},
        {selector::kIntersectSelected, Action<&OnCoreDocument<&CMacKorvantaDoc::IntersectSelected>>},
        {selector::kAlignAxesWithFace, Action<&OnCoreDocument<&CMacKorvantaDoc::AlignAxesWithFace>>},
        {selector::kResetAxes, Action<&OnCoreDocument<&CMacKorvantaDoc::ResetAxes>>},
        {selector::kHideAxes, Action<&OnCoreDocument<&CMacKorvantaDoc::HideAxes>>},
        {selector::kEraseConstructionGeometry,
         Action<&OnCoreDocument<&CMacKorvantaDoc::EraseConstructionGeometry>>},
        {selector::kSectionHideAll, Action<&D::sectionHideAll>},
        {selector::kSectionUnhideAll, Action<&D::sectionUnhideAll>},
        {selector::kSectionToggleDisplay, Action<&D::sectionToggleDisplay>},
        {selector::kToggleSectionDisplay, Action<&D::sectionToggleDisplay>},
        {selector::kSectionToggleActivation, Action<&ToggleSectionCutsLogged>},
        {selector::kToggleSectionCuts, Action<&D::sectionToggleActivation>},
        {selector::kPopTool, Action<&D::popTool>},
        {selector::kShowMoveAxesPanel, Action<&D::showMoveAxesPanel>},
        {selector::kComputeFaceArea, Action<&ComputeFaceArea>},
        {selector::kToggleCastShadows, Action<&D::toggleCastShadows>},
        {selector::kToggleReceiveShadows, Action<&D::toggleReceiveShadows>},
        {platform::selector::kChangeFont, Action<&ChangeFont>},
        // The document's file: Save (in place, or Save As when it cannot be), Save As, Revert.
        {selector::kSaveDocument, Action<&SaveDocument>},
        {selector::kSaveDocumentAs, Action<&D::runSaveAsPanel>},
        {selector::kRevertDocumentToSaved, Action<&D::revertDocumentToSaved>},
        {selector::kOnCustomIconChecked, Action<&CustomIconChecked>},
        {platform::selector::kPrintDocument, Action<&PrintDocument>},
    };
    return &table;
}

// ---- the clipboard

void KorvantaDocument::cut()
{
    std::cout << "Cut from doc" << std::endl;
    if (m_pDoc)
        m_pDoc->Cut();
}

void KorvantaDocument::copy()
{
    if (m_pDoc)
        m_pDoc->Copy();
}

void KorvantaDocument::paste()
{
    const platform::Pasteboard& pasteboard = platform::Pasteboard::general();
    // Model data is tested first, so a pasteboard that offers both model data and an image pastes
    // the model data.
    if (pasteboard.hasType(kKorvantaDataType))
    {
        if (m_pDoc)
            m_pDoc->Paste();
        // Leaves even when there is no core document, so model data never falls through to the
        // image branch and its beep.
        return;
    }
    if (pasteboard.canReadImage())
    {
        // Pasting an image into a model is not supported.
        std::cout << "Paste image" << std::endl;
        platform::beep();
    }
}

void KorvantaDocument::pasteInPlace()
{
    // Unlike paste(), images are not considered here: anything but model data, or the lack of a
    // core document, gives a beep.
    if (platform::Pasteboard::general().hasType(kKorvantaDataType) && m_pDoc)
        m_pDoc->PasteInPlace();
    else
        platform::beep();
}

void KorvantaDocument::popTool()
{
    if (!m_pDoc)
    {
        platform::beep();
        return;
    }
    m_pDoc->GetToolManager()->PopTool();
}

// ---- shadows

namespace
{

void ToggleShadowFlag(CMacKorvantaDoc* pDoc, bool bCasts)
{
    // Checked before the operation starts, so an empty selection leaves no undo step behind.
    if (pDoc == nullptr || pDoc->GetModel()->GetSelectionSet().empty())
        return;
    // The undo manager is optional: without one the flags still change, only outside an undo
    // operation. StartOperation and CommitOperation must stay paired around the whole loop so that
    // a single Undo takes back all the elements.
    CUndoManager* pUndo = pDoc->GetUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(kShadowsOperation, false, false);
    bool bDecided = false;
    bool bValue = false;
    for (CEntity* pEntity : pDoc->GetModel()->GetSelectionSet())
    {
        auto* pElement = dynamic_cast<CDrawingElement*>(pEntity);
        if (pElement == nullptr)
            continue;
        // The first drawing element decides for all, which brings a mixed selection into line
        // instead of swapping each flag. With flags 1, 0, 1 the value becomes 0 and all three end
        // at 0; the next toggle reads 0 from the first and sets all three to 1.
        if (!bDecided)
        {
            bValue = !(bCasts ? pElement->CastsShadows() : pElement->ReceivesShadows());
            bDecided = true;
        }
        if (bCasts)
            pElement->SetCastsShadows(bValue);
        else
            pElement->SetReceivesShadows(bValue);
    }
    if (pUndo != nullptr)
        pUndo->CommitOperation(3);
}

} // namespace

void KorvantaDocument::toggleCastShadows()
{
    ToggleShadowFlag(m_pDoc.get(), true);
}

void KorvantaDocument::toggleReceiveShadows()
{
    ToggleShadowFlag(m_pDoc.get(), false);
}

// ---- fonts

void KorvantaDocument::changeFont(const platform::FontManager& sender)
{
    CKorvantaModel* pModel = GetModel();
    if (pModel == nullptr)
        return;
    // Both questions are asked before any font is applied, so a selection holding texts and
    // dimensions has both kinds changed by one font panel choice.
    const bool bTexts = SelectionContainsText(pModel);
    const bool bDimensions = SelectionContainsDimension(pModel);
    if (bTexts || bDimensions)
    {
        if (bTexts)
            ApplyFontToSelectedTexts(pModel, sender);
        if (bDimensions)
            ApplyFontToSelectedDimensions(pModel, sender);
        // A selected text or dimension takes precedence over the text tool: the model's default
        // text font is left alone even while that tool is active.
        return;
    }
    if (m_pDoc->GetToolManager()->GetActiveToolId() != kTextToolId)
        return;
    CUndoManager* pUndo = pModel->GetUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(kEditTextOperation, false, false);
    ApplyFontToTextStyle(pModel, sender, 0);
    if (pUndo != nullptr)
        pUndo->CommitOperation(3);
}

// ---- validation

bool KorvantaDocument::validateMenuItem(platform::MenuItem& item)
{
    const int tag = item.tag();
    CMacKorvantaDoc* pDoc = m_pDoc.get();
    // Gives tool items their check mark: the item whose tag is the active tool's id is on, the
    // others off. This has to come before the switch, whose cases may replace the state with one
    // of their own.
    if (tag != 0 && pDoc != nullptr)
        item.setState(pDoc->GetToolManager()->IsActiveTool(static_cast<UINT>(tag)) ? platform::kOnState
                                                                                   : platform::kOffState);
    CKorvantaModel* pModel = GetModel();
    const std::string& action = item.action();
    // The intersect items are recognised by action and answered before any tag test, so a tag of 0
    // does not disable them. One suitable entity is enough here, hence the limit of 1.
    if (action == selector::kIntersectWithModel)
        return pModel != nullptr && CountIntersectable(pModel, 1) >= 1;
    // Besides a suitable entity, this needs an active component instance, since without one there
    // is no surrounding context to intersect with.
    if (action == selector::kIntersectWithContext)
        return pModel != nullptr && pModel->GetActiveComponentInstance() != nullptr &&
               CountIntersectable(pModel, 1) >= 1;
    // The selected entities are intersected with each other, so at least two are required.
    if (action == selector::kIntersectSelected)
        return pModel != nullptr && CountIntersectable(pModel, 2) >= 2;
    // The file's own items, whatever their tags: a document can always be saved; it can go back to
    // its file when it has one and has changed since.
    if (action == selector::kSaveDocument || action == selector::kSaveDocumentAs)
        return true;
    if (action == selector::kRevertDocumentToSaved)
        return !fileName().empty() && isDocumentEdited();
    // Must follow the action tests above, because any untagged item that gets this far is
    // disabled.
    if (tag == 0)
        return false;
    // Keeps the cases below from dereferencing a null core document; tagged items stay enabled in
    // that case.
    if (pDoc == nullptr)
        return true;

    const auto check = [&item](bool bOn) { item.setState(bOn ? platform::kOnState : platform::kOffState); };
    switch (tag)
    {
    case kTagUndo:
        // The titles of Undo and Redo are refreshed on every validation, even when the item ends
        // up disabled.
        item.setTitle(platform::String(static_cast<LPCTSTR>(GetUndoMenuTitle(pDoc->GetUndoManager()))));
        return pDoc->CanUndo();
    case kTagRedo:
        item.setTitle(platform::String(static_cast<LPCTSTR>(GetRedoMenuTitle(pDoc->GetUndoManager()))));
        return pDoc->CanRedo();
    case kTagCut:
    case kTagCopy:
    case kTagDelete:
    case kTagHide:
        // A selection counts only if it has something unlocked, so one made up of locked entities
        // leaves all four items disabled.
        return pDoc->HasUnlockedSelection();
    case kTagPaste:
    {
        const platform::Pasteboard& pasteboard = platform::Pasteboard::general();
        // Accepts the same two kinds of content that paste() distinguishes; an image enables the
        // item although paste() answers it with a beep.
        return pasteboard.hasType(kKorvantaDataType) || pasteboard.canReadImage();
    }
    case kTagResetAxes:
        return pDoc->AreAxesMoved();
    case kTagUnhideAll:
        // Looks at the core document's own hidden list first and scans the active component only
        // when that list is empty.
        return !pDoc->GetHiddenEntities().IsEmpty() || HasHiddenElement(pModel);
    case kTagSelection:
        return pDoc->HasSelection();
    case kTagExplode:
        return pDoc->CanExplodeSelection();
    case kTagUnhide:
        return pDoc->IsSelectionHidden(false);
    case kTagHideOrUnhide:
        // One item serves both commands, so its title is chosen anew each time from the
        // selection's current state.
        item.setTitle(StringResource(pDoc->IsSelectionHidden(true) ? kUnhideTitle : kHideTitle));
        return true;
    case kTagNever1:
    case kTagNever2:
    case kTagNever3:
        return false;
    case kTagCastsShadows:
        // Any result but 0 shows a check mark, so a mixed selection (-1) looks the same as one
        // where every flag is set. An empty selection gives 0: the item is unchecked but still
        // enabled.
        check(GetSelectionShadowState(pDoc, true) != 0);
        return true;
    case kTagReceivesShadows:
        check(GetSelectionShadowState(pDoc, false) != 0);
        return true;
    case kTagSectionPlanes:
    case kTagSectionCuts:
    {
        const CRenderingOptions* pOptions = pModel->GetRenderingOptions();
        // Planes use bit 1 and cuts bit 2 of the same flags: a value of 3 checks both items, a
        // value of 2 only the cuts item.
        const int bit = tag == kTagSectionPlanes ? 1 : 2;
        check(pOptions != nullptr && (pOptions->GetSectionDisplayFlags() & bit) != 0);
        return true;
    }
    case kTagAttachmentPushpin:
    case kTagAttachmentView:
    case kTagAttachmentHidden:
    {
        // Hidden leaders are accepted here, and the first matching text alone decides the check
        // marks for the whole selection.
        CText* pText = FirstAttachedText(pModel, false);
        if (pText == nullptr)
            return false;
        if (tag == kTagAttachmentHidden)
            check(!pText->IsLeaderShown());
        else
            check(pText->IsLeaderShown() && pText->GetLeaderType() == (tag == kTagAttachmentPushpin ? 2 : 1));
        return true;
    }
    default:
        break;
    }
    // The style tags are handled as a range outside the switch. Tag 21423, for example, is checked
    // when the text's arrow type is 21423 - 21421 = 2. Only a text whose leader is shown
    // qualifies, so with hidden leaders alone these items are disabled.
    if (tag >= kTagTextStyleFirst && tag <= kTagTextStyleLast)
    {
        CText* pText = FirstAttachedText(pModel, true);
        if (pText == nullptr)
            return false;
        check(pText->GetArrowType() == tag - kTagTextStyleFirst);
        return true;
    }
    // Tags without a rule of their own, tool items among them, are enabled and keep the state set
    // at the top.
    return true;
}

// ---- panels

void KorvantaDocument::showMoveAxesPanel(void* sender)
{
    std::make_shared<MoveAxesController>()->showWindow(sender);
}

void KorvantaDocument::computeFaceArea(int mode)
{
    AreaPanelController& panel = AreaPanelController::sharedInstance();
    // The window may not exist yet, so null is tested before visibility. A panel already on screen
    // is not shown again, only updated.
    if (panel.window() == nullptr || !panel.window()->isVisible())
        panel.showWindow(static_cast<void*>(this));
    // The mode is set before the update so that the new area is worked out for the faces just
    // chosen.
    panel.setAreaCalculationMode(mode);
    panel.updateArea();
}
