/*
 * Applies offset records and reads the state back from GL itself, so the checks cover what GL
 * holds rather than what the record remembers; three rounds share one small pbuffer context, each
 * starting from the state the last one left.
 */
#include "view/polygonoffset.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>
#include <string>

#include "platform/gl/glcontext.h"

namespace
{

struct AppliedOffset
{
    bool enabled;
    float factor;
    float units;
};

// Needs a current context, since the queries go to the one bound to the calling thread.
AppliedOffset ReadBack()
{
    AppliedOffset state{};
    state.enabled = glIsEnabled(GL_POLYGON_OFFSET_FILL) == GL_TRUE;
    glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &state.factor);
    glGetFloatv(GL_POLYGON_OFFSET_UNITS, &state.units);
    return state;
}

} // namespace

TEST(CPolygonOffset, AppliesItsThreeFieldsToGL)
{
    std::string why;
    std::unique_ptr<platform::gl::Context> context = platform::gl::Context::create({}, &why);
    ASSERT_TRUE(context) << why;
    std::unique_ptr<platform::gl::Pbuffer> pbuffer = context->createPbuffer(8, 8, &why);
    ASSERT_TRUE(pbuffer) << why;
    ASSERT_TRUE(context->makeCurrent(pbuffer.get()));

    CPolygonOffset offset;
    EXPECT_FALSE(offset.IsEnabled());
    offset.Set(true, 1.5f, 0.001f);
    offset.Apply();
    AppliedOffset applied = ReadBack();
    EXPECT_TRUE(applied.enabled);
    EXPECT_EQ(applied.factor, 1.5f);
    EXPECT_EQ(applied.units, 0.001f);

    // A disabled record still hands its factor and units over.
    offset.Set(false, 2.0f, 3.0f);
    offset.Apply();
    applied = ReadBack();
    EXPECT_FALSE(applied.enabled);
    EXPECT_EQ(applied.factor, 2.0f);
    EXPECT_EQ(applied.units, 3.0f);

    // The default record turns the offset off and zeroes both values.
    CPolygonOffset().Apply();
    // The round before left 2 and 3 in GL, so zeros here show that this Apply wrote them.
    applied = ReadBack();
    EXPECT_FALSE(applied.enabled);
    EXPECT_EQ(applied.factor, 0.0f);
    EXPECT_EQ(applied.units, 0.0f);
    // Unbound while both objects still exist; at scope end the pbuffer, declared later, is
    // destroyed before its context.
    context->doneCurrent();
}
