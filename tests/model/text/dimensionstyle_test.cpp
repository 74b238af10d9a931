/*
 * Checks the dimension style's default values, its stored bytes, the reading of older records, the
 * repair of bad values and undo. Some tests work on the model's own style, others on local styles
 * built for one case with undo suspended. Local styles give up their font with SetFont(nullptr,
 * false) before they go out of scope. The defaults matter beyond their own test, since the stored
 * form is compared with them byte by byte.
 */
#include "model/text/dimensionstyle.h"

#include <gtest/gtest.h>

#include <string>

#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/undo/undomanager.h"
#include "tests/support/archivetesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/records_helpers.h"

using namespace kvtest;
using tavrel::utils::CColor;

namespace
{

class DimensionStyleTest : public ::ModelTest
{
protected:
    void SetUp() override
    {
        ::ModelTest::SetUp();
        m_pStyle = m_pModel->GetDimensionStyle();
    }

    CDimensionStyle* m_pStyle = nullptr;
};

} // namespace

// A changed default also changes the bytes that StoredForm expects.
TEST_F(DimensionStyleTest, Defaults)
{
    CKvFont* pFont = m_pStyle->GetFont();
    ASSERT_NE(pFont, nullptr);
    EXPECT_EQ(pFont->GetFaceName().ToUTF8(), "Lucida Grande");
    EXPECT_EQ(pFont->GetPointSize(), 12);
    EXPECT_EQ(pFont->GetTextCacheKind(), 0);
    EXPECT_EQ(m_pStyle->GetArrowType(), 3);
    EXPECT_EQ(m_pStyle->GetOverrideColor(), CColor(255, 0, 0, 255));
    EXPECT_EQ(m_pStyle->GetColor(), CColor(64, 64, 64, 255));
    EXPECT_EQ(m_pStyle->GetOutOfPlaneTolerance(), 0.6);
    EXPECT_EQ(m_pStyle->GetSmallSize(), 10.0);
    EXPECT_EQ(m_pStyle->GetTextPosition(), 1);
    EXPECT_DOUBLE_EQ(CDimensionStyle::GetMaxOutOfPlaneTolerance(), 0.999);
}

TEST_F(DimensionStyleTest, StoredForm)
{
    CVersionInfo::SetFileVersion(KORVANTA7_0);
    // The font is stored alone first, so its bytes can be placed inside the expected record
    // without spelling them out here.
    const Bytes font = Store([&](CArchive& ar) { ar.WriteObject(m_pStyle->GetFont()); });
    const Bytes bytes = Store([&](CArchive& ar) { m_pStyle->Serialize(ar); });
    // The null reference takes 2 bytes. The rest is 4 before the font, then 23, 23 and 12 after it
    // as the expected record is grouped below, 62 in all. A wrong size stops the test before the
    // long comparison.
    ASSERT_EQ(bytes.size(), 2 + font.size() + 62);
    ByteWriter expected;
    expected.Null().I32(0).Append(font).U8(0).U8(1).I32(5).I32(10).I32(1).I32(3).I32(10).U8(0);
    expected.U8(255).U8(0).U8(0).U8(255).U8(1).U8(0).F64(0.6).U8(0).F64(10.0);
    expected.U8(64).U8(64).U8(64).U8(255).U8(0).U8(0).U8(0).U8(0).I32(1);
    EXPECT_EQ(bytes, expected.Bytes());
}

TEST_F(DimensionStyleTest, ReadsOlderSchemas)
{
    // The line width and the second setting are the values that differ between the two schemas;
    // the checks below share the others.
    struct Case
    {
        UINT schema;
        int lineWidth;
        int setting2;
        CColor color;
    } cases[] = {{2, 1, 10, CColor(4, 5, 6, 255)}, {3, 3, 7, CColor(4, 5, 6, 255)}};
    // These styles live only within the test, so their changes must leave nothing in the model's
    // undo records.
    CUndoSuspend suspend(true);
    for (const Case& c : cases)
    {
        SchemaScope schemas{{RUNTIME_CLASS(CEntity), 3},
                            {RUNTIME_CLASS(CKvFont), 1},
                            {RUNTIME_CLASS(CDimensionStyle), c.schema}};
        const std::string name = "dimensionstyle_schema" + std::to_string(c.schema) + ".bin";
        CDimensionStyle read(m_pModel);
        Load(ReadFixture(name.c_str()), [&](CArchive& ar) { read.Serialize(ar); });
        CKvFont* pFont = read.GetFont();
        EXPECT_EQ(pFont->GetFaceName().ToUTF8(), "Verdana");
        EXPECT_EQ(read.GetTextCacheKind(), 0);
        EXPECT_TRUE(read.GetTextAligned());
        EXPECT_FALSE(read.GetKeepTextReadable());
        EXPECT_EQ(read.GetSetting1(), 6);
        EXPECT_EQ(read.GetSetting2(), c.setting2);
        EXPECT_EQ(read.GetLineWidth(), c.lineWidth) << c.schema;
        EXPECT_EQ(read.GetArrowType(), 2);
        EXPECT_TRUE(read.GetShowNonAssociative());
        EXPECT_EQ(read.GetOverrideColor(), CColor(1, 2, 3, 255));
        EXPECT_FALSE(read.GetShowPrefix());
        EXPECT_TRUE(read.GetHideOutOfPlane());
        EXPECT_EQ(read.GetOutOfPlaneTolerance(), 0.25);
        EXPECT_TRUE(read.GetHideSmall());
        EXPECT_EQ(read.GetSmallSize(), 12.5);
        EXPECT_EQ(read.GetColor(), c.color);
        EXPECT_EQ(read.GetExtraColor(), CColor(7, 8, 9, 10));
        EXPECT_EQ(read.GetTextPosition(), 1);
        (void)pFont;
        // The last reference goes: a font of no table is erased with it.
        read.SetFont(nullptr, false);
    }
    // Without the class in the map nothing of the font is read: the style keeps its own.
    SchemaScope schemas{{RUNTIME_CLASS(CEntity), 3}};
    CDimensionStyle read(m_pModel);
    CKvFont* pOwn = read.GetFont();
    ByteWriter bytes;
    // The older layout is shorter: three integers follow the two flags where the current form has
    // five, and it ends after the small size, with no colour or text position.
    bytes.Null().I32(0).U8(0).U8(1).I32(5).I32(1).I32(3).U8(0).U8(255).U8(0).U8(0).U8(255).U8(1).U8(0).F64(
        0.6);
    bytes.U8(0).F64(10.0);
    Load(bytes.Bytes(), [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_EQ(read.GetFont(), pOwn);
    read.SetFont(nullptr, false);
}

TEST_F(DimensionStyleTest, ValidityRepairs)
{
    // Mode 0 reports a bad arrow type or text position as 1 and mode 1 repairs both and returns 0.
    // Mode 2 returns 0 for the arrow type -1.
    struct Case
    {
        int arrow;
        int position;
        int mode;
        int status;
    } cases[] = {{3, 1, 0, 0}, {7, 1, 0, 1}, {1, 9, 0, 1}, {7, 9, 1, 0}, {-1, 1, 2, 0}};
    CUndoSuspend suspend(true);
    for (const Case& c : cases)
    {
        CDimensionStyle style(m_pModel);
        style.SetArrowType(c.arrow);
        style.SetTextPosition(c.position);
        ClearMessageLog();
        EXPECT_EQ(style.CheckValidity(c.mode, nullptr), c.status) << c.arrow << " " << c.position;
        if (c.mode == 1)
        {
            // Repair does not clamp to the nearest value: arrow type 7 becomes 0 and position 9
            // becomes 1.
            EXPECT_EQ(style.GetArrowType(), 0);
            EXPECT_EQ(style.GetTextPosition(), 1);
        }
        // Without a font the style is corrupt, whatever the mode.
        style.SetFont(nullptr, false);
        EXPECT_EQ(style.CheckValidity(c.mode, nullptr), 3);
    }
    ClearMessageLog();
}

// Undo puts the earlier values back into the same style object, and the pointer to its model has
// to survive that exchange.
TEST_F(DimensionStyleTest, SwapKeepsTheModel)
{
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    m_pStyle->SetHideSmall(true);
    m_pStyle->SetSmallSize(10.0); // unchanged
    pUndo->CommitOperation(0);
    pUndo->Undo();
    EXPECT_FALSE(m_pStyle->GetHideSmall());
    EXPECT_EQ(m_pStyle->GetModel(), m_pModel);
}
