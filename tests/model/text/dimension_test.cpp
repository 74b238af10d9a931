/*
 * Checks the behaviour dimensions share: placeholder text, arrows, the gap in the dimension line,
 * hiding, colour, font references, archive records, style and export. Most tests make a
 * FixedDimension through the fixture, steer it by its public fields, call the base class and read
 * the outcome from its counters, from the calls recorded by m_view or from a sink. The archive
 * tests compare stored bytes with records built by hand, or load such records. Style, options and
 * view belong to the fixture and are shared within a test, so a log must be cleared before calls
 * are counted again.
 */
#include "model/text/dimension.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/text/dimensionlinear.h"
#include "model/text/dimensionradial.h"
#include "model/text/dimensionstyle.h"
#include "model/text/font.h"
#include "model/text/fontmanager.h"
#include "model/text/text.h"
#include "model/text/textstyle.h"
#include "model/topology/edge.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/text/fonts.h"
#include "tests/support/archivetesting.h"
#include "tests/support/dimensiontesting.h"
#include "tests/support/model_helpers.h"
#include "tests/support/modeltesting.h"
#include "tests/support/recordingview_helpers.h"
#include "tests/support/records_helpers.h"
#include "tests/support/topology_helpers.h"
#include "viewapi/igeometryexportsink.h"

using namespace kvtest;
using tavrel::geometry::CPlane;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CUnitVector3d;
using tavrel::geometry::CVector3d;
using tavrel::utils::CColor;

namespace
{

// A dimension whose measure, plane, size and association the test sets, and which notes its drawing.
class FixedDimension : public CDimension
{
public:
    // The int argument is left untouched, so a flag read after GetDisplayText was not set here.
    CString GetValueText(IModelView*, int*) override { return m_value; }
    // The plane stays at the origin; a test that needs a tilted dimension changes the normal
    // alone.
    tavrel::geometry::CPlane GetPlane() override { return CPlane(CPoint3d(0, 0, 0), m_normal); }
    CPoint3d GetReferencePoint() override { return CPoint3d(0, 0, 0); }
    bool IsAssociative() override { return m_bAssociative; }
    // The view is ignored, so the small-size test depends on m_pixels and not on a camera.
    int GetPixelLength(IModelView*) override { return m_pixels; }
    // Makes no view calls of its own, so whatever m_view records during Draw comes from the code
    // around this call.
    void DrawDimension(IModelView*, bool bDrawNormally) override
    {
        ++m_draws;
        m_bDrawnNormally = bDrawNormally;
    }

    CString m_value = u"12";
    CUnitVector3d m_normal = CUnitVector3d(0, 0, 1);
    bool m_bAssociative = true;
    int m_pixels = 100;
    int m_draws = 0;
    // Means something only once m_draws is above zero, because false is also what a dimmed drawing
    // leaves here.
    bool m_bDrawnNormally = false;
};

class DimensionTest : public DimensionTestBase
{
protected:
    // The caller owns the result and must erase it or hand it to a component or definition. The
    // font is set here without ApplyStyle, so other style values reach the dimension only when a
    // test applies them.
    FixedDimension* NewDimension()
    {
        auto* pDimension = new FixedDimension;
        pDimension->SetFont(m_pStyle->GetFont(), false);
        return pDimension;
    }
};

} // namespace

// The flag becomes 1 only for a text that is not empty and has no "<>". An empty text behaves like
// a lone placeholder: it shows "12" and reports 0.
TEST_F(DimensionTest, DisplayTextReplacesEveryPlaceholder)
{
    struct Case
    {
        const char16_t* text;
        const char* shown;
        int noPlaceholder;
    } cases[] = {
        {u"", "12", 0},
        {u"Span <>", "Span 12", 0},
        {u"<> and <>", "12 and 12", 0},
        {u"Note", "Note", 1},
    };
    FixedDimension* pDimension = NewDimension();
    for (const Case& c : cases)
    {
        pDimension->SetText(c.text);
        // Starts at a value that is neither 0 nor 1, so a call that forgets to write the flag
        // fails the comparison.
        int noPlaceholder = -1;
        EXPECT_EQ(pDimension->GetDisplayText(nullptr, &noPlaceholder).ToUTF8(), c.shown);
        EXPECT_EQ(noPlaceholder, c.noPlaceholder) << c.shown;
    }
    pDimension->Erase();
}

// The expected record starts with what a plain drawing element stores, so the test pins down only
// the part a dimension adds. For "ab" that is eight bytes: three of marker, one of length and two
// for each character.
TEST_F(DimensionTest, RecordsBeforeVersionSixHoldTheTextOnly)
{
    CDrawingElement plain;
    CDimension dimension;
    dimension.SetText(u"ab");
    // Alignment and arrow are set before both passes, so the version 5 record also shows that they
    // are left out and not merely at their defaults.
    dimension.SetTextAligned(true);
    dimension.SetArrowType(kAArrowClosed);
    for (int version : {KORVANTA5_0, KORVANTA6_0})
    {
        // Has to be in force for both Store calls below, since the head and the full record must
        // be written for the same version.
        FileVersionScope scope(version);
        const Bytes head = Store([&](CArchive& ar) { plain.Serialize(ar); });
        ByteWriter w;
        // The text as the archive writes 16-bit strings: a marker, the length, the characters.
        w.Raw(head.data(), head.size()).U8(0xFF).U8(0xFE).U8(0xFF).U8(2).U16(u'a').U16(u'b');
        // Version 6 appends the font, the alignment and the arrow type in this order. The font is
        // null because this dimension was never given one.
        if (version == KORVANTA6_0)
            w.Null().U8(1).I32(kAArrowClosed);
        EXPECT_EQ(Store([&](CArchive& ar) { dimension.Serialize(ar); }), w.Bytes()) << version;
    }
}

// One writer serves both halves: the schema 0 record is the beginning of the schema 1 record, so
// appending the three newer fields turns one into the other.
TEST_F(DimensionTest, SchemaZeroKeepsTheDefaultsAndSchemaOneReadsThemAll)
{
    // The drawing-element part of schema 0 is a colour; older texts wrote line breaks as "\n".
    ByteWriter w;
    // The doubled backslash puts two characters, a backslash and an n, into the record; loading
    // must turn the pair into one line break.
    w.U8(0).U8(0).U8(0).U8(0).Str("one\\ntwo");
    {
        // The inner block ends this scope before the schema 1 scope below begins.
        SchemaScope schemas({{RUNTIME_CLASS(CDimension), 0}});
        CDimension dimension;
        Load(w.Bytes(), [&](CArchive& ar) { dimension.Serialize(ar); });
        EXPECT_EQ(dimension.GetText().ToUTF8(), "one\ntwo");
        EXPECT_EQ(dimension.GetOwnFont(), nullptr);
        EXPECT_FALSE(dimension.IsTextAligned());
        EXPECT_EQ(dimension.GetArrowType(), kAArrowNone);
    }
    w.Null().U8(1).I32(kAArrowOpen);
    SchemaScope schemas({{RUNTIME_CLASS(CDimension), 1}});
    CDimension dimension;
    Load(w.Bytes(), [&](CArchive& ar) { dimension.Serialize(ar); });
    EXPECT_TRUE(dimension.IsTextAligned());
    EXPECT_EQ(dimension.GetArrowType(), kAArrowOpen);
    // Dropping two bytes leaves half of the four-byte arrow type. Loading has to fail there
    // instead of keeping a partial value, and the schema 1 scope must still be active for those
    // bytes to be read at all.
    EXPECT_TRUE(LoadFails(Bytes(w.Bytes().begin(), w.Bytes().end() - 2),
                          [&](CArchive& ar) { CDimension().Serialize(ar); }));
}

// The tip sits on the given point and the base lies 6 along the direction, the last argument. The
// base reaches 2 to each side, a third of the length. Seen from +z the vertices run
// counter-clockwise.
TEST_F(DimensionTest, ClosedArrowIsTheTriangleOfItsSize)
{
    CDimension::DrawArrow(&m_view, CPlane(CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 1)), CPoint3d(0, 0, 0),
                          CUnitVector3d(1, 0, 0), kAArrowClosed, 1.0, 6.0);
    EXPECT_EQ(m_view.Commands({"Begin", "Vertex", "End"}),
              "Begin(GL_TRIANGLES)\nVertex(0, 0, 0)\nVertex(6, -2, 0)\nVertex(6, 2, 0)\nEnd()");
    // Depth 0 means that transformations pushed while drawing were popped again; one left over
    // would shift whatever is drawn next.
    EXPECT_EQ(m_view.TransformDepth(), 0);
    m_view.ClearLog();
    // None, and a direction of no length, draw nothing.
    CDimension::DrawArrow(&m_view, CPlane(), CPoint3d(0, 0, 0), CUnitVector3d(1, 0, 0), kAArrowNone, 1.0,
                          6.0);
    CDimension::DrawArrow(&m_view, CPlane(), CPoint3d(0, 0, 0), CUnitVector3d(0, 0, 0), kAArrowOpen, 1.0,
                          6.0);
    EXPECT_EQ(m_view.Count("Vertex"), 0);
}

TEST_F(DimensionTest, DimensionLineLeavesAGapForItsText)
{
    CKvFont* pFont = m_pStyle->GetFont();
    const CString text(u"12");
    const tavrel::geometry::CBoundingBox2d size = pFont->MeasureText(&m_view, text, CPoint3d(0, 0, 0));
    const double u = m_view.answers.modelPerPixel;
    // The measured range is in pixels, so both terms are multiplied by the model size of a pixel.
    const double halfWidth = (size.XRange().GetMax() - size.XRange().GetMin()) * u / 2 + 3 * u;
    CDimension dimension;
    dimension.DrawDimensionLine(&m_view, CPoint3d(-5, 0, 0), CPoint3d(5, 0, 0), CPoint3d(0, 0, 0), pFont,
                                text, 4, true);
    const std::vector<ViewCall> vertices = m_view.log.CallsOf("Vertex");
    // Four vertices are two separate segments, one on each side of the text. The assertion guards
    // the indexing below.
    ASSERT_EQ(vertices.size(), 4u);
    EXPECT_EQ(vertices[0].args, FormatPoint(CPoint3d(-5, 0, 0)));
    EXPECT_EQ(vertices[1].args, FormatPoint(CPoint3d(-halfWidth, 0, 0)));
    EXPECT_EQ(vertices[2].args, FormatPoint(CPoint3d(halfWidth, 0, 0)));
    EXPECT_EQ(vertices[3].args, FormatPoint(CPoint3d(5, 0, 0)));
    // A line passing above the text is whole; one ending inside the text box is not drawn.
    m_view.ClearLog();
    // Counts on the text box ending below y = 1 at the scale of the recording view.
    dimension.DrawDimensionLine(&m_view, CPoint3d(-5, 1, 0), CPoint3d(5, 1, 0), CPoint3d(0, 0, 0), pFont,
                                text, 4, true);
    EXPECT_EQ(m_view.Count("Vertex"), 2);
    m_view.ClearLog();
    // The second end is the centre of the text. Even the free piece from -5 to the edge of the gap
    // is left out, hence a count of 0 and not 2.
    dimension.DrawDimensionLine(&m_view, CPoint3d(-5, 0, 0), CPoint3d(0, 0, 0), CPoint3d(0, 0, 0), pFont,
                                text, 4, true);
    EXPECT_EQ(m_view.Count("Vertex"), 0);
}

// The tolerance of 0.6 puts the limit for facing at 1 - 0.6 = 0.4, so 0.39 is hidden and 0.41 is
// drawn. For size, 9 pixels fall below the limit of 10 while exactly 10 still pass. With hidden
// geometry switched on, both kinds are drawn after all, but not normally.
TEST_F(DimensionTest, HidesEdgeOnAndSmallDimensionsOrDimsThemWithHiddenGeometry)
{
    struct Case
    {
        double facing; // |n . c|
        int pixels;
        bool bDrawHidden;
        int draws;
        bool bNormal;
    } cases[] = {
        {0.39, 100, false, 0, false}, {0.41, 100, false, 1, true}, {0.39, 100, true, 1, false},
        {1.0, 9, false, 0, false},    {1.0, 10, false, 1, true},   {1.0, 9, true, 1, false},
    };
    m_pStyle->SetHideOutOfPlane(true);
    m_pStyle->SetHideSmall(true);
    m_pStyle->SetSmallSize(10);
    // The facing values in the table are chosen around this tolerance; a different default would
    // make them meaningless, so the test stops here.
    ASSERT_NEAR(m_pStyle->GetOutOfPlaneTolerance(), 0.6, 1e-12);
    for (const Case& c : cases)
    {
        FixedDimension* pDimension = NewDimension();
        // The x part keeps the normal at unit length: for 0.39 it is about 0.921. The z part is
        // then the facing itself, for a view looking along z.
        pDimension->m_normal = CUnitVector3d(std::sqrt(1 - c.facing * c.facing), 0, c.facing);
        pDimension->m_pixels = c.pixels;
        m_options.SetDrawHidden(c.bDrawHidden);
        m_view.ClearLog();
        pDimension->Draw(&m_view);
        SCOPED_TRACE(testing::Message() << c.facing << " " << c.pixels << " " << c.bDrawHidden);
        EXPECT_EQ(pDimension->m_draws, c.draws);
        if (c.draws != 0)
        {
            EXPECT_EQ(pDimension->m_bDrawnNormally, c.bNormal);
            // FixedDimension sets no stipple, so both calls of a dimmed case come from Draw. A
            // normal drawing must leave the pattern alone.
            EXPECT_EQ(m_view.Count("SetLineStipple"), c.bNormal ? 0 : 2);
        }
        pDimension->Erase();
    }
}

// Three colours compete. Highlight wins over the override, and the override wins over the style's
// own colour, but the override counts only if the dimension is not associative and the style shows
// such dimensions.
TEST_F(DimensionTest, OverrideColourOnlyWhileNotHighlighted)
{
    const CColor red(255, 0, 0, 255);
    m_pStyle->SetShowNonAssociative(true);
    m_pStyle->SetOverrideColor(red);
    FixedDimension* pDimension = NewDimension();
    pDimension->m_bAssociative = false;
    EXPECT_EQ(pDimension->GetDrawColor(&m_view), red);
    pDimension->m_bAssociative = true;
    EXPECT_EQ(pDimension->GetDrawColor(&m_view), m_pStyle->GetColor());
    pDimension->m_bAssociative = false;
    // The dimension is now selected and not associative at once, which decides between highlight
    // and override.
    pDimension->SetSelectedFlag(true);
    EXPECT_EQ(pDimension->GetDrawColor(&m_view), m_options.GetHighlightColor());
    pDimension->SetSelectedFlag(false);
    m_pStyle->SetShowNonAssociative(false);
    EXPECT_EQ(pDimension->GetDrawColor(&m_view), m_pStyle->GetColor());
    // The style still holds red here, yet with the switch off the override comes back as zero in
    // all four channels.
    EXPECT_EQ(pDimension->GetOverrideColor(true).GetRGBA(), 0u);
    pDimension->Erase();
}

// Applying the style takes one reference and erasing gives it back. If deleting the snapshot
// released one too, the final count would end one below the start.
TEST_F(DimensionTest, FontReferenceMovesWithStyleAndErase)
{
    CKvFont* pFont = m_pStyle->GetFont();
    // The style already uses this font, so the test compares with a starting count and not with
    // fixed numbers.
    const int before = pFont->GetRefCount();
    CDimension* pDimension = new CDimension;
    pDimension->ApplyStyle(m_pStyle);
    EXPECT_EQ(pDimension->GetOwnFont(), pFont);
    EXPECT_EQ(pFont->GetRefCount(), before + 1);
    // The snapshot shares the font without a reference of its own.
    CEntity* pSnapshot = pDimension->Clone();
    EXPECT_EQ(pFont->GetRefCount(), before + 1);
    delete pSnapshot;
    pDimension->Erase();
    EXPECT_EQ(pFont->GetRefCount(), before);
}

// The root holds a quarter arc of radius 2 with a radial dimension on its first edge and a linear
// one between its end vertices. Reading must bind both to the copies of those edges and vertices,
// not just restore coordinates.
TEST_F(DimensionTest, ComponentWithBothDimensionsAndATextRoundTripsAtEveryVersion)
{
    for (int version : kFileVersions)
    {
        SCOPED_TRACE(version);
        auto* pRoot = new CComponent;
        std::vector<CEdge*> edges;
        BuildArc(2.0, 0.0, 3.14159265358979323846 / 2, 4, edges);
        // Edges go in before the annotations. That puts the first edge at index 0 and the radial,
        // linear and text elements at the last three places, where the checks look for them.
        for (CEdge* pEdge : edges)
            pRoot->AddElement(pEdge);
        auto* pRadial = new CDimensionRadial(edges[0]);
        pRadial->SetAngle(0.2);
        pRadial->SetLeaderLength(1.5);
        pRadial->SetDiameter(true);
        auto* pLinear =
            new CDimensionLinear(CPointRef(edges[0]->GetStart()), CPointRef(edges.back()->GetEnd()));
        pLinear->SetOffset(0.75);
        pLinear->SetText(u"<> wide");
        // The style's font without its colour, which would bring a material of the model's table along.
        pLinear->SetFont(m_pStyle->GetFont(), false);
        pLinear->SetTextAligned(true);
        auto* pText =
            new CText(u"note", kALeaderPushpin, CPointRef(CPoint3d(1, 1, 0)), CVector3d(0, 0, 1), true);
        pText->SetFont(m_pModel->GetTextStyle()->GetLeaderFont(), false);
        pRoot->AddElement(pRadial);
        pRoot->AddElement(pLinear);
        pRoot->AddElement(pText);

        // Covers writing, reading and the second writing, since the bytes can only be compared
        // within one version.
        FileVersionScope scope(version);
        const Bytes bytes = Store([&](CArchive& ar) { ar.WriteObject(pRoot); });
        CComponent* pRead = nullptr;
        Load(bytes, [&](CArchive& ar) { ar >> pRead; });
        ASSERT_NE(pRead, nullptr);
        ASSERT_EQ(pRead->GetElementCount(), pRoot->GetElementCount());
        const int n = pRead->GetElementCount();
        auto* pReadRadial = dynamic_cast<CDimensionRadial*>(pRead->GetElementAt(n - 3));
        auto* pReadLinear = dynamic_cast<CDimensionLinear*>(pRead->GetElementAt(n - 2));
        ASSERT_NE(pReadRadial, nullptr);
        ASSERT_NE(pReadLinear, nullptr);
        ASSERT_NE(dynamic_cast<CText*>(pRead->GetElementAt(n - 1)), nullptr);
        // The radial dimension refers to the read edge; the linear one to the read vertices.
        EXPECT_EQ(pReadRadial->GetArcEdge(), pRead->GetElementAt(0));
        EXPECT_TRUE(pReadRadial->IsAssociative());
        EXPECT_EQ(pReadRadial->GetAngle(), 0.2);
        EXPECT_TRUE(pReadRadial->IsDiameter());
        EXPECT_NEAR(pReadRadial->GetArc().m_radius, 2.0, 1e-9);
        EXPECT_EQ(pReadLinear->GetFirstPointRef().GetType(), kPointRefVertex);
        // Compared exactly: the end points must survive storage without any rounding.
        EXPECT_EQ(pReadLinear->GetFirstPoint(), pLinear->GetFirstPoint());
        EXPECT_EQ(pReadLinear->GetSecondPoint(), pLinear->GetSecondPoint());
        EXPECT_EQ(pReadLinear->GetOffset(), 0.75);
        EXPECT_EQ(pReadLinear->GetText().ToUTF8(), "<> wide");
        // Fonts and text orientation of dimensions are stored from version 6 on.
        EXPECT_EQ(pReadLinear->GetOwnFont() != nullptr, version >= KORVANTA6_0);
        // Writing the copy again must give the same bytes, which also covers fields that have no
        // check of their own above.
        EXPECT_EQ(Store([&](CArchive& ar) { ar.WriteObject(pRead); }), bytes);
        pRead->Erase();
        pRoot->Erase();
    }
}

// The model's style reaches the dimensions of the root and of its definitions; the used-font walk
// brings a dimension's font into the table like a text's.
TEST_F(DimensionTest, ModelStyleReachesRootAndDefinitionDimensionsAndTheirFontsAreCollected)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    FixedDimension* pTop = NewDimension();
    pRoot->AddElement(pTop);
    CComponentDefinition* pDefinition = m_pModel->CreateDefinition(u"Part");
    FixedDimension* pInner = NewDimension();
    pDefinition->AddElement(pInner);
    // The style changes after both dimensions exist, so the new values can only arrive through
    // ApplyDimensionStyle.
    m_pStyle->SetArrowType(kAArrowClosed);
    // Taking the opposite of the current value ensures a visible change whatever the default is.
    m_pStyle->SetTextAligned(!pTop->IsTextAligned());
    m_pModel->ApplyDimensionStyle();
    for (CDimension* pDimension : {static_cast<CDimension*>(pTop), static_cast<CDimension*>(pInner)})
    {
        EXPECT_EQ(pDimension->GetArrowType(), kAArrowClosed);
        EXPECT_EQ(pDimension->IsTextAligned(), m_pStyle->GetTextAligned());
        EXPECT_EQ(pDimension->GetOwnFont(), m_pStyle->GetFont());
    }

    CFontManager* pFonts = m_pModel->GetFontManager();
    CKvFont* pFont = pTop->GetOwnFont();
    // The font has to leave the table first; otherwise finding it there afterwards would prove
    // nothing about AddUsedFonts.
    ASSERT_TRUE(pFonts->RemoveFont(pFont));
    AddUsedFonts(pFonts, pRoot);
    const std::vector<CKvFont*>& fonts = pFonts->GetFonts();
    EXPECT_NE(std::find(fonts.begin(), fonts.end(), pFont), fonts.end());
}

namespace
{

// A sink that takes faces only: every other entry keeps the interface's default.
class FacesOnlySink : public IGeometryExportSink
{
public:
    bool WantsFaces() override { return false; }
    void AddFaceMesh(std::vector<CPoint3d>&, int, std::vector<short>&, CColor*, CLayer*) override {}
    CMaterial* GetInheritedMaterial() override { return nullptr; }
    CColor GetColorOverride() override { return CColor(); }
};

// Notes what reaches the text and dimension entries and answers as told.
class AnnotationSink : public FacesOnlySink
{
public:
    bool AddText(CText* pText) override
    {
        m_received.push_back("text " + CString(pText->GetText()).ToUTF8());
        return m_bGoOn;
    }
    bool AddDimension(CDimension* pDimension) override
    {
        // Notes the raw text and not the displayed one, so a dimension set to "<> wide" appears
        // with its placeholder and not as "12 wide".
        m_received.push_back("dimension " + CString(pDimension->GetText()).ToUTF8());
        return m_bGoOn;
    }

    // Returned by both entries, which lets a test see whether ExportGeometry hands the sink's
    // answer back.
    bool m_bGoOn = true;
    std::vector<std::string> m_received;
};

} // namespace

// Texts and dimensions hand themselves to their own entries of the export sink and pass its answer on;
// a sink that knows neither lets the export go on.
TEST_F(DimensionTest, TextsAndDimensionsExportThroughTheirOwnSinkEntries)
{
    CComponent* pRoot = m_pModel->GetRootComponent();
    auto* pText = new CText(u"note", 0.5, 0.5);
    FixedDimension* pDimension = NewDimension();
    pDimension->SetText(u"<> wide");
    pRoot->AddElement(pText);
    pRoot->AddElement(pDimension);

    // Both answers are tried because an ExportGeometry that always returned true would pass the
    // first round.
    for (bool bGoOn : {true, false})
    {
        SCOPED_TRACE(bGoOn);
        // A new sink for each round keeps m_received down to the two entries of that round.
        AnnotationSink sink;
        sink.m_bGoOn = bGoOn;
        EXPECT_EQ(pText->ExportGeometry(sink), bGoOn);
        EXPECT_EQ(pDimension->ExportGeometry(sink), bGoOn);
        EXPECT_EQ(sink.m_received, (std::vector<std::string>{"text note", "dimension <> wide"}));
    }
    // This sink overrides neither annotation entry, so the interface's defaults answer and the
    // export must continue.
    FacesOnlySink plain;
    EXPECT_TRUE(pText->ExportGeometry(plain));
    EXPECT_TRUE(pDimension->ExportGeometry(plain));
}
