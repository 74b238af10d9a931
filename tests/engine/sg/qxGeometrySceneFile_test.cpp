// The geometry-processing classes in scene files: a graph holding every one of them is written and
// read back, and the stored fixture (the scene-file fuzz target's seed) still reads as it was made.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/attrs/qxGeometryAttr.h"
#include "engine/core/qxDirectoryEntry.h"
#include "engine/core/qxQXBFile.h"
#include "engine/gfx/qxIndexArray.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/math/qxVolume.h"
#include "engine/sg/qxHeap.h"
#include "engine/sg/qxIntersectTraversal.h"
#include "engine/sg/qxMultiResolutionMeshCore.h"
#include "engine/sg/qxMultiResolutionMeshInstance.h"
#include "engine/sg/qxUserInfo.h"
#include "engine/sg/qxVertexArrayHelper.h"
#include "tests/engine/sg/qxSgTest_helpers.h"

using namespace Qon;
using namespace Qon::Sg;
using Math::qxVec3f;

namespace
{
// Registers the stored classes once the base class has the engine running, so that each test can
// write and read scene files at once.
class qxGeometrySceneFileTest : public qxSgEngineTest
{
protected:
    void SetUp() override
    {
        qxSgEngineTest::SetUp();
        Core::qxQXBFile::dazRegister();
        // What a reader of the engine's scene files registers.
        qxDazRegisterForQXBFiles();
    }
};

// A user-info root carrying a progressive mesh, a probe, a heap with its entries, a helper, the
// generator's working records and an intersection path list. (Traversals are not stored: their
// class tables hold function addresses.)
void writeScene(const std::string& path)
{
    auto root = qxMake<qxHashedUserInfo>();
    auto key = qxMake<qxStringKey>();
    key->setValue("name");
    auto value = qxMake<qxStringValue>();
    value->setValue("tetra");
    auto property = qxMake<qxProperty>();
    // The same property object goes into both carriers, and checkScene expects it to be one object
    // again after reading.
    property->setKey(key);
    property->setValue(value);
    root->insertProperty(property);
    auto simple = qxMake<qxSimpleUserInfo>();
    simple->insertProperty(property);
    root->appendChild(simple);

    auto vertices = qxMake<Gfx::qxVertexArray>();
    vertices->configure(Gfx::qxVertexFormat::kPositions, 4, 0, nullptr);
    const qxVec3f corners[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (unsigned int i = 0; i < 4; ++i)
        vertices->setPosition(i, corners[i]);
    auto indices = qxMake<Gfx::qxIndexArray>();
    // Four faces of three indices each close a tetrahedron. They are wound alike, so each shared
    // edge runs in opposite directions in its two faces, such as 1 to 0 in the first and 0 to 1 in
    // the second.
    const unsigned int faces[12] = {0, 2, 1, 0, 1, 3, 1, 2, 3, 0, 3, 2};
    indices->configure(12, 0, Gfx::qxIndexArray::k16Bit, nullptr);
    for (unsigned int i = 0; i < 12; ++i)
        indices->setIndex(i, faces[i]);
    auto core = qxMake<qxMultiResolutionMeshCore>();
    // The core's array fields are assigned as plain pointers, so the reference each one needs is
    // added by hand. Without it the arrays would go away with the local smart pointers while the
    // core still pointed at them.
    core->_vertexArray = vertices.get();
    vertices->ref();
    core->_indexArray = indices.get();
    indices->ref();
    core->_placementPolicy = qxMultiResolutionMeshCore::PLACEMENT_MIDPOINT;
    ASSERT_EQ(core->generate(), kSuccess);
    auto mesh = qxMake<qxMultiResolutionMeshInstance>();
    ASSERT_EQ(mesh->setMultiResolutionMeshCore(core), kSuccess);
    mesh->setTargetResolution(0.5f);
    mesh->_evaluationCenter = qxVec3f(0.25f, 0.25f, 0.25f);
    simple->appendChild(mesh);

    auto probe = qxMake<qxProbe>();
    // Only ray 1 is set, so the probe ends up with two slots; checkScene expects a count of 2.
    probe->setRay(1, qxVec3f(0, 0, 5), qxVec3f(0, 0, -1), 10.0f, Math::qxRay::ISET_FRONT);
    auto box = qxMake<Math::qxAABox>();
    box->set(qxVec3f(-1, -1, -1), qxVec3f(1, 1, 1));
    probe->setVolume(box);

    auto heap = qxMake<qxHeap>();
    // The keys are pushed out of order, so that the pop in checkScene, which expects 1, shows that
    // the heap's order came through the file.
    for (float k : {3.0f, 1.0f, 2.0f})
    {
        auto h = qxMake<qxHeapable>();
        h->_heapKey = k;
        heap->push(h);
    }
    auto a = qxMake<_vertex>();
    auto b = qxMake<_vertex>();
    a->index = 0;
    b->index = 1;
    b->parent_vertex = a.get();
    auto face = qxMake<_face>();
    face->vertex[0] = face->original_vertex[0] = a.get();
    face->vertex[1] = face->original_vertex[1] = b.get();
    face->vertex[2] = face->original_vertex[2] = b.get();
    auto edge = qxMake<_edge>();
    edge->vertex[0] = a.get();
    edge->vertex[1] = b.get();
    edge->face[0] = face.get();
    // The face and the edge point back at a, so these two lists close a loop in the graph that is
    // being written.
    a->neighbor_faces->append(face);
    a->neighbor_edges->append(edge);
    auto records = qxMake<_vertexList>();
    records->append(a);
    records->append(b);
    auto paths = qxMake<qxIntersectPathList>();
    auto nodePath = qxMake<qxNodeList>();
    nodePath->append(root);
    nodePath->append(mesh);
    paths->append(nodePath);
    auto helper = qxMake<qxVertexArrayHelper>();

    auto out = qxMake<Core::qxQXBFile>();
    out->addObject(root, "root", 0);
    out->addObject(probe, "probe", 0);
    out->addObject(heap, "heap", 0);
    out->addObject(records, "records", 0);
    out->addObject(paths, "paths", 0);
    out->addObject(helper, "helper", 0);
    ASSERT_GT(out->writeFile(path.c_str()), 0);
    // The graph's records hold plain pointers to one another only.
    a->neighbor_faces->removeAll();
    a->neighbor_edges->removeAll();
}

// Counterpart of writeScene: the entry names and values must match what is written there. The
// stored fixture goes through the same checks, so a change to the scene needs both functions
// changed and a new fixture.
void checkScene(Core::qxQXBFile* in)
{
    // The cast gives null both for a missing entry and for an object of another class, so one
    // check covers both.
    auto* root = dynamic_cast<qxHashedUserInfo*>(in->findObjectRefByEntryName("root"));
    ASSERT_NE(root, nullptr);
    // A new key object with the same text must find the property, so the lookup has to go by value
    // and not by address.
    auto key = qxMake<qxStringKey>();
    key->setValue("name");
    qxProperty* p = root->getProperty(key.get());
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(static_cast<qxStringValue*>(p->_value)->getValue(), "tetra");
    auto* simple = dynamic_cast<qxSimpleUserInfo*>(root->getChild(0));
    ASSERT_NE(simple, nullptr);
    // The suffix in 0u selects the lookup by index; a plain 0 could just as well convert to a null
    // key pointer.
    EXPECT_EQ(simple->getProperty(0u), p) << "one property shared by both carriers";
    auto* mesh = dynamic_cast<qxMultiResolutionMeshInstance*>(simple->getChild(0));
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(mesh->_mrmCore, nullptr);
    EXPECT_TRUE(mesh->_mrmCore->isConsistent());
    EXPECT_EQ(mesh->_mrmCore->_placementPolicy, qxMultiResolutionMeshCore::PLACEMENT_MIDPOINT);
    EXPECT_EQ(mesh->_evaluationCenter, qxVec3f(0.25f, 0.25f, 0.25f));
    EXPECT_EQ(mesh->_lastPolygonCount, mesh->_currentPolygonCount);
    // Going to full resolution shows that the mesh read back still works with its core and is not
    // just a copy of the stored counts.
    mesh->setTargetResolution(1.0f);
    EXPECT_EQ(mesh->_lastPolygonCount, mesh->_mrmCore->_maximumPolygonCount);

    auto* probe = dynamic_cast<qxProbe*>(in->findObjectRefByEntryName("probe"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->getRayCount(), 2);
    ASSERT_NE(probe->getRay(1), nullptr);
    EXPECT_EQ(probe->getRay(1)->_origin, qxVec3f(0, 0, 5));
    EXPECT_NE(probe->_volume, nullptr);

    auto* heap = dynamic_cast<qxHeap*>(in->findObjectRefByEntryName("heap"));
    ASSERT_NE(heap, nullptr);
    ASSERT_EQ(heap->getCount(), 3u);
    EXPECT_EQ(heap->pop()->_heapKey, 1.0f);

    auto* records = dynamic_cast<_vertexList*>(in->findObjectRefByEntryName("records"));
    ASSERT_NE(records, nullptr);
    ASSERT_EQ(records->getCount(), 2);
    // The parent must be the very object in the list, not a second copy of it.
    EXPECT_EQ(records->get(1)->parent_vertex, records->get(0));
    EXPECT_NE(dynamic_cast<qxIntersectPathList*>(in->findObjectRefByEntryName("paths")), nullptr);
    EXPECT_NE(dynamic_cast<qxVertexArrayHelper*>(in->findObjectRefByEntryName("helper")), nullptr);
}
} // namespace

TEST_F(qxGeometrySceneFileTest, EveryClassComesBack)
{
    // The process id keeps test runs that go on at the same time from sharing a file.
    const std::string path = ::testing::TempDir() + "kv_geometry_" + std::to_string(getpid()) + ".qxb";
    writeScene(path);
    // When this variable is set, the scene is also written to the path it names, which yields a
    // new fixture.
    if (const char* keep = std::getenv("KV_WRITE_FIXTURE"))
        writeScene(keep);
    auto in = qxMake<Core::qxQXBFile>();
    ASSERT_GT(in->readFile(path.c_str()), 0);
    // The file is removed before the checks, so a failed check leaves nothing behind; checkScene
    // needs only the objects already read.
    std::remove(path.c_str());
    checkScene(in);
}

TEST_F(qxGeometrySceneFileTest, TheStoredFixtureStillReads)
{
    auto in = qxMake<Core::qxQXBFile>();
    ASSERT_GT(in->readFile((std::string(KV_TEST_DATA) + "/engine/qxb_geometry.qxb").c_str()), 0);
    checkScene(in);
}

TEST_F(qxGeometrySceneFileTest, AGraphWhoseListsWereEmptiedFirstStillGoesQuietly)
{
    // Breaking reference cycles by dropping every object's fields first (as the fuzz target does)
    // leaves groups with lists that hold no block.
    auto in = qxMake<Core::qxQXBFile>();
    ASSERT_GT(in->readFile((std::string(KV_TEST_DATA) + "/engine/qxb_geometry.qxb").c_str()), 0);
    // Items that are not object entries, and entries without an object, are passed over. destruct
    // empties the fields while the directory still refers to the objects, so releasing the file
    // afterwards meets objects that are already emptied. The test has no expectation after this:
    // it passes if that release runs through without a crash.
    for (int i = 0; i < in->getCount(); ++i)
        if (Core::qxObjectDirEntry* entry = Core::qxObjectDirEntry::dynamicCast(in->get(i));
            entry && entry->getObject())
            entry->getObject()->destruct();
    in = nullptr;
}
