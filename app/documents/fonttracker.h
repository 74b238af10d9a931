// CFontTracker keeps the font panel in step with a document: it refreshes when the document's
// selection changes while its model is the active one, and when the text tool of the document's tool
// manager becomes active (or any tool does while the panel follows a text).
#pragma once

#include <string>

#include "foundation/notificationcenter.h"
#include "model/entity/selectionset.h"

class CBaseDoc;
class CKorvantaModel;

// Brings the font panel to the font of the document's selection (GetSelectionFont, which tells none,
// so the panel keeps what it shows); answers the panel's new state, 0.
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
