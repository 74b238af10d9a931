/*
 * Checks that a transaction observer passes the ends of undo operations on its model to a target
 * and selector. The fixture makes one model active, and a hook on the recording panel copies the
 * fields of each notification into m_seen. Tests then commit, undo and redo, and compare that list
 * with what they expect.
 */
#include "view/document/dbobserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "tests/support/document_helpers.h"
#include "tests/support/recordingresponder_helpers.h"

namespace
{

// Holds copies, because the notification is read only while the hook runs. The defaulted
// comparison lets a whole sequence be checked at once.
struct Seen
{
    int type;
    UINT descriptionId;
    UINT flags;
    bool isCommit, isAbort, isUndo, isRedo, isUndoOrRedo;
    bool operator==(const Seen&) const = default;
};

class DBObserverTest : public kvtest::DocumentTest
{
protected:
    void SetUp() override
    {
        kvtest::DocumentTest::SetUp();
        m_pModel = new CKorvantaModel;
        CKorvantaModel::SetActiveModel(m_pModel);
        m_pUndo = m_pModel->GetUndoManager();
        m_panel.hook = [this](void* argument)
        {
            const auto& n = *static_cast<const DBTransactionNotification*>(argument);
            m_seen.push_back({n.transactionType(), n.descriptionId(), n.flags(), n.isCommit(), n.isAbort(),
                              n.isUndo(), n.isRedo(), n.isUndoOrRedo()});
        };
    }
    void TearDown() override
    {
        // Cleared before the delete, so that the active model never points at a destroyed one.
        CKorvantaModel::SetActiveModel(nullptr);
        delete m_pModel;
        kvtest::DocumentTest::TearDown();
    }
    void Commit(UINT name)
    {
        m_pUndo->StartOperation(name);
        // The added point gives the operation content; an empty one would be dropped and reported
        // as type 4 instead of 0.
        m_pModel->GetRootComponent()->AddEntity(new CConstructionPoint(tavrel::geometry::CPoint3d(0, 0, 0)));
        m_pUndo->CommitOperation(3);
    }

    CKorvantaModel* m_pModel = nullptr;
    CUndoManager* m_pUndo = nullptr;
    kvtest::RecordingResponder m_panel;
    std::vector<Seen> m_seen;
};

} // namespace

TEST_F(DBObserverTest, TransactionEndsReachTheTarget)
{
    CDBObserver observer;
    observer.SetModel(m_pModel);
    observer.SetModel(m_pModel); // once only
    Commit(20001);
    EXPECT_TRUE(m_seen.empty()); // no target yet; begin events are never sent
    observer.SetTransactionEndTarget(&m_panel, "onTransaction:");

    Commit(20001);
    m_pUndo->Undo();
    m_pUndo->Redo();
    m_pUndo->StartOperation(20003);
    m_pUndo->CommitOperation(3); // closed empty and dropped
    // Type 0 is a commit, 2 an undo, 3 a redo and 4 an operation dropped empty, for which none of
    // the predicates holds. Undo and redo repeat the id and flags of the commit they replay.
    const std::vector<Seen> expected = {
        {0, 20001, 3, true, false, false, false, false},
        {2, 20001, 3, false, false, true, false, true},
        {3, 20001, 3, false, false, false, true, true},
        {4, 20003, 3, false, false, false, false, false},
    };
    EXPECT_EQ(m_seen, expected);
    ASSERT_EQ(m_panel.calls.size(), expected.size());
    EXPECT_EQ(m_panel.calls[0].first, "onTransaction:");
}

TEST_F(DBObserverTest, MovesBetweenModelsAndForgetsADestroyedOne)
{
    auto observer = std::make_unique<CDBObserver>();
    observer->SetTransactionEndTarget(&m_panel, "onTransaction:");
    auto* pOther = new CKorvantaModel;
    observer->SetModel(pOther);
    CKorvantaModel::SetActiveModel(m_pModel);
    // Commit works on m_pModel while the observer watches the other model, so nothing may arrive.
    Commit(20001);
    EXPECT_TRUE(m_seen.empty());
    observer->SetModel(m_pModel);
    Commit(20002);
    EXPECT_EQ(m_seen.size(), 1u);
    observer->SetModel(nullptr);
    Commit(20002);
    EXPECT_EQ(m_seen.size(), 1u);

    // The observed model goes away first: the observer forgets it and its end leaves no trace.
    observer->SetModel(pOther);
    delete pOther;
    EXPECT_EQ(observer->GetModel(), nullptr);
    observer.reset();
    CKorvantaModel::SetActiveModel(m_pModel);
}
