// The print view: raster pages rendered at the print resolution and placed on the page, hidden-line
// pages read back from what cairo recorded of a print operation, and the model view left as it was
// found after every page.
#include "app/printing/korvantaprintview.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/modelview/korvantaglview.h"
#include "app/modelview/mackorvantaview.h"
#include "app/printing/printoptions.h"
#include "foundation/ustring.h"
#include "geometry/point3d.h"
#include "geometry/transformation.h"
#include "model/components/component.h"
#include "model/components/componentdefinition.h"
#include "model/components/componentinstance.h"
#include "model/entity/entityset.h"
#include "model/entity/pointref.h"
#include "model/materials/dib.h"
#include "model/options/renderingoptions.h"
#include "model/root/korvantamodel.h"
#include "model/scenes/viewdefinition.h"
#include "model/styles/watermark.h"
#include "model/styles/watermarkmanager.h"
#include "model/text/text.h"
#include "model/topology/edgeuse.h"
#include "model/topology/face.h"
#include "model/topology/loop.h"
#include "model/topology/vertex.h"
#include "model/undo/undomanager.h"
#include "platform/images/bitmapimagerep.h"
#include "platform/printing/printing.h"
#include "platform/text/fonts.h"
#include "tests/support/profilewidth_helpers.h"
#include "tests/support/renderengine_helpers.h"
#include "tests/support/svgstrokes.h"

namespace
{

namespace fs = std::filesystem;
using platform::BitmapImageRep;
using platform::Rect;
using tavrel::geometry::CPoint3d;
using tavrel::geometry::CTransformation;
using tavrel::geometry::CVector3d;

// The sample's 40-inch box, every face red.
const char16_t kRedBox[] = u"bin/Resources/Samples/red-box.kvr";

// A print view whose bitmaps are plain grey, rendered only in the record of what the model view was
// like while each was asked for.
class RecordingPrintView : public KorvantaPrintView
{
public:
    using KorvantaPrintView::KorvantaPrintView;

    struct Render
    {
        int width, height;
        double lineScale;
        bool bPrinting;
        double l, r, b, t;
        bool bAdjusted;
    };
    std::vector<Render> renders;

    // drawRect as a print operation calls it, into the context.
    void DrawRectInto(cairo_t* cr, Rect rect)
    {
        setDrawingContext(cr);
        drawRect(rect);
        setDrawingContext(nullptr);
    }

protected:
    std::unique_ptr<BitmapImageRep> RenderBitmap(int width, int height) override
    {
        Render render{width, height, GetView()->GetLineWidthScale(), GetView()->IsPrinting(), 0, 0, 0,
                      0,     false};
        render.bAdjusted = GetView()->GetViewDefinition()->GetFrustum(render.l, render.r, render.b, render.t);
        renders.push_back(render);
        std::unique_ptr<BitmapImageRep> bitmap = BitmapImageRep::create(
            width, height, 8, 3, false, false, BitmapImageRep::ColorSpace::CalibratedRGB, 0, 0, 0);
        if (bitmap)
            std::fill_n(bitmap->bitmapData(), bitmap->bitmapDataSize(), 128);
        return bitmap;
    }
};

// The ink a page leaves, in the page's y-up coordinates.
struct Ink
{
    double x = 0, y = 0, width = 0, height = 0;
};
Ink DrawPage(RecordingPrintView& view, Rect rect)
{
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 1.0, -1.0);
    view.DrawRectInto(cr, rect);
    cairo_destroy(cr);
    Ink ink;
    double y = 0.0;
    cairo_recording_surface_ink_extents(surface, &ink.x, &y, &ink.width, &ink.height);
    ink.y = -(y + ink.height);
    cairo_surface_destroy(surface);
    return ink;
}

class PrintViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::EnsureRenderEngine();
        ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
        m_pModel = new CKorvantaModel;
        ASSERT_TRUE(m_pModel->LoadFile(kRedBox));
        m_dir =
            fs::temp_directory_path() /
            ("kv_printview_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        // The views' GL objects go with their contexts, before the views.
        for (const std::unique_ptr<KorvantaGLView>& glView : m_views)
            glView->GetView()->ReleaseGLObjects();
        m_views.clear();
        m_pModel->Release();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // A model view of the size at the model's camera; null without GL.
    CMacKorvantaView* View(int width, int height)
    {
        auto glView = std::make_unique<KorvantaGLView>(
            Rect{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)});
        if (glView->openGLContext() == nullptr || glView->GetView() == nullptr)
            return nullptr;
        glView->setModel(m_pModel);
        m_views.push_back(std::move(glView));
        return m_views.back()->GetView();
    }
    static std::shared_ptr<PrintOptions> Options(double widthInches, double heightInches, bool bFit,
                                                 float ppi, float lineWeight, int pages = 1,
                                                 bool bVector = false)
    {
        auto options = std::make_shared<PrintOptions>();
        options->setPrintWidth(static_cast<float>(widthInches));
        options->setPrintHeight(static_cast<float>(heightInches));
        options->setFitToPage(bFit);
        options->setPixelsPerInch(ppi);
        options->setLineWeight(lineWeight);
        options->setNumberOfPages(pages);
        options->setVectorMode(bVector);
        return options;
    }

    CKorvantaModel* m_pModel = nullptr;
    std::vector<std::unique_ptr<KorvantaGLView>> m_views;
    fs::path m_dir;
};

#define KV_REQUIRE_VIEW(view)                                                                                \
    if ((view) == nullptr)                                                                                   \
    GTEST_SKIP() << "no GL context"

// A one-page raster print draws the whole picture from (0, 0) whatever rectangle is asked for, fitted
// to the view's shape and centred when fit to page is on, as a bitmap of trunc(ppi / 72 x points)
// pixels. The line-width scale is the line weight in pixels while the bitmap renders, when above 1;
// the view is printing meanwhile; both are put back, and the frustum is untouched.
TEST_F(PrintViewTest, OnePageRasterDrawsTheWholePictureAtItsResolution)
{
    struct Case
    {
        int viewportWidth, viewportHeight;
        bool bFit;
        float ppi, weight;
        Rect expected;
        int pixelWidth, pixelHeight;
        double lineScale; // 0: the view's own
    };
    const Case cases[] = {
        {200, 100, true, 150, 0.5f, {0, 72, 288, 144}, 600, 300, 0.5 / 72 * 150},
        {200, 100, true, 72, 0.5f, {0, 72, 288, 144}, 288, 144, 0.0},
        {200, 100, true, 300, 0.5f, {0, 72, 288, 144}, 1200, 600, 0.5 / 72 * 300},
        {200, 100, false, 150, 0.5f, {0, 0, 288, 288}, 600, 600, 0.5 / 72 * 150},
        {100, 200, true, 100, 1.0f, {72, 0, 144, 288}, 200, 400, 100.0 / 72},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.viewportWidth << "x" << c.viewportHeight << " fit " << c.bFit << " at " << c.ppi);
        CMacKorvantaView* pView = View(c.viewportWidth, c.viewportHeight);
        KV_REQUIRE_VIEW(pView);
        const double scaleBefore = pView->GetLineWidthScale();
        double l, r, b, t;
        pView->GetViewDefinition()->GetFrustum(l, r, b, t);
        RecordingPrintView printView(pView, nullptr, Options(4, 4, c.bFit, c.ppi, c.weight));
        for (const Rect& asked : {Rect{0, 0, 288, 288}, Rect{100, 50, 30, 40}})
        {
            const Ink ink = DrawPage(printView, asked);
            EXPECT_NEAR(ink.x, c.expected.x, 1e-6);
            EXPECT_NEAR(ink.y, c.expected.y, 1e-6);
            EXPECT_NEAR(ink.width, c.expected.width, 1e-6);
            EXPECT_NEAR(ink.height, c.expected.height, 1e-6);
        }
        ASSERT_EQ(printView.renders.size(), 2u);
        const RecordingPrintView::Render& render = printView.renders[0];
        EXPECT_EQ(render.width, c.pixelWidth);
        EXPECT_EQ(render.height, c.pixelHeight);
        EXPECT_NEAR(render.lineScale, c.lineScale > 0.0 ? c.lineScale : scaleBefore, 1e-6);
        EXPECT_TRUE(render.bPrinting);
        EXPECT_FALSE(render.bAdjusted);
        EXPECT_EQ(pView->GetLineWidthScale(), scaleBefore);
        EXPECT_FALSE(pView->IsPrinting());
        double l2, r2, b2, t2;
        EXPECT_FALSE(pView->GetViewDefinition()->GetFrustum(l2, r2, b2, t2));
        EXPECT_EQ(std::vector<double>({l, r, b, t}), std::vector<double>({l2, r2, b2, t2}));
    }
}

// A default print of each sample (the print options as a document first makes them: fit to page on
// the shared print info) puts the whole picture of the window on one page, filling the printable
// area inside the paper's margins across its width or its height, centred in the other.
TEST_F(PrintViewTest, DefaultPrintsOfTheSamplesFillThePrintableArea)
{
    for (const char16_t* sample : {u"bin/Resources/Samples/components.kvr",
                                   u"bin/Resources/Samples/red-box.kvr", u"bin/Resources/Samples/scenes.kvr"})
    {
        SCOPED_TRACE(ustring(sample).utf8());
        auto* pModel = new CKorvantaModel;
        ASSERT_TRUE(pModel->LoadFile(sample));
        {
            KorvantaGLView glView(Rect{0.0, 0.0, 640.0, 480.0});
            glView.setModel(pModel);
            CMacKorvantaView* pView = glView.GetView();
            if (glView.openGLContext() == nullptr || pView == nullptr)
            {
                pModel->Release();
                GTEST_SKIP() << "no GL context";
            }
            auto info = std::make_shared<platform::PrintInfo>(*platform::PrintInfo::sharedPrintInfo());
            auto options = std::make_shared<PrintOptions>();
            options->setFrom(pModel);
            ASSERT_TRUE(options->makeConsistentWith(pView, info.get()));
            EXPECT_EQ(options->numberOfPagesFor(info.get()), 1);
            const Rect printable = maximizePrintArea(*info, false);

            RecordingPrintView printView(pView, info.get(), options);
            const std::shared_ptr<platform::PrintOperation> operation =
                platform::PrintOperation::printOperationWithView(&printView, info);
            printView.beginDocument();
            const std::vector<platform::PrintPage> pages = operation->paginate();
            ASSERT_EQ(pages.size(), 1u);
            const platform::PrintPage& page = pages[0];
            const Ink ink = DrawPage(printView, page.rect);
            printView.endDocument();
            // The picture's ink where the page puts it on the paper.
            const double x = page.placement.x + (ink.x - page.rect.x) * page.scale;
            const double y = page.placement.y + (ink.y - page.rect.y) * page.scale;
            const double w = ink.width * page.scale, h = ink.height * page.scale;
            EXPECT_GE(x, printable.x - 0.5);
            EXPECT_GE(y, printable.y - 0.5);
            EXPECT_LE(x + w, printable.x + printable.width + 0.5);
            EXPECT_LE(y + h, printable.y + printable.height + 0.5);
            EXPECT_TRUE(std::fabs(w - printable.width) < 1.0 || std::fabs(h - printable.height) < 1.0)
                << w << " x " << h << " on " << printable.width << " x " << printable.height;
            EXPECT_NEAR(x + w / 2.0, printable.x + printable.width / 2.0, 1.0);
            EXPECT_NEAR(y + h / 2.0, printable.y + printable.height / 2.0, 1.0);
            pView->ReleaseGLObjects();
        }
        pModel->Release();
    }
}

// A raster print draws the window's lines as wide as its line weight makes them at its resolution:
// the box's profile, measured where the camera puts it in the rendered picture, is the profile width
// times line weight / 72 x ppi, of which the half beside the box shows (a window smaller than the
// picture, so the picture does not narrow them further).
TEST_F(PrintViewTest, RasterPrintsDrawProfilesAsWideAsTheirResolutionMakesThem)
{
    // Keeps a copy of the picture it renders.
    class PicturePrintView : public KorvantaPrintView
    {
    public:
        using KorvantaPrintView::KorvantaPrintView;
        std::unique_ptr<BitmapImageRep> picture;

        void DrawRectInto(cairo_t* cr, Rect rect)
        {
            setDrawingContext(cr);
            drawRect(rect);
            setDrawingContext(nullptr);
        }

    protected:
        std::unique_ptr<BitmapImageRep> RenderBitmap(int width, int height) override
        {
            std::unique_ptr<BitmapImageRep> bitmap = KorvantaPrintView::RenderBitmap(width, height);
            if (bitmap)
                picture = bitmap->redrawnAsRGBA();
            return bitmap;
        }
    };
    CMacKorvantaView* pView = View(200, 150);
    KV_REQUIRE_VIEW(pView);
    for (const float ppi : {300.0f, 600.0f})
    {
        SCOPED_TRACE(ppi);
        // A picture of 1 x 0.75 inches: small, and as wide as the rule allows.
        PicturePrintView printView(pView, nullptr, Options(1, 0.75, true, ppi, 0.5f));
        cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
        cairo_t* cr = cairo_create(surface);
        printView.DrawRectInto(cr, Rect{0, 0, 72, 54});
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        ASSERT_NE(printView.picture, nullptr);
        EXPECT_EQ(printView.picture->pixelsWide(), static_cast<int>(ppi));
        const double expected = kvtest::ShownProfileWidth(
            kvtest::ScaledLineWidth(kvtest::ProfileWidth(m_pModel), 0.5 / 72.0 * ppi));
        EXPECT_NEAR(kvtest::MeasureProfileWidth(*printView.picture, m_pModel), expected, 1.0);
    }
}

// A page of a print of several shows its part of the picture: the frustum is narrowed to the part of
// the frame the page covers while it draws, and put back (not adjusted) afterwards. Pages narrower or
// lower than a point draw nothing.
TEST_F(PrintViewTest, PagesOfSeveralNarrowTheFrustumAndPutItBack)
{
    CMacKorvantaView* pView = View(200, 100);
    KV_REQUIRE_VIEW(pView);
    double l, r, b, t;
    pView->GetViewDefinition()->GetFrustum(l, r, b, t);
    RecordingPrintView printView(pView, nullptr, Options(8, 4, false, 72, 0.5f, 2));
    EXPECT_EQ(printView.frame().width, 576);
    EXPECT_EQ(printView.frame().height, 288);
    platform::PageRange range;
    EXPECT_FALSE(printView.knowsPageRange(range));
    EXPECT_EQ(range.location, 1);
    EXPECT_EQ(range.length, 2);

    const Ink ink = DrawPage(printView, Rect{288, 0, 288, 288});
    ASSERT_EQ(printView.renders.size(), 1u);
    const RecordingPrintView::Render& render = printView.renders[0];
    EXPECT_TRUE(render.bAdjusted);
    EXPECT_NEAR(render.l, l + (r - l) / 2, 1e-9);
    EXPECT_NEAR(render.r, r, 1e-9);
    EXPECT_NEAR(render.b, b, 1e-9);
    EXPECT_NEAR(render.t, t, 1e-9);
    // The page's own rectangle, not the whole picture.
    EXPECT_NEAR(ink.x, 288, 1e-6);
    double l2, r2, b2, t2;
    EXPECT_FALSE(pView->GetViewDefinition()->GetFrustum(l2, r2, b2, t2));
    EXPECT_EQ(std::vector<double>({l, r, b, t}), std::vector<double>({l2, r2, b2, t2}));

    for (const Rect& tiny : {Rect{0, 0, 0.5, 100}, Rect{0, 0, 100, 0.99}})
    {
        const Ink none = DrawPage(printView, tiny);
        EXPECT_EQ(none.width * none.height, 0.0);
    }
    EXPECT_EQ(printView.renders.size(), 1u);
}

// A screen image belongs to the whole picture, not to each page: in a print of two pages side by side,
// an image placed at the picture's top-left corner shows on the first page's corner alone, as large
// as a tenth of the whole picture's height, and the view keeps no picture of the print afterwards.
TEST_F(PrintViewTest, AScreenImageLiesOnceOverThePagesOfAPrint)
{
    class PagesPrintView : public KorvantaPrintView
    {
    public:
        using KorvantaPrintView::KorvantaPrintView;
        std::vector<std::unique_ptr<BitmapImageRep>> pages;

        void DrawRectInto(cairo_t* cr, Rect rect)
        {
            setDrawingContext(cr);
            drawRect(rect);
            setDrawingContext(nullptr);
        }

    protected:
        std::unique_ptr<BitmapImageRep> RenderBitmap(int width, int height) override
        {
            std::unique_ptr<BitmapImageRep> bitmap = KorvantaPrintView::RenderBitmap(width, height);
            if (bitmap)
                pages.push_back(bitmap->redrawnAsRGBA());
            return bitmap;
        }
    };
    CMacKorvantaView* pView = View(200, 100);
    KV_REQUIRE_VIEW(pView);
    const uint8_t colour[3] = {10, 200, 120};
    {
        CUndoSuspend suspend(true);
        std::vector<unsigned char> texels;
        for (int i = 0; i < 8 * 8; ++i)
            texels.insert(texels.end(), std::begin(colour), std::end(colour));
        auto* pDib = new CDib();
        ASSERT_TRUE(pDib->Create(8, 8, 24, texels.data(), 1.0));
        auto* pImage = new CWatermark(u"Corner");
        pImage->SetDib(pDib);
        pImage->SetPositioned(true);
        pImage->SetPosition(0);
        pImage->SetScale(0.1);
        pImage->SetAlphaScale(1.0);
        pImage->SetBackground(false);
        m_pModel->GetWatermarkManager()->AddWatermark(pImage);
        pView->GetRenderingOptions()->SetDisplayWatermarks(true);
    }
    // 8 x 4 inches at 36 pixels an inch: two pages of 144 x 144 pixels; the image is 14.4 pixels square.
    PagesPrintView printView(pView, nullptr, Options(8, 4, false, 36, 0.5f, 2));
    cairo_surface_t* surface = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr);
    cairo_t* cr = cairo_create(surface);
    for (const Rect& page : {Rect{0, 0, 288, 288}, Rect{288, 0, 288, 288}})
        printView.DrawRectInto(cr, page);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    ASSERT_EQ(printView.pages.size(), 2u);
    for (size_t page = 0; page < 2; ++page)
    {
        SCOPED_TRACE(page == 0 ? "left page" : "right page");
        const BitmapImageRep& picture = *printView.pages[page];
        ASSERT_EQ(picture.pixelsWide(), 144);
        ASSERT_EQ(picture.pixelsHigh(), 144);
        int inCorner = 0, elsewhere = 0;
        for (int y = 0; y < 144; ++y)
            for (int x = 0; x < 144; ++x)
            {
                uint8_t rgba[4];
                picture.colorAt(x, y, rgba);
                if (std::abs(rgba[0] - colour[0]) > 2 || std::abs(rgba[1] - colour[1]) > 2 ||
                    std::abs(rgba[2] - colour[2]) > 2)
                    continue;
                (page == 0 && x < 16 && y < 16 ? inCorner : elsewhere) += 1;
            }
        EXPECT_GE(inCorner, page == 0 ? 13 * 13 : 0);
        EXPECT_EQ(elsewhere, 0);
    }
    EXPECT_FALSE(pView->GetPicture().bSet);
}

// The pixels a page observer's recording shows at 4 pixels a point, y down as the paper is.
struct PagePixels
{
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
    uint32_t At(double x, double y) const
    {
        const int px = static_cast<int>(x * 4), py = static_cast<int>(y * 4);
        return px >= 0 && py >= 0 && px < width && py < height ? argb[static_cast<size_t>(py) * width + px]
                                                               : 0;
    }
};
PagePixels Rasterise(cairo_surface_t* recording, platform::Size paper)
{
    PagePixels pixels;
    pixels.width = static_cast<int>(paper.width * 4);
    pixels.height = static_cast<int>(paper.height * 4);
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.width, pixels.height);
    cairo_t* cr = cairo_create(image);
    cairo_scale(cr, 4, 4);
    cairo_set_source_surface(cr, recording, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < pixels.height; ++y)
    {
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image) + y * stride);
        pixels.argb.insert(pixels.argb.end(), row, row + pixels.width);
    }
    cairo_surface_destroy(image);
    return pixels;
}

// A preview page frames the page in light grey and the fitted picture in red, both over the picture;
// a view twice as wide as high on a square page gets its picture centred with half the height. A page
// that is not a preview has no frames.
TEST_F(PrintViewTest, PreviewPagesFrameThePageAndThePicture)
{
    CMacKorvantaView* pView = View(200, 100);
    KV_REQUIRE_VIEW(pView);
    const uint32_t kGrey = 0xFFAAAAAA, kRed = 0xFFFF0000;
    for (const bool bPreview : {true, false})
    {
        SCOPED_TRACE(bPreview ? "preview" : "saved");
        RecordingPrintView printView(pView, nullptr, Options(4, 4, true, 72, 0.5f));
        auto info = std::make_shared<platform::PrintInfo>();
        info->setJobDisposition(bPreview ? platform::kPrintPreviewJob : platform::kPrintSaveJob);
        info->setSavePath((m_dir / "page.pdf").string());
        const std::shared_ptr<platform::PrintOperation> operation =
            platform::PrintOperation::printOperationWithView(&printView, info);
        operation->setShowsPrintPanel(false);
        PagePixels page;
        operation->setPageObserver([&](int, platform::Size paper, cairo_surface_t* recording)
                                   { page = Rasterise(recording, paper); });
        ASSERT_TRUE(operation->runOperation()) << operation->lastError();
        const std::vector<platform::PrintPage> pages = operation->paginate();
        ASSERT_EQ(pages.size(), 1u);
        // The page's corners on the paper, y down.
        const double left = pages[0].placement.x, bottom = 792 - pages[0].placement.y;
        const double right = left + 288, top = bottom - 288;
        // Just inside each side of the page, half a point in; the grey bitmap fills the middle band.
        EXPECT_EQ(page.At(left + 0.5, bottom - 30), bPreview ? kGrey : 0u);
        EXPECT_EQ(page.At(right - 0.5, top + 30), bPreview ? kGrey : 0u);
        EXPECT_EQ(page.At(left + 144, top + 0.5), bPreview ? kGrey : 0u);
        // The picture's band: 72 points from the page's top and bottom.
        const double in = bPreview ? 0.5 : 2.0;
        EXPECT_EQ(page.At(left + 144, top + 72 + in), bPreview ? kRed : 0xFF808080);
        EXPECT_EQ(page.At(left + 144, bottom - 72 - in), bPreview ? kRed : 0xFF808080);
        EXPECT_EQ(page.At(left + 144, top + 144), 0xFF808080u);
        EXPECT_EQ(page.At(left + 144, top + 50), 0u);
    }
}

// How close a stroke's end lands to its projected corner on the paper. cairo keeps paths in 24.8 fixed
// point of device units: with device units of a point a coordinate could miss by half of 1/256 point.
constexpr double kEndpointTolerance = 1e-3;

// What a command writes to its standard output.
std::string CommandOutput(const std::string& command)
{
    std::string output;
    if (std::FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[1024];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

// The box's corners.
std::vector<CPoint3d> BoxCorners()
{
    std::vector<CPoint3d> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back((i & 1) * 40.0, ((i >> 1) & 1) * 40.0, ((i >> 2) & 1) * 40.0);
    return corners;
}

// A hidden-line page of the box seen from above a corner, printed to a PDF file and read back from
// the operation's recording of the page: its nine visible edges, the six of its outline at the
// profile width (silhouette width 3 times the weight 0.5), the three inner ones at the weight, every
// end on a projected corner through the page's fitting and its place on the paper within a thousandth
// of a point; the PDF keeps its Letter page and its text.
TEST_F(PrintViewTest, HiddenLinePagesStrokeTheVisibleEdges)
{
    CMacKorvantaView* pView = View(400, 300);
    KV_REQUIRE_VIEW(pView);
    CRenderingOptions* pOptions = m_pModel->GetRenderingOptions();
    {
        // The model's settings as its file brings them, outside any undo operation.
        CUndoSuspend suspend(true);
        pOptions->SetRenderMode(1);
        pOptions->SetDrawSilhouettes(true);
        pOptions->SetSilhouetteWidth(3);
    }
    CViewDefinition* pDefinition = pView->GetViewDefinition();
    pDefinition->SetEyeTargetUp(CPoint3d(110, -70, 100), CPoint3d(20, 20, 20), CVector3d(0, 0, 1));
    pDefinition->SetPerspective(true);
    pDefinition->SetFOV(35.0);
    // A text on the box's top, without its leader: text, not lines.
    {
        CUndoSuspend suspend;
        auto* pText = new CText(CString(u"Korvanta print note"), kALeaderPushpin,
                                CPointRef(CPoint3d(20, 20, 40)), CVector3d(0, 0, 10), true);
        m_pModel->GetRootComponent()->AddEntity(pText);
        pText->SetLeaderShown(false);
    }

    auto info = std::make_shared<platform::PrintInfo>();
    info->setJobDisposition(platform::kPrintSaveJob);
    info->setSavePath((m_dir / "page.pdf").string());
    const std::shared_ptr<PrintOptions> options = Options(1, 1, true, 150, 0.5f, 1, true);
    ASSERT_TRUE(options->makeConsistentWith(pView, info.get()));
    KorvantaPrintView printView(pView, info.get(), options);
    const std::shared_ptr<platform::PrintOperation> operation =
        platform::PrintOperation::printOperationWithView(&printView, info);
    operation->setShowsPrintPanel(false);
    std::vector<kvtest::SvgPath> paths;
    platform::Size paper;
    operation->setPageObserver(
        [&](int, platform::Size size, cairo_surface_t* recording)
        {
            paper = size;
            paths = kvtest::ReadRecordingPaths(recording, size.width, size.height);
        });
    ASSERT_TRUE(operation->runOperation()) << operation->lastError();
    const std::vector<platform::PrintPage> pages = operation->paginate();
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(fs::file_size(m_dir / "page.pdf") > 0);

    // Where each corner lands on the paper (y down): its window point scaled onto the page.
    const Rect page = printView.bounds();
    std::vector<kvtest::SvgPoint> expected;
    for (const CPoint3d& corner : BoxCorners())
    {
        CPoint3d window;
        ASSERT_TRUE(pDefinition->Project(corner, window));
        const double x = window.m_x * page.width / 400.0;
        const double y = (300.0 - window.m_y) * page.height / 300.0;
        expected.push_back({pages[0].placement.x + x, paper.height - (pages[0].placement.y + y)});
    }
    // Segments of one width gathered into one stroke, those meeting end to end one line with bevelled
    // corners: the outline closed all round, the inner edges' Y as two lines.
    int segments = 0, profiles = 0, inner = 0;
    for (const kvtest::SvgPath& stroke : paths)
    {
        if (!stroke.bStroke)
            continue;
        const std::vector<std::pair<kvtest::SvgPoint, kvtest::SvgPoint>> pieces = kvtest::SegmentsOf(stroke);
        const int n = static_cast<int>(pieces.size());
        segments += n;
        const bool bProfile = std::fabs(stroke.width - 1.5) < 1e-6;
        profiles += bProfile ? n : 0;
        inner += std::fabs(stroke.width - 0.5) < 1e-6 ? n : 0;
        EXPECT_EQ(stroke.join, "bevel");
        EXPECT_EQ(stroke.subpaths.size(), bProfile ? 1u : 2u);
        EXPECT_EQ(stroke.closed, std::vector<bool>(stroke.subpaths.size(), bProfile));
        for (const auto& [from, to] : pieces)
        {
            for (const kvtest::SvgPoint& end : {from, to})
            {
                double nearest = 1e9;
                for (const kvtest::SvgPoint& corner : expected)
                    nearest =
                        std::min(nearest, std::max(std::fabs(end.x - corner.x), std::fabs(end.y - corner.y)));
                EXPECT_LE(nearest, kEndpointTolerance) << end.x << ", " << end.y;
            }
        }
    }
    EXPECT_EQ(segments, 9);
    EXPECT_EQ(profiles, 6);
    EXPECT_EQ(inner, 3);
    // The model's text is text on the page.
    const std::string pdf = "'" + (m_dir / "page.pdf").string() + "'";
    const std::string text = CommandOutput("pdftotext " + pdf + " -");
    EXPECT_NE(text.find("Korvanta print note"), std::string::npos) << text;
    // Finer device units leave the paper as it was.
    const std::string pdfInfo = CommandOutput("pdfinfo " + pdf);
    EXPECT_NE(pdfInfo.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << pdfInfo;
    // The page left the view as it found it.
    int viewport[4];
    pDefinition->GetViewport(viewport);
    EXPECT_EQ(viewport[2], 400);
    EXPECT_EQ(viewport[3], 300);
}

// ---- the side of a face the eye sees

// A face of the model placed in model space: its outer loop's corners and the plane they span, its
// front side the one its loop turns counter-clockwise about.
struct PlacedFace
{
    std::vector<CPoint3d> corners;
    CVector3d normal;
    double offset = 0.0;
    double Side(const CPoint3d& p) const { return normal.Dot(p - CPoint3d(0, 0, 0)) + offset; }
    CPoint3d Centre() const
    {
        CVector3d sum(0, 0, 0);
        for (const CPoint3d& p : corners)
            sum += p - CPoint3d(0, 0, 0);
        return CPoint3d(0, 0, 0) + sum * (1.0 / static_cast<double>(corners.size()));
    }
    // Whether the segment from a to b passes through the face short of b.
    bool Blocks(const CPoint3d& a, const CPoint3d& b) const
    {
        const double da = Side(a), db = Side(b);
        if (da * db >= 0.0 || std::fabs(db) < 1e-6)
            return false;
        const CPoint3d hit = a + (b - a) * (da / (da - db));
        // Inside the loop, seen along the normal's largest component.
        const int drop = std::fabs(normal.m_x) > std::fabs(normal.m_y)
                             ? (std::fabs(normal.m_x) > std::fabs(normal.m_z) ? 0 : 2)
                             : (std::fabs(normal.m_y) > std::fabs(normal.m_z) ? 1 : 2);
        auto uv = [drop](const CPoint3d& p)
        {
            return drop == 0   ? std::pair(p.m_y, p.m_z)
                   : drop == 1 ? std::pair(p.m_z, p.m_x)
                               : std::pair(p.m_x, p.m_y);
        };
        const auto [hu, hv] = uv(hit);
        bool inside = false;
        for (size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++)
        {
            const auto [ui, vi] = uv(corners[i]);
            const auto [uj, vj] = uv(corners[j]);
            if ((vi > hv) != (vj > hv) && hu < (uj - ui) * (hv - vi) / (vj - vi) + ui)
                inside = !inside;
        }
        return inside;
    }
};

// Every face of a component and of the instances in it, placed by the instances.
void PlaceFaces(CComponent* pComponent, const CTransformation& T, std::vector<PlacedFace>& out)
{
    std::unique_ptr<IEntityIterator> it(pComponent->CreateIterator());
    CEntity* pEntity = nullptr;
    while (it && it->Next(pEntity))
    {
        if (auto* pInstance = dynamic_cast<CComponentInstance*>(pEntity))
        {
            PlaceFaces(pInstance->GetDefinition(), T * pInstance->GetTransform(), out);
            continue;
        }
        auto* pFace = dynamic_cast<CFace*>(pEntity);
        if (pFace == nullptr)
            continue;
        PlacedFace face;
        CEdgeUse* pUse = pFace->GetOuterLoop()->GetFirstEdgeUse();
        for (int k = pFace->GetOuterLoop()->CountEdges(); k > 0; --k, pUse = pUse->GetNext())
            face.corners.push_back(T * pUse->GetStart()->GetPosition());
        // Newell's normal of the placed corners: the loop's turn, not the plane the face stores.
        CVector3d n(0, 0, 0);
        for (size_t i = 0; i < face.corners.size(); ++i)
        {
            const CPoint3d& a = face.corners[i];
            const CPoint3d& b = face.corners[(i + 1) % face.corners.size()];
            n += CVector3d((a.m_y - b.m_y) * (a.m_z + b.m_z), (a.m_z - b.m_z) * (a.m_x + b.m_x),
                           (a.m_x - b.m_x) * (a.m_y + b.m_y));
        }
        face.normal = n * (1.0 / n.Length());
        face.offset = -face.normal.Dot(face.corners[0] - CPoint3d(0, 0, 0));
        out.push_back(face);
    }
}

// The vector print of the components sample from outside, at a grazing angle along the crates' fronts
// and from inside a crate: at the middle of every face the eye sees unhidden, the page shows the face's
// pine where the eye is on its front side and the back colour where it is behind it. The crates are
// instances moved from where their definition holds them, so a face judged where its definition puts
// it would show the wrong side.
// A suite of its own, so a process of its own: run in one process after the preview test above, the
// leak checker reports a cairo recording left at exit, which neither test leaves alone.
class PrintSideTest : public PrintViewTest
{
};

TEST_F(PrintSideTest, VectorPagesShowTheSideOfEveryFaceTheEyeSees)
{
    m_pModel->Release();
    m_pModel = new CKorvantaModel;
    ASSERT_TRUE(m_pModel->LoadFile(u"bin/Resources/Samples/components.kvr"));
    CMacKorvantaView* pView = View(400, 300);
    KV_REQUIRE_VIEW(pView);
    CRenderingOptions* pOptions = m_pModel->GetRenderingOptions();
    {
        // The model's settings as its file brings them, outside any undo operation.
        CUndoSuspend suspend(true);
        pOptions->SetRenderMode(2);
        // Pure blue behind, where the pine (200, 160, 100) is red before blue, however lit.
        pOptions->SetFaceBackColor(tavrel::utils::CColor(0, 0, 255, 255));
    }
    std::vector<PlacedFace> faces;
    PlaceFaces(m_pModel->GetRootComponent(), CTransformation(), faces);
    // Five crates of six faces.
    ASSERT_EQ(faces.size(), 30u);

    struct Case
    {
        const char* name;
        CPoint3d eye, target;
        int minFronts, minBacks;
    };
    const Case cases[] = {
        {"corner", {-150, -200, 180}, {40, 40, 20}, 3, 0},
        {"low, from the side", {-200, 12, 3}, {40, 30, 12}, 2, 0},
        {"grazing along the row's fronts", {-120, -1, 30}, {40, 10, 12}, 2, 0},
        {"inside the first crate", {12, 3, 12}, {12, 24, 12}, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CViewDefinition* pDefinition = pView->GetViewDefinition();
        pDefinition->SetEyeTargetUp(c.eye, c.target, CVector3d(0, 0, 1));
        pDefinition->SetPerspective(true);
        pDefinition->SetFOV(60.0);
        auto info = std::make_shared<platform::PrintInfo>();
        info->setJobDisposition(platform::kPrintSaveJob);
        info->setSavePath((m_dir / "page.pdf").string());
        const std::shared_ptr<PrintOptions> options = Options(4, 3, true, 150, 0.5f, 1, true);
        ASSERT_TRUE(options->makeConsistentWith(pView, info.get()));
        KorvantaPrintView printView(pView, info.get(), options);
        const std::shared_ptr<platform::PrintOperation> operation =
            platform::PrintOperation::printOperationWithView(&printView, info);
        operation->setShowsPrintPanel(false);
        PagePixels page;
        platform::Size paper;
        operation->setPageObserver(
            [&](int, platform::Size size, cairo_surface_t* recording)
            {
                paper = size;
                page = Rasterise(recording, size);
            });
        ASSERT_TRUE(operation->runOperation()) << operation->lastError();
        const std::vector<platform::PrintPage> pages = operation->paginate();
        ASSERT_EQ(pages.size(), 1u);
        const Rect bounds = printView.bounds();
        auto onPaper = [&](const CPoint3d& p, double& x, double& y)
        {
            CPoint3d window;
            if (!pDefinition->Project(p, window) || window.m_z < 0.0 || window.m_z > 1.0)
                return false;
            x = pages[0].placement.x + window.m_x * bounds.width / 400.0;
            y = paper.height - (pages[0].placement.y + (300.0 - window.m_y) * bounds.height / 300.0);
            return window.m_x > 8 && window.m_x < 392 && window.m_y > 8 && window.m_y < 292;
        };
        int fronts = 0, backs = 0;
        for (const PlacedFace& face : faces)
        {
            const double eyeSide = face.Side(c.eye);
            // Edge-on or nearly: the face is its edges.
            if (std::fabs(eyeSide) < 0.5)
                continue;
            const CPoint3d centre = face.Centre();
            bool bHidden = false;
            for (const PlacedFace& other : faces)
                bHidden = bHidden || (&other != &face && other.Blocks(c.eye, centre));
            double x = 0, y = 0;
            if (bHidden || !onPaper(centre, x, y))
                continue;
            // The middle must lie well inside the face's outline on the paper, clear of its edges' strokes.
            std::vector<std::pair<double, double>> outline;
            for (const CPoint3d& corner : face.corners)
            {
                double cx = 0, cy = 0;
                onPaper(corner, cx, cy);
                outline.emplace_back(cx, cy);
            }
            bool bRoomy = true;
            for (size_t i = 0; i < outline.size(); ++i)
            {
                const auto [ax, ay] = outline[i];
                const auto [bx, by] = outline[(i + 1) % outline.size()];
                const double length2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
                const double t =
                    length2 > 0.0
                        ? std::clamp(((x - ax) * (bx - ax) + (y - ay) * (by - ay)) / length2, 0.0, 1.0)
                        : 0.0;
                bRoomy = bRoomy && std::hypot(ax + t * (bx - ax) - x, ay + t * (by - ay) - y) > 2.0;
            }
            if (!bRoomy)
                continue;
            const uint32_t argb = page.At(x, y);
            const int red = (argb >> 16) & 0xFF, blue = argb & 0xFF;
            const bool bFrontSeen = eyeSide > 0.0;
            (bFrontSeen ? fronts : backs) += 1;
            EXPECT_EQ(red > blue, bFrontSeen) << "face at " << centre.m_x << ", " << centre.m_y << ", "
                                              << centre.m_z << ": 0x" << std::hex << argb;
        }
        EXPECT_GE(fronts, c.minFronts);
        EXPECT_GE(backs, c.minBacks);
    }
}

} // namespace
