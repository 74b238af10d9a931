/*
 * Checks the vertex, index and length arrays and the custom states through their public calls, and
 * in places through their raw members. Most tests follow one path: take an array from the pool,
 * configure it with a format word and a count, write vertices, then read them back by component,
 * by byte address or through a lock. Offsets and strides come from qxVertexLayout, so the expected
 * numbers follow from the format word. Reconfiguring, locking or mirroring may change how an array
 * stores its vertices, which is why addresses, strides and revisions are read again afterwards.
 * The tests own the references they get from the pool and give them back before the fixture tears
 * the engine down.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/qxDazCore.h"
#include "engine/core/qxMemoryPool.h"
#include "engine/gfx/qxCustomState.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/gfx/qxVisualContext.h"

namespace Qon::Gfx
{

// Holds one engine reference for the length of a test body. Objects made in a body have to be
// released before it ends, because TearDown drops that reference straight afterwards.
class qxArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::qxSetDefaultMemoryPoolClassName("qxMallocMemoryPool");
        Qon::qxRefVorthex(3200);
    }
    void TearDown() override { Qon::qxReleaseVorthex(); }
};

TEST_F(qxArrayTest, LayoutFollowsTheFormatWord)
{
    // Components are laid out one after another: positions take 12 bytes, normals 12, colours 4,
    // the padded blend indices 4 and two sets of two floats 16, which puts the tangent at 48. Its
    // 12 bytes bring the stride to 60.
    qxVertexFormat format(qxVertexFormat::kPositions | qxVertexFormat::kNormals | qxVertexFormat::kColors |
                          qxVertexFormat::kTangents);
    format.setBlendIndexCount(3);
    format.setTextureCoordSetCount(2);
    const qxVertexLayout layout(format);
    EXPECT_EQ(layout.position, 0);
    EXPECT_EQ(layout.normal, 12);
    EXPECT_EQ(layout.color, 24);
    EXPECT_EQ(layout.blendIndices, 28);
    EXPECT_EQ(layout.texCoords, 32); // three index bytes padded to four
    EXPECT_EQ(layout.offsetOf(QX_GFX_VERTEX_COMPONENT_TEXCOORD, 1), 40);
    // Sets count from 0, so with two sets the index 2 is out of range. An absent set and an absent
    // component, such as the binormal below, both give -1, which cannot be mistaken for offset 0.
    EXPECT_EQ(layout.offsetOf(QX_GFX_VERTEX_COMPONENT_TEXCOORD, 2), -1);
    EXPECT_EQ(layout.binormal, -1);
    EXPECT_EQ(layout.tangent, 48);
    EXPECT_EQ(layout.stride, 60);
}

TEST_F(qxArrayTest, TextureCoordinatesTakeTheSizeOfTheTopByte)
{
    struct Case
    {
        unsigned int format;
        unsigned int size;
        int stride;
    };
    // Positions and normals (the low bits, 3) take 24 bytes, and each set adds four bytes per
    // float. 0x03020003 has two sets of four floats: 24 + 2 * 16 = 56. The top byte is not itself
    // the size: 0 stands for two floats, 2 for three and 3 for four.
    for (const Case& c : {Case{0x00010003u, 2, 32}, Case{0x02010003u, 3, 36}, Case{0x03010003u, 4, 40},
                          Case{0x03020003u, 4, 56}})
    {
        const qxVertexFormat format(c.format);
        EXPECT_EQ(format.getTextureCoordSize(), c.size) << std::hex << c.format;
        const qxVertexLayout layout(format);
        EXPECT_EQ(layout.stride, c.stride) << std::hex << c.format;
        // The second set starts right after the first, at 24 + 4 * 4 = 40 in the one case that has
        // two sets.
        EXPECT_EQ(layout.offsetOf(QX_GFX_VERTEX_COMPONENT_TEXCOORD, 1),
                  format.getTextureCoordSetCount() > 1 ? 24 + 4 * (int)c.size : -1);

        qxVertexArray* va = qxVertexArray::_instantiateFromPool(nullptr);
        ASSERT_EQ(va->configure(c.format, 2, 0, nullptr), 1);
        // Vertex 1 is the last of the two. The normal lies directly before the coordinates and is
        // written after them, so a normal write that ran past its 12 bytes would show up in stq.
        va->setTextureCoord4(1, 0, Math::qxVec4f(0.25f, 0.5f, 0.75f, 2.0f));
        va->setNormal(1, Math::qxVec3f(0, 0, 1));
        Math::qxVec4f stq;
        ASSERT_TRUE(va->getTextureCoord4(1, 0, stq));
        // What the size leaves out reads as (0, 0, 0, 1); neighbours stay untouched.
        EXPECT_EQ(stq.x, 0.25f);
        EXPECT_EQ(stq.y, 0.5f);
        EXPECT_EQ(stq.z, c.size > 2 ? 0.75f : 0.0f);
        EXPECT_EQ(stq.w, c.size > 3 ? 2.0f : 1.0f);
        Math::qxVec3f normal;
        ASSERT_TRUE(va->getNormal(1, normal));
        EXPECT_EQ(normal.z, 1.0f);
        va->release();
    }
}

// Vertex data by kind (components numbered from 1), at the offsets the layout gives vertex 0.
TEST_F(qxArrayTest, SecondArraysFindTheirVertexDataByKind)
{
    qxVertexFormat format(qxVertexFormat::kPositions | qxVertexFormat::kNormals | qxVertexFormat::kColors |
                          qxVertexFormat::kTangents);
    format.setBlendIndexCount(3);
    format.setTextureCoordSetCount(2);
    // adopt takes over the reference that comes from the pool, so no release call follows in this
    // test.
    qxSmartPointer<qxVertexArray2> vertices;
    vertices.adopt(qxVertexArray2::_instantiateFromPool(nullptr));
    EXPECT_EQ(vertices->findVertexData(1, 0), nullptr) << "no vertices, no data";
    ASSERT_EQ(vertices->configure(format, 2, 0, nullptr), 1);
    // Good for the format configured above. After the second configure the address is asked for
    // again instead of being reused.
    const unsigned char* base = vertices->getData();
    struct Case
    {
        int kind;
        unsigned int set;
        int offset; // -1: none
    };
    // For texture coordinates (kind 4) the set picks a pair of floats, so set 1 is at 32 + 8 = 40.
    // For blend indices (kind 6) it picks a single byte, so set 2 is at 28 + 2 = 30 and set 3 is
    // past the three configured. Positions have no set 1, and kinds 0 and 10 lie outside the
    // numbering.
    const Case cases[] = {
        {1, 0, 0},  {2, 0, 12}, {3, 0, 24}, {4, 0, 32}, {4, 1, 40}, {4, 2, -1}, {5, 0, -1}, {6, 0, 28},
        {6, 2, 30}, {6, 3, -1}, {7, 0, -1}, {8, 0, -1}, {9, 0, 48}, {1, 1, -1}, {0, 0, -1}, {10, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vertices->findVertexData(c.kind, c.set), c.offset < 0 ? nullptr : base + c.offset)
            << "kind " << c.kind << " set " << c.set;

    qxVertexFormat weighted(qxVertexFormat::kPositions);
    weighted.setBlendWeightCount(2);
    ASSERT_EQ(vertices->configure(weighted, 2, 0, nullptr), 1);
    // Weights follow the 12 bytes of the position as single floats, so weight 1 is at 12 + 4 = 16.
    EXPECT_EQ(vertices->findVertexData(5, 1), vertices->getData() + 16);
    EXPECT_EQ(vertices->findVertexData(6, 0), nullptr);
}

TEST_F(qxArrayTest, ReconfiguringKeepsTheSharedComponents)
{
    qxVertexArray* va = qxVertexArray::_instantiateFromPool(nullptr);
    ASSERT_EQ(va->configure(qxVertexFormat::kPositions | qxVertexFormat::kNormals, 3, 1, nullptr), 1);
    // The x of each position is its own index, so a vertex that landed in the wrong place after
    // the stride changes from 24 to 36 would be noticed.
    for (unsigned int i = 0; i < 3; ++i)
    {
        va->setPosition(i, Math::qxVec3f(float(i), 1, 2));
        va->setNormal(i, Math::qxVec3f(0, 0, 1));
    }
    // Tangents added and a vertex dropped: positions and normals of the first two stay.
    ASSERT_EQ(va->configure(qxVertexFormat::kPositions | qxVertexFormat::kNormals | qxVertexFormat::kTangents,
                            2, va->getFlags(), nullptr),
              1);
    // The tangent starts as nines so that the zeros expected below must have come from getTangent.
    // They show that a component added by configure starts zeroed.
    Math::qxVec3f p, n, t(9, 9, 9);
    ASSERT_TRUE(va->getPosition(1, p));
    EXPECT_EQ(p, Math::qxVec3f(1, 1, 2));
    ASSERT_TRUE(va->getNormal(1, n));
    EXPECT_EQ(n, Math::qxVec3f(0, 0, 1));
    ASSERT_TRUE(va->getTangent(1, t));
    EXPECT_EQ(t, Math::qxVec3f(0, 0, 0));
    EXPECT_EQ(va->getFlags(), 1u);
    // The getters return false both for a vertex beyond the count, here the dropped one, and for a
    // component the format lacks, here the binormal.
    EXPECT_FALSE(va->getPosition(2, p));
    EXPECT_FALSE(va->getBinormal(0, p));
    // A size beyond the limit is refused and the array stays as it was.
    EXPECT_EQ(va->configure(qxVertexFormat::kPositions, 0xFFFFFFFFu, 0, nullptr), 0);
    // The refused count times 12 bytes does not fit in 32 bits, so a size worked out in 32 bits
    // would wrap. The old count shows that the refusal came before anything was changed.
    EXPECT_EQ(va->getVertexCount(), 2u);
    va->release();
}

TEST_F(qxArrayTest, ConfiguringForWritingGivesTheNewLayoutWhateverTheArrayHeld)
{
    const unsigned int written = qxVertexFormat::kPositions | qxVertexFormat::kNormals;
    struct Case
    {
        const char* name;
        unsigned int heldFormat; // 0: a fresh array
        unsigned int heldCount;
    };
    // Each case ends at four vertices of the written format. Coming from 2 the array has to grow,
    // coming from 9 it shrinks, and the last case has a different stride as well (16 bytes against
    // 24).
    const Case cases[] = {
        {"fresh", 0, 0},
        {"same format, more vertices", written, 2},
        {"same format, fewer vertices", written, 9},
        {"another format", qxVertexFormat::kPositions | qxVertexFormat::kColors, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qxVertexArray* va = qxVertexArray::_instantiateFromPool(nullptr);
        if (c.heldFormat != 0)
        {
            ASSERT_EQ(va->configure(c.heldFormat, c.heldCount, 0, nullptr), 1);
        }
        // Read after the optional first configure, so the rise checked below is due to
        // configureForWriting alone.
        const unsigned int revision = va->getRevision();
        ASSERT_EQ(va->configureForWriting(written, 4, 2), 1);
        EXPECT_EQ(va->getVertexCount(), 4u);
        EXPECT_EQ((unsigned int)va->getVertexFormat(), written);
        EXPECT_EQ(va->getStride(), 24);
        EXPECT_EQ(va->getFlags(), 2u);
        EXPECT_GT(va->getRevision(), revision) << "buffers made of the old vertices must be remade";
        // All four vertices are filled before any is read. Nothing here relies on what
        // configureForWriting leaves in them, unlike configure, which keeps the shared components.
        for (unsigned int i = 0; i < 4; ++i)
        {
            va->setPosition(i, Math::qxVec3f(float(i), 2, 3));
            va->setNormal(i, Math::qxVec3f(0, 1, 0));
        }
        Math::qxVec3f p, n;
        ASSERT_TRUE(va->getPosition(3, p));
        EXPECT_EQ(p, Math::qxVec3f(3, 2, 3));
        ASSERT_TRUE(va->getNormal(3, n));
        EXPECT_EQ(n, Math::qxVec3f(0, 1, 0));
        unsigned int colour = 0;
        EXPECT_FALSE(va->getColor(0, colour)) << "the old format's colours are gone";
        // A size beyond the limit is refused and the array stays as it was.
        EXPECT_EQ(va->configureForWriting(written, 0xFFFFFFFFu, 0), 0);
        // The refusal has to come before the old block is given up: the count and the last
        // vertex's position are both still there.
        EXPECT_EQ(va->getVertexCount(), 4u);
        ASSERT_TRUE(va->getPosition(3, p));
        EXPECT_EQ(p, Math::qxVec3f(3, 2, 3));
        va->release();
    }
}

TEST_F(qxArrayTest, ComponentLockGivesAddressAndStride)
{
    qxVertexArray* va = qxVertexArray::_instantiateFromPool(nullptr);
    ASSERT_EQ(va->configure(qxVertexFormat::kPositions | qxVertexFormat::kNormals, 4, 0, nullptr), 1);
    qxComponentEditInfo info;
    info._component = QX_GFX_VERTEX_COMPONENT_NORMAL;
    // The lock starts at vertex 1 and fills in the rest of the request itself: 4 - 1 = 3 vertices
    // remain, at a stride of 12 + 12 = 24 bytes.
    info._first = 1;
    ASSERT_EQ(va->lock(&info), Qon::kSuccess);
    EXPECT_EQ(info._count, 3u);
    EXPECT_EQ(info._stride, 24u);
    // The address points at the normal of vertex _first, not of vertex 0, and element [2] is its
    // z. Step i = 2 therefore writes 3.0 into vertex 3, which is read back below.
    for (unsigned int i = 0; i < info._count; ++i)
        reinterpret_cast<float*>(static_cast<char*>(info._data) + i * info._stride)[2] = float(i + 1);
    // Taken while the lock is held, so the rise is caused by the unlock. Code that caches vertices
    // learns of writes made through the address in this way.
    const unsigned int revision = va->getRevision();
    va->unlock(&info, 0);
    EXPECT_GT(va->getRevision(), revision);
    Math::qxVec3f n;
    ASSERT_TRUE(va->getNormal(3, n));
    EXPECT_EQ(n.z, 3.0f);
    // Locking a component the format lacks fails, and so does a first vertex equal to the count,
    // since no vertex is left to lock. A failed lock is not followed by an unlock.
    info._component = QX_GFX_VERTEX_COMPONENT_TANGENT;
    EXPECT_EQ(va->lock(&info), Qon::kFailure);
    info._component = QX_GFX_VERTEX_COMPONENT_POSITION;
    info._first = 4;
    EXPECT_EQ(va->lock(&info), Qon::kFailure);
    va->release();
}

namespace
{
// Three vertices with positions, normals and one set of two texture coordinates, all different.
qxVertexArray* FrontArray()
{
    // The caller owns the returned reference. The check below is an EXPECT because the ASSERT
    // macros return without a value and so cannot be used in a function that returns one.
    qxVertexArray* va = qxVertexArray::_instantiateFromPool(nullptr);
    EXPECT_EQ(va->configure(0x00010003u, 3, 0, nullptr), 1);
    for (unsigned int i = 0; i < 3; ++i)
    {
        va->setPosition(i, Math::qxVec3f(float(i), 1.0f, 2.0f));
        // z grows by one per vertex (0.8, 1.8, 2.8), so the normals are not all of unit length.
        // What matters is that they differ, so that mixed-up vertices are noticed.
        va->setNormal(i, Math::qxVec3f(0.0f, 0.6f, 0.8f + float(i)));
        va->setTextureCoord(i, 0, Math::qxVec2f(0.5f * float(i), 0.25f));
    }
    return va;
}

// The array's own bytes hold the front's vertices with every normal reversed; the front's normals
// point the way of FrontArray's, or the other way when it is itself a view.
void ExpectOwnReversedCopy(const qxVertexArray* back, const qxVertexArray* front, float frontSign = 1.0f)
{
    // The members are looked at directly because getData would itself turn a view into a copy and
    // hide whether that had already happened. A failed ASSERT leaves just this helper, and the
    // calling test goes on.
    EXPECT_EQ(back->getNormalMirrorSource(), nullptr);
    ASSERT_NE(back->_data, nullptr);
    ASSERT_EQ(back->getVertexCount(), 3u);
    const qxVertexLayout layout(back->getVertexFormat());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(back->_data);
    for (unsigned int i = 0; i < 3; ++i)
    {
        float p[3], n[3], uv[2];
        // memcpy reads the floats out of the byte block without relying on alignment or on casting
        // the pointer.
        std::memcpy(p, bytes + i * layout.stride + layout.position, sizeof p);
        std::memcpy(n, bytes + i * layout.stride + layout.normal, sizeof n);
        std::memcpy(uv, bytes + i * layout.stride + layout.offsetOf(QX_GFX_VERTEX_COMPONENT_TEXCOORD),
                    sizeof uv);
        Math::qxVec3f fp, fn;
        Math::qxVec2f fuv;
        ASSERT_TRUE(front->getPosition(i, fp) && front->getNormal(i, fn) &&
                    front->getTextureCoord(i, 0, fuv));
        EXPECT_EQ(p[0], fp.x);
        EXPECT_EQ(p[1], fp.y);
        // Positions and coordinates must match the front and the normals must be its negatives.
        // For vertex 1 of FrontArray the front has z = 1.8 and the copy holds -1.8.
        EXPECT_EQ(n[1], -fn.y);
        EXPECT_EQ(n[2], -fn.z);
        EXPECT_EQ(uv[0], fuv.x);
        EXPECT_EQ(fn.z, frontSign * (0.8f + float(i))) << "the front keeps its own normals";
    }
}
} // namespace

TEST_F(qxArrayTest, AnOtherSideViewShowsReversedNormalsUntilItsBytesAreAskedFor)
{
    qxVertexArray* front = FrontArray();
    qxVertexArray* back = qxVertexArray::_instantiateFromPool(nullptr);
    // From here back answers with the vertex count, format and components of front and turns the
    // sign of the normals as they are read: z of vertex 2 is 0.8 + 2 on the front and -2.8 here.
    back->mirrorNormalsOf(front);
    EXPECT_EQ(back->getNormalMirrorSource(), front);
    EXPECT_EQ(back->getVertexCount(), 3u);
    EXPECT_EQ((unsigned int)back->getVertexFormat(), 0x00010003u);
    Math::qxVec3f p, n;
    Math::qxVec2f uv;
    ASSERT_TRUE(back->getPosition(2, p) && back->getNormal(2, n) && back->getTextureCoord(2, 0, uv));
    EXPECT_EQ(p.x, 2.0f);
    EXPECT_EQ(n.y, -0.6f);
    EXPECT_EQ(n.z, -2.8f);
    EXPECT_EQ(uv.x, 1.0f);
    // Reading components one by one keeps it a view: it holds no vertices of its own; nor does the
    // cleaning every object gets when it is let go (a copy then would raise the memory at the end).
    back->clean();
    EXPECT_EQ(back->_data, nullptr);
    EXPECT_EQ(back->getNormalMirrorSource(), front);
    // The view holds its source: the front's last other holder may let go.
    front->ref();
    front->release();
    back->release();
    front->release();
}

TEST_F(qxArrayTest, AnOtherSideViewMakesItsOwnCopyForAnyOtherAccess)
{
    // Each access needs real bytes or may change them, so the view must first become an array of
    // its own. None of them alters the contents: the position written is the one vertex 0 already
    // has, and the lock is released without a write. One check therefore serves them all. Even
    // configuring with the same format and count ends the view.
    const std::pair<const char*, std::function<void(qxVertexArray*)>> accesses[] = {
        {"bytes read", [](qxVertexArray* va) { (void)static_cast<const qxVertexArray*>(va)->getData(); }},
        {"bytes to write", [](qxVertexArray* va) { (void)va->getData(); }},
        {"a component locked",
         [](qxVertexArray* va)
         {
             qxComponentEditInfo info;
             info._component = QX_GFX_VERTEX_COMPONENT_NORMAL;
             ASSERT_EQ(va->lock(&info), Qon::kSuccess);
             va->unlock(&info, 1);
         }},
        {"a position written",
         [](qxVertexArray* va) { va->setPosition(0, Math::qxVec3f(0.0f, 1.0f, 2.0f)); }},
        {"a file written", [](qxVertexArray* va) { va->preWrite(); }},
        {"reconfigured alike",
         [](qxVertexArray* va) { ASSERT_EQ(va->configure(0x00010003u, 3, 0, nullptr), 1); }},
    };
    for (const auto& [what, access] : accesses)
    {
        SCOPED_TRACE(what);
        qxVertexArray* front = FrontArray();
        qxVertexArray* back = qxVertexArray::_instantiateFromPool(nullptr);
        back->mirrorNormalsOf(front);
        // Read after mirrorNormalsOf, so that the rise checked below comes from the access and not
        // from becoming a view.
        const unsigned int revision = back->getRevision();
        access(back);
        ExpectOwnReversedCopy(back, front);
        EXPECT_GT(back->getRevision(), revision) << "whoever caches the vertices sees the change";
        back->release();
        front->release();
    }

    // A copy of a view is a copy of what it shows.
    qxVertexArray* front = FrontArray();
    qxVertexArray* back = qxVertexArray::_instantiateFromPool(nullptr);
    back->mirrorNormalsOf(front);
    qxVertexArray* copy = qxVertexArray::_instantiateFromPool(nullptr);
    // copy ends up with bytes of its own in which the normals are already reversed, and it has no
    // mirror source.
    copy->copyDeep(back);
    ExpectOwnReversedCopy(copy, front);
    copy->release();
    // A view of a view shows the front's normals again, read one by one or copied.
    qxVertexArray* again = qxVertexArray::_instantiateFromPool(nullptr);
    again->mirrorNormalsOf(back);
    Math::qxVec3f n;
    // Two reversals cancel out: front has z = 1.8 at vertex 1, back shows -1.8 and again shows
    // 1.8.
    ASSERT_TRUE(again->getNormal(1, n));
    EXPECT_EQ(n.z, 1.8f);
    (void)static_cast<const qxVertexArray*>(again)->getData();
    // Here back plays the part of the front. Its own normals are already negative, hence the sign
    // of -1, and the bytes of again are compared with their negatives.
    ExpectOwnReversedCopy(again, back, -1.0f);
    again->release();
    // A view of nothing has no vertices.
    back->mirrorNormalsOf(nullptr);
    // Mirroring null replaces the earlier source, so back goes from three vertices to none and no
    // longer counts as a view.
    EXPECT_EQ(back->getVertexCount(), 0u);
    EXPECT_EQ(back->getNormalMirrorSource(), nullptr);
    back->release();
    front->release();
}

TEST_F(qxArrayTest, CopyVertexCopiesTheNamedComponents)
{
    qxVertexArray* src = qxVertexArray::_instantiateFromPool(nullptr);
    qxVertexArray* dst = qxVertexArray::_instantiateFromPool(nullptr);
    qxVertexFormat full(qxVertexFormat::kPositions | qxVertexFormat::kColors);
    full.setTextureCoordSetCount(1);
    ASSERT_EQ(src->configure(full, 1, 0, nullptr), 1);
    // The target has two vertices and receives the copy at index 1 from index 0, so swapped or
    // ignored indices would be noticed.
    ASSERT_EQ(dst->configure(full, 2, 0, nullptr), 1);
    src->setPosition(0, Math::qxVec3f(1, 2, 3));
    src->setColor(0, 0x11223344u);
    src->setTextureCoord(0, 0, Math::qxVec2f(0.5f, 0.25f));
    // The last argument chooses what is copied, whatever else both arrays hold. The texture
    // coordinates are left out, so the target keeps the zeros configure gave it and not the
    // source's 0.5.
    qxVertexArray::copyVertex(dst, 1, src, 0,
                              qxVertexFormat(qxVertexFormat::kPositions | qxVertexFormat::kColors));
    Math::qxVec3f p;
    unsigned int color = 0;
    // Sevens make sure that the zero expected below was really read from the array.
    Math::qxVec2f uv(7, 7);
    ASSERT_TRUE(dst->getPosition(1, p));
    EXPECT_EQ(p, Math::qxVec3f(1, 2, 3));
    ASSERT_TRUE(dst->getColor(1, color));
    EXPECT_EQ(color, 0x11223344u);
    ASSERT_TRUE(dst->getTextureCoord(1, 0, uv));
    EXPECT_EQ(uv.x, 0.0f); // not named in the format
    src->release();
    dst->release();
}

// Normals packed in four bytes: every normal of components 0, 1 and -1 comes back as the floats it
// was, whichever road reads it (one by one, the other side's view, a copy, a new format, a lock); any
// other comes back as OpenGL reads its bytes.
TEST_F(qxArrayTest, PackedNormalsComeBackAsTheFloatsTheyStandFor)
{
    const unsigned int packed =
        qxVertexFormat::kPositions | qxVertexFormat::kNormals | qxVertexFormat::kPackedNormals;
    // A packed normal takes 4 bytes in place of 12, so the stride is 12 + 4 = 16. The packing bit
    // changes the size of a component that the normals bit has to name.
    const qxVertexLayout layout{qxVertexFormat(packed)};
    EXPECT_EQ(layout.stride, 16);
    EXPECT_EQ(layout.normal, 12);
    EXPECT_EQ(qxVertexLayout::elementSize(QX_GFX_VERTEX_COMPONENT_NORMAL, qxVertexFormat(packed)), 4);
    // The packing bit alone names no normals.
    EXPECT_EQ(
        qxVertexLayout(qxVertexFormat(qxVertexFormat::kPositions | qxVertexFormat::kPackedNormals)).stride,
        12);

    std::vector<Math::qxVec3f> exact;
    // Counts through the 27 combinations in base 3, x fastest. i = 0 gives (-1, -1, -1), i = 5
    // gives (1, 0, -1) and i = 13 gives the zero vector.
    for (int i = 0; i < 27; ++i)
        exact.emplace_back(float(i % 3 - 1), float(i / 3 % 3 - 1), float(i / 9 - 1));
    // Returns a new array whose reference belongs to the caller. The format decides whether
    // setNormal stores floats or packed bytes; the callers pass floats either way.
    auto filled = [&](unsigned int format)
    {
        qxVertexArray* va = qxVertexArray::_instantiateFromPool(nullptr);
        EXPECT_EQ(va->configure(format, (unsigned int)exact.size(), 0, nullptr), 1);
        for (unsigned int i = 0; i < exact.size(); ++i)
        {
            va->setPosition(i, Math::qxVec3f(float(i), 0.5f, -2.0f));
            va->setNormal(i, exact[i]);
        }
        return va;
    };
    // Each road's array (a reference of its own) and the sign its normals carry against `exact`.
    struct Road
    {
        const char* what;
        float sign;
        std::function<qxVertexArray*(qxVertexArray*)> read;
    };
    // Each road returns a reference that the loop releases in addition to its own on va. The roads
    // that hand back va itself therefore call ref first, or the second release would be one too
    // many.
    const Road roads[] = {
        {"read one by one", 1.0f,
         [](qxVertexArray* va)
         {
             va->ref();
             return va;
         }},
        {"the other side's view", -1.0f,
         [](qxVertexArray* va)
         {
             qxVertexArray* back = qxVertexArray::_instantiateFromPool(nullptr);
             back->mirrorNormalsOf(va);
             return back;
         }},
        {"the other side's own copy", -1.0f,
         [](qxVertexArray* va)
         {
             qxVertexArray* back = qxVertexArray::_instantiateFromPool(nullptr);
             back->mirrorNormalsOf(va);
             (void)back->getData();
             // The call to getData has ended the view, so what the loop reads next are packed
             // normals reversed in the array's own block.
             EXPECT_EQ(back->getNormalMirrorSource(), nullptr);
             return back;
         }},
        {"copied vertex by vertex into floats", 1.0f,
         [](qxVertexArray* va)
         {
             qxVertexArray* floats = qxVertexArray::_instantiateFromPool(nullptr);
             EXPECT_EQ(floats->configure(0x3u, va->getVertexCount(), 0, nullptr), 1);
             // The format passed is that of the packed source. It names the components to copy,
             // while the target keeps its float layout, so each normal is unpacked on the way.
             for (unsigned int i = 0; i < va->getVertexCount(); ++i)
                 qxVertexArray::copyVertex(floats, i, va, i, va->getVertexFormat());
             return floats;
         }},
        {"reconfigured as floats", 1.0f,
         [](qxVertexArray* va)
         {
             EXPECT_EQ(va->configure(0x3u, va->getVertexCount(), 0, nullptr), 1);
             va->ref();
             return va;
         }},
    };
    for (const Road& road : roads)
    {
        SCOPED_TRACE(road.what);
        qxVertexArray* va = filled(packed);
        ASSERT_EQ(va->getStride(), 16);
        qxVertexArray* read = road.read(va);
        for (unsigned int i = 0; i < exact.size(); ++i)
        {
            Math::qxVec3f p, n;
            ASSERT_TRUE(read->getPosition(i, p) && read->getNormal(i, n));
            EXPECT_EQ(p, Math::qxVec3f(float(i), 0.5f, -2.0f));
            EXPECT_EQ(n,
                      Math::qxVec3f(road.sign * exact[i].x, road.sign * exact[i].y, road.sign * exact[i].z))
                << i;
        }
        read->release();
        va->release();
    }

    // A lock of the normals widens them to floats, which the caller may read and write.
    qxVertexArray* va = filled(packed);
    qxComponentEditInfo info;
    info._component = QX_GFX_VERTEX_COMPONENT_NORMAL;
    ASSERT_EQ(va->lock(&info), Qon::kSuccess);
    // The lock reconfigures the array itself: the packing bit is gone and the stride grows from 16
    // to 24. A stride or layout taken before such a lock no longer fits, so use the one the lock
    // returns.
    EXPECT_EQ((unsigned int)va->getVertexFormat(), 0x3u);
    EXPECT_EQ(info._stride, 24u);
    for (unsigned int i = 0; i < exact.size(); ++i)
    {
        float n[3];
        std::memcpy(n, static_cast<unsigned char*>(info._data) + i * info._stride, sizeof n);
        EXPECT_EQ(Math::qxVec3f(n[0], n[1], n[2]), exact[i]) << i;
    }
    va->unlock(&info, 1);
    va->release();

    // Floats made packed keep them; a normal bytes cannot hold comes back as OpenGL reads its bytes,
    // c / 127.
    qxVertexArray* floats = filled(0x3u);
    // Packing rounds to the nearest step of 1/127: 0.6 * 127 = 76.2 becomes 76 and -0.8 * 127 =
    // -101.6 becomes -102. Vertex 0, with -1 in each component, comes back unchanged.
    floats->setNormal(1, Math::qxVec3f(0.6f, 0.0f, -0.8f));
    ASSERT_EQ(floats->configure(packed, (unsigned int)exact.size(), 0, nullptr), 1);
    Math::qxVec3f n;
    ASSERT_TRUE(floats->getNormal(0, n));
    EXPECT_EQ(n, exact[0]);
    ASSERT_TRUE(floats->getNormal(1, n));
    EXPECT_EQ(n, Math::qxVec3f(76.0f / 127.0f, 0.0f, -102.0f / 127.0f));
    floats->release();
    const float slanted[3] = {0.6f, 0.0f, 0.8f}, axis[3] = {0.0f, -1.0f, 0.0f};
    // Neither 0.6 nor 0.8 survives the rounding, while 0 and -1 do. This tells a caller beforehand
    // whether packing would lose anything.
    EXPECT_FALSE(qxNormalPacksExactly(slanted));
    EXPECT_TRUE(qxNormalPacksExactly(axis));
}

TEST_F(qxArrayTest, IndexAndLengthArrays)
{
    qxIndexArray* ia = qxIndexArray::_instantiateFromPool(nullptr);
    ASSERT_EQ(ia->configure(3, 0, qxIndexArray::k16Bit, nullptr), 1);
    // 65535 is the largest value 16 bits can hold and must come back unsigned.
    ia->setIndex(0, 7), ia->setIndex(1, 65535), ia->setIndex(2, 3);
    ia->setIndex(3, 1); // beyond the count: ignored
    EXPECT_EQ(ia->getIndex(1), 65535u);
    // Reading past the count gives 0, which is also a valid index, so a caller has to check the
    // count to tell the two apart.
    EXPECT_EQ(ia->getIndex(3), 0u);
    EXPECT_EQ(ia->getMaxIndex(0, 3), 65535);
    // The range asks for five indices from 2 on but is clipped to the one that exists.
    EXPECT_EQ(ia->getMaxIndex(2, 5), 3);
    ASSERT_EQ(ia->configure(4, 0, qxIndexArray::k16Bit, nullptr), 1);
    EXPECT_EQ(ia->getIndex(0), 7u); // kept
    ASSERT_EQ(ia->configure(2, 0, qxIndexArray::k32Bit, nullptr), 1);
    // Both values are too large for 16 bits. The first is also beyond a signed 32-bit integer, so
    // the largest index is compared as a long long, which leaves -1 free to mean an empty range.
    ia->setIndex(0, 4000000000u), ia->setIndex(1, 100000);
    EXPECT_EQ(ia->getIndex(1), 100000u);
    EXPECT_EQ(ia->getIndexSize(), 4);
    // The largest index of a range, clipped to the count; -1 where the range holds none.
    const struct
    {
        unsigned int first, count;
        long long most;
    } ranges[] = {{0, 2, 4000000000ll}, {1, 1, 100000}, {1, 9, 100000}, {0, 0, -1}, {2, 1, -1}, {7, 3, -1}};
    for (const auto& range : ranges)
        EXPECT_EQ(ia->getMaxIndex(range.first, range.count), range.most) << range.first << " " << range.count;
    // A width that is neither of the two constants is refused with 0.
    EXPECT_EQ(ia->configure(2, 0, 5, nullptr), 0);
    ia->release();

    qxPrimLengthArray* lengths = qxPrimLengthArray::_instantiateFromPool(nullptr);
    ASSERT_EQ(lengths->configure(2, 32, 0), 1);
    lengths->setPrimitiveLength(0, 5);
    lengths->setPrimitiveLength(1, 4);
    ASSERT_EQ(lengths->configure(3, 32, 0), 1); // growing keeps the lengths
    lengths->setPrimitiveLength(2, 3);
    EXPECT_EQ(lengths->getPrimitiveLength(0), 5u);
    EXPECT_EQ(lengths->sumLengths(0, 3), 12u);
    // Nine lengths are asked for from index 1, but the sum stops at the count: 4 + 3 = 7.
    EXPECT_EQ(lengths->sumLengths(1, 9), 7u);
    // Lengths are accepted at 32 bits above, while 16 is refused.
    EXPECT_EQ(lengths->configure(2, 16, 0), 0);
    lengths->release();
}

TEST_F(qxArrayTest, CountsReadFromAFileAreCutToTheirBlocks)
{
    // What a scene file may claim: more elements than its block holds, or an unknown width.
    qxVertexArray* va = qxVertexArray::_instantiateFromPool(nullptr);
    ASSERT_EQ(va->configure(qxVertexFormat::kPositions, 8, 0, nullptr), 1);
    // Sets the raw member the way a loaded file would, leaving the block as it was. postFileRead
    // then has to bring the count back to what the block can hold.
    va->_count = 1000000;
    va->postFileRead();
    EXPECT_GE(va->getVertexCount(), 8u);
    // The count is derived from the block, which may be somewhat larger than asked for. Up to 16
    // spare bytes are allowed: 8 * 12 + 16 = 112 bytes, so at most 9 vertices.
    EXPECT_LE(va->getVertexCount() * (unsigned int)va->getStride(), 8u * 12u + 16u);
    va->release();

    qxIndexArray* ia = qxIndexArray::_instantiateFromPool(nullptr);
    ASSERT_EQ(ia->configure(16, 0, qxIndexArray::k16Bit, nullptr), 1);
    ia->_count = 70000;
    ia->postFileRead();
    EXPECT_GE(ia->getCount(), 16u);
    // The same 16 spare bytes make eight more two-byte indices here, and four more lengths of four
    // bytes further down.
    EXPECT_LE(ia->getCount(), 16u + 8u);
    // With an unknown width the block cannot be divided into indices, so the count drops to 0
    // whatever it was.
    ia->_width = 7;
    ia->postFileRead();
    EXPECT_EQ(ia->getCount(), 0u);
    ia->release();

    qxPrimLengthArray* lengths = qxPrimLengthArray::_instantiateFromPool(nullptr);
    ASSERT_EQ(lengths->configure(4, 32, 0), 1);
    lengths->_count = 99;
    lengths->postFileRead();
    EXPECT_GE(lengths->getCount(), 4u);
    EXPECT_LE(lengths->getCount(), 8u);
    lengths->release();
}

TEST_F(qxArrayTest, CustomStatesAndTheirTables)
{
    qxCustomVectorState* vector = qxCustomVectorState::_instantiateFromPool(nullptr);
    qxCustomMatrixState* matrix = qxCustomMatrixState::_instantiateFromPool(nullptr);
    // A new state starts unchanged and a new matrix equals a default-built one. setValue raises
    // the changed mark, and it is lowered by an explicit clearChanged.
    EXPECT_FALSE(vector->isChanged());
    EXPECT_EQ(matrix->getValue(), Math::qxMatrix44f());
    vector->setValue(Math::qxVec4f(1, 2, 3, 4));
    EXPECT_TRUE(vector->isChanged());
    EXPECT_EQ(vector->getValue(), Math::qxVec4f(1, 2, 3, 4));
    vector->clearChanged();
    EXPECT_FALSE(vector->isChanged());

    qxVisualContext* context = qxVisualContext::_instantiateFromPool(nullptr);
    Core::qxObject* states[2] = {vector, matrix};
    // A table may mix kinds of state, since it is passed as plain object pointers. Handles are 0
    // or more, and -1 reports a refusal, as for the empty table below.
    const int handle = context->registerCustomStates(states, 2, "generic.vectors");
    EXPECT_GE(handle, 0);
    EXPECT_EQ(context->getCustomStateCount(handle), 2);
    EXPECT_EQ(context->getCustomState(handle, 1), matrix);
    EXPECT_EQ(context->registerCustomStates(states, 0, "generic.floats"), -1);
    context->releaseCustomStates(handle);
    // A handle whose table was released can still be asked for its count and answers 0.
    EXPECT_EQ(context->getCustomStateCount(handle), 0);
    context->release();
    // The test's own references to the states outlast both the table and the context, so they are
    // given back separately.
    vector->release();
    matrix->release();
}

} // namespace Qon::Gfx
