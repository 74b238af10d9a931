// The model view's off-screen pictures, without a window: the GL view draws into a pbuffer.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <GL/gl.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "foundation/ustring.h"
#include "geometry/point3d.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "platform/base/log.h"
#include "platform/images/bitmapimagerep.h"
#include "tests/support/renderengine_helpers.h"

namespace
{

namespace fs = std::filesystem;
using platform::BitmapImageRep;
using tavrel::geometry::CPoint3d;

// The sample's 40-inch box, every face red, seen from its saved camera.
const char16_t kRedBox[] = u"bin/Resources/Samples/red-box.kvr";
// The centre of the box's top face, which that camera looks down on.
const CPoint3d kTopCentroid(20.0, 20.0, 40.0);

struct Rgba
{
    int r, g, b, a;
};

Rgba At(const BitmapImageRep& bitmap, int x, int y)
{
    uint8_t c[4];
    bitmap.colorAt(x, y, c);
    return {c[0], c[1], c[2], c[3]};
}

bool IsRed(const Rgba& c)
{
    return c.r >= 128 && c.g <= 48 && c.b <= 48;
}

class ViewBitmapsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureRenderEngine();
        m_pModel = new CKorvantaModel;
        ASSERT_TRUE(m_pModel->LoadFile(kRedBox));
        m_dir =
            fs::temp_directory_path() /
            ("kv_bitmaps_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        platform::setLogSink([this](const std::string& line) { m_log += line; });
    }
    void TearDown() override
    {
        platform::setLogSink({});
        m_views.clear();
        m_pModel->Release();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // A model view of the size at the model's camera; skips the test without GL.
    CMacKorvantaView* View(int width, int height)
    {
        auto glView = std::make_unique<KorvantaGLView>(
            platform::Rect{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)});
        if (glView->openGLContext() == nullptr || glView->GetView() == nullptr)
            return nullptr;
        glView->setModel(m_pModel);
        m_views.push_back(std::move(glView));
        // What the view said as it started is not the operation's.
        m_log.clear();
        return m_views.back()->GetView();
    }

    // The top-left-origin pixel of a model point.
    static void Project(CMacKorvantaView& view, const CPoint3d& point, int& x, int& y)
    {
        CPoint3d screen;
        ASSERT_TRUE(view.ModelToScreen(point, &screen));
        x = static_cast<int>(screen.m_x);
        y = static_cast<int>(screen.m_y);
    }

    Rgba Background()
    {
        const tavrel::utils::CColor c = m_pModel->GetRenderingOptions()->GetBackgroundColor();
        return {c.GetRed(), c.GetGreen(), c.GetBlue(), 255};
    }

    CKorvantaModel* m_pModel = nullptr;
    std::vector<std::unique_ptr<KorvantaGLView>> m_views;
    fs::path m_dir;
    std::string m_log;
};

#define KV_REQUIRE_VIEW(view)                                                                                \
    if ((view) == nullptr)                                                                                   \
    GTEST_SKIP() << "no GL context"

// The requested box is fitted to the view's shape and centred in the 128 x 128 image; a request of
// (0, 0) renders at the viewport's size, placed by the same rule and clipped by the image. Where the
// picture is, the image is opaque; elsewhere clear, but for the badge in the bottom-right corner.
TEST_F(ViewBitmapsTest, ThumbnailsFitTheViewAndAreCentred)
{
    const struct
    {
        int viewWidth, viewHeight, width, height;
        // The picture's rectangle in the image, top left origin, right and bottom excluded (clipped).
        int left, top, right, bottom;
    } rows[] = {
        {800, 400, 128, 128, 0, 32, 128, 96},  {400, 800, 128, 128, 32, 0, 96, 128},
        {300, 300, 128, 64, 0, 64, 64, 128}, // fitted to 64 x 64: equal sides, drawn at the origin
        {300, 300, 100, 100, 0, 28, 100, 128}, {100, 60, 0, 0, 0, 34, 100, 94},
        {800, 400, 0, 0, 0, 0, 128, 128},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.viewWidth) + " x " + std::to_string(row.viewHeight) + " asked " +
                     std::to_string(row.width) + " x " + std::to_string(row.height));
        CMacKorvantaView* pView = View(row.viewWidth, row.viewHeight);
        KV_REQUIRE_VIEW(pView);
        const std::unique_ptr<BitmapImageRep> thumbnail = pView->CreateThumbnail(row.width, row.height);
        ASSERT_NE(thumbnail, nullptr);
        EXPECT_EQ(thumbnail->pixelsWide(), 128);
        EXPECT_EQ(thumbnail->pixelsHigh(), 128);
        // Along the left column and the top row, away from the badge.
        for (int y = 0; y < 80; ++y)
        {
            const bool inside = y >= row.top && y < row.bottom && row.left == 0;
            EXPECT_EQ(At(*thumbnail, 0, y).a, inside ? 255 : 0) << "y " << y;
        }
        for (int x = 0; x < 80; ++x)
        {
            const bool inside = x >= row.left && x < row.right && row.top == 0;
            EXPECT_EQ(At(*thumbnail, x, 0).a, inside ? 255 : 0) << "x " << x;
        }
    }
}

TEST_F(ViewBitmapsTest, ThumbnailsCarryTheSmallIconInTheBottomRightCorner)
{
    CMacKorvantaView* pView = View(800, 400);
    KV_REQUIRE_VIEW(pView);
    std::ifstream in("bin/Resources/SmallAppIcon.png", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::unique_ptr<BitmapImageRep> icon = BitmapImageRep::fromData(bytes);
    ASSERT_NE(icon, nullptr) << "the application's small icon";
    const int side = icon->pixelsHigh();
    const std::unique_ptr<BitmapImageRep> thumbnail = pView->CreateThumbnail(128, 128);
    ASSERT_NE(thumbnail, nullptr);
    // Below the picture (rows 96..127) the icon lies over nothing: its own pixels.
    for (const auto& [x, y] :
         {std::pair{side / 2, side - 4}, std::pair{side / 2, side / 2 + 10}, std::pair{0, side - 1}})
    {
        const Rgba expected = At(*icon, x, y);
        const Rgba got = At(*thumbnail, 80 + x, 128 - side + y);
        EXPECT_EQ(got.a, expected.a) << x << ", " << y;
        if (expected.a == 255)
        {
            EXPECT_EQ(got.r, expected.r);
            EXPECT_EQ(got.b, expected.b);
        }
    }
    EXPECT_GT(At(*thumbnail, 80 + side / 2, 128 - side + side / 2 + 10).a, 0);
}

// RGB at the camera's prediction; with alpha over a transparent background, the background keeps
// alpha 0 and colour 0.
TEST_F(ViewBitmapsTest, BitmapsShowTheModelWhereTheCameraPutsIt)
{
    CMacKorvantaView* pView = View(320, 240);
    KV_REQUIRE_VIEW(pView);
    int x = 0, y = 0;
    Project(*pView, kTopCentroid, x, y);
    ASSERT_TRUE(x > 0 && x < 320 && y > 0 && y < 240) << x << ", " << y;
    const struct
    {
        int kind;
        int samples;
        Rgba corner;
    } rows[] = {
        {0, 3, Background()},
        {1, 3, {255, 255, 255, 255}}, // print bitmaps on white
        {2, 4, {0, 0, 0, 0}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE("kind " + std::to_string(row.kind));
        const std::unique_ptr<BitmapImageRep> bitmap = pView->CreateBitmapRep(320, 240, row.kind);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->samplesPerPixel(), row.samples);
        EXPECT_EQ(bitmap->hasAlpha(), row.kind == 2);
        EXPECT_TRUE(IsRed(At(*bitmap, x, y)));
        EXPECT_EQ(At(*bitmap, x, y).a, 255);
        for (const auto& [cx, cy] : {std::pair{0, 0}, std::pair{319, 239}})
        {
            const Rgba c = At(*bitmap, cx, cy);
            EXPECT_NEAR(c.r, row.corner.r, 1);
            EXPECT_NEAR(c.g, row.corner.g, 1);
            EXPECT_NEAR(c.b, row.corner.b, 1);
            EXPECT_EQ(c.a, row.corner.a);
        }
    }
    // The tiled render in a context of its own gives the same picture and leaves the view drawing.
    const std::unique_ptr<BitmapImageRep> tiled = pView->GetBitmapRepWithSize(320, 240, 0);
    ASSERT_NE(tiled, nullptr);
    EXPECT_EQ(tiled->samplesPerPixel(), 3);
    EXPECT_TRUE(IsRed(At(*tiled, x, y)));
    EXPECT_NEAR(At(*tiled, 0, 0).r, Background().r, 1);
    const std::unique_ptr<BitmapImageRep> after = pView->CreateBitmapRep(320, 240, 0);
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(IsRed(At(*after, x, y)));
}

// A view that never shows (the snapshot's) makes no context of its own, whatever asks it to; its
// pictures, each drawn on a context of the picture's own, are the window view's to the byte.
TEST_F(ViewBitmapsTest, AnOffScreenViewDrawsTheWindowViewsPicturesWithoutAContextOfItsOwn)
{
    CMacKorvantaView* pWindowView = View(200, 150);
    KV_REQUIRE_VIEW(pWindowView);
    KorvantaGLView offScreen(platform::Rect{0.0, 0.0, 200.0, 150.0}, KorvantaGLView::OffScreen{});
    offScreen.setModel(m_pModel);
    CMacKorvantaView* pView = offScreen.GetView();
    ASSERT_NE(pView, nullptr);
    EXPECT_FALSE(offScreen.makeCurrentContext());
    EXPECT_FALSE(pView->MakeCurrent());
    EXPECT_FALSE(offScreen.isAccelerated());
    int x = 0, y = 0;
    Project(*pView, kTopCentroid, x, y);
    // Smaller than the view, and larger than one tile of the off-screen context.
    for (const auto& [width, height] : {std::pair{200, 150}, std::pair{1100, 800}})
    {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::unique_ptr<BitmapImageRep> expected = pWindowView->CreateBitmapRep(width, height, 0);
        const std::unique_ptr<BitmapImageRep> picture = pView->CreateBitmapRep(width, height, 0);
        ASSERT_NE(expected, nullptr);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->pixelsWide(), width);
        ASSERT_EQ(picture->pixelsHigh(), height);
        ASSERT_EQ(picture->bytesPerRow(), expected->bytesPerRow());
        int differingRows = 0;
        for (int row = 0; row < height; ++row)
            differingRows += std::memcmp(picture->bitmapData() + row * picture->bytesPerRow(),
                                         expected->bitmapData() + row * expected->bytesPerRow(),
                                         static_cast<size_t>(width) * 3) != 0;
        EXPECT_EQ(differingRows, 0);
        if (width == 200)
        {
            EXPECT_TRUE(IsRed(At(*picture, x, y)));
        }
    }
    EXPECT_FALSE(offScreen.makeCurrentContext());
}

// Sizes are checked before anything is allocated or drawn.
TEST_F(ViewBitmapsTest, SizesNoBitmapCanHoldAreRefused)
{
    CMacKorvantaView* pView = View(64, 48);
    KV_REQUIRE_VIEW(pView);
    const struct
    {
        int width, height;
    } sizes[] = {{0, 10}, {10, 0}, {-5, 10}, {1 << 20, 1 << 20}, {100000, 2}};
    for (const auto& size : sizes)
    {
        m_log.clear();
        EXPECT_EQ(pView->CreateBitmapRep(size.width, size.height, 0), nullptr);
        EXPECT_EQ(m_log, "Cannot allocate bitmap of size " + std::to_string(size.width) + " x " +
                             std::to_string(size.height) + "\n");
        m_log.clear();
        EXPECT_EQ(pView->GetBitmapRepWithSize(size.width, size.height, 0), nullptr);
        EXPECT_FALSE(m_log.empty());
    }

    std::vector<unsigned char> memory(64 * 48 * 4);
    const struct
    {
        const char* what;
        int bytesPerPixel, rowBytes;
        void* memory;
        bool ok;
    } buffers[] = {
        {"RGB", 3, 64 * 3, memory.data(), true},
        {"RGBA", 4, 64 * 4, memory.data(), true},
        {"2 bytes a pixel", 2, 64 * 2, memory.data(), false},
        {"5 bytes a pixel", 5, 64 * 5, memory.data(), false},
        {"rows too short", 3, 64 * 3 - 1, memory.data(), false},
        {"no memory", 3, 64 * 3, nullptr, false},
    };
    for (const auto& buffer : buffers)
    {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(pView->RenderToBuffer(64, 48, buffer.bytesPerPixel, buffer.rowBytes, buffer.memory, 0),
                  buffer.ok)
            << buffer.what;
        const std::string err = ::testing::internal::GetCapturedStderr();
        const bool asserted =
            err.find("failed assertion `(bytesPerPixel == 3) || (bytesPerPixel == 4)'") != std::string::npos;
        EXPECT_EQ(asserted, buffer.bytesPerPixel != 3 && buffer.bytesPerPixel != 4) << buffer.what;
    }
}

// The front buffer is what the view last showed, its top row first (GL rows run bottom-up); its JPEG
// file goes where asked, or nowhere with the path in the log.
TEST_F(ViewBitmapsTest, TheFrontBufferAndItsJPEGFile)
{
    CMacKorvantaView* pView = View(160, 120);
    KV_REQUIRE_VIEW(pView);
    KorvantaGLView& glView = *m_views.back();
    // Shown: red above, blue below.
    ASSERT_TRUE(glView.makeCurrentContext());
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 60, 160, 60);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glView.swapBuffer();

    const std::unique_ptr<BitmapImageRep> front = pView->GrabFrontBuffer();
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->pixelsWide(), 160);
    EXPECT_EQ(front->pixelsHigh(), 120);
    EXPECT_EQ(front->samplesPerPixel(), 3);
    EXPECT_FALSE(front->hasAlpha());
    const struct
    {
        int x, y;
        Rgba color;
    } probes[] = {{0, 0, {255, 0, 0, 255}},
                  {159, 59, {255, 0, 0, 255}},
                  {0, 60, {0, 0, 255, 255}},
                  {159, 119, {0, 0, 255, 255}}};
    for (const auto& probe : probes)
    {
        const Rgba c = At(*front, probe.x, probe.y);
        EXPECT_EQ(c.r, probe.color.r) << probe.x << ", " << probe.y;
        EXPECT_EQ(c.b, probe.color.b) << probe.x << ", " << probe.y;
    }

    const fs::path good = m_dir / "front.jpg";
    pView->RenderToImage(reinterpret_cast<const unsigned short*>(ustring(good.string()).c_str()));
    EXPECT_EQ(m_log, "");
    std::ifstream in(good, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    const std::unique_ptr<BitmapImageRep> decoded = BitmapImageRep::fromData(bytes);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->pixelsWide(), 160);
    EXPECT_EQ(decoded->pixelsHigh(), 120);
    EXPECT_GT(At(*decoded, 80, 20).r, 200);
    EXPECT_GT(At(*decoded, 80, 100).b, 200);

    // A folder that is not there cannot be written, whoever runs the test.
    const fs::path bad = m_dir / "missing" / "front.jpg";
    pView->RenderToImage(reinterpret_cast<const unsigned short*>(ustring(bad.string()).c_str()));
    EXPECT_EQ(m_log, "WriteToFile failed for " + bad.string() + " in RenderToImage\n");
    EXPECT_FALSE(fs::exists(bad));
    EXPECT_FALSE(fs::exists(bad.parent_path()));

    // A write that fails part way (here: the process may not write a file that large) leaves the
    // previous picture under the name as it was, and nothing else beside it.
    {
        std::ofstream previous(good, std::ios::binary | std::ios::trunc);
        previous << "previous";
    }
    m_log.clear();
    struct rlimit saved
    {
    };
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    void (*const oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    pView->RenderToImage(reinterpret_cast<const unsigned short*>(ustring(good.string()).c_str()));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(m_log, "WriteToFile failed for " + good.string() + " in RenderToImage\n");
    std::ifstream again(good, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()),
              "previous");
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

} // namespace
