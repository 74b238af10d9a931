#include "model/text/kvfontoutline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "foundation/messagelog.h"
#include "platform/text/fonts.h"
#include "platform/text/textpath.h"

using tavrel::geometry::CPoint2d;

namespace
{

// What a drawer receives, contour by contour: the points in order (the start first, the close's start
// point not repeated).
class RecordingDrawer : public CKvFontOutline::IDrawer
{
public:
    void MoveTo(const CPoint2d& point) override { contours.push_back({point}); }
    void LineTo(const CPoint2d& point) override { contours.back().push_back(point); }
    void ClosePath(const CPoint2d& start) override { closes.push_back(start); }

    std::vector<std::vector<CPoint2d>> contours;
    std::vector<CPoint2d> closes;
};

// Twice the signed area of a closed polygon: positive counterclockwise (y up).
double SignedArea(const std::vector<CPoint2d>& polygon)
{
    double sum = 0.0;
    for (size_t i = 0; i < polygon.size(); ++i)
    {
        const CPoint2d& a = polygon[i];
        const CPoint2d& b = polygon[(i + 1) % polygon.size()];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

struct Extent
{
    double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
    void Add(const CPoint2d& p)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
};

// The flattened extent of the contours whose points lie above (line 0) or below (line 1) the y given.
std::vector<Extent> LineExtents(const CKvFontOutline& outline, double split)
{
    RecordingDrawer drawer;
    outline.Draw(&drawer, 0.01);
    std::vector<Extent> lines(2);
    for (const auto& contour : drawer.contours)
        for (const CPoint2d& p : contour)
            lines[contour.front().y > split ? 0 : 1].Add(p);
    return lines;
}

class OutlineFaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
    }
    void TearDown() override { ClearMessageLog(); }

    // Fails clearly when fontconfig does not have the face with the format asked for.
    static void RequireFace(const char* face, const char* extension)
    {
        const auto font = platform::FindFont(face, false, false, 12.0);
        ASSERT_TRUE(font != nullptr && !font->isSystem)
            << face
            << " is not installed (scripts/install-deps brings fonts-dejavu-core and fonts-urw-base35)";
        ASSERT_NE(font->file.find(extension), std::string::npos) << font->file;
    }
};

} // namespace

TEST(KvFontOutlineTest, ElementsAndTheirChecks)
{
    CKvFontOutline* pOutline = CKvFontOutline::Create();
    EXPECT_EQ(pOutline->GetBounds().XRange().GetMin(), 1e30);
    EXPECT_EQ(pOutline->GetBounds().YRange().GetMax(), -1e30);
    // A close without an open contour adds nothing, and is reported.
    testing::internal::CaptureStderr();
    pOutline->ClosePath();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos);
    EXPECT_EQ(pOutline->GetElementCount(), 0);
    pOutline->MoveTo(CPoint2d(1, 2));
    pOutline->LineTo(CPoint2d(3, 2));
    pOutline->CurveTo(CPoint2d(4, 3), CPoint2d(4, 5), CPoint2d(1, 5));
    pOutline->ClosePath();
    ASSERT_EQ(pOutline->GetElementCount(), 4);
    struct Case
    {
        int index;
        int type;
        std::vector<CPoint2d> points;
    } cases[] = {{0, 0, {{1, 2}}}, {1, 1, {{3, 2}}}, {2, 2, {{4, 3}, {4, 5}, {1, 5}}},
                 {3, 3, {{1, 2}}}, {4, 3, {}},       {-1, 3, {}}};
    for (const Case& c : cases)
    {
        CPoint2d points[3];
        // An index past the elements answers a close, and is reported.
        const bool bOutside = c.index < 0 || c.index >= 4;
        testing::internal::CaptureStderr();
        EXPECT_EQ(pOutline->GetElement(c.index, points), c.type) << c.index;
        EXPECT_EQ(testing::internal::GetCapturedStderr().find("failed assertion `0'") != std::string::npos,
                  bOutside)
            << c.index;
        for (size_t i = 0; i < c.points.size(); ++i)
        {
            EXPECT_EQ(points[i].x, c.points[i].x) << c.index;
            EXPECT_EQ(points[i].y, c.points[i].y) << c.index;
        }
    }
    pOutline->Scale(2.0);
    const auto box = pOutline->GetBounds();
    EXPECT_EQ(box.XRange().GetMin(), 2.0);
    EXPECT_EQ(box.XRange().GetMax(), 8.0);
    EXPECT_EQ(box.YRange().GetMax(), 10.0);
    pOutline->Clear();
    EXPECT_EQ(pOutline->GetElementCount(), 0);
    testing::internal::CaptureStderr();
    pOutline->ClosePath();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `0'"), std::string::npos)
        << "Clear leaves no open contour";
    EXPECT_EQ(pOutline->GetElementCount(), 0) << "Clear leaves no open contour";
    delete pOutline;
    ClearMessageLog();
}

// A curve that ends on its contour's start sends no segment to that point: the close draws it.
TEST(KvFontOutlineTest, FlattenedCurvesLeaveTheStartToTheClose)
{
    CKvFontOutline* pOutline = CKvFontOutline::Create();
    pOutline->MoveTo(CPoint2d(0, 0));
    pOutline->LineTo(CPoint2d(10, 0));
    pOutline->CurveTo(CPoint2d(10, 10), CPoint2d(0, 10), CPoint2d(0, 0));
    pOutline->ClosePath();
    RecordingDrawer drawer;
    pOutline->Draw(&drawer, 0.1);
    pOutline->Draw(nullptr, 0.1);
    ASSERT_EQ(drawer.contours.size(), 1u);
    ASSERT_EQ(drawer.closes.size(), 1u);
    EXPECT_EQ(drawer.closes[0].x, 0.0);
    EXPECT_EQ(drawer.closes[0].y, 0.0);
    const auto& points = drawer.contours[0];
    ASSERT_GT(points.size(), 4u) << "the curve is flattened into several segments";
    const CPoint2d& last = points.back();
    EXPECT_GT(std::hypot(last.x, last.y), 0.01);
    for (size_t i = 1; i < points.size(); ++i)
        EXPECT_GT(std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y), 0.0);
    delete pOutline;
}

// The glyph "o" of a TrueType face (quadratic curves) and of a CFF face (cubic curves, contours the
// other way round) comes out the same way: two closed contours of lines and cubics, the outer one
// clockwise and the hole counterclockwise.
TEST_F(OutlineFaceTest, BothFormatsGiveAClockwiseRingWithACounterclockwiseHole)
{
    struct Case
    {
        const char* face;
        const char* extension;
    } cases[] = {{"DejaVu Sans", ".ttf"}, {"Nimbus Sans", ".otf"}};
    for (const Case& c : cases)
    {
        RequireFace(c.face, c.extension);
        CKvFontOutline* pOutline = CKvFontOutline::Create();
        ASSERT_TRUE(pOutline->Build(u"o", 0, CString(c.face), false, false, 100));
        int curves = 0;
        for (int i = 0; i < pOutline->GetElementCount(); ++i)
        {
            const int type = pOutline->GetElement(i, nullptr);
            ASSERT_GE(type, 0);
            ASSERT_LE(type, 3);
            curves += type == 2;
        }
        EXPECT_GT(curves, 4) << c.face;
        RecordingDrawer drawer;
        pOutline->Draw(&drawer, 0.05);
        ASSERT_EQ(drawer.contours.size(), 2u) << c.face;
        ASSERT_EQ(drawer.closes.size(), 2u) << c.face;
        double outer = SignedArea(drawer.contours[0]), hole = SignedArea(drawer.contours[1]);
        if (std::fabs(hole) > std::fabs(outer))
            std::swap(outer, hole);
        EXPECT_LT(outer, 0.0) << c.face;
        EXPECT_GT(hole, 0.0) << c.face;
        // An "o" at 100 points is about half an em wide and sits on the baseline.
        const auto box = pOutline->GetBounds();
        EXPECT_NEAR(box.XRange().GetMin(), 0.0, 1e-9) << c.face;
        EXPECT_GT(box.XRange().GetMax(), 40.0) << c.face;
        EXPECT_LT(box.XRange().GetMax(), 70.0) << c.face;
        EXPECT_NEAR(box.YRange().GetMin(), 0.0, 3.0) << c.face;
        delete pOutline;
    }
}

TEST_F(OutlineFaceTest, LinesAreAlignedAndSpacedByThePointSize)
{
    RequireFace("DejaVu Sans", ".ttf");
    CKvFontOutline* pOutline = CKvFontOutline::Create();
    // Left: every line starts at x = 0, its left bearing removed.
    pOutline->Build(u"Wide line\nab", 0, u"DejaVu Sans", false, false, 12);
    std::vector<Extent> lines = LineExtents(*pOutline, -1.5);
    EXPECT_NEAR(lines[0].minX, 0.0, 0.02);
    EXPECT_NEAR(lines[1].minX, 0.0, 0.02);
    // Right: every line ends at one x.
    pOutline->Clear();
    pOutline->Build(u"Wide line\nab", 2, u"DejaVu Sans", false, false, 12);
    lines = LineExtents(*pOutline, -1.5);
    EXPECT_GT(lines[0].maxX - lines[0].minX, 2.0 * (lines[1].maxX - lines[1].minX));
    EXPECT_NEAR(lines[0].maxX, lines[1].maxX, 0.02);
    // Centred: a line of ink width w and left bearing x starts at (W + x - w) / 2, W the largest w - x.
    // A lone right-aligned line ends at w - x and so starts at -x, which gives each line's bearing.
    const char16_t* texts[2] = {u"Wide line", u"ab"};
    double bearing[2], width[2], widest = -1e30;
    for (int i = 0; i < 2; ++i)
    {
        pOutline->Clear();
        pOutline->Build(texts[i], 2, u"DejaVu Sans", false, false, 12);
        const Extent e = LineExtents(*pOutline, -1.5)[0];
        bearing[i] = -e.minX;
        width[i] = e.maxX - e.minX;
        widest = std::max(widest, width[i] - bearing[i]);
    }
    pOutline->Clear();
    pOutline->Build(u"Wide line\nab", 1, u"DejaVu Sans", false, false, 12);
    lines = LineExtents(*pOutline, -1.5);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(lines[static_cast<size_t>(i)].minX, (widest + bearing[i] - width[i]) / 2.0, 0.02) << i;
    // The second line of a 12-point text lies 12 units below the first.
    pOutline->Clear();
    pOutline->Build(u"x\nx", 0, u"DejaVu Sans", false, false, 12);
    lines = LineExtents(*pOutline, -1.5);
    EXPECT_NEAR(lines[0].minY - lines[1].minY, 12.0, 1e-9);
    EXPECT_NEAR(lines[0].maxY - lines[1].maxY, 12.0, 1e-9);
    EXPECT_NEAR(lines[0].minX, lines[1].minX, 1e-9);
    delete pOutline;
}

TEST_F(OutlineFaceTest, BuildForHeightMakesTheAscenderThatHigh)
{
    RequireFace("DejaVu Sans", ".ttf");
    const auto font = platform::FindFont("DejaVu Sans", false, false, 2048.0);
    const double ascender = platform::KVTextPath::ascender(*font);
    ASSERT_GT(ascender, 1000.0);
    CKvFontOutline* pLarge = CKvFontOutline::Create();
    CKvFontOutline* pSized = CKvFontOutline::Create();
    pLarge->Build(u"H", 0, u"DejaVu Sans", false, false, 2048);
    ASSERT_TRUE(pSized->BuildForHeight(u"H", 0, u"DejaVu Sans", false, false, 10.0));
    const auto large = pLarge->GetBounds(), sized = pSized->GetBounds();
    EXPECT_NEAR(sized.YRange().GetMax(), large.YRange().GetMax() * 10.0 / ascender, 1e-9);
    EXPECT_NEAR(sized.XRange().GetMax(), large.XRange().GetMax() * 10.0 / ascender, 1e-9);
    // A capital stands below the ascender.
    EXPECT_GT(sized.YRange().GetMax(), 6.0);
    EXPECT_LT(sized.YRange().GetMax(), 10.0);
    delete pLarge;
    delete pSized;
}

// A face the platform does not have builds nothing and succeeds; so does an empty text.
TEST_F(OutlineFaceTest, UnknownFacesAndEmptyTextsBuildNothing)
{
    CKvFontOutline* pOutline = CKvFontOutline::Create();
    EXPECT_TRUE(pOutline->Build(u"o", 0, u"No Such Face Anywhere", false, false, 12));
    EXPECT_TRUE(pOutline->BuildForHeight(u"o", 0, u"No Such Face Anywhere", false, false, 10.0));
    EXPECT_TRUE(pOutline->Build(u"", 0, u"DejaVu Sans", false, false, 12));
    EXPECT_TRUE(pOutline->Build(u"\n\n", 2, u"DejaVu Sans", false, false, 12));
    EXPECT_TRUE(pOutline->Build(u"   ", 1, u"DejaVu Sans", false, false, 12));
    EXPECT_EQ(pOutline->GetElementCount(), 0);
    EXPECT_TRUE(pOutline->Build(nullptr, 0, nullptr, false, false, 12));
    EXPECT_EQ(pOutline->GetElementCount(), 0);
    delete pOutline;
}
