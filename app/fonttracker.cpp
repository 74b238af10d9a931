/*
 * Follows a document's selection and tools for the font panel, and applies a font chosen there to
 * the model. The tracker registers with the model's selection set and the shared notification
 * center, filters what they send, and counts each refresh it lets through. The apply functions run
 * the old font through the converter, get the matching font from the model's font manager and set
 * it on the selected entities or the text style. The two halves share no state.
 */
#include "app/fonttracker.h"

#include <vector>

#include "model/root/korvantamodel.h"
#include "model/text/dimension.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/text/textstyle.h"
#include "model/undo/undomanager.h"
#include "view/document/basedoc.h"
#include "view/tool.h"
#include "view/toolmanager.h"

namespace
{

constexpr UINT kTextToolId = 21405;
const char kToolNotification[] = "Tool Notification";

} // namespace

int SyncFontPanel(CBaseDoc*)
{
    return 0;
}

CFontTracker::CFontTracker(CBaseDoc* pDocument) : m_pDocument(pDocument)
{
    if (m_pDocument == nullptr)
        return;
    m_pDocument->GetModel()->GetSelectionSet().AddListener(this);
    CNotificationCenter::GetInstance()->AddObserver(kToolNotification, this);
}

CFontTracker::~CFontTracker()
{
    // Mirrors the constructor's null test. The document and its model must still exist here, as
    // the selection set is reached through them; without the removal both senders would keep a
    // pointer to a destroyed tracker.
    if (m_pDocument == nullptr)
        return;
    m_pDocument->GetModel()->GetSelectionSet().RemoveListener(this);
    CNotificationCenter::GetInstance()->RemoveObserver(this);
}

void CFontTracker::Refresh()
{
    ++m_refreshes;
    m_state = SyncFontPanel(m_pDocument);
}

void CFontTracker::OnSelectionChanged(CSelectionSet*, int, CEntity*)
{
    if (m_pDocument != nullptr && m_pDocument->GetModel() == CKorvantaModel::GetActiveModel())
        Refresh();
}

void CFontTracker::OnNotify(const char*, void* data)
{
    const auto* pRecord = static_cast<const ToolNotification*>(data);
    if (pRecord == nullptr || m_pDocument == nullptr)
        return;
    CTool* pTool = pRecord->m_pTool;
    if (pRecord->m_kind != ToolNotification::kActiveToolChanged || pTool == nullptr)
        return;
    // The center is shared between documents, so a tool change in another document's tool manager
    // is dropped here.
    if (pTool->GetToolManager() != m_pDocument->GetToolManager())
        return;
    if (pTool->GetId() == kTextToolId || m_state == 1)
        Refresh();
}

// ---- font changes from the font panel

namespace
{

constexpr UINT kEditTextOperation = 20095;
// Fonts made from the panel's choice are screen fonts.
constexpr double kPanelWorldSize = 10.0;

PanelFont PanelFontOf(const CKvFont& font)
{
    PanelFont panel;
    panel.family = font.GetFaceName().ToUTF8();
    panel.bold = font.IsBold();
    panel.italic = font.IsItalic();
    panel.size = font.GetPointSize();
    return panel;
}

// The shared font of the model for the converted font; null without a font manager.
CKvFont* ConvertedFont(const FontConverter& converter, CKorvantaModel* pModel, const CKvFont& old)
{
    CFontManager* pManager = pModel->GetFontManager();
    if (pManager == nullptr)
        return nullptr;
    const PanelFont chosen = converter.convertFont(PanelFontOf(old));
    // Written as a negated range so that a NaN size is refused too. A null answer means that the
    // old font stays; both callers then set nothing.
    if (chosen.family.empty() || !(chosen.size >= 1.0 && chosen.size < 10000.0))
        return nullptr;
    // The size is cut to whole points, so 12.7 becomes 12.
    return pManager->GetFont(CString(chosen.family.c_str()), chosen.italic, chosen.bold,
                             static_cast<int>(chosen.size), old.GetTextCacheKind(), false, kPanelWorldSize);
}

template <typename Entity> bool SelectionHas(CKorvantaModel* pModel)
{
    if (pModel == nullptr)
        return false;
    for (CEntity* pEntity : pModel->GetSelectionSet())
        if (dynamic_cast<Entity*>(pEntity) != nullptr)
            return true;
    return false;
}

// Tests what could stop it before the undo operation starts, so no return lies between start and
// commit and the operation is not left open.
template <typename Entity> void ApplyToSelected(const FontConverter& converter, CKorvantaModel* pModel)
{
    if (pModel == nullptr || pModel->GetSelectionSet().empty() || pModel->GetFontManager() == nullptr)
        return;
    CUndoManager* pUndo = pModel->GetUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(kEditTextOperation, false, false);
    // Taken first: the font manager may grow while fonts are made.
    std::vector<Entity*> entities;
    for (CEntity* pEntity : pModel->GetSelectionSet())
        if (auto* pTyped = dynamic_cast<Entity*>(pEntity))
            entities.push_back(pTyped);
    // An entity without a font, or whose conversion is refused, is skipped and the rest go on.
    // Each one converts its own old font, so a converter that changes the family alone keeps their
    // different sizes.
    for (Entity* pEntity : entities)
        if (const CKvFont* pOld = pEntity->GetFont())
            if (CKvFont* pFont = ConvertedFont(converter, pModel, *pOld))
                pEntity->SetFont(pFont, true);
    if (pUndo != nullptr)
        pUndo->CommitOperation(3);
}

} // namespace

bool SelectionHasText(CKorvantaModel* pModel)
{
    return SelectionHas<CText>(pModel);
}

bool SelectionHasDimension(CKorvantaModel* pModel)
{
    return SelectionHas<CDimension>(pModel);
}

void ApplyFontToSelectedTexts(const FontConverter& converter, CKorvantaModel* pModel)
{
    ApplyToSelected<CText>(converter, pModel);
}

void ApplyFontToSelectedDimensions(const FontConverter& converter, CKorvantaModel* pModel)
{
    ApplyToSelected<CDimension>(converter, pModel);
}

void ApplyFontToDefaultText(const FontConverter& converter, CKorvantaModel* pModel, bool bScreen)
{
    if (pModel == nullptr || pModel->GetFontManager() == nullptr || pModel->GetTextStyle() == nullptr)
        return;
    CTextStyle* pStyle = pModel->GetTextStyle();
    const CKvFont* pOld = bScreen ? pStyle->GetScreenFont() : pStyle->GetLeaderFont();
    if (pOld == nullptr)
        return;
    const PanelFont before = PanelFontOf(*pOld);
    const PanelFont after = converter.convertFont(before);
    // Compared before a font is requested, so an unchanged choice neither asks the font manager
    // for a font nor touches the style. convertFont runs again inside ConvertedFont, so a
    // converter has to give the same answer for the same font.
    if (after.family == before.family && after.bold == before.bold && after.italic == before.italic &&
        after.size == before.size)
        return;
    CKvFont* pFont = ConvertedFont(converter, pModel, *pOld);
    if (pFont == nullptr)
        return;
    if (bScreen)
        pStyle->SetScreenFont(pFont, true);
    else
        pStyle->SetLeaderFont(pFont, true);
}
