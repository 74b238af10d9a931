/*
 * Carries a font choice between the platform's font panel and the fonts a model shares among its
 * texts, dimensions and text style. The changes take the same road: the present font becomes a
 * platform font, the sender converts it, and the result is looked up in the model's font manager
 * and set on the owner. For selected entities this happens inside an undo operation opened here. A
 * font that cannot be found or has an unusable size leaves its owner as it was.
 */
#include "app/documents/fontpanelchanges.h"

#include <vector>

#include "model/root/korvantamodel.h"
#include "model/text/dimension.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/text/textstyle.h"
#include "model/undo/undomanager.h"

namespace
{

// Undo names of the font changes: texts and dimensions.
constexpr UINT kTextFontOperation = 20095;
constexpr UINT kDimensionFontOperation = 21439;
constexpr double kPanelWorldSize = 10.0;

// The shared font for what the sender makes of the platform font: its family, its size truncated to
// whole points, its traits.
CKvFont* SharedFontFor(CFontManager* pManager, const platform::FontManager& sender,
                       const platform::Font& font, int textCacheKind)
{
    // Italic and bold come from the sender's traits, not from the font's own flags as in
    // NSFontToKvFont. The cast below drops the fraction, so 12.7 points become 12.
    const unsigned traits = sender.traitsOfFont(font);
    return pManager->GetFont(CString(platform::String::fromUTF8(font.family)),
                             (traits & platform::kItalicFontMask) != 0,
                             (traits & platform::kBoldFontMask) != 0, static_cast<int>(font.size),
                             textCacheKind, false, kPanelWorldSize);
}

// Decides by dynamic_cast, so entities of derived types count as well; a missing model or an empty
// selection gives false.
template <typename Entity> bool SelectionContains(CKorvantaModel* pModel)
{
    if (pModel == nullptr)
        return false;
    for (CEntity* pEntity : pModel->GetSelectionSet())
        if (dynamic_cast<Entity*>(pEntity) != nullptr)
            return true;
    return false;
}

// The early returns all come before StartOperation, and the loop only skips with continue, so an
// operation opened here reaches its commit.
template <typename Entity>
void ApplyToSelected(CKorvantaModel* pModel, const platform::FontManager& sender, UINT operation)
{
    if (pModel == nullptr || pModel->GetSelectionSet().empty() || pModel->GetFontManager() == nullptr)
        return;
    CFontManager* pManager = pModel->GetFontManager();
    CUndoManager* pUndo = pModel->GetUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(operation, false, false);
    // Taken first: the font manager may grow while fonts are made.
    std::vector<Entity*> entities;
    for (CEntity* pEntity : pModel->GetSelectionSet())
        if (auto* pTyped = dynamic_cast<Entity*>(pEntity))
            entities.push_back(pTyped);
    for (Entity* pEntity : entities)
    {
        const CKvFont* pOld = pEntity->GetFont();
        // A null old font gives a null base, so past the next check pOld can be used without
        // testing it again.
        const std::shared_ptr<const platform::Font> base = NSFontFromKvFont(pOld);
        if (!base)
            continue;
        // The size test below is a negated range so that a size that is not a number fails it too.
        // A size of 0.5 would otherwise be cut to 0 by the cast in SharedFontFor.
        const std::shared_ptr<const platform::Font> chosen = sender.convertFont(base);
        // A size below one point would make no font; the entity keeps its own.
        if (!chosen || !(chosen->size >= 1.0 && chosen->size < 10000.0))
            continue;
        if (CKvFont* pFont = SharedFontFor(pManager, sender, *chosen, pOld->GetTextCacheKind()))
            pEntity->SetFont(pFont, true);
    }
    if (pUndo != nullptr)
        pUndo->CommitOperation(3);
}

} // namespace

std::shared_ptr<const platform::Font> NSFontFromKvFont(const CKvFont* pFont)
{
    if (pFont == nullptr)
        return nullptr;
    return platform::FindFont(pFont->GetFaceName().ToUTF8(), pFont->IsBold(), pFont->IsItalic(),
                              pFont->GetPointSize());
}

std::shared_ptr<const platform::Font> NSFontFromTextStyle(CTextStyle* pStyle)
{
    return pStyle != nullptr ? NSFontFromKvFont(pStyle->GetScreenFont()) : nullptr;
}

// Works on the active model, not on one the caller names, and asks for text cache kind 0, as there
// is no earlier font to take the kind from.
CKvFont* NSFontToKvFont(const platform::Font* pFont)
{
    CKorvantaModel* pModel = CKorvantaModel::GetActiveModel();
    if (pFont == nullptr || pModel == nullptr || pModel->GetFontManager() == nullptr)
        return nullptr;
    return pModel->GetFontManager()->GetFont(CString(platform::String::fromUTF8(pFont->family)),
                                             pFont->italic, pFont->bold, static_cast<int>(pFont->size), 0,
                                             false, kPanelWorldSize);
}

bool SelectionContainsText(CKorvantaModel* pModel)
{
    return SelectionContains<CText>(pModel);
}

bool SelectionContainsDimension(CKorvantaModel* pModel)
{
    return SelectionContains<CDimension>(pModel);
}

void ApplyFontToSelectedTexts(CKorvantaModel* pModel, const platform::FontManager& sender)
{
    ApplyToSelected<CText>(pModel, sender, kTextFontOperation);
}

void ApplyFontToSelectedDimensions(CKorvantaModel* pModel, const platform::FontManager& sender)
{
    ApplyToSelected<CDimension>(pModel, sender, kDimensionFontOperation);
}

void ApplyFontToTextStyle(CKorvantaModel* pModel, const platform::FontManager& sender, int which)
{
    if (pModel == nullptr || pModel->GetFontManager() == nullptr || pModel->GetTextStyle() == nullptr)
        return;
    CTextStyle* pStyle = pModel->GetTextStyle();
    CKvFont* pOld = which != 0 ? pStyle->GetScreenFont() : pStyle->GetLeaderFont();
    // Without an old font the kind is 0, but it is not used then: the base below is null and the
    // function ends.
    const int kind = pOld != nullptr ? pOld->GetTextCacheKind() : 0;
    const std::shared_ptr<const platform::Font> base = NSFontFromKvFont(pOld);
    if (!base)
        return;
    const std::shared_ptr<const platform::Font> chosen = sender.convertFont(base);
    // The same pointer coming back from convertFont means that the sender changed nothing, so the
    // style is not touched.
    if (!chosen || chosen == base || !(chosen->size >= 1.0 && chosen->size < 10000.0))
        return;
    CKvFont* pFont = SharedFontFor(pModel->GetFontManager(), platform::FontManager::shared(), *chosen, kind);
    if (pFont == nullptr)
        return;
    if (which != 0)
        pStyle->SetScreenFont(pFont, true);
    else
        pStyle->SetLeaderFont(pFont, true);
}

CKvFont* GetSelectionFont(CBaseDoc*)
{
    return nullptr;
}
