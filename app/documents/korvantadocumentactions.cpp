// The document's part of the model window's actions: the clipboard, the axes and section planes, shadow
// flags, font changes, the panels that act on the model, printing with its warnings, and the validation
// of the items that send them.
#include "app/documents/korvantadocument.h"

#include <iostream>
#include <string>

#include "app/documents/documentcontroller.h"
#include "app/documents/fonttracker.h"
#include "app/documents/mackorvantadoc.h"
#include "app/documents/undomenutitles.h"
#include "app/inspectors/fontpanelchanges.h"
#include "app/modelwindow/korvantacontroller.h"
#include "app/modelwindow/mackorvantaview.h"
#include "app/panels/areapanelcontroller.h"
#include "app/panels/moveaxescontroller.h"
#include "app/printing/printoptions.h"
#include "model/entity/drawingelement.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/text/text.h"
#include "model/undo/undomanager.h"
#include "platform/application/alert.h"
#include "platform/application/sound.h"
#include "platform/base/bundle.h"
#include "platform/base/log.h"
#include "platform/menus/menu.h"
#include "platform/pasteboard/pasteboard.h"
#include "platform/printing/printing.h"
#include "platform/views/button.h"
#include "platform/views/responder.h"
#include "platform/views/window.h"
#include "view/toolmanager.h"

namespace
{

// The pasteboard type of model data.
const char kKorvantaDataType[] = "KorvantaData";

constexpr UINT kShadowsOperation = 21229;
constexpr UINT kEditTextOperation = 20095;
constexpr UINT kTextToolId = 21405;
constexpr UINT kHideTitle = 20051;
constexpr UINT kUnhideTitle = 20418;
// Pages needed above this many warn even when the page count allows them.
constexpr int kPagesWithoutWarning = 9;

// Menu tags of the items validated here.
enum : int
{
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
    kTagNever1 = 21182,
    kTagNever2 = 21201,
    kTagNever3 = 21202,
    kTagCastsShadows = 21207,
    kTagReceivesShadows = 21208,
    kTagSectionPlanes = 21347,
    kTagSectionCuts = 21348,
    kTagTextStyleFirst = 21421,
    kTagTextStyleLast = 21425,
    kTagAttachmentPushpin = 21426,
    kTagAttachmentView = 21427,
    kTagAttachmentHidden = 21428,
};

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

platform::String LocalizedPrintText(const char16_t* key)
{
    return platform::Bundle::main().localizedString(platform::String(key));
}

// The warning's text with the pages put in for "%d"; nothing else in it is read as a format, so a
// translation cannot make the formatting read arguments that are not there.
platform::String FormatPages(const platform::String& format, int pages)
{
    const std::u16string number = platform::String::fromUTF8(std::to_string(pages)).units();
    std::u16string text;
    const std::u16string& units = format.units();
    for (size_t i = 0; i < units.size(); ++i)
    {
        if (units[i] == u'%' && i + 1 < units.size())
        {
            if (units[i + 1] == u'd')
            {
                text += number;
                ++i;
                continue;
            }
            if (units[i + 1] == u'%')
            {
                text += u'%';
                ++i;
                continue;
            }
        }
        text += units[i];
    }
    return platform::String(text.c_str(), text.size());
}

template <typename Document, void (Document::*Method)()> platform::ActionHandler Plain()
{
    return [](platform::Responder& r, void*) { (static_cast<Document&>(r).*Method)(); };
}

} // namespace

int GetSelectionShadowState(CBaseDoc* pDocument, bool bCasts)
{
    if (pDocument == nullptr || pDocument->GetModel()->GetSelectionSet().empty())
        return 0;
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
    static const platform::ActionTable table = {
        {"cut:", Plain<D, &D::cut>()},
        {"copy:", Plain<D, &D::copy>()},
        {"paste:", Plain<D, &D::paste>()},
        {"pasteInPlace:", Plain<D, &D::pasteInPlace>()},
        {"undo:", [](platform::Responder&, void*) { std::cout << "undo from doc" << std::endl; }},
        {"redo:", [](platform::Responder&, void*) { std::cout << "redo from doc" << std::endl; }},
        // The Edit menu's items: the document's own editing through its core document.
        {"editUndo:", [](platform::Responder& r, void*) { static_cast<D&>(r).GetDoc()->Undo(); }},
        {"editRedo:", [](platform::Responder& r, void*) { static_cast<D&>(r).GetDoc()->Redo(); }},
        {"editDelete:",
         [](platform::Responder& r, void*) { static_cast<D&>(r).GetDoc()->DeleteSelection(); }},
        {"editHide:",
         [](platform::Responder& r, void*) { static_cast<D&>(r).GetDoc()->HideSelection(false); }},
        {"editUnhide:",
         [](platform::Responder& r, void*) { static_cast<D&>(r).GetDoc()->UnhideSelection(); }},
        {"intersectWithModel:",
         [](platform::Responder& r, void*) { static_cast<D&>(r).GetDoc()->IntersectWithModel(); }},
        {"intersectWithContext:",
         [](platform::Responder& r, void*) { static_cast<D&>(r).GetDoc()->IntersectWithContext(); }},
        {"intersectSelected:",
         [](platform::Responder& r, void*) { static_cast<D&>(r).GetDoc()->IntersectSelected(); }},
        {"alignAxesWithFace:",
         [](platform::Responder& r, void*) { static_cast<D&>(r).GetDoc()->AlignAxesWithFace(); }},
        {"resetAxes:", [](platform::Responder& r, void*) { static_cast<D&>(r).GetDoc()->ResetAxes(); }},
        {"hideAxes:", [](platform::Responder& r, void*) { static_cast<D&>(r).GetDoc()->HideAxes(); }},
        {"eraseConstructionGeometry:",
         [](platform::Responder& r, void*) { static_cast<D&>(r).GetDoc()->EraseConstructionGeometry(); }},
        {"sectionHideAll:", Plain<D, &D::sectionHideAll>()},
        {"sectionUnhideAll:", Plain<D, &D::sectionUnhideAll>()},
        {"sectionToggleDisplay:", Plain<D, &D::sectionToggleDisplay>()},
        {"toggleSectionDisplay", Plain<D, &D::sectionToggleDisplay>()},
        {"sectionToggleActivation:",
         [](platform::Responder& r, void*)
         {
             platform::logLine("- (void)toggleSectionCuts");
             static_cast<D&>(r).sectionToggleActivation();
         }},
        {"toggleSectionCuts", Plain<D, &D::sectionToggleActivation>()},
        {"popTool:", Plain<D, &D::popTool>()},
        {"showMoveAxesPanel:",
         [](platform::Responder& r, void* sender) { static_cast<D&>(r).showMoveAxesPanel(sender); }},
        {"computeFaceArea:",
         [](platform::Responder& r, void* sender)
         {
             const auto* pItem = static_cast<const platform::MenuItem*>(sender);
             static_cast<D&>(r).computeFaceArea(pItem != nullptr ? pItem->tagOfSelectedItem() : 0);
         }},
        {"toggleCastShadows:", Plain<D, &D::toggleCastShadows>()},
        {"toggleReceiveShadows:", Plain<D, &D::toggleReceiveShadows>()},
        {"changeFont:",
         [](platform::Responder& r, void* sender)
         {
             if (sender != nullptr)
                 static_cast<D&>(r).changeFont(*static_cast<const platform::FontManager*>(sender));
         }},
        // The document's file: Save (in place, or Save As when it cannot be), Save As, Revert.
        {"saveDocument:", [](platform::Responder& r, void*)
         { KorvantaDocumentController::shared().saveDocument(static_cast<D&>(r)); }},
        {"saveDocumentAs:", [](platform::Responder& r, void*) { static_cast<D&>(r).runSaveAsPanel(); }},
        {"revertDocumentToSaved:", [](platform::Responder& r, void*) { static_cast<D&>(r).revertToSaved(); }},
        {"onCustomIconChecked:",
         [](platform::Responder& r, void* sender)
         {
             const auto* pCheck = static_cast<const platform::Button*>(sender);
             static_cast<D&>(r).onCustomIconChecked(pCheck != nullptr &&
                                                    pCheck->state() == platform::kOnState);
         }},
        {"printDocument:",
         [](platform::Responder& r, void*) { static_cast<D&>(r).printShowingPrintPanel(true); }},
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
    if (pasteboard.hasType(kKorvantaDataType))
    {
        if (m_pDoc)
            m_pDoc->Paste();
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
    if (pDoc == nullptr || pDoc->GetModel()->GetSelectionSet().empty())
        return;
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
    const bool bTexts = SelectionContainsText(pModel);
    const bool bDimensions = SelectionContainsDimension(pModel);
    if (bTexts || bDimensions)
    {
        if (bTexts)
            ApplyFontToSelectedTexts(pModel, sender);
        if (bDimensions)
            ApplyFontToSelectedDimensions(pModel, sender);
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

// ---- printing

void KorvantaDocument::printShowingPrintPanel(bool bShowPanel)
{
    const std::shared_ptr<platform::PrintInfo> info = printInfo();
    info->setHorizontalPagination(platform::kAutoPagination);
    info->setVerticalPagination(platform::kAutoPagination);
    KorvantaController* pController = firstController();
    CMacKorvantaView* pView = pController != nullptr ? pController->GetMacView() : nullptr;
    if (pView == nullptr)
        return;
    // A print that never runs must not report the last one's outcome.
    m_bLastPrintSucceeded = false;
    m_lastPrintError.clear();
    m_lastPrintPageCount = 0;
    const std::shared_ptr<PrintOptions> options = printOptions();
    options->setShouldShowPanel(bShowPanel);
    const bool bConsistent = options->areConsistentWith(pView);
    options->makeConsistentWith(pView, info.get());
    const int needed = options->numberOfPagesFor(info.get());
    const int set = options->numberOfPages();

    const char16_t* message = bConsistent ? nullptr : u"PrintOptionsMismatch";
    if (needed > set)
        message = u"PageCountMismatch";
    else if (needed > kPagesWithoutWarning)
        message = u"TooManyPageWarning";
    if (message == nullptr)
    {
        continuePrintOperation();
        return;
    }
    platform::AlertRequest request;
    request.title = LocalizedPrintText(u"Print Warning");
    request.message = FormatPages(LocalizedPrintText(message), needed);
    request.defaultButton = LocalizedPrintText(u"Continue");
    request.alternateButton = LocalizedPrintText(u"Cancel");
    request.otherButton = LocalizedPrintText(u"Document Setup");
    m_bPrintWarningPending = true;
    std::weak_ptr<KorvantaDocument*> self = m_self;
    platform::runAlertSheet(pController->window(), request,
                            [self](int returnCode)
                            {
                                if (const std::shared_ptr<KorvantaDocument*> pAlive = self.lock())
                                    (*pAlive)->printWarningDismissed(returnCode);
                            });
}

void KorvantaDocument::printWarningDismissed(int returnCode)
{
    m_bPrintWarningPending = false;
    if (returnCode == platform::AlertDefault)
        continuePrintOperation();
    else if (returnCode == platform::AlertOther)
        platform::sendAction("runDocumentSetup:", nullptr, this);
}

// ---- validation

bool KorvantaDocument::validateMenuItem(platform::MenuItem& item)
{
    const int tag = item.tag();
    CMacKorvantaDoc* pDoc = m_pDoc.get();
    if (tag != 0 && pDoc != nullptr)
        item.setState(pDoc->GetToolManager()->IsActiveTool(static_cast<UINT>(tag)) ? platform::kOnState
                                                                                   : platform::kOffState);
    CKorvantaModel* pModel = GetModel();
    const std::string& action = item.action();
    if (action == "intersectWithModel:")
        return pModel != nullptr && CountIntersectable(pModel, 1) >= 1;
    if (action == "intersectWithContext:")
        return pModel != nullptr && pModel->GetActiveComponentInstance() != nullptr &&
               CountIntersectable(pModel, 1) >= 1;
    if (action == "intersectSelected:")
        return pModel != nullptr && CountIntersectable(pModel, 2) >= 2;
    // The file's own items, whatever their tags: a document can always be saved; it can go back to
    // its file when it has one and has changed since.
    if (action == "saveDocument:" || action == "saveDocumentAs:")
        return true;
    if (action == "revertDocumentToSaved:")
        return !fileName().empty() && isDocumentEdited();
    if (tag == 0)
        return false;
    if (pDoc == nullptr)
        return true;

    const auto check = [&item](bool bOn) { item.setState(bOn ? platform::kOnState : platform::kOffState); };
    switch (tag)
    {
    case kTagUndo:
        item.setTitle(platform::String(static_cast<LPCTSTR>(GetUndoMenuTitle(pDoc->GetUndoManager()))));
        return pDoc->CanUndo();
    case kTagRedo:
        item.setTitle(platform::String(static_cast<LPCTSTR>(GetRedoMenuTitle(pDoc->GetUndoManager()))));
        return pDoc->CanRedo();
    case kTagCut:
    case kTagCopy:
    case kTagDelete:
    case kTagHide:
        return pDoc->HasUnlockedSelection();
    case kTagPaste:
    {
        const platform::Pasteboard& pasteboard = platform::Pasteboard::general();
        return pasteboard.hasType(kKorvantaDataType) || pasteboard.canReadImage();
    }
    case kTagResetAxes:
        return pDoc->AreAxesMoved();
    case kTagUnhideAll:
        return !pDoc->GetHiddenEntities().IsEmpty();
    case kTagSelection:
        return pDoc->HasSelection();
    case kTagExplode:
        return pDoc->CanExplodeSelection();
    case kTagUnhide:
        return pDoc->IsSelectionHidden(false);
    case kTagHideOrUnhide:
        item.setTitle(StringResource(pDoc->IsSelectionHidden(true) ? kUnhideTitle : kHideTitle));
        return true;
    case kTagNever1:
    case kTagNever2:
    case kTagNever3:
        return false;
    case kTagCastsShadows:
        check(GetSelectionShadowState(pDoc, true) != 0);
        return true;
    case kTagReceivesShadows:
        check(GetSelectionShadowState(pDoc, false) != 0);
        return true;
    case kTagSectionPlanes:
    case kTagSectionCuts:
    {
        const CRenderingOptions* pOptions = pModel->GetRenderingOptions();
        const int bit = tag == kTagSectionPlanes ? 1 : 2;
        check(pOptions != nullptr && (pOptions->GetSectionDisplayFlags() & bit) != 0);
        return true;
    }
    case kTagAttachmentPushpin:
    case kTagAttachmentView:
    case kTagAttachmentHidden:
    {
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
    if (tag >= kTagTextStyleFirst && tag <= kTagTextStyleLast)
    {
        CText* pText = FirstAttachedText(pModel, true);
        if (pText == nullptr)
            return false;
        check(pText->GetArrowType() == tag - kTagTextStyleFirst);
        return true;
    }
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
    if (panel.window() == nullptr || !panel.window()->isVisible())
        panel.showWindow(static_cast<void*>(this));
    panel.setAreaCalculationMode(mode);
    panel.updateArea();
}
