/*
 * Checks fonts from their stored form to text on screen: records by file version, line splitting,
 * anchor offsets, undo, repair, text caches, measuring, drawing and picking. The fixture points
 * the platform at a test font configuration, then tests take fonts from the model's font manager
 * or build local ones for reading and repair. Sizes run through the later tests in two units,
 * pixels and model units, tied together by the view's model size per pixel. A font is sized either
 * in points or, when its world flag is set, in model units.
 */
#include "model/text/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/draw/gltextcache.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/fontmanager.h"
#include "model/undo/undomanager.h"
#include "model/undo/versioninfo.h"
#include "platform/text/fonts.h"
#include "platform/views/screen.h"
#include "tests/support/archivetesting.h"

#include "tests/support/gltesting.h"
#include "tests/support/gltestview_helpers.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/support/records_helpers.h"

using namespace kvtest;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CVector3d;

namespace
{

// Shares the font manager of the model and a short way to get a font from it. The base SetUp has
// to run first, because it provides the model.
class FontTest : public ::ModelTest
{
protected:
    void SetUp() override
    {
        ::ModelTest::SetUp();
        // The test's own configuration keeps measured sizes from depending on the fonts set up on
        // the machine. If this fails, the test body does not run.
        ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
        m_pManager = m_pModel->GetFontManager();
    }

    // Gives an upright, regular font sized in points, with an image text cache. Undo is suspended
    // so that making the font is not part of what a test later undoes.
    CKvFont* NewFont(const char16_t* face, int points)
    {
        CUndoSuspend suspend(true);
        return m_pManager->GetFont(face, false, false, points, kTextCacheImage, false, 1.0);
    }

    CFontManager* m_pManager = nullptr;
};

// Turns the split lines into UTF-8 strings, which compare and print easily in the test's output.
std::vector<std::string> Lines(const char16_t* text)
{
    std::vector<CString> lines;
    CKvFont::SplitTextIntoLines(text, lines);
    std::vector<std::string> out;
    for (const CString& line : lines)
        out.push_back(line.ToUTF8());
    return out;
}

} // namespace

TEST_F(FontTest, StoredFormByFileVersion)
{
    CKvFont* pFont = NewFont(u"Arial", 14);
    // The changes are preparation only and need no undo operation around them.
    CUndoSuspend suspend(true);
    pFont->SetItalic(true);
    pFont->SetWorld(true);
    pFont->SetWorldSize(2.5);
    // Face string, italic, bold, points; from version 6 the world flag and size. Version 3 has no
    // entity part, the others a null attribute reference.
    ByteWriter face;
    // The face is written as UTF-16: a marker, the length 5 in characters, then 5 * 2 = 10 bytes.
    face.U8(0xFF).U16(0xFFFE).U8(5).Raw(u"Arial", 10).U8(1).U8(0).I32(14);
    struct Case
    {
        int version;
        bool bEntityPart;
        bool bWorld;
    } cases[] = {{KORVANTA3_0, false, false},
                 {KORVANTA4_0, true, false},
                 {KORVANTA5_0, true, false},
                 {KORVANTA6_0, true, true},
                 {KORVANTA7_0, true, true}};
    for (const Case& c : cases)
    {
        CVersionInfo::SetFileVersion(c.version);
        ByteWriter expected;
        if (c.bEntityPart)
            expected.Null();
        expected.Append(face.Bytes());
        if (c.bWorld)
            expected.U8(1).F64(2.5);
        EXPECT_EQ(Store([&](CArchive& ar) { pFont->Serialize(ar); }), expected.Bytes()) << c.version;
    }
    // The loop has walked through older versions, so the last one is set again for whatever runs
    // next.
    CVersionInfo::SetFileVersion(KORVANTA7_0);
}

TEST_F(FontTest, ReadsBothSchemas)
{
    // Schema 0 has no world flag or size, so those fields are expected to come out as false and
    // 10.0; schema 1 stores both.
    struct Case
    {
        const char* fixture;
        UINT schema;
        const char* face;
        bool bItalic, bBold;
        int points;
        bool bWorld;
        double worldSize;
    } cases[] = {{"font_schema0.bin", 0, "Arial", true, false, 14, false, 10.0},
                 {"font_schema1.bin", 1, "Verdana", false, true, 9, true, 2.5}};
    // Fonts read on their own, into no model's table: no undo to record.
    CUndoSuspend suspend(true);
    for (const Case& c : cases)
    {
        SchemaScope schemas{{RUNTIME_CLASS(CEntity), 3}, {RUNTIME_CLASS(CKvFont), c.schema}};
        CKvFont font;
        Load(ReadFixture(c.fixture), [&](CArchive& ar) { font.Serialize(ar); });
        EXPECT_EQ(font.GetFaceName().ToUTF8(), c.face);
        EXPECT_EQ(font.IsItalic(), c.bItalic);
        EXPECT_EQ(font.IsBold(), c.bBold);
        EXPECT_EQ(font.GetPointSize(), c.points);
        EXPECT_EQ(font.IsWorld(), c.bWorld);
        EXPECT_EQ(font.GetWorldSize(), c.worldSize);
        // Reading a font does not count as a use of it.
        EXPECT_EQ(font.GetRefCount(), 0);
        Bytes cut = ReadFixture(c.fixture);
        // One byte short is enough: the read must fail and not accept a partial record.
        cut.pop_back();
        CKvFont partial;
        EXPECT_TRUE(LoadFails(cut, [&](CArchive& ar) { partial.Serialize(ar); })) << c.fixture;
    }
}

TEST_F(FontTest, SplitsAndJoinsLines)
{
    // A backslash followed by the letter n splits like a real line break. A break at the end
    // yields an empty last line, and empty text yields one empty line, not none.
    struct Case
    {
        const char16_t* text;
        std::vector<std::string> lines;
    } cases[] = {{u"one\\ntwo", {"one", "two"}},
                 {u"text\n", {"text", ""}},
                 {u"", {""}},
                 {u"a\nb\nc", {"a", "b", "c"}}};
    for (const Case& c : cases)
        EXPECT_EQ(Lines(c.text), c.lines);
    // Breaks go between lines, so the one after b comes from the empty third line. Splitting the
    // result gives the same three lines again.
    EXPECT_EQ(CKvFont::JoinLines({u"a", u"b", u""}).ToUTF8(), "a\nb\n");
}

TEST_F(FontTest, AnchorOffsets)
{
    // Up to 8, the alignment modulo 3 picks the left, middle or right of the width and the
    // division by 3 picks the bottom, middle or top of the height. For 5 that is the right column
    // and middle row: -30 and -12 / 2 = -6. Alignments 9 and 10 use the left and right sides and
    // aim at the middle of the first line: with 3 lines in 12, a line is 4 high, so the offset is
    // -(12 - 2) = -10.
    CKvFont* pFont = NewFont(u"DejaVu Sans", 12);
    const CVector3d W(30, 0, 0), H(0, 12, 0);
    struct Case
    {
        int alignment;
        int lines;
        CVector3d offset;
    } cases[] = {{0, 1, {0, 0, 0}},  {1, 1, {-15, 0, 0}},    {2, 1, {-30, 0, 0}},
                 {3, 1, {0, -6, 0}}, {5, 1, {-30, -6, 0}},   {7, 1, {-15, -12, 0}},
                 {9, 1, {0, -6, 0}}, {10, 3, {-30, -10, 0}}, {9, 2, {0, -9, 0}}};
    for (const Case& c : cases)
    {
        const CVector3d offset = pFont->ComputeAnchorOffset(W, H, c.alignment, c.lines);
        EXPECT_NEAR(offset.m_x, c.offset.m_x, 1e-12) << c.alignment;
        EXPECT_NEAR(offset.m_y, c.offset.m_y, 1e-12) << c.alignment;
    }
}

// Alignments 9 and 10 place the anchor half a line below the top whether or not a draw ran first.
TEST_F(FontTest, FirstLineAnchorDoesNotDependOnAnEarlierDraw)
{
    CKvFont* pFont = NewFont(u"DejaVu Sans", 12);
    // The case needs a font whose metrics have not been computed yet; otherwise both calls would
    // take the same path.
    ASSERT_FALSE(pFont->AreMetricsValid());
    const CVector3d before = pFont->ComputeAnchorOffset(CVector3d(0, 0, 0), CVector3d(0, 60, 0), 10, 3);
    pFont->ComputePixelSize();
    EXPECT_EQ(pFont->GetPixelSize(), 15);
    const CVector3d after = pFont->ComputeAnchorOffset(CVector3d(0, 0, 0), CVector3d(0, 60, 0), 10, 3);
    // Three lines in 60 are 20 each, and half a line below the top is -(60 - 10) = -50.
    EXPECT_NEAR(before.m_y, -50.0, 1e-12);
    EXPECT_NEAR(after.m_y, before.m_y, 1e-12);
}

// All changes go into one operation, so a single Undo takes back both the size and the weight and
// a single Redo brings them back.
TEST_F(FontTest, SettersRecordOnlyChanges)
{
    CKvFont* pFont = NewFont(u"Arial", 10);
    CUndoManager* pUndo = m_pModel->GetUndoManager();
    pUndo->StartOperation(1);
    // The same values, the face in other letters: Set records the font but changes nothing.
    pFont->ComputePixelSize();
    pFont->Set(u"ARIAL", false, false, 10, false, 1.0);
    EXPECT_EQ(pFont->GetFaceName().ToUTF8(), "Arial");
    // The metrics were computed just before, so their staying valid shows that Set found nothing
    // changed. Faces are compared without regard to case, and the first spelling is kept.
    EXPECT_TRUE(pFont->AreMetricsValid());
    pFont->SetPointSize(20);
    // A new size makes the old metrics useless, so they must be dropped and computed again.
    EXPECT_FALSE(pFont->AreMetricsValid());
    pFont->SetBold(true);
    pUndo->CommitOperation(0);
    pUndo->Undo();
    EXPECT_EQ(pFont->GetPointSize(), 10);
    EXPECT_FALSE(pFont->IsBold());
    pUndo->Redo();
    EXPECT_EQ(pFont->GetPointSize(), 20);
    EXPECT_TRUE(pFont->IsBold());
}

TEST_F(FontTest, ValidityRepairsFaceAndSize)
{
    // Mode 0 reports an empty face or a bad size as 1 and leaves it. Mode 1 puts in Tahoma or 10
    // points and returns 0; both 0 and 1001 points are out of range. A negative reference count
    // gives 2 and is not repaired even in mode 1. Mode 2 returns 0 and changes nothing.
    struct Case
    {
        const char16_t* face;
        int points;
        int refCount;
        int mode;
        int status;
        const char* faceAfter;
        int pointsAfter;
    } cases[] = {
        {u"Arial", 12, 0, 0, 0, "Arial", 12},  {u"", 12, 0, 0, 1, "", 12},
        {u"", 12, 0, 1, 0, "Tahoma", 12},      {u"Arial", 0, 0, 0, 1, "Arial", 0},
        {u"Arial", 0, 0, 1, 0, "Arial", 10},   {u"Arial", 1001, 0, 1, 0, "Arial", 10},
        {u"Arial", 12, -1, 1, 2, "Arial", 12}, {u"", 0, 0, 2, 0, "", 0},
    };
    CUndoSuspend suspend(true);
    for (const Case& c : cases)
    {
        CKvFont font;
        font.Set(c.face, false, false, c.points, false, 1.0);
        font.SetRefCount(c.refCount);
        ClearMessageLog();
        EXPECT_EQ(font.CheckValidity(c.mode, nullptr), c.status) << font.GetFaceName().ToUTF8() << c.points;
        EXPECT_EQ(font.GetFaceName().ToUTF8(), c.faceAfter);
        EXPECT_EQ(font.GetPointSize(), c.pointsAfter);
    }
    ClearMessageLog();
}

// GetTextCache takes the cache the caller holds, or null, and returns the one to use from then on.
// The caller keeps that pointer, and the test deletes the last one itself.
TEST_F(FontTest, TextCachesByKind)
{
    CKvFont* pFont = NewFont(u"DejaVu Sans", 12);
    IGLTextCache* pCache = pFont->GetTextCache(nullptr);
    ASSERT_NE(pCache, nullptr);
    EXPECT_EQ(pCache->GetKind(), 0);
    // A cache of the right kind is handed back as it is, so the contents need not be rebuilt.
    EXPECT_EQ(pFont->GetTextCache(pCache), pCache);
    EXPECT_EQ(CKvFont::CreateTextCache(3), nullptr);
    EXPECT_EQ(CKvFont::CreateTextCache(-1), nullptr);
    // A font of another kind replaces the cache with one of its own kind.
    for (int kind : {kTextCacheOutline, kTextCacheFilledOutline, kTextCacheImage})
    {
        pFont->SetTextCacheKind(kind);
        pCache = pFont->GetTextCache(pCache);
        ASSERT_NE(pCache, nullptr);
        EXPECT_EQ(pCache->GetKind(), kind);
    }
    delete pCache;
}

// Measuring goes through the platform font at the display size; a world-sized font follows the view.
TEST_F(FontTest, MeasuresAtTheDisplaySize)
{
    CKvFont* pFont = NewFont(u"DejaVu Sans", 20);
    RecordingView view;
    // One pixel covers half a model unit, so 20 pixels are 10 units high.
    view.answers.modelPerPixel = 0.5;
    const CPoint3d origin(0, 0, 0);
    EXPECT_EQ(pFont->GetDisplayPixelSize(&view, origin), 20);
    auto box = pFont->MeasureText(&view, CString(u"Hello"), origin);
    auto expected = platform::MeasureString("Hello", "DejaVu Sans", false, false, 20.0);
    EXPECT_EQ(box.XRange().GetMax(), expected.width);
    EXPECT_EQ(box.YRange().GetMax(), expected.height);
    EXPECT_DOUBLE_EQ(pFont->GetModelHeight(&view, origin), 10.0);
    {
        CUndoSuspend suspend(true);
        pFont->SetWorld(true);
        pFont->SetWorldSize(6.0);
    }
    // A world size of 6 units needs 6 / 0.5 = 12 pixels, and the model height is then the world
    // size itself, whatever the point size.
    EXPECT_EQ(pFont->GetDisplayPixelSize(&view, origin), 12);
    EXPECT_DOUBLE_EQ(pFont->GetModelHeight(&view, origin), 6.0);
    {
        CUndoSuspend suspend(true);
        pFont->SetWorld(false);
        pFont->SetPointSize(0);
    }
    // Zero points leaves nothing to measure, and the result is an empty box.
    EXPECT_TRUE(pFont->MeasureText(&view, CString(u"Hello"), origin).IsEmpty());
}

// On a screen of more pixels than points the view's pixel scale is the screen's: a text is drawn with
// as many more pixels, its model height is the height it is drawn at, and a world text covers its
// model size. The screen's resolution counts the density once, through the pixel scale.
// (The view here takes a model unit for two of its pixels, whatever their density.)
TEST_F(FontTest, ADenseScreenCountsItsPixelsOnce)
{
    struct Case
    {
        double scale;
        int pixels; // the display size of a 20-point text
    };
    const Case cases[] = {{1.0, 20}, {2.0, 40}, {1.5, 30}};
    CKvFont* pFont = NewFont(u"DejaVu Sans", 20);
    const CPoint3d origin(0, 0, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        // The screen and the view are given the same scale. Were both counted, 20 points at scale
        // 2 would come out as 80 pixels and not 40.
        platform::Screen::setScreens({platform::Screen({0, 0, 800, 600}, {0, 0, 800, 570}, c.scale)});
        RecordingView view;
        view.answers.modelPerPixel = 0.5;
        view.SetPixelScale(c.scale);
        {
            CUndoSuspend suspend(true);
            // The font is shared by the cases, and the one before left it sized in model units.
            pFont->SetWorld(false);
        }
        EXPECT_EQ(pFont->GetDisplayPixelSize(&view, origin), c.pixels);
        // At scale 2 the text is 40 pixels high, which at half a unit per pixel makes 20 units.
        EXPECT_DOUBLE_EQ(pFont->GetModelHeight(&view, origin), c.pixels * 0.5);
        {
            CUndoSuspend suspend(true);
            pFont->SetWorld(true);
            pFont->SetWorldSize(6.0);
        }
        // A world text gets its pixels from the model size alone, 6 / 0.5 = 12 at each scale.
        EXPECT_EQ(pFont->GetDisplayPixelSize(&view, origin), 12);
    }
    platform::Screen::setScreens({});
}

// A screen-aligned text drawn with its frame into a real pbuffer: the ink is the projected box of
// GetTextBounds, and a pick inside that box hits while one 2 pixels outside misses.
TEST_F(FontTest, DrawnTextCoversItsBoundsAndPicksInside)
{
    kvtest::GLTestView view(160, 120);
    KV_REQUIRE_GL(view);
    const CPoint3d eye(1, 2, 10), target(1, 2, 0);
    view.SetCamera(eye, target, CVector3d(0, 1, 0), 45.0);
    // The view definition repeats the camera and viewport of the GL view. If the two disagreed,
    // the computed bounds would not match the ink.
    CViewDefinition definition;
    definition.SetViewportSize(160, 120);
    definition.SetEyeTargetUp(eye, target, CVector3d(0, 1, 0));
    view.answers.pViewDefinition = &definition;
    CKvFont* pFont = NewFont(u"DejaVu Sans", 14);
    const CString text(u"Text\nlines");
    const CPoint3d anchor(0.5, 2.5, 0);
    const tavrel::utils::CColor black(0, 0, 0, 255);
    for (int alignment : {0, 4, 10})
    {
        view.BeginFrame(tavrel::utils::CColor(255, 255, 255, 255));
        pFont->DrawText(&view, anchor, text, alignment, 0, &black, true, true, true, nullptr, false, nullptr);
        int left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_TRUE(view.InkBox(tavrel::utils::CColor(255, 255, 255, 255), left, top, right, bottom));
        const tavrel::geometry::CBoundingBox3d bounds = pFont->GetTextBounds(&view, text, anchor, alignment);
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        ASSERT_TRUE(view.ProjectedBox(bounds, minX, minY, maxX, maxY));
        EXPECT_NEAR(left, minX, 1.0) << alignment;
        // The ink box holds the last inked pixel, while the projected box ends at an edge, so one
        // is added to compare like with like.
        EXPECT_NEAR(right + 1, maxX, 1.0) << alignment;
        EXPECT_NEAR(top, minY, 1.0) << alignment;
        EXPECT_NEAR(bottom + 1, maxY, 1.0) << alignment;

        kvtest::RecordingPickHelper helper(&view);
        // Aims the helper at one pixel and picks the text there. Segments always miss, so a hit
        // must come from a tested point that projects to within 0.75 pixel of the target.
        const auto pickAt = [&](int x, int y)
        {
            helper.answers.worldRay = view.GetPickRay(POINT{x, y});
            // The pixel is captured by value because the function stays in the helper after this
            // call has ended.
            helper.answers.testPoint = [&, x, y](const CPoint3d& point)
            {
                CPoint3d screen;
                view.ModelToScreen(point, &screen);
                return std::fabs(screen.m_x - x) < 0.75 && std::fabs(screen.m_y - y) < 0.75 ? 1 : 0;
            };
            helper.answers.testSegment = [](const CPoint3d&, const CPoint3d&) { return 0; };
            return pFont->PickText(&helper, nullptr, anchor, text, alignment, 0, true, false, nullptr, false);
        };
        const int midY = (top + bottom) / 2;
        EXPECT_EQ(pickAt((left + right) / 2, midY), 1) << alignment;
        EXPECT_EQ(pickAt(left + 2, midY), 1) << alignment;
        EXPECT_EQ(pickAt(left - 2, midY), 0) << alignment;
        // The right side is the last inked pixel, so + 3 is 2 pixels beyond the edge at right + 1,
        // matching the - 2 on the left.
        EXPECT_EQ(pickAt(right + 3, midY), 0) << alignment;
        // Drawing and picking must each take off the transformations they push; one left behind
        // would shift the next alignment.
        EXPECT_EQ(view.CurrentTransformation(), tavrel::geometry::CTransformation());
    }
}

// Planar text kept readable: whichever side the camera sees its plane from, and however the camera is
// rolled, the frame's x axis runs right on screen and its y axis up.
TEST_F(FontTest, KeptReadableTextRunsRightAndUp)
{
    kvtest::GLTestView view(100, 100);
    KV_REQUIRE_GL(view);
    CKvFont* pFont = NewFont(u"DejaVu Sans", 12);
    // The plane is seen from the front, from behind, and from the front with the camera upside
    // down.
    struct Case
    {
        CPoint3d eye;
        CVector3d up;
    } cases[] = {{{0, 0, 10}, {0, 1, 0}}, {{0, 0, -10}, {0, 1, 0}}, {{0, 0, 10}, {0, -1, 0}}};
    for (const Case& c : cases)
    {
        view.SetCamera(c.eye, CPoint3d(0, 0, 0), c.up, 45.0);
        CVector3d W, H;
        ASSERT_TRUE(pFont->SetupTextTransform(&view, &view, false, CPoint3d(0, 0, 0), CString(u"Text"), 0,
                                              false, nullptr, true, 30, 12, W, H));
        // The frame is copied before the two pops, which undo what the setup pushed. The points
        // are then carried through it by hand.
        const tavrel::geometry::CTransformation frame = view.CurrentTransformation();
        view.PopTransform(false);
        view.PopTransform(false);
        CPoint3d origin, right, up;
        ASSERT_TRUE(view.ModelToScreen(frame * CPoint3d(0, 0, 0), &origin));
        ASSERT_TRUE(view.ModelToScreen(frame * CPoint3d(10, 0, 0), &right));
        ASSERT_TRUE(view.ModelToScreen(frame * CPoint3d(0, 10, 0), &up));
        EXPECT_GT(right.m_x - origin.m_x, 5.0) << c.eye.m_z << " " << c.up.m_y;
        // Screen y grows downwards, so text that runs up has a negative difference.
        EXPECT_LT(up.m_y - origin.m_y, -5.0) << c.eye.m_z << " " << c.up.m_y;
    }
}
