// CFontTracker keeps the font panel in step with a document: it refreshes when the document's
// selection changes while its model is the active one, and when the text tool of the document's tool
// manager becomes active (or any tool does while the panel follows a text).
#pragma once

#include <string>

#include "foundation/notificationcenter.h"
#include "model/entity/selectionset.h"

class CBaseDoc;
class CKorvantaModel;

// A font as the font panel names it: family, traits and size in points.
struct PanelFont
{
    std::string family;
    bool bold = false;
    bool italic = false;
    double size = 0.0;
};

// The font panel's manager, the sender of a font change: it turns a font into the one the user chose
// in the panel (the family, the traits or the size may change, or nothing).
class FontConverter
{
public:
    virtual ~FontConverter() = default;
    virtual PanelFont convertFont(const PanelFont& font) const = 0;
};

// Whether the model's selection holds at least one text / dimension.
bool SelectionHasText(CKorvantaModel* pModel);
bool SelectionHasDimension(CKorvantaModel* pModel);
// Each selected text (dimension) with a font gets the converted font, shared through the model's
// font manager, in one undoable operation; nothing without a model, a selection or a font manager.
void ApplyFontToSelectedTexts(const FontConverter& converter, CKorvantaModel* pModel);
void ApplyFontToSelectedDimensions(const FontConverter& converter, CKorvantaModel* pModel);
// The model's text style takes the converted font as its screen-text font (bScreen) or its leader-text
// font; nothing when the converter keeps the font. The caller opens and commits the operation.
void ApplyFontToDefaultText(const FontConverter& converter, CKorvantaModel* pModel, bool bScreen);

// Brings the font panel to the document's selection; answers the panel's new state. The application
// has no font panel: nothing is done and the answer is 0.
int SyncFontPanel(CBaseDoc* pDocument);

class CFontTracker : public ISSListener, public IObserver
{
public:
    // Listens to the document's selection and to "Tool Notification" (nothing for a null document).
    explicit CFontTracker(CBaseDoc* pDocument);
    ~CFontTracker() override;
    CFontTracker(const CFontTracker&) = delete;
    CFontTracker& operator=(const CFontTracker&) = delete;

    void Refresh();
    int GetState() const { return m_state; }
    // Refreshes since creation (tests).
    int GetRefreshCount() const { return m_refreshes; }

    void OnSelectionChanged(CSelectionSet* pSet, int code, CEntity* pEntity) override;
    void OnNotify(const char* name, void* data) override;

private:
    CBaseDoc* m_pDocument;
    int m_state = 0;
    int m_refreshes = 0;
};
