/*
 * Keeps a model's changes as operations that move between an undo and a redo stack. StartOperation
 * or OpenOperation sets the open operation m_pCurrent, changes are recorded in it, and
 * CommitOperation puts it on the undo stack while AbortOperation discards it. Undo and Redo replay
 * the top operation, together with those linked to it, while recording is switched off, so that a
 * replay is not recorded as a new change. The recording switch is global and so shared by all
 * managers. Listeners hear of the begin and end of transactions, and steps are also written to a
 * log when one is open.
 */
#include "model/undo/undomanager.h"

#include "foundation/cexception.h"
#include "foundation/filepath.h"
#include "foundation/notificationcenter.h"
#include "foundation/profile.h"
#include "model/entity/dbtalker.h"
#include "model/entity/entity.h"
#include "model/root/modelnotifications.h"
#include "model/undo/undooperation.h"
#include "platform/base/files.h"

CUndoManager* g_pActiveUndoManager = nullptr;
bool g_bUndoRecording = true;

namespace
{

// The name of an operation from the string table; an id without a string gives an empty name.
CString OperationName(UINT nIDName)
{
    CString name;
    if (!name.LoadString(nIDName))
        name.Empty();
    return name;
}

// Operations named 20008 are not logged when opened or committed.
constexpr UINT kUnloggedOperation = 20008;

} // namespace

CUndoSuspend::CUndoSuspend(bool bSuspend) : m_bWasRecording(g_bUndoRecording)
{
    if (bSuspend)
        g_bUndoRecording = false;
}

CUndoSuspend::~CUndoSuspend()
{
    // Suspensions nest: an inner one finds recording already off and leaves it off, and the
    // outermost one that saw it on turns it on again.
    if (m_bWasRecording)
        g_bUndoRecording = true;
}

CUndoManager::CUndoManager(CKorvantaModel* pModel)
    : m_pCurrent(nullptr), m_nNesting(0), m_nStackDepth(100), m_nFileSaveDepth(0), m_nSaveMark(0),
      m_pListeners(new CDBTalker), m_bAppended(false), m_pModel(pModel)
{
    OpenLog();
    m_nStackDepth = GetProfileInt(u"Undo", u"StackDepth", 100);
}

CUndoManager::~CUndoManager()
{
    if (g_pActiveUndoManager == this)
        g_pActiveUndoManager = nullptr;
    LogText(u"File New\n");
    CUndoOperation* pCurrent = m_pCurrent;
    m_pCurrent = nullptr;
    DeleteOperation(pCurrent);
    ClearStack(m_undoStack);
    ClearStack(m_redoStack);
    delete m_pListeners;
    CloseLog();
}

void CUndoManager::DeleteOperation(CUndoOperation* pOperation)
{
    try
    {
        delete pOperation;
    }
    catch (CException* e)
    {
        e->Delete();
        KV_ASSERT(0);
    }
    catch (...)
    {
        KV_ASSERT(0);
    }
}

void CUndoManager::ClearStack(std::deque<CUndoOperation*>& stack)
{
    // Deleting an operation can delete entities it holds, and recording stays off meanwhile. The
    // pointer is popped before the deletion, so the stack never holds a freed operation.
    CUndoSuspend suspend(true);
    while (!stack.empty())
    {
        CUndoOperation* pOperation = stack.back();
        stack.pop_back();
        DeleteOperation(pOperation);
    }
}

void CUndoManager::ClearUndoStack()
{
    ClearStack(m_undoStack);
}

void CUndoManager::ClearRedoStack()
{
    ClearStack(m_redoStack);
}

// Codes sent here: 0 after a commit, 1 after an abort, 2 after an undo, 3 after a redo, 4 when a
// commit dropped an empty operation.
void CUndoManager::PostUndoNotification(int code)
{
    CNotificationCenter::GetInstance()->PostNotification(notification::kUndo, &code);
}

CUndoOperation* CUndoManager::StartOperation(UINT nIDName, bool bLinkToNext, bool bAppend)
{
    // A null result means nothing is to be recorded; callers must expect it. A stack depth of 0
    // switches undo off this way.
    if (!g_bUndoRecording || m_nStackDepth == 0)
        return nullptr;
    m_bAppended = false;
    // This format has no line break, so the log shows the start and its commit on one line, such
    // as "Start(Move)Commit(12)".
    LogName(u"Start(%s)", nIDName);
    m_pListeners->NotifyTransactionBegin(0, nIDName);
    // A start inside an open operation is reported, counted, and given the open operation, so its
    // changes land in that one.
    if (m_nNesting != 0 || m_pCurrent != nullptr)
    {
        KV_ASSERT(0);
        ++m_nNesting;
        return m_pCurrent;
    }
    // Appending links the previous operation to the new one, so that one Undo takes both.
    // m_bAppended is set only if the link was made here; CommitOperation then knows that it may
    // remove it again if the new operation stays empty.
    if (bAppend && !m_undoStack.empty() && !m_undoStack.back()->IsLinkedToNext())
    {
        m_undoStack.back()->SetLinkToNext(true);
        m_bAppended = true;
    }
    // The redo stack describes changes to a state that the new operation is about to leave, so it
    // goes before recording begins.
    ClearStack(m_redoStack);
    m_pCurrent = new CUndoOperation(nIDName, this, bLinkToNext);
    ++m_nNesting;
    return m_pCurrent;
}

CUndoOperation* CUndoManager::OpenOperation(UINT nIDName)
{
    if (!g_bUndoRecording || m_nStackDepth == 0)
        return nullptr;
    if (nIDName != kUnloggedOperation)
        LogName(u"Open(%s)", nIDName);
    // Opening the same name again joins the open operation without a count or a begin event, so a
    // single commit still closes it.
    if (m_pCurrent != nullptr && m_pCurrent->GetNameId() == nIDName)
        return m_pCurrent;
    m_pListeners->NotifyTransactionBegin(0, nIDName);
    if (m_pCurrent != nullptr)
    {
        // Only the undo combiner opens operations, and never while another one is open: count it.
        ++m_nNesting;
        return m_pCurrent;
    }
    // A committed operation of the same name on top of the stack is taken off and continued.
    // Open(7), Commit, Open(7), Commit thus leaves one undo step, and both commits return the same
    // serial if neither finds it empty.
    if (!m_undoStack.empty() && m_undoStack.back()->GetNameId() == nIDName)
    {
        m_pCurrent = m_undoStack.back();
        m_undoStack.pop_back();
        ++m_nNesting;
        return m_pCurrent;
    }
    ClearStack(m_redoStack);
    m_pCurrent = new CUndoOperation(nIDName, this, false);
    ++m_nNesting;
    return m_pCurrent;
}

UINT CUndoManager::CommitOperation(UINT flags, bool bSkipValidityCheck)
{
    if (m_nNesting > 0)
        --m_nNesting;
    if (m_pCurrent == nullptr || m_pCurrent->GetNameId() != kUnloggedOperation)
        LogNumber(u"Commit(%d)\n", CUndoOperation::GetId(m_pCurrent));
    // A commit closes the operation whole: a count left over from nested starts is reported and
    // set to 0, not waited for.
    if (m_nNesting > 0)
    {
        KV_ASSERT(0);
        m_nNesting = 0;
    }
    if (m_pCurrent == nullptr)
    {
        PostUndoNotification(0);
        m_bAppended = false;
        return 0;
    }
    CUndoOperation* pOperation = m_pCurrent;
    // An empty operation would be an undo step without effect, so it is dropped unless
    // kUndoKeepEmpty is set. The end event is sent first because it still reads the operation's
    // name.
    if (pOperation->IsEmpty() && !(flags & kUndoKeepEmpty))
    {
        if (!(flags & kUndoNoEndEvent))
            m_pListeners->NotifyTransactionEnd(4, pOperation->GetNameId(), flags);
        m_pCurrent = nullptr;
        DeleteOperation(pOperation);
        if (m_bAppended && !m_undoStack.empty())
            m_undoStack.back()->SetLinkToNext(false);
        m_bAppended = false;
        PostUndoNotification(4);
        return 0;
    }
    UINT nSerial = pOperation->GetId();
    pOperation->SetFlags(flags);
    pOperation->NotifyChanged(flags);
    m_undoStack.push_back(pOperation);
    // m_pCurrent is still set here and during the validity check, so GetCurrentOperation answers
    // the committed operation to listeners.
    if (!(flags & kUndoNoEndEvent))
        m_pListeners->NotifyTransactionEnd(0, pOperation->GetNameId(), flags);
    if (!bSkipValidityCheck && GetProfileBool(u"Preferences", u"EnableTransactionCV", FALSE))
        pOperation->CheckModelValidity();
    m_pCurrent = nullptr;
    // One commit adds one operation, so removing one keeps the limit as long as the depth is not
    // lowered in between.
    if (static_cast<int>(m_undoStack.size()) > m_nStackDepth)
    {
        CUndoOperation* pOldest = m_undoStack.front();
        m_undoStack.pop_front();
        LogNumber(u"~UndoOp(%d)\n", pOldest->GetId());
        {
            CUndoSuspend suspend(true);
            DeleteOperation(pOldest);
        }
        // Both marks count operations from the bottom of the stack, so they sink with it: a mark
        // of 40 becomes 39. A mark of 0 becomes -1, which no stack size equals, because the saved
        // state can no longer be reached by undoing.
        --m_nFileSaveDepth;
        --m_nSaveMark;
    }
    m_bAppended = false;
    PostUndoNotification(0);
    return nSerial;
}

void CUndoManager::AbortOperation(UINT flags, bool bRollBack)
{
    if (m_nNesting > 0)
        --m_nNesting;
    LogText(u"Abort\n");
    // An abort of a nested start only lowers the count and leaves the operation open: after two
    // starts, the first abort ends here and the second one discards the operation.
    if (m_nNesting > 0 || m_pCurrent == nullptr)
    {
        m_bAppended = false;
        PostUndoNotification(1);
        return;
    }
    {
        CUndoSuspend suspend(true);
        CUndoOperation* pOperation = m_pCurrent;
        // Without a roll back the record is thrown away, but the changes stay in the model and no
        // end event is sent.
        if (bRollBack)
        {
            pOperation->Undo();
            m_pListeners->NotifyTransactionEnd(1, pOperation->GetNameId(), flags);
        }
        m_pCurrent = nullptr;
        DeleteOperation(pOperation);
        // Earlier operations linked to the aborted one are undone too, and deleted rather than
        // made redoable.
        while (!m_undoStack.empty() && m_undoStack.back()->IsLinkedToNext())
            UndoTopOperation(false);
    }
    m_bAppended = false;
    PostUndoNotification(1);
}

void CUndoManager::UndoTopOperation(bool bRedoable)
{
    // An operation still open is rolled back first, since the stack can only be undone from the
    // state its top operation left. It is not redoable, and the assertion reports that it was
    // open.
    if (m_pCurrent != nullptr)
    {
        CUndoOperation* pOpen = m_pCurrent;
        {
            CUndoSuspend suspend(true);
            pOpen->Undo();
        }
        m_pListeners->NotifyTransactionEnd(1, pOpen->GetNameId(), pOpen->GetFlags());
        m_pCurrent = nullptr;
        DeleteOperation(pOpen);
        m_nNesting = 0;
        KV_ASSERT(0);
    }
    CUndoSuspend suspend(true);
    if (m_undoStack.empty())
        return;
    CUndoOperation* pOperation = m_undoStack.back();
    m_undoStack.pop_back();
    LogName(u"Undo(%s)\n", pOperation->GetNameId());
    int kind = bRedoable ? 2 : 1;
    m_pListeners->NotifyTransactionBegin(kind, pOperation->GetNameId());
    pOperation->Undo();
    // The operation is current just for the end event, so listeners can reach it through
    // GetCurrentOperation.
    m_pCurrent = pOperation;
    m_pListeners->NotifyTransactionEnd(kind, pOperation->GetNameId(), pOperation->GetFlags());
    m_pCurrent = nullptr;
    if (bRedoable)
        m_redoStack.push_back(pOperation);
    else
        DeleteOperation(pOperation);
}

void CUndoManager::RedoTopOperation()
{
    CUndoSuspend suspend(true);
    if (m_redoStack.empty())
        return;
    CUndoOperation* pOperation = m_redoStack.back();
    m_redoStack.pop_back();
    LogName(u"Redo(%s)\n", pOperation->GetNameId());
    m_pListeners->NotifyTransactionBegin(3, pOperation->GetNameId());
    pOperation->Redo();
    m_pCurrent = pOperation;
    m_pListeners->NotifyTransactionEnd(3, pOperation->GetNameId(), pOperation->GetFlags());
    m_pCurrent = nullptr;
    // Redo leaves the rest of the redo stack alone, so further steps can be redone.
    m_undoStack.push_back(pOperation);
}

void CUndoManager::UndoLinkedOperations(bool bRedoable)
{
    while (!m_undoStack.empty() && m_undoStack.back()->IsLinkedToNext())
        UndoTopOperation(bRedoable);
}

void CUndoManager::Undo()
{
    // With A linked to B, undoing B leaves A on top with its link set, so the loop undoes A as
    // well. An unlinked operation ends the chain.
    UndoTopOperation(true);
    UndoLinkedOperations(true);
    PostUndoNotification(2);
}

void CUndoManager::Redo()
{
    // The chain is now reversed, with A on top of B: the loop redoes the linked A, and the call
    // after it redoes B, the end of the chain.
    while (!m_redoStack.empty() && m_redoStack.back()->IsLinkedToNext())
        RedoTopOperation();
    RedoTopOperation();
    PostUndoNotification(3);
}

UINT CUndoManager::GetUndoNameId() const
{
    return m_undoStack.empty() ? 0 : m_undoStack.back()->GetNameId();
}

UINT CUndoManager::GetUndoOperationId() const
{
    return m_undoStack.empty() ? 0 : m_undoStack.back()->GetId();
}

void CUndoManager::MarkSaved()
{
    // The saved state is kept as a stack size: saved at 3, an undo gives 2 and counts as modified,
    // and a redo gives 3 and matches again.
    m_nSaveMark = static_cast<int>(m_undoStack.size());
}

void CUndoManager::ClearSaveMark()
{
    // No stack size equals -1, so the model counts as modified until the next MarkSaved.
    m_nSaveMark = -1;
}

bool CUndoManager::IsModifiedSinceSave() const
{
    return static_cast<int>(m_undoStack.size()) != m_nSaveMark;
}

void CUndoManager::NoteFileSaved()
{
    LogText(u"File Save\n");
    m_nFileSaveDepth = static_cast<int>(m_undoStack.size());
    CNotificationCenter::GetInstance()->PostNotification(notification::kModelSaved, m_pModel);
}

bool CUndoManager::IsChangedSinceFileSave() const
{
    return static_cast<int>(m_undoStack.size()) != m_nFileSaveDepth;
}

// Returns the stacks, counters and marks to their state after construction; the listeners, the
// stack depth and the log stay.
void CUndoManager::Reset()
{
    LogText(u"File New\n");
    CUndoOperation* pCurrent = m_pCurrent;
    m_pCurrent = nullptr;
    {
        CUndoSuspend suspend(true);
        DeleteOperation(pCurrent);
    }
    ClearStack(m_undoStack);
    ClearStack(m_redoStack);
    m_nNesting = 0;
    m_nFileSaveDepth = 0;
    m_nSaveMark = 0;
}

void CUndoManager::AddListener(CDBListener* pListener)
{
    m_pListeners->AddListener(pListener);
}

void CUndoManager::RemoveListener(CDBListener* pListener)
{
    m_pListeners->RemoveListener(pListener);
}

void CUndoManager::NotifyListeners(int kind, CObject* pSubject, IEntityContainer* pContainer)
{
    m_pListeners->Notify(kind, pSubject, pContainer);
}

bool CUndoManager::IsEntityDeleted(CEntity* pEntity)
{
    // Looks the address up among the entities the open operation has created and destroyed again.
    // The pointer is not followed, so it may belong to an entity already freed.
    return g_pActiveUndoManager != nullptr && g_bUndoRecording &&
           g_pActiveUndoManager->m_pCurrent != nullptr &&
           g_pActiveUndoManager->m_pCurrent->IsDeleted(pEntity);
}

// ---- the undo log

namespace
{

constexpr int kLogNames = 20;

std::filesystem::path LogPath(const std::filesystem::path& folder, int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "KorvantaUndo%d.log", n);
    return folder / name;
}

} // namespace

int CUndoManager::RemoveLogsOfEndedRuns()
{
    // Only a folder that stands: a start with nothing to take away makes none.
    const std::filesystem::path folder = platform::userTemporaryDirectory(false);
    if (folder.empty())
        return 0;
    int removed = 0;
    for (int n = 0; n < kLogNames; ++n)
        removed += platform::FileManager::removeUnheldLog(LogPath(folder, n)) ? 1 : 0;
    return removed;
}

void CUndoManager::OpenLog()
{
    if (!GetProfileBool(u"Undo", u"Logging", TRUE))
        return;
    // In the user's private temporary folder, so that nobody can plant a link where the log goes.
    const std::filesystem::path folder = platform::userTemporaryDirectory();
    if (folder.empty())
        return;
    // The names run from KorvantaUndo0.log to KorvantaUndo19.log, and the first that opens is
    // used. If none does, the manager works without a log and the logging calls return at once.
    for (int n = 0; n < kLogNames; ++n)
    {
        const std::filesystem::path path = LogPath(folder, n);
        if (std::FILE* pFile = platform::FileManager::openLogForWriting(path))
        {
            m_log.pFile = pFile;
            m_log.path = CStringFromPath(path);
            m_log.bOpen = true;
            return;
        }
    }
}

void CUndoManager::LogText(LPCTSTR text)
{
    if (!m_log.bOpen || text == nullptr)
        return;
    // The system's 8-bit encoding is Latin-1.
    std::string bytes;
    // Character 0xE9 is written as that one byte; 0x20AC does not fit and becomes a question mark.
    for (LPCTSTR p = text; *p != 0; ++p)
        bytes += *p < 0x100 ? static_cast<char>(*p) : '?';
    std::fputs(bytes.c_str(), m_log.pFile);
    // Flushed after every text, so the steps before a crash are already out of the program's
    // buffer.
    std::fflush(m_log.pFile);
}

void CUndoManager::LogName(LPCTSTR format, UINT nIDName)
{
    if (!m_log.bOpen)
        return;
    CString line;
    line.Format(format, static_cast<LPCTSTR>(OperationName(nIDName)));
    LogText(line);
}

void CUndoManager::LogNumber(LPCTSTR format, UINT nNumber)
{
    if (!m_log.bOpen)
        return;
    CString line;
    line.Format(format, static_cast<int>(nNumber));
    LogText(line);
}

CString CUndoManager::CloseLog()
{
    if (!m_log.bOpen)
        return CString();
    std::fclose(m_log.pFile);
    m_log.pFile = nullptr;
    m_log.bOpen = false;
    // The path outlives the closing, so GetLogPath still answers it, while a second CloseLog gives
    // an empty string.
    return m_log.path;
}

CString CUndoManager::CloseActiveLog()
{
    return g_pActiveUndoManager != nullptr ? g_pActiveUndoManager->CloseLog() : CString();
}
