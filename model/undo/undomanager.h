// CUndoManager: the undo and redo stacks of a model, the open operation, the listeners told of
// transactions and entity events, and the undo log. CUndoSuspend turns recording off for a scope.
#pragma once

#include <cstdio>
#include <deque>

#include "foundation/CString.h"
#include "foundation/datatypes.h"

class CDBListener;
class CDBTalker;
class CEntity;
class CKorvantaModel;
class CObject;
class CUndoOperation;
class IEntityContainer;

// Commit flags the manager reads; the caller's other bits travel to listeners unchanged.
constexpr UINT kUndoNoChangeEvents = 0x100;
constexpr UINT kUndoNoEndEvent = 0x200;
constexpr UINT kUndoKeepEmpty = 0x400;

class CUndoManager
{
public:
    explicit CUndoManager(CKorvantaModel* pModel);
    ~CUndoManager();
    CUndoManager(const CUndoManager&) = delete;
    CUndoManager& operator=(const CUndoManager&) = delete;

    CUndoOperation* StartOperation(UINT nIDName, bool bLinkToNext = false, bool bAppend = false);
    CUndoOperation* OpenOperation(UINT nIDName);
    UINT CommitOperation(UINT flags, bool bSkipValidityCheck = false);
    void AbortOperation(UINT flags, bool bRollBack);

    void Undo();
    void Redo();
    void UndoTopOperation(bool bRedoable);
    void RedoTopOperation();
    void UndoLinkedOperations(bool bRedoable);
    bool CanUndo() const { return !m_undoStack.empty(); }
    bool CanRedo() const { return !m_redoStack.empty(); }
    CUndoOperation* GetUndoOperation() const { return m_undoStack.empty() ? nullptr : m_undoStack.back(); }
    CUndoOperation* GetRedoOperation() const { return m_redoStack.empty() ? nullptr : m_redoStack.back(); }
    UINT GetUndoNameId() const;
    UINT GetUndoOperationId() const;
    CUndoOperation* GetCurrentOperation() const { return m_pCurrent; }
    int GetUndoStackSize() const { return static_cast<int>(m_undoStack.size()); }
    int GetRedoStackSize() const { return static_cast<int>(m_redoStack.size()); }
    int GetStackDepth() const { return m_nStackDepth; }
    void SetStackDepth(int nDepth) { m_nStackDepth = nDepth; }

    void MarkSaved();
    void ClearSaveMark();
    bool IsModifiedSinceSave() const;
    void NoteFileSaved();
    bool IsChangedSinceFileSave() const;
    int GetFileSaveDepth() const { return m_nFileSaveDepth; }
    int GetSaveMark() const { return m_nSaveMark; }

    void ClearUndoStack();
    void ClearRedoStack();
    void Reset();

    void AddListener(CDBListener* pListener);
    void RemoveListener(CDBListener* pListener);
    // Entity events (kinds 0-4) and the model event (kind 5, subject the model).
    void NotifyListeners(int kind, CObject* pSubject, IEntityContainer* pContainer);
    CDBTalker* GetListeners() const { return m_pListeners; }
    static bool IsEntityDeleted(CEntity* pEntity);

    void LogText(LPCTSTR text);
    // Closes the log and answers its path; empty when it was not open.
    CString CloseLog();
    static CString CloseActiveLog();
    bool IsLogOpen() const { return m_log.bOpen; }
    const CString& GetLogPath() const { return m_log.path; }
    // Takes away the logs runs of this user left when they ended (a killed run's stays otherwise): the
    // names OpenLog gives, in the user's private temporary folder, that no live run holds. Answers how
    // many went.
    static int RemoveLogsOfEndedRuns();

    CKorvantaModel* GetModel() const { return m_pModel; }

private:
    struct Log
    {
        bool bOpen = false;
        CString path;
        std::FILE* pFile = nullptr;
    };

    void OpenLog();
    void LogName(LPCTSTR format, UINT nIDName);
    void LogNumber(LPCTSTR format, UINT nNumber);
    static void DeleteOperation(CUndoOperation* pOperation);
    void ClearStack(std::deque<CUndoOperation*>& stack);
    static void PostUndoNotification(int code);

    CUndoOperation* m_pCurrent;
    int m_nNesting;
    std::deque<CUndoOperation*> m_undoStack;
    std::deque<CUndoOperation*> m_redoStack;
    int m_nStackDepth;
    int m_nFileSaveDepth;
    int m_nSaveMark;
    CDBTalker* m_pListeners;
    bool m_bAppended;
    Log m_log;
    CKorvantaModel* m_pModel;
};

// The undo manager of the active model; null when none.
extern CUndoManager* g_pActiveUndoManager;
// Undo recording on; on at start.
extern bool g_bUndoRecording;

// Saves the recording switch and, when asked, turns it off; turns it back on at the end if it was on.
class CUndoSuspend
{
public:
    explicit CUndoSuspend(bool bSuspend = true);
    ~CUndoSuspend();
    CUndoSuspend(const CUndoSuspend&) = delete;
    CUndoSuspend& operator=(const CUndoSuspend&) = delete;

private:
    bool m_bWasRecording;
};
