/*
 * Checks the GL text caches against a live 64 x 64 pbuffer, or skips where no GL context can be
 * had. The fixture loads the test fonts and makes the context current before a test body runs.
 * Counting subclasses override the virtual Build and DrawGeometry, so a test can tell a cached
 * answer from fresh work. The tests drive a cache through SetText, then look at its measures, its
 * public members, the GL list it holds or the pixels it leaves in the framebuffer.
 */
#include "model/draw/gltextcache.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/text/kvfontoutline.h"
#include "platform/gl/glcontext.h"
#include "platform/text/fonts.h"

namespace
{

// Counts the drawings the cache builds.
class CountingCache : public CGLTextImageCache
{
public:
    // Counts first and then delegates, so the cache still gets its real image and measures while
    // SetText reaches this override through virtual dispatch.
    void Build(const CString& text, int align, const CString& face, bool bold, bool italic,
               int points) override
    {
        ++builds;
        CGLTextImageCache::Build(text, align, face, bold, italic, points);
    }
    int builds = 0;
};

// Counts builds and geometry drawings of a filled outline cache.
class CountingOutlineCache : public CGLFontFilledOutlineCache
{
public:
    void Build(const CString& text, int align, const CString& face, bool bold, bool italic,
               int points) override
    {
        ++builds;
        CGLFontFilledOutlineCache::Build(text, align, face, bold, italic, points);
    }
    // Runs while the display list is being compiled; replaying the list does not come through
    // here, so the count tells the two apart.
    void DrawGeometry() override
    {
        ++geometryDraws;
        CGLFontFilledOutlineCache::DrawGeometry();
    }
    int builds = 0;
    int geometryDraws = 0;
};

class GLTextCacheTest : public ::testing::Test
{
protected:
    // A missing font configuration fails the test, while a missing context or pbuffer skips it. In
    // both cases gtest leaves out the test body but still calls TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(platform::useFontConfigFile(KV_TEST_DATA "/platform/fonts/fonts.conf"));
        m_context = platform::gl::Context::create({}, &m_why);
        if (m_context)
            m_pbuffer = m_context->createPbuffer(64, 64, &m_why);
        // Without a context there is no pbuffer either, so the first operand is already true and
        // the null m_context is not dereferenced.
        if (!m_pbuffer || !m_context->makeCurrent(m_pbuffer.get()))
            GTEST_SKIP() << "no GL: " << m_why;
    }
    void TearDown() override
    {
        // The context is null when SetUp stopped early. It is released here, before the members
        // are destroyed.
        if (m_context)
            m_context->doneCurrent();
    }

    std::unique_ptr<platform::gl::Context> m_context;
    // Declared after the context because members are destroyed in reverse order: the pbuffer goes
    // while its context still exists.
    std::unique_ptr<platform::gl::Pbuffer> m_pbuffer;
    std::string m_why;
};

} // namespace

TEST_F(GLTextCacheTest, RebuildsOnlyWhenTheKeyChanges)
{
    CountingCache cache;
    cache.SetText(u"Label", 0, u"DejaVu Sans", false, false, 12);
    cache.SetText(u"Label", 0, u"DejaVu Sans", false, false, 12);
    EXPECT_EQ(cache.builds, 1);
    EXPECT_GT(cache.GetWidth(), 0);
    // Each entry differs from the one before in a single field: points, face, bold, italic,
    // alignment, then text. A field left out of the key comparison therefore fails at its own
    // step.
    struct Change
    {
        const char16_t* text;
        int align;
        const char16_t* face;
        bool bold, italic;
        int points;
    } changes[] = {{u"Label", 0, u"DejaVu Sans", false, false, 13}, {u"Label", 0, u"Other", false, false, 13},
                   {u"Label", 0, u"Other", true, false, 13},        {u"Label", 0, u"Other", true, true, 13},
                   {u"Label", 1, u"Other", true, true, 13},         {u"Label2", 1, u"Other", true, true, 13}};
    int expected = 1;
    for (const Change& c : changes)
    {
        cache.SetText(c.text, c.align, c.face, c.bold, c.italic, c.points);
        // The count runs from 2 to 7, one build for each changed field.
        EXPECT_EQ(cache.builds, ++expected);
    }
    // Empty text takes no build, so the count stays at 7, yet the old measures must go.
    cache.SetText(u"", 1, u"Other", true, true, 13);
    EXPECT_EQ(cache.builds, expected);
    EXPECT_EQ(cache.GetWidth(), 0);
    EXPECT_EQ(cache.GetHeight(), 0);
    EXPECT_TRUE(cache.m_text.IsEmpty());
}

TEST_F(GLTextCacheTest, DrawableAlignmentsAndLinearFiltering)
{
    CountingCache cache;
    cache.SetText(u"A", 2, u"DejaVu Sans", false, false, 12);
    EXPECT_TRUE(cache.IsDrawable());
    cache.SetText(u"A", 3, u"DejaVu Sans", false, false, 12);
    EXPECT_FALSE(cache.IsDrawable());
    // Switching the filter drops the text and the image, so the same key as before has to build
    // again: 2, 3 and 3 again make three builds.
    cache.SetLinearFiltering(true);
    EXPECT_TRUE(cache.m_text.IsEmpty());
    EXPECT_FALSE(cache.GetImage()->IsLoaded());
    cache.SetText(u"A", 3, u"DejaVu Sans", false, false, 12);
    EXPECT_EQ(cache.builds, 3);
    EXPECT_TRUE(cache.GetImage()->m_bLinear);
}

TEST_F(GLTextCacheTest, SizesMatchThePlatformMeasure)
{
    CGLTiledTextImageCache tiled;
    tiled.SetText(u"Wide text", 0, u"DejaVu Sans", false, false, 20);
    const platform::TextSize size = platform::MeasureString("Wide text", "DejaVu Sans", false, false, 20);
    EXPECT_EQ(tiled.GetWidth(), size.width);
    EXPECT_EQ(tiled.GetHeight(), size.height);
    EXPECT_EQ(tiled.GetKind(), 0);
}

// The image of an "F" drawn with its origin at the bottom left reads upright: the bar at the top reaches
// right, the stem runs down the left, and the lower right is empty.
TEST_F(GLTextCacheTest, AnFStandsUprightAfterTheUpload)
{
    CGLTiledTextImageCache cache;
    cache.SetText(u"F", 0, u"DejaVu Sans", false, false, 48);
    const int w = cache.GetWidth(), h = cache.GetHeight();
    ASSERT_GT(w, 10);
    // The pbuffer has 64 rows; a taller image would be cut off and spoil the ink bounds.
    ASSERT_LE(h, 64);
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One model unit is one pixel with the origin at the bottom left, so the image is drawn at its
    // own size.
    glOrtho(0, 64, 0, 64, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glColor4d(0, 0, 0, 1);
    cache.Draw();
    std::vector<unsigned char> pixels(64 * 64 * 4);
    glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // Ink bounds in GL rows (bottom first).
    int left = 64, right = -1, bottom = 64, top = -1;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (pixels[static_cast<size_t>((y * 64 + x) * 4)] < 128)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::min(bottom, y);
                top = std::max(top, y);
            }
    // With no ink the bounds keep their starting values, and -1 > 64 + 8 fails here before the
    // pixel lookups below.
    ASSERT_GT(right, left + 8);
    ASSERT_GT(top, bottom + 8);
    // Tests the red byte of a pixel: (3, 2) is at (2 * 64 + 3) * 4 = 524.
    const auto dark = [&](int x, int y) { return pixels[static_cast<size_t>((y * 64 + x) * 4)] < 128; };
    EXPECT_TRUE(dark(right - 1, top - 1));           // the bar's right end at the top
    EXPECT_FALSE(dark(right - 1, bottom + 1));       // nothing at the bottom right
    EXPECT_TRUE(dark(left + 1, bottom + 1));         // the stem's foot at the bottom left
    EXPECT_TRUE(dark(left + 1, (top + bottom) / 2)); // the stem runs the whole height
}

// An outline cache builds its outline once per key, compiles its drawing on the first draw and replays
// that list afterwards; clearing drops the list and the measures.
TEST_F(GLTextCacheTest, OutlineCachesBuildOnceAndReplayTheirList)
{
    CountingOutlineCache cache;
    EXPECT_EQ(cache.GetKind(), 2);
    EXPECT_TRUE(cache.IsDrawable());
    EXPECT_EQ(cache.GetWidth(), 0);
    cache.SetText(u"Ho", 0, u"DejaVu Sans", false, false, 20);
    cache.SetText(u"Ho", 0, u"DejaVu Sans", false, false, 20);
    EXPECT_EQ(cache.builds, 1);
    const auto box = cache.m_pOutline->GetBounds();
    // Adding 0.5 before the cast rounds a positive extent to the nearest integer: 33.6 becomes 34,
    // 33.4 becomes 33.
    EXPECT_EQ(cache.GetWidth(), static_cast<int>(box.XRange().GetMax() - box.XRange().GetMin() + 0.5));
    EXPECT_EQ(cache.GetHeight(), static_cast<int>(box.YRange().GetMax() - box.YRange().GetMin() + 0.5));
    EXPECT_GT(cache.GetWidth(), 20);
    cache.Draw();
    const unsigned list = cache.m_displayList;
    EXPECT_NE(list, 0u);
    EXPECT_TRUE(glIsList(list));
    cache.Draw();
    EXPECT_EQ(cache.geometryDraws, 1);
    EXPECT_EQ(cache.m_displayList, list);
    cache.SetText(u"Ho", 0, u"DejaVu Sans", true, false, 20);
    EXPECT_EQ(cache.builds, 2);
    EXPECT_EQ(cache.m_displayList, 0u);
    // Shows that the list was deleted in GL, not just forgotten by the cache.
    EXPECT_FALSE(glIsList(list));
    // Text without ink has no extent; an empty text builds nothing and measures 0.
    cache.SetText(u"  ", 0, u"DejaVu Sans", false, false, 20);
    EXPECT_EQ(cache.GetWidth(), 0);
    EXPECT_EQ(cache.GetHeight(), 0);
    cache.SetText(u"Ho", 0, u"DejaVu Sans", false, false, 20);
    cache.SetText(u"", 0, u"DejaVu Sans", false, false, 20);
    // The four builds are plain, bold, blanks and plain again. The last one repeats the first key,
    // but only the latest key is remembered.
    EXPECT_EQ(cache.builds, 4);
    EXPECT_EQ(cache.GetWidth(), 0);
    EXPECT_EQ(cache.GetHeight(), 0);
    EXPECT_EQ(cache.m_pOutline->GetElementCount(), 0);
    CGLFontOutlineCache lines;
    EXPECT_EQ(lines.GetKind(), 1);
    lines.SetLinearFiltering(true);
    lines.SetText(u"A", 0, u"DejaVu Sans", false, false, 20);
    EXPECT_GT(lines.GetHeight(), 10);
}
