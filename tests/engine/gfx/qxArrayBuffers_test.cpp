#include "engine/gfx/qxArrayBuffers.h"

#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxOglVisualContext.h"
#include "engine/gfx/qxVertexArray.h"
#include "tests/engine/gfx/qxGfxTest_helpers.h"

namespace Qon::Gfx
{

namespace
{

std::vector<unsigned char> bytesOf(const std::vector<float>& values)
{
    std::vector<unsigned char> bytes(values.size() * sizeof(float));
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

TEST(qxWeldVertices, KeepsEachDistinctVertexOnceInTheOrderOfFirstUse)
{
    struct Case
    {
        const char* what;
        std::vector<float> vertices; // two floats each
        std::vector<unsigned int> index;
        std::vector<float> unique;
    };
    const Case cases[] = {
        {"no vertices", {}, {}, {}},
        {"all different", {0, 0, 1, 0, 0, 1}, {0, 1, 2}, {0, 0, 1, 0, 0, 1}},
        {"two quads' triangles share corners",
         {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1, 1, 0, 2, 0, 2, 1, 1, 0, 2, 1, 1, 1},
         {0, 1, 2, 0, 2, 3, 1, 4, 5, 1, 5, 2},
         {0, 0, 1, 0, 1, 1, 0, 1, 2, 0, 2, 1}},
        // Equal as numbers is not enough: the bytes differ, and so may what a shader makes of them.
        {"signed zeros stay apart", {0.0f, 1, -0.0f, 1, 0.0f, 1}, {0, 1, 0}, {0.0f, 1, -0.0f, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<unsigned char> data = bytesOf(c.vertices);
        std::vector<unsigned char> unique;
        std::vector<unsigned int> index;
        const unsigned int distinct =
            qxWeldVertices(data.data(), (unsigned int)(c.vertices.size() / 2), 8, &unique, &index);
        EXPECT_EQ(distinct, c.unique.size() / 2);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(unique, bytesOf(c.unique));
    }
}

TEST(qxWeldVertices, ALargeGridWeldsToItsCorners)
{
    // 300 x 300 quads, six corners each: (301 x 301) distinct corners.
    constexpr int n = 300;
    std::vector<float> corners;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            for (int k : {0, 1, 3, 0, 3, 2})
                corners.insert(corners.end(), {(float)(x + (k & 1)), (float)(y + (k >> 1)), 0.0f, 1.0f});
    const std::vector<unsigned char> data = bytesOf(corners);
    std::vector<unsigned char> unique;
    std::vector<unsigned int> index;
    const unsigned int count = (unsigned int)(corners.size() / 4);
    ASSERT_EQ(qxWeldVertices(data.data(), count, 16, &unique, &index), (unsigned int)((n + 1) * (n + 1)));
    for (unsigned int v = 0; v < count; ++v)
        ASSERT_EQ(std::memcmp(unique.data() + 16 * (size_t)index[v], data.data() + 16 * (size_t)v, 16), 0);
}

const unsigned int kBlack = 0xFF000000u;
const unsigned int kRed = 0xFF0000FFu;

} // namespace

// Arrays drawn from the buffers the context keeps for them, welded once they stay unchanged.
class qxArrayBufferDrawTest : public qxGfxTest
{
protected:
    void SetUp() override
    {
        qxGfxTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        vertices = qxVertexArray::_instantiateFromPool(nullptr);
        context->setColor(kRed);
    }
    void TearDown() override
    {
        if (context)
        {
            context->setVertexArray(nullptr);
            context->setIndexArray(nullptr);
        }
        if (vertices)
            vertices->release();
        qxGfxTest::TearDown();
    }

    // Columns [x0, x1) of the surface as quads of two triangles in clip space, `rows` high: the
    // corners of neighbouring quads repeat, as a face builder's triangles repeat them.
    void quads(float x0, float x1, int rows)
    {
        ASSERT_EQ(vertices->configure(qxVertexFormat::kPositions, 6 * (unsigned int)rows, 0, nullptr), 1);
        for (int r = 0; r < rows; ++r)
        {
            const float y0 = -1.0f + 2.0f * (float)r / (float)rows,
                        y1 = -1.0f + 2.0f * (float)(r + 1) / (float)rows;
            const Math::qxVec3f c[4] = {{x0, y0, 0}, {x1, y0, 0}, {x0, y1, 0}, {x1, y1, 0}};
            const int order[6] = {0, 1, 3, 0, 3, 2};
            for (int k = 0; k < 6; ++k)
                vertices->setPosition(6 * (unsigned int)r + (unsigned int)k, c[order[k]]);
        }
    }

    // Columns of the surface holding red: -1 none, else the first and last such column.
    std::pair<int, int> redColumns()
    {
        const std::vector<unsigned char> pixels = readPixels();
        int first = -1, last = -1;
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y)
                if (pixel(pixels, x, y) == kRed)
                {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        return {first, last};
    }

    void drawAll(unsigned int triangles, unsigned int offset = 0)
    {
        context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
        context->setVertexArray(vertices);
        ASSERT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, triangles, offset), Qon::kSuccess);
    }

    // Draws the rows of quads(-1, 1, 8) that the indices name, alone; the rows then red, from 0.
    std::vector<int> drawRows(qxIndexArray* indices)
    {
        context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
        context->setVertexArray(vertices);
        context->setIndexArray(indices);
        EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, indices->getCount() / 3, 0), Qon::kSuccess);
        context->setIndexArray(nullptr);
        const std::vector<unsigned char> pixels = readPixels();
        std::vector<int> red;
        for (int r = 0; r < 8; ++r)
            if (pixel(pixels, kWidth / 2, (2 * r + 1) * kHeight / 16) == kRed)
                red.push_back(r);
        return red;
    }
    static void nameRows(qxIndexArray* indices, const std::vector<unsigned int>& named)
    {
        ASSERT_EQ(indices->configure(6 * (unsigned int)named.size(), 0, indices->getWidth(), nullptr), 1);
        for (size_t i = 0; i < named.size(); ++i)
            for (unsigned int k = 0; k < 6; ++k)
                indices->setIndex(6 * (unsigned int)i + k, 6 * named[i] + k);
    }

    qxVertexArray* vertices = nullptr;
};

TEST_F(qxArrayBufferDrawTest, EditsBetweenDrawsAreDrawn)
{
    // Each way of writing vertices moves the left half of the surface to the right half, after
    // the array was drawn both as filled and as welded.
    const std::function<void(qxVertexArray*)> moves[] = {
        [](qxVertexArray* va)
        {
            for (unsigned int i = 0; i < va->getVertexCount(); ++i)
            {
                Math::qxVec3f p;
                va->getPosition(i, p);
                va->setPosition(i, Math::qxVec3f(p.x + 1.0f, p.y, p.z));
            }
        },
        [](qxVertexArray* va)
        {
            qxComponentEditInfo info;
            info._component = QX_GFX_VERTEX_COMPONENT_POSITION;
            ASSERT_EQ(va->lock(&info), Qon::kSuccess);
            for (unsigned int i = 0; i < info._count; ++i)
                *reinterpret_cast<float*>(static_cast<unsigned char*>(info._data) +
                                          (size_t)i * info._stride) += 1.0f;
            va->unlock(&info, 0);
        },
        [](qxVertexArray* va)
        {
            unsigned char* data = va->getData();
            for (unsigned int i = 0; i < va->getVertexCount(); ++i)
                *reinterpret_cast<float*>(data + (size_t)i * (size_t)va->getStride()) += 1.0f;
            va->commit();
        },
        [](qxVertexArray* va)
        {
            qxVertexArray* moved = qxVertexArray::_instantiateFromPool(nullptr);
            moved->copy(va, Core::qxObject::kCopyDeep);
            for (unsigned int i = 0; i < moved->getVertexCount(); ++i)
            {
                Math::qxVec3f p;
                moved->getPosition(i, p);
                moved->setPosition(i, Math::qxVec3f(p.x + 1.0f, p.y, p.z));
            }
            va->copy(moved, Core::qxObject::kCopyDeep);
            moved->release();
        },
    };
    int way = 0;
    for (const auto& move : moves)
    {
        SCOPED_TRACE(way++);
        quads(-1.0f, 0.0f, 8);
        for (int twice = 0; twice < 2; ++twice)
        {
            drawAll(16);
            EXPECT_EQ(redColumns(), std::make_pair(0, kWidth / 2 - 1));
        }
        move(vertices);
        drawAll(16);
        EXPECT_EQ(redColumns(), std::make_pair(kWidth / 2, kWidth - 1));
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(qxArrayBufferDrawTest, WeldedDrawsDrawWhatPlainDrawsDraw)
{
    // Rows of quads, each row a strip of the surface; a draw of a range starts at its first row.
    quads(-0.5f, 0.5f, 6);
    std::vector<std::vector<unsigned char>> plain, welded;
    for (auto* pictures : {&plain, &welded}) // the first draw is from memory, the later ones welded
    {
        for (unsigned int first : {0u, 2u, 5u})
        {
            drawAll(2 * (6 - first), 6 * first);
            pictures->push_back(readPixels());
        }
    }
    EXPECT_EQ(plain, welded);
    EXPECT_NE(plain[0], plain[1]);

    // An index array reads the vertices as they are, welded or not.
    qxIndexArray* indices = qxIndexArray::_instantiateFromPool(nullptr);
    ASSERT_EQ(indices->configure(6, 0, qxIndexArray::k32Bit, nullptr), 1);
    for (unsigned int i = 0; i < 6; ++i)
        indices->setIndex(i, 30 + i);
    context->setIndexArray(indices);
    drawAll(2);
    EXPECT_EQ(readPixels(), welded[2]);
    context->setIndexArray(nullptr);
    indices->release();

    // Callers that draw from memory themselves after the context are not bent onto its buffers.
    context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
    const float whole[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    glColor4ub(255, 0, 0, 255);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, whole);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableClientState(GL_VERTEX_ARRAY);
    EXPECT_EQ(redColumns(), std::make_pair(0, kWidth - 1));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(qxArrayBufferDrawTest, AnArrayIsWeldedWhenDrawnASecondTimeUnchanged)
{
    // 8 rows of 2 triangles: 48 corners, 18 of them distinct.
    quads(-1.0f, 0.0f, 8);
    auto weldedCount = [this]() -> int
    {
        if (!vertices->_buffers || vertices->_buffers->bindings.size() != 1)
            return -1;
        const qxArrayBinding& binding = vertices->_buffers->bindings.front();
        return binding.indexBuffer ? (int)binding.weldedCount : 0;
    };
    auto inBuffer = [this]
    {
        return vertices->_buffers && vertices->_buffers->bindings.size() == 1 &&
               vertices->_buffers->bindings[0].inBuffer;
    };
    struct Step
    {
        const char* what;
        bool move;
        int welded;
        bool buffered;
    };
    const Step steps[] = {
        {"a picture drawn once is drawn from memory", false, 0, false},
        {"drawn again unchanged, it is welded", false, 18, true},
        {"and stays welded", false, 18, true},
        {"a changed array is drawn from memory again", true, 0, false},
        {"and welded when drawn unchanged once more", false, 18, true},
    };
    bool moved = false;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        moved = moved || step.move;
        if (step.move)
            for (unsigned int i = 0; i < vertices->getVertexCount(); ++i)
            {
                Math::qxVec3f p;
                vertices->getPosition(i, p);
                vertices->setPosition(i, Math::qxVec3f(p.x + 1.0f, p.y, p.z));
            }
        drawAll(16);
        EXPECT_EQ(weldedCount(), step.welded);
        EXPECT_EQ(inBuffer(), step.buffered);
        EXPECT_EQ(redColumns(),
                  moved ? std::make_pair(kWidth / 2, kWidth - 1) : std::make_pair(0, kWidth / 2 - 1));
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(qxArrayBufferDrawTest, IndexedDrawsFromTheBufferFollowTheirIndices)
{
    // 8 rows of the whole surface's width; the indices name the rows drawn. The first draw is from
    // memory, the later ones from the array's buffers, the indices' among them.
    quads(-1.0f, 1.0f, 8);
    auto rows = [this](qxIndexArray* indices) { return drawRows(indices); };
    auto name = [](qxIndexArray* indices, std::vector<unsigned int> named) { nameRows(indices, named); };
    qxIndexArray* first = qxIndexArray::_instantiateFromPool(nullptr);
    qxIndexArray* second = qxIndexArray::_instantiateFromPool(nullptr);
    ASSERT_EQ(first->configure(0, 0, qxIndexArray::k16Bit, nullptr), 1);
    ASSERT_EQ(second->configure(0, 0, qxIndexArray::k32Bit, nullptr), 1);
    name(first, {0, 1});
    name(second, {5});
    for (int draw = 0; draw < 3; ++draw)
        EXPECT_EQ(rows(first), (std::vector<int>{0, 1})) << draw;
    ASSERT_NE(vertices->_buffers, nullptr);
    EXPECT_TRUE(vertices->_buffers->bindings.front().inBuffer);
    // The rows' corners that repeat in every byte are kept once in the buffer, the indices renamed.
    EXPECT_EQ(vertices->_buffers->bindings.front().weldedCount, 18u);
    // Indices set one by one, written through a lock, made fewer, and another array drawn in turn.
    for (unsigned int k = 0; k < 6; ++k)
        first->setIndex(6 + k, 6 * 4 + k);
    EXPECT_EQ(rows(first), (std::vector<int>{0, 4}));
    qxComponentEditInfo edit;
    ASSERT_EQ(first->lock(&edit), Qon::kSuccess);
    for (unsigned int k = 0; k < 6; ++k)
        static_cast<unsigned short*>(edit._data)[k] = (unsigned short)(6 * 7 + k);
    first->unlock(&edit, 0);
    EXPECT_EQ(rows(first), (std::vector<int>{4, 7}));
    name(first, {3});
    EXPECT_EQ(rows(first), (std::vector<int>{3}));
    EXPECT_EQ(rows(second), (std::vector<int>{5}));
    EXPECT_EQ(rows(first), (std::vector<int>{3}));
    first->release();
    second->release();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(qxArrayBufferDrawTest, GeometriesSharingVerticesEachDrawOnceBeforeTheyAreCopied)
{
    // Two index arrays over one vertex array, as the styles of a group's edges draw their lines: a
    // picture that draws each once is drawn from memory; either drawn again, the vertices go into
    // their buffer and each draws its own rows from it.
    quads(-1.0f, 1.0f, 8);
    qxIndexArray* first = qxIndexArray::_instantiateFromPool(nullptr);
    qxIndexArray* second = qxIndexArray::_instantiateFromPool(nullptr);
    ASSERT_EQ(first->configure(0, 0, qxIndexArray::k16Bit, nullptr), 1);
    ASSERT_EQ(second->configure(0, 0, qxIndexArray::k16Bit, nullptr), 1);
    nameRows(first, {0, 1});
    nameRows(second, {5});
    auto inBuffer = [this]
    {
        return vertices->_buffers && !vertices->_buffers->bindings.empty() &&
               vertices->_buffers->bindings[0].inBuffer;
    };
    struct Step
    {
        const char* what;
        qxIndexArray* indices;
        std::vector<int> rows;
        bool buffered;
    };
    const Step steps[] = {
        {"the first geometry's first draw is from memory", first, {0, 1}, false},
        {"so is the second's", second, {5}, false},
        {"a picture without the first: the second drawn again copies the vertices", second, {5}, true},
        {"the first draws its own rows from there", first, {0, 1}, true},
        {"and so does the second", second, {5}, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(drawRows(step.indices), step.rows);
        EXPECT_EQ(inBuffer(), step.buffered);
    }
    first->release();
    second->release();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(qxArrayBufferDrawTest, RunsOfOneIndexArrayDrawnInTurnAreOneDraw)
{
    // A picture's tile draws runs of a geometry's indices, each from past where the one before ended:
    // together they are the geometry's one draw, from memory. A run from before the last one's end
    // is the geometry drawn again, and copies the vertices.
    quads(-1.0f, 1.0f, 8);
    qxIndexArray* indices = qxIndexArray::_instantiateFromPool(nullptr);
    ASSERT_EQ(indices->configure(0, 0, qxIndexArray::k16Bit, nullptr), 1);
    nameRows(indices, {0, 1, 2, 3, 4, 5, 6, 7});
    auto inBuffer = [this]
    {
        return vertices->_buffers && vertices->_buffers->bindings.size() == 1 &&
               vertices->_buffers->bindings[0].inBuffer;
    };
    struct Step
    {
        const char* what;
        bool move;
        unsigned int first, rows;
        bool buffered;
    };
    const Step steps[] = {
        {"the first run is drawn from memory", false, 0, 2, false},
        {"a run past its end goes on with the same draw", false, 3, 2, false},
        {"and so does one right at the end of the last", false, 5, 3, false},
        {"the first run again is a second draw", false, 0, 2, true},
        {"later runs draw from the buffer", false, 3, 2, true},
        {"a changed array is drawn from memory again", true, 2, 2, false},
        {"a run from before the last one's end is a second draw", false, 3, 2, true},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        if (step.move)
            for (unsigned int i = 0; i < vertices->getVertexCount(); ++i)
            {
                Math::qxVec3f p;
                vertices->getPosition(i, p);
                vertices->setPosition(i, p);
            }
        context->clearRenderDestination(QX_GFX_CLEAR_COLOR | QX_GFX_CLEAR_DEPTH);
        context->setVertexArray(vertices);
        context->setIndexArray(indices);
        EXPECT_EQ(context->draw(QX_GFX_DRAW_TRIANGLES, 2 * step.rows, 6 * step.first), Qon::kSuccess);
        context->setIndexArray(nullptr);
        EXPECT_EQ(inBuffer(), step.buffered);
        const std::vector<unsigned char> pixels = readPixels();
        for (unsigned int r = 0; r < 8; ++r)
            EXPECT_EQ(pixel(pixels, kWidth / 2, (2 * (int)r + 1) * kHeight / 16) == kRed,
                      r >= step.first && r < step.first + step.rows)
                << "row " << r;
    }
    indices->release();
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(qxArrayBufferDrawTest, TheLastDrawsOfAPictureCopyNothing)
{
    // The tiles of a picture of two: the second draw is the last, and nothing is copied for it; a
    // picture drawn after all, the draws no longer the last, copies as any second draw does.
    quads(-1.0f, 0.0f, 8);
    auto state = [this]() -> std::pair<bool, int>
    {
        if (!vertices->_buffers || vertices->_buffers->bindings.size() != 1)
            return {false, -1};
        const qxArrayBinding& binding = vertices->_buffers->bindings.front();
        return {binding.inBuffer, binding.indexBuffer ? (int)binding.weldedCount : 0};
    };
    struct Step
    {
        const char* what;
        bool final;
        bool buffered;
        int welded;
    };
    const Step steps[] = {
        {"the first tile is drawn from memory", false, false, 0},
        {"the last tile too", true, false, 0},
        {"and again, while the draws are the last", true, false, 0},
        {"a draw after all is welded", false, true, 18},
        {"a last draw uses the buffer it finds", true, true, 18},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        context->setFinalDraws(step.final);
        drawAll(16);
        EXPECT_EQ(state(), std::make_pair(step.buffered, step.welded));
        EXPECT_EQ(redColumns(), std::make_pair(0, kWidth / 2 - 1));
    }
    context->setFinalDraws(false);
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(qxArrayBufferDrawTest, ArraysAndContextsGoInEitherOrder)
{
    quads(-1.0f, 0.0f, 4);
    drawAll(8);
    drawAll(8);
    // An array that goes gives its buffers back; the context deletes them at its next draw.
    vertices->release();
    vertices = qxVertexArray::_instantiateFromPool(nullptr);
    quads(0.0f, 1.0f, 4);
    drawAll(8);
    EXPECT_EQ(redColumns(), std::make_pair(kWidth / 2, kWidth - 1));
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);

    // A context that goes first takes the buffers with it; the array lives on and is drawn again
    // by the next context.
    context->setVertexArray(nullptr);
    context->release();
    context = qxVisualContext::_instantiateFromPool(nullptr);
    ASSERT_NE(context, nullptr);
    qxRenderDestinationFormat format;
    format._width = kWidth;
    format._height = kHeight;
    ASSERT_GT(context->createRenderDestination(&format), 0);
    ASSERT_EQ(context->realize(), Qon::kSuccess);
    context->setColor(kRed);
    for (int twice = 0; twice < 2; ++twice)
    {
        drawAll(8);
        EXPECT_EQ(redColumns(), std::make_pair(kWidth / 2, kWidth - 1));
    }
    EXPECT_EQ(glGetError(), (GLenum)GL_NO_ERROR);
}

} // namespace Qon::Gfx
