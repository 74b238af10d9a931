#include "model/entity/dbtalker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/entity/entity.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"

namespace
{

// Writes every event it hears into a shared journal, prefixed with its name.
class Recorder : public CDBListener
{
public:
    Recorder(std::vector<std::string>& journal, const char* name) : m_journal(journal), m_name(name) {}
    void OnTransactionBegin(int kind, UINT name) override
    {
        Log("begin " + std::to_string(kind) + " " + std::to_string(name));
    }
    void OnTransactionEnd(int kind, UINT name, UINT flags) override
    {
        Log("end " + std::to_string(kind) + " " + std::to_string(name) + " " + std::to_string(flags));
    }
    void OnEntityCreated(CEntity*) override { Log("created"); }
    void OnEntityChanged(CEntity*) override { Log("changed"); }
    void OnEntityErased(CEntity*) override { Log("erased"); }
    void OnEntityAddedTo(CEntity*, IEntityContainer*) override { Log("added"); }
    void OnEntityRemovedFrom(CEntity*, IEntityContainer*) override { Log("removed"); }
    void OnUndoRecordEvent(CKorvantaModel*, CComponentInstance*, bool bOpened) override
    {
        Log(bOpened ? "opened" : "closed");
    }
    void OnModelEvent(CKorvantaModel* pModel) override { Log(pModel ? "model" : "model null"); }
    void OnModelDestroyed(CKorvantaModel*) override { Log("destroyed"); }

    void Log(const std::string& text) { m_journal.push_back(m_name + ":" + text); }

    std::vector<std::string>& m_journal;
    std::string m_name;
};

// Unregisters itself on the first event it hears.
class Leaver : public Recorder
{
public:
    Leaver(std::vector<std::string>& journal, CDBTalker& talker)
        : Recorder(journal, "leaver"), m_talker(talker)
    {
    }
    void OnEntityChanged(CEntity* pEntity) override
    {
        Recorder::OnEntityChanged(pEntity);
        m_talker.RemoveListener(this);
    }
    CDBTalker& m_talker;
};

// An entity that answers the edge's type code.
class EdgeLike : public CEntity
{
public:
    int GetEntityType() const override { return KVR_Edge; }
};

TEST(DBTalkerTest, EmptyTalkerAndAListenerThatOverridesNothing)
{
    CDBTalker talker;
    talker.Notify(kDBEntityChanged, nullptr, nullptr);
    CDBListener silent;
    talker.AddListener(&silent);
    talker.Notify(kDBEntityChanged, nullptr, nullptr);
    talker.NotifyTransactionBegin(0, 1);
    talker.NotifyTransactionEnd(0, 1, 3);
    talker.NotifyUndoRecordEvent(nullptr, nullptr, true);
    talker.NotifyModelDestroyed(nullptr);
    EXPECT_TRUE(talker.HasListener(&silent));
}

TEST(DBTalkerTest, EveryKindReachesItsSlotInRegistrationOrder)
{
    std::vector<std::string> journal;
    Recorder a(journal, "a");
    Recorder b(journal, "b");
    CDBTalker talker;
    talker.AddListener(&a);
    talker.AddListener(&b);
    CUndoSuspend suspend(true);
    CEntity* pEntity = new CEntity;
    for (int kind = 0; kind <= 7; ++kind)
        talker.Notify(kind, pEntity, nullptr);
    talker.NotifyTransactionBegin(2, 20001);
    talker.NotifyTransactionEnd(2, 20001, 3);
    talker.NotifyUndoRecordEvent(nullptr, nullptr, false);
    talker.NotifyModelDestroyed(nullptr);
    const std::vector<std::string> expected = {
        "a:created", "b:created", "a:changed", "b:changed", "a:erased", "b:erased", "a:added", "b:added",
        "a:removed", "b:removed",
        // kind 5 with an entity: the listeners hear of no model; kinds 6 and above reach nobody
        "a:model null", "b:model null", "a:begin 2 20001", "b:begin 2 20001", "a:end 2 20001 3",
        "b:end 2 20001 3", "a:closed", "b:closed", "a:destroyed", "b:destroyed"};
    EXPECT_EQ(journal, expected);
    pEntity->Erase();
}

TEST(DBTalkerTest, ModelEventCarriesARealModel)
{
    std::vector<std::string> journal;
    Recorder a(journal, "a");
    CDBTalker talker;
    talker.AddListener(&a);
    CKorvantaModel model(true);
    talker.Notify(kDBModelEvent, &model, nullptr);
    talker.Notify(kDBModelEvent, nullptr, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:model", "a:model null"}));
}

TEST(DBTalkerTest, TwiceRegisteredHearsTwiceAndLeavesAtOnce)
{
    std::vector<std::string> journal;
    Recorder a(journal, "a");
    Recorder b(journal, "b");
    CDBTalker talker;
    talker.AddListener(&a);
    talker.AddListener(&b);
    talker.AddListener(&a);
    talker.Notify(kDBEntityErased, nullptr, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:erased", "b:erased", "a:erased"}));
    talker.RemoveListener(&a);
    EXPECT_FALSE(talker.HasListener(&a));
    EXPECT_EQ(talker.GetListenerCount(), 1);
    talker.RemoveAllListeners();
    EXPECT_EQ(talker.GetListenerCount(), 0);
}

TEST(DBTalkerTest, SelfRemovalSkipsTheNextListenerForThatEvent)
{
    std::vector<std::string> journal;
    CDBTalker talker;
    Leaver leaver(journal, talker);
    Recorder next(journal, "next");
    Recorder last(journal, "last");
    talker.AddListener(&leaver);
    talker.AddListener(&next);
    talker.AddListener(&last);
    talker.Notify(kDBEntityChanged, nullptr, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"leaver:changed", "last:changed"}));
    journal.clear();
    talker.Notify(kDBEntityChanged, nullptr, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"next:changed", "last:changed"}));
}

TEST(DBTalkerTest, NullListenerIsReportedAndNotStored)
{
    CDBTalker talker;
    testing::internal::CaptureStderr();
    talker.AddListener(nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `pListener'"), std::string::npos);
    EXPECT_EQ(talker.GetListenerCount(), 0);
    talker.Notify(kDBEntityCreated, nullptr, nullptr); // nothing to call, nothing to crash on
}

TEST(DBTalkerTest, TempEdgeListenerClearsTheFirstMatchingEdge)
{
    CUndoSuspend suspend(true);
    auto* pEdge = new EdgeLike;
    auto* pOther = new EdgeLike;
    auto* pPlain = new CEntity;
    auto asEdge = [](CEntity* p) { return reinterpret_cast<CEdge*>(p); };
    std::vector<CEdge*> edges = {asEdge(pEdge), asEdge(pOther), asEdge(pEdge)};
    CTempEdgeListener listener(&edges);
    listener.OnEntityErased(pPlain);
    listener.OnEntityErased(nullptr);
    EXPECT_EQ(edges, (std::vector<CEdge*>{asEdge(pEdge), asEdge(pOther), asEdge(pEdge)}));
    listener.OnEntityErased(pEdge);
    EXPECT_EQ(edges, (std::vector<CEdge*>{nullptr, asEdge(pOther), asEdge(pEdge)}));
    for (CEntity* p : {static_cast<CEntity*>(pEdge), static_cast<CEntity*>(pOther), pPlain})
        p->Erase();
}

} // namespace
