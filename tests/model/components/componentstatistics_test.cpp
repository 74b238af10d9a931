/*
 * Small component trees are built in a test model, counted with CComponentStatistics and checked
 * through its type rows and its definition list. The base fixture's Definition and Place, together
 * with SquareIn, make the tree; SetComponent or CountSelection then counts at once, so what is to
 * be counted has to be in the model before that call. The bool given to the count getters picks
 * what lies directly in the counted component (false) or the total over the depths, top level
 * included (true). A definition's contents enter the totals through its placements, once per
 * placement, and not by its mere presence in the model.
 */
#include "model/components/componentstatistics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/components/sectionplane.h"
#include "model/entity/entityset.h"
#include "model/entity/layer.h"
#include "model/entity/layermanager.h"
#include "model/materials/materialmanager.h"
#include "model/styles/kvrstylemanager.h"
#include "model/text/dimension.h"
#include "model/text/dimensionlinear.h"
#include "model/text/dimensionradial.h"
#include "model/text/text.h"
#include "model/topology/constructionline.h"
#include "model/topology/constructionpoint.h"
#include "model/topology/polyline3d.h"
#include "tests/support/component_helpers.h"

using Stats = CComponentStatistics;

namespace
{

class ComponentStatisticsTest : public kvtest::ComponentViewTest
{
protected:
    // A unit square at height z: four edges and a face.
    void SquareIn(CComponent* pIn, double z = 0)
    {
        // The plane has to contain the corners. With normal (0, 0, 1) the last coefficient is -z:
        // at z = 2 the equation gives 1 * 2 - 2 = 0.
        FaceIn(pIn, {P(0, 0, z), P(1, 0, z), P(1, 1, z), P(0, 1, z)}, tavrel::geometry::CPlane(0, 0, 1, -z));
    }
    static std::vector<std::u16string> DefinitionNames(const Stats& stats)
    {
        std::vector<std::u16string> names;
        // Names are taken in the list's own order and not sorted here, so comparing the result
        // also checks the order.
        for (int i = 0; i < stats.GetDefinitionCount(); ++i)
            names.emplace_back(static_cast<LPCTSTR>(stats.GetDefinitionName(i)));
        return names;
    }
};

TEST_F(ComponentStatisticsTest, AGroupCountsItsContentsOnlyAsNested)
{
    CComponentDefinition* pGroup = Definition(u"Group#1", CComponentDefinition::kGroupComponent);
    SquareIn(pGroup);
    // The root holds this instance and nothing else, hence one group and no edges or faces at the
    // top level. The four edges and the face appear in the totals alone.
    Place(pGroup, Root());

    Stats stats;
    stats.SetComponent(Root(), true);
    EXPECT_EQ(stats.GetTypeCount(Stats::kGroupRow, false), 1);
    EXPECT_EQ(stats.GetTypeCount(Stats::kEdgeRow, false), 0);
    EXPECT_EQ(stats.GetTypeCount(Stats::kFaceRow, false), 0);
    EXPECT_EQ(stats.GetTypeCount(Stats::kGroupRow, true), 1);
    EXPECT_EQ(stats.GetTypeCount(Stats::kEdgeRow, true), 4);
    EXPECT_EQ(stats.GetTypeCount(Stats::kFaceRow, true), 1);
    // A group is no component definition of the list.
    EXPECT_EQ(stats.GetDefinitionCount(), 0);
}

TEST_F(ComponentStatisticsTest, ADefinitionPlacedAtTopAndInAGroupListsOnceWithBothCounts)
{
    CComponentDefinition* pChair = Definition(u"Chair");
    SquareIn(pChair);
    CComponentDefinition* pGroup = Definition(u"Group#1", CComponentDefinition::kGroupComponent);
    // The chair is placed by two routes: twice in the root and once in the group, which is itself
    // placed once. The top level gives 2 and the total 2 + 1 = 3, under a single list entry.
    Place(pChair, Root());
    Place(pChair, Root(), Move(5, 0, 0));
    Place(pChair, pGroup);
    Place(pGroup, Root());

    Stats stats;
    stats.SetComponent(Root(), true);
    ASSERT_EQ(stats.GetDefinitionCount(), 1);
    EXPECT_EQ(stats.GetDefinitionName(0), CString(u"Chair"));
    EXPECT_EQ(stats.GetDefinitionInstanceCount(0, false), 2);
    EXPECT_EQ(stats.GetDefinitionInstanceCount(0, true), 3);
    // The group's own instance belongs to the group row; counted here as well, it would make this
    // 3.
    EXPECT_EQ(stats.GetTypeCount(Stats::kInstanceRow, false), 2);
    EXPECT_EQ(stats.GetTypeCount(Stats::kInstanceRow, true), 3);
    // Every placement is walked: three squares' worth, all nested.
    EXPECT_EQ(stats.GetTypeCount(Stats::kFaceRow, true), 3);
    EXPECT_EQ(stats.GetTypeCount(Stats::kEdgeRow, true), 12);
}

TEST_F(ComponentStatisticsTest, NestedCountsMultiplyWithThePlacements)
{
    CComponentDefinition* pShelf = Definition(u"Shelf");
    // Heights 0, 1 and 2 keep the squares apart, so the shelf holds three separate faces.
    for (int i = 0; i < 3; ++i)
        SquareIn(pShelf, i);
    Place(pShelf, Root());
    Place(pShelf, Root(), Move(3, 0, 0));
    Stats twice;
    twice.SetComponent(Root(), true);
    EXPECT_EQ(twice.GetTypeCount(Stats::kFaceRow, false), 0);
    // Two placements of three faces each.
    EXPECT_EQ(twice.GetTypeCount(Stats::kFaceRow, true), 6);
    // And one level deeper: a cabinet holding the shelf twice, placed once.
    CComponentDefinition* pCabinet = Definition(u"Cabinet");
    Place(pShelf, pCabinet);
    Place(pShelf, pCabinet, Move(0, 3, 0));
    Place(pCabinet, Root(), Move(9, 0, 0));

    Stats stats;
    stats.SetComponent(Root(), true);
    EXPECT_EQ(stats.GetTypeCount(Stats::kFaceRow, false), 0);
    // The shelf is now reached four times, twice from the root and twice through the one cabinet:
    // 4 * 3 faces = 12. The cabinet adds no face of its own.
    EXPECT_EQ(stats.GetTypeCount(Stats::kFaceRow, true), 12);
    EXPECT_EQ(DefinitionNames(stats), (std::vector<std::u16string>{u"Cabinet", u"Shelf"}));
    // Index 1 is the shelf because the list is sorted by name. Two of its four placements lie
    // directly in the root.
    EXPECT_EQ(stats.GetDefinitionInstanceCount(1, false), 2);
    EXPECT_EQ(stats.GetDefinitionInstanceCount(1, true), 4);
}

TEST_F(ComponentStatisticsTest, NamesSortOrdinallyAsSixteenBitText)
{
    // The definition list keeps names unique ignoring case; the statistics see the names as they are.
    for (const char16_t* name : {u"b", u"a", u"B", u"\u00e9", u"Z"})
    {
        // The definition starts as x and gets its real name afterwards, which lets b and B exist
        // side by side.
        CComponentDefinition* pDefinition = Definition(u"x");
        pDefinition->SetNameSilently(CString(name));
        Place(pDefinition, Root());
    }
    Stats stats;
    stats.SetComponent(Root(), true);
    EXPECT_EQ(DefinitionNames(stats), (std::vector<std::u16string>{u"B", u"Z", u"a", u"b", u"\u00e9"}));
}

TEST_F(ComponentStatisticsTest, TheModelRowsCountComponentDefinitionsLayersMaterialsAndStyles)
{
    Definition(u"Chair");
    Definition(u"Table");
    Definition(u"Group#1", CComponentDefinition::kGroupComponent);
    Image(4, 2);
    // The four are two components, one group and the definition behind the image. The definition
    // row must leave out the last two and show 2.
    ASSERT_EQ(Root()->GetDefinitions()->GetCount(), 4);
    const int layers = Root()->GetLayerManager()->GetCount();
    const int materials = Root()->GetMaterialManager()->GetCount();
    // With no materials the row check below would pass even if the row were not filled.
    ASSERT_GT(materials, 0);

    Stats stats;
    stats.SetComponent(Root(), true);
    EXPECT_EQ(stats.GetTypeRowCount(), 15);
    EXPECT_EQ(stats.GetTypeCount(Stats::kDefinitionRow, false), 2);
    EXPECT_EQ(stats.GetTypeCount(Stats::kLayerRow, false), layers);
    EXPECT_EQ(stats.GetTypeCount(Stats::kMaterialRow, true), materials);
    const CKvrStyleManager* pStyles = GetActiveStyleManager();
    // Having no active style manager is allowed for and expects zero styles.
    EXPECT_EQ(stats.GetTypeCount(Stats::kStyleRow, false), pStyles != nullptr ? pStyles->GetCount() : 0);
    // The image counts as one, and what its definition holds is not walked.
    EXPECT_EQ(stats.GetTypeCount(Stats::kImageRow, true), 1);
    EXPECT_EQ(stats.GetTypeCount(Stats::kFaceRow, true), 0);
    EXPECT_EQ(stats.GetTypeCount(Stats::kEdgeRow, true), 0);

    // Without the model flag the table ends before the definitions.
    stats.SetComponent(Root(), false);
    // Four rows drop out, 15 - 11: definitions, layers, materials and styles.
    EXPECT_EQ(stats.GetTypeRowCount(), 11);
    // The same object gave 2 for this row before. A row outside the present table reads as zero
    // with an empty name, whatever an earlier count found.
    EXPECT_EQ(stats.GetTypeCount(Stats::kDefinitionRow, false), 0);
    EXPECT_TRUE(stats.GetTypeRowName(Stats::kDefinitionRow).IsEmpty());
    EXPECT_EQ(stats.GetTypeCount(Stats::kImageRow, false), 1);
}

TEST_F(ComponentStatisticsTest, EachKindOfEntityCountsInItsRow)
{
    struct Case
    {
        int row;
        // A factory and not a ready element, because each case needs two separate elements: one
        // for the root and one for the group.
        std::function<CDrawingElement*()> make;
    };
    const std::vector<Case> cases = {
        {Stats::kConstructionLineRow, [] { return new CConstructionLine; }},
        {Stats::kConstructionPointRow, [] { return new CConstructionPoint; }},
        {Stats::kPolylineRow, [] { return new CPolyline3d; }},
        {Stats::kSectionPlaneRow, [] { return new CSectionPlane; }},
        {Stats::kDimensionRow, [] { return new CDimensionLinear; }},
        {Stats::kDimensionRow, [] { return new CDimensionRadial; }},
        {Stats::kTextRow, [] { return new CText; }},
    };
    CComponentDefinition* pGroup = Definition(u"Group#1", CComponentDefinition::kGroupComponent);
    Place(pGroup, Root());
    {
        CUndoSuspend suspend(true);
        for (const Case& c : cases)
        {
            Root()->AddElement(c.make());
            pGroup->AddElement(c.make());
        }
    }
    std::vector<int> expected(Stats::kRowCount, 0);
    // The linear and the radial dimension share a row, so that row expects 2 where the other kinds
    // expect 1.
    for (const Case& c : cases)
        ++expected[static_cast<size_t>(c.row)];
    expected[Stats::kGroupRow] = 1;

    Stats stats;
    stats.SetComponent(Root(), false);
    for (int row = 0; row < stats.GetTypeRowCount(); ++row)
    {
        // The group repeats what the root holds, except the group itself. Dimensions give 2 at the
        // top and 2 + 2 = 4 in total, groups 1 and 1 + 0 = 1, and rows without a case stay at 0.
        const int groups = row == Stats::kGroupRow ? 0 : expected[static_cast<size_t>(row)];
        EXPECT_EQ(stats.GetTypeCount(row, false), expected[static_cast<size_t>(row)]) << "row " << row;
        EXPECT_EQ(stats.GetTypeCount(row, true), expected[static_cast<size_t>(row)] + groups)
            << "row " << row;
    }
}

TEST_F(ComponentStatisticsTest, RowsAndIndexesOutOfRangeGiveEmptyNamesAndZero)
{
    CComponentDefinition* pChair = Definition(u"Chair");
    Place(pChair, Root());
    Stats stats;
    stats.SetComponent(Root(), true);
    EXPECT_EQ(stats.GetTypeRowName(Stats::kEdgeRow), CString(u"Edges"));
    EXPECT_EQ(stats.GetTypeRowName(Stats::kStyleRow), CString(u"Styles"));
    // With the model flag the valid rows are 0 to 14, so 15 is the first one past the end.
    for (int row : {-1, 15, 1000})
    {
        EXPECT_TRUE(stats.GetTypeRowName(row).IsEmpty()) << row;
        EXPECT_EQ(stats.GetTypeCount(row, true), 0) << row;
    }
    // One definition is listed, so 0 is the sole valid index and 1 lies just past it.
    for (int index : {-1, 1})
    {
        EXPECT_TRUE(stats.GetDefinitionName(index).IsEmpty()) << index;
        EXPECT_EQ(stats.GetDefinitionInstanceCount(index, true), 0) << index;
    }
}

TEST_F(ComponentStatisticsTest, RecomputingStartsAfreshAndWithoutAComponentCountsNothing)
{
    CComponentDefinition* pChair = Definition(u"Chair");
    SquareIn(pChair);
    Place(pChair, Root());
    Stats stats;
    stats.SetComponent(Root(), true);
    // SetComponent has already counted once. If the second count were added to the first, both
    // checks would read 2.
    stats.Recompute();
    EXPECT_EQ(stats.GetTypeCount(Stats::kFaceRow, true), 1);
    EXPECT_EQ(stats.GetDefinitionInstanceCount(0, true), 1);

    // A null component clears the earlier numbers. The model flag does not bring the model rows
    // back, which is why the loop covers the whole of kRowCount.
    stats.SetComponent(nullptr, true);
    EXPECT_EQ(stats.GetDefinitionCount(), 0);
    for (int row = 0; row < Stats::kRowCount; ++row)
        EXPECT_EQ(stats.GetTypeCount(row, true), 0) << row;
}

TEST_F(ComponentStatisticsTest, TwoCountsKeepTheirOwnNumbers)
{
    CComponentDefinition* pChair = Definition(u"Chair");
    SquareIn(pChair);
    SquareIn(Root());
    SquareIn(Root(), 1);
    Stats model;
    model.SetComponent(Root(), true);
    Stats chair;
    // Counted last but read first: shared counters would let the chair's 4 edges disturb the
    // model's 8. The model's total has no part of the chair's square, because the chair is not
    // placed.
    chair.SetComponent(pChair, false);
    EXPECT_EQ(chair.GetTypeCount(Stats::kEdgeRow, true), 4);
    EXPECT_EQ(model.GetTypeCount(Stats::kEdgeRow, true), 8);
    EXPECT_EQ(model.GetTypeCount(Stats::kDefinitionRow, true), 1);
}

TEST_F(ComponentStatisticsTest, TheSelectionCountsWhatItsInstancesHoldAsTopLevel)
{
    CComponentDefinition* pChair = Definition(u"Chair");
    SquareIn(pChair);
    CComponentDefinition* pLeg = Definition(u"Leg");
    Place(pLeg, pChair);
    CComponentDefinition* pGroup = Definition(u"Group#1", CComponentDefinition::kGroupComponent);
    SquareIn(pGroup);
    SquareIn(pGroup, 1);
    CEntitySet selection;
    selection.Add(Place(pChair, Root()));
    selection.Add(Place(pGroup, Root()));
    // This square is not selected; if it were counted, the face row would read 4.
    SquareIn(Root());

    Stats stats;
    stats.SetComponent(Root(), true);
    // This replaces the numbers just taken from the root. Selected instances are opened but not
    // counted themselves: the chair's one face and the group's two make 3, the leg is the one
    // instance, and the group row stays at 0.
    stats.CountSelection(selection);
    EXPECT_EQ(stats.GetTypeCount(Stats::kFaceRow, false), 3);
    EXPECT_EQ(stats.GetTypeCount(Stats::kInstanceRow, false), 1);
    EXPECT_EQ(stats.GetTypeCount(Stats::kGroupRow, true), 0);
    // The chair is absent although an instance of it is selected, since the list names what was
    // found inside the selection.
    EXPECT_EQ(DefinitionNames(stats), std::vector<std::u16string>{u"Leg"});
    EXPECT_EQ(stats.GetDefinitionInstanceCount(0, false), 1);
}

TEST_F(ComponentStatisticsTest, ADefinitionHoldingItselfEndsTheWalk)
{
    // Only a broken file makes one; the count must end, not recurse without end.
    CComponentDefinition* pLoop = Definition(u"Loop");
    SquareIn(pLoop);
    CComponentInstance* pSelf = nullptr;
    {
        CUndoSuspend suspend(true);
        pSelf = pLoop->CreateInstance();
        // The qualified name calls the base class's AddElement directly, passing over any override
        // in CComponentDefinition.
        pLoop->CComponent::AddElement(pSelf);
    }
    Place(pLoop, Root());

    Stats stats;
    stats.SetComponent(Root(), true);
    EXPECT_EQ(stats.GetTypeCount(Stats::kFaceRow, true), 1);
    EXPECT_EQ(stats.GetDefinitionInstanceCount(0, false), 1);
    // The root's placement is the first and the one inside the loop the second. The second is
    // counted but not entered again, so the face above counts once.
    EXPECT_EQ(stats.GetDefinitionInstanceCount(0, true), 2);

    // The model could not free a definition that holds itself.
    CUndoSuspend suspend(true);
    // The instance leaves the definition before it is erased, so the definition does not go on
    // listing an erased element.
    pLoop->CComponent::RemoveElement(pSelf);
    pSelf->Erase();
}

} // namespace
