/*
 * Checks how the contributor manager keeps its record of who worked on a model and on its
 * component definitions. The cases form a table run by one loop, which resets the model, starts a
 * log of notification codes and suspends undo recording before it calls the case. Cases that need
 * real undo steps switch recording on for that moment only. Most of them clear or read the log
 * around a single action, so the expected codes belong to that action and not to its preparation.
 */
#include "model/root/contributormanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/notificationcenter.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/entity/attributenamed.h"
#include "model/root/korvantamodel.h"
#include "model/root/modelnotifications.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/notificationlog_helpers.h"

using tavrel::utils::CTypedValue;

namespace
{

// The codes of "ContributorNotification" while it lives.
struct ContributorLog : kvtest::NotificationValues<CContributorNotification, int>
{
    // The base class does the collecting; this constructor supplies the notification name and
    // picks the code out of the payload. Cases clear values directly once their preparation is
    // done.
    ContributorLog()
        : NotificationValues(notification::kContributor,
                             [](CContributorNotification* pData) { return pData->m_code; })
    {
    }
};

std::vector<std::string> Texts(const std::vector<CTypedValue>& values)
{
    // Converted to UTF-8 so that lists can be compared with plain literals and a failed comparison
    // prints readable names.
    std::vector<std::string> out;
    for (const CTypedValue& value : values)
        out.push_back(value.AsString().ToUTF8());
    return out;
}

std::vector<std::string> Texts(const std::vector<CString>& values)
{
    std::vector<std::string> out;
    for (const CString& value : values)
        out.push_back(value.ToUTF8());
    return out;
}

} // namespace

class ContributorManagerTest : public ModelTest
{
public:
    // The helpers are public because the cases are lambdas that reach the fixture through a base
    // class reference, where C++ does not allow access to protected members.
    CKorvantaModel* Model() const { return m_pModel; }
    CContributorManager* Manager() const { return m_pModel->GetContributorManager(); }
    CComponentDefinition* Definition(const char16_t* pszName, int type = 0)
    {
        CString name(pszName);
        CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, type);
        // The definition has to be in the model's list: the functions that gather names receive no
        // definition and can find contributors only by way of the model.
        m_pModel->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
        return pDefinition;
    }
    // One committed operation that changes the model (recorded even inside a case's suspension).
    void Commit()
    {
        // The cases run with recording suspended, and an operation that records nothing would not
        // count as a change. The earlier state is restored at the end, so the suspension still
        // holds for the rest of the case.
        const bool bWasRecording = g_bUndoRecording;
        g_bUndoRecording = true;
        CUndoManager* pUndo = m_pModel->GetUndoManager();
        pUndo->StartOperation(20001);
        // Any entity would do. It gives the operation content, which raises the modified count and
        // leaves something to undo.
        m_pModel->GetRootComponent()->AddEntity(new CConstructionPoint(tavrel::geometry::CPoint3d(1, 2, 3)));
        pUndo->CommitOperation(3, true);
        g_bUndoRecording = bWasRecording;
    }
};

TEST_F(ContributorManagerTest, RecordsAndCounts)
{
    struct Case
    {
        const char* name;
        std::function<void(ContributorManagerTest&, ContributorLog&)> run;
    };
    const Case cases[] = {
        {"the latest again changes no list, resets the count and the last modifier",
         [](ContributorManagerTest& t, ContributorLog& log)
         {
             CContributorManager* pManager = t.Manager();
             EXPECT_TRUE(pManager->AddModelContributor(u"id-a", u"Ann"));
             pManager->SetLastModifiedBy(u"id-x");
             t.Commit();
             EXPECT_EQ(pManager->GetModifiedCount(), 1);
             // Drops the codes of the first add, of SetLastModifiedBy and of the commit, so that
             // the 3 expected below comes from the repeated add alone.
             log.values.clear();
             EXPECT_TRUE(pManager->AddModelContributor(u"id-a", u"Ann"));
             EXPECT_EQ(Texts(pManager->GetUserIds()), std::vector<std::string>{"id-a"});
             EXPECT_EQ(pManager->GetModifiedCount(), 0);
             EXPECT_FALSE(pManager->HasLastModifiedBy());
             EXPECT_EQ(log.values, std::vector<int>{3});
         }},
        {"an earlier contributor moves to the end",
         [](ContributorManagerTest& t, ContributorLog& log)
         {
             // Ids and nicknames are parallel lists, so moving an id must move its nickname too:
             // a, b, c becomes b, c, a, and A becomes A2 on the way. A change of order posts 0
             // before 3, while adding the latest person again posts just 3. IsContributor compares
             // ids, which is why "B" is not found.
             CContributorManager* pManager = t.Manager();
             pManager->AddModelContributor(u"a", u"A");
             pManager->AddModelContributor(u"b", u"B");
             pManager->AddModelContributor(u"c", u"C");
             log.values.clear();
             EXPECT_TRUE(pManager->AddModelContributor(u"a", u"A2"));
             EXPECT_EQ(Texts(pManager->GetUserIds()), (std::vector<std::string>{"b", "c", "a"}));
             EXPECT_EQ(Texts(pManager->GetModelNicknames()), (std::vector<std::string>{"B", "C", "A2"}));
             EXPECT_EQ(pManager->GetLatestModelNickname(), CString(u"A2"));
             EXPECT_TRUE(pManager->IsContributor(u"b"));
             EXPECT_FALSE(pManager->IsContributor(u"B"));
             EXPECT_EQ(log.values, (std::vector<int>{0, 3}));
         }},
        {"mismatched arrays are refused with nothing changed",
         [](ContributorManagerTest& t, ContributorLog& log)
         {
             CContributorManager* pManager = t.Manager();
             // The record is filled by hand with three ids and two nicknames, a state in which
             // positions no longer pair up. Adding a fourth person would shift names onto the
             // wrong ids, so the call returns false and leaves both lists as they are.
             CAttributeNamed* pInfo = pManager->GetOrCreateModelContributorsInfo();
             pInfo->SetValue(CString(CContributorManager::kUserIdsKey),
                             CTypedValue(std::vector<CTypedValue>{CTypedValue(u"1"), CTypedValue(u"2"),
                                                                  CTypedValue(u"3")}));
             pInfo->SetValue(CString(CContributorManager::kNicknamesKey),
                             CTypedValue(std::vector<CTypedValue>{CTypedValue(u"one"), CTypedValue(u"two")}));
             EXPECT_FALSE(pManager->AddModelContributor(u"4", u"four"));
             EXPECT_EQ(Texts(pManager->GetUserIds()), (std::vector<std::string>{"1", "2", "3"}));
             EXPECT_EQ(pManager->GetModelNicknameCount(), 2);
             EXPECT_TRUE(log.values.empty());
         }},
        {"commit, commit, undo, undo posts code 4 twice",
         [](ContributorManagerTest& t, ContributorLog& log)
         {
             // The log is not cleared in between, so the two codes are the total of all four
             // steps, not of the undos alone. After two commits and two undos the modified count
             // is back at 0.
             CContributorManager* pManager = t.Manager();
             t.Commit();
             t.Commit();
             g_bUndoRecording = true;
             t.Model()->GetUndoManager()->Undo();
             t.Model()->GetUndoManager()->Undo();
             g_bUndoRecording = false;
             EXPECT_EQ(log.values, (std::vector<int>{4, 4}));
             EXPECT_EQ(pManager->GetModifiedCount(), 0);
             EXPECT_FALSE(pManager->CanClaimCredit(u"someone"));
         }},
        {"a version-6 file gains its keys",
         [](ContributorManagerTest& t, ContributorLog& log)
         {
             CContributorManager* pManager = t.Manager();
             // The major version decides what loading does. At 6 the record is created with
             // version 1000, an empty last modifier and extra word 1, and anyone may then claim
             // credit; at 7, in the next case, the missing record stays missing and nobody may.
             t.Model()->m_version.m_major = 6;
             pManager->OnModelLoaded();
             const CAttributeNamed* pInfo = pManager->FindModelContributorsInfo();
             ASSERT_NE(pInfo, nullptr);
             EXPECT_EQ(pInfo->GetValue(CString(CContributorManager::kVersionKey)).AsInt(), 1000);
             EXPECT_EQ(pInfo->GetValue(CString(CContributorManager::kLastModifiedByKey)).AsString(),
                       CString());
             EXPECT_EQ(pInfo->GetExtraWord(), 1u);
             EXPECT_TRUE(pManager->CanClaimCredit(u"anyone"));
             EXPECT_EQ(log.values, std::vector<int>{2});
         }},
        {"a version-7 file without the key gains nothing",
         [](ContributorManagerTest& t, ContributorLog& log)
         {
             t.Model()->m_version.m_major = 7;
             t.Manager()->OnModelLoaded();
             EXPECT_EQ(t.Manager()->FindModelContributorsInfo(), nullptr);
             EXPECT_FALSE(t.Manager()->CanClaimCredit(u"anyone"));
             EXPECT_TRUE(log.values.empty());
         }},
        {"a person listed everywhere is named once, at the model position",
         [](ContributorManagerTest& t, ContributorLog&)
         {
             CContributorManager* pManager = t.Manager();
             pManager->AddModelContributor(u"p", u"Pat");
             pManager->AddModelContributor(u"q", u"Quinn");
             CComponentDefinition* pOne = t.Definition(u"One");
             CComponentDefinition* pTwo = t.Definition(u"Two");
             pManager->AddComponentContributor(u"p", u"Pat", pOne);
             pManager->AddComponentContributor(u"r", u"Rae", pOne);
             pManager->AddComponentContributor(u"p", u"Pat", pTwo);
             std::vector<CString> names;
             pManager->GetAllContributorNames(&names);
             // Names come latest first, the reverse of GetUserIds. The model list p, q gives
             // Quinn, Pat; definition One then adds Rae, and its Pat and the one in Two are
             // skipped as already named. Without the model list the result is Rae, Pat.
             EXPECT_EQ(Texts(names), (std::vector<std::string>{"Quinn", "Pat", "Rae"}));
             pManager->GetComponentContributorNames(&names);
             EXPECT_EQ(Texts(names), (std::vector<std::string>{"Rae", "Pat"}));
             EXPECT_EQ(pManager->GetComponentContributorCount(), 2);
             EXPECT_TRUE(pManager->HasCredits());
             std::vector<std::u16string> ids;
             // The ids of a definition are listed latest first as well: p was added before r, so r
             // leads.
             pManager->GetComponentUserIds(pOne, ids);
             EXPECT_EQ(ids, (std::vector<std::u16string>{u"r", u"p"}));
         }},
        {"definitions are named Alpha, beta, gamma",
         [](ContributorManagerTest& t, ContributorLog&)
         {
             CContributorManager* pManager = t.Manager();
             // The definitions are created as beta, Alpha, gamma but their people are listed in
             // the order of the definition names, so Al comes before Bea.
             const char16_t* names[] = {u"beta", u"Alpha", u"gamma"};
             const char16_t* people[] = {u"Bea", u"Al", u"Gil"};
             for (int i = 0; i < 3; ++i)
                 pManager->AddComponentContributor(people[i], people[i], t.Definition(names[i]));
             std::vector<CString> listed;
             pManager->GetComponentContributorNames(&listed);
             EXPECT_EQ(Texts(listed), (std::vector<std::string>{"Al", "Bea", "Gil"}));
         }},
        {"a disabled manager answers nothing and leaves vectors alone",
         [](ContributorManagerTest& t, ContributorLog& log)
         {
             CContributorManager* pManager = t.Manager();
             pManager->AddModelContributor(u"a", u"A");
             log.values.clear();
             // SetEnabled returns the previous state: true here, and false for the call that
             // switches the manager on again at the end.
             EXPECT_TRUE(pManager->SetEnabled(false));
             EXPECT_FALSE(pManager->HasCredits());
             EXPECT_EQ(pManager->GetLatestId(), CString());
             // The vector starts with an entry because a disabled manager must not even clear it;
             // an empty one could not show the difference.
             std::vector<CString> names = {CString(u"kept")};
             pManager->GetAllContributorNames(&names);
             EXPECT_EQ(Texts(names), std::vector<std::string>{"kept"});
             // Capturing must begin before the call, since the refused add prints its assertion
             // line to stderr at once.
             testing::internal::CaptureStderr();
             EXPECT_FALSE(pManager->AddModelContributor(u"b", u"B"));
             EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `enabled_'"),
                       std::string::npos);
             t.Commit();
             EXPECT_EQ(pManager->GetModifiedCount(), 0);
             EXPECT_TRUE(log.values.empty());
             EXPECT_FALSE(pManager->SetEnabled(true));
         }},
        {"clearing removes the record and the published property",
         [](ContributorManagerTest& t, ContributorLog& log)
         {
             CContributorManager* pManager = t.Manager();
             CAttributeNamed* pProperties = t.Model()->GetModelProperties();
             pManager->AddModelContributor(u"a", u"A");
             // Adding a contributor publishes the nicknames among the model properties by itself,
             // without a call to PublishContributors.
             EXPECT_EQ(pProperties->GetValue(CString(u"Contributors")).GetType(), tavrel::utils::kVtArray);
             log.values.clear();
             pManager->ClearContributors();
             EXPECT_EQ(pManager->FindModelContributorsInfo(), nullptr);
             EXPECT_EQ(pProperties->GetValue(CString(u"Contributors")).GetType(), tavrel::utils::kVtEmpty);
             EXPECT_EQ(log.values, std::vector<int>{1});
             // Writing to the record directly does not go through the manager's add, so
             // PublishContributors is called to copy the nickname list into the property.
             pManager->GetOrCreateModelContributorsInfo()->SetValue(
                 CString(CContributorManager::kNicknamesKey),
                 CTypedValue(std::vector<CTypedValue>{CTypedValue(u"N")}));
             pManager->PublishContributors();
             EXPECT_EQ(Texts(*pProperties->GetValue(CString(u"Contributors")).AsArray()),
                       std::vector<std::string>{"N"});
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One model serves all the cases, so each needs a clean start. The version is set back as
        // well, because two cases overwrite its major number.
        m_pModel->Reset();
        m_pModel->m_version = CVersionInfo();
        // Created after the reset, so codes posted by the reset are not recorded, and before the
        // suspension, so it still listens when recording is restored.
        ContributorLog log;
        // The record is written as the program writes it: inside an operation or without recording.
        CUndoSuspend suspend(true);
        c.run(*this, log);
    }
}
