/*
 * Exercises the off-screen OpenGL context from CreateOffscreenGLContext: its size and buffer bits,
 * resizing, reading pixels into a CDib or an image file, and the return of the previous context on
 * destruction. A new context is current as soon as NewContext returns, so the tests call GL
 * directly after checking that they got one. PaintRedOverBlue gives the reading tests a picture
 * whose two halves reveal a flipped row order. The plain IGLContext is also called, for the
 * answers it gives without an implementation.
 */
#include "model/draw/offscreenglcontext.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "image/imagerep.h"
#include "model/materials/dib.h"
#include "platform/base/log.h"
#include "tests/support/gltesting.h"
#include "tests/support/model_helpers.h"

namespace
{

// The result is empty when the factory returns null, so a test has to check it before the first
// use. With the numeric arguments left at 0 the factory picks its defaults, which the first test
// finds to be 32 depth and 8 stencil bits.
std::unique_ptr<IGLContext> NewContext(int width, int height, int colorBits = 24, int alphaBits = 8,
                                       bool bAccelerated = false)
{
    return std::unique_ptr<IGLContext>(
        CreateOffscreenGLContext(0, 0, bAccelerated, width, height, colorBits, alphaBits, 0, 0, 0));
}

// GTEST_SKIP returns from the enclosing function, so this belongs in the test body itself, ahead
// of any use of the context. The caller supplies the closing semicolon.
#define KV_REQUIRE_OFFSCREEN(context)                                                                        \
    if (!(context))                                                                                          \
    GTEST_SKIP() << "no off-screen OpenGL context on this system"

// The top half red, the bottom half blue.
void PaintRedOverBlue(int width, int height)
{
    glViewport(0, 0, width, height);
    // glClear ignores the viewport but obeys the scissor box, hence the scissor for painting
    // halves. GL counts y from the bottom, so the first box is the lower half. With an odd height
    // of 5, blue gets 2 rows and red the other 3.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, height / 2);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, height / 2, width, height - height / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glFinish();
}

std::vector<unsigned char> FileStart(const std::filesystem::path& path, size_t n)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> bytes(n, 0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(n));
    // Cut to what was really read: a missing file gives an empty result. Zero padding left in
    // place could pass for content, as the TIFF start itself ends in a 0.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

std::u16string Utf16(const std::string& text)
{
    // Copies each char into one unit without decoding, which is right for ASCII text.
    return std::u16string(text.begin(), text.end());
}

std::vector<std::string> CaptureLog(const std::function<void()>& action)
{
    std::vector<std::string> lines;
    platform::setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    action();
    // The sink refers to the local vector, so it has to be removed before this function returns.
    platform::setLogSink({});
    return lines;
}

} // namespace

TEST(GlContextMacTest, FactoryMakesACurrentSoftwareContextWithDepthAndStencil)
{
    auto context = NewContext(320, 240);
    KV_REQUIRE_OFFSCREEN(context);
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    // The driver may serve fewer bits than the 32 requested, so the real buffer is held to a lower
    // bound.
    EXPECT_GE(depth, 24);
    EXPECT_EQ(stencil, 8);
    int width = 0, height = 0;
    context->GetSize(width, height);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);
    // The default depth request of 32 is served; the stored request is what the caller asked.
    EXPECT_EQ(static_cast<CGLContext*>(context.get())->GetDepthBits(), 32);
    EXPECT_EQ(static_cast<CGLContext*>(context.get())->GetStencilBitsRequested(), 8);
    EXPECT_EQ(context->GetStencilBits(), 8);
    EXPECT_TRUE(context->CanUseStencil());
    EXPECT_FALSE(context->IsAccelerated());
    // A software context keeps the offsets whole: scaled down, faces seen head-on hide their edges.
    EXPECT_DOUBLE_EQ(context->GetPolygonOffsetScale(), 1.0);
    EXPECT_NE(context->GetNativeContext(), nullptr);
    int maxWidth = 0, maxHeight = 0;
    ASSERT_TRUE(context->GetMaxViewportSize(maxWidth, maxHeight));
    // The resize test relies on this limit, accepting 1024 and expecting 1025 to be refused.
    EXPECT_EQ(maxWidth, 1024);
    EXPECT_EQ(maxHeight, 1024);
    // The reserved queries answer 0 here as on the interface itself.
    IGLContext bare;
    for (IGLContext* p : {context.get(), &bare})
    {
        EXPECT_EQ(p->ReservedQuery1(), 0);
        EXPECT_EQ(p->ReservedQuery2(), 0);
        EXPECT_EQ(p->ReservedQuery3(), 0);
        EXPECT_EQ(p->ReservedQuery4(), 0);
    }
    EXPECT_EQ(bare.GetStencilBits(), -1);
}

TEST(GlContextMacTest, AcceleratedRequestOnASoftwareRendererFailsWithoutFallback)
{
    auto probe = NewContext(8, 8);
    KV_REQUIRE_OFFSCREEN(probe);
    // The refusal can be expected only where no hardware renderer could serve the request, and a
    // context made without asking for acceleration tells which case this is.
    if (probe->IsAccelerated())
        GTEST_SKIP() << "this system has a hardware renderer";
    IGLContext* pContext = nullptr;
    std::vector<std::string> lines = CaptureLog([&] { pContext = NewContext(8, 8, 24, 8, true).release(); });
    EXPECT_EQ(pContext, nullptr);
    // A single line and a null result: the failed request is not quietly retried in software.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Could not create pixel format"), std::string::npos);
}

TEST(GlContextMacTest, SetViewportRoundsWidthsKeepsTheContextAndRefusesOversizedRequests)
{
    auto context = NewContext(320, 240);
    KV_REQUIRE_OFFSCREEN(context);
    // The clear colour serves as a marker. It is state of the context and not of its drawable, so
    // a context made anew would be back at GL's initial 0.
    auto clearRed = []
    {
        GLfloat clear[4] = {0, 0, 0, 0};
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        return clear[0];
    };
    void* const native = context->GetNativeContext();
    glClearColor(0.5f, 0, 0, 0);
    EXPECT_TRUE(context->SetViewport(320, 240));
    EXPECT_TRUE(context->SetViewport(318, 240)); // rounds to the stored 320
    EXPECT_FLOAT_EQ(clearRed(), 0.5f);

    // A new size is a new drawable of that size for the same context: its state stays.
    for (int i = 0; i < 2; ++i)
    {
        // The marker is set before each call, and the second call repeats a size already in place,
        // which must succeed and keep the state as well.
        glClearColor(0.5f, 0, 0, 0);
        EXPECT_TRUE(context->SetViewport(322, 240)) << "322, call " << i;
        EXPECT_EQ(context->GetNativeContext(), native);
        EXPECT_FLOAT_EQ(clearRed(), 0.5f);
    }
    PaintRedOverBlue(322, 240);
    // ReadPixels hands the bitmap over to the caller, who has to delete it.
    std::unique_ptr<CDib> pDib(context->ReadPixels());
    ASSERT_NE(pDib, nullptr);
    tavrel::imageutils::ImageRep* pImage = pDib->GetImageRep();
    ASSERT_NE(pImage, nullptr);
    ASSERT_EQ(pImage->GetWidth(), 322);
    ASSERT_EQ(pImage->GetHeight(), 240);
    // Column 321 is the last of the first row and lies outside the former width of 320, so red
    // here shows that the drawable really grew. The other sample is the first pixel of the last
    // row, 239.
    const unsigned char* top = pImage->GetBits() + 321 * pImage->GetBytesPerPixel();
    const unsigned char* bottom = pImage->GetBits() + 239 * pImage->GetRowBytes();
    EXPECT_EQ((std::vector<int>{top[0], top[1], top[2]}), (std::vector<int>{255, 0, 0})) << "top right";
    EXPECT_EQ((std::vector<int>{bottom[0], bottom[1], bottom[2]}), (std::vector<int>{0, 0, 255}));

    struct Case
    {
        int width, height;
    };
    // Each request breaks the limit in one direction only, so width and height are both shown to
    // be checked.
    for (Case c : {Case{1025, 100}, Case{100, 1025}})
    {
        // A fresh value, since PaintRedOverBlue left the red part at 1. A refused request must
        // leave the size, the context and its state as they were.
        glClearColor(0.25f, 0, 0, 0);
        EXPECT_FALSE(context->SetViewport(c.width, c.height));
        int width = 0, height = 0;
        context->GetSize(width, height);
        EXPECT_EQ(width, 322);
        EXPECT_EQ(height, 240);
        EXPECT_FLOAT_EQ(clearRed(), 0.25f);
    }
    EXPECT_TRUE(context->SetViewport(1024, 1024));
    EXPECT_EQ(context->GetNativeContext(), native);
}

TEST(GlContextMacTest, ZeroWidthBecomesFour)
{
    auto context = NewContext(0, 16);
    KV_REQUIRE_OFFSCREEN(context);
    int width = 0, height = 0;
    context->GetSize(width, height);
    // A zero width is raised and not refused, while the height passes through unchanged.
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 16);
}

TEST(GlContextMacTest, ReadPixelsGivesTopRowFirstInTheFormatOfTheBitCount)
{
    struct Case
    {
        int colorBits, alphaBits;
        int bytesPerPixel;
        bool bAsserts;
    };
    // Colour and alpha bits add up to the format: 24 gives 3 bytes a pixel and 24 + 8 = 32 gives
    // 4. A sum of 16 is neither, so the assertion is reported, yet execution goes on and a bitmap
    // of 4 bytes a pixel still comes back.
    for (Case c : {Case{24, 0, 3, false}, Case{24, 8, 4, false}, Case{16, 0, 4, true}})
    {
        SCOPED_TRACE(c.colorBits + c.alphaBits);
        auto context = NewContext(8, 6, c.colorBits, c.alphaBits);
        KV_REQUIRE_OFFSCREEN(context);
        PaintRedOverBlue(8, 6);
        CDib* pDib = nullptr;
        std::string output = CapturedOutput([&] { pDib = context->ReadPixels(); });
        EXPECT_EQ(output.find("bits_per_pixel == 24 || bits_per_pixel == 32") != std::string::npos,
                  c.bAsserts);
        ASSERT_NE(pDib, nullptr);
        tavrel::imageutils::ImageRep* pImage = pDib->GetImageRep();
        ASSERT_NE(pImage, nullptr);
        EXPECT_EQ(pImage->GetWidth(), 8);
        EXPECT_EQ(pImage->GetHeight(), 6);
        ASSERT_EQ(pImage->GetBytesPerPixel(), c.bytesPerPixel);
        const unsigned char* top = pImage->GetBits();
        // Rows are stepped by GetRowBytes because a row may be longer than its 8 pixels. Row 5 is
        // the last of 6.
        const unsigned char* bottom = top + 5 * pImage->GetRowBytes();
        EXPECT_EQ((std::vector<int>{top[0], top[1], top[2]}), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ((std::vector<int>{bottom[0], bottom[1], bottom[2]}), (std::vector<int>{0, 0, 255}));
        delete pDib;
    }
}

TEST(GlContextMacTest, ReadImageChoosesTheFileFormatByExtension)
{
    auto context = NewContext(16, 16);
    KV_REQUIRE_OFFSCREEN(context);
    PaintRedOverBlue(16, 16);
    // The process id in the name keeps test processes running at the same time out of each other's
    // files.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kv_readimage_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Case
    {
        const char* name;
        std::vector<unsigned char> magic;
    };
    const Case cases[] = {
        {"picture.png", {0x89, 'P', 'N', 'G'}},
        {"picture.jpg", {0xFF, 0xD8, 0xFF}},
        // The image layer writes its bitmap files as TIFF data.
        {"picture.bmp", {'I', 'I', 42, 0}},
        {"picture.tif", {'I', 'I', 42, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = folder / c.name;
        // Kept in a variable because both the write and the read below use a pointer into its
        // buffer.
        const std::u16string text = Utf16(path.string());
        ASSERT_TRUE(context->ReadImage(reinterpret_cast<const unsigned short*>(text.c_str()), 80));
        EXPECT_EQ(FileStart(path, c.magic.size()), c.magic);
        // What was written reads back as the picture.
        tavrel::imageutils::ImageRep image;
        ASSERT_TRUE(image.LoadFromFile(ustring(text.c_str())));
        EXPECT_EQ(image.GetWidth(), 16);
    }
    EXPECT_FALSE(context->ReadImage(nullptr, 80));
    std::filesystem::remove_all(folder);
}

TEST(GlContextMacTest, DestroyMakesThePreviousContextCurrentAgain)
{
    kvtest::GLScope outer;
    KV_REQUIRE_GL(outer);
    const platform::gl::Binding before = platform::gl::currentBinding();
    auto context = NewContext(8, 8);
    KV_REQUIRE_OFFSCREEN(context);
    EXPECT_NE(platform::gl::currentBinding().context, before.context);
    // Destroyed by hand while the outer context still lives, so that there is one to return to.
    context.reset();
    EXPECT_EQ(platform::gl::currentBinding().context, before.context);
    // The drawable has to come back too, or later drawing would go to a different surface.
    EXPECT_EQ(platform::gl::currentBinding().draw, before.draw);
}

TEST(GlContextMacTest, InterfaceDefaultsAnswerNeutralValues)
{
    IGLContext base;
    // The value 7 tells an untouched argument from a written one: GetMaxViewportSize leaves it
    // alone, GetSize writes 0 and GetDrawableSize writes -1.
    int width = 7, height = 7;
    EXPECT_FALSE(base.GetMaxViewportSize(width, height));
    EXPECT_EQ(width, 7);
    base.GetSize(width, height);
    EXPECT_EQ(width, 0);
    base.GetDrawableSize(width, height);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(base.GetStencilBits(), -1);
    EXPECT_DOUBLE_EQ(base.GetPolygonOffsetScale(), 1.0);
    EXPECT_FALSE(base.Create());
    EXPECT_FALSE(base.MakeCurrent());
    // A non-null start value that is never dereferenced; it proves that the null afterwards came
    // from ReadPixels.
    CDib* pDib = reinterpret_cast<CDib*>(1);
    std::string output = CapturedOutput([&] { pDib = base.ReadPixels(); });
    EXPECT_EQ(pDib, nullptr);
    EXPECT_NE(output.find("failed assertion `0'"), std::string::npos);
}
