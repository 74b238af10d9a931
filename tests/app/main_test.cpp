// What the Korvanta program is made of: app_tests links the same layers as the program.
#include <gtest/gtest.h>

#include "model/undo/versioninfo.h"
#include "model/undo/versionmap.h"

namespace
{

// The maps a file gets come from the schema table, whichever classes the program links.
TEST(ProgramTest, VersionMapsHoldTheWholeSchemaTable)
{
    const struct
    {
        int fileVersion;
        size_t entries;
    } cases[] = {
        {KORVANTA3_0, 45}, {KORVANTA4_0, 51}, {KORVANTA5_0, 51}, {KORVANTA6_0, 55}, {KORVANTA7_0, 55}};
    for (const auto& c : cases)
    {
        const CVersionMap* pMap = CVersionMap::GetVersionMap(c.fileVersion);
        ASSERT_NE(pMap, nullptr);
        EXPECT_EQ(pMap->GetEntries().size(), c.entries) << c.fileVersion;
    }
    EXPECT_EQ(CVersionMap::GetVersionMap(KORVANTA7_0)->Find("CWatermarkManager"), 2);
    EXPECT_EQ(CVersionMap::GetVersionMap(KORVANTA3_0)->Find("CPageList"), -1);
}

} // namespace
