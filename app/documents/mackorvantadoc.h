// CMacKorvantaDoc: the document object behind each KorvantaDocument. It opens, saves and closes model
// files with the user's alerts, supplies the platform hooks of autosave (folder, timer, writing) and
// painting, and tells its KorvantaDocument of every undoable change.
#pragma once

#include "app/documents/modelfilecheck.h"
#include "foundation/CString.h"
#include "tools/document/baseeditdoc.h"

class CArchiveReadObserver;
class KorvantaDocument;

class CMacKorvantaDoc : public CBaseEditDoc
{
public:
    explicit CMacKorvantaDoc(KorvantaDocument* pDocument);
    ~CMacKorvantaDoc() override;

    // Reads a model file; a file that cannot be read shows why (10009, 10024 or 20174, as
    // ModelFileCheck says) and gives false.
    bool OpenFile(LPCTSTR path);
    // What the last OpenFile made of its file (Model before any).
    ModelFileKind GetOpenedKind() const { return m_openedKind; }
    // Writes the model (after settling the tools) and drops the autosave file when that succeeded.
    bool SaveToFile(LPCTSTR path);
    // Writes the model to a path, shared by saving and autosaving; a failed write shows 20333. A good
    // write counts as the model's file save unless bNoteSaved is false.
    bool WriteFile(LPCTSTR path, bool bNoteSaved = true);
    // Save a Copy: writes the model to another file and leaves the document as it was: its file, the
    // model's GUID, the undo manager's marks, the autosave file and the last save's result.
    bool WriteCopy(LPCTSTR path);
    void LoadTemplate(LPCTSTR path);
    // Drops the autosave when asked to (it stays for the next start when the user did not decide about
    // the edits), clears the tools and, for the active model, the active model.
    void OnClose(bool bDiscardAutoSave = true);
    CString GetDisplayName() const;
    void MakeFaceFromSelectedEdges();

    void OnTransactionEnd(int kind, UINT nIDName, UINT flags) override;
    // A change of the model's own rendering options or shadow settings (which the model file stores)
    // made outside an undo operation marks the document edited: a toolbar's face style, the edge and
    // fog settings, shadows, section display. Changes inside an operation count when it commits; undo,
    // loading and the drawing's own passing changes (undo recording suspended) do not count.
    void OnNotify(const char* name, void* data) override;
    void UpdateViews() override;
    // The recovery alert: names the model and the time of its autosave; Open (true), Discard (the
    // file and its list entry go) or Later (both stay; also Escape and the close button).
    bool AskRecoverAutoSave(const CString& path) override;
    bool OpenRecoveredFile(const CString& autoSavePath, const CString& newPath) override;
    // A failed autosave shows no alert (it would come back at every interval): the model window's
    // status bar says so once, until an autosave succeeds again.
    bool WriteAutoSaveFile() override;
    // Writes the autosave of unsaved changes now, when autosave is on, without drawing the thumbnail:
    // the program is ending without asking and the display may be gone.
    void AutoSaveBeforeEnding();
    // What the status bar was last told of a failed autosave (empty once one succeeded).
    const CString& GetAutoSaveProblem() const { return m_autoSaveProblem; }
    CString GetAutoSaveFolder() override;
    void StartAutoSaveTimer(int milliseconds) override;
    void StopAutoSaveTimer() override;
    // The material of the colour panel's colour, made current; null for the panel's default colour.
    CMaterial* GetPaintMaterial() override;

    KorvantaDocument* GetDocument() const { return m_pDocument; }

private:
    // Says that a save went on without its backup, naming the backup.
    void TellBackupNotKept(LPCTSTR path);
    // Whoever in the document's run hears how far its reads have come; null for none.
    CArchiveReadObserver* RunReadObserver() const;

    KorvantaDocument* m_pDocument;
    // The undo operation whose commit last counted as a change.
    UINT m_nCountedOperationId = 0;
    ModelFileKind m_openedKind = ModelFileKind::Model;
    bool m_bQuietWrite = false;
    bool m_bDrawThumbnail = true;
    CString m_writeProblem;
    CString m_autoSaveProblem;
};
