/*
 * Checks the list of definitions a component holds: name allocation, adding and removing,
 * dependency order, reading and writing, purging and erasing. Add registers definitions with the
 * root component's list and Place nests instances of them, which is enough to build the
 * containment graphs, cyclic ones included, that sorting and loading have to cope with. Misuse is
 * expected to be reported rather than fatal, so several tests capture stderr and look for the text
 * of the failed assertion. A test that detaches a definition or closes a cycle cleans up by hand
 * before it ends.
 */
#include "model/components/definitionlist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/messagelog.h"
#include "foundation/notificationcenter.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/root/modelnotifications.h"
#include "model/topology/constructionpoint.h"
#include "model/undo/undomanager.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/record_helpers.h"
#include "tests/support/records_helpers.h"

using tavrel::geometry::CPoint3d;

namespace
{

class DefinitionListTest : public UnrecordedModelTest
{
protected:
    CDefinitionList* List() { return m_pModel->GetRootComponent()->GetDefinitions(); }
    CComponentDefinition* Add(const char16_t* pszName, int type = CComponentDefinition::kComponent)
    {
        CString name(pszName);
        CComponentDefinition* pDefinition = CComponentDefinition::Create(&name, type);
        List()->AddDefinition(pDefinition, false);
        return pDefinition;
    }
    // An instance of pInner placed in pOuter, bypassing the cycle test as a file can.
    static CComponentInstance* Place(CComponentDefinition* pInner, CComponent* pOuter)
    {
        CComponentInstance* pInstance = pInner->CreateInstance();
        pOuter->AddElement(pInstance);
        return pInstance;
    }
    // A pointer that is not in v gives v.size(), larger than every real index, so the size of the
    // order is asserted before positions are compared.
    static int IndexOf(const std::vector<CComponentDefinition*>& v, CComponentDefinition* p)
    {
        return static_cast<int>(std::find(v.begin(), v.end(), p) - v.begin());
    }
    // How many times a line is in what was printed.
    static int CountOf(const std::string& printed, const std::string& line)
    {
        int count = 0;
        // The search resumes one character after the last match, which keeps it moving forward
        // until npos ends the loop.
        for (size_t at = printed.find(line); at != std::string::npos; at = printed.find(line, at + 1))
            ++count;
        return count;
    }
    // Erased entities are deleted at once; the fixture turns recording back on after the test.
};

TEST_F(DefinitionListTest, UniqueNames)
{
    Add(u"Box");
    // Names are compared without regard to case, so box collides with Box; the result keeps the
    // caller's spelling and takes the first free number.
    EXPECT_EQ(List()->GetUniqueName(u"box", false, nullptr), CString(u"box#1"));
    Add(u"Box#1");
    EXPECT_EQ(List()->GetUniqueName(u"box", false, nullptr), CString(u"box#2"));
    EXPECT_EQ(List()->GetUniqueName(u"Free", false, nullptr), CString(u"Free"));
    // With true as second argument a number is appended even though the plain name is free.
    EXPECT_EQ(List()->GetUniqueName(u"Free", true, nullptr), CString(u"Free#1"));
    Add(u"Door#7");
    // A trailing # with digits is split off before counting: Door#7 is taken, its base is Door,
    // and Door#1 is the first free name.
    EXPECT_EQ(List()->GetUniqueName(u"Door#7", false, nullptr), CString(u"Door#1"));
    Add(u"Door#x");
    // x is no number, so the whole name serves as the base and the suffix goes after it.
    EXPECT_EQ(List()->GetUniqueName(u"Door#x", false, nullptr), CString(u"Door#x#1"));
    Add(u"#5");
    // Splitting here would leave nothing before the #, so the name stays whole.
    EXPECT_EQ(List()->GetUniqueName(u"#5", false, nullptr), CString(u"#5#1"));
    Add(u"Door#12a");
    // Digits followed by a letter are no number either; the suffix must be digits to the very end.
    EXPECT_EQ(List()->GetUniqueName(u"Door#12a", false, nullptr), CString(u"Door#12a#1"));
}

TEST_F(DefinitionListTest, ContainerOperationsAndNotifications)
{
    CComponentDefinition* pA = Add(u"A");
    // The log starts after A was added, so it holds only what the calls below post.
    kvtest::NotificationLog log(notification::kComponent);
    // Already there: reported, nothing posted.
    testing::internal::CaptureStderr();
    List()->Add(pA);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_TRUE(log.values.empty());
    EXPECT_EQ(List()->GetCount(), 1);
    // With one definition held, only index 0 is valid: 1 is just past the end and -1 lies before
    // the start.
    for (int index : {1, -1})
    {
        testing::internal::CaptureStderr();
        EXPECT_EQ(List()->GetEntityAt(index), nullptr) << index;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos)
            << index;
    }
    CComponentDefinition* pLoose = CComponentDefinition::Create(nullptr, 0);
    EXPECT_FALSE(List()->Remove(pLoose));
    EXPECT_TRUE(log.values.empty());
    // Removal detaches the definition without deleting it, so the test still has to erase it
    // afterwards.
    EXPECT_TRUE(List()->RemoveDefinition(pA));
    EXPECT_EQ(pA->GetParent(), nullptr);
    EXPECT_EQ(log.values.size(), 1u);
    pA->Erase();
    pLoose->Erase();
}

TEST_F(DefinitionListTest, DependencyOrderPutsNestedDefinitionsFirst)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    CComponentDefinition* pA = Add(u"A");
    CComponentDefinition* pB = Add(u"B");
    CComponentDefinition* pC = Add(u"C");
    // The list holds A, B, C. A contains B and C, and C also stands directly in the root; that
    // second use must not move C behind A.
    Place(pA, pRoot);
    Place(pB, pA);
    Place(pC, pA);
    Place(pC, pRoot);
    std::vector<CComponentDefinition*> order = List()->GetDefinitions();
    CDefinitionList::SortByDependency(pRoot, order);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_LT(IndexOf(order, pB), IndexOf(order, pA));
    EXPECT_LT(IndexOf(order, pC), IndexOf(order, pA));

    // Definitions placed in one pass keep the list's order, so a file read back writes them again
    // in the order it holds them.
    CComponentDefinition* pF = Add(u"F");
    CComponentDefinition* pG = Add(u"G");
    Place(pF, pRoot);
    Place(pG, pRoot);
    order = List()->GetDefinitions();
    CDefinitionList::SortByDependency(pRoot, order);
    ASSERT_EQ(order.size(), 5u);
    // B and C, which A contains, take the first two places; A, F and G, which stand only in the
    // root, follow in the list's order.
    EXPECT_EQ(order[2], pA);
    EXPECT_EQ(order[3], pF);
    EXPECT_EQ(order[4], pG);
    std::vector<CComponentDefinition*> again = order;
    CDefinitionList::SortByDependency(pRoot, again);
    EXPECT_EQ(again, order);

    // Definitions containing each other cannot be placed: they follow, and none is left out.
    CComponentDefinition* pD = Add(u"D");
    CComponentDefinition* pE = Add(u"E");
    Place(pD, pE);
    CComponentInstance* pClosing = Place(pE, pD);
    order = List()->GetDefinitions();
    testing::internal::CaptureStderr();
    CDefinitionList::SortByDependency(pRoot, order);
    // One report for each of the two definitions that could not be placed.
    EXPECT_EQ(CountOf(testing::internal::GetCapturedStderr(), "failed assertion `copy[i] == NULL'"), 2);
    ASSERT_EQ(order.size(), 7u);
    EXPECT_EQ(order[5], pD);
    EXPECT_EQ(order[6], pE);
    // The closing instance is an element of D, so D erases it; this opens the cycle before the
    // fixture tears the model down.
    pD->EraseEntity(pClosing);
}

TEST_F(DefinitionListTest, ADefinitionListedTwiceIsHeldOnceAndAnEmptyListWritesItsCount)
{
    CComponentDefinition* pA = Add(u"A");
    const Bytes bytes = StoreBytes(
        [&](CArchive& ar)
        {
            // A count of 2 followed by the same object twice: the archive writes the second as a
            // reference to the first, so reading yields one pointer two times.
            ar << static_cast<LONG>(2);
            ar.WriteObject(pA);
            ar.WriteObject(pA);
        });
    CDefinitionList read;
    testing::internal::CaptureStderr();
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(CountOf(testing::internal::GetCapturedStderr(), "failed assertion `0'"), 1);
    ASSERT_EQ(read.GetCount(), 1);
    EXPECT_EQ(read.GetDefinition(0)->GetParent(), &read);
    read.GetDefinition(0)->Erase();
    read.EraseAll();

    // A definition another list holds stays there.
    CDefinitionList other;
    testing::internal::CaptureStderr();
    // The bytes hold a count of 1 and a reference to object 1. Mapping pA first gives it that
    // number, so the new list reads a definition that already belongs to the model's list.
    LoadBytes(kvtest::ByteWriter().I32(1).Ref(1).Bytes(),
              [&](CArchive& ar)
              {
                  ar.MapObject(pA);
                  other.Serialize(ar);
              });
    EXPECT_EQ(CountOf(testing::internal::GetCapturedStderr(), "failed assertion `0'"), 1);
    EXPECT_EQ(other.GetCount(), 0);
    EXPECT_EQ(pA->GetParent(), List());

    CDefinitionList empty;
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { empty.Serialize(ar); }), kvtest::ByteWriter().I32(0).Bytes());
}

TEST_F(DefinitionListTest, DefinitionsContainingEachOtherAreCutOnLoad)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    CComponentDefinition* pA = Add(u"A");
    CComponentDefinition* pB = Add(u"B");
    // Gives A an extent, so that its bounds can be checked for being non-empty after the load.
    pA->AddElement(new CConstructionPoint(CPoint3d(1.0, 0.0, 0.0)));
    Place(pA, pRoot);
    Place(pB, pA);
    CComponentInstance* pClosing = Place(pA, pB);
    // Neither can be placed after the other: the writer says so, and writes both.
    testing::internal::CaptureStderr();
    const Bytes bytes = StoreBytes([&](CArchive& ar) { ar.WriteObject(pRoot); });
    EXPECT_EQ(CountOf(testing::internal::GetCapturedStderr(), "failed assertion `copy[i] == NULL'"), 2);
    // Emptied so that a message found below can only come from the load.
    ClearMessageLog();
    CComponent* pRead = nullptr;
    LoadBytes(bytes, [&](CArchive& ar) { ar >> pRead; });
    ASSERT_NE(pRead, nullptr);
    EXPECT_FALSE(GetMessageLog().IsEmpty());
    ASSERT_EQ(pRead->GetDefinitions()->GetCount(), 2);
    CComponentDefinition* pReadA = pRead->GetDefinitions()->FindByName(u"A");
    CComponentDefinition* pReadB = pRead->GetDefinitions()->FindByName(u"B");
    // The walks that descend through instances end.
    EXPECT_FALSE(pReadA->GetBounds().IsEmpty());
    EXPECT_EQ(pReadA->CountAllInstances() + pReadB->CountAllInstances(), 2);
    // Three elements were written: the point and B's instance in A, and A's instance in B. Two
    // remaining means the load dropped just one instance of the cycle.
    EXPECT_EQ(pReadA->GetElementCount() + pReadB->GetElementCount(), 2);
    pRead->Erase();
    pB->EraseEntity(pClosing);
}

// Unlike the two definitions above, which load with one instance cut, a definition that lists
// itself makes the reading refused.
TEST_F(DefinitionListTest, ADefinitionListedInsideItsOwnRecordIsNotTaken)
{
    // Taken, it would own itself: freeing what the failed read made walked the definition while it
    // was being destroyed.
    const kvtest::RecordReading reading =
        kvtest::ReadRecordInput(kvtest::ReadInvalidInput("model_record_definition_lists_itself.bin"));
    EXPECT_TRUE(reading.m_bRefused);
}

TEST_F(DefinitionListTest, ADefinitionListedAmongItsOwnElementsIsNotTaken)
{
    // Taken, the definition would be its own parent, and nothing would ever free it.
    const kvtest::RecordReading reading =
        kvtest::ReadRecordInput(kvtest::ReadInvalidInput("model_record_definition_element_itself.bin"));
    EXPECT_TRUE(reading.m_bRefused);
}

TEST_F(DefinitionListTest, PurgeUnused)
{
    CComponentDefinition* pA = Add(u"A");
    CComponentDefinition* pB = Add(u"B");
    Place(pB, pA);
    // B has an instance, but only inside A, which nothing uses. Both must go in one call, so
    // purging A has to leave B unused in turn.
    List()->PurgeUnused(false);
    EXPECT_EQ(List()->GetCount(), 0);

    Add(u"Kept");
    Add(u"Group", CComponentDefinition::kGroupComponent);
    // With true only the group is purged: Kept is unused too but stays, which is why the list
    // still reports unused definitions.
    List()->PurgeUnused(true);
    ASSERT_EQ(List()->GetCount(), 1);
    EXPECT_EQ(List()->GetDefinition(0)->GetName(), CString(u"Kept"));
    EXPECT_TRUE(List()->HasUnusedDefinitions());
}

TEST_F(DefinitionListTest, EraseContentsAnnouncesEveryDefinition)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    Add(u"Unused");
    Place(Add(u"Used"), pRoot);
    CComponentDefinition* pUsed = List()->GetDefinition(1);
    kvtest::NotificationLog log(notification::kComponent);
    List()->EraseContents(true);
    // Both announced by the list, and the unused one again as it is erased.
    EXPECT_EQ(log.values.size(), 3u);
    EXPECT_EQ(List()->GetCount(), 0);
    // The used definition stays alive with its instance.
    ASSERT_EQ(pUsed->GetInstanceCount(), 1);
    // The list has let go of the definition, so the test erases it, its last instance first.
    pRoot->EraseEntity(pUsed->GetInstance(0));
    pUsed->Erase();
}

} // namespace
