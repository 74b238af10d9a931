/*
 * Checks how a text reads, stores, validates, transforms and copies itself. Records are put
 * together field by field for a chosen schema and handed to Serialize under a scope that announces
 * this schema, because the bytes carry no class header of their own. Fonts are counted references
 * shared with the model's style, so a test that gives a text a font has to release it, through
 * Erase or by setting a null font, before the text goes. Undo recording is a global switch and is
 * off while a test body runs.
 */
#include "model/text/text.h"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "foundation/messagelog.h"
#include "model/components/component.h"
#include "model/root/korvantamodel.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/textstyle.h"
#include "model/undo/undomanager.h"
#include "tests/support/archivetesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/records_helpers.h"

using namespace kvtest;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;

namespace
{

class TextTest : public ::ModelTest
{
protected:
    void SetUp() override
    {
        ::ModelTest::SetUp();
        // Switched off only after the base class has set up its model, so that setup still runs
        // with the flag as it was.
        g_bUndoRecording = false;
    }
    void TearDown() override
    {
        // The flag is global: left at false it would carry over into the tests that run after this
        // one. It is back on before the base class takes the model down.
        g_bUndoRecording = true;
        ::ModelTest::TearDown();
    }
};

// A view-based leader text at (1, 2, 3) as schema s wrote it (s from 5 on: the point reference's own
// form), with the drawing-element part of schema 0 (a colour of 0).
Bytes TextRecord(UINT s, double factor, const std::string& text)
{
    ByteWriter w;
    w.U8(0).U8(0).U8(0).U8(0);
    // A schema 0 record ends after these four bytes; the schema 0 test relies on that size.
    if (s == 0)
        return w.Bytes();
    if (s > 3)
        w.Null(); // font: the style's leader font takes its place
    // Schema 4 is the one form that has both nulls, first the font and then the element. Swapping
    // the two blocks would still give the same bytes here, but not once either of them held an
    // object.
    if (s <= 4)
        w.Null(); // the attached element of older files
    // The position on the screen, x before y, as fractions of its width and height.
    w.F64(0.25).F64(0.75);
    if (s <= 4)
        w.Point(1, 2, 3);
    else
        w.I32(1).I32(4).Point(1, 2, 3).Null().Null().I32(0).I32(0);
    // The leader comes first. Up to schema 5 a second point follows it, and none of the expected
    // values depends on its numbers; it has to be present all the same, or the fields after it
    // would be read from the wrong offset.
    if (s > 5)
        w.Point(4, 5, 0);
    else if (s == 5)
        w.Point(4, 5, 0).Point(9, 9, 9);
    else
        w.Point(4, 5, 0).Point(11, 12, 13);
    w.Point(0, 1, 0);
    // Schema 7 still stores the factor although its leader is expected unscaled, so the reader has
    // to consume the value there without applying it.
    if (s >= 3 && s <= 7)
        w.F64(factor);
    // The 3 comes back as the line width and the last 2 as the arrow type. The hide flag is stored
    // as set, which lets the tests see that reading leaves it cleared.
    w.I32(kALeaderView).I32(3).U8(0).U8(1).I32(2);
    if (s > 1)
        w.U8(0);
    w.Str(text);
    // Read back as the to-screen flag. Records before schema 8 lack it and the text keeps false.
    if (s > 7)
        w.U8(1);
    if (s > 8)
        w.I32(2);
    return w.Bytes();
}

// Reads a bare record into a new text, which the caller has to erase or delete.
CText* ReadText(UINT s, const Bytes& bytes)
{
    // Has to outlive the Load call, since Serialize picks the fields it reads by this schema.
    SchemaScope schemas({{RUNTIME_CLASS(CText), s}});
    auto* pText = new CText;
    Load(bytes, [&](CArchive& ar) { pText->Serialize(ar); });
    return pText;
}

} // namespace

TEST_F(TextTest, HandBuiltRecordsOfEverySchema)
{
    struct Case
    {
        UINT schema;
        // Up to schema 6 the stored (4, 5, 0) is mirrored in y and multiplied by the factor, here
        // 2.0, which gives (8, -10, 0). From schema 7 on it is taken as written.
        CVector3d leader;
        bool bLeaderShown;
        bool bToScreen;
        // Stored from schema 9 on; older records leave it at 0.
        int side;
        CPoint3d attached; // older files attached to an element; without one the point stays at the origin
    } cases[] = {
        {4, CVector3d(4, -5, 0) * 2.0, false, false, 0, CPoint3d(0, 0, 0)},
        {5, CVector3d(4, -5, 0) * 2.0, false, false, 0, CPoint3d(1, 2, 3)},
        {6, CVector3d(4, -5, 0) * 2.0, false, false, 0, CPoint3d(1, 2, 3)},
        {7, CVector3d(4, 5, 0), false, false, 0, CPoint3d(1, 2, 3)},
        {8, CVector3d(4, 5, 0), false, true, 0, CPoint3d(1, 2, 3)},
        {9, CVector3d(4, 5, 0), false, true, 2, CPoint3d(1, 2, 3)},
    };
    for (const Case& c : cases)
    {
        // Older files ended lines with a backslash and the letter n.
        CText* pText = ReadText(c.schema, TextRecord(c.schema, 2.0, "one\\ntwo"));
        SCOPED_TRACE(c.schema);
        EXPECT_EQ(pText->GetText().ToUTF8(), "one\ntwo");
        EXPECT_EQ(pText->GetX(), 0.25);
        EXPECT_EQ(pText->GetY(), 0.75);
        EXPECT_EQ(pText->GetLeaderType(), kALeaderView);
        EXPECT_EQ(pText->GetPoint(), c.attached);
        EXPECT_EQ(pText->GetLeaderVector(), c.leader);
        EXPECT_EQ(pText->GetLeaderLineWidth(), 3);
        EXPECT_FALSE(pText->IsFrontSide());
        EXPECT_FALSE(pText->GetHideOutOfPlane()) << "the stored hide flag is never restored";
        EXPECT_EQ(pText->GetArrowType(), 2);
        EXPECT_EQ(pText->IsLeaderShown(), c.bLeaderShown);
        EXPECT_EQ(pText->IsToScreenText(), c.bToScreen);
        EXPECT_EQ(pText->GetTextSide(), c.side);
        EXPECT_EQ(pText->GetPlaneNormal(), CUnitVector3d(0, 1, 0));
        ASSERT_NE(pText->GetFont(), nullptr);
        // The record holds a null font, so reading has to put in the leader font of the style, the
        // very same object and not an equal copy.
        EXPECT_EQ(pText->GetFont(), m_pModel->GetTextStyle()->GetLeaderFont());
        pText->Erase();
    }
}

// A text read for a model that is not the active one takes its missing font from that model's style;
// only a free-standing stream falls back to the active model.
TEST_F(TextTest, MissingFontComesFromTheModelBeingRead)
{
    auto* pOther = new CKorvantaModel;
    const Bytes bytes = TextRecord(9, 1.0, "x");
    // The null stands for an archive without a document. It needs the cast because the element
    // type of the braced list is deduced and both entries must have the same type.
    for (CKorvantaModel* pReadFor : {pOther, static_cast<CKorvantaModel*>(nullptr)})
    {
        SchemaScope schemas({{RUNTIME_CLASS(CText), 9}});
        auto* pText = new CText;
        Load(bytes,
             [&](CArchive& ar)
             {
                 // Has to be set before Serialize runs, which finds the model whose style supplies
                 // the font through the archive.
                 ar.m_pDocument = pReadFor;
                 pText->Serialize(ar);
             });
        CKorvantaModel* pExpected = pReadFor != nullptr ? pReadFor : m_pModel;
        ASSERT_NE(pText->GetFont(), nullptr);
        EXPECT_EQ(pText->GetFont(), pExpected->GetTextStyle()->GetLeaderFont());
        // Both models may have fonts that look alike, so the parent is what proves from which
        // table the font came.
        EXPECT_EQ(pText->GetFont()->GetParent(), pExpected->m_pFontManager);
        pText->Erase();
    }
    // Deleted after the loop, when the text that held one of this model's fonts has been erased.
    delete pOther;
}

// With nothing but the element part to read, the text keeps what its constructor gave it: x at
// 0.5, no leader and no font. The fallback to the style's font does not apply to this schema.
TEST_F(TextTest, SchemaZeroReadsOnlyTheDrawingElementPart)
{
    const Bytes bytes = TextRecord(0, 0.0, "");
    EXPECT_EQ(bytes.size(), 4u);
    CText* pText = ReadText(0, bytes);
    EXPECT_EQ(pText->GetX(), 0.5);
    EXPECT_EQ(pText->GetLeaderType(), kALeaderNone);
    EXPECT_EQ(pText->GetFont(), nullptr);
    delete pText;
}

TEST_F(TextTest, TruncatedRecordFailsCleanly)
{
    Bytes bytes = TextRecord(9, 0.0, "abc");
    // One byte short cuts into the text side, the last field of schema 9. Six bytes end before the
    // screen position is complete.
    for (size_t cut : {bytes.size() - 1, bytes.size() / 2, size_t(6)})
    {
        CText* pText = nullptr;
        EXPECT_TRUE(LoadFails(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut)),
                              [&](CArchive& ar)
                              {
                                  SchemaScope schemas({{RUNTIME_CLASS(CText), 9}});
                                  pText = new CText;
                                  try
                                  {
                                      pText->Serialize(ar);
                                  }
                                  catch (...)
                                  {
                                      // The text may be only half read at this point. It is erased
                                      // here because the pointer is not used after the failure,
                                      // and the exception goes on so that LoadFails can see it.
                                      pText->Erase();
                                      throw;
                                  }
                              }))
            << cut;
    }
}

TEST_F(TextTest, RoundTripsThroughTheCurrentForm)
{
    CText original(u"leader", kALeaderPushpin, CPointRef(CPoint3d(1, 2, 3)), CVector3d(0, 0, 7), false);
    original.SetArrowType(kAArrowOpen);
    original.SetLeaderLineWidth(4);
    original.SetPlaneNormal(CUnitVector3d(1, 0, 0));
    original.SetFont(m_pModel->GetTextStyle()->GetLeaderFont(), false);
    original.SetToScreenText(true);
    // Stays in force to the end of the test, so that storing and loading use the same file
    // version.
    FileVersionScope version(KORVANTA7_0);
    // WriteObject puts the class and its schema in front of the fields, so unlike the hand-built
    // records this one needs no schema scope.
    const Bytes bytes = Store([&](CArchive& ar) { ar.WriteObject(&original); });
    CText* pCopy = nullptr;
    Load(bytes, [&](CArchive& ar) { pCopy = static_cast<CText*>(ar.ReadObject(RUNTIME_CLASS(CText))); });
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(pCopy->GetText().ToUTF8(), "leader");
    EXPECT_EQ(pCopy->GetLeaderType(), kALeaderPushpin);
    EXPECT_EQ(pCopy->GetPoint(), CPoint3d(1, 2, 3));
    EXPECT_EQ(pCopy->GetLeaderVector(), CVector3d(0, 0, 7));
    EXPECT_EQ(pCopy->GetArrowType(), kAArrowOpen);
    EXPECT_EQ(pCopy->GetLeaderLineWidth(), 4);
    EXPECT_EQ(pCopy->GetPlaneNormal(), CUnitVector3d(1, 0, 0));
    EXPECT_FALSE(pCopy->IsFrontSide());
    EXPECT_TRUE(pCopy->IsToScreenText());
    EXPECT_NE(pCopy->GetFont(), nullptr);
    // The font travels through the archive as an object of its own, so the copy is compared by
    // face name and not by pointer.
    EXPECT_EQ(pCopy->GetFont()->GetFaceName(), original.GetFont()->GetFaceName());
    pCopy->Erase();
    // The original lives on the stack and is never erased, so its font reference is given back by
    // hand.
    original.SetFont(nullptr, false);
}

TEST_F(TextTest, ValidityRepairsFieldsOutOfRange)
{
    struct Case
    {
        const char* what;
        // Puts exactly one field out of range. The y case uses NaN, which compares false with both
        // bounds: a check that only asks for values below 0 or above 1 would miss it.
        std::function<void(CText&)> spoil;
        UINT message;
        std::function<bool(const CText&)> repaired;
    } cases[] = {
        {"x", [](CText& t) { t.SetScreenPosition(1.5, 0.5); }, 21833u,
         [](const CText& t) { return t.GetX() == 0.5; }},
        {"y", [](CText& t) { t.SetScreenPosition(0.5, NAN); }, 21834u,
         [](const CText& t) { return t.GetY() == 0.5; }},
        {"arrow", [](CText& t) { t.SetArrowType(5); }, 21838u,
         [](const CText& t) { return t.GetArrowType() == 0; }},
        {"leader", [](CText& t) { t.SetLeaderTypeRaw(3); }, 21839u,
         [](const CText& t) { return t.GetLeaderType() == 0; }},
    };
    // Texts are checked where the model holds them: their references are checked against its own.
    CComponent* pRoot = m_pModel->GetRootComponent();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* pText = new CText(u"t", 0.5, 0.5);
        pRoot->AddElement(pText);
        CText& text = *pText;
        // A text without a font makes the check return 3, as the end of this test shows. With one
        // in place the result of 1 belongs to the spoiled field alone.
        text.SetFont(m_pModel->GetTextStyle()->GetScreenFont(), false);
        c.spoil(text);
        ClearMessageLog();
        // Mode 0 reports the problem and leaves the field as it is; mode 1 further down repairs
        // it, after which mode 0 returns 0.
        EXPECT_EQ(text.CheckValidity(0, nullptr), 1);
        EXPECT_FALSE(c.repaired(text));
        const CString expected = MessageText(c.message, static_cast<LPCTSTR>(GetEntityDescription(&text)));
        // The log is emptied once the expected message is built, so a match can only come from the
        // check that follows.
        ClearMessageLog();
        text.CheckValidity(0, nullptr);
        EXPECT_NE(GetMessageLog().Find(expected), -1) << GetMessageLog().ToUTF8();
        ClearMessageLog();
        text.CheckValidity(1, nullptr);
        EXPECT_TRUE(c.repaired(text));
        EXPECT_EQ(text.CheckValidity(0, nullptr), 0);
        text.SetFont(nullptr, false);
        pRoot->EraseEntity(pText);
    }
    auto* pFontless = new CText(u"t", 0.5, 0.5);
    pRoot->AddElement(pFontless);
    EXPECT_EQ(pFontless->CheckValidity(0, nullptr), 3);
    pRoot->EraseEntity(pFontless);
}

TEST_F(TextTest, TransformMovesScreenFractionsAndPushpinLeaderEnds)
{
    const CTransformation shift = CTransformation::Translation(CVector3d(0.25, -0.25, 0));
    CText screen(u"s", 0.5, 0.5);
    // Moved as part of a larger transformation, the screen position takes the shift as fractions:
    // 0.5 + 0.25 = 0.75 and 0.5 - 0.25 = 0.25.
    screen.Transform(shift, 0, 3);
    EXPECT_DOUBLE_EQ(screen.GetX(), 0.75);
    EXPECT_DOUBLE_EQ(screen.GetY(), 0.25);
    screen.Transform(shift);
    EXPECT_DOUBLE_EQ(screen.GetX(), 0.75) << "a screen text given alone keeps its place";

    CText pushpin(u"p", kALeaderPushpin, CPointRef(CPoint3d(1, 0, 0)), CVector3d(0, 0, 1), true);
    const CTransformation up = CTransformation::Translation(CVector3d(0, 0, 2));
    // The point goes from z = 0 to z = 2. The leader is a difference of two points, so the
    // translation cancels out of it.
    pushpin.Transform(up, 0, 1);
    EXPECT_EQ(pushpin.GetLeaderVector(), CVector3d(0, 0, 1)) << "a vector moves without translation";
    EXPECT_EQ(pushpin.GetPoint(), CPoint3d(1, 0, 2)) << "a plain point moves with what it stood on";
    pushpin.Transform(up);
    // Given alone, the plain point moves and the leader end moves with it.
    EXPECT_EQ(pushpin.GetPoint(), CPoint3d(1, 0, 4));
    EXPECT_EQ(pushpin.GetLeaderVector(), CVector3d(0, 0, 1));
}

TEST_F(TextTest, ApplyStyleTakesFontColourAndLeaderSettings)
{
    CTextStyle* pStyle = m_pModel->GetTextStyle();
    // The count of the leader font is watched although a screen text takes the screen font. This
    // works because the style of a new model uses one font for both.
    CKvFont* pFont = pStyle->GetLeaderFont();
    const int before = pFont->GetRefCount();
    CText text(u"s", 0.5, 0.5);
    text.ApplyStyle(pStyle);
    EXPECT_EQ(text.GetFont(), pStyle->GetScreenFont());
    EXPECT_EQ(text.GetArrowType(), pStyle->GetArrowType());
    EXPECT_EQ(text.GetLeaderLineWidth(), pStyle->GetLeaderLineWidth());
    EXPECT_EQ(text.GetLeaderType(), kALeaderNone) << "a screen text stays one";
    EXPECT_EQ(pFont->GetRefCount(), before + 1);
    // A null style has to be tolerated and must not upset the count, which is back at its first
    // value after the release below.
    text.ApplyStyle(nullptr);
    text.SetFont(nullptr, false);
    EXPECT_EQ(pFont->GetRefCount(), before);
}

TEST_F(TextTest, SnapshotSharesTheFontWithoutAReference)
{
    CKvFont* pFont = m_pModel->GetTextStyle()->GetLeaderFont();
    auto* pText = new CText(u"a", 0.1, 0.2);
    pText->SetFont(pFont, false);
    const int held = pFont->GetRefCount();
    // The clone borrows the font pointer without counting it, so it must not outlive the text's
    // own hold on the font.
    CText* pSnapshot = static_cast<CText*>(pText->Clone());
    EXPECT_EQ(pSnapshot->GetFont(), pFont);
    EXPECT_EQ(pFont->GetRefCount(), held);
    pSnapshot->SetText(u"b");
    // Exchanges the contents of the two texts. Both point to the same font, so the count still
    // stands for the one reference of pText.
    pText->Swap(*pSnapshot);
    EXPECT_EQ(pText->GetText().ToUTF8(), "b");
    EXPECT_EQ(pSnapshot->GetText().ToUTF8(), "a");
    // Deleted and not erased: Erase would release a font reference that the snapshot never took.
    // The count ends at held - 1, one release by pText alone.
    delete pSnapshot;
    pText->Erase();
    EXPECT_EQ(pFont->GetRefCount(), held - 1);
}
