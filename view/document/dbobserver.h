// Undo transactions as the window side sees them: a model listener that sends a window-side target a
// DBTransactionNotification (by selector, the notification's address as the argument) whenever a
// transaction of its model's undo manager ends.
#pragma once

#include <string>

#include "foundation/datatypes.h"
#include "model/entity/dbtalker.h"

class CKorvantaModel;

namespace platform
{
class Responder;
}

class DBTransactionNotification
{
public:
    // The undo manager's transaction kinds; an operation closed empty and dropped is reported as 4.
    enum
    {
        kCommit = 0,
        kAbort = 1,
        kUndo = 2,
        kRedo = 3,
    };

    DBTransactionNotification(int type, UINT descriptionId, UINT flags)
        : m_transactionType(type), m_descriptionId(descriptionId), m_flags(flags)
    {
    }
    static DBTransactionNotification createNotification(int type, UINT descriptionId, UINT flags)
    {
        return DBTransactionNotification(type, descriptionId, flags);
    }

    int transactionType() const { return m_transactionType; }
    UINT descriptionId() const { return m_descriptionId; }
    UINT flags() const { return m_flags; }
    bool isCommit() const { return m_transactionType == kCommit; }
    bool isAbort() const { return m_transactionType == kAbort; }
    bool isUndo() const { return m_transactionType == kUndo; }
    bool isRedo() const { return m_transactionType == kRedo; }
    bool isUndoOrRedo() const { return isUndo() || isRedo(); }

private:
    int m_transactionType;
    UINT m_descriptionId; // string id of the operation's name
    UINT m_flags;         // of the end event; 0 for a begin
};

class CDBObserver : public CDBListener
{
public:
    CDBObserver();
    // Leaves the undo manager of its model, when it still has one.
    ~CDBObserver() override;
    CDBObserver(const CDBObserver&) = delete;
    CDBObserver& operator=(const CDBObserver&) = delete;

    // Moves the listener to the model's undo manager; the same model again changes nothing.
    void SetModel(CKorvantaModel* pModel);
    CKorvantaModel* GetModel() const { return m_pModel; }
    // The target is not kept alive; null stops the forwarding.
    void SetTransactionEndTarget(platform::Responder* target, const std::string& selector);

    void OnTransactionBegin(int kind, UINT nIDName) override;
    void OnTransactionEnd(int kind, UINT nIDName, UINT flags) override;
    // The model is going away with its undo manager: forgotten, without leaving the manager.
    void OnModelDestroyed(CKorvantaModel* pModel) override;

private:
    CKorvantaModel* m_pModel;
    // Nothing sets a begin target, so begin events are never forwarded.
    platform::Responder* m_pBeginTarget;
    std::string m_beginSelector;
    platform::Responder* m_pEndTarget;
    std::string m_endSelector;
};
