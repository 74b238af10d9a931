/*
 * Blends morph targets into vertex arrays and checks the resulting positions and normals. A
 * qxVector3MorphData holds a base list, a list of displacement lists and active slots, each
 * pairing a target with a weight; morph writes the base plus the weighted displacements and clears
 * the dirty flag. qxMorphedGeometryAttr runs its morph data over the vertices of its geometry when
 * applied. One test also sends the data through a file, since the slots keep raw target addresses
 * that mean nothing after reading.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include <cmath>
#include <string>
#include <vector>

#include "engine/attrs/qxAttrFields.h"
#include "engine/attrs/qxGeometryAttr.h"
#include "engine/attrs/qxMorphAttr.h"
#include "engine/core/qxDataList.h"
#include "engine/core/qxQXBFile.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxMathList.h"
#include "tests/engine/attrs/qxAttrsTest_helpers.h"

namespace Qon::Attrs
{

using Gfx::qxVertexFormat;
using Math::qxVec3f;

namespace
{

// Makes a pooled object that is already held by a smart pointer, so leaving the test releases it.
template <class T> qxSmartPointer<T> make()
{
    qxSmartPointer<T> object;
    object.adopt(T::_instantiateFromPool(nullptr));
    return object;
}

// Morph data over `vertices` vectors with the given base and targets (displacements).
qxSmartPointer<qxVector3MorphData> morphData(const std::vector<qxVec3f>& base,
                                             const std::vector<std::vector<qxVec3f>>& targets, int component)
{
    auto data = make<qxVector3MorphData>();
    auto baseList = make<qxVec3fAlignedList>();
    for (const qxVec3f& v : base)
        baseList->append(v);
    qxSetReference(data, qxVector3MorphData::k_base, baseList);
    for (const auto& target : targets)
    {
        auto list = make<Math::qxVec3fList>();
        for (const qxVec3f& v : target)
            list->append(v);
        data->_targets->append(list);
    }
    // These counts are plain fields, so a test can make them disagree with the lists.
    data->_targetCount = (int)targets.size();
    data->_vertexCount = (int)base.size();
    data->_component = component;
    return data;
}

qxSmartPointer<qxGeometryAttr> pointGeometry(unsigned int vertices, unsigned int format)
{
    qxSmartPointer<qxGeometryAttr> geometry;
    geometry.adopt(qxGeometryAttr::_instantiateFromPool(nullptr));
    geometry->configureVertexArray(qxVertexFormat(format), vertices, 0, nullptr);
    geometry->configurePrimitive(Gfx::QX_GFX_DRAW_POINTS, vertices, 0, 0);
    return geometry;
}

} // namespace

using qxMorphAttrTest = qxAttrsEngineTest;

TEST_F(qxMorphAttrTest, ActiveSlotChangesMarkTheDataDirty)
{
    auto data = morphData({{0, 0, 0}}, {{{1, 0, 0}}, {{0, 1, 0}}}, Gfx::QX_GFX_VERTEX_COMPONENT_POSITION);
    auto vertices = make<Gfx::qxVertexArray>();
    vertices->configure(qxVertexFormat::kPositions, 1, 0, nullptr);
    EXPECT_TRUE(data->isDirty()) << "dirty when new";

    data->setActiveCount(2);
    data->setActiveTargetIndex(0, 1);
    data->setActiveTargetCoefficient(0, 0.5f);
    data->morph(vertices);
    EXPECT_FALSE(data->isDirty());
    // A slot stores the address of the target's data rather than its index, so it holds good only
    // while that list keeps its buffer.
    EXPECT_EQ(data->getActiveTargets()[0], data->_targets->get(1)->getData());
    EXPECT_EQ(data->getActiveCoeff()[0], 0.5f);

    struct Case
    {
        const char* what;
        void (*change)(qxVector3MorphData*);
        bool dirty;
    };
    // The cases run in order on the same data, so each starts from what the earlier ones left.
    // 0.5f + 1e-7f rounds to a float other than 0.5f, so the first case needs a tolerance and not
    // plain equality. Indices or slots out of range are ignored, without marking the data dirty.
    const Case cases[] = {
        {"weight within 1e-7", [](qxVector3MorphData* d) { d->setActiveTargetCoefficient(0, 0.5f + 1e-7f); },
         false},
        {"weight 1e-6 away", [](qxVector3MorphData* d) { d->setActiveTargetCoefficient(0, 0.5f + 1e-6f); },
         true},
        {"same target", [](qxVector3MorphData* d) { d->setActiveTargetIndex(0, 1); }, false},
        {"other target", [](qxVector3MorphData* d) { d->setActiveTargetIndex(0, 0); }, true},
        {"same count", [](qxVector3MorphData* d) { d->setActiveCount(2); }, false},
        {"other count", [](qxVector3MorphData* d) { d->setActiveCount(3); }, true},
        {"target out of range", [](qxVector3MorphData* d) { d->setActiveTargetIndex(0, 7); }, false},
        {"slot out of range", [](qxVector3MorphData* d) { d->setActiveTargetCoefficient(9, 1.0f); }, false},
    };
    for (const Case& c : cases)
    {
        data->morph(vertices);
        ASSERT_FALSE(data->isDirty());
        c.change(data);
        EXPECT_EQ(data->isDirty(), c.dirty) << c.what;
    }
}

TEST_F(qxMorphAttrTest, CleanOrEmptyMorphLeavesTheVerticesAlone)
{
    auto data = morphData({{1, 1, 1}}, {{{1, 0, 0}}}, Gfx::QX_GFX_VERTEX_COMPONENT_POSITION);
    auto vertices = make<Gfx::qxVertexArray>();
    vertices->configure(qxVertexFormat::kPositions, 1, 0, nullptr);
    const unsigned int revision = vertices->getRevision();
    data->morph(vertices); // dirty but without active slots
    EXPECT_FALSE(data->isDirty());
    EXPECT_EQ(vertices->getRevision(), revision);
    // The count is 0 already, so the data stays clean and this morph takes the path for clean
    // data.
    data->setActiveCount(0);
    data->morph(vertices);
    EXPECT_EQ(vertices->getRevision(), revision);
    qxVec3f p;
    vertices->getPosition(0, p);
    // Even the base (1, 1, 1) is not written without active slots.
    EXPECT_EQ(p, qxVec3f(0, 0, 0));
}

TEST_F(qxMorphAttrTest, MorphedGeometryBlendsTargetsIntoItsVerticesBeforeDrawing)
{
    auto geometry = pointGeometry(3, qxVertexFormat::kPositions | qxVertexFormat::kNormals);
    auto positions = morphData({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
                               {{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {{0, 0, 2}, {0, 0, 2}, {0, 0, 2}}},
                               Gfx::QX_GFX_VERTEX_COMPONENT_POSITION);
    // The slots are filled in another order than the targets: slot 0 takes target 1 at 0.5, slot 1
    // takes target 0 at 2.
    positions->setActiveCount(2);
    positions->setActiveTargetIndex(0, 1);
    positions->setActiveTargetCoefficient(0, 0.5f);
    positions->setActiveTargetIndex(1, 0);
    positions->setActiveTargetCoefficient(1, 2.0f);
    auto normals = morphData({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {{{3, 0, 0}, {3, 0, 0}, {3, 0, 0}}},
                             Gfx::QX_GFX_VERTEX_COMPONENT_NORMAL);
    normals->setActiveCount(1);
    normals->setActiveTargetIndex(0, 0);
    normals->setActiveTargetCoefficient(0, 1.0f);

    auto morphed = make<qxMorphedGeometryAttr>();
    morphed->apply(static_cast<Gfx::qxVisualContext*>(nullptr)); // without geometry nothing happens
    qxSetReference(morphed, qxMorphedGeometryAttr::k_geometry, geometry);
    morphed->_morphList->append(positions);
    morphed->_morphList->append(normals);
    // The switch is shared by all morph data, so it is put back to false right after use for the
    // sake of other tests. Only the normals are expected to come out with unit length.
    qxVector3MorphData::_normalizeMorphTarget = true;
    morphed->apply(static_cast<Gfx::qxVisualContext*>(nullptr));
    qxVector3MorphData::_normalizeMorphTarget = false;

    Gfx::qxVertexArray* vertices = geometry->getVertexArray();
    EXPECT_EQ(vertices->getFlags() & 4u, 4u);
    // Vertex 0: (0, 0, 0) + 0.5 * (0, 0, 2) + 2 * (1, 0, 0) = (2, 0, 1); the others add the same
    // (2, 0, 1) to their own base.
    const qxVec3f expected[3] = {{2, 0, 1}, {3, 0, 1}, {2, 1, 1}};
    for (unsigned int i = 0; i < 3; ++i)
    {
        qxVec3f p, n;
        vertices->getPosition(i, p);
        vertices->getNormal(i, n);
        EXPECT_EQ(p, expected[i]) << i;
        // The blended normal is (0, 0, 1) + (3, 0, 0) = (3, 0, 1), whose length is the root of 10.
        EXPECT_NEAR(n.x, 3.0f / std::sqrt(10.0f), 1e-6f) << i;
        EXPECT_NEAR(n.z, 1.0f / std::sqrt(10.0f), 1e-6f) << i;
    }
}

TEST_F(qxMorphAttrTest, ShortTargetsLimitTheMorphedVectors)
{
    // A target with fewer vectors than the vertex count: only what every list holds is written.
    auto data =
        morphData({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {{{1, 1, 1}}}, Gfx::QX_GFX_VERTEX_COMPONENT_POSITION);
    // The count claims far more than the three base vectors and the single target vector; as the
    // only loop bound it would run past the ends of the lists and the array.
    data->_vertexCount = 1000;
    data->setActiveCount(2); // the second slot has no target
    data->setActiveTargetIndex(0, 0);
    data->setActiveTargetCoefficient(0, 1.0f);
    auto vertices = make<Gfx::qxVertexArray>();
    vertices->configure(qxVertexFormat::kPositions, 3, 0, nullptr);
    data->morph(vertices);
    qxVec3f p;
    vertices->getPosition(0, p);
    EXPECT_EQ(p, qxVec3f(1, 1, 1));
    vertices->getPosition(1, p);
    EXPECT_EQ(p, qxVec3f(0, 0, 0));
}

TEST_F(qxMorphAttrTest, TargetAddressesReadFromAFileAreNeverFollowed)
{
    // The active slots hold addresses of this process's target data: in a file they are stale.
    Core::qxQXBFile::dazRegister();
    // The process id keeps test runs at the same time from sharing the file.
    const std::string file = ::testing::TempDir() + "kv_morph_" + std::to_string(getpid()) + ".qxb";
    // The written data stays alive, so its addresses are not reused by what the file gives back.
    auto written =
        morphData({{0, 0, 0}, {1, 1, 1}}, {{{1, 0, 0}, {1, 0, 0}}}, Gfx::QX_GFX_VERTEX_COMPONENT_POSITION);
    {
        qxVector3MorphData* data = written;
        data->setActiveCount(1);
        data->setActiveTargetIndex(0, 0);
        data->setActiveTargetCoefficient(0, 1.0f);
        qxSmartPointer<Core::qxQXBFile> out;
        out.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
        out->addObject(data, "morph", 0);
        ASSERT_GT(out->writeFile(file.c_str()), 0);
    }
    qxSmartPointer<Core::qxQXBFile> in;
    in.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
    ASSERT_GT(in->readFile(file.c_str()), 0);
    std::remove(file.c_str());
    auto* data = qxVector3MorphData::dynamicCast(in->findObjectRefByEntryName("morph"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->getActiveCount(), 0) << "the slot count is not written";
    EXPECT_EQ(data->_vertexCount, 2);
    ASSERT_NE(data->_targets, nullptr);
    EXPECT_EQ(data->_targets->getCount(), 1);

    auto vertices = make<Gfx::qxVertexArray>();
    vertices->configure(qxVertexFormat::kPositions, 2, 0, nullptr);
    // The count was not written, so the slot read from the file is made active by hand.
    data->setActiveCount(1);
    data->morph(vertices); // the slot still holds the written address: it takes no part
    qxVec3f p;
    vertices->getPosition(1, p);
    // Only the base is written, since the slot matches no target of this data.
    EXPECT_EQ(p, qxVec3f(1, 1, 1));
    // Choosing the target again stores its present address. The weight is not set again, so x = 1
    // + 1 * 1 = 2 shows that the slot's weight is 1 after the read.
    data->setActiveTargetIndex(0, 0);
    data->morph(vertices);
    vertices->getPosition(1, p);
    EXPECT_EQ(p, qxVec3f(2, 1, 1));
}

} // namespace Qon::Attrs
