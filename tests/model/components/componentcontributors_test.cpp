/*
 * Walks the component definitions that have contributors and reads the nicknames credited on each.
 * The fixture puts definitions into the model's root list, the contributor manager credits people
 * on them, and the walk is then built from the model and stepped until it is done.
 */
#include "model/components/componentcontributors.h"

#include <gtest/gtest.h>

#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/definitionlist.h"
#include "model/root/contributormanager.h"
#include "model/root/korvantamodel.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"

class ComponentContributorsTest : public ModelTest
{
public:
    // The definition joins the root component's list, and the caller gets a plain pointer to it.
    CComponentDefinition* Definition(const char16_t* pszName, int type = 0)
    {
        CString name(pszName);
        CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, type);
        m_pModel->GetRootComponent()->GetDefinitions()->AddDefinition(pDefinition, false);
        return pDefinition;
    }
};

TEST_F(ComponentContributorsTest, YieldsNewestFirstAndSkipsGroups)
{
    CUndoSuspend suspend(true);
    {
        CComponentContributors empty(m_pModel);
        EXPECT_TRUE(empty.IsDone());
        EXPECT_EQ(empty.GetCurrent(), nullptr);
    }
    CContributorManager* pManager = m_pModel->GetContributorManager();
    // The group has a contributor and Plain has none; the walk passes over both and stops only at
    // Credited.
    CComponentDefinition* pGroup = Definition(u"Group", CComponentDefinition::kGroupComponent);
    pManager->AddComponentContributor(u"g", u"G", pGroup);
    Definition(u"Plain");
    CComponentDefinition* pCredited = Definition(u"Credited");
    for (const char16_t* person : {u"A", u"B", u"C"})
        pManager->AddComponentContributor(person, person, pCredited);

    CComponentContributors walk(m_pModel);
    ASSERT_FALSE(walk.IsDone());
    EXPECT_EQ(walk.GetCurrent(), pCredited);
    ASSERT_EQ(walk.GetNicknameCount(), 3);
    EXPECT_EQ(walk.GetNickname(0), CString(u"C"));
    EXPECT_EQ(walk.GetNickname(1), CString(u"B"));
    EXPECT_EQ(walk.GetNickname(2), CString(u"A"));
    // Capturing must start before the bad call: index 3 of 3 names yields an empty string and
    // prints the failed condition to stderr.
    testing::internal::CaptureStderr();
    EXPECT_EQ(walk.GetNickname(3), CString());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("`i >= 0 && i < (int)cached_nicknames_.size()'"),
              std::string::npos);
    walk.Next();
    EXPECT_TRUE(walk.IsDone());
    // Stepping on from the end leaves the walk done, with no names.
    walk.Next();
    EXPECT_TRUE(walk.IsDone());
    EXPECT_EQ(walk.GetNicknameCount(), 0);
}
