/*
 * Checks the defaults of a text style, its stored form in several file versions, the reading of
 * older schemas, and undo of its setters. A style holds two font references, one for leader texts
 * and one for screen texts, and both may be to the same font. Styles made on the stack therefore
 * have both slots set to null before they go out of scope, with undo suspended so that none of
 * this is recorded. The style of the fixture belongs to the model and is not released here.
 */
#include "model/text/textstyle.h"

#include <gtest/gtest.h>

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

class TextStyleTest : public ::ModelTest
{
protected:
    void SetUp() override
    {
        ::ModelTest::SetUp();
        // Both pointers are borrowed from the model, which exists only once the base class has set
        // up.
        m_pStyle = m_pModel->GetTextStyle();
        m_pUndo = m_pModel->GetUndoManager();
    }

    CTextStyle* m_pStyle = nullptr;
    CUndoManager* m_pUndo = nullptr;
};

} // namespace

TEST_F(TextStyleTest, NewStyleHoldsTheDefaultFontTwice)
{
    // A style made and let go of outside any operation, as a new model makes its own: no undo.
    CUndoSuspend suspend(true);
    CTextStyle style(m_pModel);
    CKvFont* pFont = style.GetLeaderFont();
    ASSERT_NE(pFont, nullptr);
    EXPECT_EQ(style.GetScreenFont(), pFont);
    EXPECT_EQ(pFont->GetFaceName().ToUTF8(), "Lucida Grande");
    EXPECT_EQ(pFont->GetPointSize(), 12);
    EXPECT_FALSE(pFont->IsBold() || pFont->IsItalic() || pFont->IsWorld());
    // The model's own styles and this one: two references from each text style, one from the dimension style.
    EXPECT_EQ(pFont->GetRefCount(), 5);
    EXPECT_EQ(style.GetArrowType(), 3);
    EXPECT_EQ(style.GetLeaderLineWidth(), 1);
    EXPECT_EQ(style.GetLeaderType(), 2);
    EXPECT_TRUE(style.GetStoredFlag());
    EXPECT_EQ(style.GetLeaderTextColor(), CColor(0, 0, 0, 255));
    // Each slot holds a reference of its own although the font is the same, so both have to be
    // cleared: 5 - 2 = 3.
    style.SetLeaderFont(nullptr, false);
    style.SetScreenFont(nullptr, false);
    EXPECT_EQ(pFont->GetRefCount(), 3);
}

TEST_F(TextStyleTest, StoredFormByFileVersion)
{
    CKvFont* pFont = m_pStyle->GetLeaderFont();
    struct Case
    {
        int version;
        // The 18 bytes are leader type 4, line width 4, hide flag 1, arrow type 4, stored flag 1
        // and leader text colour 4. Version 6 adds 4 for the colour of screen texts.
        size_t extra; // beyond the entity part and the font reference
    } cases[] = {{KORVANTA5_0, 18}, {KORVANTA6_0, 18 + 4}};
    for (const Case& c : cases)
    {
        CVersionInfo::SetFileVersion(c.version);
        // Stored by itself under the same file version to learn its length, so that the sizes
        // below do not depend on how a font is written.
        const Bytes font = Store([&](CArchive& ar) { ar.WriteObject(pFont); });
        const Bytes bytes = Store([&](CArchive& ar) { m_pStyle->Serialize(ar); });
        // Version 6 adds the screen font, a reference to the leader font already written.
        const size_t screenReference = c.version >= KORVANTA6_0 ? 2 : 0;
        // The leading 2 is the entity part. For version 6 the sum is 2 + font + 22 + 2, since a
        // font already in the archive takes only a short reference.
        EXPECT_EQ(bytes.size(), 2 + font.size() + c.extra + screenReference) << c.version;
        ByteWriter fields;
        fields.I32(2).I32(1).U8(0).I32(3).U8(1).U8(0).U8(0).U8(0).U8(255);
        // Skips the entity part and the font and compares the 18 bytes that both versions share.
        EXPECT_EQ(Bytes(bytes.begin() + 2 + static_cast<long>(font.size()),
                        bytes.begin() + 2 + static_cast<long>(font.size()) + 18),
                  fields.Bytes());
    }
    // The version was set directly and not through a scope, so it has to be put back by hand.
    CVersionInfo::SetFileVersion(KORVANTA7_0);
}

TEST_F(TextStyleTest, RoundTripsThroughVersions5And7)
{
    CUndoSuspend suspend(true);
    // A second font, different from the leader font, is needed to see whether the two slots are
    // stored separately.
    CKvFont* pScreen = m_pModel->GetFontManager()->GetFont(u"Screen", false, true, 9, 0, false, 1.0);
    m_pStyle->SetScreenFont(pScreen, false);
    m_pStyle->SetScreenTextColor(CColor(1, 2, 3, 255));
    m_pStyle->SetLeaderTextColor(CColor(4, 5, 6, 255));
    m_pStyle->SetHideOutOfPlane(true);
    for (int version : {KORVANTA5_0, KORVANTA7_0})
    {
        FileVersionScope scope(version);
        const Bytes bytes = Store([&](CArchive& ar) { m_pStyle->Serialize(ar); });
        CTextStyle read(m_pModel);
        Load(bytes, [&](CArchive& ar) { read.Serialize(ar); });
        EXPECT_TRUE(read.GetHideOutOfPlane());
        EXPECT_EQ(read.GetLeaderTextColor(), CColor(4, 5, 6, 255));
        EXPECT_EQ(read.GetLeaderFont()->GetFaceName().ToUTF8(), "Lucida Grande");
        // Version 5 has no place for the screen font and colour, so on reading the leader's values
        // fill both: the colour (1, 2, 3) is lost and (4, 5, 6) comes back twice.
        if (version == KORVANTA5_0)
        {
            EXPECT_EQ(read.GetScreenFont(), read.GetLeaderFont());
            EXPECT_EQ(read.GetScreenTextColor(), CColor(4, 5, 6, 255));
        }
        else
        {
            EXPECT_EQ(read.GetScreenFont()->GetFaceName().ToUTF8(), "Screen");
            EXPECT_EQ(read.GetScreenTextColor(), CColor(1, 2, 3, 255));
        }
        // The fonts the archive made are no table's: their last release erases them.
        read.SetLeaderFont(nullptr, false);
        read.SetScreenFont(nullptr, false);
    }
}

TEST_F(TextStyleTest, ReadsOlderSchemas)
{
    struct Case
    {
        const char* fixture;
        UINT schema;
        const char* face;
        // Expected for leader and screen texts alike, as these schemas know one colour at most.
        // For schema 1 it is the default black.
        CColor leaderColor;
    } cases[] = {{"textstyle_schema1.bin", 1, "Verdana", CColor(0, 0, 0, 255)},
                 {"textstyle_schema3.bin", 3, "Lucida Grande", CColor(10, 20, 30, 255)},
                 {"textstyle_schema4.bin", 4, "Verdana", CColor(10, 20, 30, 255)}};
    CUndoSuspend suspend(true);
    for (const Case& c : cases)
    {
        // The style's record contains an entity part and a font, so the schemas of those classes
        // have to be set as well. The scope also covers the truncated read at the end of the loop.
        SchemaScope schemas{
            {RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CKvFont), 1}, {RUNTIME_CLASS(CTextStyle), c.schema}};
        // Taken before reading, so that a font added to the table by the read would show up.
        const int fontsBefore = m_pModel->GetFontManager()->GetCount();
        CTextStyle read(m_pModel);
        Load(ReadFixture(c.fixture), [&](CArchive& ar) { read.Serialize(ar); });
        CKvFont* pFont = read.GetLeaderFont();
        EXPECT_EQ(pFont->GetFaceName().ToUTF8(), c.face) << c.fixture;
        EXPECT_EQ(read.GetScreenFont(), pFont);
        EXPECT_EQ(read.GetLeaderType(), 1);
        EXPECT_EQ(read.GetLeaderLineWidth(), 3);
        EXPECT_TRUE(read.GetHideOutOfPlane());
        EXPECT_EQ(read.GetArrowType(), 4);
        EXPECT_FALSE(read.GetStoredFlag());
        EXPECT_EQ(read.GetLeaderTextColor(), c.leaderColor);
        EXPECT_EQ(read.GetScreenTextColor(), c.leaderColor);
        if (c.schema == 3)
        {
            // The inline font is the model's existing one: no duplicate.
            EXPECT_EQ(m_pModel->GetFontManager()->GetCount(), fontsBefore);
            EXPECT_EQ(pFont, m_pStyle->GetLeaderFont());
        }
        read.SetLeaderFont(nullptr, false);
        read.SetScreenFont(nullptr, false);
        Bytes cut = ReadFixture(c.fixture);
        // Two bytes short, the record must make the read fail instead of leaving the last fields
        // unset.
        cut.resize(cut.size() - 2);
        CTextStyle partial(m_pModel);
        EXPECT_TRUE(LoadFails(cut, [&](CArchive& ar) { partial.Serialize(ar); })) << c.fixture;
        // A new style holds its default fonts before anything is read, so a failed read still
        // leaves references to give back.
        partial.SetLeaderFont(nullptr, false);
        partial.SetScreenFont(nullptr, false);
    }
}

TEST_F(TextStyleTest, SettersRecordChangesAndUndoKeepsTheModel)
{
    m_pUndo->StartOperation(1);
    m_pStyle->SetArrowType(3); // unchanged: nothing recorded
    m_pUndo->CommitOperation(0);
    // An operation in which nothing changed must not leave an empty step to undo.
    EXPECT_FALSE(m_pUndo->CanUndo());
    m_pUndo->StartOperation(1);
    m_pStyle->SetArrowType(1);
    m_pStyle->SetLeaderTextColor(CColor(9, 9, 9, 255));
    m_pUndo->CommitOperation(0);
    // Both setters ran inside one operation, so a single undo takes back the arrow type and the
    // colour together.
    m_pUndo->Undo();
    EXPECT_EQ(m_pStyle->GetArrowType(), 3);
    EXPECT_EQ(m_pStyle->GetLeaderTextColor(), CColor(0, 0, 0, 255));
    // Restoring an earlier state must not replace or clear the style's pointer to its model.
    EXPECT_EQ(m_pStyle->GetModel(), m_pModel);
    m_pUndo->Redo();
    EXPECT_EQ(m_pStyle->GetArrowType(), 1);
    EXPECT_EQ(m_pStyle->GetModel(), m_pModel);
}
