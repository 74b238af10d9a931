// The extension classes written to a binary scene file and read back: what they hold of their own
// survives, what points into the model or into code never enters or leaves a file.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/attrs/qxAttrFields.h"
#include "engine/attrs/qxAttrList.h"
#include "engine/attrs/qxColorAttr.h"
#include "engine/core/qxDirectoryEntry.h"
#include "engine/core/qxQXBFile.h"
#include "engine/gfx/qxVertexArray.h"
#include "engine/korvanta/AutoTransform.h"
#include "engine/korvanta/ExtensionAttrs.h"
#include "engine/korvanta/GeometryShader.h"
#include "engine/korvanta/ModelLists.h"
#include "engine/korvanta/ModelNodes.h"
#include "engine/korvanta/Ray.h"
#include "engine/korvanta/TransparencySorter.h"
#include "engine/math/qxPlane.h"
#include "engine/sg/qxSgLibrary.h"
#include "tests/engine/korvanta/korvantaTest_helpers.h"

namespace Qon::korvanta
{

using Math::qxVec3f;
using Math::qxVec4f;

namespace
{
// Stand-ins for model objects and application functions.
int modelObject;
// One address stands for every kind of model object. It really points to an int, so it may be
// stored and compared but never used as the type it is cast to.
void* const kModel = &modelObject;
void drawNothing(GeometryAttr*, Gfx::qxVisualContext*) {}
void boundNothing(GeometryAttr*, Math::qxVec3f*, Math::qxVec3f*) {}

// The tests share one path: everything() builds a scene with all fields set, write() saves it to a
// temporary folder, and expectNoModelPointers() reads it into new objects and compares them with
// the values set in everything(). A value changed in one of the two has to change in the other.
class KorvantaSceneFileTest : public KorvantaEngineTest
{
protected:
    void SetUp() override
    {
        KorvantaEngineTest::SetUp();
        // Registration comes before any test creates a file object or writes a scene class.
        Sg::qxDazRegisterForQXBFiles();
        Core::qxQXBFile::dazRegister();
        std::string pattern = ::testing::TempDir() + "kv_korvanta_XXXXXX";
        // mkdtemp replaces the six X characters in place, so it needs the string's writable
        // buffer. Each test gets a folder of its own.
        _folder = mkdtemp(pattern.data());
    }
    void TearDown() override
    {
        std::filesystem::remove_all(_folder);
        KorvantaEngineTest::TearDown();
    }

    // One object of every class of the library, its model pointers, keys, lists and functions set.
    qxSmartPointer<Sg::qxGroup> everything()
    {
        auto root = makeModelGraph();
        root->_component = static_cast<CComponent*>(kModel);
        // Nodes are looked up by the names makeModelGraph gives them, and the reading side uses
        // the same names again.
        find<ComponentDefinition>(root, "definition")->_definition =
            static_cast<CComponentDefinition*>(kModel);
        auto* instances = find<ComponentInstanceGroup>(root, "instances");
        instances->_compInstProperty.material = kModel;
        // A plain flag rather than a pointer, set to see that the property is left out as a whole:
        // it reads back as false.
        instances->_compInstProperty.mirrored = true;
        find<EdgeGraph>(root, "edges")->_parentComponent = static_cast<CComponent*>(kModel);
        auto* edgeGroup = find<EdgeGroup>(root, "edgeGroup");
        edgeGroup->_edgeProperty.layer = kModel;
        auto edgeList = make<EdgeList>();
        // Two entries go in, so a count of 0 after reading shows that the list object is stored
        // without its content.
        edgeList->append(static_cast<CEdge*>(kModel));
        edgeList->append(static_cast<CEdge*>(kModel));
        // Set through the reference field, so the group keeps the list after the local pointer
        // goes out of scope.
        Attrs::qxSetReference(edgeGroup, EdgeGroup::k_edgeList, edgeList);
        find<FaceGraph>(root, "faces")->_parentComponent = static_cast<CComponent*>(kModel);
        auto* faceGroup = find<FaceGroup>(root, "faceGroup");
        faceGroup->_parentComponent = static_cast<CComponent*>(kModel);
        faceGroup->_faceProperty.back_material = kModel;
        auto faceList = make<FaceList>();
        faceList->append(static_cast<CFace*>(kModel));
        Attrs::qxSetReference(faceGroup, FaceGroup::k_faceList, faceList);
        auto* image = find<ImageFace>(root, "image");
        // The normal, the clip plane and the marker's values belong to the nodes themselves, so
        // these are expected to survive the file.
        image->_faceNormal = qxVec3f(0, 0, 1);
        image->_parentComponent = static_cast<CComponent*>(kModel);
        auto* clip = find<ClipPlane>(root, "clip");
        clip->_plane = qxVec4f(1, 2, 3, 4);
        auto marker = make<AutoTransform>();
        marker->setName("marker");
        marker->_autoScale = true;
        marker->_position = qxVec3f(5, 6, 7);

        auto shader = make<GeometryShader>();
        shader->setName("shader");
        auto state = make<GeometryStateAttr>();
        state->_state = GEOMETRY_STATE_FADED;
        state->_fadeWeight = 0.25f;
        auto material = make<MaterialAttr>();
        auto color = make<Attrs::qxColorAttr>();
        Attrs::qxSetReference(material, MaterialAttr::k_color, color);
        auto instance = make<ComponentInstanceAttr>();
        instance->_instance = static_cast<CComponentInstance*>(kModel);
        auto layer = make<LayerAttr>();
        layer->_layer = static_cast<CLayer*>(kModel);
        auto drawn = make<GeometryAttr>();
        drawn->_drawFunction = &drawNothing;
        drawn->_boundFunction = &boundNothing;
        auto face = make<FaceGeometryAttr>();
        face->_is_back_face = true;
        face->_component_id = 9;
        face->setReferencePlane(qxVec3f(0, 1, 0), 2);
        auto ray = make<Ray>();
        ray->Init(qxVec3f(1, 2, 3), qxVec3f(0, 0, -1));
        // The order matters: the reader takes state, material, instance and layer from indices 0
        // to 3. The casts give the braced list a single element type, which it needs to compile.
        for (Attrs::qxAttr* a : {(Attrs::qxAttr*)state.get(), (Attrs::qxAttr*)material.get(),
                                 (Attrs::qxAttr*)instance.get(), (Attrs::qxAttr*)layer.get()})
            clip->_attrList->append(a);
        // Read back by index as well: 0 is the drawn geometry, 1 the face and 2 the ray.
        for (Attrs::qxAttr* a :
             {(Attrs::qxAttr*)drawn.get(), (Attrs::qxAttr*)face.get(), (Attrs::qxAttr*)ray.get()})
            shader->addGeometryAttr(a);
        // The non-counted attribute list holds no references: the shader keeps them.
        shader->_pushedAttrs->append(state);
        shader->_pushedAttrs->append(material);
        shader->_pushedAttrs->append(instance);
        shader->_pushedAttrs->append(layer);

        // Both hang below the clip plane, so a search by name from the root can reach them.
        clip->appendChild(marker);
        marker->appendChild(shader);
        return qxSmartPointer<Sg::qxGroup>(root.get());
    }

    // Saves the object under the entry name "scene", which the readers look up, and returns the
    // path. The file name is fixed, so a second call in the same test replaces the first file.
    std::string write(Core::qxObject* object)
    {
        std::string file = _folder + "/korvanta.qxb";
        qxSmartPointer<Core::qxQXBFile> out;
        out.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_GE(out->addObject(object, "scene", Core::qxDirEntry::kLocal), 0);
        EXPECT_GT(out->writeFile(file.c_str()), 0);
        // The fuzz target's seeds tests/data/engine/qxb_korvanta_*.qxb are files of these tests.
        if (const char* seed = std::getenv("KV_QXB_KORVANTA_SEED"))
            std::filesystem::copy_file(file, seed, std::filesystem::copy_options::overwrite_existing);
        return file;
    }

    template <class T> static T* find(Sg::qxNode* root, const char* name)
    {
        // The search is restricted to T's class, which is what permits the static_cast.
        return static_cast<T*>(Sg::qxNode::findNamedNodeOfType(root, name, T::getClassTypeSafe()));
    }

    // Reads the file and checks that nothing of the model came back.
    void expectNoModelPointers(const std::string& file)
    {
        // This pointer has to last until the final check, since everything found below is held by
        // raw pointer only.
        qxSmartPointer<Core::qxQXBFile> in;
        in.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
        ASSERT_GT(in->readFile(file.c_str()), 0);
        auto* root = RootComponent::dynamicCast(in->findObjectRefByEntryName("scene"));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->_component, nullptr);
        EXPECT_EQ(find<ComponentDefinition>(root, "definition")->_definition, nullptr);
        auto* instances = find<ComponentInstanceGroup>(root, "instances");
        EXPECT_EQ(instances->_compInstProperty.material, nullptr);
        EXPECT_FALSE(instances->_compInstProperty.mirrored);
        EXPECT_EQ(find<EdgeGraph>(root, "edges")->_parentComponent, nullptr);
        auto* edgeGroup = find<EdgeGroup>(root, "edgeGroup");
        EXPECT_EQ(edgeGroup->_edgeProperty.layer, nullptr);
        // The list itself must come back, empty: a null list would mean that the reference was
        // lost, not just the model pointers.
        ASSERT_NE(edgeGroup->_edgeList, nullptr);
        EXPECT_EQ(edgeGroup->_edgeList->getCount(), 0);
        EXPECT_EQ(edgeGroup->_edgeList->getData(), nullptr);
        EXPECT_EQ(find<FaceGraph>(root, "faces")->_parentComponent, nullptr);
        auto* faceGroup = find<FaceGroup>(root, "faceGroup");
        EXPECT_EQ(faceGroup->_parentComponent, nullptr);
        EXPECT_EQ(faceGroup->_faceProperty.back_material, nullptr);
        ASSERT_NE(faceGroup->_faceList, nullptr);
        EXPECT_EQ(faceGroup->_faceList->getCount(), 0);
        auto* image = find<ImageFace>(root, "image");
        EXPECT_EQ(image->_parentComponent, nullptr);
        EXPECT_EQ(image->_faceNormal, qxVec3f(0, 0, 1));
        auto* clip = find<ClipPlane>(root, "clip");
        EXPECT_EQ(clip->_plane, qxVec4f(1, 2, 3, 4));
        // Fatal on a wrong count, as the lines below index the list without checking again.
        ASSERT_EQ(clip->_attrList->getCount(), 4);
        auto* state = GeometryStateAttr::dynamicCast(clip->_attrList->get(0));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->_state, GEOMETRY_STATE_FADED);
        EXPECT_EQ(state->_fadeWeight, 0.25f);
        auto* material = MaterialAttr::dynamicCast(clip->_attrList->get(1));
        ASSERT_NE(material, nullptr);
        // The colour is a separate object that the material refers to, so this checks that
        // references between stored objects are restored.
        EXPECT_NE(material->_color, nullptr);
        EXPECT_EQ(ComponentInstanceAttr::dynamicCast(clip->_attrList->get(2))->_instance, nullptr);
        EXPECT_EQ(LayerAttr::dynamicCast(clip->_attrList->get(3))->_layer, nullptr);
        auto* marker = find<AutoTransform>(root, "marker");
        EXPECT_TRUE(marker->_autoScale);
        EXPECT_EQ(marker->_position, qxVec3f(5, 6, 7));
        auto* shader = find<GeometryShader>(root, "shader");
        ASSERT_EQ(shader->getGeometryAttrCount(), 3);
        auto* drawn = GeometryAttr::dynamicCast(shader->getGeometryAttr(0));
        ASSERT_NE(drawn, nullptr);
        // A function's address means nothing in another process, so both functions must read back
        // as null.
        EXPECT_EQ(drawn->_drawFunction, nullptr);
        EXPECT_EQ(drawn->_boundFunction, nullptr);
        auto* face = FaceGeometryAttr::dynamicCast(shader->getGeometryAttr(1));
        ASSERT_NE(face, nullptr);
        EXPECT_TRUE(face->_is_back_face);
        EXPECT_EQ(face->_component_id, 9);
        ASSERT_NE(face->_reference_plane, nullptr);
        EXPECT_EQ(face->_reference_plane->_distance, 2.0f);
        auto* ray = Ray::dynamicCast(shader->getGeometryAttr(2));
        ASSERT_NE(ray, nullptr);
        // Init takes three-component vectors; the ray keeps four, with w = 1 for the start point
        // and w = 0 for the direction.
        EXPECT_EQ(ray->start_, qxVec4f(1, 2, 3, 1));
        EXPECT_EQ(ray->direction_, qxVec4f(0, 0, -1, 0));
        // Four attributes were pushed before writing. The same four came back through the clip
        // plane's list, so only the pushed list is left out.
        EXPECT_EQ(shader->_pushedAttrs->getCount(), 0);
    }

    std::string _folder;
};
} // namespace

TEST_F(KorvantaSceneFileTest, ModelPointersAndListsStayOutOfFiles)
{
    // Each pointer is non-null when written, so a null after reading cannot be just an untouched
    // default.
    auto scene = everything();
    expectNoModelPointers(write(scene));
}

TEST_F(KorvantaSceneFileTest, ModelPointersInAFileAreNotTaken)
{
    // A file whose records do carry the pointers, as a writer that stores them would make.
    Core::qxMetaField* pointers[] = {RootComponent::k_component,
                                     ComponentDefinition::k_definition,
                                     ComponentInstanceGroup::k_compInstProperty,
                                     EdgeGraph::k_parentComponent,
                                     EdgeGroup::k_edgeProperty,
                                     FaceGraph::k_parentComponent,
                                     FaceGroup::k_parentComponent,
                                     FaceGroup::k_faceProperty,
                                     ComponentInstanceAttr::k_instance,
                                     LayerAttr::k_layer,
                                     GeometryAttr::k_drawFunction,
                                     GeometryAttr::k_boundFunction,
                                     EdgeList::k_data,
                                     FaceList::k_data};
    // The flag sits on the class's field description, not on an object, so it affects each object
    // of that class until it is reset.
    for (Core::qxMetaField* field : pointers)
        field->_persistent = true;
    auto scene = everything();
    std::string file = write(scene);
    // Reset before reading, so the reader meets stored values for fields it does not count as
    // persistent. It also keeps the change from reaching later tests.
    for (Core::qxMetaField* field : pointers)
        field->_persistent = false;
    expectNoModelPointers(file);
}

TEST_F(KorvantaSceneFileTest, SorterWritesAndReadsBack)
{
    auto sorter = make<TransparencySorter>();
    // A value of the sorter's own, to be found again after reading.
    sorter->_z_near = -3;
    // The allocation comes before writing so that the pool is in use when it is stored.
    ASSERT_NE(sorter->allocateCustomRenderPackage(), nullptr); // a package in the pool
    std::string file = write(sorter);
    qxSmartPointer<Core::qxQXBFile> in;
    in.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
    ASSERT_GT(in->readFile(file.c_str()), 0);
    auto* read = TransparencySorter::dynamicCast(in->findObjectRefByEntryName("scene"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->_z_near, -3.0f);
    ASSERT_NE(read->_transparentRenderPackagePool, nullptr);
    // The pool has to know its element class again after reading, and the allocation below then
    // shows that it can still hand out packages.
    EXPECT_EQ(read->_transparentRenderPackagePool->getObjectMeta(), TransparentRenderPackage::_Meta);
    EXPECT_NE(read->allocateCustomRenderPackage(), nullptr);
}

TEST_F(KorvantaSceneFileTest, ObjectsDestructedBeforeTheirReleaseWalkNothing)
{
    // What the fuzz target does to break reference cycles: every object read is destructed, then
    // the file is released; groups then walk child lists whose blocks are gone.
    auto scene = everything();
    std::string file = write(scene);
    qxSmartPointer<Core::qxQXBFile> in;
    in.adopt(Core::qxQXBFile::_instantiateFromPool(nullptr));
    ASSERT_GT(in->readFile(file.c_str()), 0);
    // Entries that are not object entries, or that hold no object, are passed over. The file still
    // refers to the destructed objects, so releasing it afterwards is the step under test; it
    // passes by not crashing.
    for (int i = 0; i < in->getCount(); ++i)
        if (Core::qxObjectDirEntry* entry = Core::qxObjectDirEntry::dynamicCast(in->get(i));
            entry && entry->getObject())
            entry->getObject()->destruct();
    in = static_cast<Core::qxQXBFile*>(nullptr);
}

} // namespace Qon::korvanta
