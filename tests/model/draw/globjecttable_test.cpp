#include "model/draw/globjecttable.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/plane.h"
#include "model/components/componentdefinition.h"
#include "model/components/sectionplane.h"
#include "model/draw/activesectionplanestack.h"
#include "model/draw/glimage.h"
#include "model/draw/gltextcache.h"
#include "model/materials/dib.h"
#include "model/materials/texture.h"
#include "model/options/shadowinfo.h"
#include "model/scenes/backgroundimage.h"
#include "model/styles/npredge.h"
#include "model/styles/watermark.h"
#include "model/text/text.h"
#include "platform/gl/glcontext.h"
#include "tests/support/model_helpers.h"

using tavrel::utils::CColor;

namespace
{

// A GL context with a small pbuffer that a test makes current when it likes; several side by side.
class Context
{
public:
    Context()
    {
        m_context = platform::gl::Context::create({}, &m_why);
        if (m_context)
            m_pbuffer = m_context->createPbuffer(16, 16, &m_why);
    }
    ~Context() { End(); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    bool MakeCurrent() { return m_pbuffer && m_context->makeCurrent(m_pbuffer.get()); }
    // Destroys the context (and what GL holds in it).
    void End()
    {
        m_pbuffer.reset();
        m_context.reset();
    }
    const std::string& Why() const { return m_why; }

private:
    std::unique_ptr<platform::gl::Context> m_context;
    std::unique_ptr<platform::gl::Pbuffer> m_pbuffer;
    std::string m_why;
};

GLuint NewTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glBindTexture(GL_TEXTURE_2D, 0);
    return name;
}

CDib* NewDib(int w, int h, int bitsPerPixel = 24)
{
    auto* pDib = new CDib;
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * bitsPerPixel / 8), 120);
    pDib->Create(w, h, bitsPerPixel, pixels.data(), 1.0);
    return pDib;
}

GLuint NewList()
{
    const GLuint list = glGenLists(1);
    glNewList(list, GL_COMPILE);
    glEndList();
    return list;
}

// The alpha of the first texel of a texture.
int FirstAlpha(GLuint name)
{
    glBindTexture(GL_TEXTURE_2D, name);
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    std::vector<unsigned char> texels(static_cast<size_t>(w * h * 4) + 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels[3];
}

// Stroke settings with a complete set of two prototypes of one length.
void FillStrokes(tavrel::NPREdge& edge)
{
    edge.SetLengths({32});
    edge.SetNumProtos(2);
    edge.SetStrokeImages({NewDib(32, 8, 32), NewDib(32, 8, 32)});
}

// Counts the caches still alive, so that a cache the table lost or deleted twice shows.
class CountedCache : public CGLTextImageCache
{
public:
    CountedCache() { ++s_alive; }
    ~CountedCache() override { --s_alive; }
    void Forget() override
    {
        ++s_forgotten;
        CGLTextImageCache::Forget();
    }
    static int s_alive;
    static int s_forgotten;
};
int CountedCache::s_alive = 0;
int CountedCache::s_forgotten = 0;

// Counts how images went: unloaded with their context current, forgotten after it ended.
class CountedImage : public CGLTiledImage
{
public:
    CountedImage() { ++s_alive; }
    ~CountedImage() override { --s_alive; }
    void Unload() override
    {
        ++s_unloaded;
        CGLTiledImage::Unload();
    }
    void Forget() override
    {
        ++s_forgotten;
        CGLTiledImage::Forget();
    }
    static int s_alive;
    static int s_unloaded;
    static int s_forgotten;
};
int CountedImage::s_alive = 0;
int CountedImage::s_unloaded = 0;
int CountedImage::s_forgotten = 0;

class GLObjectTableTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        m_kept = table.GetKeptCount();
        m_waiting = table.GetWaitingCount();
        CountedCache::s_alive = CountedCache::s_forgotten = 0;
        CountedImage::s_alive = CountedImage::s_unloaded = CountedImage::s_forgotten = 0;
    }
    void TearDown() override
    {
        platform::gl::restoreBinding(platform::gl::Binding());
        ModelTest::TearDown();
    }
    // Nothing of the test's is left in the table.
    void ExpectEmpty()
    {
        EXPECT_EQ(table.GetKeptCount(), m_kept);
        EXPECT_EQ(table.GetWaitingCount(), m_waiting);
    }

    CGLObjectTable& table = CGLObjectTable::Get();
    size_t m_kept = 0;
    size_t m_waiting = 0;
};

#define KV_REQUIRE_CONTEXT(context)                                                                          \
    if (!(context).MakeCurrent())                                                                            \
    GTEST_SKIP() << "no OpenGL context: " << (context).Why()

} // namespace

TEST_F(GLObjectTableTest, EachContextFindsOnlyWhatWasKeptInIt)
{
    Context a, b;
    KV_REQUIRE_CONTEXT(b);
    KV_REQUIRE_CONTEXT(a);
    int owner = 0;
    const GLuint inA = NewTexture();
    table.KeepName(&owner, CGLObjectTable::kTexture, inA);
    EXPECT_EQ(table.GetName(&owner, CGLObjectTable::kTexture), inA);
    // The slots are apart: a list of the same owner is another object.
    EXPECT_EQ(table.GetName(&owner, CGLObjectTable::kModelList), 0u);

    // Names of one context mean nothing in another (here the same number names B's own texture).
    ASSERT_TRUE(b.MakeCurrent());
    EXPECT_EQ(table.GetName(&owner, CGLObjectTable::kTexture), 0u);
    const GLuint inB = NewTexture();
    table.KeepName(&owner, CGLObjectTable::kTexture, inB);
    EXPECT_EQ(table.GetName(&owner, CGLObjectTable::kTexture), inB);
    ASSERT_TRUE(a.MakeCurrent());
    EXPECT_EQ(table.GetName(&owner, CGLObjectTable::kTexture), inA);

    // Keeping another name in a slot deletes the one kept before.
    const GLuint again = NewTexture();
    table.KeepName(&owner, CGLObjectTable::kTexture, again);
    EXPECT_FALSE(glIsTexture(inA));
    EXPECT_TRUE(glIsTexture(again));
    table.ReleaseAll(&owner);
    EXPECT_FALSE(glIsTexture(again));
    ASSERT_TRUE(b.MakeCurrent());
    EXPECT_TRUE(glIsTexture(inB));
    EXPECT_EQ(table.GetName(&owner, CGLObjectTable::kTexture), 0u);
    EXPECT_FALSE(glIsTexture(inB));
    ExpectEmpty();
}

TEST_F(GLObjectTableTest, WhatAnotherContextKeptWaitsForItOrGoesWithIt)
{
    Context a, b;
    KV_REQUIRE_CONTEXT(b);
    KV_REQUIRE_CONTEXT(a);
    int owner = 0;
    const GLuint inA = NewTexture();
    table.KeepName(&owner, CGLObjectTable::kTexture, inA);

    // Released while B is current: A's texture is not B's to delete, and B's own texture of that
    // number stays.
    ASSERT_TRUE(b.MakeCurrent());
    GLuint ownOfB = NewTexture();
    ASSERT_EQ(ownOfB, inA) << "each context names its first texture alike";
    table.Release(&owner, CGLObjectTable::kTexture);
    EXPECT_TRUE(glIsTexture(ownOfB));
    EXPECT_EQ(table.GetWaitingCount(), m_waiting + 1);
    glDeleteTextures(1, &ownOfB);

    // Deleted as soon as A is current again and the table is asked anything.
    ASSERT_TRUE(a.MakeCurrent());
    EXPECT_TRUE(glIsTexture(inA));
    EXPECT_EQ(table.GetName(&owner, CGLObjectTable::kTexture), 0u);
    EXPECT_EQ(table.GetWaitingCount(), m_waiting);
    EXPECT_FALSE(glIsTexture(inA));

    // What B keeps, kept or waiting, goes with B, without a GL call in A, where A's texture of the
    // same number stays.
    GLuint ownOfA = NewTexture();
    int other = 0;
    ASSERT_TRUE(b.MakeCurrent());
    table.KeepName(&owner, CGLObjectTable::kTexture, NewTexture());
    table.KeepName(&other, CGLObjectTable::kModelList, glGenLists(1));
    ASSERT_TRUE(a.MakeCurrent());
    table.Release(&other, CGLObjectTable::kModelList);
    EXPECT_EQ(table.GetWaitingCount(), m_waiting + 1);
    b.End();
    EXPECT_NE(platform::gl::currentContext(), nullptr);
    EXPECT_TRUE(glIsTexture(ownOfA));
    ExpectEmpty();
    glDeleteTextures(1, &ownOfA);
}

TEST_F(GLObjectTableTest, TextCachesArePerContextAndNoneIsLost)
{
    Context a, b;
    KV_REQUIRE_CONTEXT(b);
    KV_REQUIRE_CONTEXT(a);
    int owner = 0;
    table.KeepTextCache(&owner, new CountedCache);
    IGLTextCache* pInA = table.GetTextCache(&owner);
    ASSERT_NE(pInA, nullptr);
    pInA->m_text = u"Ab";
    ASSERT_TRUE(b.MakeCurrent());
    EXPECT_EQ(table.GetTextCache(&owner), nullptr);
    table.KeepTextCache(&owner, new CountedCache);
    EXPECT_EQ(CountedCache::s_alive, 2);

    // Clearing in A empties A's cache and lets B's go, which waits for B.
    ASSERT_TRUE(a.MakeCurrent());
    table.ClearTextCaches(&owner);
    EXPECT_EQ(table.GetTextCache(&owner), pInA);
    EXPECT_TRUE(pInA->m_text.IsEmpty());
    EXPECT_EQ(CountedCache::s_alive, 2);
    ASSERT_TRUE(b.MakeCurrent());
    EXPECT_EQ(table.GetTextCache(&owner), nullptr);
    EXPECT_EQ(CountedCache::s_alive, 1);

    // Taken out, a cache is the caller's; kept again, the table's.
    ASSERT_TRUE(a.MakeCurrent());
    IGLTextCache* pTaken = table.TakeTextCache(&owner);
    EXPECT_EQ(pTaken, pInA);
    EXPECT_EQ(table.GetTextCache(&owner), nullptr);
    table.KeepTextCache(&owner, pTaken);

    // A cache kept in B and released from A goes with B, forgotten rather than cleared in A.
    ASSERT_TRUE(b.MakeCurrent());
    table.KeepTextCache(&owner, new CountedCache);
    ASSERT_TRUE(a.MakeCurrent());
    table.ReleaseAll(&owner);
    EXPECT_EQ(CountedCache::s_alive, 1);
    b.End();
    EXPECT_EQ(CountedCache::s_alive, 0);
    EXPECT_EQ(CountedCache::s_forgotten, 1);
    ExpectEmpty();
}

TEST_F(GLObjectTableTest, WithoutAContextNamesAreKeptAndForgottenWithoutAGLCall)
{
    ASSERT_EQ(platform::gl::currentContext(), nullptr);
    CUndoSuspend suspend(true);
    CShadowInfo info;
    info.SetModelDisplayList(7);
    EXPECT_EQ(info.GetModelDisplayList(), 7u);
    info.DeleteDisplayLists();
    EXPECT_EQ(info.GetModelDisplayList(), 0u);
    // A context made later does not see it either.
    Context a;
    KV_REQUIRE_CONTEXT(a);
    EXPECT_EQ(info.GetModelDisplayList(), 0u);
    ExpectEmpty();
}

TEST_F(GLObjectTableTest, ATextureKeepsOneGLTexturePerContextUntilItChangesOrGoes)
{
    Context a, b;
    KV_REQUIRE_CONTEXT(b);
    KV_REQUIRE_CONTEXT(a);
    CUndoSuspend suspend(true);
    auto pTexture = std::make_unique<CTexture>(u"pic.png", NewDib(8, 8), 1.0, 1.0);
    pTexture->AssignNewId();
    pTexture->BindGLTexture(false, true, false, 1.0);
    const GLuint inA = pTexture->GetGLTexture();
    ASSERT_NE(inA, 0u);
    ASSERT_TRUE(b.MakeCurrent());
    EXPECT_EQ(pTexture->GetGLTexture(), 0u);
    ASSERT_TRUE(pTexture->EnsureGLTexture(false, true, false, 1.0));
    const GLuint inB = pTexture->GetGLTexture();
    ASSERT_NE(inB, 0u);

    // A change of the picture lets both go: B's at once, A's when A is current again.
    pTexture->SetColorize(CColor(), true, 0.5);
    EXPECT_FALSE(glIsTexture(inB));
    ASSERT_TRUE(a.MakeCurrent());
    EXPECT_EQ(pTexture->GetGLTexture(), 0u);
    EXPECT_FALSE(glIsTexture(inA));

    // The texture's end lets its GL texture go.
    pTexture->BindGLTexture(false, true, false, 1.0);
    const GLuint bound = pTexture->GetGLTexture();
    ASSERT_TRUE(glIsTexture(bound));
    pTexture.reset();
    EXPECT_FALSE(glIsTexture(bound));
    ExpectEmpty();
}

TEST_F(GLObjectTableTest, AnAssignedTextureForgetsItsGLTextureWithoutDeletingIt)
{
    Context a;
    KV_REQUIRE_CONTEXT(a);
    CUndoSuspend suspend(true);
    CTexture source(u"a.png", NewDib(4, 4), 1.0, 1.0);
    CTexture texture(u"b.png", NewDib(4, 4), 1.0, 1.0);
    texture.AssignNewId();
    texture.BindGLTexture(false, true, false, 1.0);
    GLuint name = texture.GetGLTexture();
    ASSERT_NE(name, 0u);
    texture = source;
    EXPECT_EQ(texture.GetGLTexture(), 0u);
    EXPECT_TRUE(glIsTexture(name));
    glDeleteTextures(1, &name);
    ExpectEmpty();
}

TEST_F(GLObjectTableTest, ATextsCacheGoesWithTheText)
{
    Context a;
    KV_REQUIRE_CONTEXT(a);
    CUndoSuspend suspend(true);
    auto pText = std::make_unique<CText>(u"Label", 0.5, 0.5);
    table.KeepTextCache(pText.get(), new CountedCache);
    pText->InvalidateTextCache();
    EXPECT_NE(table.GetTextCache(pText.get()), nullptr);
    pText.reset();
    EXPECT_EQ(CountedCache::s_alive, 0);
    ExpectEmpty();
}

TEST_F(GLObjectTableTest, NamesMadeTogetherAndImagesArePerContextAndGoAsOne)
{
    Context a, b;
    KV_REQUIRE_CONTEXT(b);
    KV_REQUIRE_CONTEXT(a);
    int owner = 0;
    const std::vector<GLuint> names = {NewTexture(), NewTexture(), NewTexture()};
    table.KeepNames(&owner, CGLObjectTable::kTextures, names);
    EXPECT_EQ(table.GetNameCount(&owner, CGLObjectTable::kTextures), 3u);
    EXPECT_EQ(table.GetName(&owner, CGLObjectTable::kTextures, 2), names[2]);
    EXPECT_EQ(table.GetName(&owner, CGLObjectTable::kTextures, 3), 0u);
    table.KeepImage(&owner, new CountedImage);
    ASSERT_NE(table.GetImage(&owner), nullptr);
    ASSERT_TRUE(b.MakeCurrent());
    EXPECT_EQ(table.GetNameCount(&owner, CGLObjectTable::kTextures), 0u);
    EXPECT_EQ(table.GetImage(&owner), nullptr);
    table.KeepImage(&owner, new CountedImage);

    // Released in A: every name and A's image at once, B's image with B, without a GL call.
    ASSERT_TRUE(a.MakeCurrent());
    table.ReleaseAll(&owner);
    for (GLuint name : names)
        EXPECT_FALSE(glIsTexture(name));
    EXPECT_EQ(CountedImage::s_unloaded, 1);
    EXPECT_EQ(CountedImage::s_alive, 1);
    b.End();
    EXPECT_EQ(CountedImage::s_alive, 0);
    EXPECT_EQ(CountedImage::s_forgotten, 1);
    ExpectEmpty();
}

TEST_F(GLObjectTableTest, ADefinitionsDisplayListGoesWhenItIsErasedOrDeleted)
{
    Context a, b;
    KV_REQUIRE_CONTEXT(b);
    KV_REQUIRE_CONTEXT(a);
    CUndoSuspend suspend(true);
    const struct
    {
        const char* what;
        std::function<void(CComponentDefinition*)> end;
    } cases[] = {
        {"erased", [](CComponentDefinition* pDefinition) { pDefinition->Erase(); }},
        {"deleted", [](CComponentDefinition* pDefinition) { delete pDefinition; }},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(a.MakeCurrent());
        auto* pDefinition = new CComponentDefinition;
        const GLuint inA = NewList();
        pDefinition->SetDisplayList(inA);
        EXPECT_EQ(pDefinition->GetDisplayList(), inA) << c.what;
        ASSERT_TRUE(b.MakeCurrent());
        EXPECT_EQ(pDefinition->GetDisplayList(), 0u) << c.what;
        const GLuint inB = NewList();
        pDefinition->SetDisplayList(inB);
        // Another list in its place deletes the one before.
        const GLuint again = NewList();
        pDefinition->SetDisplayList(again);
        EXPECT_FALSE(glIsList(inB)) << c.what;

        // Its end deletes B's list at once and A's when A is current again.
        c.end(pDefinition);
        EXPECT_FALSE(glIsList(again)) << c.what;
        ASSERT_TRUE(a.MakeCurrent());
        EXPECT_TRUE(glIsList(inA)) << c.what;
        int other = 0;
        EXPECT_EQ(table.GetName(&other, CGLObjectTable::kContentsList), 0u);
        EXPECT_FALSE(glIsList(inA)) << c.what;
        ExpectEmpty();
    }
}

TEST_F(GLObjectTableTest, AScreenImageKeepsOneTexturePerContextUntilItChangesOrGoes)
{
    Context a, b;
    KV_REQUIRE_CONTEXT(b);
    KV_REQUIRE_CONTEXT(a);
    CUndoSuspend suspend(true);
    auto* pWatermark = new CWatermark(u"Logo");
    pWatermark->SetDib(NewDib(8, 8, 32));
    pWatermark->AddRef();
    ASSERT_TRUE(pWatermark->PrepareTexture(false, 1.0));
    const GLuint inA = pWatermark->GetTextureId();
    ASSERT_TRUE(glIsTexture(inA));
    EXPECT_EQ(FirstAlpha(inA), 120);
    // Made once: preparing again keeps it.
    EXPECT_TRUE(pWatermark->PrepareTexture(false, 1.0));
    EXPECT_EQ(pWatermark->GetTextureId(), inA);
    ASSERT_TRUE(b.MakeCurrent());
    EXPECT_EQ(pWatermark->GetTextureId(), 0u);
    ASSERT_TRUE(pWatermark->PrepareTexture(false, 1.0));
    const GLuint inB = pWatermark->GetTextureId();
    ASSERT_NE(inB, 0u);

    // A new opacity lets both go: B's at once, A's when A is current; the next is made at it.
    pWatermark->SetAlphaScale(0.5);
    EXPECT_FALSE(glIsTexture(inB));
    ASSERT_TRUE(a.MakeCurrent());
    EXPECT_EQ(pWatermark->GetTextureId(), 0u);
    EXPECT_FALSE(glIsTexture(inA));
    ASSERT_TRUE(pWatermark->PrepareTexture(false, 1.0));
    const GLuint made = pWatermark->GetTextureId();
    EXPECT_EQ(FirstAlpha(made), 60);

    // The last holder's release erases it, and its texture goes.
    pWatermark->Release();
    EXPECT_FALSE(glIsTexture(made));
    ExpectEmpty();
}

TEST_F(GLObjectTableTest, StrokeTexturesArePerContextAndGoWithTheirImages)
{
    Context a, b;
    KV_REQUIRE_CONTEXT(b);
    KV_REQUIRE_CONTEXT(a);
    auto pEdge = std::make_unique<tavrel::NPREdge>();
    FillStrokes(*pEdge);
    pEdge->CreateTextures();
    const GLuint first = pEdge->GetStrokeTexture(32, 0);
    const GLuint second = pEdge->GetStrokeTexture(32, 1);
    ASSERT_TRUE(glIsTexture(first));
    ASSERT_TRUE(glIsTexture(second));
    EXPECT_NE(first, second);
    // Made once: asked again, the same textures.
    pEdge->CreateTextures();
    EXPECT_EQ(pEdge->GetStrokeTexture(32, 0), first);
    ASSERT_TRUE(b.MakeCurrent());
    EXPECT_FALSE(pEdge->HasTextures());
    EXPECT_EQ(pEdge->GetStrokeTexture(32, 0), 0u);
    pEdge->CreateTextures();
    const GLuint inB = pEdge->GetStrokeTexture(32, 1);
    ASSERT_NE(inB, 0u);

    // New images let A's go at once and B's when B is current; the next are made from them.
    ASSERT_TRUE(a.MakeCurrent());
    FillStrokes(*pEdge);
    EXPECT_FALSE(glIsTexture(first));
    EXPECT_FALSE(glIsTexture(second));
    EXPECT_FALSE(pEdge->HasTextures());
    pEdge->CreateTextures();
    EXPECT_TRUE(glIsTexture(pEdge->GetStrokeTexture(32, 1)));
    ASSERT_TRUE(b.MakeCurrent());
    EXPECT_FALSE(pEdge->HasTextures());
    EXPECT_FALSE(glIsTexture(inB));

    // The settings' end lets the textures go; what another context made goes with it.
    pEdge->CreateTextures();
    ASSERT_TRUE(a.MakeCurrent());
    const GLuint last = pEdge->GetStrokeTexture(32, 0);
    pEdge.reset();
    EXPECT_FALSE(glIsTexture(last));
    b.End();
    ExpectEmpty();
}

TEST_F(GLObjectTableTest, ABackgroundImagesTexturesArePerContextUntilASettingChangesOrItGoes)
{
    Context a, b;
    KV_REQUIRE_CONTEXT(b);
    KV_REQUIRE_CONTEXT(a);
    CUndoSuspend suspend(true);
    auto pImage = std::make_unique<CBackgroundImage>();
    pImage->SetDib(NewDib(8, 8, 32));
    // The first tile of the current context's image.
    const auto tile = [&]
    { return static_cast<CGLTiledImage*>(table.GetImage(pImage.get()))->m_textureIds[0]; };
    pImage->PrepareTexture();
    ASSERT_TRUE(pImage->HasTexture());
    const GLuint inA = tile();
    ASSERT_TRUE(glIsTexture(inA));
    pImage->PrepareTexture();
    EXPECT_EQ(tile(), inA);
    ASSERT_TRUE(b.MakeCurrent());
    EXPECT_FALSE(pImage->HasTexture());
    pImage->PrepareTexture();
    ASSERT_TRUE(pImage->HasTexture());
    const GLuint inB = tile();

    // A new opacity lets both go: A's at once, B's when B is current.
    ASSERT_TRUE(a.MakeCurrent());
    pImage->SetOpacity(0.5);
    EXPECT_FALSE(pImage->HasTexture());
    EXPECT_FALSE(glIsTexture(inA));
    ASSERT_TRUE(b.MakeCurrent());
    EXPECT_TRUE(glIsTexture(inB));
    EXPECT_FALSE(pImage->HasTexture());
    EXPECT_FALSE(glIsTexture(inB));

    // Made again, and let go with the image.
    ASSERT_TRUE(a.MakeCurrent());
    pImage->PrepareTexture();
    ASSERT_TRUE(pImage->HasTexture());
    const GLuint made = tile();
    pImage.reset();
    EXPECT_FALSE(glIsTexture(made));
    ExpectEmpty();
}

TEST_F(GLObjectTableTest, ASectionPlanesClipPlaneIsHeldPerContext)
{
    Context a, b;
    KV_REQUIRE_CONTEXT(b);
    KV_REQUIRE_CONTEXT(a);
    ASSERT_FALSE(IsSoftwareSectionClipping());
    CUndoSuspend suspend(true);
    auto pPlane = std::make_unique<CSectionPlane>(tavrel::geometry::CPlane(0, 0, 1, 0));
    pPlane->EnableGLClip(GL_CLIP_PLANE0);
    EXPECT_EQ(pPlane->GetGLClip(), GL_CLIP_PLANE0);
    EXPECT_TRUE(glIsEnabled(GL_CLIP_PLANE0));
    ASSERT_TRUE(b.MakeCurrent());
    EXPECT_EQ(pPlane->GetGLClip(), 0);
    pPlane->EnableGLClip(GL_CLIP_PLANE1);
    EXPECT_EQ(pPlane->GetGLClip(), GL_CLIP_PLANE1);
    pPlane->DisableGLClip();
    EXPECT_EQ(pPlane->GetGLClip(), 0);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_PLANE1));
    ASSERT_TRUE(a.MakeCurrent());
    EXPECT_EQ(pPlane->GetGLClip(), GL_CLIP_PLANE0);
    // A plane that goes while it is pushed leaves nothing behind for another at its place.
    pPlane.reset();
    glDisable(GL_CLIP_PLANE0);
    ExpectEmpty();
}
