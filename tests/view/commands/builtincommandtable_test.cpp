/*
 * Pins the built-in command tables through their lookups: id to selector, selector to id, and id
 * to image record. The two selector lookups are not inverses, because ids can share a selector and
 * selectors can share an id. A lookup that finds nothing answers with an empty string, 0 or an
 * empty record.
 */
#include "view/commands/builtincommandtable.h"

#include <gtest/gtest.h>

namespace
{

CString Text(const char* text)
{
    return CString(text);
}

} // namespace

TEST(BuiltinCommandTable, SelectorsAndIds)
{
    struct Case
    {
        UINT id;
        const char* selector; // what GetBuiltinCommandSelector answers
    };
    const Case cases[] = {
        {139, "getCurrentView:"},
        {10508, "selectOrbitTool:"},
        {21469, "viewZoomToSelection:"},
        {10510, "renderWireframe:"},
        {10597, "renderWireframe:"},
        {10593, "renderMonochrome:"},
        {10601, "renderMonochrome:"},
        {21052, "editHide:"},
        {57644, "editRedo:"},
        {10513, ""},
        {21083, ""},
        {21347, ""},
        {21348, ""},
        {4, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetBuiltinCommandSelector(c.id), Text(c.selector)) << c.id;

    EXPECT_EQ(GetBuiltinCommandID(Text("viewZoomToSelection:")), 21469u);
    // A second name for 21469, whose own lookup answers viewZoomToSelection: instead.
    EXPECT_EQ(GetBuiltinCommandID(Text("selectionZoomExt:")), 21469u);
    // 10510 has this selector too, but the way back gives 10597, so going from 10510 to its
    // selector and back ends at another id.
    EXPECT_EQ(GetBuiltinCommandID(Text("renderWireframe:")), 10597u);
    EXPECT_EQ(GetBuiltinCommandID(Text("renderMonochrome:")), 10601u);
    EXPECT_EQ(GetBuiltinCommandID(Text("newDocument:")), 57600u);
    EXPECT_EQ(GetBuiltinCommandID(Text("NewDocument:")), 0u); // case counts

    const BuiltinCommandTableSizes sizes = GetBuiltinCommandTableSizes();
    // Adding or removing a row changes these counts, and two of them are repeated at the end of
    // the next test.
    EXPECT_EQ(sizes.ids, 73u);
    EXPECT_EQ(sizes.selectors, 77u);
    EXPECT_EQ(sizes.infos, 78u);
}

TEST(BuiltinCommandTable, Records)
{
    const BuiltinCommandInfo orbit = GetBuiltinCommandInfo(10508);
    EXPECT_EQ(orbit.m_nID, 10508u);
    EXPECT_EQ(orbit.m_nResource1, 400u);
    EXPECT_EQ(orbit.m_nResource2, 399u);
    EXPECT_EQ(orbit.m_strImageType, Text("VPNG"));
    EXPECT_EQ(orbit.m_strSmallImage, Text("ToolOrbitSmall"));
    EXPECT_EQ(orbit.m_strLargeImage, Text("ToolOrbitLarge"));

    // Alias rows carry the record of another id.
    const BuiltinCommandInfo alias = GetBuiltinCommandInfo(10597);
    // The id in the record differs from the one asked for, which is how an alias can be
    // recognised.
    EXPECT_EQ(alias.m_nID, 10510u);
    EXPECT_EQ(alias.m_strSmallImage, Text("tbRenderWireframeSmall"));

    const BuiltinCommandInfo idOnly = GetBuiltinCommandInfo(21478);
    EXPECT_EQ(idOnly.m_nID, 21478u);
    EXPECT_EQ(idOnly.m_nResource1, 0u);
    EXPECT_TRUE(idOnly.m_strImageType.IsEmpty());

    // 10601 and 21052 do have selectors in the test above, so having a selector does not imply
    // having a record.
    for (UINT id : {10601u, 21052u, 21152u, 5u})
    {
        const BuiltinCommandInfo none = GetBuiltinCommandInfo(id);
        EXPECT_EQ(none.m_nID, 0u) << id;
        EXPECT_TRUE(none.m_strLargeImage.IsEmpty()) << id;
    }
    // Lookups never add rows.
    EXPECT_EQ(GetBuiltinCommandTableSizes().infos, 78u);
    EXPECT_EQ(GetBuiltinCommandTableSizes().selectors, 77u);
}
