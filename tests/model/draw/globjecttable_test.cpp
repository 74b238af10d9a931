#include "model/draw/globjecttable.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/draw/gltextcache.h"
#include "model/materials/dib.h"
#include "model/materials/texture.h"
#include "model/options/shadowinfo.h"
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

CDib* NewDib(int w, int h)
{
    auto* pDib = new CDib;
    std::vector<unsigned char> pixels(static_cast<size_t>(w * h * 3), 120);
    pDib->Create(w, h, 24, pixels.data(), 1.0);
    return pDib;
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

class GLObjectTableTest : public ModelTest
{
protected:
    void SetUp() override
    {
        ModelTest::SetUp();
        m_kept = table.GetKeptCount();
        m_waiting = table.GetWaitingCount();
        CountedCache::s_alive = CountedCache::s_forgotten = 0;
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
