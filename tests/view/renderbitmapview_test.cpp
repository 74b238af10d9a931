#include "view/renderbitmapview.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/gfx/qxVisualContext.h"
#include "engine/sg/qxCommonTraversal.h"
#include "engine/sg/qxSorter.h"
#include "image/imagerep.h"
#include "model/draw/displayoverride.h"
#include "model/draw/offscreenglcontext.h"
#include "model/materials/dib.h"
#include "model/options/renderingoptions.h"
#include "model/root/activeview.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/styles/kvrstyle.h"
#include "model/styles/kvrstylemanager.h"
#include "model/styles/npredge.h"
#include "model/styles/style.h"
#include "model/topology/edge.h"
#include "model/undo/undomanager.h"
#include "render/renderengine.h"
#include "render/scene.h"
#include "tests/support/boxscene.h"
#include "tests/support/renderengine_helpers.h"
#include "view/document/preferences.h"
#include "view/itembuffer.h"
#include "view/tilerenderer.h"
#include "xml/Variant.h"

namespace fs = std::filesystem;
using tavrel::geometry::CPoint3d;
using tavrel::imageutils::ImageRep;
using tavrel::utils::CColor;

namespace
{

// A view drawn in one piece at the picture's size, by the road asked for: the picture a tiled render
// must reproduce. The Scene road draws on a render surface of the view's size, as the application
// gives its window views.
class OnePieceView : public CSketchView
{
public:
    OnePieceView(int width, int height, bool bScene = false)
        : m_width(width), m_height(height), m_bScene(bScene)
    {
        IGLContext* pContext = CreateOffscreenGLContext(0, 0, false, width, height, 24, 8, 0, 0, 0);
        m_bReady = pContext != nullptr;
        SetGLContext(pContext);
        if (m_bReady && bScene)
        {
            korvanta::graphics::RenderSurface::Description description;
            description.width = width;
            description.height = height;
            description.view = pContext->GetNativeWindow();
            description.window = pContext->GetNativeDevice();
            description.gl_context = pContext->GetNativeContext();
            auto surface = std::make_unique<korvanta::graphics::RenderSurface>();
            m_bReady = surface->Create(description);
            if (m_bReady)
                SetRenderSurface(surface.release());
            InitializeGLState();
        }
    }
    bool IsReady() const { return m_bReady; }
    void Invalidate(bool) override {}
    void ScheduleNextFrame() override {}
    void CancelNextFrame() override {}
    bool UsesSceneGraph() override { return m_bScene; }
    bool HasScene() const { return GetScene() != nullptr; }
    // Top row first, RGB.
    std::vector<unsigned char> Pixels()
    {
        MakeCurrent();
        glFinish();
        std::vector<unsigned char> pixels(static_cast<size_t>(m_width) * m_height * 3);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, m_width, m_height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        std::vector<unsigned char> flipped(pixels.size());
        const size_t stride = static_cast<size_t>(m_width) * 3;
        for (int y = 0; y < m_height; ++y)
            std::copy_n(pixels.begin() + static_cast<long>((m_height - 1 - y) * stride), stride,
                        flipped.begin() + static_cast<long>(y * stride));
        return flipped;
    }

private:
    int m_width, m_height;
    bool m_bScene;
    bool m_bReady = false;
};

// Remembers whether its frames drew the model through the render Scene.
class RoadRecordingView : public CRenderBitmapView
{
public:
    using CRenderBitmapView::CRenderBitmapView;
    void DrawModel() override
    {
        bThroughScene = bThroughScene || (GetScene() != nullptr && GetRenderSurface() != nullptr);
        CRenderBitmapView::DrawModel();
    }
    bool bThroughScene = false;
};

// The most opaque draws the Scene gathered in a frame of each tile (a tile may take more than one
// pass), by the tile's column and row.
class DrawRecordingView : public CRenderBitmapView
{
public:
    using CRenderBitmapView::CRenderBitmapView;
    void DrawModel() override
    {
        CRenderBitmapView::DrawModel();
        Qon::Sg::qxCommonTraversal* traversal = GetScene() != nullptr ? GetScene()->GetTraversal() : nullptr;
        if (traversal == nullptr || traversal->getSorter() == nullptr || GetTileRenderer() == nullptr)
            return;
        int& most = draws[{GetTileRenderer()->GetColumn(), GetTileRenderer()->GetRow()}];
        most = std::max(most, traversal->getSorter()->getOpaqueRenderPackages()->getCount());
    }
    std::map<std::pair<int, int>, int> draws;
};

// The size of the render surface's drawable beside the tile's, each time the lights are set up.
class SurfaceRecordingView : public CRenderBitmapView
{
public:
    using CRenderBitmapView::CRenderBitmapView;
    void SetupLights(bool bUseSun) override
    {
        CRenderBitmapView::SetupLights(bUseSun);
        korvanta::graphics::RenderSurface* pSurface = GetRenderSurface();
        if (pSurface == nullptr || pSurface->GetVisualContext() == nullptr || GetTileRenderer() == nullptr)
            return;
        int width = 0, height = 0;
        pSurface->GetVisualContext()->getSurfaceRect(nullptr, nullptr, &width, &height);
        sizes.push_back(
            {width, height, GetTileRenderer()->GetTileWidth(), GetTileRenderer()->GetTileHeight()});
    }
    struct Sizes
    {
        int surfaceWidth, surfaceHeight, tileWidth, tileHeight;
    };
    std::vector<Sizes> sizes;
};

// Each tile's own size beside the sizes of what it drew into: the render surface's rectangle and
// its destination's drawable, by the tile's column and row.
class TileDrawableRecordingView : public CRenderBitmapView
{
public:
    using CRenderBitmapView::CRenderBitmapView;
    void DrawModel() override
    {
        CRenderBitmapView::DrawModel();
        korvanta::graphics::RenderSurface* pSurface = GetRenderSurface();
        CTileRenderer* pTiles = GetTileRenderer();
        if (pSurface == nullptr || pSurface->GetVisualContext() == nullptr || pTiles == nullptr)
            return;
        Qon::Gfx::qxVisualContext* context = pSurface->GetVisualContext();
        Tile tile{pTiles->TileWidthOfColumn(pTiles->GetColumn()), pTiles->TileHeightOfRow(pTiles->GetRow())};
        context->getSurfaceRect(nullptr, nullptr, &tile.surfaceWidth, &tile.surfaceHeight);
        context->getRenderDestinationSize(context->getCurrentRenderDestination(), &tile.drawableWidth,
                                          &tile.drawableHeight);
        tiles[{pTiles->GetColumn(), pTiles->GetRow()}] = tile;
    }
    struct Tile
    {
        int width = 0, height = 0;
        int surfaceWidth = 0, surfaceHeight = 0;
        int drawableWidth = 0, drawableHeight = 0;
    };
    std::map<std::pair<int, int>, Tile> tiles;
};

// RGB pixels of two pictures of one size, top row first.
struct Picture
{
    const std::vector<unsigned char>& pixels;
    int width, height;
    const unsigned char* At(int x, int y) const { return &pixels[(static_cast<size_t>(y) * width + x) * 3]; }
};

bool SameColor(const unsigned char* a, const unsigned char* b, int tolerance)
{
    for (int k = 0; k < 3; ++k)
        if (std::abs(static_cast<int>(a[k]) - static_cast<int>(b[k])) > tolerance)
            return false;
    return true;
}

// Pixels of `a` whose colour `b` shows nowhere within one pixel of the same place: a line moved by a
// pixel passes, a line missing or doubled does not.
int PixelsWithoutMatchNearby(const Picture& a, const Picture& b)
{
    int count = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
        {
            // The same place first: where the pictures agree, as they mostly do, one look settles it.
            bool bFound = SameColor(a.At(x, y), b.At(x, y), 2);
            for (int dy = -1; dy <= 1 && !bFound; ++dy)
                for (int dx = -1; dx <= 1 && !bFound; ++dx)
                {
                    const int u = x + dx, v = y + dy;
                    if (u >= 0 && v >= 0 && u < b.width && v < b.height)
                        bFound = SameColor(a.At(x, y), b.At(u, v), 2);
                }
            count += !bFound;
        }
    return count;
}

// Remembers the scales its frames draw with.
class ScaleRecordingView : public CRenderBitmapView
{
public:
    using CRenderBitmapView::CRenderBitmapView;
    void DrawModel() override
    {
        pixelScale = GetPixelScale();
        lineScale = GetLineWidthScale();
        CRenderBitmapView::DrawModel();
    }
    double pixelScale = 0.0;
    double lineScale = 0.0;
};

std::string Magic(const fs::path& path, size_t bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic(bytes, '\0');
    in.read(magic.data(), static_cast<std::streamsize>(bytes));
    return in ? magic : std::string();
}

std::u16string U16(const fs::path& path)
{
    const ustring text(path.string());
    return std::u16string(text.begin(), text.end());
}

const unsigned short* Path(const std::u16string& text)
{
    return reinterpret_cast<const unsigned short*>(text.c_str());
}

class RenderBitmapViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!scene.view.IsReady())
            GTEST_SKIP() << "no off-screen OpenGL context on this system";
        // Bitmap views draw on a render surface of the engine, as in the application.
        kvtest::EnsureRenderEngine();
        m_dir = fs::temp_directory_path() / ("kv_bitmap_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code error;
        fs::remove_all(m_dir, error);
    }

    // Where the camera of a width x height view of the box scene puts a model point.
    POINT Predicted(const CPoint3d& point, int width, int height)
    {
        CViewDefinition definition = *scene.view.GetViewDefinition();
        definition.SetViewportSize(width, height);
        CPoint3d screen;
        definition.Project(point, screen);
        return POINT{static_cast<int>(std::floor(screen.m_x)), static_cast<int>(std::floor(screen.m_y))};
    }

    kvtest::BoxScene scene;
    fs::path m_dir;
};

TEST_F(RenderBitmapViewTest, ThumbnailsTakeTheViewsShapeAtTheAskedSize)
{
    struct Case
    {
        int viewWidth, viewHeight, thumbWidth, thumbHeight;
    } cases[] = {{200, 100, 100, 50}, {100, 200, 50, 100}, {150, 150, 100, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.viewWidth);
        scene.view.OnSize(c.viewWidth, c.viewHeight);
        scene.view.RenderToDib(100);
        for (CDib* pThumbnail : {scene.m_pModel->GetThumbnail(), scene.m_pModel->GetPreviewThumbnail()})
        {
            ASSERT_NE(pThumbnail, nullptr);
            EXPECT_EQ(pThumbnail->GetWidth(), c.thumbWidth);
            EXPECT_EQ(pThumbnail->GetHeight(), c.thumbHeight);
            EXPECT_EQ(pThumbnail->GetBitsPerPixel(), 32);
        }
        if (&c != cases)
            continue;
        // The thumbnail (top row first) shows the front face where the camera puts it.
        const CDib* pThumbnail = scene.m_pModel->GetThumbnail();
        const POINT p = Predicted(kvtest::BoxScene::FrontCentroid(), c.thumbWidth, c.thumbHeight);
        const unsigned char* pixel =
            pThumbnail->GetPixelData() + (static_cast<size_t>(p.y) * c.thumbWidth + p.x) * 4;
        const CColor front = kvtest::BoxScene::kFrontColor;
        EXPECT_NEAR(pixel[0], front.GetRed(), 8);
        EXPECT_NEAR(pixel[1], front.GetGreen(), 8);
        EXPECT_NEAR(pixel[2], front.GetBlue(), 8);
    }
}

TEST_F(RenderBitmapViewTest, ATiledRenderByTheModelEqualsTheViewDrawnInOnePiece)
{
    constexpr int kWidth = 2000, kHeight = 1500;
    // Edges lie on their faces at tying depths, which rounding decides differently at another tile
    // origin: the picture compared is the faces'.
    {
        CUndoSuspend suspend(true);
        scene.view.GetRenderingOptions()->SetEdgeDisplayMode(0);
        scene.view.GetRenderingOptions()->SetDrawSilhouettes(false);
    }
    OnePieceView whole(kWidth, kHeight);
    ASSERT_TRUE(whole.IsReady());
    whole.SetModel(scene.m_pModel);
    whole.CopyViewDefinition(*scene.view.GetViewDefinition());
    whole.OnSize(kWidth, kHeight);
    // The bitmap fits the 320 x 240 source into the picture: pixel scale 1500 / 240.
    whole.SetPixelScale(kHeight / 240.0);
    std::vector<unsigned char> expected;
    {
        CDisplayOverride plain(&whole, 0);
        whole.Refresh(0, false);
        expected = whole.Pixels();
    }
    whole.SetModel(nullptr);

    std::vector<unsigned char> tiled(static_cast<size_t>(kWidth) * kHeight * 3);
    {
        // The model road, as thumbnails take it.
        CSuspendSceneGraphUse modelRoad(false, true);
        CRenderBitmapView bitmap(&scene.view, false, 24, 0);
        ASSERT_EQ(bitmap.GetMaxTileWidth(), 1024);
        ASSERT_EQ(bitmap.RenderToBitmap(kWidth, kHeight, 3, kWidth * 3, 0, GL_RGB, GL_UNSIGNED_BYTE, 0, 72.0,
                                        tiled.data(), 0, 1.0),
                  0);
    }
    size_t different = 0;
    for (size_t i = 0; i < tiled.size(); ++i)
        different += std::abs(static_cast<int>(tiled[i]) - static_cast<int>(expected[i])) > 1;
    EXPECT_EQ(different, 0u);
    const POINT p = Predicted(kvtest::BoxScene::FrontCentroid(), kWidth, kHeight);
    const size_t at = (static_cast<size_t>(p.y) * kWidth + p.x) * 3;
    EXPECT_EQ(tiled[at], kvtest::BoxScene::kFrontColor.GetRed());
    EXPECT_EQ(tiled[at + 1], kvtest::BoxScene::kFrontColor.GetGreen());
}

TEST_F(RenderBitmapViewTest, ATiledRenderWithEdgesByTheModelEqualsTheViewDrawnInOnePiece)
{
    constexpr int kWidth = 2000, kHeight = 1500;
    OnePieceView whole(kWidth, kHeight);
    ASSERT_TRUE(whole.IsReady());
    whole.SetModel(scene.m_pModel);
    whole.CopyViewDefinition(*scene.view.GetViewDefinition());
    whole.OnSize(kWidth, kHeight);
    whole.SetPixelScale(kHeight / 240.0);
    std::vector<unsigned char> expected;
    {
        CDisplayOverride plain(&whole, 0);
        whole.Refresh(0, false);
        expected = whole.Pixels();
    }
    whole.SetModel(nullptr);
    std::vector<unsigned char> tiled(static_cast<size_t>(kWidth) * kHeight * 3);
    {
        CSuspendSceneGraphUse modelRoad(false, true);
        CRenderBitmapView bitmap(&scene.view, false, 24, 0);
        ASSERT_EQ(bitmap.RenderToBitmap(kWidth, kHeight, 3, kWidth * 3, 0, GL_RGB, GL_UNSIGNED_BYTE, 0, 72.0,
                                        tiled.data(), 0, 1.0),
                  0);
    }
    const Picture picture{tiled, kWidth, kHeight}, reference{expected, kWidth, kHeight};
    auto ink = [](const unsigned char* rgb) { return rgb[0] + rgb[1] + rgb[2] < 100; };
    auto inkNearby = [&](const Picture& p, int x, int y)
    {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (x + dx >= 0 && y + dy >= 0 && x + dx < kWidth && y + dy < kHeight &&
                    ink(p.At(x + dx, y + dy)))
                    return true;
        return false;
    };
    int different = 0, elsewhere = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            if (SameColor(picture.At(x, y), reference.At(x, y), 1))
                continue;
            ++different;
            // Ink in one picture, its face in the other, within a line's width of ink in both.
            const bool bOnALine = ink(picture.At(x, y)) != ink(reference.At(x, y)) &&
                                  inkNearby(picture, x, y) && inkNearby(reference, x, y);
            elsewhere += !bOnALine;
        }
    EXPECT_EQ(elsewhere, 0) << "every difference is ink against its face beside an edge both draw";
    // Faces lie behind their edges, so no pixel beside an edge goes to the line or to the face by
    // the rounding of tying depths, and the tiles draw through the picture's projection.
    EXPECT_EQ(different, 0);
}

TEST_F(RenderBitmapViewTest, ATiledRenderThroughTheSceneAgreesWithTheSceneInOnePiece)
{
    // Three columns and two rows of tiles, each 1024 pixels at most, whose margins of 5 pixels hold
    // the end strokes of edges crossing into the next tile.
    constexpr int kWidth = 2600, kHeight = 1950, kColumns = 3, kStep = 1024 - 2 * 5;
    {
        CUndoSuspend suspend(true);
        scene.m_pModel->GetRenderingOptions()->SetDrawLineEnds(true);
    }
    std::vector<unsigned char> tiled(static_cast<size_t>(kWidth) * kHeight * 3);
    {
        RoadRecordingView bitmap(&scene.view, false, 24, 0);
        ASSERT_EQ(bitmap.RenderToBitmap(kWidth, kHeight, 3, kWidth * 3, 0, GL_RGB, GL_UNSIGNED_BYTE, 0, 72.0,
                                        tiled.data(), 0, 1.0),
                  0);
        EXPECT_TRUE(bitmap.bThroughScene);
    }
    OnePieceView whole(kWidth, kHeight, true);
    ASSERT_TRUE(whole.IsReady());
    whole.SetModel(scene.m_pModel);
    whole.CopyViewDefinition(*scene.view.GetViewDefinition());
    whole.OnSize(kWidth, kHeight);
    // As the bitmap fits the 320 x 240 source into the picture: by its height.
    whole.SetPixelScale(kHeight / 240.0);
    std::vector<unsigned char> expected;
    {
        CDisplayOverride plain(&whole, 0);
        whole.Refresh(0, false);
        ASSERT_TRUE(whole.HasScene());
        expected = whole.Pixels();
    }
    whole.SetModel(nullptr);

    // Edges may land a pixel apart; nothing is missing, doubled or shifted further, whichever tile
    // it fell in.
    const Picture picture{tiled, kWidth, kHeight}, reference{expected, kWidth, kHeight};
    EXPECT_EQ(PixelsWithoutMatchNearby(picture, reference), 0);
    EXPECT_EQ(PixelsWithoutMatchNearby(reference, picture), 0);

    // Where the camera puts them: faces in their colours, the hole showing the background, edges in
    // ink on the predicted pixel or beside it. What is checked lies in every tile column.
    std::vector<bool> columns(kColumns);
    const std::pair<CPoint3d, CColor> faces[] = {
        {kvtest::BoxScene::FrontCentroid(), kvtest::BoxScene::kFrontColor},
        {CPoint3d(4.5, 0, 2), kvtest::BoxScene::kHoledColor},
        {CPoint3d(7.5, 0, 2), kvtest::BoxScene::kHoledColor},
        {kvtest::BoxScene::HoleCentre(), kvtest::BoxScene::kBackground}};
    for (const auto& [point, color] : faces)
    {
        const POINT p = Predicted(point, kWidth, kHeight);
        const unsigned char* rgb = picture.At(p.x, p.y);
        EXPECT_EQ(CColor(rgb[0], rgb[1], rgb[2], 255), color) << point.m_x;
        columns[p.x / kStep] = true;
    }
    const CPoint3d edgeMidpoints[] = {{1, 0, 2}, {0, 0, 1}, {2, 0, 1}, {6, 0, 4}, {4, 0, 2},
                                      {8, 0, 2}, {6, 0, 1}, {6, 0, 3}, {5, 0, 2}, {7, 0, 2}};
    for (const CPoint3d& point : edgeMidpoints)
    {
        const POINT p = Predicted(point, kWidth, kHeight);
        int darkest = 255 * 3;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const unsigned char* rgb = picture.At(p.x + dx, p.y + dy);
                darkest = std::min(darkest, rgb[0] + rgb[1] + rgb[2]);
            }
        EXPECT_LT(darkest, 100) << point.m_x << ", " << point.m_z;
        columns[p.x / kStep] = true;
    }
    for (int k = 0; k < kColumns; ++k)
        EXPECT_TRUE(columns[k]) << "nothing checked in column " << k;
}

// Each tile draws what reaches into it: the box, the holed face and the small instance stand apart
// along the picture's width, so a tile of a third of it leaves out what lies in the others, while the
// one-piece frame draws them all (the pixels of such a render are held to the one-piece picture above).
TEST_F(RenderBitmapViewTest, EachTileDrawsOnlyWhatReachesIntoIt)
{
    constexpr int kWidth = 2600, kHeight = 1950;
    std::vector<unsigned char> tiled(static_cast<size_t>(kWidth) * kHeight * 3);
    DrawRecordingView bitmap(&scene.view, false, 24, 0);
    ASSERT_EQ(bitmap.RenderToBitmap(kWidth, kHeight, 3, kWidth * 3, 0, GL_RGB, GL_UNSIGNED_BYTE, 0, 72.0,
                                    tiled.data(), 0, 1.0),
              0);
    ASSERT_EQ(bitmap.draws.size(), 6u) << "three columns and two rows of tiles";

    DrawRecordingView whole(&scene.view, false, 24, 0);
    std::vector<unsigned char> small(static_cast<size_t>(640) * 480 * 3);
    ASSERT_EQ(whole.RenderToBitmap(640, 480, 3, 640 * 3, 0, GL_RGB, GL_UNSIGNED_BYTE, 0, 72.0, small.data(),
                                   0, 1.0),
              0);
    ASSERT_EQ(whole.draws.size(), 1u);
    const int all = whole.draws.begin()->second;
    ASSERT_GT(all, 0);
    int fewest = all;
    for (const auto& [tile, draws] : bitmap.draws)
    {
        EXPECT_LE(draws, all) << "tile " << tile.first << ", " << tile.second;
        fewest = std::min(fewest, draws);
    }
    EXPECT_LT(fewest, all) << "every tile drew the whole model";
}

TEST_F(RenderBitmapViewTest, ARenderIn128PixelTilesEqualsTheOnePieceRenderWithEdgeEffects)
{
    // Profiles three pixels wide and lines lengthened past their corners, in tiles of at most 128
    // pixels whose margins hold the widest line and the longest extension at the pixel scale.
    struct Case
    {
        const char* what;
        int width, height;
        double pixelScale;
        int extension, margin, columns, rows;
        bool bDashed;
    } cases[] = {
        {"3 million pixels at twice the window's scale", 2048, 1536, 2.0, 8, 3 + 16, 23, 18, false},
        {"soft edges dashed in phase across tile borders", 1024, 768, 1.0, 8, 3 + 8, 10, 8, true},
    };
    for (const Case& c : cases)
    {
        {
            CUndoSuspend suspend(true);
            CRenderingOptions* pOptions = scene.m_pModel->GetRenderingOptions();
            pOptions->SetDrawSilhouettes(true);
            pOptions->SetSilhouetteWidth(3);
            pOptions->SetExtendLines(true);
            pOptions->SetLineExtension(c.extension);
            pOptions->SetDrawHidden(c.bDashed);
            for (CEdge* pEdge : scene.m_boxEdges)
                pEdge->SetSoft(c.bDashed);
        }
        for (const bool bScene : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (bScene ? ", through the Scene" : ", by the model"));
            OnePieceView view(c.width, c.height, bScene);
            ASSERT_TRUE(view.IsReady());
            view.SetModel(scene.m_pModel);
            view.CopyViewDefinition(*scene.view.GetViewDefinition());
            view.OnSize(c.width, c.height);
            view.SetPixelScale(c.pixelScale);
            view.SetLevelOfDetailEnabled(false);
            std::vector<unsigned char> whole, tiled(static_cast<size_t>(c.width) * c.height * 3);
            {
                CDisplayOverride plain(&view, 0);
                view.Refresh(0, false);
                ASSERT_EQ(view.HasScene(), bScene);
                whole = view.Pixels();
                CTileRenderer tiles(&view, c.width, c.height, 128, 128, true);
                EXPECT_EQ(tiles.GetMargin(), c.margin);
                EXPECT_EQ(tiles.GetNumColumns(), c.columns);
                EXPECT_EQ(tiles.GetNumRows(), c.rows);
                ASSERT_TRUE(
                    tiles.Render(3, c.width * 3, tiled.data(), 0, GL_RGB, GL_UNSIGNED_BYTE, GL_BACK, false));
            }
            view.SetModel(nullptr);

            // Every tile draws the model through the picture's own projection, the viewport placing
            // it: lines are clipped, rounded and stippled as in one piece, extensions reaching over a
            // tile border are drawn by the tile they reach into, and no line wins or loses against
            // its face by the rounding of their depths.
            size_t different = 0;
            for (size_t i = 0; i < tiled.size(); ++i)
                different += std::abs(static_cast<int>(tiled[i]) - static_cast<int>(whole[i])) > 1;
            EXPECT_EQ(different, 0u);
        }
    }
}

TEST_F(RenderBitmapViewTest, StrokesInTilesHideBehindFacesThroughOneItemBufferForThePicture)
{
    // Three tile columns.
    constexpr int kWidth = 2600, kHeight = 1950;
    {
        CUndoSuspend suspend(true);
        scene.m_pModel->GetRenderingOptions()->SetEdgeType(1);
        auto* pEdge = new tavrel::NPREdge;
        pEdge->SetWidth(3);
        auto* pStyle = new CKvrStyle;
        pStyle->GetStyle().SetItem(tavrel::kStyleNPREdge, tavrel::Variant(pEdge));
        scene.m_pModel->GetStyleManager()->SelectStyle(pStyle, false);
    }
    for (const bool bScene : {false, true})
    {
        SCOPED_TRACE(bScene ? "through the Scene" : "by the model");
        std::unique_ptr<CSuspendSceneGraphUse> modelRoad;
        if (!bScene)
            modelRoad = std::make_unique<CSuspendSceneGraphUse>(false, true);
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
        {
            RoadRecordingView bitmap(&scene.view, false, 24, 0);
            ASSERT_EQ(bitmap.RenderToBitmap(kWidth, kHeight, 3, kWidth * 3, 0, GL_RGB, GL_UNSIGNED_BYTE, 0,
                                            72.0, pixels.data(), 0, 1.0),
                      0);
            EXPECT_EQ(bitmap.bThroughScene, bScene);
            // One buffer for the whole picture, at most 800 pixels wide.
            ASSERT_NE(bitmap.GetItemBuffer(), nullptr);
            EXPECT_EQ(bitmap.GetItemBuffer()->GetWidth(), 800);
            EXPECT_EQ(bitmap.GetDrawMode(), kDrawNormal);
        }
        auto at = [&](const CPoint3d& point)
        {
            const POINT p = Predicted(point, kWidth, kHeight);
            const unsigned char* pixel = &pixels[(static_cast<size_t>(p.y) * kWidth + p.x) * 3];
            return CColor(pixel[0], pixel[1], pixel[2], 255);
        };
        // Top edges of the front face (first tile column), of the holed square's hole (second
        // column) and of the square itself (third column) are stroked in dark ink: the samples of
        // the later columns are shifted by their tiles' origins.
        const CPoint3d strokes[] = {{0.75, 0, 2}, {5.5, 0, 3}, {7.5, 0, 4}};
        int column = 0;
        for (const CPoint3d& point : strokes)
        {
            const int x = Predicted(point, kWidth, kHeight).x;
            ASSERT_EQ(x / 1000, column++) << point.m_x;
            ASSERT_GT(x % 1000, 50);
            ASSERT_LT(x % 1000, 990);
            const CColor ink = at(point);
            EXPECT_LT(ink.GetRed() + ink.GetGreen() + ink.GetBlue(), 100) << point.m_x;
        }
        // The bottom edge at the back lies behind the front face: strokes, drawn without a depth
        // test, would cover it unless the item buffer hid it.
        EXPECT_EQ(at(CPoint3d(1.5, 2, 0)), kvtest::BoxScene::kFrontColor);
    }
}

TEST_F(RenderBitmapViewTest, ModeTwoGivesRGBAWithATransparentBackground)
{
    for (int mode : {0, 2})
    {
        SCOPED_TRACE(mode);
        const fs::path file = m_dir / ("mode" + std::to_string(mode) + ".png");
        const std::u16string path = U16(file);
        ASSERT_TRUE(scene.view.RenderToImage(Path(path), 160, 120, mode, 90, false, false));
        ImageRep image;
        ASSERT_TRUE(image.LoadFromFile(ustring(file.string())));
        ASSERT_EQ(image.GetWidth(), 160);
        ASSERT_EQ(image.GetHeight(), 120);
        if (mode != 2)
        {
            EXPECT_EQ(image.GetBytesPerPixel(), 3);
            continue;
        }
        ASSERT_TRUE(image.IsRGBA());
        const unsigned char* bits = image.GetBits();
        EXPECT_EQ(bits[3], 0); // the top-left corner: background
        const POINT p = Predicted(kvtest::BoxScene::FrontCentroid(), 160, 120);
        const unsigned char* face = bits + (static_cast<size_t>(p.y) * 160 + p.x) * 4;
        EXPECT_EQ(face[0], kvtest::BoxScene::kFrontColor.GetRed());
        EXPECT_EQ(face[3], 255);
    }
}

TEST_F(RenderBitmapViewTest, ImageFilesFollowTheirExtension)
{
    struct Case
    {
        const char* extension;
        std::string magic;
    } cases[] = {{"png", "\x89PNG"},
                 {"jpg", "\xFF\xD8\xFF"},
                 {"jpeg", "\xFF\xD8\xFF"},
                 {"tif", "II*"},
                 {"bmp", "II*"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.extension);
        const fs::path file = m_dir / (std::string("picture.") + c.extension);
        ASSERT_TRUE(scene.view.RenderToImage(Path(U16(file)), 120, 90, 0, 80, false, false));
        EXPECT_EQ(Magic(file, c.magic.size()), c.magic);
        ImageRep image;
        ASSERT_TRUE(image.LoadFromFile(ustring(file.string())));
        EXPECT_EQ(image.GetWidth(), 120);
        EXPECT_EQ(image.GetHeight(), 90);
    }
    const fs::path unknown = m_dir / "picture.xyz";
    EXPECT_FALSE(scene.view.RenderToImage(Path(U16(unknown)), 120, 90, 0, 80, false, false));
    EXPECT_FALSE(fs::exists(unknown));
    EXPECT_FALSE(scene.view.RenderToImage(Path(U16(m_dir / "empty.png")), 0, 90, 0, 80, false, false));
}

TEST_F(RenderBitmapViewTest, SupersamplingRendersTwiceTheSizeAndScalesBack)
{
    const fs::path file = m_dir / "smooth.png";
    ASSERT_TRUE(scene.view.RenderToImage(Path(U16(file)), 1100, 300, 0, 0, true, true));
    ImageRep image;
    ASSERT_TRUE(image.LoadFromFile(ustring(file.string())));
    EXPECT_EQ(image.GetWidth(), 1100);
    EXPECT_EQ(image.GetHeight(), 300);
}

TEST_F(RenderBitmapViewTest, TheSceneDrawsIntoADrawableOfTheTilesSizeOnly)
{
    // The tile is the picture and its margins: setting up the lights for the whole picture leaves
    // the drawable made for the tile as it is, rather than making one of the picture's size that no
    // tile draws into. The off-screen context's own drawable, which no tile draws into either, stays
    // at the least size; a second picture of another size gets a surface of its own tile's size.
    SurfaceRecordingView bitmap(&scene.view, false, 24, 0);
    const std::pair<int, int> pictures[] = {{640, 480}, {300, 200}, {640, 480}};
    for (const auto& [width, height] : pictures)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
        bitmap.sizes.clear();
        ASSERT_EQ(bitmap.RenderToBitmap(width, height, 3, width * 3, 0, GL_RGB, GL_UNSIGNED_BYTE, 0, 72.0,
                                        pixels.data(), 0, 1.0),
                  0);
        ASSERT_FALSE(bitmap.sizes.empty());
        for (const SurfaceRecordingView::Sizes& size : bitmap.sizes)
        {
            EXPECT_GT(size.tileWidth, width);
            EXPECT_LT(size.tileWidth, width + 20);
            EXPECT_EQ(size.surfaceWidth, size.tileWidth) << width;
            EXPECT_EQ(size.surfaceHeight, size.tileHeight) << width;
        }
        int contextWidth = 0, contextHeight = 0;
        bitmap.GetGLContext()->GetSize(contextWidth, contextHeight);
        EXPECT_LE(contextWidth * contextHeight, 16) << width;
        const POINT p = Predicted(kvtest::BoxScene::FrontCentroid(), width, height);
        const unsigned char* rgb = &pixels[(static_cast<size_t>(p.y) * width + p.x) * 3];
        EXPECT_EQ(CColor(rgb[0], rgb[1], rgb[2], 255), kvtest::BoxScene::kFrontColor) << width;
    }
}

TEST_F(RenderBitmapViewTest, SmallerTilesOfAPictureDrawIntoTheFirstTilesDrawable)
{
    // Two columns and two rows of tiles of at most 1024 pixels, the last column and row narrower: each
    // tile draws at its own size into the corner of the one drawable made for the first, where its
    // rows are read from, rather than into a drawable of its own made while the first's is held.
    constexpr int kWidth = 1500, kHeight = 1200;
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
    TileDrawableRecordingView bitmap(&scene.view, false, 24, 0);
    ASSERT_EQ(bitmap.RenderToBitmap(kWidth, kHeight, 3, kWidth * 3, 0, GL_RGB, GL_UNSIGNED_BYTE, 0, 72.0,
                                    pixels.data(), 0, 1.0),
              0);
    ASSERT_EQ(bitmap.tiles.size(), 4u) << "two columns and two rows of tiles";
    const TileDrawableRecordingView::Tile first = bitmap.tiles.begin()->second;
    for (const auto& [place, tile] : bitmap.tiles)
    {
        SCOPED_TRACE(testing::Message() << "tile " << place.first << ", " << place.second);
        EXPECT_EQ(tile.surfaceWidth, tile.width);
        EXPECT_EQ(tile.surfaceHeight, tile.height);
        EXPECT_EQ(tile.drawableWidth, first.width);
        EXPECT_EQ(tile.drawableHeight, first.height);
    }
    const TileDrawableRecordingView::Tile last = bitmap.tiles.rbegin()->second;
    EXPECT_LT(last.width, first.width);
    EXPECT_LT(last.height, first.height);

    // Where the camera puts them, in the first tile and in the smaller ones: the faces in their
    // colours, the hole showing the background, and the background below the model.
    const int stepWidth = first.width - 2 * 5, stepHeight = first.height - 2 * 5;
    std::set<std::pair<int, int>> checked;
    const std::pair<CPoint3d, CColor> faces[] = {
        {kvtest::BoxScene::FrontCentroid(), kvtest::BoxScene::kFrontColor},
        {CPoint3d(4.5, 0, 2), kvtest::BoxScene::kHoledColor},
        {CPoint3d(7.5, 0, 2), kvtest::BoxScene::kHoledColor},
        {CPoint3d(7.5, 0, 1.2), kvtest::BoxScene::kHoledColor},
        {kvtest::BoxScene::HoleCentre(), kvtest::BoxScene::kBackground},
        {CPoint3d(7.5, 0, -3.5), kvtest::BoxScene::kBackground}};
    for (const auto& [point, color] : faces)
    {
        const POINT p = Predicted(point, kWidth, kHeight);
        ASSERT_TRUE(p.x >= 0 && p.y >= 0 && p.x < kWidth && p.y < kHeight) << point.m_x;
        const unsigned char* rgb = &pixels[(static_cast<size_t>(p.y) * kWidth + p.x) * 3];
        EXPECT_EQ(CColor(rgb[0], rgb[1], rgb[2], 255), color) << point.m_x << ", " << point.m_z;
        checked.insert({p.x / stepWidth, p.y / stepHeight});
    }
    EXPECT_TRUE(checked.count({0, 0}) && checked.count({1, 0}) && checked.count({1, 1}))
        << "the first tile, the narrower one beside it and the smallest are all checked";
}

TEST_F(RenderBitmapViewTest, TheSceneDrawsLinesAsWideAsTheRendersLineScale)
{
    // The front face's top edge crossed from above: ink rows at the column of its midpoint. One tile.
    constexpr int kWidth = 640, kHeight = 480;
    auto inkRows = [&](double lineScale)
    {
        std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 3);
        RoadRecordingView bitmap(&scene.view, false, 24, 0);
        EXPECT_EQ(bitmap.RenderToBitmap(kWidth, kHeight, 3, kWidth * 3, 0, GL_RGB, GL_UNSIGNED_BYTE, 0, 72.0,
                                        pixels.data(), 0, lineScale),
                  0);
        EXPECT_TRUE(bitmap.bThroughScene);
        const Picture picture{pixels, kWidth, kHeight};
        const POINT p = Predicted(CPoint3d(1, 0, 2), kWidth, kHeight);
        auto ink = [&](int y)
        {
            if (y < 0 || y >= kHeight)
                return false;
            const unsigned char* rgb = picture.At(p.x, y);
            return rgb[0] + rgb[1] + rgb[2] < 100;
        };
        // The run of ink through the predicted pixel or beside it.
        int y = p.y - 2;
        while (y <= p.y + 2 && !ink(y))
            ++y;
        while (ink(y - 1))
            --y;
        int rows = 0;
        for (; ink(y); ++y)
            ++rows;
        return rows;
    };
    // A plain edge one pixel wide, at twice and three times the width in thicker pictures.
    for (const int scale : {1, 2, 3})
        EXPECT_EQ(inkRows(scale), scale) << scale;
}

TEST_F(RenderBitmapViewTest, ARenderPutsTheViewAsItFoundIt)
{
    ISketchView* pBefore = GetActiveView();
    SetActiveView(&scene.view);
    {
        CRenderBitmapView bitmap(&scene.view, false, 24, 0);
        bitmap.SetLineWidthScale(1.5);
        bitmap.SetPixelScale(0.75);
        const int ok = bitmap.RenderToBitmap(300, 200, 3, 900, 0, GL_RGB, GL_UNSIGNED_BYTE, 0, 144.0,
                                             std::vector<unsigned char>(300 * 200 * 3).data(), 0, 1.0);
        EXPECT_EQ(ok, 0);
        EXPECT_EQ(GetActiveView(), &scene.view);
        EXPECT_EQ(bitmap.GetTileRenderer(), nullptr);
        EXPECT_EQ(bitmap.GetLineWidthScale(), 1.5);
        EXPECT_EQ(bitmap.GetPixelScale(), 0.75);
        int width = 0, height = 0;
        bitmap.GetStoredViewportSize(width, height);
        EXPECT_EQ(width, 300);
        EXPECT_EQ(height, 200);
        // Without a tile under way the conversions leave points as they are, and say so.
        const tavrel::geometry::CPoint2d point(3, 4);
        testing::internal::CaptureStderr();
        EXPECT_EQ(bitmap.ScreenToDevice(point).X(), 3);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("failed assertion `m_tileRenderer != NULL'"),
                  std::string::npos);
        // A failing render also puts everything back.
        EXPECT_EQ(
            bitmap.RenderToBitmap(0, 200, 3, 900, 0, GL_RGB, GL_UNSIGNED_BYTE, 0, 72.0, nullptr, 0, 1.0),
            CRenderBitmapView::kRenderFailed);
        EXPECT_EQ(GetActiveView(), &scene.view);
        EXPECT_EQ(bitmap.GetTileRenderer(), nullptr);
        EXPECT_EQ(bitmap.GetLineWidthScale(), 1.5);
    }
    SetActiveView(pBefore);
}

TEST_F(RenderBitmapViewTest, ScalesFitTheSourceIntoThePicture)
{
    struct Case
    {
        const char* what;
        bool bSource;
        int width, height;
        double dpi, lineScale, pixelScale, lineWidthScale;
    } cases[] = {
        // The source is 320 x 240; an effective line scale of 1 leaves the view's own (1.7).
        {"twice the source", true, 640, 480, 72.0, 1.0, 2.0, 1.7},
        {"half the source: lines thinner too", true, 160, 120, 72.0, 1.0, 0.5, 0.5},
        {"wider than the source: fit to the height", true, 640, 240, 72.0, 1.0, 1.0, 1.7},
        {"taller than the source: fit to the width", true, 160, 480, 72.0, 1.0, 0.5, 0.5},
        {"thick lines at 144 dpi", true, 640, 480, 144.0, 2.0, 2.0, 4.0},
        {"no source: dots per inch over 72", false, 100, 100, 144.0, 1.0, 2.0, 2.0},
        {"a line scale within the tolerance of 1", true, 640, 480, 72.0, 1.0005, 2.0, 1.7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ScaleRecordingView bitmap(c.bSource ? &scene.view : nullptr, false, 24, 0);
        if (!c.bSource)
            bitmap.SetModel(scene.m_pModel);
        bitmap.SetLineWidthScale(1.7);
        std::vector<unsigned char> pixels(static_cast<size_t>(c.width) * c.height * 3);
        ASSERT_EQ(bitmap.RenderToBitmap(c.width, c.height, 3, c.width * 3, 0, GL_RGB, GL_UNSIGNED_BYTE, 0,
                                        c.dpi, pixels.data(), 0, c.lineScale),
                  0);
        EXPECT_DOUBLE_EQ(bitmap.pixelScale, c.pixelScale);
        EXPECT_DOUBLE_EQ(bitmap.lineScale, c.lineWidthScale);
        EXPECT_EQ(bitmap.GetLineWidthScale(), 1.7);
        if (!c.bSource)
            bitmap.SetModel(nullptr);
    }
}

TEST_F(RenderBitmapViewTest, OffScreenContextsHaveADepthBufferOf24Bits)
{
    CRenderBitmapView bitmap(&scene.view, false, 24, 8);
    ASSERT_NE(bitmap.GetGLContext(), nullptr);
    bitmap.GetGLContext()->MakeCurrent();
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_EQ(depth, 24);
    EXPECT_EQ(stencil, 8);
}

TEST_F(RenderBitmapViewTest, RenderImageSavesWhatTheWindowShows)
{
    scene.view.Refresh(0, true);
    const fs::path file = m_dir / "window.png";
    ASSERT_TRUE(scene.view.RenderImage(Path(U16(file)), 0));
    ImageRep image;
    ASSERT_TRUE(image.LoadFromFile(ustring(file.string())));
    ASSERT_EQ(image.GetWidth(), kvtest::BoxSceneView::kWidth);
    ASSERT_EQ(image.GetHeight(), kvtest::BoxSceneView::kHeight);
    const POINT p = scene.view.ScreenPoint(kvtest::BoxScene::FrontCentroid());
    const unsigned char* pixel =
        image.GetBits() + (static_cast<size_t>(p.y) * image.GetWidth() + p.x) * image.GetBytesPerPixel();
    EXPECT_EQ(pixel[0], kvtest::BoxScene::kFrontColor.GetRed());
    EXPECT_EQ(pixel[1], kvtest::BoxScene::kFrontColor.GetGreen());
}

} // namespace
