// CBaseDoc: the core of an open document, shared by every platform. It owns the document's model and
// tool manager, keeps both wired to the model's undo manager and selection, and brings caches and the
// selection up to date after every undo transaction. The editing document derives from it.
#pragma once

#include <vector>

#include "foundation/notificationcenter.h"
#include "model/entity/dbtalker.h"
#include "model/root/korvantamodel.h"
#include "view/toolmanager.h"

class CUndoManager;

class CBaseDoc : public CDBListener, public IObserver
{
public:
    CBaseDoc();
    ~CBaseDoc() override;
    CBaseDoc(const CBaseDoc&) = delete;
    CBaseDoc& operator=(const CBaseDoc&) = delete;

    // ---- the model database and its undo transactions
    void OnTransactionBegin(int kind, UINT nIDName) override;
    void OnTransactionEnd(int kind, UINT nIDName, UINT flags) override;
    void OnEntityChanged(CEntity* pEntity) override {}
    void OnEntityErased(CEntity* pEntity) override;
    void OnEntityAddedTo(CEntity* pEntity, IEntityContainer* pContainer) override {}
    void OnEntityRemovedFrom(CEntity* pEntity, IEntityContainer* pContainer) override;
    void OnUndoRecordEvent(CKorvantaModel* pModel, CComponentInstance* pInstance, bool bOpened) override;

    // Makes the model the active one and the tool manager the current one.
    virtual void Activate();
    // "Rendering Options Change" and "ModelMipmapChangedNotification".
    void OnNotify(const char* name, void* data) override;
    // Redraws after a change; the platform document redraws its view.
    virtual void UpdateViews() {}
    // Back to an empty model: no tools, no selection.
    virtual void DeleteContents();
    virtual void InvalidateSectionSlices();

    CUndoManager* GetUndoManager() const;
    bool IsEmpty() const;
    void ToggleSectionPlanes();
    void ToggleSectionCuts();

    CKorvantaModel* GetModel() { return &m_model; }
    const CKorvantaModel* GetModel() const { return &m_model; }
    CToolManager* GetToolManager() { return &m_toolManager; }

    // The living documents in the order they were made.
    static const std::vector<CBaseDoc*>& GetDocuments();

protected:
    CKorvantaModel m_model;
    CToolManager m_toolManager;
};

// The object of "ModelChangedNotification": the model that was active and the one that is now.
struct ModelChangeNotification
{
    CKorvantaModel* oldModel;
    CKorvantaModel* newModel;
};

// The document whose model it is; null asks for the current (active) model's document. Null when no
// open document holds that model.
CBaseDoc* FindDocumentForModel(CKorvantaModel* pModel);
// Asks the active view to redraw; nothing without one.
void InvalidateActiveView();
