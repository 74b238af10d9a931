/*
 * Renders pictures in tiles from an off-screen view and checks the tile plan, each tile's share of
 * the frustum, and the bytes that reach a block of memory or a raw file. Widths and scales are set
 * on the view before a renderer is constructed, because its plan is computed from them. The view
 * must also have the picture's size and projection before its pixels are worth comparing. Memory
 * and file pictures are made with the same tile limits, so they can be compared byte for byte. One
 * test replaces the drawing of a tile by a recorder, to see the view's state while the tile is
 * current.
 */
#include "view/tilerenderer.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <array>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/options/renderingoptions.h"
#include "model/scenes/viewdefinition.h"
#include "model/undo/undomanager.h"
#include "tests/support/boxscene.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;
using tavrel::utils::CColor;

namespace
{

// Draws nothing; remembers where each tile stood while it was "drawn".
class RecordingTiles : public CTileRenderer
{
public:
    using CTileRenderer::CTileRenderer;

    struct Tile
    {
        double originX, originY;
        int viewportWidth, viewportHeight;
        double left, right, bottom, top;
        bool bAdjusted;
        CSketchView::TilePlacement placement;
    };

    // Called from Render for each tile while the view is set up for it, so what is read here is
    // gone once Render returns.
    void RenderTile(bool) override
    {
        const tavrel::geometry::CPoint2d origin = GetTileOrigin();
        int viewport[4];
        m_pDefinition->GetViewport(viewport);
        Tile tile{origin.X(), origin.Y(), viewport[2], viewport[3], 0, 0, 0, 0, false, {}};
        // The result tells whether the frustum is an adjusted one; the four sides are filled in
        // either way.
        tile.bAdjusted = m_pDefinition->GetFrustum(tile.left, tile.right, tile.bottom, tile.top);
        if (m_pView != nullptr)
            tile.placement = m_pView->GetTilePlacement();
        tiles.push_back(tile);
    }

    // Must be set before Render, since RenderTile uses it unchecked; m_pView may stay null, which
    // leaves the placement at its defaults.
    CViewDefinition* m_pDefinition = nullptr;
    CSketchView* m_pView = nullptr;
    std::vector<Tile> tiles;
};

class TileRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, so the tests may count on a usable
        // context.
        if (!scene.view.IsReady())
            GTEST_SKIP() << "no off-screen OpenGL context on this system";
        // The tests query OpenGL limits themselves, which needs a current context.
        scene.view.MakeCurrent();
        // Every tile at full detail, however long the frames take.
        scene.view.SetLevelOfDetailEnabled(false);
        SetEdgeEffects(0, 0, 0);
        // Process number and test name together keep test processes running side by side out of
        // each other's folder.
        m_dir = fs::temp_directory_path() / ("kv_tiles_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // Runs after a skipped set-up too, when m_dir is still empty; the error code keeps a
        // failed removal from throwing.
        std::error_code error;
        fs::remove_all(m_dir, error);
    }

    // Widths 0 switch an effect off.
    void SetEdgeEffects(int silhouette, int depthCue, int lineEnds)
    {
        // Keeps the option changes out of undo while the test sets them.
        CUndoSuspend suspend(true);
        CRenderingOptions* pOptions = scene.view.GetRenderingOptions();
        // A width goes to its setter only when the effect is on, so 0 never arrives there and an
        // effect switched off keeps its former width.
        pOptions->SetDrawSilhouettes(silhouette > 0);
        if (silhouette > 0)
            pOptions->SetSilhouetteWidth(silhouette);
        pOptions->SetDrawDepthQue(depthCue > 0);
        if (depthCue > 0)
            pOptions->SetDepthQueWidth(depthCue);
        pOptions->SetDrawLineEnds(lineEnds > 0);
        if (lineEnds > 0)
            pOptions->SetLineEndWidth(lineEnds);
    }

    // The view definition as a frame leaves it for a picture of that size: the tiles share out its
    // frustum, which holds for the depth range of the frame.
    void SizeView(int width, int height)
    {
        scene.view.GetViewDefinition()->SetViewportSize(width, height);
        scene.view.SetupProjection();
    }

    // The picture the box scene shows at width x height, rendered in tiles of at most 64 x 48.
    std::vector<unsigned char> RenderToMemory(int width, int height, int bytesPerPixel, int rowBytes,
                                              bool bottomUp, int renderMode = 0, unsigned char fill = 0)
    {
        SizeView(width, height);
        // Filled beforehand, so a test can tell bytes the renderer wrote from bytes it left alone.
        std::vector<unsigned char> pixels(static_cast<size_t>(rowBytes) * height, fill);
        // With the effects off and a line scale of 1 the margin is 1, so a full tile contributes
        // 62 x 46 pixels. A picture of 100 x 50 then takes two columns and two rows, and its rows
        // are pieced together from several tiles.
        CTileRenderer tiles(&scene.view, width, height, 64, 48, true);
        EXPECT_TRUE(
            tiles.Render(bytesPerPixel, rowBytes, pixels.data(), renderMode, 0, 0, GL_BACK, bottomUp));
        return pixels;
    }

    std::vector<unsigned char> RenderToFile(int width, int height, int bytesPerPixel, int rowBytes,
                                            bool bottomUp, int dpi)
    {
        SizeView(width, height);
        const fs::path path = m_dir / "picture.raw";
        {
            // The inner block destroys the renderer before the file is read, so nothing is still
            // held back in it.
            CTileRenderer tiles(&scene.view, width, height, 64, 48, true);
            EXPECT_TRUE(tiles.SetOutputFile(ustring(path.string()), dpi));
            // No block is passed: the file set above is the destination.
            EXPECT_TRUE(tiles.Render(bytesPerPixel, rowBytes, nullptr, 0, 0, 0, GL_BACK, bottomUp));
        }
        std::ifstream in(path, std::ios::binary);
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
    }

    kvtest::BoxScene scene;
    fs::path m_dir;
};

// The step is the tile less a margin on both sides, and the columns are the picture's width over
// the step, rounded up. For 5000 pixels, tiles of 2048 and margin 3: step 2042, three columns, and
// a last tile of 5000 - 2 * 2042 + 6 = 922. A picture that fits into one tile has its own width as
// the step, so 500 gives a tile of 506.
TEST_F(TileRendererTest, TilePlans)
{
    struct Case
    {
        const char* what;
        int width, height, maxWidth, maxHeight;
        bool bMargin;
        int silhouette, depthCue, lineEnds;
        // Multiplies the widest effect, and the product is truncated: 3 * 4.17 = 12.51 gives a
        // margin of 12.
        double lineScale;
        bool bValid;
        // In a refused case the margin is still reported and checked, but step, tileWidth and
        // lastTileWidth are not compared. A margin of 10 in a tile of 20 leaves a step of 0, which
        // could not advance; a margin of 9 leaves 2 and is accepted.
        int margin, step, columns, tileWidth, lastTileWidth;
    } cases[] = {
        {"the issue's plan", 5000, 100, 2048, 2048, true, 3, 0, 0, 1.0, true, 3, 2042, 3, 2048, 922},
        {"an exact multiple of the step", 4084, 100, 2048, 2048, true, 3, 0, 0, 1.0, true, 3, 2042, 2, 2048,
         2048},
        {"one tile with its margins", 500, 100, 2048, 2048, true, 3, 0, 0, 1.0, true, 3, 500, 1, 506, 506},
        {"no margin asked", 5000, 100, 2048, 2048, false, 3, 0, 0, 1.0, true, 0, 2048, 3, 2048, 904},
        {"4096 is clamped to 2048", 5000, 100, 4096, 4096, false, 0, 0, 0, 1.0, true, 0, 2048, 3, 2048, 904},
        {"effects off: the scale truncated", 5000, 100, 2048, 2048, true, 0, 0, 0, 2.5, true, 2, 2044, 3,
         2048, 916},
        {"silhouettes 3 at scale 4.17", 5000, 100, 2048, 2048, true, 3, 0, 0, 4.17, true, 12, 2024, 3, 2048,
         976},
        {"the widest effect counts", 5000, 100, 2048, 2048, true, 2, 5, 4, 1.0, true, 5, 2038, 3, 2048, 934},
        {"a margin just under half a tile", 5, 5, 20, 20, true, 9, 0, 0, 1.0, true, 9, 2, 3, 20, 19},
        {"a margin of half a tile is refused", 5, 5, 20, 20, true, 10, 0, 0, 1.0, false, 10, 0, 0, 0, 0},
        {"a zero maximum height is refused", 100, 100, 1000, 0, false, 0, 0, 0, 1.0, false, 0, 0, 0, 0, 0},
        {"an empty picture is refused", 0, 100, 2048, 2048, false, 0, 0, 0, 1.0, false, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetEdgeEffects(c.silhouette, c.depthCue, c.lineEnds);
        scene.view.SetLineWidthScale(c.lineScale);
        CTileRenderer tiles(&scene.view, c.width, c.height, c.maxWidth, c.maxHeight, c.bMargin);
        // Stops the test on a mismatch, because the branch below relies on the plan being what the
        // case says.
        ASSERT_EQ(tiles.IsValid(), c.bValid);
        EXPECT_EQ(tiles.GetMargin(), c.margin);
        if (!c.bValid)
        {
            EXPECT_EQ(tiles.GetNumColumns(), 0);
            EXPECT_FALSE(tiles.Render(3, 3 * 100, nullptr, 0, 0, 0, GL_BACK, false));
            continue;
        }
        EXPECT_EQ(tiles.GetStepWidth(), c.step);
        EXPECT_EQ(tiles.GetNumColumns(), c.columns);
        EXPECT_EQ(tiles.GetTileWidth(), c.tileWidth);
        EXPECT_EQ(tiles.TileWidthOfColumn(c.columns - 1), c.lastTileWidth);
        // The last tile reads back what is left of the picture.
        EXPECT_EQ(tiles.TileWidthOfColumn(c.columns - 1) - 2 * c.margin, c.width - (c.columns - 1) * c.step);
    }
    scene.view.SetLineWidthScale(1.0);
}

TEST_F(TileRendererTest, ExtendedLinesWidenTheMarginByTheirLengthAtThePixelScale)
{
    // An edge just outside a tile still reaches into it with its extension.
    struct Case
    {
        const char* what;
        bool bExtend;
        int extension;
        // The pixel scale applies to the extension and the line scale to the line's width. An
        // extension of 5 at 1.25 is 6.25 and counts as 7, so with silhouettes of 3 the margin is
        // 10.
        double pixelScale, lineScale;
        int margin;
    } cases[] = {
        {"extensions off", false, 8, 2.0, 1.0, 3},
        {"8 pixels at pixel scale 1", true, 8, 1.0, 1.0, 3 + 8},
        {"8 pixels at pixel scale 2", true, 8, 2.0, 1.0, 3 + 16},
        {"a part pixel counts whole", true, 5, 1.25, 1.0, 3 + 7},
        {"the line scale widens only the line", true, 8, 1.0, 2.0, 6 + 8},
    };
    SetEdgeEffects(3, 0, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        {
            CUndoSuspend suspend(true);
            scene.view.GetRenderingOptions()->SetExtendLines(c.bExtend);
            scene.view.GetRenderingOptions()->SetLineExtension(c.extension);
        }
        scene.view.SetPixelScale(c.pixelScale);
        scene.view.SetLineWidthScale(c.lineScale);
        CTileRenderer tiles(&scene.view, 5000, 100, 2048, 2048, true);
        EXPECT_EQ(tiles.GetMargin(), c.margin);
        // The margin is taken off on both sides, so a margin of 10 leaves a step of 2028.
        EXPECT_EQ(tiles.GetStepWidth(), 2048 - 2 * c.margin);
    }
    scene.view.SetPixelScale(1.0);
    scene.view.SetLineWidthScale(1.0);
}

// A profile, depth cue or end stroke wider than any line OpenGL draws is drawn at the widest line: the
// margin is no wider, and the picture is made in tiles.
TEST_F(TileRendererTest, WidthsBeyondTheWidestLineTakeTheWidestLinesMargin)
{
    GLfloat aliased[2] = {0.0f, 0.0f};
    GLfloat smooth[2] = {0.0f, 0.0f};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, aliased);
    glGetFloatv(GL_SMOOTH_LINE_WIDTH_RANGE, smooth);
    // Each range holds a minimum and a maximum. The larger maximum counts, rounded up so that a
    // part pixel of width still lies within the margin.
    const int widest = static_cast<int>(std::ceil(std::max(aliased[1], smooth[1])));
    ASSERT_GE(widest, 1);
    // Keeps the plan possible: even a margin of 999 takes 1998 of the 2048 pixels and leaves a
    // step.
    ASSERT_LT(widest, 1000);
    // Far wider than half a tile; used as the margin without a limit, it would make the renderer
    // refuse the plan.
    for (const int width : {0x10000000})
    {
        SCOPED_TRACE(width);
        // One effect at a time, so each width has to be limited by itself and not merely by way of
        // another.
        for (const auto& effects : {std::array<int, 3>{width, 0, 0}, std::array<int, 3>{0, width, 0},
                                    std::array<int, 3>{0, 0, width}})
        {
            SetEdgeEffects(effects[0], effects[1], effects[2]);
            SizeView(64, 48);
            CTileRenderer tiles(&scene.view, 64, 48, 2048, 2048, true);
            ASSERT_TRUE(tiles.IsValid());
            EXPECT_EQ(tiles.GetMargin(), widest);
            std::vector<unsigned char> pixels(64 * 48 * 3);
            EXPECT_TRUE(tiles.Render(3, 64 * 3, pixels.data(), 0, 0, 0, GL_BACK, false));
        }
    }
    SetEdgeEffects(0, 0, 0);
}

TEST_F(TileRendererTest, MaximumsFromTheDriverAreClampedTo2048)
{
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    // Two zeros ask for the driver's maximums, whereas a single zero is refused in the plans
    // above. The picture is larger than 2048 both ways and has no margin, so the first tile shows
    // the full maximum.
    CTileRenderer tiles(&scene.view, 10000, 10000, 0, 0, false);
    EXPECT_EQ(tiles.GetTileWidth(), std::min(dims[0], 2048));
    EXPECT_EQ(tiles.GetTileHeight(), std::min(dims[1], 2048));
}

TEST_F(TileRendererTest, EachTileNarrowsTheFrustumToItsShareAndTheViewComesBack)
{
    CViewDefinition* pDefinition = scene.view.GetViewDefinition();
    pDefinition->SetViewportSize(5000, 3000);
    double l = 0, r = 0, b = 0, t = 0;
    // False means the frustum is the whole picture's; its sides are the reference for every tile
    // below.
    ASSERT_FALSE(pDefinition->GetFrustum(l, r, b, t));
    SetEdgeEffects(3, 0, 0);
    // The margin of 3 leaves steps of 2042 x 1530, hence three columns and two rows.
    RecordingTiles tiles(&scene.view, 5000, 3000, 2048, 1536, true);
    tiles.m_pDefinition = pDefinition;
    tiles.m_pView = &scene.view;
    ASSERT_EQ(tiles.GetStepWidth(), 2042);
    ASSERT_EQ(tiles.GetStepHeight(), 1530);
    std::vector<unsigned char> pixels(static_cast<size_t>(5000) * 3000 * 3);
    ASSERT_TRUE(tiles.Render(3, 5000 * 3, pixels.data(), 0, GL_RGB, GL_UNSIGNED_BYTE, GL_BACK, false));

    // Column by column, each column top to bottom.
    const double origins[6][2] = {{0, 0}, {0, 1530}, {2042, 0}, {2042, 1530}, {4084, 0}, {4084, 1530}};
    ASSERT_EQ(tiles.tiles.size(), 6u);
    // The size of one pixel in frustum units, by which tile positions in pixels become frustum
    // sides.
    const double pixelWidth = (r - l) / 5000, pixelHeight = (t - b) / 3000;
    for (size_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const RecordingTiles::Tile& tile = tiles.tiles[i];
        EXPECT_EQ(tile.originX, origins[i][0]);
        EXPECT_EQ(tile.originY, origins[i][1]);
        // Tiles 4 and 5 form the last column, with the 916 pixels left over and two margins: 922.
        const int expectedWidth = i < 4 ? 2048 : 5000 + 6 - 4084;
        // Odd tiles are the lower row: the 1470 rows left over and two margins make 1476.
        const int expectedHeight = i % 2 == 0 ? 1536 : 3000 + 6 - 1530;
        EXPECT_EQ(tile.viewportWidth, expectedWidth);
        EXPECT_EQ(tile.viewportHeight, expectedHeight);
        EXPECT_TRUE(tile.bAdjusted);
        // The picture's frustum share of the tile's pixels, three pixels wider on every side.
        EXPECT_NEAR(tile.left, l + (tile.originX - 3) * pixelWidth, 1e-9);
        EXPECT_NEAR(tile.right, l + (tile.originX - 3 + expectedWidth) * pixelWidth, 1e-9);
        // Tile rows count from the picture's top, so they are subtracted from the top side; the
        // upper tile begins three pixels above it.
        EXPECT_NEAR(tile.top, t - (tile.originY - 3) * pixelHeight, 1e-9);
        EXPECT_NEAR(tile.bottom, t - (tile.originY - 3 + expectedHeight) * pixelHeight, 1e-9);
        // The model draws through the picture's frustum, the viewport putting the tile's lower-left
        // pixel at the surface's (GL counts rows from the bottom).
        GLint maxViewport[2] = {0, 0};
        glGetIntegerv(GL_MAX_VIEWPORT_DIMS, maxViewport);
        // A viewport for the whole picture is possible only within the driver's limits; on a
        // smaller one the placement is not checked.
        if (maxViewport[0] < 5000 || maxViewport[1] < 3000)
            continue;
        const CSketchView::TilePlacement& placement = tile.placement;
        EXPECT_TRUE(placement.bActive);
        // Moves the picture left by the tile's origin less its margin: 3 for the first column,
        // -2039 for the second.
        EXPECT_EQ(placement.x, -(static_cast<int>(tile.originX) - 3));
        // Counted from the bottom. The upper tile has 3000 + 3 - 1536 = 1467 rows beneath it, so y
        // is -1467; the lower one reaches three rows below the picture, so y is 3.
        EXPECT_EQ(placement.y, -(3000 - (static_cast<int>(tile.originY) - 3) - expectedHeight));
        EXPECT_EQ(placement.width, 5000);
        EXPECT_EQ(placement.height, 3000);
        EXPECT_FALSE(placement.bAdjusted);
        EXPECT_EQ(placement.left, l);
        EXPECT_EQ(placement.top, t);
    }
    EXPECT_FALSE(scene.view.GetTilePlacement().bActive);
    // Both counters end one past the last tile.
    EXPECT_EQ(tiles.GetColumn(), 3);
    EXPECT_EQ(tiles.GetRow(), 2);

    int viewport[4];
    pDefinition->GetViewport(viewport);
    EXPECT_EQ(viewport[2], 5000);
    EXPECT_EQ(viewport[3], 3000);
    double l2 = 0, r2 = 0, b2 = 0, t2 = 0;
    // Unadjusted again: the last tile's share must not stay in the view for the next ordinary
    // frame.
    EXPECT_FALSE(pDefinition->GetFrustum(l2, r2, b2, t2));
    EXPECT_DOUBLE_EQ(l2, l);
    EXPECT_DOUBLE_EQ(t2, t);
    EXPECT_FALSE(scene.view.IsItemBufferHeld());
}

TEST_F(TileRendererTest, RawTileFileHasTheHeaderAndTheRowsOfThePicture)
{
    const std::vector<unsigned char> file = RenderToFile(100, 50, 3, 300, false, 150);
    // A header of 16 bytes and 50 rows of 300.
    ASSERT_EQ(file.size(), 15016u);
    // 3, 100, 50 and 150 as little-endian 32-bit words.
    const unsigned char header[16] = {3, 0, 0, 0, 100, 0, 0, 0, 50, 0, 0, 0, 150, 0, 0, 0};
    EXPECT_TRUE(std::equal(header, header + 16, file.begin()));

    const std::vector<unsigned char> memory = RenderToMemory(100, 50, 3, 300, false);
    EXPECT_TRUE(std::equal(memory.begin(), memory.end(), file.begin() + 16));

    // The front face lies where the camera puts it, in the picture's top-first rows.
    CPoint3d screen;
    // Relies on the view still having the 100 x 50 size that the rendering above gave it.
    ASSERT_TRUE(scene.view.ModelToScreen(kvtest::BoxScene::FrontCentroid(), &screen));
    // Skips the header, then whole rows of 300 bytes, then three bytes a pixel. Rounding down
    // picks the pixel that contains the point.
    const size_t at = 16 + static_cast<size_t>(std::floor(screen.m_y)) * 300 +
                      static_cast<size_t>(std::floor(screen.m_x)) * 3;
    const CColor front = kvtest::BoxScene::kFrontColor;
    EXPECT_EQ(file[at], front.GetRed());
    EXPECT_EQ(file[at + 1], front.GetGreen());
    EXPECT_EQ(file[at + 2], front.GetBlue());
    // The top-left corner is background.
    EXPECT_EQ(file[16], kvtest::BoxScene::kBackground.GetRed());
}

TEST_F(TileRendererTest, BottomUpPutsTheBottomRowFirstInTheBlockAndTheFile)
{
    // Larger than one tile both ways, so the rows have to be reversed over the whole picture;
    // reversing them within each tile would fail.
    const int width = 90, height = 70, stride = width * 3;
    const std::vector<unsigned char> top = RenderToMemory(width, height, 3, stride, false);
    const std::vector<unsigned char> bottom = RenderToMemory(width, height, 3, stride, true);
    const std::vector<unsigned char> fileTop = RenderToFile(width, height, 3, stride, false, 72);
    const std::vector<unsigned char> fileBottom = RenderToFile(width, height, 3, stride, true, 72);
    ASSERT_EQ(fileTop.size(), 16u + top.size());
    ASSERT_EQ(fileBottom.size(), 16u + top.size());
    for (int y = 0; y < height; ++y)
    {
        const auto row = top.begin() + y * stride;
        // Row 0 belongs at byte 69 * 270 = 18630 of the bottom-up picture, and row 69 at its
        // start.
        const size_t flipped = static_cast<size_t>(height - 1 - y) * stride;
        ASSERT_TRUE(std::equal(row, row + stride, bottom.begin() + flipped)) << y;
        ASSERT_TRUE(std::equal(row, row + stride, fileTop.begin() + 16 + y * stride)) << y;
        ASSERT_TRUE(std::equal(row, row + stride, fileBottom.begin() + 16 + flipped)) << y;
    }
}

TEST_F(TileRendererTest, BytesPastARowAreLeftAloneAndTheFileEndsWithTheLastPixel)
{
    // A row has 300 bytes of pixels and four more up to the next row.
    const int width = 100, height = 50, stride = 304;
    const std::vector<unsigned char> memory = RenderToMemory(width, height, 3, stride, false, 0, 0xAB);
    for (int y = 0; y < height; ++y)
        for (int i = width * 3; i < stride; ++i)
            ASSERT_EQ(memory[static_cast<size_t>(y) * stride + i], 0xAB) << y;
    const std::vector<unsigned char> file = RenderToFile(width, height, 3, stride, false, 72);
    // The last row is written without its four extra bytes: 16 + 49 * 304 + 300 = 15212.
    ASSERT_EQ(file.size(), 16u + 49u * stride + 300u);
    // Stops before the last row, which has no extra bytes in the file. Where a block keeps its old
    // bytes between rows, the file has zeros.
    for (int y = 0; y + 1 < height; ++y)
        for (int i = width * 3; i < stride; ++i)
            ASSERT_EQ(file[16 + static_cast<size_t>(y) * stride + i], 0) << y;
}

TEST_F(TileRendererTest, FourBytesReadRGBAWithOpaqueAlphaUnlessModeTwo)
{
    // A background whose alpha is 0 shows what the read-back keeps.
    {
        CUndoSuspend suspend(true);
        scene.view.GetRenderingOptions()->SetBackgroundColor(CColor(255, 255, 255, 0));
    }
    for (int mode : {0, 1, 2})
    {
        SCOPED_TRACE(mode);
        const std::vector<unsigned char> pixels = RenderToMemory(40, 30, 4, 160, false, mode);
        // The corner is background.
        EXPECT_EQ(pixels[3], mode == 2 ? 0 : 255);
        EXPECT_EQ(pixels[0], 255);
        // Alpha is every fourth byte, starting at 3. Modes 0 and 1 must give 255 for all 1200
        // pixels, while mode 2 keeps the transparent background and so counts fewer.
        int opaque = 0;
        for (size_t i = 3; i < pixels.size(); i += 4)
            opaque += pixels[i] == 255;
        if (mode != 2)
            EXPECT_EQ(opaque, 40 * 30);
        else
            EXPECT_LT(opaque, 40 * 30);
    }
}

TEST_F(TileRendererTest, PixelsGoNowhereTheyDoNotFit)
{
    scene.view.GetViewDefinition()->SetViewportSize(40, 30);
    // A known filling, so that a single byte written by a refused call would show in the count
    // below.
    std::vector<unsigned char> pixels(40 * 30 * 3, 0xCD);
    struct Case
    {
        const char* what;
        // A row of 40 pixels at three bytes needs 120, so 119 is just too short. GL_RGBA would put
        // four bytes where the block has room for three.
        int bytesPerPixel, rowBytes;
        bool bBuffer;
        GLenum format;
    } cases[] = {
        {"no block and no file", 3, 120, false, GL_RGB},
        {"a stride shorter than a row", 3, 119, true, GL_RGB},
        {"four bytes a pixel into three", 3, 120, true, GL_RGBA},
        {"an unknown format", 3, 120, true, 0x1234},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CTileRenderer tiles(&scene.view, 40, 30, 64, 48, true);
        EXPECT_FALSE(tiles.Render(c.bytesPerPixel, c.rowBytes, c.bBuffer ? pixels.data() : nullptr, 0,
                                  c.format, GL_UNSIGNED_BYTE, GL_BACK, false));
    }
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xCD), static_cast<long>(pixels.size()));

    // A file that cannot be made leaves the renderer without a destination.
    CTileRenderer tiles(&scene.view, 40, 30, 64, 48, true);
    // The folder in between does not exist, so the file cannot be created there.
    const fs::path missing = m_dir / "no such folder" / "picture.raw";
    EXPECT_FALSE(tiles.SetOutputFile(ustring(missing.string()), 300));
    // The resolution is taken even though the file could not be opened.
    EXPECT_EQ(tiles.GetDpi(), 300);
    EXPECT_FALSE(tiles.Render(3, 120, nullptr, 0, 0, 0, GL_BACK, false));
    EXPECT_FALSE(fs::exists(missing));
}

TEST_F(TileRendererTest, AnEmptyPathKeepsTheBlockAndSetsOnlyTheResolution)
{
    CTileRenderer tiles(&scene.view, 40, 30, 64, 48, true);
    EXPECT_TRUE(tiles.SetOutputFile(ustring(), 200));
    EXPECT_EQ(tiles.GetDpi(), 200);
    EXPECT_FALSE(tiles.HasOutputFile());
}

TEST_F(TileRendererTest, AFailedWriteIsReportedAndRemovesOnlyARegularFile)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    scene.view.GetViewDefinition()->SetViewportSize(200, 150);
    CTileRenderer tiles(&scene.view, 200, 150, 64, 48, true);
    // On Linux this device can be opened but fails on writing for lack of space, so the error
    // comes up in Render and not here.
    ASSERT_TRUE(tiles.SetOutputFile(ustring("/dev/full"), 72));
    EXPECT_FALSE(tiles.Render(3, 600, nullptr, 0, 0, 0, GL_BACK, false));
    // A device is not a regular file, so the clean-up after the failed write has to leave it in
    // place.
    EXPECT_TRUE(fs::exists("/dev/full"));
}

} // namespace
