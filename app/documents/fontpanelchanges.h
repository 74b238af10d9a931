// The font panel's choice turned into the model's shared fonts: for the selected texts, the selected
// dimensions or the model's text style. The sender is the font manager whose pending change
// "changeFont:" carries; fonts made here are screen fonts (world size 10).
#pragma once

#include <memory>

#include "platform/text/fontpanel.h"

class CBaseDoc;
class CKorvantaModel;
class CKvFont;
class CTextStyle;

// The platform font of the model font's face, traits and point size; null for null.
std::shared_ptr<const platform::Font> NSFontFromKvFont(const CKvFont* pFont);
// The platform font of the style's screen-text font.
std::shared_ptr<const platform::Font> NSFontFromTextStyle(CTextStyle* pStyle);
// The active model's shared font for the platform font; null without a model or a font.
CKvFont* NSFontToKvFont(const platform::Font* pFont);

bool SelectionContainsText(CKorvantaModel* pModel);
bool SelectionContainsDimension(CKorvantaModel* pModel);
// Each selected text (dimension) with a font gets the converted font, shared through the model's font
// manager, in one undoable operation; nothing without a model, a selection or a font manager.
void ApplyFontToSelectedTexts(CKorvantaModel* pModel, const platform::FontManager& sender);
void ApplyFontToSelectedDimensions(CKorvantaModel* pModel, const platform::FontManager& sender);
// The model's text style takes the converted font as its screen-text font (which not 0) or its
// leader-text font (which 0); nothing when the sender keeps the font. The caller opens and commits
// the undoable operation.
void ApplyFontToTextStyle(CKorvantaModel* pModel, const platform::FontManager& sender, int which);
// The font of the document's selection for the font panel: none is told.
CKvFont* GetSelectionFont(CBaseDoc* pDocument);
