/*
 * Checks the manager that records which entities refer to a target and calls them when the target
 * changes or is erased. Test referrers log their calls and can run code from inside the callback,
 * which is how the tests add and remove registrations while a notification is still walking the
 * list. Removals take effect during such a walk, but additions are refused. Most tests use a
 * manager of their own; the last goes through the active model, as the static functions of CEntity
 * do.
 */
#include "model/entity/backreferencemanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/entity/entity.h"
#include "model/entity/filters.h"
#include "model/root/korvantamodel.h"
#include "model/text/text.h"
#include "model/topology/constructionpoint.h"
#include "tests/support/modeltesting.h"

namespace
{

// A referrer that records its calls and can run something from inside the callback.
class CTestReferrer : public CEntity
{
public:
    // The referrers of a test share one log, so it shows the order of calls across them and not
    // just how often each was called.
    CTestReferrer(std::vector<CTestReferrer*>* pLog) : m_pLog(pLog) {}
    void OnReferencedEntityChanged(CEntity*, int kind, void*) override
    {
        m_pLog->push_back(this);
        m_lastKind = kind;
        // The call is logged before the extra action runs, so a referrer that removes itself there
        // still appears in the log.
        if (m_onCall)
            m_onCall();
    }
    int GetEntityType() const override { return KVR_Text; }

    std::vector<CTestReferrer*>* m_pLog;
    int m_lastKind = 0;
    std::function<void()> m_onCall;
};

class CAcceptOnly : public IEntityMatch
{
public:
    explicit CAcceptOnly(CEntity* p) : m_p(p) {}
    bool Matches(CEntity* pEntity) override { return pEntity == m_p; }
    CEntity* m_p;
};

// Takes over the iterator and deletes it. A null iterator, which the manager returns for a target
// without referrers, gives an empty list.
std::vector<CEntity*> Drain(IEntityIterator* pIterator)
{
    std::vector<CEntity*> out;
    CEntity* p = nullptr;
    while (pIterator != nullptr && pIterator->Next(p))
        out.push_back(p);
    delete pIterator;
    return out;
}

} // namespace

class BackReferenceManager : public kvtest::CheckedModelTest
{
};

TEST_F(BackReferenceManager, RegistrationsCountEachTime)
{
    CBackReferenceManager manager;
    std::vector<CTestReferrer*> log;
    CEntity target;
    CTestReferrer a(&log), b(&log);
    manager.AddReference(&target, &a);
    manager.AddReference(&target, &a);
    manager.RemoveReference(&target, &a);
    // Two registrations less one removal leave one, so a is still listed. The second removal takes
    // the count to 0, and the target then has no iterator.
    EXPECT_EQ(Drain(manager.GetReferenceIterator(&target)), std::vector<CEntity*>{&a});
    EXPECT_TRUE(manager.HasReference(&target, &b));
    manager.RemoveReference(&target, &a);
    EXPECT_EQ(manager.GetReferenceIterator(&target), nullptr);
    EXPECT_FALSE(manager.HasReference(&target, &a));
    manager.Notify(&target, 3, nullptr);
    EXPECT_TRUE(log.empty());

    manager.Enable(false);
    manager.AddReference(&target, &a);
    EXPECT_TRUE(manager.GetMap().empty());
    manager.Enable(true);
    manager.AddReference(&target, &a);
    manager.Enable(false);
    // A disabled manager ignores removals as well as additions, so the registration made while it
    // was enabled stays in the map.
    manager.RemoveReference(&target, &a);
    EXPECT_EQ(manager.GetMap().size(), 1u);
}

TEST_F(BackReferenceManager, ReferrersLeavingDuringANotificationAreSkipped)
{
    CBackReferenceManager manager;
    std::vector<CTestReferrer*> log;
    CEntity target;
    CTestReferrer a(&log), b(&log), c(&log);
    for (CTestReferrer* p : {&a, &b, &c})
        manager.AddReference(&target, p);
    // a lets go of itself and of c; b tries to register anew, which the running walk refuses.
    a.m_onCall = [&]
    {
        manager.RemoveReference(&target, &a);
        manager.RemoveReference(&target, &c);
    };
    testing::internal::CaptureStderr();
    b.m_onCall = [&] { manager.AddReference(&target, &c); };
    // The walk calls a, which removes itself and c, then b, whose attempt to register c fails an
    // assertion. By then c is gone and is not called, so the log holds a and b, and only b stays
    // registered.
    manager.Notify(&target, 4, nullptr);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, (std::vector<CTestReferrer*>{&a, &b}));
    EXPECT_EQ(b.m_lastKind, 4);
    EXPECT_EQ(Drain(manager.GetReferenceIterator(&target)), std::vector<CEntity*>{&b});
    EXPECT_NE(out.find("failed assertion"), std::string::npos);
}

TEST_F(BackReferenceManager, AnErasedEntityMustLoseEveryReferrer)
{
    CBackReferenceManager manager;
    std::vector<CTestReferrer*> log;
    CEntity target;
    CTestReferrer stays(&log), leaves(&log);
    manager.AddReference(&target, &stays);
    manager.AddReference(&target, &leaves);
    leaves.m_onCall = [&] { manager.RemoveReference(&target, &leaves); };
    testing::internal::CaptureStderr();
    // After an erase notification no referrer may be left. Here one removes itself and the other
    // does not, so the manager reports failed assertions and keeps the remaining registration.
    manager.Notify(&target, kBackReferenceErased, nullptr);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("`n == 0'"), std::string::npos);
    EXPECT_NE(out.find("`m_map.find(pFrom) == m_map.end()'"), std::string::npos);
    EXPECT_EQ(Drain(manager.GetReferenceIterator(&target)), std::vector<CEntity*>{&stays});

    // Removing the whole entity from inside its own notification waits for the walk to end.
    stays.m_onCall = [&] { manager.RemoveEntity(&target); };
    // RemoveEntity is called here from within the walk over that same entity's referrers. The
    // entry must last until the walk is done, and the map is empty once Notify has returned.
    manager.Notify(&target, 3, nullptr);
    EXPECT_TRUE(manager.GetMap().empty());
}

TEST_F(BackReferenceManager, MatchIteratorYieldsAcceptedTargets)
{
    CBackReferenceManager manager;
    std::vector<CTestReferrer*> log;
    CEntity a, b;
    CTestReferrer r(&log);
    manager.AddReference(&a, &r);
    manager.AddReference(&b, &r);
    CAcceptOnly onlyB(&b);
    // The iterator goes over the targets, not the referrers: r refers to both a and b, and the
    // filter lets only b through. Without a filter both come back.
    EXPECT_EQ(Drain(new CBackReferenceMatchIterator(&manager, &onlyB)), std::vector<CEntity*>{&b});
    EXPECT_EQ(Drain(new CBackReferenceMatchIterator(&manager, nullptr)).size(), 2u);
    EXPECT_TRUE(manager.CheckValidity());
}

TEST_F(BackReferenceManager, ATextRegisteredForAnEntityItDoesNotUseFailsTheCheck)
{
    CBackReferenceManager manager;
    CConstructionPoint used(tavrel::geometry::CPoint3d(1, 2, 3));
    CConstructionPoint other;
    // Built as a screen text so that it registers nowhere else; the point reference is what is asked.
    CText text(u"t", 0.5, 0.5);
    text.PointRef() = CPointRef(&used);
    manager.AddReference(&used, &text);
    EXPECT_TRUE(manager.CheckValidity());
    manager.AddReference(&other, &text);
    testing::internal::CaptureStderr();
    // The check compares registrations with what the text really uses. Its point reference names
    // only the first point, so being registered for the second one as well makes the check fail.
    EXPECT_FALSE(manager.CheckValidity());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("`0'"), std::string::npos);
    manager.RemoveEntity(&used);
    manager.RemoveEntity(&other);
}

TEST_F(BackReferenceManager, ErasingAnEntityTellsItsReferrersThroughTheActiveModel)
{
    auto* pModel = new CKorvantaModel;
    // AddBackReference takes no manager and finds it through the active model, so the model must
    // be active before the registration.
    CKorvantaModel::SetActiveModel(pModel);
    std::vector<CTestReferrer*> log;
    auto* pTarget = new CEntity;
    CTestReferrer referrer(&log);
    CEntity::AddBackReference(pTarget, &referrer);
    // The referrer has to remove itself when told of the erase, since one that stays would fail
    // the manager's assertions.
    referrer.m_onCall = [&] { CEntity::RemoveBackReference(pTarget, &referrer); };
    CBackReferenceManager* pManager = pModel->GetBackReferenceManager();
    EXPECT_TRUE(pManager->HasReference(pTarget, &referrer));
    pTarget->Erase();
    EXPECT_EQ(log, std::vector<CTestReferrer*>{&referrer});
    EXPECT_EQ(referrer.m_lastKind, kBackReferenceErased);
    EXPECT_TRUE(pManager->GetMap().empty());
    // The model is deactivated before it is deleted, so the active pointer does not go on naming a
    // deleted object.
    CKorvantaModel::SetActiveModel(nullptr);
    delete pModel;
}
