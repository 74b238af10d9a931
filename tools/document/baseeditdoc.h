// CBaseEditDoc: the editing document. It adds to the document base the hidden-entity list, autosave,
// and the document's operations on the selection and the model, each one undoable operation named by
// a string id, with the queries that menu validation asks. Beside it: the erase helper, an entity set
// that forgets erased entities. Commands bound to its member functions are CCommandMethod<CBaseEditDoc>.
#pragma once

#include <filesystem>
#include <vector>

#include "foundation/CString.h"
#include "model/entity/entityset.h"
#include "model/undo/undomanager.h"
#include "tools/document/hiddenentities.h"
#include "view/commands/command.h"
#include "view/document/basedoc.h"

class CComponent;
class CDrawingElement;
class CEdge;
class CKvFont;
class CLayer;
class CMaterial;
class EditTextureFileMonitor;
class IEntityMatch;

class CBaseEditDoc : public CBaseDoc
{
public:
    CBaseEditDoc();
    ~CBaseEditDoc() override;

    void DeleteContents() override;
    // The base's steps, then autosave's follow-up of a change.
    void OnTransactionEnd(int kind, UINT nIDName, UINT flags) override;

    // ---- autosave; the platform document supplies the hooks
    // Whether the user takes the autosave file back; the platform document asks (and may discard the
    // file or leave it for later). The base has no way to ask the user: false.
    virtual bool AskRecoverAutoSave(const CString& path);
    // Offers an autosave file that a run which did not end normally left: when the user takes it, the
    // model is read from it and records the file it was an autosave of (empty for an untitled one);
    // the autosave file becomes this document's, kept until its model is saved or discarded. False
    // when the file is gone, the user did not take it, or it could not be read.
    virtual bool RecoverAutoSave(const CString& autoSavePath);
    // Reads the autosave file into the model; false when it cannot be read (the user was told why).
    virtual bool OpenRecoveredFile(const CString& autoSavePath, const CString& newPath);
    // Answers whether the autosave file was written.
    virtual bool WriteAutoSaveFile();
    virtual CString GetAutoSaveFolder();
    virtual void StartAutoSaveTimer(int milliseconds);
    virtual void StopAutoSaveTimer();
    virtual void OnAutoSaveTimer();
    // The window document's name for the timer's firing.
    void OnAutosave() { OnAutoSaveTimer(); }
    // A committed or redone change: the model counts as modified and the timer starts.
    void OnDocumentChanged();
    // The window document's name for a done change.
    void ClearModified() { OnDocumentChanged(); }
    void DoAutoSave();
    // The autosave's file was written (the temporary about to take its place): the list records it as
    // the file this document's autosave left.
    void NoteAutoSaveWritten(const std::filesystem::path& written);
    // Beside the model's file when that folder may be written, else in the autosave folder.
    CString BuildAutoSavePath();
    static CString MakeAutoSaveName(const CString& folder, const CString& title, int n);
    // The file an autosave file was made for: beside it, its name without the autosave prefix and
    // (unless a file of the numbered name exists) the number; empty for an untitled model's autosave in
    // the autosave folder, or for a file whose name autosave does not make.
    CString OriginalPathOfAutoSave(const CString& autoSavePath);
    // Stops the timer; deletes the file and its list entry unless the latest user save failed.
    void DiscardAutoSave();
    CString FindAutoSaveFile(const CString* pDocumentPath);
    const CString& GetAutoSavePath() const { return m_autoSavePath; }
    bool IsAutoSaving() const { return m_bAutoSaving; }
    bool IsAutoSavePending() const { return m_bAutoSavePending; }
    bool IsAutoSaveAllowed() const { return m_bAutoSaveAllowed; }
    void SetAutoSaveAllowed(bool bAllowed) { m_bAutoSaveAllowed = bAllowed; }
    bool DidLastSaveSucceed() const { return m_bLastSaveSucceeded; }
    // Before a save: a camera tool over an open operation is popped and the active tool cancelled.
    void PrepareToolsForSave();

    // ---- materials and texts; the platform document paints with its colour panel's colour
    virtual CMaterial* GetPaintMaterial();
    virtual void SetSelectedTextArrowType(int type);
    virtual void SetSelectedTextLeader(int leaderType, bool bFlag);
    virtual void SetSelectedTextLeaderFlag(bool bValue);
    virtual bool GetSelectedTextArrowType(int& type, bool& bAllSame);
    virtual bool AreSelectedTextsFlaggedLeaders();
    virtual void SetSelectedTextFont(CKvFont* pFont);
    virtual CKvFont* SetSelectedTextFontAttributes(const CString& face, bool bItalic, bool bBold, int points);
    virtual void SetSelectedTextString(const CString& text);

    // ---- menu queries
    bool CanUndo() const;
    bool CanRedo() const;
    bool HasSelection();
    bool HasUnlockedSelection();
    bool HasUnlockedSelectionForEdit() { return HasUnlockedSelection(); }
    bool IsSelectionHidden(bool bAll);
    bool CanExplodeSelection();
    bool CanGroupSelection();
    bool CanSoftenSelection();
    bool AreAxesMoved();
    bool AxesDifferFromComponent();
    void GetSelectedCurveState(bool& bHasCurves, bool& bHasUnflaggedCurve);

    // ---- operations on the model
    void HideSelection(bool bAlsoFacesOfEdges);
    void UnhideSelection();
    void ToggleHideSelection();
    void UnhideAll();
    void UnhideLast();
    void HideConstructionGeometry(bool bHide);
    void HideSectionPlanes(bool bHide);
    void DeleteSelection();
    void DeleteEntities(CEntitySet& entities);
    void EraseCoplanarEdges();
    bool ExplodeSelection();
    void ResetAxes();
    void AlignAxesWithComponent();
    void AlignAxesWithFace();
    void HideAxes();
    void SetSoftSmooth(bool bSoft, bool bSmooth);
    void ExplodeCurves(const CEntitySet& entities);
    void SetCurveFlags(const CEntitySet& entities);
    void DivideSelectedEdges(int n);
    void OrientFaces();
    void IntersectSelected();
    void IntersectWithModel();
    void IntersectWithContext();
    bool CheckModel(bool bFix, bool bAlwaysShow);
    void RepairFaces();
    void Undo();
    void Redo();
    int SelectAll(IEntityMatch* pFilter);
    // No effect in this application.
    void EraseConstructionGeometry() {}
    // The selection on the general pasteboard as "KorvantaData" (the copier's stream); Cut then erases
    // it. Paste and Paste In Place put a copy back into the component being edited, where it was, as one
    // undoable step, and select it; only what this program copied from this model, while the model's
    // shared objects are as they were then, can be read back: anything else sounds the beep.
    void Cut();
    void Copy();
    void Paste();
    void PasteInPlace();
    // Paste can take what the general pasteboard holds.
    bool CanPasteHere() const;
    // The copy kept for a paste goes with the model it came from.
    void ForgetCopiedSelection();
    void RecordHiddenState(CDrawingElement* pElement);

    // ---- materials, layers, areas and texts
    EditTextureFileMonitor* GetEditTextureMonitor(bool bCreate);
    CLayer* GetCommonLayer(const CEntitySet& entities);
    bool AreLayersInUse(const std::vector<CLayer*>& layers);
    void PaintSelection(CMaterial* pMaterial);
    void PaintSelectionBack(CMaterial* pMaterial);
    void SetSelectionLayer(CLayer* pLayer);
    bool SetLayerHidden(CLayer* pLayer, bool bHide);
    void DeleteLayers(const std::vector<CLayer*>& layers, bool bMove, CLayer* pTarget);
    bool EraseLayerContents(const std::vector<CLayer*>& layers);
    void ApplyTextStyleToSelection();
    double GetSelectionFaceArea();
    double GetLayerArea(CLayer* pLayer);
    double GetSelectionLayerArea();
    double GetSelectionMaterialArea();
    double GetMaterialArea(CMaterial* pMaterial, bool bFront, bool bBack);
    bool AreSelectedTextsLeaders();
    bool AnySelectedTextIsLeader();
    bool GetSelectedTextLeader(int& leaderType, bool& bFlag, bool& bAllSame);
    bool GetSelectedTextFont(CKvFont*& pFont, bool& bAllSame);
    bool GetSelectedTextString(CString& text, bool& bAllSame);
    bool GetSelectedTextFontSize(int& points, bool& bAllSame);
    bool GetSelectedTextFontStyle(bool& bItalic, bool& bBold, bool& bAllSame);
    void SetSelectedTextFontSize(int points);
    void SetSelectedTextFontStyle(bool bItalic, bool bBold);

    CHiddenEntities& GetHiddenEntities() { return m_hiddenEntities; }

    // ---- the shared erase steps
    void AddEnclosedSoftEdges(CEntitySet& entities);
    // The soft edges that border the set without being in it, in entity-id order.
    void CollectBorderSoftEdges(const CEntitySet& entities, std::vector<CEdge*>& edges);
    void EraseEntities(CEntitySet& entities);
    void EraseMatching(IEntityMatch* pMatch);

protected:
    CHiddenEntities m_hiddenEntities;
    bool m_bAutoSaveAllowed = true;
    bool m_bAutoSaving = false;
    CString m_autoSavePath;
    bool m_bAutoSavePending = false;
    bool m_bLastSaveSucceeded = true;
    EditTextureFileMonitor* m_pTextureEditMonitor = nullptr;

private:
    void PaintSelectedSide(CMaterial* pMaterial, bool bBack);
    // Runs one undoable operation around the changes when the model has an undo manager.
    template <typename Change> void RunOperation(UINT nIDName, UINT flags, Change change);
    bool HideOrShowMatching(bool bHide, bool (*pMatch)(CEntity*));
    void Intersect(int mode);
};

template <typename Change> inline void CBaseEditDoc::RunOperation(UINT nIDName, UINT flags, Change change)
{
    CUndoManager* pUndo = GetUndoManager();
    if (pUndo != nullptr)
        pUndo->StartOperation(nIDName, false, false);
    change();
    if (pUndo != nullptr)
        pUndo->CommitOperation(flags);
}

// Erases a set of entities and the edges left to check, keeping both lists safe while erasing.
class CDeleteSelectionHelper : public CDBListener
{
public:
    CDeleteSelectionHelper(CEntitySet* pPending, std::vector<CEdge*> edges, CKorvantaModel* pModel)
        : m_pPending(pPending), m_edges(std::move(edges)), m_pModel(pModel)
    {
    }
    void OnEntityErased(CEntity* pEntity) override;
    std::vector<CEdge*>& GetEdges() { return m_edges; }

private:
    CEntitySet* m_pPending;
    std::vector<CEdge*> m_edges;
    CKorvantaModel* m_pModel;
};

// An entity set that forgets an entity as soon as it is erased.
class CEntitySetDbListener : public CEntitySet, public CDBListener
{
public:
    void OnEntityErased(CEntity* pEntity) override { OnRemoved(pEntity); }
    void OnRemoved(CEntity* pEntity) { Remove(pEntity); }
};
